// The main of zelisr_host_jvm_tests: starts the one JVM of the process (-Xcheck:jni, the jar the
// build names) the way zelisr-host does, then runs the tests.
#include <gtest/gtest.h>

#include <cstdio>

#include "ZelJvmLauncher.hpp"
#include "jni/ZelJVM.hpp"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const ZelStartedJvm jvm = zelStartJvm(ZELISR_HOST_TEST_CLASSPATH, {"-Xcheck:jni"});
    if (jvm.vm == nullptr) {
        std::fprintf(stderr, "zelisr_host_jvm_tests: %s\n", jvm.error.c_str());
        return 1;
    }
    ZelJVM::setJavaVM(jvm.vm);
    return RUN_ALL_TESTS();
}
