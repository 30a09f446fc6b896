// The counting of one registry operation (zel::counted runs its body): its call when it starts;
// its outcome, and its duration when timed, when it ends. Each thread counts into a block of its own
// (ZelThreadBlocks), with plain loads and stores: no line that another thread writes, no lock, no allocation
// after the thread's first operation. zelisrStats() sums the blocks.
//
// Compiled out (every member empty) with ZELISR_STATS=0, which only the benchmarks' comparison
// build uses.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <type_traits>

#if defined(_MSC_VER)
#include <intrin.h>
#endif

#include "ZelISRStats.hpp"
#include "ZelThreadBlocks.hpp"

#ifndef ZELISR_STATS
#define ZELISR_STATS 1
#endif

namespace zel {

// Log-linear buckets of nanoseconds: 0..15 exact, then 8 per power of two up to 2^40 ns
// (about 18 minutes); longer durations share the last bucket.
constexpr unsigned kLinearBuckets = 16;
constexpr unsigned kSubBuckets = 8;
constexpr unsigned kTopExponent = 40;
constexpr unsigned kLatencyBuckets = kLinearBuckets + (kTopExponent - 4) * kSubBuckets;
// Each thread times the first call of an operation and then one in this many: two clock readings
// cost about 80 ns, more than an in-memory call and a fifth of a JVM-backed one.
constexpr unsigned timedEvery(ZelISRRegistry registry) noexcept {
    return registry == ZelISRRegistry::InMemory ? 256 : 32;
}

using StatsCount = std::atomic<std::uint64_t>;

// The index of the highest bit set (value not 0).
inline unsigned highestBit(std::uint64_t value) noexcept {
#if defined(_MSC_VER)
    unsigned long index = 0;
    _BitScanReverse64(&index, value);
    return static_cast<unsigned>(index);
#else
    return 63U - static_cast<unsigned>(__builtin_clzll(value));
#endif
}

inline unsigned latencyBucket(std::uint64_t nanoseconds) noexcept {
    if (nanoseconds < kLinearBuckets) return static_cast<unsigned>(nanoseconds);
    const unsigned exponent = highestBit(nanoseconds);
    if (exponent >= kTopExponent) return kLatencyBuckets - 1;
    const auto sub = static_cast<unsigned>(nanoseconds >> (exponent - 3)) & (kSubBuckets - 1);
    return kLinearBuckets + (exponent - 4) * kSubBuckets + sub;
}

// The largest duration that falls into the bucket.
std::uint64_t latencyBucketUpper(unsigned bucket) noexcept;

// What every call writes comes first, in one cache line: the call, the success, the countdown.
struct OperationCounters {
    StatsCount iCalls{0};
    StatsCount iSuccesses{0};
    unsigned iUntilTimed = 0;  // calls of the thread before the next timed one (its own only)
    StatsCount iFailures[kZelISRFailures] = {};
    StatsCount iTimed{0};
    StatsCount iTotal{0};
    StatsCount iMax{0};
    StatsCount iMaxEpoch{0};  // the reset epoch iMax belongs to
    StatsCount iBuckets[kLatencyBuckets] = {};
};

// One registry's counters of one thread: a process uses one registry, so a thread's calls fill
// one block, not two.
struct StatsBlock {
    OperationCounters iOperations[kZelISROperations];
    std::atomic<bool> iTaken{true};
    StatsBlock* iNext = nullptr;
};

// Written only by the block's own thread: no read-modify-write is needed.
inline void bump(StatsCount& count, std::uint64_t by = 1) noexcept {
    count.store(count.load(std::memory_order_relaxed) + by, std::memory_order_relaxed);
}

// Initial-exec on ELF: one load through the thread pointer, not a call to __tls_get_addr.
#if defined(__ELF__)
#define ZEL_STATS_TLS __attribute__((tls_model("initial-exec")))
#else
#define ZEL_STATS_TLS
#endif
// Inline and constant-initialised: reached without a call to a thread-local wrapper.
inline thread_local StatsBlock* tStatsBlock[kZelISRRegistries] ZEL_STATS_TLS = {};
extern std::atomic<std::uint64_t> gStatsEpoch;

// The calling thread's block of the registry, taken on its first operation of that registry;
// after its thread-local clean-up, a block for this call alone (given back by the caller, oneCall
// true). Null when memory is out.
StatsBlock* takeStatsBlock(ZelISRRegistry registry, bool& oneCall) noexcept;
void giveBackStatsBlock(StatsBlock* block) noexcept;
// The failure kind of the exception that is unwinding the operation: the one the raise procedure
// noted, else "other".
ZelISRFailure unwindingFailure(ZelISRRegistry registry) noexcept;
// Called by the raise procedure just before it throws.
void noteRaised(std::uint32_t messageNumber, bool fatal) noexcept;
// A JVM-backed adapter's construction has begun, or has failed (which takes the raise's note).
void noteJvmConstruction(bool failed) noexcept;
void recordLatency(OperationCounters& counters, std::uint64_t nanoseconds) noexcept;

inline std::uint64_t statsNow() noexcept {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

#if ZELISR_STATS
class OperationStats {
public:
    OperationStats(ZelISRRegistry registry, ZelISROperation operation) noexcept : iRegistry(registry) {
        StatsBlock* block = tStatsBlock[static_cast<unsigned>(registry)];
        if (block == nullptr) {
            bool oneCall = false;
            block = takeStatsBlock(registry, oneCall);
            if (block == nullptr) return;
            if (oneCall) iOneCallBlock = block;
        }
        iCounters = &block->iOperations[static_cast<unsigned>(operation)];
        bump(iCounters->iCalls);
        if (iCounters->iUntilTimed != 0) {
            --iCounters->iUntilTimed;
            return;
        }
        iCounters->iUntilTimed = timedEvery(registry) - 1;
        iStart = statsNow();
        iTimed = true;
    }
    // The operation's body has returned: the scope ends with a success, not a failure.
    void returned() noexcept { iReturned = true; }
    ~OperationStats() {
        if (iCounters == nullptr) return;
        if (iTimed) recordLatency(*iCounters, statsNow() - iStart);
        // Release: a snapshot that reads the outcome also reads the call.
        StatsCount& outcome = iReturned
                                  ? iCounters->iSuccesses
                                  : iCounters->iFailures[static_cast<unsigned>(unwindingFailure(iRegistry))];
        outcome.store(outcome.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        if (iOneCallBlock != nullptr) giveBackStatsBlock(iOneCallBlock);
    }
    OperationStats(const OperationStats&) = delete;
    OperationStats& operator=(const OperationStats&) = delete;

private:
    OperationCounters* iCounters = nullptr;
    StatsBlock* iOneCallBlock = nullptr;  // a block taken for this call alone, given back at its end
    std::uint64_t iStart = 0;
    ZelISRRegistry iRegistry;
    bool iTimed = false;
    bool iReturned = false;
};
#else
class OperationStats {
public:
    OperationStats(ZelISRRegistry, ZelISROperation) noexcept {}
    void returned() noexcept {}
    OperationStats(const OperationStats&) = delete;
    OperationStats& operator=(const OperationStats&) = delete;
};
#endif

// Runs one operation's body (every way out of it), counted: a body that returns is a success,
// one that an exception leaves is a failure. Told apart by where control goes, so that the
// outcome costs no query of the exceptions in flight.
template <typename Body>
decltype(auto) counted(ZelISRRegistry registry, ZelISROperation operation, Body&& body) {
    OperationStats stats(registry, operation);
    if constexpr (std::is_void_v<decltype(body())>) {
        body();
        stats.returned();
    } else {
        auto result = body();
        stats.returned();
        return result;
    }
}

}  // namespace zel
