// main() of every JVM test executable: loads the JVM library and creates the process's one JVM
// with the executable's jar on the class path and -Xcheck:jni (zelStartJvm), registers it with
// ZelJVM, and runs the tests.
//
// The JVM is the one of JAVA_HOME, else the JDK of the build; --zelisr-jvm=PATH names another
// (its library or its Java home). When PATH does not exist, the executable says so and exits
// with kSkipped (CTest's SKIP_RETURN_CODE): the test of a second Java runtime is skipped on a
// machine without it. Extra JVM options can be given in the environment variable
// ZELISR_TEST_JVM_OPTIONS, separated by spaces (for example "-Xmx256m -verbose:jni").
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "ZelJvmLauncher.hpp"
#include "ZelTestJvm.hpp"
#include "jni/ZelJVM.hpp"

#ifndef ZELISR_TEST_CLASSPATH
#error "ZELISR_TEST_CLASSPATH must be defined as the path of the test jar"
#endif

namespace {

constexpr int kSkipped = 77;
constexpr const char* kJvmFlag = "--zelisr-jvm=";

// The value of --zelisr-jvm=, taken out of the arguments; empty when not given.
std::string takeJvmFlag(int& argc, char** argv) {
    std::string jvm;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind(kJvmFlag, 0) == 0) {
            jvm = argument.substr(std::char_traits<char>::length(kJvmFlag));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return jvm;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string jvm = takeJvmFlag(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    std::error_code ignored;
    if (!jvm.empty() && !std::filesystem::exists(std::filesystem::u8path(jvm), ignored)) {
        std::printf("no Java runtime at %s: skipped\n", jvm.c_str());
        return kSkipped;
    }

    std::vector<std::string> options{"-Xcheck:jni"};
    // NOLINTNEXTLINE(concurrency-mt-unsafe): read before any other thread starts
    if (const char* extra = std::getenv("ZELISR_TEST_JVM_OPTIONS")) {
        std::istringstream words(extra);
        for (std::string word; words >> word;) options.push_back(word);
    }
    const ZelStartedJvm started = zelStartJvm(ZELISR_TEST_CLASSPATH, options, {}, jvm);
    if (started.vm == nullptr) {
        std::fprintf(stderr, "%s (class path %s)\n", started.error.c_str(), ZELISR_TEST_CLASSPATH);
        return 1;
    }
    std::printf("JVM library: %s\n", started.library.c_str());
    zelTestSetJvm(started.vm, ZELISR_TEST_CLASSPATH);
    ZelJVM::setJavaVM(started.vm);

    const int result = RUN_ALL_TESTS();
    std::fflush(stdout);
    std::fflush(stderr);
    // No DestroyJavaVM: it waits for every non-daemon Java thread, so a test that leaves one
    // behind would hang the run instead of failing it, and statics that hold global references
    // (a catalogue lives until the process ends) would outlive the JVM. The process ends with
    // the JVM in place, as it does in the broker.
    return result;
}
