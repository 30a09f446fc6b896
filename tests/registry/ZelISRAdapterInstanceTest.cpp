// The process-wide adapter: choice of implementation, one object until it is destroyed, the
// registration across copies and failed constructions, concurrent first calls, and its trace.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "ZelAllocationCounter.hpp"
#include "ZelCaptureSink.hpp"
#include "ZelCommonStartParameters.hpp"
#include "ZelException.hpp"
#include "ZelISRAdapter.hpp"
#include "ZelISRAdapterStub.hpp"
#include "ZelLog.hpp"
#include "ZelMessageNumbers.hpp"
#include "ZelRegistryTestSupport.hpp"
#include "jni/ZelJVM.hpp"

namespace {

using zeltest::raisedBy;

// Drives ZelISRAdapter::isrAdapter through the life of the registered adapter: created on the
// first call, handed out again, replaced after its destruction. The registration, the container
// kind, the broker name and the log are shared by the whole process, so the fixture drops the
// adapter around each test and a test puts back what else it changes. Most tests rely on the
// container kind 1 that the fixture's set-up leaves behind, which makes the next creation an
// in-memory stub. The trace tests read the calls back through a capture sink.
constexpr const char* kIsrAdapter = "ZelISRAdapter::isrAdapter";

// Affects the next creation only; an adapter that is already registered stays as it is.
void useContainerKind(std::int32_t kind) {
    ZelCommonStartParameters::containerInfo().setContainerKind(kind);
}

// Null when the adapter is null or of another implementation, so a non-null result also proves
// which implementation was chosen.
ZelISRAdapterStub* asStub(ZelISRAdapter* adapter) {
    return dynamic_cast<ZelISRAdapterStub*>(adapter);
}

// Every test starts and ends without an adapter (creating an in-memory one to destroy it).
class registryAdapterInstance : public ::testing::Test {
protected:
    void SetUp() override { dropAdapter(); }
    void TearDown() override {
        dropAdapter();
        // Must follow dropAdapter, which leaves the kind at 1.
        useContainerKind(0);
    }
    static void dropAdapter() {
        // The kind has to be set before the call: with no adapter registered, isrAdapter creates
        // one, and the other kinds tried in these tests need a JVM. If one is registered, the call
        // returns that one and the delete ends it.
        useContainerKind(1);
        delete ZelISRAdapter::isrAdapter(L"cleanup");
    }
};

// How the log writes a pointer insert.
std::string pointerText(const void* pointer) {
    // The pointer is sent through the log itself and read back, so the expected text follows the
    // log's own format. Anything but one record with one insert gives an empty string.
    ZelCaptureSink probe(0);
    { ZelLog::FastTraceItem("probe", 0, true) << pointer << ZelLog::iEnd; }
    const std::vector<ZelLogRecord> records = probe.records();
    return records.size() == 1 && records[0].inserts.size() == 1 ? records[0].inserts[0] : std::string();
}

TEST_F(registryAdapterInstance, InMemoryKindGivesOneStubWhateverTheBrokerName) {
    ZelISRAdapter* adapter = ZelISRAdapter::isrAdapter(L"Broker A");
    ASSERT_NE(asStub(adapter), nullptr);
    EXPECT_EQ(ZelISRAdapter::isrAdapter(L"Broker A"), adapter);
    EXPECT_EQ(ZelISRAdapter::isrAdapter(L"Broker B"), adapter);
    EXPECT_EQ(ZelISRAdapter::isrAdapter(L""), adapter);
    EXPECT_EQ(ZelISRAdapter::isrAdapter(), adapter);

    // The container kind is read only when an adapter is created.
    useContainerKind(0);
    // Kind 0 would need a JVM here, so a second look at the kind could not return the same stub.
    EXPECT_EQ(ZelISRAdapter::isrAdapter(L"Broker A"), adapter);
}

TEST_F(registryAdapterInstance, DeletedAdapterIsReplacedByANewOne) {
    ZelISRAdapter* adapter = ZelISRAdapter::isrAdapter();
    ZelWstring uri;
    adapter->createBTD(L"order", L"content", uri);
    delete adapter;

    ZelISRAdapter* next = ZelISRAdapter::isrAdapter();
    ASSERT_NE(asStub(next), nullptr);
    // The check is on content, not on the address: the new object may be given the memory the old
    // one just released.
    EXPECT_FALSE(next->btdExists(L"order"));
}

// Host code that runs while the adapter is destroyed (here the deallocations of its stores) and
// asks for the adapter gets a new one, never the object being destroyed; the new one stays
// registered after the destruction.
ZelISRAdapter* gSeenDuringDestruction = nullptr;

TEST_F(registryAdapterInstance, AdapterRequestedDuringItsDestructionIsANewOne) {
    ZelISRAdapter* dying = ZelISRAdapter::isrAdapter();
    ZelWstring uri;
    // A stored record makes sure the destructor has memory to free, which is what triggers the
    // hook.
    dying->createBTD(L"order", L"content", uri);
    gSeenDuringDestruction = nullptr;
    zeltest::setDeallocationHook([] {
        // The first deallocation asks for the adapter; later ones find the pointer set and do
        // nothing.
        if (gSeenDuringDestruction == nullptr) gSeenDuringDestruction = ZelISRAdapter::isrAdapter();
    });
    delete dying;
    // Removed before the expectations, whose own deallocations would otherwise run the hook as
    // well.
    zeltest::setDeallocationHook(nullptr);

    ASSERT_NE(gSeenDuringDestruction, nullptr) << "the destruction freed nothing";
    // The addresses can be compared because the stores are freed before the object's own memory,
    // so the new adapter cannot have been placed there.
    ASSERT_NE(gSeenDuringDestruction, dying) << "isrAdapter handed out the adapter being destroyed";
    EXPECT_EQ(ZelISRAdapter::isrAdapter(), gSeenDuringDestruction);
    EXPECT_FALSE(gSeenDuringDestruction->btdExists(L"order"));
}

TEST_F(registryAdapterInstance, ResetKeepsTheAdapterRegistered) {
    ZelISRAdapter* adapter = ZelISRAdapter::isrAdapter();
    ZelWstring uri;
    adapter->createBTD(L"order", L"content", uri);
    asStub(adapter)->reset();
    EXPECT_EQ(ZelISRAdapter::isrAdapter(), adapter);
    EXPECT_FALSE(adapter->btdExists(L"order"));
}

// Only the registered object unregisters when it is destroyed: copies, assignments and older
// adapters leave the registration alone.
TEST_F(registryAdapterInstance, CopiesAndAssignmentsLeaveTheRegisteredAdapter) {
    ZelISRAdapter* adapter = ZelISRAdapter::isrAdapter();
    ZelISRAdapterStub* stub = asStub(adapter);
    ASSERT_NE(stub, nullptr);
    ZelWstring uri;
    stub->createPolicy(L"Type", L"name", L"content", uri);
    {
        ZelISRAdapterStub copy(*stub);
        EXPECT_EQ(ZelISRAdapter::isrAdapter(), adapter);
        // createBTD files a non-empty caller URI as given, so the text left by createPolicy is
        // cleared first.
        uri.clear();
        copy.createBTD(L"order", L"content", uri);
        *stub = copy;
        // Assignment is tried in both directions, with the registered object as target and as
        // source. The end of the block then destroys the copy, which must not unregister the
        // original.
        copy = *stub;
        EXPECT_EQ(ZelISRAdapter::isrAdapter(), adapter);
    }
    EXPECT_EQ(ZelISRAdapter::isrAdapter(), adapter);
    EXPECT_TRUE(adapter->policyExists(L"Type", L"name"));
    // The record was created in the copy only, so finding it here shows that the assignment
    // carried the content over.
    EXPECT_TRUE(adapter->btdExists(L"order"));
}

TEST_F(registryAdapterInstance, LatestConstructedAdapterIsTheRegisteredOne) {
    ZelISRAdapter* older = ZelISRAdapter::isrAdapter();
    {
        // Constructed directly, without isrAdapter, and still takes over the registration.
        ZelISRAdapterStub local;
        EXPECT_EQ(ZelISRAdapter::isrAdapter(), &local);
        // The older adapter can no longer be reached through isrAdapter, so it is deleted by its
        // own pointer; that must not clear the registration of the newer one.
        delete older;
        EXPECT_EQ(ZelISRAdapter::isrAdapter(), &local);
    }
    // The local object has left its scope. Had it stayed registered, this call would return a
    // dangling pointer.
    ZelISRAdapter* next = ZelISRAdapter::isrAdapter();
    ASSERT_NE(asStub(next), nullptr);
}

// Without a JVM in this process a JVM-backed adapter cannot be built: its construction raises
// the JVM layer's fatal exception, and no adapter stays registered.
TEST_F(registryAdapterInstance, FailedJvmBackedConstructionRaisesAndRegistersNothing) {
    for (const std::int32_t kind : {0, 2, -1}) {
        SCOPED_TRACE("container kind " + std::to_string(kind));
        // Destroys the stub left by the previous round and sets the kind to 1, so the kind under
        // test has to be set after it.
        dropAdapter();
        useContainerKind(kind);
        // The second attempt must raise too: if the first had left something registered,
        // isrAdapter would return that instead of constructing again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto caught = raisedBy<ZelFatalException>([] { ZelISRAdapter::isrAdapter(L"Broker"); });
            ASSERT_TRUE(caught);
            EXPECT_EQ(caught->details.messageNumber(), ZelMessageNumbers::iNoJvm);
        }
        useContainerKind(1);
        ZelISRAdapter* adapter = ZelISRAdapter::isrAdapter(L"Broker");
        ASSERT_NE(asStub(adapter), nullptr);
        EXPECT_FALSE(adapter->btdExists(L"anything"));
    }
}

