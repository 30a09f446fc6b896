// JNI functions of the real JVM made to fail on demand, for the failure branches that a healthy
// JVM never takes. The interposer copies the function table that the calling thread's
// environment points at (under -Xcheck:jni the checked one), replaces a few entries with wrappers
// and points the environment at the copy until it is destroyed. A wrapper fails the call it was
// told to fail, the way the JVM fails it (a null or error result, an OutOfMemoryError thrown with
// the real ThrowNew), and hands every other call to the function it replaced, checks included.
// It also counts the local frames pushed and popped and the local references deleted through it.
//
// One interposer at a time, on one thread: other threads keep their own environments and are not
// affected.
#pragma once

#include <jni.h>

#include <array>
#include <cstddef>

// The functions that can be made to fail.
enum class ZelJniFunction : std::size_t { NewString, GetStringRegion, PushLocalFrame, NewGlobalRef, Count };

// How a failing call fails: with an OutOfMemoryError pending (what the JVM does when it runs out
// of memory), or with the failure result alone (NewString and NewGlobalRef only; NewGlobalRef
// answers null without an exception when the JVM has no room for the reference).
enum class ZelJniFailure { OutOfMemory, ResultOnly };

class ZelJniInterposer {
public:
    // Interposes on env, which must be the calling thread's environment.
    explicit ZelJniInterposer(JNIEnv* env);
    // Points env back at the table it had.
    ~ZelJniInterposer();
    ZelJniInterposer(const ZelJniInterposer&) = delete;
    ZelJniInterposer& operator=(const ZelJniInterposer&) = delete;

    // The call of function after the next `pass` calls fails, once; the others go through.
    void failAfter(ZelJniFunction function, int pass, ZelJniFailure how = ZelJniFailure::OutOfMemory);
    // Every call of function from now on fails.
    void failAlways(ZelJniFunction function, ZelJniFailure how = ZelJniFailure::OutOfMemory);
    // Calls of function go through again.
    void succeed(ZelJniFunction function);

    // Calls of function made through the copy, and those of them that failed.
    int calls(ZelJniFunction function) const { return iState[index(function)].calls; }
    int failures(ZelJniFunction function) const { return iState[index(function)].failures; }
    // Local frames pushed (successfully) minus frames popped, through the copy.
    int openFrames() const { return iOpenFrames; }
    // DeleteLocalRef calls with a reference (not null), through the copy.
    int deletedLocalRefs() const { return iDeletedLocalRefs; }

    // The message of the OutOfMemoryError that a failing call throws.
    static constexpr const char* kMessage = "interposed failure";

private:
    struct State {
        int pass = -1;  // calls to let through before the one that fails; -1: none fails
        bool always = false;
        ZelJniFailure how = ZelJniFailure::OutOfMemory;
        int calls = 0;
        int failures = 0;
    };
    static constexpr std::size_t index(ZelJniFunction function) { return static_cast<std::size_t>(function); }

    // Counts the call; true when it is to fail (the OutOfMemoryError then thrown if asked for).
    static bool failing(JNIEnv* env, ZelJniFunction function);
    static jstring newString(JNIEnv* env, const jchar* units, jsize length);
    static void getStringRegion(JNIEnv* env, jstring text, jsize start, jsize length, jchar* into);
    static jint pushLocalFrame(JNIEnv* env, jint capacity);
    static jobject popLocalFrame(JNIEnv* env, jobject result);
    static jobject newGlobalRef(JNIEnv* env, jobject object);
    static void deleteLocalRef(JNIEnv* env, jobject ref);

    JNIEnv* iEnv;
    const JNINativeInterface_* iOriginal;
    JNINativeInterface_ iTable;
    std::array<State, static_cast<std::size_t>(ZelJniFunction::Count)> iState{};
    int iOpenFrames = 0;
    int iDeletedLocalRefs = 0;
};
