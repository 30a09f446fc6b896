#include "ZelHostJvm.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#ifndef ZELISR_DEFAULT_CLASSPATH
#define ZELISR_DEFAULT_CLASSPATH ""
#endif
#ifndef ZELISR_INSTALLED_JAR
#define ZELISR_INSTALLED_JAR "../share/zelisr/zelisr-reference.jar"
#endif

namespace {

#ifdef _WIN32
constexpr char kPathSeparator = ';';
#else
constexpr char kPathSeparator = ':';
#endif

const char* createFailureText(jint result) {
    switch (result) {
        case JNI_EDETACHED:
            return "thread detached from the VM";
        case JNI_EVERSION:
            return "JNI version not supported";
        case JNI_ENOMEM:
            return "not enough memory";
        case JNI_EEXIST:
            return "a JVM already exists in this process";
        case JNI_EINVAL:
            return "invalid arguments";
        default:
            return "the JVM refused to start (its own message, if any, is above)";
    }
}

constexpr int kStartFailureStatus = 2;

// True while JNI_CreateJavaVM runs. A JVM that cannot start may end the process itself: with
// status 1 through its abort hook (too small a heap, a bad option value), or through its exit
// hook (System.exit in an agent). During start-up the hooks turn that into the host's start-up
// failure status; afterwards they return at once and the JVM exits or aborts as it would.
std::atomic<bool> gJvmStarting{false};

[[noreturn]] void endStartUp(const std::string& how) {
    std::fflush(stdout);
    std::fprintf(stderr, "zelisr-host: the JVM could not start (%s)\n", how.c_str());
    std::fflush(stderr);
    std::_Exit(kStartFailureStatus);
}

extern "C" void JNICALL exitDuringStart(jint code) {
    if (gJvmStarting.load()) endStartUp("exit code " + std::to_string(code));
}

extern "C" void JNICALL abortDuringStart() {
    if (gJvmStarting.load()) endStartUp("it aborted its start-up; its own message, if any, is above");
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
                        std::string& error) {
    // A missing jar would only show later, as classes the registry cannot find.
    std::size_t start = 0;
    while (start <= classpath.size()) {
        std::size_t end = classpath.find(kPathSeparator, start);
        if (end == std::string::npos) end = classpath.size();
        const std::string entry = classpath.substr(start, end - start);
        std::error_code ignored;
        const bool wildcard = !entry.empty() && entry.back() == '*';
        if (!entry.empty() && !wildcard &&
            !std::filesystem::exists(std::filesystem::u8path(entry), ignored)) {
            error = "class path entry '" + entry + "' does not exist";
            return nullptr;
        }
        start = end + 1;
    }

    std::vector<std::string> texts;
    texts.push_back("-Djava.class.path=" + classpath);
    texts.insert(texts.end(), options.begin(), options.end());
    texts.push_back("exit");   // its extraInfo: the exit hook
    texts.push_back("abort");  // its extraInfo: the abort hook
    std::vector<JavaVMOption> jvmOptions(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        jvmOptions[i].optionString = texts[i].data();
        jvmOptions[i].extraInfo = nullptr;
    }
    jvmOptions[texts.size() - 2].extraInfo = reinterpret_cast<void*>(&exitDuringStart);
    jvmOptions[texts.size() - 1].extraInfo = reinterpret_cast<void*>(&abortDuringStart);

    JavaVMInitArgs arguments{};
    arguments.version = JNI_VERSION_1_8;
    arguments.nOptions = static_cast<jint>(jvmOptions.size());
    arguments.options = jvmOptions.data();
    arguments.ignoreUnrecognized = JNI_FALSE;

    JavaVM* vm = nullptr;
    void* environment = nullptr;
    gJvmStarting.store(true);
    const jint result = JNI_CreateJavaVM(&vm, &environment, &arguments);
    gJvmStarting.store(false);
    if (result != JNI_OK) {
        error = "cannot start the JVM: JNI_CreateJavaVM returned " + std::to_string(result) + " (" +
                createFailureText(result) + ")";
        return nullptr;
    }
    return vm;
}
