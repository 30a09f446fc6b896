// ZelHostJvm: the JVM that zelisr-host starts in its own process for the JVM-backed registry,
// and the class path it gets by default.
#pragma once

#include <jni.h>

#include <filesystem>
#include <string>
#include <vector>

// The path of the running executable; argv0 is the fallback where the system does not say.
std::filesystem::path zelHostExecutablePath(const char* argv0);

// The installed reference registry jar beside an installed executable (<bin>/../share/zelisr/)
// when it is there, else the jar of the build tree; empty when neither is known.
std::string zelHostDefaultClasspath(const std::filesystem::path& executable);

// Starts a JVM in this process with the class path and the options, in that order, and returns
// it; the calling thread is attached to it. The JVM library is the one jvm names (a file or a
// Java home; empty: JAVA_HOME, else the build's JDK). Returns null with a one-line reason in error
// when the class path names a missing file, no JVM library loads or the JVM cannot be created
// (zelStartJvm). A JVM that
// ends the process while it starts (its exit or abort hook) ends it with the host's start-up
// failure status, 2, after "zelisr-host: the JVM could not start (...)" on standard error.
JavaVM* zelHostStartJvm(const std::string& classpath, const std::vector<std::string>& options,
                        const std::string& jvm, std::string& error);
