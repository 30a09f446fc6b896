// The fault walk over the shared table of call points (ZelCallPoints.hpp): every Java call of
// every operation of the JVM-backed registry is made, in turn, to throw each throwable the table
// gives it, and (where it returns an object) to return null; each listing call also returns an
// array holding a null element. For each, the native exception that leaves the operation, the
// out-parameters as the operation has written them up to that call, and the adapter still
// serving the next call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZelCallPoints.hpp"
#include "ZelCaptureSink.hpp"
#include "ZelFaultSupport.hpp"

namespace {

using zelcall::CallPoint;
using zelcall::Fault;
using zelcall::Outs;
using zelfault::FaultTest;

// One fault of one call point at one trace level: what leaves the operation, what it wrote, and
// the adapter afterwards.
void walk(ZelISRAdapter& adapter, const CallPoint& point, Fault fault, int level) {
    SCOPED_TRACE(zelcall::describe(point) + ", " + zelcall::faultName(fault) + ", level " +
                 std::to_string(level));
    ZelScript::reset();
    point.op->prepare(adapter);
    zelcall::inject(fault, point.key, point.element, point.nullIndex);
    Outs outs;
    if (!zelcall::raises(point, fault)) {
        ZelCaptureSink sink(level);
        EXPECT_NO_THROW(point.op->run(adapter, outs));
        EXPECT_EQ(point.op->outs(outs), point.special);
    } else {
        ZelCaptureSink sink(level);
        const auto raised = zeltest::raisedBy([&] { point.op->run(adapter, outs); });
        const std::vector<ZelLogRecord> records = sink.records();
        // The operation's trace id is the one its debug entry record handed back.
        const ZelTraceId traceId = zelfault::traceIdOf(records, ZelLogKind::DebugEntry, point.op->function);
        if (level >= 4) {
            EXPECT_NE(traceId, 0u) << "no debug entry record of " << point.op->function;
            EXPECT_EQ(zelfault::traceIdOf(records, ZelLogKind::DebugExit, point.op->function), 0u)
                << "a debug exit record after the failure";
        } else {
            EXPECT_TRUE(records.empty()) << records.size() << " records below the trace level";
        }
        if (raised) {
            zelfault::expectRaised(*raised, zelfault::expectedFor(fault, point.label), point.op->function,
                                   traceId, point.label);
        }
        EXPECT_EQ(point.op->outs(outs), fault == Fault::NullElement ? point.special : point.failed);
    }
    zelfault::expectAdapterStillWorks(adapter);
}

void walkAll(ZelISRAdapter& adapter, const std::vector<CallPoint>& points, int level) {
    for (const CallPoint& point : points) {
        for (const Fault fault : zelcall::faultsOf(point)) walk(adapter, point, fault, level);
    }
}

TEST_F(FaultTest, EveryJavaCallOfTheServiceOperations) {
    walkAll(adapter(), zelcall::servicePoints(), 4);
}

TEST_F(FaultTest, EveryJavaCallOfThePolicyOperations) {
    walkAll(adapter(), zelcall::policyPoints(), 4);
}

TEST_F(FaultTest, EveryJavaCallOfTheBTDOperations) {
    walkAll(adapter(), zelcall::btdPoints(), 4);
}

TEST_F(FaultTest, EveryJavaCallOfThePolicyOperationsOfTheBTDType) {
    walkAll(adapter(), zelcall::policyOfBTDTypePoints(), 4);
}

TEST_F(FaultTest, EveryJavaCallOfSettingsMigrationAndMessageFlows) {
    walkAll(adapter(), zelcall::settingsPoints(), 4);
}

// Under -Xcheck:jni, local references left behind element by element would be reported here.
TEST_F(FaultTest, AFaultLateInALongListing) {
    walkAll(adapter(), zelcall::longListingPoints(), 4);
}

// Below the trace level the same faults raise the same exceptions with trace id 0, and nothing
// is written.
TEST_F(FaultTest, BelowTheTraceLevelTheDetailsCarryTraceIdZero) {
    std::vector<CallPoint> points;
    for (const CallPoint& point : zelcall::policyPoints()) {
        if (std::string(point.op->name) == "getPolicy") points.push_back(point);
    }
    ASSERT_FALSE(points.empty());
    walkAll(adapter(), points, 2);
}

}  // namespace
