#include "ZelHostJvm.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "ZelJvmLauncher.hpp"

#ifndef ZELISR_DEFAULT_CLASSPATH
#define ZELISR_DEFAULT_CLASSPATH ""
#endif
#ifndef ZELISR_INSTALLED_JAR
#define ZELISR_INSTALLED_JAR "../share/zelisr/zelisr-reference.jar"
#endif

namespace {

constexpr int kStartFailureStatus = 2;

// True while the JVM starts (zelStartJvm, around JNI_CreateJavaVM). A JVM that cannot start may
// end the process itself: with status 1 through its abort hook (too small a heap, a bad option
// value), or through its exit hook (System.exit in an agent). During start-up the hooks turn
// that into the host's start-up failure status; afterwards they return at once and the JVM
// exits or aborts as it would.
std::atomic<bool> gJvmStarting{false};

// The JVM's hooks print and end the process without allocating or throwing: they run inside the
// JVM, which a C++ exception must never cross.
[[noreturn]] void endStartUp() noexcept {
    std::fflush(stderr);
    std::_Exit(kStartFailureStatus);
}

extern "C" void JNICALL exitDuringStart(jint code) {
    if (!gJvmStarting.load()) return;
    std::fflush(stdout);
    std::fprintf(stderr, "zelisr-host: the JVM could not start (exit code %ld)\n", static_cast<long>(code));
    endStartUp();
}

extern "C" void JNICALL abortDuringStart() {
    if (!gJvmStarting.load()) return;
    std::fflush(stdout);
    std::fputs(
        "zelisr-host: the JVM could not start (it aborted its start-up; its own message, if any, is above)\n",
        stderr);
    endStartUp();
}

}  // namespace

std::filesystem::path zelHostExecutablePath(const char* argv0) {
    std::error_code error;
#if defined(__linux__)
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) return self;
#endif
    if (argv0 == nullptr || *argv0 == '\0') return {};
    std::filesystem::path fromArgument = std::filesystem::absolute(std::filesystem::u8path(argv0), error);
    return error ? std::filesystem::path() : fromArgument;
}

std::string zelHostDefaultClasspath(const std::filesystem::path& executable) {
    if (!executable.empty()) {
        const std::filesystem::path installed =
            (executable.parent_path() / std::filesystem::u8path(ZELISR_INSTALLED_JAR)).lexically_normal();
        std::error_code error;
        if (std::filesystem::is_regular_file(installed, error)) return installed.u8string();
    }
    return ZELISR_DEFAULT_CLASSPATH;
}

JavaVM* zelHostStartJvm(const std::string& classpath, const std::vector<std::string>& options,
                        const std::string& jvm, std::string& error) {
    gJvmStarting.store(true);
    const ZelStartedJvm started =
        zelStartJvm(classpath, options, ZelJvmHooks{&exitDuringStart, &abortDuringStart}, jvm);
    gJvmStarting.store(false);
    if (started.vm == nullptr) error = started.error;
    return started.vm;
}
