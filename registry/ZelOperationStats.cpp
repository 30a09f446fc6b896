/*
 * Gathers the counters that threads keep in their own blocks and turns them into a snapshot. An
 * operation takes a block through takeStatsBlock, writes to it without locking, and on failure
 * asks unwindingFailure what the raise procedure noted on the same thread. Sums in the blocks only
 * grow: a reset stores the current sums as a baseline, and a snapshot reports the difference. The
 * maximum cannot be subtracted that way, so it carries the reset epoch it belongs to. Snapshots
 * and resets share one mutex, which guards the baseline and the working table.
 */
#include "ZelOperationStats.hpp"

#include <algorithm>
#include <mutex>

#include "ZelMessageNumbers.hpp"
#include "jni/ZelJNI.hpp"
#include "jni/ZelJVM.hpp"

namespace zel {

std::atomic<std::uint64_t> gStatsEpoch{0};

namespace {

ZelThreadBlocks<StatsBlock> gBlocks[kZelISRRegistries];  // each registry's blocks

// Whether the thread's holder of its blocks is yet to be made, alive, or destroyed (the thread is
// past its thread-local clean-up: a block it takes then serves one call).
enum class Holder : unsigned char { None, Alive, Gone };
// A plain enum with no destructor, so it can still be read after the thread's BlockHolder has been
// destroyed.
thread_local Holder tHolder = Holder::None;

// Gives the thread's blocks back when the thread ends.
struct BlockHolder {
    StatsBlock* iBlocks[kZelISRRegistries] = {};
    BlockHolder() noexcept { tHolder = Holder::Alive; }
    // Clearing tStatsBlock sends an operation run by a later thread-local destructor back to
    // takeStatsBlock, where Gone gives it a block for one call. With the old pointer left in
    // place, it would write to a block that another thread may already own.
    ~BlockHolder() {
        tHolder = Holder::Gone;
        for (unsigned r = 0; r < kZelISRRegistries; ++r) {
            tStatsBlock[r] = nullptr;
            if (iBlocks[r] != nullptr) giveBackStatsBlock(iBlocks[r]);
        }
    }
    BlockHolder(const BlockHolder&) = delete;
    BlockHolder& operator=(const BlockHolder&) = delete;
};

// The raise procedure's note of the failure it throws, taken by the operation it unwinds.
struct Raised {
    bool iSet;
    bool iFatal;
    std::uint32_t iMessageNumber;
};
// Per thread, because an exception unwinds on the thread that raised it.
thread_local Raised tRaised{false, false, 0};

std::atomic<std::uint64_t> gConstructions{0};
std::atomic<std::uint64_t> gConstructionFailures{0};

// The sums over every block, without max and percentiles.
struct RawCounts {
    std::uint64_t iCalls = 0;
    std::uint64_t iSuccesses = 0;
    std::uint64_t iFailures[kZelISRFailures] = {};
    std::uint64_t iTimed = 0;
    std::uint64_t iTotal = 0;
    std::uint64_t iBuckets[kLatencyBuckets] = {};
};
using RawTable = RawCounts[kZelISRRegistries][kZelISROperations];

std::mutex gSnapshotMutex;  // snapshots and resets, one at a time; never taken by an operation
// Subtracted from later sums, and all zero until the first reset.
RawTable gBaseline;         // the sums at the last reset

// Adds to what the table already holds, so the caller clears it first, and holds gSnapshotMutex
// because both tables passed here are shared.
void addUp(RawTable& table) {
    for (unsigned r = 0; r < kZelISRRegistries; ++r) {
        gBlocks[r].forEach([&](const StatsBlock& block) {
            for (unsigned o = 0; o < kZelISROperations; ++o) {
                const OperationCounters& from = block.iOperations[o];
                RawCounts& to = table[r][o];
                // Outcomes first (acquire), then calls: a call whose outcome is read is read too.
                to.iSuccesses += from.iSuccesses.load(std::memory_order_acquire);
                for (unsigned f = 0; f < kZelISRFailures; ++f) {
                    to.iFailures[f] += from.iFailures[f].load(std::memory_order_acquire);
                }
                to.iCalls += from.iCalls.load(std::memory_order_relaxed);
                to.iTimed += from.iTimed.load(std::memory_order_relaxed);
                to.iTotal += from.iTotal.load(std::memory_order_relaxed);
                for (unsigned b = 0; b < kLatencyBuckets; ++b) {
                    to.iBuckets[b] += from.iBuckets[b].load(std::memory_order_relaxed);
                }
            }
        });
    }
}

// Stops at 0 instead of wrapping. If a reset sees 5 calls and 4 successes, and the fifth call then
// succeeds, the snapshot has 0 calls and 1 success; inFlight becomes 0, not a huge number.
std::uint64_t since(std::uint64_t now, std::uint64_t then) noexcept {
    return now > then ? now - then : 0;
}

// The upper bound of the bucket holding the rank-th smallest of count durations (rank from 1).
std::uint64_t percentile(const std::uint64_t (&buckets)[kLatencyBuckets], std::uint64_t count,
                         double fraction) noexcept {
    if (count == 0) return 0;
    // Rounds the rank up: 10 durations at 0.99 give 9.9, cut to 9 and raised to 10, the longest
    // one.
    auto rank = static_cast<std::uint64_t>(static_cast<double>(count) * fraction);
    if (static_cast<double>(rank) < static_cast<double>(count) * fraction) ++rank;
    rank = std::max<std::uint64_t>(rank, 1);
    std::uint64_t seen = 0;
    for (unsigned b = 0; b < kLatencyBuckets; ++b) {
        seen += buckets[b];
        if (seen >= rank) return latencyBucketUpper(b);
    }
    // Reached when buckets read under traffic add up to less than the count.
    return latencyBucketUpper(kLatencyBuckets - 1);
}

std::uint64_t maxSinceReset(unsigned registry, unsigned operation) noexcept {
    const std::uint64_t epoch = gStatsEpoch.load(std::memory_order_relaxed);
    std::uint64_t longest = 0;
    gBlocks[registry].forEach([&](const StatsBlock& block) {
        const OperationCounters& counters = block.iOperations[operation];
        // A block with no timed call of this operation since the last reset still holds an older
        // maximum, which must not count.
        if (counters.iMaxEpoch.load(std::memory_order_relaxed) != epoch) return;
        longest = std::max(longest, counters.iMax.load(std::memory_order_relaxed));
    });
    return longest;
}

}  // namespace

// Inverse of latencyBucket. For 100 ns the highest bit is 6 and the sub-bucket 4, giving bucket 16
// + 2 * 8 + 4 = 36; here 36 yields exponent 6, sub 4 and width 8, so the bound is 64 + 5 * 8 - 1 =
// 103.
std::uint64_t latencyBucketUpper(unsigned bucket) noexcept {
    if (bucket < kLinearBuckets) return bucket;
    const unsigned exponent = 4 + (bucket - kLinearBuckets) / kSubBuckets;
    const unsigned sub = (bucket - kLinearBuckets) % kSubBuckets;
    const std::uint64_t width = std::uint64_t{1} << (exponent - 3);
    return (std::uint64_t{1} << exponent) + (sub + 1) * width - 1;
}

StatsBlock* takeStatsBlock(ZelISRRegistry registry, bool& oneCall) noexcept {
    const auto r = static_cast<unsigned>(registry);
    StatsBlock* block = gBlocks[r].take();
    // A block carries its counts on from the thread before; each thread times its own first calls.
    if (block != nullptr) {
        for (OperationCounters& counters : block->iOperations) counters.iUntilTimed = 0;
    }
    // Once the holder is gone nothing would return a cached block at thread end, so the block is
    // not stored and oneCall tells the caller to give it back. Out of memory leaves oneCall false
    // and the call uncounted.
    if (block == nullptr || tHolder == Holder::Gone) {
        oneCall = block != nullptr;
        return block;
    }
    // Constructed when a thread first gets here, which registers the destructor that returns its
    // blocks.
    thread_local BlockHolder holder;
    holder.iBlocks[r] = block;
    tStatsBlock[r] = block;
    return block;
}

void giveBackStatsBlock(StatsBlock* block) noexcept {
    ZelThreadBlocks<StatsBlock>::giveBack(block);
}

void noteRaised(std::uint32_t messageNumber, bool fatal) noexcept {
    tRaised = {true, fatal, messageNumber};
}

ZelISRFailure unwindingFailure(ZelISRRegistry registry) noexcept {
    const Raised raised = tRaised;
    // The note is used up here, so a later exception that did not come through the raise procedure
    // counts as Other instead of inheriting it.
    tRaised.iSet = false;
    if (!raised.iSet) return ZelISRFailure::Other;
    if (registry == ZelISRRegistry::InMemory) return ZelISRFailure::Store;
    switch (raised.iMessageNumber) {
        case ZelMessageNumbers::iCallFailure:
            return ZelISRFailure::CallFailure;
        case ZelMessageNumbers::iFatalCallFailure:
            return ZelISRFailure::FatalCallFailure;
        case ZelMessageNumbers::iUnexpectedNull:
            return ZelISRFailure::UnexpectedNull;
        default:
            // The three numbers above decide by themselves; the fatal flag matters only for the
            // remaining ones.
            return raised.iFatal ? ZelISRFailure::Other : ZelISRFailure::KnownJava;
    }
}

void recordLatency(OperationCounters& counters, std::uint64_t nanoseconds) noexcept {
    bump(counters.iBuckets[latencyBucket(nanoseconds)]);
    bump(counters.iTimed);
    bump(counters.iTotal, nanoseconds);
    const std::uint64_t epoch = gStatsEpoch.load(std::memory_order_relaxed);
    // The first timed call after a reset replaces the maximum even when it is shorter. Plain loads
    // and stores suffice, since only the block's owner writes.
    if (counters.iMaxEpoch.load(std::memory_order_relaxed) != epoch) {
        counters.iMax.store(nanoseconds, std::memory_order_relaxed);
        counters.iMaxEpoch.store(epoch, std::memory_order_relaxed);
    } else if (nanoseconds > counters.iMax.load(std::memory_order_relaxed)) {
        counters.iMax.store(nanoseconds, std::memory_order_relaxed);
    }
}

// Called with false at the start and with true on failure, so a failed construction appears in
// both counts.
void noteJvmConstruction(bool failed) noexcept {
    if (failed) tRaised.iSet = false;  // raised outside any operation: no operation takes it
    (failed ? gConstructionFailures : gConstructions).fetch_add(1, std::memory_order_relaxed);
}

}  // namespace zel

