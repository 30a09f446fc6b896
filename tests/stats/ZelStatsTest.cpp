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

#include "ZelCommonStartParameters.hpp"
#include "ZelException.hpp"
#include "ZelISRAdapter.hpp"
#include "ZelISRAdapterImpl.hpp"
#include "ZelISRAdapterStub.hpp"
#include "ZelISRStats.hpp"
#include "ZelJNI.hpp"
#include "ZelScriptKeys.hpp"
#include "ZelTestJvm.hpp"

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
    // One call in 16 of each thread is timed: of 16 * (1 + 3 * 40) calls, 16 * 8 (121 calls each).
    std::uint64_t timed = 0;
    for (const ZelISROperationStats& counts : stats.operations[static_cast<unsigned>(R::InMemory)]) {
        timed += counts.timedCalls;
    }
    EXPECT_GE(timed, static_cast<std::uint64_t>(kThreads) * 7);
    EXPECT_LE(timed, static_cast<std::uint64_t>(kThreads) * 9);
    EXPECT_EQ(of(stats, R::JvmBacked, O::btdExists).calls, 0u);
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
    ZelScript::failKnown(key(JavaMethod::ISRAdapter_deleteBTD), 0x7A00F001, "scripted trace", {"first", "second"});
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
    // Every JVM-backed call is timed.
    EXPECT_EQ(of(stats, R::JvmBacked, O::deleteBTD).timedCalls, kEach);
    EXPECT_EQ(of(stats, R::JvmBacked, O::createBTD).calls, 0u) << "the reset kept an earlier call";
    // Each new thread was attached by the bridge and detached when it ended (before its join).
    EXPECT_EQ(stats.process.threadsAttached - before.process.threadsAttached, static_cast<std::uint64_t>(kThreads));
    EXPECT_EQ(stats.process.threadsDetached - before.process.threadsDetached, static_cast<std::uint64_t>(kThreads));
    EXPECT_GE(stats.process.liveGlobalReferences, 1);
    EXPECT_GE(stats.process.jvmConstructions, 1u);
}

TEST_F(StatsJvm, PercentilesOfJavaCallsOfKnownDurationsAreAtLeastThoseDurations) {
    using std::chrono::milliseconds;
    std::atomic<int> sleepMs{1};
    ZelScript::callNative(key(JavaMethod::ISRAdapter_btdExists),
                          [&](const std::string&) { std::this_thread::sleep_for(milliseconds(sleepMs.load())); });
    zelisrResetStats();
    // Ten calls of at least 1 ms, then ten of at least 8 ms: the median is among the first,
    // the 90th percentile among the second.
    for (int call = 0; call < 20; ++call) {
        if (call == 10) sleepMs.store(8);
        adapter().btdExists(L"absent");
    }
    const ZelISRStats stats = zelisrStats();
    const ZelISROperationStats& counts = of(stats, ZelISRRegistry::JvmBacked, ZelISROperation::btdExists);
    constexpr std::uint64_t kMs = 1000000;
    EXPECT_EQ(counts.calls, 20u);
    EXPECT_EQ(counts.timedCalls, 20u);
    EXPECT_GE(counts.p50Nanoseconds, 1 * kMs);
    EXPECT_GE(counts.p90Nanoseconds, 8 * kMs);
    EXPECT_GE(counts.maxNanoseconds, 8 * kMs);
    EXPECT_GE(counts.totalNanoseconds, 90 * kMs);
    EXPECT_LE(counts.p50Nanoseconds, counts.p90Nanoseconds);
    EXPECT_LE(counts.p99Nanoseconds, counts.maxNanoseconds);
    EXPECT_LE(counts.p999Nanoseconds, counts.maxNanoseconds);
    EXPECT_LE(counts.maxNanoseconds, counts.totalNanoseconds);
}

}  // namespace
