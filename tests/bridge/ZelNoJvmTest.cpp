// The bridge in a process without a JVM: asking for an environment is a fatal failure.
#include <gtest/gtest.h>

#include <string>

#include "ZelException.hpp"
#include "ZelJVM.hpp"
#include "ZelJniManager.hpp"
#include "ZelLog.hpp"
#include "ZelMessageNumbers.hpp"

namespace {

class Manager : public ZelJniManager {
public:
    Manager() : ZelJniManager("no-jvm", nullptr) {}
};

void expectNoJvmFailure(const ZelFatalException& failure) {
    const ZelExceptionDetails& details = failure.details();
    EXPECT_EQ(failure.itemType(), 3);
    EXPECT_EQ(details.sourceFile(), "platform/ZelJVM");
    EXPECT_EQ(details.functionName(), "ZelJVM::getEnvironment");
    EXPECT_EQ(details.logSource(), ZelLog::iDefaultLogSource);
    EXPECT_EQ(details.messageNumber(), ZelMessageNumbers::iNoJvm);
    EXPECT_EQ(details.traceId(), 0u);
    ASSERT_FALSE(details.inserts().empty());
    EXPECT_EQ(details.inserts().front(), ZelWstring(L"No Java virtual machine in the process"));
}

TEST(NoJvmTest, GetEnvironmentRaisesAFatalException) {
    EXPECT_EQ(ZelJVM::javaVM(), nullptr);
    try {
        ZelJVM::getEnvironment();
        ADD_FAILURE() << "no exception";
    } catch (const ZelFatalException& failure) {
        expectNoJvmFailure(failure);
    }
    EXPECT_EQ(ZelJVM::attachedThreadCount(), 0u);
}

TEST(NoJvmTest, AManagerCannotBeBuiltAndTheFailurePassesThrough) {
    try {
        Manager manager;
        ADD_FAILURE() << "no exception";
    } catch (const ZelFatalException& failure) {
        expectNoJvmFailure(failure);
    }
}

}  // namespace
