// The bridge's answers to JNI functions that fail (NewString, NewGlobalRef), made
// to fail on the real JVM through ZelJniInterposer: the right native exception, nothing pending
// afterwards, no local frame left open and no global reference left behind.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ZelBridgeTestSupport.hpp"
#include "ZelJniInterposer.hpp"
#include "ZelMessageNumbers.hpp"
#include "ZelRaisedBy.hpp"

namespace {

using zelbridge::BridgeTest;
using zelbridge::PlainManager;
using zeltest::raisedBy;

constexpr const char* kManagerName = "bridge-test-plain";

// A text of length characters, the last one outside the BMP where wchar_t has 32 bits (a
// surrogate pair in Java), so that every conversion branch meets a pair.
ZelWstring textOf(std::size_t length) {
    std::wstring text(length - 1, L'x');
    text += sizeof(wchar_t) == 4 ? static_cast<wchar_t>(0x1F4A9) : L'y';
    return ZelWstring(text);
}

// The lengths that take each branch of the conversion to Java: the stack buffer, the thread's
// kept buffer, and a buffer of the call's own for a text measured first.
const std::vector<std::size_t> kLengths{3, 1000, 40000};

struct FailureCase {
    const char* label;
    ZelJniFailure how;
};
const std::vector<FailureCase> kHows{{"OutOfMemoryError", ZelJniFailure::OutOfMemory},
                                     {"null alone", ZelJniFailure::ResultOnly}};

TEST_F(BridgeTest, NewStringThatFailsRaisesAConversionFailure) {
    const PlainManager manager;
    for (const std::size_t length : kLengths) {
        for (const FailureCase& c : kHows) {
            SCOPED_TRACE(std::to_string(length) + " characters, " + c.label);
            const ZelWstring text = textOf(length);
            ZelJniInterposer interposer(iEnv);
            interposer.failAfter(ZelJniFunction::NewString, 0, c.how);
            const auto raised =
                raisedBy<ZelRecoverableException>([&] { manager.ZelWstringTojavaString(iEnv, text); });
            ASSERT_TRUE(raised);
            EXPECT_EQ(raised->details.messageNumber(), ZelMessageNumbers::iConversionFailure);
            EXPECT_EQ(raised->details.functionName(), "ZelJniManager::ZelWstringTojavaString");
            EXPECT_EQ(raised->inserts, (std::vector<std::string>{"NewString failed", kManagerName}));
            EXPECT_FALSE(iEnv->ExceptionCheck());
            EXPECT_EQ(interposer.failures(ZelJniFunction::NewString), 1);
            EXPECT_EQ(interposer.openFrames(), 0);
        }
    }
}

// The manager's one global reference (java.lang.Throwable, its exception holder class): a JVM
// that cannot make it is a set-up failure, with nothing pending and nothing counted.
TEST_F(BridgeTest, ManagerWhoseGlobalReferenceFailsRaisesASetupFailure) {
    const std::int64_t before = ZelJNI::liveGlobalRefs();
    for (const FailureCase& c : kHows) {
        SCOPED_TRACE(c.label);
        ZelJniInterposer interposer(iEnv);
        interposer.failAfter(ZelJniFunction::NewGlobalRef, 0, c.how);
        const auto raised = raisedBy<ZelFatalException>([] { const PlainManager manager; });
        ASSERT_TRUE(raised);
        EXPECT_EQ(raised->details.messageNumber(), ZelMessageNumbers::iSetupFailure);
        EXPECT_EQ(raised->details.functionName(), "ZelJniManager::ZelJniManager");
        EXPECT_EQ(raised->inserts,
                  (std::vector<std::string>{"NewGlobalRef(java/lang/Throwable) failed", kManagerName}));
        EXPECT_FALSE(iEnv->ExceptionCheck());
        EXPECT_EQ(interposer.failures(ZelJniFunction::NewGlobalRef), 1);
        EXPECT_EQ(ZelJNI::liveGlobalRefs(), before);
        EXPECT_EQ(interposer.openFrames(), 0);
    }
}

// A class of a lookup table whose binary name cannot be made for the named loader (NewString) or
// whose global reference cannot be made: not found, the rest of the table filled, nothing pending
// and nothing counted for it. (A loader is named, so that the lookup makes no global reference of
// its own before the classes'.)
TEST_F(BridgeTest, LookupWhoseStringOrGlobalReferenceFailsReportsTheClass) {
    for (const ZelJniFunction function : {ZelJniFunction::NewString, ZelJniFunction::NewGlobalRef}) {
        SCOPED_TRACE(function == ZelJniFunction::NewString ? "NewString" : "NewGlobalRef");
        const zelbridge::LocalFrame frame(iEnv, 16);
        ZelJNI::setISRClassLoader(iEnv, zelbridge::systemClassLoader(iEnv));
        jclass string = nullptr;
        jclass integer = nullptr;
        ZelJNI::ClassInfo table[] = {{&string, "java/lang/String", nullptr, nullptr, nullptr, 0},
                                     {&integer, "java/lang/Integer", nullptr, nullptr, nullptr, 0},
                                     {}};
        const std::int64_t before = ZelJNI::liveGlobalRefs();
        {
            ZelJniInterposer interposer(iEnv);
            interposer.failAfter(function, 0);
            try {
                ZelJNI::findClassesAndMethodsUsingISRClassLoader(table, iEnv);
                ADD_FAILURE() << "nothing was raised";
            } catch (const ZelJNI::Failure& failure) {
                EXPECT_EQ(failure.iKind, ZelJNI::Failure::Class);
                EXPECT_EQ(failure.iClassName, "java/lang/String");
            }
            EXPECT_EQ(interposer.failures(function), 1);
            EXPECT_EQ(interposer.openFrames(), 0);
        }
        EXPECT_FALSE(iEnv->ExceptionCheck());
        EXPECT_EQ(string, nullptr);
        ASSERT_NE(integer, nullptr);
        EXPECT_EQ(ZelJNI::liveGlobalRefs(), before + 1);
        ZelJNI::deleteGlobalRef(iEnv, integer);
        ZelJNI::setISRClassLoader(iEnv, nullptr);
    }
}

}  // namespace
