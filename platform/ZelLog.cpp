#include "ZelLog.hpp"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <utility>

#include "ZelFork.hpp"
#include "ZelInlining.hpp"
#include "ZelLogFile.hpp"
#include "ZelLogSource.hpp"
#include "ZelMutex.hpp"
#include "ZelSinkMarks.hpp"
#include "ZelTextEscape.hpp"

#if defined(_WIN32)
// Defined here, so that zelplatform.dll exports it: a program that binds it to a reference
// (as EXPECT_EQ does) imports it from the DLL, and C++17 emits an inline constant only where
// it is used.
constexpr ZelLog::MagicInsert* ZelLog::iEnd;
#endif

std::atomic<int> ZelLog::iEffectiveLogFilter{0};
const char* const ZelLog::iDefaultLogSource = "ZelISR";

ZelLogSink::~ZelLogSink() = default;

namespace {

std::atomic<ZelTraceId> gNextTraceId{1};
std::atomic<ZelLogSink*> gSink{nullptr};

// ---- Text helpers -------------------------------------------------------------------------

template <typename Integer>
void appendInteger(std::string& out, Integer value, int base = 10) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, base);
    out.append(buffer, result.ptr);
}

template <typename Integer>
void assignInteger(std::string& out, Integer value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.assign(buffer, result.ptr);
}

void appendPadded(std::string& out, unsigned value, int width) {
    char buffer[12];
    int length = 0;
    do {
        buffer[length++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && length < static_cast<int>(sizeof buffer));
    for (int i = length; i < width; ++i) out += '0';
    while (length > 0) out += buffer[--length];
}

void appendMessageNumber(std::string& out, std::uint32_t messageNumber) {
    static const char kDigits[] = "0123456789ABCDEF";
    out += "0x";
    for (int shift = 28; shift >= 0; shift -= 4) out += kDigits[(messageNumber >> shift) & 0xF];
    out += 'L';
}

// "2026-12-22T17:05:01.123Z" for milliseconds since 1970-01-01T00:00:00Z, through the C
// library's calendar (gmtime_r / gmtime_s) and strftime.
void appendUtcTime(std::string& out, long long epochMs) {
    long long seconds = epochMs / 1000;
    long long ms = epochMs % 1000;
    if (ms < 0) {
        ms += 1000;
        --seconds;
    }
    const auto time = static_cast<std::time_t>(seconds);
    std::tm calendar{};
#if defined(_WIN32)
    const bool converted = gmtime_s(&calendar, &time) == 0;
#else
    const bool converted = gmtime_r(&time, &calendar) != nullptr;
#endif
    char text[32];
    const std::size_t length = converted ? std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &calendar) : 0;
    out.append(text, length);
    out += '.';
    appendPadded(out, static_cast<unsigned>(ms), 3);
    out += 'Z';
}

// A small number per thread, in order of each thread's first record.
unsigned threadNumber() noexcept {
    static std::atomic<unsigned> next{1};
    thread_local unsigned number = 0;
    if (number == 0) number = next.fetch_add(1, std::memory_order_relaxed);
    return number;
}

// ---- Default sink -------------------------------------------------------------------------

// One line per record to standard error or to a file. The line is formatted into a buffer kept
// under the lock and written with one call, so lines from several threads never interleave. A
// line that cannot be written whole is counted as lost, with the reason of the first loss.
class DefaultSink : public ZelLogSink {
public:
    void write(const ZelLogRecord& record) override {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        const long long epochMs = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
        const unsigned thread = threadNumber();

        ZelMutex::Mutex lock(iLock, 0);
        iLine.clear();
        appendUtcTime(iLine, epochMs);
        iLine += ' ';
        appendInteger(iLine, thread);
        iLine += ' ';
        iLine += zelLogKindName(record.kind);
        iLine += ' ';
        zelAppendEscaped(iLine, record.function);
        iLine += " [";
        appendInteger(iLine, record.traceId);
        iLine += ']';
        for (const std::string& insert : record.inserts) {
            iLine += " \"";
            zelAppendEscaped(iLine, insert);
            iLine += '"';
        }
        if (record.kind == ZelLogKind::Error) {
            iLine += ' ';
            zelAppendEscaped(iLine, record.file);
            iLine += ':';
            appendInteger(iLine, record.line);
            iLine += " source=";
            zelAppendEscaped(iLine, record.logSource);
            iLine += " msg=";
            appendMessageNumber(iLine, record.messageNumber);
        }
        iLine += '\n';

        std::FILE* out = iFile != nullptr ? iFile : stderr;
        errno = 0;
        if (std::fwrite(iLine.data(), 1, iLine.size(), out) != iLine.size() || std::fflush(out) != 0) {
            lose(out);
        }
    }

