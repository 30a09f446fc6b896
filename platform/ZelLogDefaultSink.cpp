#include "ZelLogDefaultSink.hpp"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <utility>

#include "ZelLogFile.hpp"
#include "ZelMutex.hpp"
#include "ZelTextEscape.hpp"

namespace {

template <typename Integer>
void appendInteger(std::string& out, Integer value, int base = 10) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, base);
    out.append(buffer, result.ptr);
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
    const std::size_t length =
        converted ? std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &calendar) : 0;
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
            zelAppendMessageNumber(iLine, record.messageNumber);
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

}  // namespace

ZelLogSink& zelDefaultLogSink() {
    return defaultSink();
}

void zelAppendMessageNumber(std::string& out, std::uint32_t messageNumber) {
    static const char kDigits[] = "0123456789ABCDEF";
    out += "0x";
    for (int shift = 28; shift >= 0; shift -= 4) out += kDigits[(messageNumber >> shift) & 0xF];
    out += 'L';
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
