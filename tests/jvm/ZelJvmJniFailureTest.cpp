// The JVM-backed operations when a JNI function fails under them (ZelJniInterposer on the real
// JVM): the operation's own frame that cannot be pushed, a global reference the JVM cannot make,
// a string that cannot be made or read. Each raises its native exception and leaves nothing
// pending, no local frame open and no global reference behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ZelJniInterposer.hpp"
#include "ZelJvmRegistrySupport.hpp"
#include "ZelMessageNumbers.hpp"
#include "jni/ZelJNI.hpp"

namespace {

using zeljvm::JvmAdapterTest;
using zeljvm::raisedBy;
using zeltest::Strings;

const std::string kOutOfMemory = "java.lang.OutOfMemoryError";

// Each test interposes on the main thread's environment; what is left behind is checked at the end.
class JvmJniFailureTest : public JvmAdapterTest {
protected:
    void SetUp() override {
        JvmAdapterTest::SetUp();
        // The first failure of the process looks up the classes that read a Java exception and
        // keeps them (global references for the process): done here, before the count.
        ZelScript::failRuntime("ISRAdapter.btdExists", std::string("first failure"));
        EXPECT_TRUE(raisedBy([&] { adapter().btdExists(L"orders"); }));
        ZelScript::reset();
        ZelScript::clearCalls();
        iGlobalRefs = ZelJNI::liveGlobalRefs();
    }
    void TearDown() override {
        EXPECT_EQ(ZelJNI::liveGlobalRefs(), iGlobalRefs) << "a global reference was left behind";
        JvmAdapterTest::TearDown();
    }

    // Nothing pending, every frame pushed through the interposer popped.
    void expectClean(const ZelJniInterposer& interposer) {
        EXPECT_FALSE(zelTestEnv()->ExceptionCheck());
        EXPECT_EQ(interposer.openFrames(), 0);
    }

    std::int64_t iGlobalRefs = 0;
};

// The operation's frame cannot be pushed: a fatal call failure under "PushLocalFrame", with the
// JVM's OutOfMemoryError; the operation calls no Java.
TEST_F(JvmJniFailureTest, OperationWhoseFrameCannotBePushedRaisesAFatalCallFailure) {
    ZelJniInterposer interposer(zelTestEnv());
    interposer.failAfter(ZelJniFunction::PushLocalFrame, 0);
    const auto raised = raisedBy<ZelFatalException>([&] { adapter().btdExists(L"orders"); });
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->details.messageNumber(), ZelMessageNumbers::iFatalCallFailure);
    EXPECT_EQ(raised->details.functionName(), "ZelISRAdapterImpl::btdExists");
    EXPECT_EQ(raised->inserts, (Strings{"Fatal Error Making JNI Call: PushLocalFrame", "PushLocalFrame",
                                        kOutOfMemory, ZelJniInterposer::kMessage}));
    expectClean(interposer);
    EXPECT_EQ(interposer.failures(ZelJniFunction::PushLocalFrame), 1);
    EXPECT_EQ(ZelScript::calls(), Strings{});
}

// A Java failure whose stack trace cannot be read for want of a frame (the second frame pushed,
// after the operation's) is raised all the same, with the exception's class and message and no
// trace text; with the frame, the trace text is the stack trace.
TEST_F(JvmJniFailureTest, FailureWhoseStackTraceCannotBeReadIsRaisedWithoutIt) {
    for (const bool framed : {true, false}) {
        SCOPED_TRACE(framed ? "with the frame" : "without the frame");
        ZelScript::failRuntime("ISRAdapter.btdExists", std::string("no such store"));
        ZelJniInterposer interposer(zelTestEnv());
        if (!framed) interposer.failAfter(ZelJniFunction::PushLocalFrame, 1);
        const auto raised = raisedBy<ZelRecoverableException>([&] { adapter().btdExists(L"orders"); });
        ASSERT_TRUE(raised);
        EXPECT_EQ(raised->details.messageNumber(), ZelMessageNumbers::iCallFailure);
        EXPECT_EQ(raised->inserts, (Strings{"Error Making JNI Call: PolicyRespositoryManager_btdExists",
                                            "PolicyRespositoryManager_btdExists",
                                            "java.lang.RuntimeException", "no such store"}));
        const std::string trace = raised->details.traceText().toUtf8();
        if (framed) {
            EXPECT_EQ(trace.rfind("java.lang.RuntimeException: no such store", 0), 0U) << trace;
        } else {
            EXPECT_EQ(trace, "");
        }
        expectClean(interposer);
        EXPECT_EQ(interposer.failures(ZelJniFunction::PushLocalFrame), framed ? 0 : 1);
    }
}