TEST_F(registryAdapterInstance, ConcurrentFirstCallsCreateExactlyOneAdapter) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 25;
    const ZelWstring broker = L"Broker";
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Returns the previous round's adapter, or creates one, and deletes it, so that the
        // threads start with none registered.
        delete ZelISRAdapter::isrAdapter(broker);

        // Each thread reports ready and spins until go, so the first calls fall as close together
        // as possible.
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        // Each thread writes only its own element and the elements are read after the joins, so no
        // lock is needed.
        std::vector<ZelISRAdapter*> seen(kThreads, nullptr);
        std::vector<ZelISRAdapterStub*> stubs(kThreads, nullptr);
        std::vector<std::thread> threads;
        threads.reserve(kThreads);
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                ready.fetch_add(1);
                while (!go.load()) std::this_thread::yield();
                seen[i] = ZelISRAdapter::isrAdapter(broker);
                stubs[i] = asStub(seen[i]);  // a half-built adapter is no stub yet
            });
        }
        while (ready.load() < kThreads) std::this_thread::yield();
        // Counting starts once all threads are waiting, which keeps their start-up out of the
        // count. Any other allocation of exactly this size before the stop would be counted as
        // well.
        zeltest::startCountingAllocations(sizeof(ZelISRAdapterStub));
        go.store(true);
        for (std::thread& thread : threads) thread.join();
        const int constructed = zeltest::stopCountingAllocations();

        EXPECT_EQ(constructed, 1);
        ASSERT_NE(seen[0], nullptr);
        for (int i = 0; i < kThreads; ++i) {
            EXPECT_EQ(seen[i], seen[0]);
            EXPECT_EQ(stubs[i], seen[0]);
        }
        EXPECT_EQ(ZelISRAdapter::isrAdapter(broker), seen[0]);
    }
}

