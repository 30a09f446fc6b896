// The catalogue against a Java side whose ISRMigration lacks migrateISR: the lookup failure is
// recorded, every other entry (also those looked up after it) is filled, and the migration fails
// at the missing method only. The first test makes the process's first accessor call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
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

constexpr const char* kMigrationClass = "com/quarn/broker/isr/migration/ISRMigration";
constexpr const char* kMigrateLabel = "method_com_quarn_broker_isr_migration_ISRMigration_migrateISR";

TEST(ZelCatalogueNoMethodTest, FirstUseRecordsTheMissingMethodAndFillsEverythingElse) {
    JNIEnv* env = zelTestEnv();
    ZelCaptureSink sink(4);
    ZelISRAdapterJniManager* catalogue = zelcat::createWithFailedLookup(
        env, sink, std::string("Unable to locate Java method or field|migrateISR|") + kMigrationClass);
    ASSERT_NE(catalogue, nullptr);

    // The class itself and its getInstance were found; so was everything looked up later.
    zelcat::expectFilledExcept(*catalogue, {}, {zel::JavaMethod::ISRMigration_migrateISR});

    zelcat::expectNoSecondLookup(sink, catalogue);
}

TEST(ZelCatalogueNoMethodTest, MigrationFailsAtTheMissingMethodAndOtherOperationsWork) {
    JNIEnv* env = zelTestEnv();
    zel::LocalFrame frame(env, 32);
    ZelScript::reset();
    ZelCommonStartParameters::containerInfo().setContainerKind(2);
    std::unique_ptr<ZelISRAdapter> adapter(ZelISRAdapter::isrAdapter(ZelWstring(L"b")));
    ASSERT_NE(dynamic_cast<ZelISRAdapterImpl*>(adapter.get()), nullptr);

    const auto caught = zelcat::raisedBy([&] { adapter->migratePoliciesFromISR(); });
    ASSERT_TRUE(caught.has_value());
    EXPECT_FALSE(caught->fatal);
    EXPECT_EQ(caught->itemType, 4);
    EXPECT_EQ(caught->details.messageNumber(), ZelMessageNumbers::iCallFailure);
    EXPECT_EQ(caught->details.functionName(), "ZelISRAdapterImpl::migratePoliciesFromISR");
    const std::vector<std::string> inserts = utf8(caught->details.inserts());
    ASSERT_EQ(inserts.size(), 4u);
    EXPECT_EQ(inserts[0], std::string("Error Making JNI Call: ") + kMigrateLabel);
    EXPECT_EQ(inserts[1], kMigrateLabel);
    EXPECT_EQ(inserts[2], "java.lang.NoSuchMethodError");
    EXPECT_THAT(inserts[3], HasSubstr(kMigrationClass));
    EXPECT_THAT(inserts[3], HasSubstr("migrateISR"));
    EXPECT_THAT(inserts[3], HasSubstr("()Z"));
    EXPECT_FALSE(env->ExceptionCheck());

    // getInstance, which the catalogue has, is still called first; nothing else of the migration.
    const std::vector<std::string> calls = ZelScript::calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ISRMigration.getInstance()"), 1);
    for (const std::string& call : calls) EXPECT_THAT(call, testing::Not(HasSubstr("migrateISR")));

    // Other operations work, also after the failure.
    adapter->stopMessageFlow(ZelWstring(L"w"), ZelWstring(L"x"), ZelWstring(L"y"), ZelWstring(L"z"));
    ZelWstring uri;
    adapter->createBTD(ZelWstring(L"order"), ZelWstring(L"<btd/>"), uri);
    EXPECT_EQ(uri.toUtf8(), "/apiv1/business/businesstransactions/order");
    EXPECT_TRUE(adapter->btdExists(ZelWstring(L"order")));
    const std::vector<std::string> after = ZelScript::calls();
    EXPECT_NE(
        std::find(after.begin(), after.end(), "MessageFlowProxy.stopMessageFlow(\"w\", \"x\", \"y\", \"z\")"),
        after.end());

    adapter.reset();
    ZelScript::reset();
}

}  // namespace
