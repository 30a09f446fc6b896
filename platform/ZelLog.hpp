// ZelLog: trace and error records of the support layer.
//
// Callers test the effective log filter before they build a record (trace records at 3 or more,
// debug records at 4 or more, error records at any level); an item writes its record to the
// process-wide sink when it is destroyed. Below the caller's level nothing is built, formatted or
// allocated.
//
// fork without exec: a child of a process whose other threads were writing records may write
// records and call setSink at once. The default sink's lock is a ZelMutex, which fork keeps free
// (ZelMutex.hpp), and the child waits for no write of the threads it does not have. A host's own
// sink and its locks are the host's to make fork-safe.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "ZelPlatformExport.hpp"
#include "ZelWstring.hpp"

class ZelLogSource;

/// \file
/// Trace and error records, and the sink they go to.

/// Identifies the records of one call. 0 means "no entry record was written".
using ZelTraceId = std::uint64_t;

/// The kind of a record: trace records (entry, exit, trace) are written at effective log filter
/// 3 or more, debug records at 4 or more, error records at any level.
enum class ZelLogKind {
    Entry,       ///< a function's entry
    Exit,        ///< a function's exit
    Trace,       ///< a trace point
    DebugEntry,  ///< a function's entry, at debug level
    DebugExit,   ///< a function's exit, at debug level
    DebugTrace,  ///< a trace point, at debug level
    Error        ///< an error: source file, line, log source and message number
};

/// Readable name of a record kind.
/// \param[in] kind the kind.
/// \return "entry", "exit", "trace", "debug entry", "debug exit", "debug trace" or "error".
ZEL_PLATFORM_API const char* zelLogKindName(ZelLogKind kind) noexcept;

/// One complete record as the sink receives it. Insert values are UTF-8 text: bool as
/// true/false, numbers in decimal, pointers in hex, wide strings converted.
struct ZelLogRecord {
    ZelLogKind kind = ZelLogKind::Trace;  ///< the kind
    std::string function;                 ///< the function that writes it: "Class::member"
    ZelTraceId traceId = 0;               ///< the call's trace id; 0 when none
    std::vector<std::string> inserts;     ///< the values, in order
    std::string file;                     ///< error records: the source file
    int line = 0;                         ///< error records: the line
    std::string logSource;                ///< error records: the log source's name
    std::uint32_t messageNumber = 0;      ///< error records: the message number (ZelMessageNumbers)
};

/// What the default sink could not write since the process started: records whose line a write
/// or flush refused (a full disk, a closed stream), and the reason of the first of them (a
/// generic error code: std::errc::no_space_on_device, ...). Each such record is lost whole: the
/// next one is tried again.
struct ZelLogLoss {
    std::uint64_t records = 0;   ///< records lost
    std::error_code firstError;  ///< why the first of them was lost
};

/// Destination of every complete record: a host's own, installed with ZelLog::setSink().
/// write() may be called from several threads at once. It may write records itself (they go to
/// whichever sink is installed then) and may call ZelLog::setSink().
class ZEL_PLATFORM_API ZelLogSink {
public:
    virtual ~ZelLogSink();
    /// Receives one complete record; must not throw.
    /// \param[in] record the record, valid for the call only.
    virtual void write(const ZelLogRecord& record) = 0;
};

/// The process-wide trace: its level, its sink and the items that build records.
///
/// Callers test the effective log filter before they build a record; an item writes its record
/// when it is destroyed, and writing never throws.
class ZEL_PLATFORM_API ZelLog {
public:
    /// Process-wide trace level, read afresh before each record; a host may change it at any
    /// time. Below 3 nothing is traced; 3: entry and exit records; 4: debug records too.
    static std::atomic<int> iEffectiveLogFilter;
    /// Name of the default log source, given to exception details and error records.
    static const char* const iDefaultLogSource;

    /// Never defined: a null pointer of this type closes a Fast item.
    struct MagicInsert;
    /// The end marker that closes a Fast item: `item << value << ZelLog::iEnd`.
    static constexpr MagicInsert* iEnd = nullptr;

