/*
 * Answers whether tracing is active for a source, and at what level, and supplies the name that
 * goes into trace inserts. The base class reads the shared effective log filter on each query,
 * while a named source first consults its own filter and level. The yes/no queries compare the
 * virtual filter getters with fixed thresholds, so a subclass that overrides a getter changes them
 * too.
 */
#include "ZelLogSource.hpp"

#include <algorithm>
#include <utility>

#include "ZelLog.hpp"

namespace {

constexpr int kFollow = -1;  // a level or filter that follows the effective log filter
constexpr int kTraceLevel = 3;
constexpr int kDebugLevel = 4;

int effectiveFilter() noexcept {
    // Relaxed is enough for a lone number that orders no other data. Two queries in a row may see
    // different values if the filter changes in between.
    return ZelLog::iEffectiveLogFilter.load(std::memory_order_relaxed);
}

// A set filter wins over a set level; with neither, the effective log filter applies.
int resolve(int filter, int level) noexcept {
    // Filter 0 with level 4 gives 0, so tracing is off despite the level; filter -1 with level 4
    // gives 4; -1 for both gives the current effective filter.
    if (filter != kFollow) return filter;
    if (level != kFollow) return level;
    return effectiveFilter();
}

}  // namespace

// ---- ZelLogSource: an unnamed source that follows the effective log filter -----------------

ZelLogSource::~ZelLogSource() = default;

bool ZelLogSource::isNamed() const {
    return false;
}
const char* ZelLogSource::logType() const {
    return "ZelLogSource";
}
std::string ZelLogSource::logName() const {
    return std::string();
}
std::string ZelLogSource::logLabel() const {
    return std::string();
}
int ZelLogSource::userTraceFilter() const {
    return effectiveFilter();
}
int ZelLogSource::traceFilter() const {
    return effectiveFilter();
}
bool ZelLogSource::isUserTraceActive() const {
    return userTraceFilter() >= kTraceLevel;
}
bool ZelLogSource::isUserDebugTraceActive() const {
    return userTraceFilter() >= kDebugLevel;
}
bool ZelLogSource::isTraceActive() const {
    return traceFilter() >= kTraceLevel;
}
bool ZelLogSource::isDebugTraceActive() const {
    return traceFilter() >= kDebugLevel;
}
void ZelLogSource::addLogInserts(std::vector<ZelWstring>& /*inserts*/) const {}

// ---- ZelNamedLogSource --------------------------------------------------------------------

ZelNamedLogSource::ZelNamedLogSource(const ZelWstring& name) : iLogSourceName(name) {}
ZelNamedLogSource::ZelNamedLogSource(ZelWstring&& name) noexcept : iLogSourceName(std::move(name)) {}
// Keeps only the address, so iLogSourceName stays empty and the name must not be destroyed before
// this source or its copies.
ZelNamedLogSource::ZelNamedLogSource(SharedName name) noexcept : iSharedName(&name.iName) {}
ZelNamedLogSource::~ZelNamedLogSource() = default;

bool ZelNamedLogSource::isNamed() const {
    return true;
}
const char* ZelNamedLogSource::logType() const {
    return "ZelNamedLogSource";
}
std::string ZelNamedLogSource::logName() const {
    return ownOrSharedName().toUtf8();
}
std::string ZelNamedLogSource::logLabel() const {
    return label().toUtf8();
}
int ZelNamedLogSource::userTraceFilter() const {
    return resolve(iUserTraceFilter, iUserTraceLevel);
}
int ZelNamedLogSource::traceFilter() const {
    return resolve(iTraceFilter, iTraceLevel);
}
bool ZelNamedLogSource::isUserTraceActive() const {
    return userTraceFilter() >= kTraceLevel;
}
bool ZelNamedLogSource::isUserDebugTraceActive() const {
    return userTraceFilter() >= kDebugLevel;
}
bool ZelNamedLogSource::isTraceActive() const {
    return traceFilter() >= kTraceLevel;
}
bool ZelNamedLogSource::isDebugTraceActive() const {
    return traceFilter() >= kDebugLevel;
}
void ZelNamedLogSource::addLogInserts(std::vector<ZelWstring>& inserts) const {
    inserts.push_back(ownOrSharedName());
}

const char* ZelNamedLogSource::type() const {
    return logType();
}
const ZelWstring& ZelNamedLogSource::name() const {
    return ownOrSharedName();
}
const ZelWstring& ZelNamedLogSource::label() const {
    return ownOrSharedName();
}
void ZelNamedLogSource::setName(const ZelWstring& name) {
    // Copied before the shared reference is dropped, so passing this source's own name() works,
    // and a copy that throws leaves the shared name in force.
    iLogSourceName = name;
    iSharedName = nullptr;
}
void ZelNamedLogSource::setUserTraceLevel(int level) {
    // Stored unchecked; it has no effect while iUserTraceFilter is anything but -1.
    iUserTraceLevel = level;
}
void ZelNamedLogSource::setTraceLevel(int level) {
    iTraceLevel = level;
}
void ZelNamedLogSource::setUserTraceFilter(int filter) {
    iUserTraceFilter = filter;
}
void ZelNamedLogSource::setTraceFilter(int filter) {
    iTraceFilter = filter;
}
int ZelNamedLogSource::userTraceLevel() const {
    return iUserTraceLevel;
}
int ZelNamedLogSource::traceLevel() const {
    return iTraceLevel;
}
int ZelNamedLogSource::calculateLogFilter() const {
    // Both getters have already resolved -1, so the larger real value wins: service 2 and user 4
    // give 4.
    return std::max(traceFilter(), userTraceFilter());
}
