// The real JVM of a JVM test executable, and small helpers that keep JNI tests short.
//
// ZelTestJvmMain.cpp creates the one JVM of the process (with -Xcheck:jni and the executable's
// jar on the class path) before any test runs. Helpers take the calling thread's environment
// from ZelJVM, so they work on any thread. A helper that meets a pending Java exception it did
// not expect fails the running test with the exception's text and clears it.
#pragma once

#include <jni.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The process's JVM and the class path it was started with.
JavaVM* zelTestJvm();
const std::string& zelTestClassPath();
// The calling thread's environment (ZelJVM::getEnvironment: attaches a native thread).
JNIEnv* zelTestEnv();

// Called once by the test main.
void zelTestSetJvm(JavaVM* vm, std::string classPath);

// Takes and clears a pending Java exception: its toString() in UTF-8, or "" when none was
// pending.
std::string zelTakeJavaException(JNIEnv* env);
// True when no exception is pending; otherwise fails the running test ("what" names the call),
// clears the exception and returns false.
bool zelNoJavaException(JNIEnv* env, const std::string& what);

// UTF-16 units of a Java string and back (GetStringRegion / NewString), and UTF-8 forms, none
// of them through the bridge's conversions.
std::u16string zelJavaUnits(JNIEnv* env, jstring text);
jstring zelJavaString(JNIEnv* env, const std::u16string& units);
jstring zelJavaString(JNIEnv* env, const std::string& utf8);
std::string zelUtf8(JNIEnv* env, jstring text);  // null gives ""
std::u16string zelUtf16(const std::string& utf8);
std::string zelUtf8(const std::u16string& units);  // unpaired surrogates become U+FFFD

// Boxed values (Integer.valueOf etc.), as local references.
jobject zelBoxInteger(JNIEnv* env, std::int32_t value);
jobject zelBoxLong(JNIEnv* env, std::int64_t value);
jobject zelBoxBoolean(JNIEnv* env, bool value);

// Arrays, as local references: elements of elementClass (JNI path) / strings (nullopt: null).
jobjectArray zelObjectArray(JNIEnv* env, const std::vector<jobject>& elements,
                            const char* elementClass = "java/lang/Object");
jobjectArray zelStringArray(JNIEnv* env, const std::vector<std::optional<std::string>>& elements);

// A class by JNI path through FindClass, as a local reference; fails the test when missing.
jclass zelFindClass(JNIEnv* env, const char* path);

// A JavaVM that refuses every request of its invocation interface (GetEnv, AttachCurrentThread,
// ... answer JNI_ERR): named with ZelJVM::setJavaVM, it stands for a JVM that a thread cannot
// reach. It has no JNIEnv of any kind.
JavaVM* zelRefusingJvm();

// The Java threads alive in the JVM now (Thread.getAllStackTraces().size()); -1 on failure.
int zelLiveJavaThreads();

// While it lives, what Java code prints on System.err (where ExceptionDescribe prints a
// throwable's stack trace) goes into a buffer instead; the previous stream comes back at the end.
class ZelJavaErrCapture {
public:
    ZelJavaErrCapture();
    ~ZelJavaErrCapture();
    ZelJavaErrCapture(const ZelJavaErrCapture&) = delete;
    ZelJavaErrCapture& operator=(const ZelJavaErrCapture&) = delete;

    // What was printed so far, in UTF-8.
    std::string text() const;

private:
    jobject iBuffer = nullptr;    // global reference: the ByteArrayOutputStream
    jobject iPrevious = nullptr;  // global reference: System.err before
};

// The static controls of the scripted Java side (zelisr.script.Script in the scripted jars).
// Each call fails the running test when Java throws.
class ZelScript {
public:
    static void reset();
    static void failKnown(const std::string& key, std::int64_t messageNumber, const std::string& traceText,
                          const std::vector<std::string>& inserts);
    // Inserts as Java objects (null elements, boxed numbers, badInsert(...)).
    static void failKnownObjects(const std::string& key, std::int64_t messageNumber,
                                 const std::string& traceText, const std::vector<jobject>& inserts);
    static void failKnownSubclass(const std::string& key, std::int64_t messageNumber,
                                  const std::string& traceText, const std::vector<std::string>& inserts);
    static void failRz(const std::string& key, std::int64_t messageNumber, const std::string& traceText);
    static void failRuntime(const std::string& key, const std::optional<std::string>& message);
    static void failError(const std::string& key, const std::string& message);
    // The call throws thrown (a Java Throwable) as it is.
    static void failWith(const std::string& key, jobject thrown);
    // A RuntimeException with this message whose toString throws, so that it cannot print its
    // stack trace; a local reference.
    static jobject badTrace(const std::string& message);
    static void returnNull(const std::string& key);
    static void returnValue(const std::string& key, jobject value);
    static void returnNames(const std::string& key, const std::vector<std::optional<std::string>>& names);
    static void nullElement(const std::string& key, std::int32_t index);
    static void skip(const std::string& key, std::int32_t n);
    static void failRandomly(double probability, std::int64_t seed);
    static std::int64_t injected();
    // "throw" or "null": an insert whose toString misbehaves; a local reference.
    static jobject badInsert(const std::string& mode);
    static std::vector<std::string> calls();
    static void clearCalls();
    static void record(bool on);
    // The call named by key first calls callback, on the calling thread, with the key (through
    // Script.nativeCallback), then goes ahead. One callback for the process: a later call
    // replaces it. An exception escaping the callback fails the running test.
    static void callNative(const std::string& key, std::function<void(const std::string&)> callback);
};