    /// Installs the sink that receives every record; null restores the default sink, which
    /// writes one line per record to standard error (or to the file named by setLogFile). The
    /// host owns its sinks. setSink returns only once every write that was in progress in any
    /// thread when it was called has returned: from then on no thread is inside the sink it
    /// replaced, and none will enter it, so the host may destroy that sink (unless it installs it
    /// again). The sink installed must live until it has been replaced so. It waits for nothing
    /// when called from inside a sink's write on its own thread (a sink that replaces itself):
    /// the calling write is still in the old sink then, and waiting for the others could deadlock
    /// with a write that waits for a lock that the caller holds; a later setSink from outside any
    /// write waits for them. Do not call it while holding a lock that a sink's write takes. It
    /// costs a few microseconds (on Linux and Windows every thread of the process passes a memory
    /// barrier), and makes tracing threads pay nothing beyond two stores per record into a cache
    /// line of their own.
    /// \param[in] sink the host's sink, or null.
    static void setSink(ZelLogSink* sink) noexcept;
    /// \return the sink installed now (the default sink when none is); to compare with, since
    ///         another thread may replace it at any time.
    static ZelLogSink* sink() noexcept;
    /// Points the default sink at a file, appended to; an empty path means standard error again.
    /// The trace holds document contents, so a file that does not exist is created readable and
    /// writable by its owner only (an existing one keeps its permissions), the file is not
    /// inherited by a program that a child process runs (close-on-exec), and a symbolic link is
    /// refused rather than followed (on Windows, where no mode bits exist, the file has its
    /// folder's access rules, is not inherited, and a link is followed).
    /// \param[in] path the file.
    /// \param[out] reason when given and the file cannot be opened: why ("No such file or
    ///        directory", or that the path is a symbolic link).
    /// \return false when the file cannot be opened, leaving the destination as it was.
    static bool setLogFile(const std::string& path, std::string* reason);
    /// The same, without the reason.
    /// \param[in] path the file.
    /// \return false when the file cannot be opened.
    static bool setLogFile(const std::string& path);
    /// \return what the default sink failed to write; a host checks it to tell its user that the
    ///         trace is incomplete (records 0: nothing lost).
    static ZelLogLoss lostRecords() noexcept;

    /// \return the next trace id of the process-wide counter; never 0.
    static ZelTraceId nextTraceId() noexcept;

    /// A record under construction: values are added with <<, the record is written when the
    /// item is destroyed. Writing never throws.
    class ZEL_PLATFORM_API Item {
    public:
        Item(const Item&) = delete;
        Item& operator=(const Item&) = delete;
        /// Writes the record to the sink.
        ~Item();

        /// Adds a value to the record and returns this item.
        ///@{
        Item& operator<<(const char* text);
        Item& operator<<(const wchar_t* text);
        Item& operator<<(const std::string& text);
        Item& operator<<(const ZelWstring& text);
        Item& operator<<(bool value);
        Item& operator<<(int value);
        Item& operator<<(unsigned value);
        Item& operator<<(long value);
        Item& operator<<(unsigned long value);
        Item& operator<<(long long value);
        Item& operator<<(unsigned long long value);
        Item& operator<<(const void* pointer);
        ///@}
        /// Closes a Fast item (iEnd); adds nothing.
        /// \param[in] end iEnd.
        /// \return this item.
        Item& operator<<(MagicInsert* end) noexcept;

    protected:
        /// A record of that kind, function and trace id.
        /// \param[in] kind the kind.
        /// \param[in] function the function that writes it.
        /// \param[in] traceId the call's trace id.
        Item(ZelLogKind kind, const char* function, ZelTraceId traceId);
        /// \return the record being built.
        ZelLogRecord& record() noexcept { return *iRecord; }

    private:
        ZelLogRecord* iRecord;  // thread-local scratch record, reused to avoid allocation
        bool iClosed = false;
    };

