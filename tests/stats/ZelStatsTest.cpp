// The operation statistics as a host reads them: exact counts of every outcome from 16 threads on
// both registries, the latency histogram against Java calls that take known durations, and the
// threads the bridge attached and detached.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "ZelAllocationCounter.hpp"
#include "ZelCommonStartParameters.hpp"
#include "ZelException.hpp"
#include "ZelISRAdapter.hpp"
#include "ZelISRAdapterImpl.hpp"
#include "ZelISRAdapterStub.hpp"
#include "ZelISRStats.hpp"
#include "ZelScriptKeys.hpp"
#include "ZelTestJvm.hpp"
#include "jni/ZelJNI.hpp"

namespace {

using zel::JavaMethod;
using zelcall::key;

constexpr int kThreads = 16;
constexpr int kRounds = 40;
constexpr std::uint64_t kEach = static_cast<std::uint64_t>(kThreads) * kRounds;

const ZelISROperationStats& of(const ZelISRStats& stats, ZelISRRegistry registry, ZelISROperation operation) {
    return stats.operations[static_cast<unsigned>(registry)][static_cast<unsigned>(operation)];
}

// Runs body(thread index) on kThreads threads at once and joins them.
template <typename Body>
void onThreads(const Body& body) {
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int index = 0; index < kThreads; ++index) threads.emplace_back([&body, index] { body(index); });
    for (std::thread& thread : threads) thread.join();
}

// Calls, successes, failures of one kind (or none) and nothing in flight.
void expectCounts(const ZelISROperationStats& counts, std::uint64_t calls, std::uint64_t successes,
                  ZelISRFailure kind, std::uint64_t failures) {
    EXPECT_EQ(counts.calls, calls);
    EXPECT_EQ(counts.successes, successes);
    for (unsigned f = 0; f < kZelISRFailures; ++f) {
        EXPECT_EQ(counts.failures[f], f == static_cast<unsigned>(kind) ? failures : 0u)
            << zelisrFailureName(static_cast<ZelISRFailure>(f));
    }
    EXPECT_EQ(counts.inFlight, 0u);
    EXPECT_LE(counts.timedCalls, calls);
}

template <typename Call>
bool raisesZelException(const Call& call) {
    try {
        call();
    } catch (const ZelException&) {
        return true;
    }
    return false;
}

TEST(StatsInMemory, ExactCountsOfSuccessesAndStoreFailuresFromSixteenThreads) {
    zelisrResetStats();
    std::atomic<int> unraised{0};
    onThreads([&](int index) {
        ZelISRAdapterStub stub;  // the in-memory registry's calls are serialised per adapter
        ZelWstring uri;
        const ZelWstring name = ZelWstring::fromUtf8("btd" + std::to_string(index));
        stub.createBTD(name, L"<b/>", uri);
        for (int round = 0; round < kRounds; ++round) {
            if (!stub.btdExists(name)) unraised.fetch_add(1);
            ZelWstring content;
            if (!raisesZelException([&] { stub.getBTD(L"absent", content, uri); })) unraised.fetch_add(1);
            stub.getServices();
        }
    });
    EXPECT_EQ(unraised.load(), 0);
    const ZelISRStats stats = zelisrStats();
    using R = ZelISRRegistry;
    using O = ZelISROperation;
    expectCounts(of(stats, R::InMemory, O::createBTD), kThreads, kThreads, ZelISRFailure::Store, 0);
    expectCounts(of(stats, R::InMemory, O::btdExists), kEach, kEach, ZelISRFailure::Store, 0);
    expectCounts(of(stats, R::InMemory, O::getBTD), kEach, 0, ZelISRFailure::Store, kEach);
    expectCounts(of(stats, R::InMemory, O::getServices), kEach, kEach, ZelISRFailure::Store, 0);
    // Each thread times its first call of an operation, then one in 256: one call of each of
    // the four operations per thread.
    std::uint64_t timed = 0;
    for (const ZelISROperationStats& counts : stats.operations[static_cast<unsigned>(R::InMemory)]) {
        timed += counts.timedCalls;
    }
    EXPECT_EQ(timed, static_cast<std::uint64_t>(kThreads) * 4);
    EXPECT_EQ(of(stats, R::JvmBacked, O::btdExists).calls, 0u);
}

TEST(StatsInMemory, AnExceptionOtherThanARaisedFailureCountsAsOther) {
    if (zeltest::liveBlocks() < 0) GTEST_SKIP() << "operator new is not replaced in this build";
    ZelISRAdapterStub stub;
    const ZelWstring large(std::wstring(100000, L'x'));
    ZelWstring uri;
    zelisrResetStats();
    std::thread([&] {
        zeltest::refuseAllocationsFrom(large.length() * sizeof(wchar_t));
        EXPECT_THROW(stub.createBTD(L"large", large, uri), std::bad_alloc);
        zeltest::refuseAllocationsFrom(0);
        // A raised failure after it is still a store failure: the kind is the raise's, not left over.
        EXPECT_THROW(stub.deleteBTD(L"absent"), ZelException);
        EXPECT_FALSE(stub.btdExists(L"large")) << "the refused call stored nothing";
    }).join();
    const ZelISRStats stats = zelisrStats();
    using R = ZelISRRegistry;
    using O = ZelISROperation;
    expectCounts(of(stats, R::InMemory, O::createBTD), 1, 0, ZelISRFailure::Other, 1);
    expectCounts(of(stats, R::InMemory, O::deleteBTD), 1, 0, ZelISRFailure::Store, 1);
    expectCounts(of(stats, R::InMemory, O::btdExists), 1, 1, ZelISRFailure::Store, 0);
}

