// ZelJvmLauncher: starts the JVM of a process that hosts the JVM-backed registry. One place
// loads the JVM library (ZelJvmLoader), builds the options and calls JNI_CreateJavaVM for the
// host program, the test executables, the benchmarks and any broker that wants it (it is
// installed: ZelISR::jvmlauncher, pkg-config zelisr-jvmlauncher). The registry library itself
// never loads or starts a JVM: it uses the one its host started.
#pragma once

#include <jni.h>

#include <string>
#include <vector>

#include "ZelJvmLoader.hpp"

// The JVM's "exit" and "abort" hooks (JavaVMOption extraInfo), installed when not null. The JVM
// keeps them for its whole life: it calls exit(code) when it exits the process (System.exit,
// also from an agent while it starts) and abort() when it aborts (a bad option value, too small a
// heap); when a hook returns, the JVM goes on exiting or aborting as it would without one.
struct ZelJvmHooks {
    void(JNICALL* exit)(jint code) = nullptr;
    void(JNICALL* abort)() = nullptr;
};

// What zelStartJvm gives back: the JVM with the calling thread attached, that thread's
// environment and the JVM library it was loaded from, or null for both and a one-line reason in
// error.
struct ZelStartedJvm {
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    std::string library;
    std::string error;
};

// Starts a JVM in this process (JNI version 1.8) with -Djava.class.path=classPath first, then
// the options in their order, then the hooks given. The JVM library is the one that jvm names:
// the file itself or a Java home, empty for JAVA_HOME or else the JDK of the build (zelLoadJvm).
// Unknown options fail the start. Before any JVM library is loaded, every entry of the class
// path (separated by ':', ';' on Windows) must exist, apart from empty entries and wildcards
// ("dir/*"): a missing jar would only show later, as classes the registry cannot find. Errors
// read "class path entry '<entry>' does not exist", "cannot load the JVM: tried ..." or
// "cannot start the JVM: JNI_CreateJavaVM returned <n> (<what it means>)".
ZelStartedJvm zelStartJvm(const std::string& classPath, const std::vector<std::string>& options,
                          const ZelJvmHooks& hooks = {}, const std::string& jvm = {});
