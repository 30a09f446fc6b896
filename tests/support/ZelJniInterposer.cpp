/*
 * Swaps an environment's JNI function table for an edited copy whose wrappers can fail on request.
 * The wrappers are static, as plain table entries must be, and reach the interposer's state
 * through gActive. Those that can fail ask failing() first, which counts the call and decides;
 * otherwise they forward to the original table. Tests choose the failures through failAfter,
 * failAlways and succeed.
 */
#include "ZelJniInterposer.hpp"

#include <gtest/gtest.h>

namespace {

// The interposer whose copy the test thread's environment points at.
ZelJniInterposer* gActive = nullptr;

}  // namespace

// The whole table is copied, so entries not replaced below still lead straight to the JVM's
// functions.
ZelJniInterposer::ZelJniInterposer(JNIEnv* env)
    : iEnv(env), iOriginal(env->functions), iTable(*env->functions) {
    EXPECT_EQ(gActive, nullptr) << "one ZelJniInterposer at a time";
    iTable.NewString = &ZelJniInterposer::newString;
    iTable.GetStringRegion = &ZelJniInterposer::getStringRegion;
    iTable.PushLocalFrame = &ZelJniInterposer::pushLocalFrame;
    iTable.PopLocalFrame = &ZelJniInterposer::popLocalFrame;
    iTable.NewGlobalRef = &ZelJniInterposer::newGlobalRef;
    iTable.DeleteLocalRef = &ZelJniInterposer::deleteLocalRef;
    // Set before the copy is installed, since the wrappers dereference gActive without a check.
    // The destructor undoes the two steps in reverse.
    gActive = this;
    iEnv->functions = &iTable;
}

ZelJniInterposer::~ZelJniInterposer() {
    iEnv->functions = iOriginal;
    gActive = nullptr;
}

// Replaces any earlier order for the function, failAlways included, but leaves its call and
// failure counts running.
void ZelJniInterposer::failAfter(ZelJniFunction function, int pass, ZelJniFailure how) {
    State& state = iState[index(function)];
    state.pass = pass;
    state.always = false;
    state.how = how;
}

void ZelJniInterposer::failAlways(ZelJniFunction function, ZelJniFailure how) {
    State& state = iState[index(function)];
    state.pass = -1;
    state.always = true;
    state.how = how;
}

void ZelJniInterposer::succeed(ZelJniFunction function) {
    State& state = iState[index(function)];
    state.pass = -1;
    state.always = false;
}

bool ZelJniInterposer::failing(JNIEnv* env, ZelJniFunction function) {
    State& state = gActive->iState[index(function)];
    ++state.calls;
    bool fail = state.always;
    // With pass 2, three calls find 2, 1 and 0: the third fails and leaves -1, so later calls go
    // through again.
    if (!fail && state.pass >= 0) fail = state.pass-- == 0;
    if (!fail) return false;
    ++state.failures;
    if (state.how == ZelJniFailure::OutOfMemory) {
        // Going through the original table keeps these calls out of the counts; the copy's
        // DeleteLocalRef would add to iDeletedLocalRefs.
        const JNINativeInterface_& real = *gActive->iOriginal;
        jclass type = real.FindClass(env, "java/lang/OutOfMemoryError");
        // When FindClass returns null it has left an exception of its own pending, so the caller
        // still sees one.
        if (type != nullptr) {
            real.ThrowNew(env, type, kMessage);
            real.DeleteLocalRef(env, type);
        }
    }
    return true;
}

jstring ZelJniInterposer::newString(JNIEnv* env, const jchar* units, jsize length) {
    if (failing(env, ZelJniFunction::NewString)) return nullptr;
    return gActive->iOriginal->NewString(env, units, length);
}

void ZelJniInterposer::getStringRegion(JNIEnv* env, jstring text, jsize start, jsize length, jchar* into) {
    // The function returns nothing, so the pending exception is the caller's only sign of failure;
    // the buffer is left unwritten.
    if (failing(env, ZelJniFunction::GetStringRegion)) return;
    gActive->iOriginal->GetStringRegion(env, text, start, length, into);
}

jint ZelJniInterposer::pushLocalFrame(JNIEnv* env, jint capacity) {
    if (failing(env, ZelJniFunction::PushLocalFrame)) return JNI_ERR;
    const jint result = gActive->iOriginal->PushLocalFrame(env, capacity);
    // A failed push opens no frame and must not be popped, so counting successes alone brings
    // balanced code back to 0.
    if (result == JNI_OK) ++gActive->iOpenFrames;
    return result;
}

jobject ZelJniInterposer::popLocalFrame(JNIEnv* env, jobject result) {
    --gActive->iOpenFrames;
    return gActive->iOriginal->PopLocalFrame(env, result);
}

jobject ZelJniInterposer::newGlobalRef(JNIEnv* env, jobject object) {
    if (failing(env, ZelJniFunction::NewGlobalRef)) return nullptr;
    return gActive->iOriginal->NewGlobalRef(env, object);
}

void ZelJniInterposer::deleteLocalRef(JNIEnv* env, jobject ref) {
    if (ref != nullptr) ++gActive->iDeletedLocalRefs;
    gActive->iOriginal->DeleteLocalRef(env, ref);
}
