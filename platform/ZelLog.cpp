/*
 * Builds trace and error records and passes them on for writing. An item's constructor takes a
 * scratch record and fills in its kind, function and trace id, the << operators append values to
 * it as text, and the destructor hands it to zelLogScratchWrite. The write functions do this in
 * one call by letting a local item go out of scope. Entry records draw a fresh id from a shared
 * counter; the caller keeps it and passes it to the later records of the same call. Nothing here
 * tests iEffectiveLogFilter, so that has to happen before an item is made.
 */
#include "ZelLog.hpp"

#include <charconv>
#include <cstdint>
#include <cwchar>

#include "ZelLogDefaultSink.hpp"
#include "ZelLogScratch.hpp"
#include "ZelLogSource.hpp"

#if defined(_WIN32)
// Defined here, so that zelplatform.dll exports it: a program that binds it to a reference
// (as EXPECT_EQ does) imports it from the DLL, and C++17 emits an inline constant only where
// it is used.
constexpr ZelLog::MagicInsert* ZelLog::iEnd;
#endif

// Constant-initialised, so a static constructor in another source file already reads 0, which is
// below every trace level.
std::atomic<int> ZelLog::iEffectiveLogFilter{0};
const char* const ZelLog::iDefaultLogSource = "ZelISR";

// Defined out of line so that, under the Itanium C++ ABI, the class's vtable is emitted with this
// file and not in each user of the header.
ZelLogSink::~ZelLogSink() = default;

namespace {

// Starts at 1 because 0 means that no entry record was written.
std::atomic<ZelTraceId> gNextTraceId{1};

template <typename Integer>
void assignInteger(std::string& out, Integer value) {
    // The longest 64-bit values, such as -9223372036854775808, take 20 characters, so to_chars
    // cannot run out of room and its error code needs no test. It writes no terminator; result.ptr
    // marks the end.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.assign(buffer, result.ptr);
}

// Adds one insert formatted by format; a failure to allocate drops the value, never the record.
template <typename Format>
void addInsert(ZelLogRecord* record, bool closed, Format&& format) noexcept {
    if (closed) return;
    std::string* out = nullptr;
    try {
        // The downcast is unchecked. It holds because Item gets its record from
        // zelLogScratchAcquire.
        out = &static_cast<ZelLogScratchRecord*>(record)->addInsert();
        format(*out);
    } catch (...) {
        if (out != nullptr) out->clear();  // it may still hold an earlier record's text
    }
}

// The next id of the process-wide counter, never 0 (skipped once the counter wraps).
inline ZelTraceId takeNextTraceId() noexcept {
    for (;;) {
        // Relaxed order is enough: the atomic addition alone gives concurrent callers different
        // values, and no other data is published through the counter.
        const ZelTraceId id = gNextTraceId.fetch_add(1, std::memory_order_relaxed);
        if (id != 0) return id;
    }
}

// A null destination is allowed; the id then reaches only the record.
ZelTraceId takeTraceId(ZelTraceId* destination) noexcept {
    const ZelTraceId id = takeNextTraceId();
    if (destination != nullptr) *destination = id;
    return id;
}

// An item that names a log source; used by the whole-record forms that take one.
class SourceItem : public ZelLog::Item {
public:
    SourceItem(ZelLogKind kind, const char* function, ZelTraceId traceId, const ZelLogSource& source)
        : Item(kind, function, traceId) {
        record().logSource = source.logName();
    }
};

// Item's constructor is protected, so this gives the write functions a concrete item whose kind is
// an argument.
class PlainItem : public ZelLog::Item {
public:
    PlainItem(ZelLogKind kind, const char* function, ZelTraceId traceId) : Item(kind, function, traceId) {}
};

}  // namespace

const char* zelLogKindName(ZelLogKind kind) noexcept {
    // There is no default case, so a compiler can warn when a new kind is left out. The return
    // after the switch covers a value cast from outside the enumerators.
    switch (kind) {
        case ZelLogKind::Entry:
            return "entry";
        case ZelLogKind::Exit:
            return "exit";
        case ZelLogKind::Trace:
            return "trace";
        case ZelLogKind::DebugEntry:
            return "debug entry";
        case ZelLogKind::DebugExit:
            return "debug exit";
        case ZelLogKind::DebugTrace:
            return "debug trace";
        case ZelLogKind::Error:
            return "error";
    }
    return "unknown";
}

// ---- ZelLog -------------------------------------------------------------------------------