    bool setFile(const std::string& path, std::string& reason) {
        std::FILE* next = nullptr;
        if (!path.empty()) {
            next = zelOpenLogFile(path, reason);
            if (next == nullptr) return false;
        }
        std::FILE* previous = nullptr;
        {
            ZelMutex::Mutex lock(iLock, 0);
            previous = iFile;
            iFile = next;
        }
        if (previous != nullptr) std::fclose(previous);
        return true;
    }

    ZelLogLoss loss() {
        ZelMutex::Mutex lock(iLock, 0);
        ZelLogLoss loss;
        loss.records = iLost;
        if (iLost != 0) loss.firstError = std::error_code(iFirstError, std::generic_category());
        return loss;
    }

private:
    // Under the lock, right after the failed call: errno says why.
    void lose(std::FILE* out) noexcept {
        const int code = errno != 0 ? errno : EIO;
        if (iLost++ == 0) iFirstError = code;
        std::clearerr(out);  // the next record tries again (the disk may have room by then)
    }

    ZelMutex iLock;
    std::FILE* iFile = nullptr;  // null: standard error
    std::string iLine;
    std::uint64_t iLost = 0;
    int iFirstError = 0;
};

// Never destroyed, so that records written by destructors of other statics at exit still work.
// Published without a static's guard, which a child of fork would find held for ever by a thread
// that was creating the sink: threads that race to create it keep the first one.
std::atomic<DefaultSink*> gDefaultSink{nullptr};

DefaultSink& defaultSink() {
    DefaultSink* sink = gDefaultSink.load(std::memory_order_acquire);
    if (sink != nullptr) return *sink;
    auto* made = new DefaultSink();
    if (gDefaultSink.compare_exchange_strong(sink, made, std::memory_order_acq_rel)) return *made;
    delete made;
    return *sink;
}

// Sequentially consistent, after the writer's mark is set (see ZelSinkMarks.hpp).
ZelLogSink& currentSink() {
    ZelLogSink* sink = gSink.load(std::memory_order_seq_cst);
    return sink != nullptr ? *sink : defaultSink();
}

// ---- Scratch records ----------------------------------------------------------------------

// A record that keeps its strings and their capacity between uses. The insert strings of one
// record stay in place for the next: an insert overwrites the whole text of the string at its
// position, which for a trace point written again (same number of inserts, texts of the same
// length) neither moves, grows nor fills a string. Strings beyond a record's inserts are parked in
// spare before the sink sees the record and handed out again, each to the same position it had, so
// a thread that writes records of a steady shape allocates nothing after its first few records.
struct ScratchRecord : ZelLogRecord {
    static constexpr std::size_t kMaxKept = 32;                 // strings kept, in place or spare
    static constexpr std::size_t kMinCapacity = 64;             // most inserts fit from the start
    static constexpr std::size_t kMaxKeptCapacity = 16 << 10;   // 16 KiB; larger buffers are released

    std::vector<std::string> spare;    // the next string to hand out is at the back
    std::size_t used = 0;              // inserts of the record under construction
    bool* slotInUse = nullptr;         // the flag of the slot it was taken from; null: on the heap
    ZelSinkMark* mark = nullptr;       // in the thread's marks, for the records of its slots
    bool fence = true;                 // the writer passes the memory barrier itself

    // The string of the next insert, holding any text; the caller replaces all of it.
    std::string& addInsert() {
        if (used < inserts.size()) return inserts[used++];
        return growInsert();
    }

    // addInsert for a record with more inserts than this one had before.
    ZEL_NOINLINE std::string& growInsert() {
        if (spare.empty()) {
            inserts.emplace_back();
            inserts.back().reserve(kMinCapacity);
        } else {
            inserts.push_back(std::move(spare.back()));
            spare.pop_back();
        }
        ++used;
        return inserts.back();
    }

