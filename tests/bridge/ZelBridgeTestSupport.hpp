// Shared pieces of the bridge tests: a fixture that runs each test in a local frame (ZelJvmFixture), managers
// with and without known exceptions, and small JNI helpers.
#pragma once

#include <gtest/gtest.h>
#include <jni.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ZelException.hpp"
#include "ZelJvmFixture.hpp"
#include "ZelLog.hpp"
#include "ZelTestJvm.hpp"
#include "ZelTestText.hpp"
#include "jni/ZelJNI.hpp"
#include "jni/ZelJniManager.hpp"
#include "jni/ZelJniReturn.hpp"

namespace zelbridge {

// A local frame for the current scope. Under -Xcheck:jni the JVM warns (and the run fails) as
// soon as more local references are live than the frame's capacity, so a small frame around a
// loop shows a reference that the code under test forgot to delete.
class LocalFrame {
public:
    LocalFrame(JNIEnv* env, jint capacity) : iEnv(env) { EXPECT_EQ(env->PushLocalFrame(capacity), JNI_OK); }
    ~LocalFrame() { iEnv->PopLocalFrame(nullptr); }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

private:
    JNIEnv* iEnv;
};

// Each test runs in its own local frame on the main thread.
class BridgeTest : public ZelJvmFixture {
protected:
    BridgeTest() : ZelJvmFixture({64, false}) {}
};

// Runs body on a new native thread and waits for it.
template <typename Body>
void onNewThread(Body&& body) {
    std::thread thread(std::forward<Body>(body));
    thread.join();
}

// A manager that knows no exceptions (the base hooks).
class PlainManager : public ZelJniManager {
public:
    PlainManager() : ZelJniManager("bridge-test-plain", nullptr) {}
    using ZelJniManager::javaStringToZelWstringInternal;
    using ZelJniManager::verbose;
};

// A manager whose known exceptions are the registry's RzRecoverableException (subclasses
// included), read through its accessors. It counts and remembers what the checker hands it.
class KnownManager : public ZelJniManager {
public:
    enum class Mode {
        Read,             // processKnownException reads the exception and returns true
        Refuse,           // processKnownException returns false
        Raise,            // processKnownException raises a ZelRecoverableException
        LeaveJavaPending  // checkForKnownExceptions leaves a Java exception pending
    };
    static constexpr std::uint32_t kRaisedMessage = 0xC0DE0001;

    KnownManager() : ZelJniManager("bridge-test-known", nullptr) {
        JNIEnv* env = zelTestEnv();
        jclass known = zelFindClass(env, "com/quarn/broker/plugin/RzRecoverableException");
        jclass base = zelFindClass(env, "com/quarn/broker/plugin/RzException");
        jclass object = zelFindClass(env, "java/lang/Object");
        iKnown = static_cast<jclass>(env->NewGlobalRef(known));
        iGetNumber = env->GetMethodID(base, "getNativeMessageNumber", "()J");
        iGetTraceText = env->GetMethodID(base, "getTraceText", "()Ljava/lang/String;");
        iGetInserts = env->GetMethodID(base, "getInserts", "()[Ljava/lang/Object;");
        iToString = env->GetMethodID(object, "toString", "()Ljava/lang/String;");
        zelNoJavaException(env, "KnownManager lookups");
        env->DeleteLocalRef(known);
        env->DeleteLocalRef(base);
        env->DeleteLocalRef(object);
    }
    ~KnownManager() override {
        JNIEnv* env = zelTestEnv();
        if (iOffered != nullptr) env->DeleteWeakGlobalRef(iOffered);
        env->DeleteGlobalRef(iKnown);
    }

    bool checkForKnownExceptions(JNIEnv* env, jobject exception, ZelJniReturn& checker) const override {
        ++iChecks;
        if (iOffered != nullptr) env->DeleteWeakGlobalRef(iOffered);
        iOffered = env->NewWeakGlobalRef(exception);
        if (iMode == Mode::LeaveJavaPending) {
            jclass type = env->FindClass("java/lang/IllegalStateException");
            env->ThrowNew(type, "left behind by a hook");
            env->DeleteLocalRef(type);
            return false;
        }
        if (!env->IsInstanceOf(exception, iKnown)) return false;
        const jlong number = env->CallLongMethod(exception, iGetNumber);
        if (!zelNoJavaException(env, "getNativeMessageNumber")) return false;
        jobjectArray array = env->NewObjectArray(1, exceptionHolderClass(), exception);
        if (!zelNoJavaException(env, "NewObjectArray")) return false;
        jobject holder = ZelJNI::newGlobalRef(env, array);
        env->DeleteLocalRef(array);
        checker.recordKnownException(holder, static_cast<std::uint32_t>(static_cast<std::uint64_t>(number)));
        return true;
    }