// The process-wide JVM-backed adapter, from a clean Script and store.
class StatsJvm : public ::testing::Test {
protected:
    void SetUp() override {
        ZelScript::reset();
        ZelJNI::setAddContext(true);
        ZelCommonStartParameters::containerInfo().setContainerKind(2);
        iAdapter = ZelISRAdapter::isrAdapter(ZelWstring(L"broker"));
        ASSERT_NE(dynamic_cast<ZelISRAdapterImpl*>(iAdapter), nullptr);
    }
    void TearDown() override {
        zelNoJavaException(zelTestEnv(), "the test");
        ZelScript::reset();
    }
    ZelISRAdapter& adapter() { return *iAdapter; }

private:
    ZelISRAdapter* iAdapter = nullptr;
};

TEST_F(StatsJvm, ExactCountsOfEveryFailureKindFromSixteenThreads) {
    ZelWstring uri;
    adapter().createBTD(L"held", L"<b/>", uri);
    ZelScript::failKnown(key(JavaMethod::ISRAdapter_deleteBTD), 0x7A00F001, "scripted trace",
                         {"first", "second"});
    ZelScript::failRuntime(key(JavaMethod::ISRAdapter_deleteService), std::string("runtime failure"));
    ZelScript::failError(key(JavaMethod::ISRAdapter_serviceExists), "error failure");
    ZelScript::returnNull(key(JavaMethod::ISRAdapter_getServicesWithoutDoc));
    const ZelISRStats before = zelisrStats();
    zelisrResetStats();
    std::atomic<int> unexpected{0};
    onThreads([&](int) {
        for (int round = 0; round < kRounds; ++round) {
            if (!adapter().btdExists(L"held")) unexpected.fetch_add(1);
            const bool all = raisesZelException([&] { adapter().deleteBTD(L"held"); }) &&
                             raisesZelException([&] { adapter().deleteService(L"s"); }) &&
                             raisesZelException([&] { adapter().serviceExists(L"s", L"n"); }) &&
                             raisesZelException([&] { adapter().getServices(); });
            if (!all) unexpected.fetch_add(1);
        }
    });
    EXPECT_EQ(unexpected.load(), 0);
    const ZelISRStats stats = zelisrStats();
    using R = ZelISRRegistry;
    using O = ZelISROperation;
    using F = ZelISRFailure;
    expectCounts(of(stats, R::JvmBacked, O::btdExists), kEach, kEach, F::Other, 0);
    expectCounts(of(stats, R::JvmBacked, O::deleteBTD), kEach, 0, F::KnownJava, kEach);
    expectCounts(of(stats, R::JvmBacked, O::deleteService), kEach, 0, F::CallFailure, kEach);
    expectCounts(of(stats, R::JvmBacked, O::serviceExists), kEach, 0, F::FatalCallFailure, kEach);
    expectCounts(of(stats, R::JvmBacked, O::getServices), kEach, 0, F::UnexpectedNull, kEach);
    // Each thread times its first call of an operation, then one in 32: 2 of its 40.
    EXPECT_EQ(of(stats, R::JvmBacked, O::deleteBTD).timedCalls, static_cast<std::uint64_t>(kThreads) * 2);
    EXPECT_EQ(of(stats, R::JvmBacked, O::createBTD).calls, 0u) << "the reset kept an earlier call";
    // Each new thread was attached by the bridge and detached when it ended (before its join).
    EXPECT_EQ(stats.process.threadsAttached - before.process.threadsAttached,
              static_cast<std::uint64_t>(kThreads));
    EXPECT_EQ(stats.process.threadsDetached - before.process.threadsDetached,
              static_cast<std::uint64_t>(kThreads));
    EXPECT_GE(stats.process.liveGlobalReferences, 1);
    EXPECT_GE(stats.process.jvmConstructions, 1u);
}

TEST_F(StatsJvm, PercentilesOfJavaCallsOfKnownDurationsAreAtLeastThoseDurations) {
    using std::chrono::milliseconds;
    std::atomic<int> sleepMs{0};
    ZelScript::callNative(key(JavaMethod::ISRAdapter_btdExists), [&](const std::string&) {
        std::this_thread::sleep_for(milliseconds(sleepMs.load()));
    });
    zelisrResetStats();
    // A new thread times its first call and then every 32nd: calls 0 and 32 of 64. The first takes
    // at least 1 ms, the 33rd at least 8 ms, the others no time to speak of: the median is the
    // first, the 90th percentile the second.
    std::thread([&] {
        for (int call = 0; call < 64; ++call) {
            sleepMs.store(call == 0 ? 1 : call == 32 ? 8 : 0);
            adapter().btdExists(L"absent");
        }
    }).join();
    const ZelISRStats stats = zelisrStats();
    const ZelISROperationStats& counts = of(stats, ZelISRRegistry::JvmBacked, ZelISROperation::btdExists);
    constexpr std::uint64_t kMs = 1000000;
    EXPECT_EQ(counts.calls, 64u);
    EXPECT_EQ(counts.timedCalls, 2u);
    EXPECT_GE(counts.p50Nanoseconds, 1 * kMs);
    EXPECT_GE(counts.p90Nanoseconds, 8 * kMs);
    EXPECT_GE(counts.maxNanoseconds, 8 * kMs);
    EXPECT_GE(counts.totalNanoseconds, 9 * kMs);
    EXPECT_LE(counts.p50Nanoseconds, counts.p90Nanoseconds);
    EXPECT_LE(counts.p99Nanoseconds, counts.maxNanoseconds);
    EXPECT_LE(counts.p999Nanoseconds, counts.maxNanoseconds);
    EXPECT_LE(counts.maxNanoseconds, counts.totalNanoseconds);
}

}  // namespace
