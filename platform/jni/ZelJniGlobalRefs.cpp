#include <atomic>

#include "jni/ZelJNI.hpp"
#include "jni/ZelJVM.hpp"

namespace {

// Global references made through ZelJNI::newGlobalRef and not yet released.
std::atomic<std::int64_t> gLiveGlobalRefs{0};

}  // namespace

jobject ZelJNI::newGlobalRef(JNIEnv* env, jobject object) noexcept {
    jobject global = env->NewGlobalRef(object);
    if (global != nullptr) gLiveGlobalRefs.fetch_add(1, std::memory_order_relaxed);
    return global;
}

void ZelJNI::deleteGlobalRef(JNIEnv* env, jobject globalRef) noexcept {
    if (globalRef == nullptr) return;
    env->DeleteGlobalRef(globalRef);
    gLiveGlobalRefs.fetch_sub(1, std::memory_order_relaxed);
}

std::int64_t ZelJNI::liveGlobalRefs() noexcept {
    return gLiveGlobalRefs.load(std::memory_order_relaxed);
}

// What a zel::GlobalRef does when it is destroyed (ZelJniScope.hpp).
void ZelJNI::releaseGlobalRef(jobject globalRef) noexcept {
    if (globalRef == nullptr || ZelJVM::javaVM() == nullptr) return;
    try {
        const ZelJVM::Environment environment;
        deleteGlobalRef(environment.get(), globalRef);
    } catch (...) {
        // No environment for this thread: the reference goes with the JVM.
    }
}