    // Entry items take a new trace id and store it where the caller says. The bool argument of
    // the Fast items is part of the interface hosts compile against and carries nothing: callers
    // pass true.
    /// An entry record; takes a new trace id and stores it in *traceId. Closed with iEnd.
    class ZEL_PLATFORM_API FastEntryItem : public Item {
    public:
        /// \param[in] function the function entered.
        /// \param[out] traceId receives the new trace id.
        /// \param[in] flag carries nothing: callers pass true.
        FastEntryItem(const char* function, ZelTraceId* traceId, bool flag);
    };
    /// A debug entry record; takes a new trace id and stores it in *traceId. Closed with iEnd.
    class ZEL_PLATFORM_API FastDebugEntryItem : public Item {
    public:
        /// \param[in] function the function entered.
        /// \param[out] traceId receives the new trace id.
        /// \param[in] flag carries nothing: callers pass true.
        FastDebugEntryItem(const char* function, ZelTraceId* traceId, bool flag);
    };
    /// An exit record. Closed with iEnd.
    class ZEL_PLATFORM_API FastExitItem : public Item {
    public:
        /// \param[in] function the function left.
        /// \param[in] traceId the call's trace id.
        /// \param[in] flag carries nothing: callers pass true.
        FastExitItem(const char* function, ZelTraceId traceId, bool flag);
    };
    /// A trace record. Closed with iEnd.
    class ZEL_PLATFORM_API FastTraceItem : public Item {
    public:
        /// \param[in] function the function.
        /// \param[in] traceId the call's trace id.
        /// \param[in] flag carries nothing: callers pass true.
        FastTraceItem(const char* function, ZelTraceId traceId, bool flag);
    };
    /// A debug exit record. Closed with iEnd.
    class ZEL_PLATFORM_API FastDebugExitItem : public Item {
    public:
        /// \param[in] function the function left.
        /// \param[in] traceId the call's trace id.
        /// \param[in] flag carries nothing: callers pass true.
        FastDebugExitItem(const char* function, ZelTraceId traceId, bool flag);
    };
    /// A debug trace record. Closed with iEnd.
    class ZEL_PLATFORM_API FastDebugTraceItem : public Item {
    public:
        /// \param[in] function the function.
        /// \param[in] traceId the call's trace id.
        /// \param[in] flag carries nothing: callers pass true.
        FastDebugTraceItem(const char* function, ZelTraceId traceId, bool flag);
    };
    /// A trace record, complete when destroyed.
    class ZEL_PLATFORM_API TraceItem : public Item {
    public:
        /// \param[in] function the function.
        /// \param[in] traceId the call's trace id.
        TraceItem(const char* function, ZelTraceId traceId);
    };
    /// An error record, written whatever the level.
    class ZEL_PLATFORM_API ErrorItem : public Item {
    public:
        /// \param[in] sourceFile the source file that reports.
        /// \param[in] line its line.
        /// \param[in] function the function that reports.
        /// \param[in] logSource the log source's name (ZelLog::iDefaultLogSource).
        /// \param[in] messageNumber the message number.
        /// \param[in] traceId the call's trace id.
        ErrorItem(const char* sourceFile, int line, const char* function, const char* logSource,
                  std::uint32_t messageNumber, ZelTraceId traceId);
    };

    /// An entry record without values.
    /// \param[in] function the function entered.
    /// \return the new trace id.
    static ZelTraceId writeEntry(const char* function);
    /// An entry record that names a log source.
    /// \param[in] source the log source.
    /// \param[in] function the function entered.
    /// \return the new trace id.
    static ZelTraceId writeEntry(const ZelLogSource& source, const char* function);
    /// A debug entry record without values.
    /// \param[in] function the function entered.
    /// \return the new trace id.
    static ZelTraceId writeDebugEntry(const char* function);
    /// An exit record without values.
    /// \param[in] function the function left.
    /// \param[in] traceId the call's trace id.
    static void writeExit(const char* function, ZelTraceId traceId);
    /// An exit record that names a log source.
    /// \param[in] source the log source.
    /// \param[in] function the function left.
    /// \param[in] traceId the call's trace id.
    static void writeExit(const ZelLogSource& source, const char* function, ZelTraceId traceId);
    /// A debug exit record without values.
    /// \param[in] function the function left.
    /// \param[in] traceId the call's trace id.
    static void writeDebugExit(const char* function, ZelTraceId traceId);
    /// A debug trace record with one text.
    /// \param[in] function the function.
    /// \param[in] text the text.
    /// \param[in] traceId the call's trace id.
    static void writeDebugTrace(const char* function, const char* text, ZelTraceId traceId);

    /// A message number as trace text: "0x", eight upper-case hex digits and "L".
    /// \param[in] messageNumber the number.
    /// \return the text, such as "0xC0000841L".
    static std::string messageNumberText(std::uint32_t messageNumber);
};
