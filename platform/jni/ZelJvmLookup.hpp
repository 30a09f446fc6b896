// The JVM that the host created in this process, found among the objects already loaded.
//
// The library links no JVM: a broker runs its own Java runtime, from its own folder, and a host
// that only uses the in-memory registry needs none. JNI_GetCreatedJavaVMs is taken at run time
// from the JVM library the host loaded (a symbol of the process's global scope on Linux, an
// export of the loaded jvm.dll on Windows); nothing is loaded and no file is read here.
#pragma once

#include <jni.h>

namespace zel {

enum class JvmLookup {
    Found,      // the JVM created in the process
    NoLibrary,  // no loaded object exports JNI_GetCreatedJavaVMs
    NoJvm,      // the JVM library is loaded, but no JVM is created (or it failed to answer)
};

// The JVM created in this process, or null with the reason in outcome. The invocation function
// is looked up until it is found, then kept: the host may load the JVM after this library, but
// it does not unload it.
JavaVM* createdJavaVM(JvmLookup& outcome) noexcept;
JavaVM* createdJavaVM() noexcept;

}  // namespace zel
