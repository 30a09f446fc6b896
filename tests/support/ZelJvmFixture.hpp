// The fixture of the JVM suites (ZelTestJvm.hpp: the process's one JVM): each test on the main
// thread's environment, in a local frame of its own when asked for one, with the scripted Java
// side reset before and after when the suite's jar has it; a Java exception left pending fails the
// test and is cleared. ZelJvmAdapterFixture.hpp adds the process-wide JVM-backed adapter.
//
// A suite names what it needs in its fixture's constructor:
//   class MyTest : public ZelJvmFixture { protected: MyTest() : ZelJvmFixture({64, true}) {} };
#pragma once

#include <gtest/gtest.h>
#include <jni.h>

#include "ZelTestJvm.hpp"

// What a suite's tests need around them.
struct ZelJvmFixtureOptions {
    jint frame = 0;       // the capacity of the test's own local frame; 0: none
    bool script = false;  // the jar is a scripted one: Script.reset() before and after
};

class ZelJvmFixture : public ::testing::Test {
protected:
    using Options = ZelJvmFixtureOptions;

    explicit ZelJvmFixture(Options options = {}) : iOptions(options) {}

    void SetUp() override {
        iEnv = zelTestEnv();
        if (iOptions.script) ZelScript::reset();
        if (iOptions.frame > 0) {
            ASSERT_EQ(iEnv->PushLocalFrame(iOptions.frame), JNI_OK);
            iPushed = true;
        }
    }
    void TearDown() override {
        EXPECT_FALSE(iEnv->ExceptionCheck()) << "a Java exception was left pending";
        zelTakeJavaException(iEnv);
        if (iOptions.script) ZelScript::reset();
        if (iPushed) iEnv->PopLocalFrame(nullptr);
        iPushed = false;
    }

    const Options& options() const { return iOptions; }

    JNIEnv* iEnv = nullptr;  // the main thread's environment

private:
    Options iOptions;
    bool iPushed = false;
};
