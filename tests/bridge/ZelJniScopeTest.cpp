// The scoped JNI references (ZelJniScope.hpp) on a real JVM: what each does when the JVM does
// what it is asked, when it fails (through ZelJniInterposer), and with a Java exception pending.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "ZelBridgeTestSupport.hpp"
#include "ZelJniInterposer.hpp"
#include "jni/ZelJNI.hpp"
#include "jni/ZelJniScope.hpp"

namespace {

using zelbridge::BridgeTest;

// Each test runs in a frame of the fixture; the classes it makes objects of are looked up before,
// so that the helpers delete no local reference of their own.
class JniScopeTest : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        iObject = zelFindClass(iEnv, "java/lang/Object");
        iIllegalState = zelFindClass(iEnv, "java/lang/IllegalStateException");
    }

    // A new java.lang.Object, as a local reference.
    jobject newObject() {
        jobject object = iEnv->AllocObject(iObject);
        zelNoJavaException(iEnv, "AllocObject");
        return object;
    }
    // Throws a new IllegalStateException(message) and leaves it pending.
    void throwPending(const char* message) { ASSERT_EQ(iEnv->ThrowNew(iIllegalState, message), 0); }
    // Takes the pending exception, expected to be the one thrown with message.
    void expectPending(const std::string& javaClass, const std::string& message) {
        ASSERT_TRUE(iEnv->ExceptionCheck());
        EXPECT_EQ(zelTakeJavaException(iEnv), javaClass + ": " + message);
    }

    jclass iObject = nullptr;  // local references of the fixture's frame
    jclass iIllegalState = nullptr;
};

TEST_F(JniScopeTest, LocalFramePushesAndPopsOnceWhenThePushSucceeds) {
    ZelJniInterposer interposer(iEnv);
    jweak weak = nullptr;
    {
        const zel::LocalFrame frame(iEnv, 4);
        EXPECT_TRUE(frame.pushed());
        EXPECT_EQ(interposer.openFrames(), 1);
        jobject inside = newObject();
        weak = iEnv->NewWeakGlobalRef(inside);
    }
    EXPECT_EQ(interposer.openFrames(), 0);
    EXPECT_EQ(interposer.calls(ZelJniFunction::PushLocalFrame), 1);
    // The frame's local reference went with it: nothing keeps the object alive any more.
    zelbridge::collectGarbage(iEnv);
    EXPECT_TRUE(zelbridge::collected(iEnv, weak));
    iEnv->DeleteWeakGlobalRef(weak);
}

// A frame that could not be pushed pops nothing: a pop would drop the caller's frame and with it
// the caller's local references.
TEST_F(JniScopeTest, LocalFrameWhosePushFailsPopsNothingAndLeavesTheErrorPending) {
    ZelJniInterposer interposer(iEnv);
    jobject outside = newObject();
    {
        interposer.failAfter(ZelJniFunction::PushLocalFrame, 0);
        const zel::LocalFrame frame(iEnv, 4);
        EXPECT_FALSE(frame.pushed());
        expectPending("java.lang.OutOfMemoryError", ZelJniInterposer::kMessage);
    }
    EXPECT_EQ(interposer.openFrames(), 0);
    EXPECT_EQ(iEnv->GetObjectRefType(outside), JNILocalRefType);
}

// PopLocalFrame is safe with an exception pending: the frame goes, the exception stays.
TEST_F(JniScopeTest, LocalFramePopsWithAJavaExceptionPending) {
    ZelJniInterposer interposer(iEnv);
    {
        const zel::LocalFrame frame(iEnv, 4);
        ASSERT_TRUE(frame.pushed());
        throwPending("pending at the pop");
    }
    EXPECT_EQ(interposer.openFrames(), 0);
    expectPending("java.lang.IllegalStateException", "pending at the pop");
}

TEST_F(JniScopeTest, LocalRefDeletesWhatItHoldsOnEveryWayOut) {
    ZelJniInterposer interposer(iEnv);
    {
        const zel::LocalRef held(iEnv, newObject());
        EXPECT_NE(held.get(), nullptr);
    }
    EXPECT_EQ(interposer.deletedLocalRefs(), 1);

    // reset deletes the old reference and holds the new one; a move hands it on without a
    // deletion; the moved-from holder deletes nothing.
    {
        zel::LocalRef<jobject> first(iEnv, newObject());
        jobject second = newObject();
        first.reset(second);
        EXPECT_EQ(interposer.deletedLocalRefs(), 2);
        EXPECT_EQ(first.get(), second);
        zel::LocalRef<jobject> moved(std::move(first));
        EXPECT_EQ(first.get(), nullptr);  // NOLINT(bugprone-use-after-move): moved-from state
        EXPECT_EQ(moved.get(), second);
        zel::LocalRef<jobject> assigned(iEnv, newObject());
        assigned = std::move(moved);  // deletes the reference assigned held
        EXPECT_EQ(interposer.deletedLocalRefs(), 3);
        EXPECT_EQ(assigned.get(), second);
    }
    EXPECT_EQ(interposer.deletedLocalRefs(), 4);

    // release gives the reference up; an empty holder deletes nothing.
    jobject kept = nullptr;
    {
        zel::LocalRef<jobject> held(iEnv, newObject());
        kept = held.release();
        const zel::LocalRef<jstring> empty;
        EXPECT_EQ(empty.get(), nullptr);
    }
    EXPECT_EQ(interposer.deletedLocalRefs(), 4);
    EXPECT_EQ(iEnv->GetObjectRefType(kept), JNILocalRefType);
    iEnv->DeleteLocalRef(kept);
}

