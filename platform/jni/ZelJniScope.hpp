// Scoped JNI references: a local frame that is popped on every way out, a local reference and a
// global reference that are deleted on every way out. All are safe while a C++ exception unwinds
// with a Java exception pending (PopLocalFrame, DeleteLocalRef and DeleteGlobalRef are).
#pragma once

#include <jni.h>

#include <utility>

#include "jni/ZelJNI.hpp"

/// \file
/// Scoped JNI references.

/// Scoped JNI references of the bridge.
namespace zel {

/// Describes a pending Java exception on the JVM's error stream and clears it. For the
/// catalogue's exception hooks, whose failures are to be described.
/// \param[in] env the calling thread's environment.
/// \return true when there was one.
inline bool describeAndClear(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionDescribe();
    env->ExceptionClear();
    return true;
}

/// Clears a pending Java exception without describing it. The bridge's own conversions and
/// checks clear this way: a Java exception's message may repeat what a caller passed in
/// (credentials too), and the JVM's error stream is no place for it.
/// \param[in] env the calling thread's environment.
/// \return true when there was one.
inline bool clearPending(JNIEnv* env) noexcept {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

/// A local frame, popped (with a null result) when the scope ends.
class LocalFrame {
public:
    /// Pushes a frame; pushed() is false when the JVM could not (an OutOfMemoryError is then
    /// pending), and nothing is popped.
    /// \param[in] env the calling thread's environment.
    /// \param[in] capacity the local references the frame is sized for.
    LocalFrame(JNIEnv* env, jint capacity) noexcept
        : iEnv(env), iPushed(env->PushLocalFrame(capacity) == JNI_OK) {}
    ~LocalFrame() {
        if (iPushed) iEnv->PopLocalFrame(nullptr);
    }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

    /// \return true when the frame was pushed.
    bool pushed() const noexcept { return iPushed; }

private:
    JNIEnv* iEnv;
    bool iPushed;
};

/// A local reference of type T (jobject, jstring, jclass, jobjectArray, jthrowable), deleted when
/// the holder goes. Local references are valid only on the thread that made them.
template <typename T>
class LocalRef {
public:
    /// Holds nothing.
    LocalRef() noexcept = default;
    /// Holds ref.
    /// \param[in] env the environment of the thread that made ref.
    /// \param[in] ref the reference, or null.
    LocalRef(JNIEnv* env, T ref) noexcept : iEnv(env), iRef(ref) {}
    ~LocalRef() { reset(); }
    /// Moves: the source holds nothing afterwards.
    ///@{
    LocalRef(LocalRef&& other) noexcept : iEnv(other.iEnv), iRef(other.release()) {}
    LocalRef& operator=(LocalRef&& other) noexcept {
        if (this != &other) {
            reset();
            iEnv = other.iEnv;
            iRef = other.release();
        }
        return *this;
    }
    ///@}
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;

    /// \return the reference.
    T get() const noexcept { return iRef; }
    /// Gives the reference up without deleting it.
    /// \return the reference.
    T release() noexcept { return std::exchange(iRef, nullptr); }
    /// Deletes the held reference and holds ref instead.
    /// \param[in] ref the new reference, or null.
    void reset(T ref = nullptr) noexcept {
        if (iRef != nullptr) iEnv->DeleteLocalRef(iRef);
        iRef = ref;
    }

private:
    JNIEnv* iEnv = nullptr;
    T iRef = nullptr;
};

/// Deduces the reference type: `LocalRef ref(env, env->FindClass(...))` is a LocalRef<jclass>.
template <typename T>
LocalRef(JNIEnv*, T) -> LocalRef<T>;

/// A global reference of type T, made and released through the bridge's counted
/// ZelJNI::newGlobalRef and ZelJNI::deleteGlobalRef. It may be released on any thread: reset(env)
/// with the caller's environment; the destructor, and a move assignment over a held reference,
/// with the calling thread's environment as an operation of the library takes it
/// (ZelJVM::Environment, through ZelJNI::releaseGlobalRef). So on a thread that is not attached to
/// the JVM, releasing attaches the thread as a daemon, which stays attached until the thread ends
/// (a thread whose exit has begun is detached again at once), and deletes the reference; when the
/// process has no JVM, or the thread cannot be attached, the reference is not deleted and stays
/// with the JVM.
template <typename T>
class GlobalRef {
public:
    /// Holds nothing.
    GlobalRef() noexcept = default;
    /// A new global reference to object; empty when object is null or the JVM cannot make one
    /// (an exception is then pending).
    /// \param[in] env the calling thread's environment.
    /// \param[in] object the object.
    GlobalRef(JNIEnv* env, T object) noexcept : iRef(static_cast<T>(ZelJNI::newGlobalRef(env, object))) {}
    /// Takes over a global reference made by ZelJNI::newGlobalRef.
    /// \param[in] globalRef the reference.
    /// \return the holder.
    static GlobalRef adopt(T globalRef) noexcept {
        GlobalRef held;
        held.iRef = globalRef;
        return held;
    }
    ~GlobalRef() {
        if (iRef != nullptr) ZelJNI::releaseGlobalRef(iRef);
    }
    /// Moves: the source holds nothing afterwards.
    ///@{
    GlobalRef(GlobalRef&& other) noexcept : iRef(std::exchange(other.iRef, nullptr)) {}
    GlobalRef& operator=(GlobalRef&& other) noexcept {
        if (this != &other) {
            if (iRef != nullptr) ZelJNI::releaseGlobalRef(iRef);
            iRef = std::exchange(other.iRef, nullptr);
        }
        return *this;
    }
    ///@}
    GlobalRef(const GlobalRef&) = delete;
    GlobalRef& operator=(const GlobalRef&) = delete;

    /// \return the reference.
    T get() const noexcept { return iRef; }
    /// \return true when it holds a reference.
    explicit operator bool() const noexcept { return iRef != nullptr; }
    /// Releases the reference with env now.
    /// \param[in] env the calling thread's environment.
    void reset(JNIEnv* env) noexcept {
        if (iRef != nullptr) ZelJNI::deleteGlobalRef(env, iRef);
        iRef = nullptr;
    }
    /// The slot itself, for a lookup table that stores a new global reference (made by
    /// ZelJNI::newGlobalRef) into it; the slot must be empty.
    /// \return the slot.
    T* slot() noexcept { return &iRef; }

private:
    T iRef = nullptr;
};

}  // namespace zel
