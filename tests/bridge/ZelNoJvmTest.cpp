// The bridge in a process without a JVM: asking for an environment is a fatal failure that says
// why, before the JVM library is loaded and after (loaded, but no JVM created). The libraries link
// no JVM, so this process has none until the test loads one.
#include <gtest/gtest.h>

#include <string>

#include "ZelException.hpp"
#include "ZelJvmLoader.hpp"
#include "ZelLog.hpp"
#include "ZelMessageNumbers.hpp"
#include "jni/ZelJVM.hpp"
#include "jni/ZelJniManager.hpp"

namespace {

class Manager : public ZelJniManager {
public:
    Manager() : ZelJniManager("no-jvm", nullptr) {}
};

const ZelWstring kNoLibrary(
    L"no loaded library exports JNI_GetCreatedJavaVMs: the host loads the JVM and creates it before the "
    L"JVM-backed registry, or names it with ZelJVM::setJavaVM");
const ZelWstring kNotCreated(L"the loaded JVM library reports no created JVM");

void expectNoJvmFailure(const ZelFatalException& failure, const ZelWstring& reason = kNoLibrary) {
    const ZelExceptionDetails& details = failure.details();
    EXPECT_EQ(failure.itemType(), 3);
    EXPECT_EQ(details.sourceFile(), "platform/ZelJVM");
    EXPECT_EQ(details.functionName(), "ZelJVM::getEnvironment");
    EXPECT_EQ(details.logSource(), ZelLog::iDefaultLogSource);
    EXPECT_EQ(details.messageNumber(), ZelMessageNumbers::iNoJvm);
    EXPECT_EQ(details.traceId(), 0u);
    ASSERT_EQ(details.inserts().size(), 2u);
    EXPECT_EQ(details.inserts().front(), ZelWstring(L"No Java virtual machine in the process"));
    EXPECT_EQ(details.inserts().back(), reason);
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

#if !defined(_WIN32)
// Once the host has loaded the JVM library (and not created a JVM), the failure says that. (Not
// under Wine, which has no Windows JVM to load.) Last in this file: it loads the library.
TEST(NoJvmTest, ALoadedJvmLibraryWithoutAJvmIsNamedAsSuch) {
    try {
        ZelJVM::getEnvironment();
        ADD_FAILURE() << "no exception";
    } catch (const ZelFatalException& failure) {
        expectNoJvmFailure(failure, kNoLibrary);
    }
    const ZelLoadedJvm loaded = zelLoadJvm({});
    ASSERT_NE(loaded.createJavaVM, nullptr) << loaded.error;
    EXPECT_EQ(ZelJVM::javaVM(), nullptr);
    try {
        ZelJVM::getEnvironment();
        ADD_FAILURE() << "no exception";
    } catch (const ZelFatalException& failure) {
        expectNoJvmFailure(failure, kNotCreated);
    }
}
#endif

}  // namespace