    // Before the record is written: the strings beyond its inserts go to spare.
    void trim() noexcept {
        if (used != inserts.size()) parkUnused();
    }

    ZEL_NOINLINE void parkUnused() noexcept {
        try {
            if (spare.capacity() < kMaxKept) spare.reserve(kMaxKept);
            while (inserts.size() > used) {
                if (spare.size() < kMaxKept && inserts.back().capacity() <= kMaxKeptCapacity) {
                    spare.push_back(std::move(inserts.back()));
                }
                inserts.pop_back();
            }
        } catch (...) {
            // Without room to park them the strings are simply freed.
            inserts.erase(inserts.begin() + static_cast<std::ptrdiff_t>(used), inserts.end());
        }
    }

    // The function name is kept from the previous record of this slot when it is the same text,
    // which for a slot that serves the same trace points over and over is nearly always.
    void setFunction(const char* name) {
        if (name == nullptr) name = "";
        // function came from a null-terminated text, so it holds no U+0000 and strcmp decides.
        if (std::strcmp(function.c_str(), name) != 0) function.assign(name);
    }

    // After the record is written. The inserts keep their texts (see above); function stays for
    // the next record of this slot to compare with (see setFunction).
    void reset() noexcept {
        if (inserts.size() > kMaxKept) {
            inserts.erase(inserts.begin() + static_cast<std::ptrdiff_t>(kMaxKept), inserts.end());
        }
        for (std::string& insert : inserts) {
            if (insert.capacity() > kMaxKeptCapacity) std::string().swap(insert);
        }
        used = 0;
        if (!file.empty()) file.clear();
        if (!logSource.empty()) logSource.clear();
        traceId = 0;
        line = 0;
        messageNumber = 0;
        kind = ZelLogKind::Trace;
    }
};

// Records of the items alive on this thread. Items written while another is alive (a sink that
// traces, an insert computed by a traced function) each take their own slot; beyond the last slot,
// or once the thread's storage is destroyed, records come from the heap. A slot holds one record
// per kind, so that a trace point's entry and exit records, which differ in shape, each find their
// strings as they left them.
constexpr std::size_t kScratchDepth = ZelSinkMarks::kSlots;
constexpr std::size_t kKinds = static_cast<std::size_t>(ZelLogKind::Error) + 1;

struct ScratchSlot {
    ScratchRecord records[kKinds];
    bool inUse = false;
};

// The thread's view of its slots and of its sink marks: constant-initialised, so that reaching it
// costs one thread-local access and no initialisation check. slots is null before the thread's
// first record and again once its slots are destroyed (gone); so is marks, except while a record
// written after that (or without memory for the marks at first) is in the sink.
struct ScratchView {
    ScratchSlot* slots;
    bool gone;
    ZelSinkMarks* marks;
};
thread_local ScratchView tScratchView = {nullptr, false, nullptr};

// In the child of fork only the forking thread exists: no other thread is inside a write, and
// setSink there must not wait for one. Registered at load, so that every fork finds it.
void forgetOtherWriters() {
    zelSinkMarksForgetOthers(tScratchView.marks);
}
[[maybe_unused]] const bool kForkHandled = (zelAtFork(nullptr, nullptr, forgetOtherWriters), true);

struct ScratchStack {
    ScratchSlot slots[kScratchDepth];
    ScratchStack() noexcept {
        ZelSinkMarks* marks = zelSinkMarksTake();
        if (marks != nullptr) {
            for (std::size_t i = 0; i < kScratchDepth; ++i) {
                for (ScratchRecord& record : slots[i].records) {
                    record.mark = &marks->iMarks[i];
                    record.fence = marks->iFence;
                }
            }
        }
        tScratchView.slots = slots;
        tScratchView.marks = marks;
    }
    ScratchStack(const ScratchStack&) = delete;
    ScratchStack& operator=(const ScratchStack&) = delete;
    ~ScratchStack() {
        tScratchView.slots = nullptr;
        tScratchView.gone = true;
        if (tScratchView.marks != nullptr) zelSinkMarksGiveBack(tScratchView.marks);
        tScratchView.marks = nullptr;
    }
};