// DeleteLocalRef is safe with an exception pending: a holder that goes while a C++ exception
// unwinds with a Java exception pending deletes its reference and leaves the exception.
TEST_F(JniScopeTest, LocalRefDeletesWithAJavaExceptionPending) {
    ZelJniInterposer interposer(iEnv);
    try {
        const zel::LocalRef held(iEnv, newObject());
        throwPending("pending at the delete");
        throw std::runtime_error("unwinding");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(interposer.deletedLocalRefs(), 1);
    expectPending("java.lang.IllegalStateException", "pending at the delete");
}

TEST_F(JniScopeTest, GlobalRefIsCountedAndReleasedOnEveryWayOut) {
    const std::int64_t before = ZelJNI::liveGlobalRefs();
    jobject object = newObject();
    {
        const zel::GlobalRef<jobject> held(iEnv, object);
        ASSERT_TRUE(held);
        EXPECT_EQ(iEnv->GetObjectRefType(held.get()), JNIGlobalRefType);
        EXPECT_TRUE(iEnv->IsSameObject(held.get(), object));
        EXPECT_EQ(ZelJNI::liveGlobalRefs(), before + 1);
    }
    EXPECT_EQ(ZelJNI::liveGlobalRefs(), before);

    // reset(env) releases at once; adopt takes over a counted reference; a move hands it on.
    {
        zel::GlobalRef<jobject> held(iEnv, object);
        held.reset(iEnv);
        EXPECT_FALSE(held);
        EXPECT_EQ(ZelJNI::liveGlobalRefs(), before);
        zel::GlobalRef<jobject> adopted = zel::GlobalRef<jobject>::adopt(ZelJNI::newGlobalRef(iEnv, object));
        zel::GlobalRef<jobject> moved(std::move(adopted));
        EXPECT_FALSE(adopted);  // NOLINT(bugprone-use-after-move): moved-from state
        zel::GlobalRef<jobject> assigned(iEnv, object);
        EXPECT_EQ(ZelJNI::liveGlobalRefs(), before + 2);
        assigned = std::move(moved);  // releases the reference assigned held
        EXPECT_EQ(ZelJNI::liveGlobalRefs(), before + 1);
        EXPECT_TRUE(iEnv->IsSameObject(assigned.get(), object));
    }
    EXPECT_EQ(ZelJNI::liveGlobalRefs(), before);
    iEnv->DeleteLocalRef(object);
}

// A reference the JVM could not make leaves the holder empty and the count alone, with the JVM's
// error pending when it threw one.
TEST_F(JniScopeTest, GlobalRefThatTheJvmCannotMakeIsEmptyAndUncounted) {
    const std::int64_t before = ZelJNI::liveGlobalRefs();
    jobject object = newObject();
    ZelJniInterposer interposer(iEnv);
    for (const ZelJniFailure how : {ZelJniFailure::OutOfMemory, ZelJniFailure::ResultOnly}) {
        SCOPED_TRACE(how == ZelJniFailure::OutOfMemory ? "OutOfMemoryError" : "null alone");
        interposer.failAfter(ZelJniFunction::NewGlobalRef, 0, how);
        {
            const zel::GlobalRef<jobject> held(iEnv, object);
            EXPECT_FALSE(held);
            EXPECT_EQ(ZelJNI::liveGlobalRefs(), before);
        }
        EXPECT_EQ(ZelJNI::liveGlobalRefs(), before);
        if (how == ZelJniFailure::OutOfMemory) {
            expectPending("java.lang.OutOfMemoryError", ZelJniInterposer::kMessage);
        } else {
            EXPECT_FALSE(iEnv->ExceptionCheck());
        }
    }
    EXPECT_EQ(interposer.failures(ZelJniFunction::NewGlobalRef), 2);
    iEnv->DeleteLocalRef(object);
}

// DeleteGlobalRef is safe with an exception pending.
TEST_F(JniScopeTest, GlobalRefReleasesWithAJavaExceptionPending) {
    const std::int64_t before = ZelJNI::liveGlobalRefs();
    jobject object = newObject();
    {
        const zel::GlobalRef<jobject> held(iEnv, object);
        throwPending("pending at the release");
    }
    EXPECT_EQ(ZelJNI::liveGlobalRefs(), before);
    expectPending("java.lang.IllegalStateException", "pending at the release");
    iEnv->DeleteLocalRef(object);
}

TEST_F(JniScopeTest, DescribeAndClearPrintsThePendingExceptionAndClearsIt) {
    const ZelJavaErrCapture err;
    EXPECT_FALSE(zel::describeAndClear(iEnv));
    EXPECT_EQ(err.text(), "");
    throwPending("described");
    EXPECT_TRUE(zel::describeAndClear(iEnv));
    EXPECT_FALSE(iEnv->ExceptionCheck());
    EXPECT_EQ(err.text().rfind("java.lang.IllegalStateException: described", 0), 0U) << err.text();
}

// clearPending says nothing: a Java message may repeat what a caller passed in.
TEST_F(JniScopeTest, ClearPendingClearsWithoutAWord) {
    const ZelJavaErrCapture err;
    EXPECT_FALSE(zel::clearPending(iEnv));
    throwPending("not to be printed");
    EXPECT_TRUE(zel::clearPending(iEnv));
    EXPECT_FALSE(iEnv->ExceptionCheck());
    EXPECT_EQ(err.text(), "");
}

}  // namespace
