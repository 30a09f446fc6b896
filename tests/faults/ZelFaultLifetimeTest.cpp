// Faults around the adapter's life: a construction whose ISRAdapter.getInstance fails leaves no
// adapter registered, and destruction, which makes no Java call, always completes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZelCallPoints.hpp"
#include "ZelCaptureSink.hpp"
#include "ZelFaultSupport.hpp"

namespace {

using zelcall::Fault;
using zelfault::FaultTest;
using zelfault::Strings;

const char* const kDestructor = "ZelISRAdapterImpl::~ZelISRAdapterImpl";

// The Java calls since the last clear, without the reads of a known exception's accessors.
Strings registryCalls() {
    // Keeps the order of the calls and drops those that begin with the accessor prefix, so one
    // expected list serves known and ordinary faults alike.
    Strings calls;
    for (const std::string& call : ZelScript::calls()) {
        if (call.rfind("RzException.", 0) != 0) calls.push_back(call);
    }
    return calls;
}

TEST_F(FaultTest, AConstructionWhoseGetInstanceFailsLeavesNoAdapter) {
    const zelcall::CallPoint& point = zelcall::constructionPoint();
    const std::string constructor = point.op->function;
    for (const Fault fault : zelcall::faultsOf(point)) {
        SCOPED_TRACE(zelcall::faultName(fault));
        ZelISRAdapter* current = &zelJvmAdapter();
        ASSERT_NE(current, nullptr);
        // Deleting the registered adapter makes the isrAdapter call below construct a new one;
        // otherwise getInstance would not be reached.
        delete current;
        ZelScript::reset();
        // Set after the reset, which would remove it, and left in place for both construction
        // attempts below.
        zelcall::inject(fault, point.key);
        {
            ZelCaptureSink sink(4);
            const auto raised = zeltest::raisedBy([] { ZelISRAdapter::isrAdapter(L"broker"); });
            const std::vector<ZelLogRecord> records = sink.records();
            const ZelTraceId traceId = zelfault::traceIdOf(records, ZelLogKind::Entry, constructor);
            EXPECT_NE(traceId, 0u);
            ASSERT_TRUE(raised.has_value());
            zelfault::expectRaised(*raised, zelfault::expectedFor(fault, point.label), constructor, traceId,
                                   point.label);
            // An entry without an exit shows that the constructor was left by the exception.
            EXPECT_EQ(zelfault::traceIdOf(records, ZelLogKind::Exit, constructor), 0u);
            // C++ runs no destructor for an object whose constructor threw, so the constructor has
            // to release what it acquired itself.
            EXPECT_EQ(zelfault::traceIdOf(records, ZelLogKind::Entry, kDestructor), 0u)
                << "the destructor of a half-built adapter ran";
        }
        // Nothing was registered: the next request constructs again, and fails again.
        ZelScript::clearCalls();
        // Clearing the calls keeps the rule, so this second request fails too. The single
        // getInstance call checked next proves that it tried to construct and was not handed a
        // leftover.
        EXPECT_TRUE(zeltest::raisedBy([] { ZelISRAdapter::isrAdapter(L"broker"); }).has_value());
        EXPECT_EQ(registryCalls(), Strings{"ISRAdapter.getInstance()"});

        // Removes the fault and empties the call list, so the request below must succeed with
        // exactly one getInstance call.
        ZelScript::reset();
        ZelISRAdapter* fresh = &zelJvmAdapter();
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(registryCalls(), Strings{"ISRAdapter.getInstance()"});
        // The fresh adapter stays registered: the next fault's round begins by deleting it.
        zelfault::expectAdapterStillWorks(*fresh);
    }
}

TEST_F(FaultTest, DestructionMakesNoJavaCallWritesNoErrorAndUnregisters) {
    ZelScript::clearCalls();
    {
        ZelCaptureSink sink(4);
        // The fixture's reference dangles from here on, so the rest of the test works on fresh.
        delete &adapter();
        const std::vector<ZelLogRecord> records = sink.records();
        for (const ZelLogRecord& record : records) {
            EXPECT_NE(record.kind, ZelLogKind::Error) << record.function;
        }
        const ZelTraceId traceId = zelfault::traceIdOf(records, ZelLogKind::Entry, kDestructor);
        // Must be checked as well: with no records at all, the comparison of the two ids below
        // would pass as 0 equal to 0.
        EXPECT_NE(traceId, 0u);
        EXPECT_EQ(zelfault::traceIdOf(records, ZelLogKind::Exit, kDestructor), traceId)
            << "destruction did not complete";
    }
    // Read before a new adapter is requested, since that request calls getInstance.
    EXPECT_TRUE(ZelScript::calls().empty());
    EXPECT_FALSE(zelTestEnv()->ExceptionCheck());

    // Level 3 is enough here, as the constructor writes an Entry record and not a debug one.
    ZelCaptureSink sink(3);
    ZelISRAdapter* fresh = &zelJvmAdapter();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(
        zelfault::traceIdOf(sink.records(), ZelLogKind::Entry, zelcall::constructionPoint().op->function), 0u)
        << "the next request built no adapter";
    // The list still runs from the clear at the start of the test, so it covers destruction and
    // the new construction together.
    EXPECT_EQ(ZelScript::calls(), Strings{"ISRAdapter.getInstance()"});
    zelfault::expectAdapterStillWorks(*fresh);
}

}  // namespace