// The thread's slots, created on its first record; null once they are destroyed.
ZEL_NOINLINE ScratchSlot* createScratch() {
    thread_local ScratchStack stack;
    return tScratchView.slots;
}

// A record for an item beyond the thread's slots.
ZEL_NOINLINE ScratchRecord* heapRecord() {
    return new ScratchRecord();
}

ScratchRecord* acquireRecord(ZelLogKind kind) {
    ScratchView& view = tScratchView;
    ScratchSlot* slots = view.slots;
    if (slots == nullptr && !view.gone) slots = createScratch();
    if (slots != nullptr) {
        for (std::size_t i = 0; i < kScratchDepth; ++i) {
            if (!slots[i].inUse) {
                slots[i].inUse = true;
                const auto index = static_cast<std::size_t>(kind);
                ScratchRecord& record = slots[i].records[index < kKinds ? index : kKinds - 1];
                record.slotInUse = &slots[i].inUse;
                return &record;
            }
        }
    }
    return heapRecord();
}

void releaseRecord(ScratchRecord* record) noexcept {
    if (record->slotInUse == nullptr) {
        delete record;
        return;
    }
    record->reset();
    *record->slotInUse = false;
}

// Hands the record to the sink while its mark says so to setSink.
ZEL_ALWAYS_INLINE inline void writeToSink(const ZelLogRecord& record, ZelSinkMark& mark,
                                          bool fence) noexcept {
    const std::uint64_t count = zelSinkEnter(mark, fence);
    try {
        currentSink().write(record);
    } catch (...) {
        // A failing sink loses this record; the caller's work goes on.
    }
    zelSinkLeave(mark, count);
}

// A record of no slot (nested beyond the slots, or written once the thread's slots are gone):
// marked by the thread's mark for such records, in its own marks or in marks taken for as long as
// this write lasts. Without memory for them the record is lost: its write could not be waited for.
ZEL_NOINLINE void writeBeyondSlots(const ZelLogRecord& record) noexcept {
    ScratchView& view = tScratchView;
    ZelSinkMarks* marks = view.marks;
    const bool taken = marks == nullptr;
    if (taken) {
        marks = zelSinkMarksTake();
        if (marks == nullptr) return;
        view.marks = marks;  // records that this write writes in turn find them
    }
    ZelSinkMark& mark = marks->iMarks[ZelSinkMarks::kSlots];
    if (marks->iBeyond++ == 0) {
        writeToSink(record, mark, marks->iFence);
    } else {
        // Nested in a record beyond the slots, whose mark already covers it.
        try {
            currentSink().write(record);
        } catch (...) {
        }
    }
    --marks->iBeyond;
    if (taken) {
        view.marks = nullptr;
        zelSinkMarksGiveBack(marks);
    }
}

// Adds one insert formatted by format; a failure to allocate drops the value, never the record.
template <typename Format>
void addInsert(ZelLogRecord* record, bool closed, Format&& format) noexcept {
    if (closed) return;
    std::string* out = nullptr;
    try {
        out = &static_cast<ScratchRecord*>(record)->addInsert();
        format(*out);
    } catch (...) {
        if (out != nullptr) out->clear();  // it may still hold an earlier record's text
    }
}

// The next id of the process-wide counter, never 0 (skipped once the counter wraps).
inline ZelTraceId takeNextTraceId() noexcept {
    for (;;) {
        const ZelTraceId id = gNextTraceId.fetch_add(1, std::memory_order_relaxed);
        if (id != 0) return id;
    }
}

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

class PlainItem : public ZelLog::Item {
public:
    PlainItem(ZelLogKind kind, const char* function, ZelTraceId traceId) : Item(kind, function, traceId) {}
};

}  // namespace

