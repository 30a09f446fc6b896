// Scoped JNI local references: a local frame that is popped on every way out, and a single
// local reference that is deleted on every way out. Both are safe while a C++ exception unwinds
// with a Java exception pending (PopLocalFrame and DeleteLocalRef are).
#pragma once

#include <jni.h>

namespace zel {

// Describes a pending Java exception on the JVM's error stream and clears it; true when there
// was one.
inline bool describeAndClear(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionDescribe();
    env->ExceptionClear();
    return true;
}

class LocalFrame {
public:
    // Pushes a frame; pushed() is false when the JVM could not (an OutOfMemoryError is then
    // pending), and nothing is popped.
    LocalFrame(JNIEnv* env, jint capacity) noexcept
        : iEnv(env), iPushed(env->PushLocalFrame(capacity) == JNI_OK) {}
    ~LocalFrame() {
        if (iPushed) iEnv->PopLocalFrame(nullptr);
    }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

    bool pushed() const noexcept { return iPushed; }

private:
    JNIEnv* iEnv;
    bool iPushed;
};

class LocalRef {
public:
    LocalRef(JNIEnv* env, jobject ref) noexcept : iEnv(env), iRef(ref) {}
    ~LocalRef() {
        if (iRef != nullptr) iEnv->DeleteLocalRef(iRef);
    }
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;

    jobject get() const noexcept { return iRef; }

private:
    JNIEnv* iEnv;
    jobject iRef;
};

}  // namespace zel
