// ZelJvmLoader: loads the JVM library (libjvm.so, jvm.dll) into a process that is to start a JVM.
// The registry libraries link no JVM and load none: what starts the JVM (the host program, the
// test executables, the benchmarks, a broker using this launcher) loads it here, from a path it
// is given, from JAVA_HOME, or from the JDK the project was built with.
#pragma once

#include <jni.h>

#include <string>

using ZelCreateJavaVM = jint(JNICALL*)(JavaVM** vm, void** env, void* args);

// What zelLoadJvm gives back: the JVM library's JNI_CreateJavaVM and the file it was taken from,
// or null and a one-line reason in error that names every place tried.
struct ZelLoadedJvm {
    ZelCreateJavaVM createJavaVM = nullptr;
    std::string library;
    std::string error;
};

// Loads the JVM library, once per process for each file, and keeps it loaded. where is the
// library file itself or a Java home (a JDK or JRE folder, whose lib/server holds libjvm.so;
// bin\server holds jvm.dll on Windows); empty, it is the Java home that the environment variable
// JAVA_HOME names, else the JDK found when the project was built (zelBuildJavaHome), trying each
// in turn. The library is loaded into the global scope, so that the registry library finds the
// JVM it creates. The error reads "cannot load the JVM: tried <file> (<reason>); ...".
ZelLoadedJvm zelLoadJvm(const std::string& where);

// The Java home of the JDK found when the project was built; empty where none is known.
std::string zelBuildJavaHome();
