// main() of every JVM test executable: creates the process's one JVM with the executable's jar
// on the class path and -Xcheck:jni, registers it with ZelJVM, and runs the tests.
//
// Extra JVM options can be given in the environment variable ZELISR_TEST_JVM_OPTIONS, separated
// by spaces (for example "-Xmx256m -verbose:jni").
#include <gtest/gtest.h>
#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "ZelJVM.hpp"
#include "ZelTestJvm.hpp"

#ifndef ZELISR_TEST_CLASSPATH
#error "ZELISR_TEST_CLASSPATH must be defined as the path of the test jar"
#endif

#ifdef JNI_VERSION_10
constexpr jint kJniVersion = JNI_VERSION_10;
#else
constexpr jint kJniVersion = JNI_VERSION_1_8;
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);

    std::vector<std::string> settings{std::string("-Djava.class.path=") + ZELISR_TEST_CLASSPATH,
                                      "-Xcheck:jni"};
    if (const char* extra = std::getenv("ZELISR_TEST_JVM_OPTIONS")) {
        std::istringstream words(extra);
        for (std::string word; words >> word;) settings.push_back(word);
    }
    std::vector<JavaVMOption> options(settings.size());
    for (std::size_t i = 0; i < settings.size(); ++i) {
        options[i].optionString = const_cast<char*>(settings[i].c_str());
        options[i].extraInfo = nullptr;
    }
    JavaVMInitArgs args;
    args.version = kJniVersion;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    args.ignoreUnrecognized = JNI_FALSE;

    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    const jint rc = JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args);
    if (rc != JNI_OK) {
        std::fprintf(stderr, "JNI_CreateJavaVM failed (%d) with class path %s\n", static_cast<int>(rc),
                     ZELISR_TEST_CLASSPATH);
        return 1;
    }
    zelTestSetJvm(vm, ZELISR_TEST_CLASSPATH);
    ZelJVM::setJavaVM(vm);

    const int result = RUN_ALL_TESTS();
    std::fflush(stdout);
    std::fflush(stderr);
    // No DestroyJavaVM: it waits for every non-daemon Java thread, so a test that leaves one
    // behind would hang the run instead of failing it, and statics that hold global references
    // (a catalogue lives until the process ends) would outlive the JVM. The process ends with
    // the JVM in place, as it does in the broker.
    return result;
}
