// A log sink for tests: keeps every record, and installs itself for the lifetime of the object,
// setting the effective log filter to the given level (and restoring both afterwards).
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "ZelLog.hpp"

class ZelCaptureSink : public ZelLogSink {
public:
    explicit ZelCaptureSink(int level);
    ~ZelCaptureSink() override;
    ZelCaptureSink(const ZelCaptureSink&) = delete;
    ZelCaptureSink& operator=(const ZelCaptureSink&) = delete;

    void write(const ZelLogRecord& record) override;

    std::vector<ZelLogRecord> records() const;
    void clear();

    // Records of one function, in order.
    std::vector<ZelLogRecord> recordsOf(const std::string& function) const;
    // Each record as one line: "<kind> <function> [<traceId>] insert|insert|..." (trace ids are
    // left out unless withIds), for comparing whole sequences.
    std::vector<std::string> lines(bool withIds = false) const;

private:
    mutable std::mutex iLock;
    std::vector<ZelLogRecord> iRecords;
    int iSavedLevel;
};
