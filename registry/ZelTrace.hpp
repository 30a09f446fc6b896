// Trace levels of the registry: entry and exit records at 3, debug records at 4. The effective
// log filter is read afresh at every trace point.
#pragma once

#include <atomic>

#include "ZelLog.hpp"

namespace zel {

constexpr int kTraceLevel = 3;
constexpr int kDebugLevel = 4;

inline bool tracing() noexcept {
    return ZelLog::iEffectiveLogFilter.load(std::memory_order_relaxed) >= kTraceLevel;
}
inline bool debugTracing() noexcept {
    return ZelLog::iEffectiveLogFilter.load(std::memory_order_relaxed) >= kDebugLevel;
}

}  // namespace zel