    bool processKnownException(JNIEnv* env, jobject exception, std::uint32_t& messageNumber,
                               ZelWstring& traceText, std::vector<ZelWstring>& inserts) const override {
        ++iProcessed;
        iProcessedOffered =
            exception != nullptr && iOffered != nullptr && env->IsSameObject(exception, iOffered);
        if (iMode == Mode::Refuse || exception == nullptr) return false;
        if (iMode == Mode::Raise) {
            ZelExceptionDetails details("tests/bridge", __LINE__, "KnownManager::processKnownException",
                                        ZelLog::iDefaultLogSource, kRaisedMessage, 0);
            details << "raised by the hook";
            ZelRecoverableException(details, 4).raise();
        }
        const jlong number = env->CallLongMethod(exception, iGetNumber);
        if (!zelNoJavaException(env, "getNativeMessageNumber")) return false;
        messageNumber = static_cast<std::uint32_t>(static_cast<std::uint64_t>(number));
        jobject text = env->CallObjectMethod(exception, iGetTraceText);
        if (!zelNoJavaException(env, "getTraceText")) return false;
        traceText = javaStringToZelWstringInternal(env, static_cast<jstring>(text));
        env->DeleteLocalRef(text);
        auto array = static_cast<jobjectArray>(env->CallObjectMethod(exception, iGetInserts));
        if (!zelNoJavaException(env, "getInserts")) return false;
        const jsize count = array != nullptr ? env->GetArrayLength(array) : 0;
        bool ok = true;
        for (jsize i = 0; ok && i < count; ++i) {
            jobject element = env->GetObjectArrayElement(array, i);
            ok = zelNoJavaException(env, "GetObjectArrayElement");
            if (!ok || element == nullptr) continue;
            jobject insert = env->CallObjectMethod(element, iToString);
            ok = zelNoJavaException(env, "toString");
            if (ok) inserts.push_back(javaStringToZelWstringInternal(env, static_cast<jstring>(insert)));
            env->DeleteLocalRef(insert);
            env->DeleteLocalRef(element);
        }
        env->DeleteLocalRef(array);
        return ok;
    }