ZelTraceId ZelLog::nextTraceId() noexcept {
    return takeNextTraceId();
}

std::string ZelLog::messageNumberText(std::uint32_t messageNumber) {
    std::string text;
    zelAppendMessageNumber(text, messageNumber);
    return text;
}

ZelTraceId ZelLog::writeEntry(const char* function) {
    // The constructor stores the id through the pointer, and the inner braces destroy the item, so
    // the record is written before the return.
    ZelTraceId id = 0;
    { FastEntryItem item(function, &id, true); }
    return id;
}

ZelTraceId ZelLog::writeEntry(const ZelLogSource& source, const char* function) {
    const ZelTraceId id = takeNextTraceId();
    { SourceItem item(ZelLogKind::Entry, function, id, source); }
    return id;
}

ZelTraceId ZelLog::writeDebugEntry(const char* function) {
    ZelTraceId id = 0;
    { FastDebugEntryItem item(function, &id, true); }
    return id;
}

void ZelLog::writeExit(const char* function, ZelTraceId traceId) {
    PlainItem item(ZelLogKind::Exit, function, traceId);
}

void ZelLog::writeExit(const ZelLogSource& source, const char* function, ZelTraceId traceId) {
    SourceItem item(ZelLogKind::Exit, function, traceId, source);
}

void ZelLog::writeDebugExit(const char* function, ZelTraceId traceId) {
    PlainItem item(ZelLogKind::DebugExit, function, traceId);
}

void ZelLog::writeDebugTrace(const char* function, const char* text, ZelTraceId traceId) {
    PlainItem item(ZelLogKind::DebugTrace, function, traceId);
    item << text;
}

// ---- Items --------------------------------------------------------------------------------

// Throws only when a heap record is needed (nesting beyond the thread's slots) and memory is out.
ZelLog::Item::Item(ZelLogKind kind, const char* function, ZelTraceId traceId)
    : iRecord(zelLogScratchAcquire(kind)) {
    iRecord->kind = kind;
    iRecord->traceId = traceId;
    // An exception leaving this constructor would keep ~Item from running, and the acquired record
    // would never reach zelLogScratchWrite. Only the name can need memory here, so its failure is
    // caught.
    try {
        static_cast<ZelLogScratchRecord*>(iRecord)->setFunction(function);
    } catch (...) {
        // Written without its function name rather than not at all.
        iRecord->function.clear();
    }
}

// Runs after the derived part is gone, so the record already has all its fields and inserts.
// Destructors are noexcept by default: an exception escaping the write would end the process.
ZelLog::Item::~Item() {
    zelLogScratchWrite(static_cast<ZelLogScratchRecord*>(iRecord));
}

// A null text pointer adds an empty insert.
ZelLog::Item& ZelLog::Item::operator<<(const char* text) {
    addInsert(iRecord, iClosed, [text](std::string& out) {
        if (text != nullptr) {
            out.assign(text);
        } else {
            // The string may be a reused one with old text in it, so leaving it untouched would
            // not give an empty insert.
            out.clear();
        }
    });
    return *this;
}

ZelLog::Item& ZelLog::Item::operator<<(const wchar_t* text) {
    addInsert(iRecord, iClosed, [text](std::string& out) {
        // wcslen is undefined for a null pointer, so null is passed on with length 0.
        ZelWstring::assignUtf8(out, text, text != nullptr ? std::wcslen(text) : 0);
    });
    return *this;
}

ZelLog::Item& ZelLog::Item::operator<<(const std::string& text) {
    addInsert(iRecord, iClosed, [&text](std::string& out) { out.assign(text); });
    return *this;
}

ZelLog::Item& ZelLog::Item::operator<<(const ZelWstring& text) {
    addInsert(iRecord, iClosed,
              [&text](std::string& out) { ZelWstring::assignUtf8(out, text.data(), text.length()); });
    return *this;
}

// Without this overload a bool would be promoted to int and appear as 1 or 0.
ZelLog::Item& ZelLog::Item::operator<<(bool value) {
    addInsert(iRecord, iClosed, [value](std::string& out) { out.assign(value ? "true" : "false"); });
    return *this;
}

// Also receives the narrower integers by promotion: a char 'A' is written as 65 in ASCII, not as a
// letter.
ZelLog::Item& ZelLog::Item::operator<<(int value) {
    addInsert(iRecord, iClosed, [value](std::string& out) { assignInteger(out, value); });
    return *this;
}