// The adapter's global reference to the Java instance cannot be made: with the JVM's error a
// fatal call failure, without one an unexpected null, both under "NewGlobalRef"; the adapter is
// not made and holds nothing.
TEST_F(JvmJniFailureTest, AdapterWhoseGlobalReferenceCannotBeMadeIsNotMade) {
    struct Case {
        ZelJniFailure how;
        std::uint32_t messageNumber;
        Strings inserts;
    };
    const std::vector<Case> cases{
        {ZelJniFailure::OutOfMemory,
         ZelMessageNumbers::iFatalCallFailure,
         {"Fatal Error Making JNI Call: NewGlobalRef", "NewGlobalRef", kOutOfMemory,
          ZelJniInterposer::kMessage}},
        {ZelJniFailure::ResultOnly,
         ZelMessageNumbers::iUnexpectedNull,
         {"Unexpected NULL returned from JNI Call in: NewGlobalRef", "NewGlobalRef"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inserts[0]);
        ZelJniInterposer interposer(zelTestEnv());
        interposer.failAfter(ZelJniFunction::NewGlobalRef, 0, c.how);
        const auto raised = raisedBy([] { const ZelISRAdapterImpl adapter(ZelWstring(L"broker")); });
        ASSERT_TRUE(raised);
        EXPECT_EQ(raised->fatal, c.how == ZelJniFailure::OutOfMemory);
        EXPECT_EQ(raised->details.messageNumber(), c.messageNumber);
        EXPECT_EQ(raised->details.functionName(), "ZelISRAdapterImpl::ZelISRAdapterImpl");
        EXPECT_EQ(raised->inserts, c.inserts);
        expectClean(interposer);
        EXPECT_EQ(interposer.failures(ZelJniFunction::NewGlobalRef), 1);
        EXPECT_EQ(ZelJNI::liveGlobalRefs(), iGlobalRefs);
    }
}

// An argument that cannot be made a Java string, whichever of the operation's strings it is: a
// conversion failure; the strings made before it go with the operation's frame, and no Java
// call is made.
TEST_F(JvmJniFailureTest, ArgumentThatCannotBeMadeAJavaStringRaisesAConversionFailure) {
    for (const int pass : {0, 1, 2}) {
        SCOPED_TRACE("string " + std::to_string(pass + 1));
        ZelJniInterposer interposer(zelTestEnv());
        interposer.failAfter(ZelJniFunction::NewString, pass);
        const auto raised = raisedBy<ZelRecoverableException>(
            [&] { adapter().createService(L"billing", L"finance", L"<service/>"); });
        ASSERT_TRUE(raised);
        EXPECT_EQ(raised->details.messageNumber(), ZelMessageNumbers::iConversionFailure);
        EXPECT_EQ(raised->details.functionName(), "ZelJniManager::ZelWstringTojavaString");
        ASSERT_FALSE(raised->inserts.empty());
        EXPECT_EQ(raised->inserts[0], "NewString failed");
        expectClean(interposer);
        EXPECT_EQ(interposer.calls(ZelJniFunction::NewString), pass + 1);
        EXPECT_EQ(ZelScript::calls(), Strings{});
    }
    EXPECT_FALSE(adapter().serviceExists(L"billing", L"finance"));
}

// A Java failure whose texts cannot be read (GetStringRegion failing under the checker, for the
// exception's class name, its message, its stack trace in turn) is raised all the same, each
// text that could not be read as "<unknown>" (the trace text as none), nothing pending.
TEST_F(JvmJniFailureTest, FailureWhoseTextsCannotBeReadIsRaisedWithWhatCouldBe) {
    const std::string label = "PolicyRespositoryManager_btdExists";
    struct Case {
        int pass;
        Strings texts;
        bool trace;
    };
    const std::vector<Case> cases{{0, {"<unknown>", "no such store"}, true},
                                  {1, {"java.lang.RuntimeException", "<unknown>"}, true},
                                  {2, {"java.lang.RuntimeException", "no such store"}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("read " + std::to_string(c.pass + 1) + " fails");
        ZelScript::failRuntime("ISRAdapter.btdExists", std::string("no such store"));
        ZelJniInterposer interposer(zelTestEnv());
        interposer.failAfter(ZelJniFunction::GetStringRegion, c.pass);
        const auto raised = raisedBy<ZelRecoverableException>([&] { adapter().btdExists(L"orders"); });
        ASSERT_TRUE(raised);
        EXPECT_EQ(raised->details.messageNumber(), ZelMessageNumbers::iCallFailure);
        EXPECT_EQ(raised->inserts,
                  (Strings{"Error Making JNI Call: " + label, label, c.texts[0], c.texts[1]}));
        EXPECT_EQ(raised->details.traceText().empty(), !c.trace);
        expectClean(interposer);
        EXPECT_EQ(interposer.failures(ZelJniFunction::GetStringRegion), 1);
    }
}

}  // namespace