// Without arguments: an outer pair of records around the inner pair, which carries the broker
// name of the start parameters and the adapter's address.
TEST_F(registryAdapterInstance, CallWithoutArgumentsTracesTwoEntriesAndTwoExits) {
    const ZelWstring savedBroker = ZelCommonStartParameters::commonStartParameters().brokerName();
    ZelCommonStartParameters::commonStartParameters().setBrokerName(L"Broker One");
    // Makes the first pass of the loop create the adapter; the second finds it, and both must
    // write the same four records.
    delete ZelISRAdapter::isrAdapter();

    for (const char* state : {"creating", "existing"}) {
        SCOPED_TRACE(state);
        ZelISRAdapter* adapter = nullptr;
        std::vector<ZelLogRecord> records;
        {
            // The sink is confined to this block and its records are copied out, because
            // pointerText below sets up a sink of its own.
            ZelCaptureSink sink(3);
            adapter = ZelISRAdapter::isrAdapter();
            records = sink.records();
        }
        ASSERT_EQ(records.size(), 4u);
        for (const ZelLogRecord& record : records) EXPECT_EQ(record.function, kIsrAdapter);
        EXPECT_EQ(records[0].kind, ZelLogKind::Entry);
        EXPECT_TRUE(records[0].inserts.empty());
        EXPECT_EQ(records[1].kind, ZelLogKind::Entry);
        EXPECT_EQ(records[1].inserts, (std::vector<std::string>{"Broker One"}));
        EXPECT_EQ(records[2].kind, ZelLogKind::Exit);
        EXPECT_EQ(records[2].inserts, (std::vector<std::string>{pointerText(adapter)}));
        EXPECT_EQ(records[3].kind, ZelLogKind::Exit);
        EXPECT_TRUE(records[3].inserts.empty());

        // The ids pair the records as nested calls: 0 with 3 for the outer call, 1 with 2 for the
        // inner one.
        EXPECT_NE(records[0].traceId, 0u);
        EXPECT_NE(records[1].traceId, 0u);
        EXPECT_NE(records[0].traceId, records[1].traceId);
        EXPECT_EQ(records[3].traceId, records[0].traceId);
        EXPECT_EQ(records[2].traceId, records[1].traceId);
    }
    ZelCommonStartParameters::commonStartParameters().setBrokerName(savedBroker);
}

TEST_F(registryAdapterInstance, BelowTraceLevelNothingIsWritten) {
    delete ZelISRAdapter::isrAdapter();
    // Level 2 is just below the 3 at which the calls are traced. Both the creating call and the
    // one that finds the adapter must stay silent.
    ZelCaptureSink sink(2);
    ZelISRAdapter* adapter = ZelISRAdapter::isrAdapter();
    EXPECT_EQ(ZelISRAdapter::isrAdapter(L"Broker"), adapter);
    EXPECT_TRUE(sink.records().empty());
}

}  // namespace
