// The catalogue against a Java side that lacks com/quarn/broker/config/proxy/MessageFlowProxy:
// the lookup failure is recorded, every other entry is filled, and only the operation that needs
// the missing class fails. The first test makes the process's first accessor call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "ZelCaptureSink.hpp"
#include "ZelCatalogueTestSupport.hpp"
#include "ZelCommonStartParameters.hpp"
#include "ZelISRAdapter.hpp"
#include "ZelISRAdapterImpl.hpp"
#include "ZelMessageNumbers.hpp"
#include "ZelTestJvm.hpp"
#include "jni/ZelJNI.hpp"
#include "jni/ZelJniScope.hpp"
#include "jvm/ZelISRAdapterJniManager.hpp"

namespace {

using testing::HasSubstr;
using zelcat::utf8;

// Used both in the expected lookup record and in the check on the Java error text, so the two
// tests agree on which class is absent.
constexpr const char* kMissingClass = "com/quarn/broker/config/proxy/MessageFlowProxy";

// This has to be the process's first use of the catalogue: the helper expects the lookup's entry,
// failure and exit records in its own sink. Had an earlier test triggered the lookup, no records
// would arrive here and the helper's check would fail.
TEST(ZelCatalogueNoClassTest, FirstUseRecordsTheMissingClassAndFillsEverythingElse) {
    JNIEnv* env = zelTestEnv();
    ZelCaptureSink sink(4);
    // The bar separates two inserts of the record, since the helper compares records with their
    // inserts joined by "|": the message text, then the class path.
    ZelISRAdapterJniManager* catalogue = zelcat::createWithFailedLookup(
        env, sink, std::string("Unable to locate Java class|") + kMissingClass);
    ASSERT_NE(catalogue, nullptr);

    // A missing class also leaves the methods it owns without identifiers, so one absent class
    // gives two null entries: the class reference and its stopMessageFlow.
    zelcat::expectFilledExcept(*catalogue, {zel::JavaClass::MessageFlowProxy},
                               {zel::JavaMethod::MessageFlowProxy_stopMessageFlow});

    // The failure is not retried.
    zelcat::expectNoSecondLookup(sink, catalogue);
    EXPECT_EQ(catalogue->javaClass(zel::JavaClass::MessageFlowProxy), nullptr);
}

TEST(ZelCatalogueNoClassTest, OnlyTheOperationNeedingTheMissingClassFails) {
    JNIEnv* env = zelTestEnv();
    zel::LocalFrame frame(env, 32);
    ZelScript::reset();
    ZelCommonStartParameters::containerInfo().setContainerKind(2);
    std::unique_ptr<ZelISRAdapter> adapter(ZelISRAdapter::isrAdapter(ZelWstring(L"b")));
    // The function and source names expected below belong to ZelISRAdapterImpl, so the test stops
    // here if the factory returned another implementation.
    ASSERT_NE(dynamic_cast<ZelISRAdapterImpl*>(adapter.get()), nullptr);

    {
        ZelCaptureSink sink(3);
        const auto caught = zelcat::raisedBy([&] {
            adapter->stopMessageFlow(ZelWstring(L"a"), ZelWstring(L"b"), ZelWstring(L"c"), ZelWstring(L"d"));
        });
        ASSERT_TRUE(caught.has_value());
        EXPECT_FALSE(caught->fatal);
        EXPECT_EQ(caught->itemType, 4);
        EXPECT_EQ(caught->details.messageNumber(), ZelMessageNumbers::iCallFailure);
        EXPECT_EQ(caught->details.functionName(), "ZelISRAdapterImpl::stopMessageFlow");
        EXPECT_EQ(caught->details.sourceFile(), "registry/ZelISRAdapterImpl");
        const std::vector<std::string> inserts = utf8(caught->details.inserts());
        ASSERT_EQ(inserts.size(), 4u);
        EXPECT_EQ(inserts[0], "Error Making JNI Call: MessageFlowProxy_stopMessageFlow");
        EXPECT_EQ(inserts[1], "MessageFlowProxy_stopMessageFlow");
        EXPECT_EQ(inserts[2], "java.lang.NoClassDefFoundError");
        EXPECT_THAT(inserts[3], HasSubstr(kMissingClass));
        // An ordinary call failure: raised after its "Throwing exception" record.
        const std::vector<ZelLogRecord> records = sink.recordsOf("ZelISRAdapterImpl::stopMessageFlow");
        // The raise writes five inserts: the fixed text, source file, line, message number and
        // only the first of the exception's own four inserts. Source file and line, at indexes 1
        // and 2, are not compared here.
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].kind, ZelLogKind::Trace);
        ASSERT_EQ(records[0].inserts.size(), 5u);
        EXPECT_EQ(records[0].inserts[0], "Throwing exception");
        EXPECT_EQ(records[0].inserts[3], "0xC0000E75L");
        EXPECT_EQ(records[0].inserts[4], inserts[0]);
    }
    // A Java exception left pending would make the JNI calls of the operations below invalid.
    EXPECT_FALSE(env->ExceptionCheck());

    // Operations whose classes were found work, also after the failure.
    ZelWstring uri;
    adapter->createBTD(ZelWstring(L"order"), ZelWstring(L"<btd/>"), uri);
    EXPECT_EQ(uri.toUtf8(), "/apiv1/business/businesstransactions/order");
    EXPECT_TRUE(adapter->btdExists(ZelWstring(L"order")));
    ZelWstring content;
    ZelWstring readUri;
    adapter->getBTD(ZelWstring(L"order"), content, readUri);
    EXPECT_EQ(content.toUtf8(), "<btd/>");
    EXPECT_EQ(readUri.toUtf8(), "/apiv1/business/businesstransactions/order");

    // The adapter is released while the local frame is still open and before the script is
    // cleared.
    adapter.reset();
    ZelScript::reset();
}

}  // namespace
