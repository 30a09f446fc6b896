// main() of every JVM test executable: creates the process's one JVM with the executable's jar
// on the class path and -Xcheck:jni (zelStartJvm), registers it with ZelJVM, and runs the tests.
//
// Extra JVM options can be given in the environment variable ZELISR_TEST_JVM_OPTIONS, separated
// by spaces (for example "-Xmx256m -verbose:jni").
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "ZelJVM.hpp"
#include "ZelJvmLauncher.hpp"
#include "ZelTestJvm.hpp"

#ifndef ZELISR_TEST_CLASSPATH
#error "ZELISR_TEST_CLASSPATH must be defined as the path of the test jar"
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);

    std::vector<std::string> options{"-Xcheck:jni"};
    // NOLINTNEXTLINE(concurrency-mt-unsafe): read before any other thread starts
    if (const char* extra = std::getenv("ZELISR_TEST_JVM_OPTIONS")) {
        std::istringstream words(extra);
        for (std::string word; words >> word;) options.push_back(word);
    }
    const ZelStartedJvm started = zelStartJvm(ZELISR_TEST_CLASSPATH, options);
    if (started.vm == nullptr) {
        std::fprintf(stderr, "%s (class path %s)\n", started.error.c_str(), ZELISR_TEST_CLASSPATH);
        return 1;
    }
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