ZelLog::Item& ZelLog::Item::operator<<(unsigned value) {
    addInsert(iRecord, iClosed, [value](std::string& out) { assignInteger(out, value); });
    return *this;
}

// long needs its own overload even where it is as wide as int or long long: it is a distinct type,
// and the call would otherwise be ambiguous.
ZelLog::Item& ZelLog::Item::operator<<(long value) {
    addInsert(iRecord, iClosed, [value](std::string& out) { assignInteger(out, value); });
    return *this;
}

ZelLog::Item& ZelLog::Item::operator<<(unsigned long value) {
    addInsert(iRecord, iClosed, [value](std::string& out) { assignInteger(out, value); });
    return *this;
}

ZelLog::Item& ZelLog::Item::operator<<(long long value) {
    addInsert(iRecord, iClosed, [value](std::string& out) { assignInteger(out, value); });
    return *this;
}

ZelLog::Item& ZelLog::Item::operator<<(unsigned long long value) {
    addInsert(iRecord, iClosed, [value](std::string& out) { assignInteger(out, value); });
    return *this;
}

ZelLog::Item& ZelLog::Item::operator<<(const void* pointer) {
    addInsert(iRecord, iClosed, [pointer](std::string& out) {
        // Two characters for the prefix and two hex digits per byte: 18 on a 64-bit platform.
        // Digits are lower case without leading zeros, so address 0x1F00 gives "0x1f00" and null
        // gives "0x0".
        char buffer[2 + 2 * sizeof(std::uintptr_t)] = {'0', 'x'};
        const auto value = reinterpret_cast<std::uintptr_t>(pointer);
        const auto result = std::to_chars(buffer + 2, buffer + sizeof buffer, value, 16);
        out.assign(buffer, result.ptr);
    });
    return *this;
}

// Chosen by the argument's type alone; the pointer is not read. Without this exact match iEnd
// would go to the const void* overload and add "0x0". Later values are dropped: item << 5 << iEnd
// << 7 keeps only "5".
ZelLog::Item& ZelLog::Item::operator<<(MagicInsert* /*end*/) noexcept {
    iClosed = true;
    return *this;
}

// The flag of the Fast items has no effect here: every item writes its record when destroyed.

ZelLog::FastEntryItem::FastEntryItem(const char* function, ZelTraceId* traceId, bool /*flag*/)
    : Item(ZelLogKind::Entry, function, takeTraceId(traceId)) {}

// takeTraceId runs while the base's arguments are evaluated, so the caller's id is set before the
// record is acquired.
ZelLog::FastDebugEntryItem::FastDebugEntryItem(const char* function, ZelTraceId* traceId, bool /*flag*/)
    : Item(ZelLogKind::DebugEntry, function, takeTraceId(traceId)) {}

ZelLog::FastExitItem::FastExitItem(const char* function, ZelTraceId traceId, bool /*flag*/)
    : Item(ZelLogKind::Exit, function, traceId) {}

ZelLog::FastTraceItem::FastTraceItem(const char* function, ZelTraceId traceId, bool /*flag*/)
    : Item(ZelLogKind::Trace, function, traceId) {}

ZelLog::FastDebugExitItem::FastDebugExitItem(const char* function, ZelTraceId traceId, bool /*flag*/)
    : Item(ZelLogKind::DebugExit, function, traceId) {}

ZelLog::FastDebugTraceItem::FastDebugTraceItem(const char* function, ZelTraceId traceId, bool /*flag*/)
    : Item(ZelLogKind::DebugTrace, function, traceId) {}

// Gives the same kind of record as FastTraceItem and differs only in having no flag.
ZelLog::TraceItem::TraceItem(const char* function, ZelTraceId traceId)
    : Item(ZelLogKind::Trace, function, traceId) {}

// A null source file or log source is recorded as empty.
ZelLog::ErrorItem::ErrorItem(const char* sourceFile, int line, const char* function, const char* logSource,
                             std::uint32_t messageNumber, ZelTraceId traceId)
    : Item(ZelLogKind::Error, function, traceId) {
    ZelLogRecord& r = record();
    // Assigning a null pointer to a std::string is undefined, hence the tests here and for
    // logSource. Both texts are copied, so the arguments need not outlive the constructor.
    r.file.assign(sourceFile != nullptr ? sourceFile : "");
    r.line = line;
    r.logSource.assign(logSource != nullptr ? logSource : "");
    r.messageNumber = messageNumber;
}
