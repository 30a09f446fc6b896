/*
 * Keeps log records in memory behind one mutex, so that threads may log while the test reads. The
 * queries work on the snapshot that records() returns, so filtering and formatting run without
 * holding up writers.
 */
#include "ZelCaptureSink.hpp"

// The initializer reads the current filter before the body overwrites it; the destructor needs
// that value.
ZelCaptureSink::ZelCaptureSink(int level) : iSavedLevel(ZelLog::iEffectiveLogFilter.load()) {
    ZelLog::setSink(this);
    ZelLog::iEffectiveLogFilter.store(level);
}

ZelCaptureSink::~ZelCaptureSink() {
    ZelLog::iEffectiveLogFilter.store(iSavedLevel);
    ZelLog::setSink(nullptr);
}

void ZelCaptureSink::write(const ZelLogRecord& record) {
    std::lock_guard<std::mutex> lock(iLock);
    iRecords.push_back(record);
}

std::vector<ZelLogRecord> ZelCaptureSink::records() const {
    std::lock_guard<std::mutex> lock(iLock);
    return iRecords;
}

void ZelCaptureSink::clear() {
    std::lock_guard<std::mutex> lock(iLock);
    iRecords.clear();
}

std::vector<ZelLogRecord> ZelCaptureSink::recordsOf(const std::string& function) const {
    std::vector<ZelLogRecord> result;
    // records() takes iLock itself, and std::mutex is not recursive, so this method must not hold
    // it here.
    for (const ZelLogRecord& record : records()) {
        if (record.function == function) result.push_back(record);
    }
    return result;
}

std::vector<std::string> ZelCaptureSink::lines(bool withIds) const {
    std::vector<std::string> result;
    for (const ZelLogRecord& record : records()) {
        std::string line = std::string(zelLogKindName(record.kind)) + " " + record.function;
        if (withIds) line += " [" + std::to_string(record.traceId) + "]";
        for (std::size_t i = 0; i < record.inserts.size(); ++i) {
            // Inserts "a" and "b" end the line as " a|b"; with no inserts nothing is added.
            line += (i == 0 ? " " : "|") + record.inserts[i];
        }
        result.push_back(line);
    }
    return result;
}
