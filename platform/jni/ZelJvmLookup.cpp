#include "jni/ZelJvmLookup.hpp"

#include <atomic>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace zel {
namespace {

using GetCreatedJavaVMs = jint(JNICALL*)(JavaVM**, jsize, jsize*);

std::atomic<GetCreatedJavaVMs> gGetCreatedJavaVMs{nullptr};

// JNI_GetCreatedJavaVMs of the JVM library already in the process, or null.
GetCreatedJavaVMs findInLoadedObjects() noexcept {
#if defined(_WIN32)
    HMODULE jvm = GetModuleHandleW(L"jvm.dll");  // a loaded module only: loads nothing
    if (jvm == nullptr) return nullptr;
    FARPROC found = GetProcAddress(jvm, "JNI_GetCreatedJavaVMs");
    return reinterpret_cast<GetCreatedJavaVMs>(reinterpret_cast<void (*)()>(found));
#else
    // The process's global scope: the executable, what it links, and what was loaded globally
    // (as a Java launcher loads libjvm).
    return reinterpret_cast<GetCreatedJavaVMs>(dlsym(RTLD_DEFAULT, "JNI_GetCreatedJavaVMs"));
#endif
}

}  // namespace

JavaVM* createdJavaVM(JvmLookup& outcome) noexcept {
    GetCreatedJavaVMs getCreated = gGetCreatedJavaVMs.load(std::memory_order_acquire);
    if (getCreated == nullptr) {
        getCreated = findInLoadedObjects();
        if (getCreated == nullptr) {
            outcome = JvmLookup::NoLibrary;
            return nullptr;
        }
        gGetCreatedJavaVMs.store(getCreated, std::memory_order_release);
    }
    JavaVM* created = nullptr;
    jsize count = 0;
    if (getCreated(&created, 1, &count) != JNI_OK || count < 1 || created == nullptr) {
        outcome = JvmLookup::NoJvm;
        return nullptr;
    }
    outcome = JvmLookup::Found;
    return created;
}

JavaVM* createdJavaVM() noexcept {
    JvmLookup ignored = JvmLookup::Found;
    return createdJavaVM(ignored);
}

}  // namespace zel
