// Faults around the adapter's life: a construction whose ISRAdapter.getInstance fails leaves no
// adapter registered, and destruction, which makes no Java call, always completes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZelCaptureSink.hpp"
#include "ZelFaultSupport.hpp"

namespace {

using zelfault::Fault;
using zelfault::FaultTest;
using zelfault::Strings;

const char* const kConstructor = "ZelISRAdapterImpl::ZelISRAdapterImpl";
const char* const kDestructor = "ZelISRAdapterImpl::~ZelISRAdapterImpl";
const char* const kGetInstanceLabel = "ISRAdapter_getInstance";

// The Java calls since the last clear, without the reads of a known exception's accessors.
Strings registryCalls() {
    Strings calls;
    for (const std::string& call : ZelScript::calls()) {
        if (call.rfind("RzException.", 0) != 0) calls.push_back(call);
    }
    return calls;
}

TEST_F(FaultTest, AConstructionWhoseGetInstanceFailsLeavesNoAdapter) {
    for (const Fault fault : {Fault::Known, Fault::Runtime, Fault::Error, Fault::Null}) {
        SCOPED_TRACE(zelfault::faultName(fault));
        ZelISRAdapter* current = zelfault::jvmAdapter();
        ASSERT_NE(current, nullptr);
        delete current;
        ZelScript::reset();
        zelfault::inject(fault, "ISRAdapter.getInstance");
        {
            ZelCaptureSink sink(4);
            const auto raised = zelfault::raisedBy([] { ZelISRAdapter::isrAdapter(L"broker"); });
            const std::vector<ZelLogRecord> records = sink.records();
            const ZelTraceId traceId = zelfault::traceIdOf(records, ZelLogKind::Entry, kConstructor);
            EXPECT_NE(traceId, 0u);
            ASSERT_TRUE(raised.has_value());
            zelfault::expectRaised(*raised, zelfault::expectedFor(fault, kGetInstanceLabel), kConstructor,
                                   traceId, kGetInstanceLabel);
            EXPECT_EQ(zelfault::traceIdOf(records, ZelLogKind::Exit, kConstructor), 0u);
            EXPECT_EQ(zelfault::traceIdOf(records, ZelLogKind::Entry, kDestructor), 0u)
                << "the destructor of a half-built adapter ran";
        }
        // Nothing was registered: the next request constructs again, and fails again.
        ZelScript::clearCalls();
        EXPECT_TRUE(zelfault::raisedBy([] { ZelISRAdapter::isrAdapter(L"broker"); }).has_value());
        EXPECT_EQ(registryCalls(), Strings{"ISRAdapter.getInstance()"});

        ZelScript::reset();
        ZelISRAdapter* fresh = zelfault::jvmAdapter();
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(registryCalls(), Strings{"ISRAdapter.getInstance()"});
        zelfault::expectAdapterStillWorks(*fresh);
    }
}

TEST_F(FaultTest, DestructionMakesNoJavaCallWritesNoErrorAndUnregisters) {
    ZelScript::clearCalls();
    {
        ZelCaptureSink sink(4);
        delete &adapter();
        const std::vector<ZelLogRecord> records = sink.records();
        for (const ZelLogRecord& record : records) {
            EXPECT_NE(record.kind, ZelLogKind::Error) << record.function;
        }
        const ZelTraceId traceId = zelfault::traceIdOf(records, ZelLogKind::Entry, kDestructor);
        EXPECT_NE(traceId, 0u);
        EXPECT_EQ(zelfault::traceIdOf(records, ZelLogKind::Exit, kDestructor), traceId)
            << "destruction did not complete";
    }
    EXPECT_TRUE(ZelScript::calls().empty());
    EXPECT_FALSE(zelTestEnv()->ExceptionCheck());

    ZelCaptureSink sink(3);
    ZelISRAdapter* fresh = zelfault::jvmAdapter();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(zelfault::traceIdOf(sink.records(), ZelLogKind::Entry, kConstructor), 0u)
        << "the next request built no adapter";
    EXPECT_EQ(ZelScript::calls(), Strings{"ISRAdapter.getInstance()"});
    zelfault::expectAdapterStillWorks(*fresh);
}

}  // namespace