ZelISRStats zelisrStats() noexcept {
    using namespace zel;
    ZelISRStats stats;
    static RawTable now;  // large: kept off the stack, used under the mutex only
    const std::lock_guard<std::mutex> lock(gSnapshotMutex);
    // The table is static and keeps the previous snapshot's sums, so it is cleared before adding
    // up.
    for (auto& registry : now) {
        for (auto& counts : registry) counts = RawCounts{};
    }
    addUp(now);
    for (unsigned r = 0; r < kZelISRRegistries; ++r) {
        for (unsigned o = 0; o < kZelISROperations; ++o) {
            const RawCounts& n = now[r][o];
            const RawCounts& b = gBaseline[r][o];
            ZelISROperationStats& out = stats.operations[r][o];
            out.calls = since(n.iCalls, b.iCalls);
            out.successes = since(n.iSuccesses, b.iSuccesses);
            std::uint64_t ended = out.successes;
            for (unsigned f = 0; f < kZelISRFailures; ++f) {
                out.failures[f] = since(n.iFailures[f], b.iFailures[f]);
                ended += out.failures[f];
            }
            out.inFlight = since(out.calls, ended);
            out.timedCalls = since(n.iTimed, b.iTimed);
            out.totalNanoseconds = since(n.iTotal, b.iTotal);
            std::uint64_t buckets[kLatencyBuckets];
            for (unsigned k = 0; k < kLatencyBuckets; ++k) buckets[k] = since(n.iBuckets[k], b.iBuckets[k]);
            out.maxNanoseconds = maxSinceReset(r, o);
            const auto at = [&](double fraction) {
                // A bucket's bound can exceed every real duration: a single timed call of 100 ns
                // has the bound 103, and the cap reports 100.
                return std::min(percentile(buckets, out.timedCalls, fraction), out.maxNanoseconds);
            };
            out.p50Nanoseconds = at(0.5);
            out.p90Nanoseconds = at(0.9);
            out.p99Nanoseconds = at(0.99);
            out.p999Nanoseconds = at(0.999);
        }
    }
    stats.process.threadsAttached = ZelJVM::threadsAttachedEver();
    stats.process.threadsDetached = ZelJVM::threadsDetachedEver();
    stats.process.liveGlobalReferences = ZelJNI::liveGlobalRefs();
    stats.process.jvmConstructions = gConstructions.load(std::memory_order_relaxed);
    stats.process.jvmConstructionFailures = gConstructionFailures.load(std::memory_order_relaxed);
    return stats;
}