const char* zelLogKindName(ZelLogKind kind) noexcept {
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

void ZelLog::setSink(ZelLogSink* sink) noexcept {
    gSink.exchange(sink, std::memory_order_seq_cst);
    // Inside a write of its own thread (a sink that replaces itself), waiting could deadlock: with
    // a write on another thread that waits for a lock of the sink, or with another such setSink.
    const ZelSinkMarks* self = tScratchView.marks;
    if (self != nullptr && zelSinkMarksInside(*self)) return;
    zelSinkMarksWait();
}

ZelLogSink* ZelLog::sink() noexcept {
    try {
        return &currentSink();
    } catch (...) {
        return nullptr;  // the default sink could not be created
    }
}

bool ZelLog::setLogFile(const std::string& path, std::string* reason) {
    std::string why;
    const bool opened = defaultSink().setFile(path, why);
    if (!opened && reason != nullptr) *reason = std::move(why);
    return opened;
}

bool ZelLog::setLogFile(const std::string& path) {
    return setLogFile(path, nullptr);
}

ZelLogLoss ZelLog::lostRecords() noexcept {
    try {
        return defaultSink().loss();
    } catch (...) {
        return {};  // the default sink could not be created: it has written nothing
    }
}

ZelTraceId ZelLog::nextTraceId() noexcept {
    return takeNextTraceId();
}

std::string ZelLog::messageNumberText(std::uint32_t messageNumber) {
    std::string text;
    appendMessageNumber(text, messageNumber);
    return text;
}

ZelTraceId ZelLog::writeEntry(const char* function) {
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
ZelLog::Item::Item(ZelLogKind kind, const char* function, ZelTraceId traceId) : iRecord(acquireRecord(kind)) {
    iRecord->kind = kind;
    iRecord->traceId = traceId;
    try {
        static_cast<ScratchRecord*>(iRecord)->setFunction(function);
    } catch (...) {
        // Written without its function name rather than not at all.
        iRecord->function.clear();
    }
}

ZelLog::Item::~Item() {
    auto* record = static_cast<ScratchRecord*>(iRecord);
    record->trim();
    if (record->mark != nullptr) {
        writeToSink(*record, *record->mark, record->fence);
    } else {
        writeBeyondSlots(*record);
    }
    releaseRecord(record);
}

// A null text pointer adds an empty insert.
ZelLog::Item& ZelLog::Item::operator<<(const char* text) {
    addInsert(iRecord, iClosed, [text](std::string& out) {
        if (text != nullptr) {
            out.assign(text);
        } else {
            out.clear();
        }
    });
    return *this;
}

ZelLog::Item& ZelLog::Item::operator<<(const wchar_t* text) {
    addInsert(iRecord, iClosed, [text](std::string& out) {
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

ZelLog::Item& ZelLog::Item::operator<<(bool value) {
    addInsert(iRecord, iClosed, [value](std::string& out) { out.assign(value ? "true" : "false"); });
    return *this;
}

ZelLog::Item& ZelLog::Item::operator<<(int value) {
    addInsert(iRecord, iClosed, [value](std::string& out) { assignInteger(out, value); });
    return *this;
}

ZelLog::Item& ZelLog::Item::operator<<(unsigned value) {
    addInsert(iRecord, iClosed, [value](std::string& out) { assignInteger(out, value); });
    return *this;
}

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
        char buffer[2 + 2 * sizeof(std::uintptr_t)] = {'0', 'x'};
        const auto value = reinterpret_cast<std::uintptr_t>(pointer);
        const auto result = std::to_chars(buffer + 2, buffer + sizeof buffer, value, 16);
        out.assign(buffer, result.ptr);
    });
    return *this;
}

ZelLog::Item& ZelLog::Item::operator<<(MagicInsert* /*end*/) noexcept {
    iClosed = true;
    return *this;
}

// The flag of the Fast items has no effect here: every item writes its record when destroyed.

ZelLog::FastEntryItem::FastEntryItem(const char* function, ZelTraceId* traceId, bool /*flag*/)
    : Item(ZelLogKind::Entry, function, takeTraceId(traceId)) {}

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

ZelLog::TraceItem::TraceItem(const char* function, ZelTraceId traceId)
    : Item(ZelLogKind::Trace, function, traceId) {}

// A null source file or log source is recorded as empty.
ZelLog::ErrorItem::ErrorItem(const char* sourceFile, int line, const char* function, const char* logSource,
                             std::uint32_t messageNumber, ZelTraceId traceId)
    : Item(ZelLogKind::Error, function, traceId) {
    ZelLogRecord& r = record();
    r.file.assign(sourceFile != nullptr ? sourceFile : "");
    r.line = line;
    r.logSource.assign(logSource != nullptr ? logSource : "");
    r.messageNumber = messageNumber;
}
