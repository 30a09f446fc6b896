// The trace records of one registry operation: the entry record with its inserts when the
// operation starts, and the exit record (with or without a value) when it returns normally.
// Nothing is written while a failure unwinds the operation. Below the operation's level nothing
// is built, formatted or allocated: inserts are taken by reference and formatted only into a
// record that is written. The same scope traces, at level 3, the adapter's creation (isrAdapter),
// the JVM-backed adapter's construction and destruction, and the catalogue's exception hooks.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "ZelLog.hpp"
#include "ZelLogSource.hpp"
#include "ZelTrace.hpp"
#include "ZelWstring.hpp"

namespace zel {

// Level 3 (the in-memory operations): FastEntryItem / writeEntry, FastExitItem / writeExit,
// FastTraceItem. Level 4 (the JVM-backed operations): the debug forms of the same.
enum class OperationLevel { Trace, Debug };

template <OperationLevel Level>
class OperationTrace {
public:
    template <typename... Inserts>
    explicit OperationTrace(const char* function, const Inserts&... inserts) : iFunction(function) {
        if (!enabled()) return;
        iUncaught = std::uncaught_exceptions();
        iEntered = true;
        if constexpr (sizeof...(Inserts) == 0) {
            iTraceId = Level == OperationLevel::Trace ? ZelLog::writeEntry(function)
                                                      : ZelLog::writeDebugEntry(function);
        } else if constexpr (Level == OperationLevel::Trace) {
            ZelLog::FastEntryItem item(function, &iTraceId, true);
            ((item << inserts), ...) << ZelLog::iEnd;
        } else {
            ZelLog::FastDebugEntryItem item(function, &iTraceId, true);
            ((item << inserts), ...) << ZelLog::iEnd;
        }
    }
    // The entry and exit records in the form that names a log source (writeEntry, writeExit);
    // its exit record carries no value.
    OperationTrace(const ZelLogSource& source, const char* function)
        : iFunction(function), iResult(Result::SourceExit), iPointer(&source) {
        static_assert(Level == OperationLevel::Trace, "the log-source form exists at level 3 only");
        if (!enabled()) return;
        iUncaught = std::uncaught_exceptions();
        iEntered = true;
        iTraceId = ZelLog::writeEntry(source, function);
    }
    // The exit record, when the entry record was written and the operation returns normally.
    ~OperationTrace() {
        if (!iEntered || !enabled() || std::uncaught_exceptions() != iUncaught) return;
        switch (iResult) {
            case Result::Omitted:
                break;
            case Result::SourceExit:
                ZelLog::writeExit(*static_cast<const ZelLogSource*>(iPointer), iFunction, iTraceId);
                break;
            case Result::None:
                if constexpr (Level == OperationLevel::Trace) {
                    ZelLog::writeExit(iFunction, iTraceId);
                } else {
                    ZelLog::writeDebugExit(iFunction, iTraceId);
                }
                break;
            case Result::Bool:
                exitItem() << (iValue != 0) << ZelLog::iEnd;
                break;
            case Result::Int:
                exitItem() << static_cast<int>(iValue) << ZelLog::iEnd;
                break;
            case Result::Count:
                exitItem() << iValue << ZelLog::iEnd;
                break;
            case Result::Text:
                exitItem() << static_cast<const char*>(iPointer) << ZelLog::iEnd;
                break;
            case Result::Pointer:
                exitItem() << iPointer << ZelLog::iEnd;
                break;
        }
    }
    OperationTrace(const OperationTrace&) = delete;
    OperationTrace& operator=(const OperationTrace&) = delete;

    const char* function() const noexcept { return iFunction; }
    ZelTraceId id() const noexcept { return iTraceId; }
    static bool enabled() noexcept { return Level == OperationLevel::Trace ? tracing() : debugTracing(); }

    // The value the exit record carries: a bool, an int, a count or a text.
    void result(bool value) noexcept { set(Result::Bool, value ? 1 : 0); }
    void result(int value) noexcept {
        set(Result::Int, static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
    }
    void result(std::uint64_t count) noexcept { set(Result::Count, count); }
    void result(const char* text) noexcept {
        iResult = Result::Text;
        iPointer = text;
    }
    void result(const void* pointer) noexcept {
        iResult = Result::Pointer;
        iPointer = pointer;
    }
    // No exit record on this way out.
    void omitExit() noexcept { iResult = Result::Omitted; }

    // A trace record of the operation, at its level, with the inserts.
    template <typename... Inserts>
    void trace(const Inserts&... inserts) const {
        if (!enabled()) return;
        if constexpr (Level == OperationLevel::Trace) {
            ZelLog::FastTraceItem item(iFunction, iTraceId, true);
            ((item << inserts), ...) << ZelLog::iEnd;
        } else {
            ZelLog::FastDebugTraceItem item(iFunction, iTraceId, true);
            ((item << inserts), ...) << ZelLog::iEnd;
        }
    }

private:
    enum class Result : unsigned char { None, Bool, Int, Count, Text, Pointer, Omitted, SourceExit };

    void set(Result kind, std::uint64_t value) noexcept {
        iResult = kind;
        iValue = value;
    }
    auto exitItem() const {
        if constexpr (Level == OperationLevel::Trace) {
            return ZelLog::FastExitItem(iFunction, iTraceId, true);
        } else {
            return ZelLog::FastDebugExitItem(iFunction, iTraceId, true);
        }
    }

    const char* iFunction;
    ZelTraceId iTraceId = 0;
    int iUncaught = 0;
    bool iEntered = false;
    Result iResult = Result::None;
    std::uint64_t iValue = 0;
    const void* iPointer = nullptr;  // the exit record's text or pointer, or the log source
};

using InMemoryTrace = OperationTrace<OperationLevel::Trace>;
using JavaTrace = OperationTrace<OperationLevel::Debug>;
// isrAdapter, the JVM-backed adapter's construction and destruction, the catalogue's hooks.
using LifecycleTrace = OperationTrace<OperationLevel::Trace>;

}  // namespace zel