// Leaves the blocks untouched. Their owners update them with a separate load and store, so a zero
// written from here could be overwritten by the old count plus one.
void zelisrResetStats() noexcept {
    using namespace zel;
    const std::lock_guard<std::mutex> lock(gSnapshotMutex);
    for (auto& registry : gBaseline) {
        for (auto& counts : registry) counts = RawCounts{};
    }
    addUp(gBaseline);
    // Makes the stored maxima stale without visiting the blocks.
    gStatsEpoch.fetch_add(1, std::memory_order_relaxed);
}

const char* zelisrOperationName(ZelISROperation operation) noexcept {
#define ZEL_ISR_OPERATION_NAME(name) #name,
    // Built from the same list as the enum, so names and values stay in step; a value out of range
    // gives an empty text.
    static constexpr const char* kNames[kZelISROperations] = {ZEL_ISR_OPERATIONS(ZEL_ISR_OPERATION_NAME)};
#undef ZEL_ISR_OPERATION_NAME
    const auto index = static_cast<unsigned>(operation);
    return index < kZelISROperations ? kNames[index] : "";
}

const char* zelisrFailureName(ZelISRFailure failure) noexcept {
    // Written by hand, so the order must follow ZelISRFailure.
    static constexpr const char* kNames[kZelISRFailures] = {
        "store", "knownJava", "callFailure", "fatalCallFailure", "unexpectedNull", "other"};
    const auto index = static_cast<unsigned>(failure);
    return index < kZelISRFailures ? kNames[index] : "";
}
