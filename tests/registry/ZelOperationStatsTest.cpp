// The operation statistics' histogram and their reading under traffic: the bucket of a duration
// and its error bound; snapshots taken while threads run operations; a reset under traffic that
// loses no call begun after it. Run under TSan with the registry's other tests.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "ZelISRAdapterStub.hpp"
#include "ZelISRStats.hpp"
#include "ZelOperationStats.hpp"

namespace {

// The result refers into the snapshot passed in, so that snapshot must be a named object that
// outlives every use of the reference.
const ZelISROperationStats& btdExistsOf(const ZelISRStats& stats) {
    return stats.operations[static_cast<unsigned>(ZelISRRegistry::InMemory)]
                           [static_cast<unsigned>(ZelISROperation::btdExists)];
}

TEST(OperationStatsHistogram, EachDurationLiesInItsBucketWithinAnEighthAboveIt) {
    unsigned previous = 0;
    // Steps through each value up to 64 and then grows by about a seventh, as in 64, 74, 85, so
    // the range past 2^40 is covered in few steps.
    for (std::uint64_t ns = 0; ns < (std::uint64_t{1} << 41); ns = ns < 64 ? ns + 1 : ns + ns / 7 + 1) {
        const unsigned bucket = zel::latencyBucket(ns);
        ASSERT_LT(bucket, zel::kLatencyBuckets) << ns;
        ASSERT_GE(bucket, previous) << ns << ": buckets run backwards";
        previous = bucket;
        if (bucket == zel::kLatencyBuckets - 1) continue;  // beyond 2^40 ns: the open last bucket
        const std::uint64_t upper = zel::latencyBucketUpper(bucket);
        ASSERT_GE(upper, ns);
        // The division rounds down, so below 8 the allowance is zero and each duration must be its
        // own upper bound; at 74 the bound may be at most 83.
        ASSERT_LE(upper - ns, ns / 8) << ns << " reported as " << upper;
        ASSERT_EQ(zel::latencyBucket(upper), bucket) << ns;
        // The upper bound is inclusive: it still falls in its bucket and the next nanosecond falls
        // in the following one, so neighbouring buckets leave no gap.
        ASSERT_EQ(zel::latencyBucket(upper + 1), bucket + 1) << ns;
    }
}

// Threads calling btdExists on adapters of their own until told to stop.
class Traffic {
public:
    explicit Traffic(int threads) {
        for (int index = 0; index < threads; ++index) {
            iThreads.emplace_back([this] {
                ZelISRAdapterStub stub;
                ZelWstring uri;
                stub.createBTD(L"held", L"<b/>", uri);
                std::uint64_t after = 0;
                while (!iStop.load(std::memory_order_relaxed)) {
                    // The flag is read before the call, so a counted call surely began after the
                    // reset returned; read afterwards, it would also count calls begun before the
                    // reset. The acquire pairs with the release in resetDone().
                    const bool afterReset = iResetDone.load(std::memory_order_acquire);
                    if (stub.btdExists(L"held") && afterReset) ++after;
                }
                iAfterReset.fetch_add(after);
            });
        }
    }
    void resetDone() { iResetDone.store(true, std::memory_order_release); }
    std::uint64_t stop() {
        iStop.store(true);
        // Each thread adds its own tally just before it ends, so the total is complete only after
        // all the joins.
        for (std::thread& thread : iThreads) thread.join();
        return iAfterReset.load();
    }

private:
    std::atomic<bool> iStop{false};
    std::atomic<bool> iResetDone{false};
    std::atomic<std::uint64_t> iAfterReset{0};
    std::vector<std::thread> iThreads;
};

TEST(OperationStatsUnderTraffic, SnapshotsNeverGoBackAndNeverCountAnOutcomeWithoutItsCall) {
    zelisrResetStats();
    Traffic traffic(8);
    std::uint64_t calls = 0;
    std::uint64_t successes = 0;
    for (int snapshot = 0; snapshot < 200; ++snapshot) {
        const ZelISRStats stats = zelisrStats();
        const ZelISROperationStats& counts = btdExistsOf(stats);
        ASSERT_GE(counts.calls, calls);
        ASSERT_GE(counts.successes, successes);
        // Reading calls before successes could break this: with 10 calls read, an eleventh could
        // start and finish before successes is read as 11.
        ASSERT_LE(counts.successes, counts.calls);
        // No call is expected to fail here, so whatever has begun without succeeding must be in
        // flight: 1000 calls with 994 successes mean 6.
        ASSERT_EQ(counts.inFlight, counts.calls - counts.successes);
        ASSERT_LE(counts.p50Nanoseconds, counts.maxNanoseconds);
        calls = counts.calls;
        successes = counts.successes;
    }
    traffic.stop();
    const ZelISRStats stats = zelisrStats();
    EXPECT_EQ(btdExistsOf(stats).calls, btdExistsOf(stats).successes);
    EXPECT_EQ(btdExistsOf(stats).inFlight, 0u);
    EXPECT_GE(btdExistsOf(stats).calls, calls);
}

TEST(OperationStatsUnderTraffic, AResetLosesNoCallBegunAfterIt) {
    Traffic traffic(8);
    std::this_thread::yield();
    zelisrResetStats();
    // Must follow the reset, otherwise threads would count calls that the reset may still wipe
    // out.
    traffic.resetDone();
    const std::uint64_t afterReset = traffic.stop();
    const ZelISRStats stats = zelisrStats();
    // Not an equality, because calls begun between the reset and the flag reach the statistics but
    // not the threads' tally.
    EXPECT_GE(btdExistsOf(stats).calls, afterReset);
    EXPECT_GE(btdExistsOf(stats).successes, afterReset);
}

}  // namespace