    void setMode(Mode mode) { iMode = mode; }
    int checks() const { return iChecks; }
    int processed() const { return iProcessed; }
    bool processedOffered() const { return iProcessedOffered; }
    // A weak reference to the exception last offered to checkForKnownExceptions.
    jweak offered() const { return iOffered; }

private:
    jclass iKnown = nullptr;
    jmethodID iGetNumber = nullptr;
    jmethodID iGetTraceText = nullptr;
    jmethodID iGetInserts = nullptr;
    jmethodID iToString = nullptr;
    Mode iMode = Mode::Read;
    mutable int iChecks = 0;
    mutable int iProcessed = 0;
    mutable bool iProcessedOffered = false;
    mutable jweak iOffered = nullptr;
};

// A new RzRecoverableException(number, traceText, inserts), as a local reference.
inline jthrowable newKnownException(JNIEnv* env, std::int64_t number, const std::string& traceText,
                                    const std::vector<jobject>& inserts) {
    jclass type = zelFindClass(env, "com/quarn/broker/plugin/RzRecoverableException");
    jmethodID init = env->GetMethodID(type, "<init>", "(JLjava/lang/String;[Ljava/lang/Object;)V");
    jstring text = zelJavaString(env, traceText);
    jobjectArray array = zelObjectArray(env, inserts);
    auto exception =
        static_cast<jthrowable>(env->NewObject(type, init, static_cast<jlong>(number), text, array));
    zelNoJavaException(env, "new RzRecoverableException");
    env->DeleteLocalRef(array);
    env->DeleteLocalRef(text);
    env->DeleteLocalRef(type);
    return exception;
}

// A new instance of className built with a (String) constructor from UTF-16 text, or with no
// arguments when message is null.
inline jthrowable newThrowable(JNIEnv* env, const char* className, const std::u16string* message) {
    jclass type = zelFindClass(env, className);
    jobject exception = nullptr;
    if (message != nullptr) {
        jmethodID init = env->GetMethodID(type, "<init>", "(Ljava/lang/String;)V");
        jstring text = zelJavaString(env, *message);
        exception = env->NewObject(type, init, text);
        zelNoJavaException(env, std::string("new ") + className);
        env->DeleteLocalRef(text);
    } else {
        exception = env->NewObject(type, env->GetMethodID(type, "<init>", "()V"));
        zelNoJavaException(env, std::string("new ") + className);
    }
    env->DeleteLocalRef(type);
    return static_cast<jthrowable>(exception);
}

// Runs a full garbage collection (System.gc), so that unreachable objects lose their weak
// references.
inline void collectGarbage(JNIEnv* env) {
    jclass system = zelFindClass(env, "java/lang/System");
    jmethodID gc = env->GetStaticMethodID(system, "gc", "()V");
    for (int i = 0; i < 2; ++i) {
        env->CallStaticVoidMethod(system, gc);
        zelNoJavaException(env, "System.gc");
    }
    env->DeleteLocalRef(system);
}

inline bool collected(JNIEnv* env, jweak weak) {
    return env->IsSameObject(weak, nullptr) == JNI_TRUE;
}

// ClassLoader.getSystemClassLoader(), as a local reference.
inline jobject systemClassLoader(JNIEnv* env) {
    jclass loaderClass = zelFindClass(env, "java/lang/ClassLoader");
    jmethodID get = env->GetStaticMethodID(loaderClass, "getSystemClassLoader", "()Ljava/lang/ClassLoader;");
    jobject loader = env->CallStaticObjectMethod(loaderClass, get);
    zelNoJavaException(env, "ClassLoader.getSystemClassLoader");
    env->DeleteLocalRef(loaderClass);
    return loader;
}

// The defining loader of a class (Class.getClassLoader), as a local reference.
inline jobject classLoaderOf(JNIEnv* env, jclass type) {
    jclass classClass = zelFindClass(env, "java/lang/Class");
    jmethodID get = env->GetMethodID(classClass, "getClassLoader", "()Ljava/lang/ClassLoader;");
    jobject loader = env->CallObjectMethod(type, get);
    zelNoJavaException(env, "Class.getClassLoader");
    env->DeleteLocalRef(classClass);
    return loader;
}

// new URLClassLoader(new URL[] {new File(jarPath).toURI().toURL()}, parent), as a local
// reference (null parent: the bootstrap loader only).
inline jobject newJarClassLoader(JNIEnv* env, const std::string& jarPath, jobject parent) {
    if (env->PushLocalFrame(16) != JNI_OK) return nullptr;
    jobject loader = nullptr;
    jclass fileClass = zelFindClass(env, "java/io/File");
    jclass uriClass = zelFindClass(env, "java/net/URI");
    jclass urlClass = zelFindClass(env, "java/net/URL");
    jclass loaderClass = zelFindClass(env, "java/net/URLClassLoader");
    jobject file = env->NewObject(fileClass, env->GetMethodID(fileClass, "<init>", "(Ljava/lang/String;)V"),
                                  zelJavaString(env, jarPath));
    if (zelNoJavaException(env, "new File")) {
        jobject uri = env->CallObjectMethod(file, env->GetMethodID(fileClass, "toURI", "()Ljava/net/URI;"));
        if (zelNoJavaException(env, "File.toURI")) {
            jobject url = env->CallObjectMethod(uri, env->GetMethodID(uriClass, "toURL", "()Ljava/net/URL;"));
            if (zelNoJavaException(env, "URI.toURL")) {
                jobjectArray urls = env->NewObjectArray(1, urlClass, url);
                jmethodID init =
                    env->GetMethodID(loaderClass, "<init>", "([Ljava/net/URL;Ljava/lang/ClassLoader;)V");
                loader = env->NewObject(loaderClass, init, urls, parent);
                if (!zelNoJavaException(env, "new URLClassLoader")) loader = nullptr;
            }
        }
    }
    return env->PopLocalFrame(loader);
}

}  // namespace zelbridge
