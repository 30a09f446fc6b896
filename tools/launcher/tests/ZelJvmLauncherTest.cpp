// zelLoadJvm: the places it tries and what it says when none loads. zelStartJvm: the class path
// check that runs before any JVM starts, the one JVM of the process with its class path and
// options in order, and a second start; in a process of its own, a start that the JVM refuses.
#include <gtest/gtest.h>
#include <jni.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ZelJvmLauncher.hpp"
#include "ZelJvmLoader.hpp"

#ifndef ZELISR_LAUNCHER_TEST_DIR
#error "ZELISR_LAUNCHER_TEST_DIR must name an existing directory"
#endif

namespace {

const std::string kDir = ZELISR_LAUNCHER_TEST_DIR;

std::string systemProperty(JNIEnv* env, const char* name) {
    jclass system = env->FindClass("java/lang/System");
    if (system == nullptr) return "<no java.lang.System>";
    jmethodID getProperty =
        env->GetStaticMethodID(system, "getProperty", "(Ljava/lang/String;)Ljava/lang/String;");
    jstring key = env->NewStringUTF(name);
    auto value = static_cast<jstring>(env->CallStaticObjectMethod(system, getProperty, key));
    std::string text = "<null>";
    if (value != nullptr) {
        const char* chars = env->GetStringUTFChars(value, nullptr);
        text = chars;
        env->ReleaseStringUTFChars(value, chars);
        env->DeleteLocalRef(value);
    }
    env->DeleteLocalRef(key);
    env->DeleteLocalRef(system);
    return text;
}

// A JVM that cannot be loaded names every file tried and the reason; the JVM of the build loads
// by its Java home, and by its library file. (JAVA_HOME is set here, before any JVM starts.)
TEST(ZelJvmLauncherTest, LoaderTriesTheNamedJvmThenJavaHomeThenTheBuildsJdk) {
    const std::string built = zelBuildJavaHome();
    ASSERT_FALSE(built.empty());
    const std::string library = built + "/lib/server/libjvm.so";
    const std::string source = kDir + "/ZelJvmLoader.cpp";
    struct Case {
        std::string where;
        const char* javaHome;  // null: unset
        std::string loaded;    // empty: nothing loads
        std::string error;
    };
    const std::vector<Case> cases = {
        {"/nonexistent/jdk", nullptr, "", "cannot load the JVM: tried /nonexistent/jdk (no such file)"},
        {kDir, nullptr, "", "cannot load the JVM: tried " + kDir + "/lib/server/libjvm.so (no such file)"},
        {source, nullptr, "", "cannot load the JVM: tried " + source + " ("},
        {"", "/nonexistent/home", library, ""},
        {"", nullptr, library, ""},
        {built, "/nonexistent/home", library, ""},
        {library, nullptr, library, ""},
    };
    for (const Case& c : cases) {
        // NOLINTBEGIN(concurrency-mt-unsafe): no other thread runs yet
        if (c.javaHome != nullptr) {
            setenv("JAVA_HOME", c.javaHome, 1);
        } else {
            unsetenv("JAVA_HOME");
        }
        // NOLINTEND(concurrency-mt-unsafe)
        const ZelLoadedJvm loaded = zelLoadJvm(c.where);
        EXPECT_EQ(loaded.library, c.loaded) << c.where;
        EXPECT_EQ(loaded.createJavaVM != nullptr, !c.loaded.empty()) << c.where;
        EXPECT_EQ(loaded.error.substr(0, c.error.size()), c.error) << c.where;
    }
    unsetenv("JAVA_HOME");  // NOLINT(concurrency-mt-unsafe): no other thread runs yet
}

// Empty entries and wildcards are not checked; the first entry that is missing is named, and
// no JVM starts (the start below would fail if one had).
TEST(ZelJvmLauncherTest, MissingClassPathEntryIsNamedBeforeAnyJvmStarts) {
    struct Case {
        std::string classPath;
        std::string missing;
    };
    const std::string nowhere = "/nonexistent/zelisr/";
    const std::vector<Case> cases = {
        {nowhere + "a.jar", nowhere + "a.jar"},
        {kDir + "::" + nowhere + "lib/*:" + nowhere + "b.jar", nowhere + "b.jar"},
        {":" + nowhere + "first.jar:" + nowhere + "second.jar:", nowhere + "first.jar"},
    };
    for (const Case& c : cases) {
        const ZelStartedJvm started = zelStartJvm(c.classPath, {});
        EXPECT_EQ(started.vm, nullptr) << c.classPath;
        EXPECT_EQ(started.env, nullptr) << c.classPath;
        EXPECT_EQ(started.error, "class path entry '" + c.missing + "' does not exist") << c.classPath;
    }
}

// In a process of its own (CTest runs this case alone): after a JVM that failed to start, a later
// start in the same process comes up without its class path.
TEST(ZelJvmLauncherRefusedTest, AnUnknownOptionComesBackAsText) {
    const ZelStartedJvm refused = zelStartJvm(kDir, {"-Xzelisr-no-such-option"});
    EXPECT_EQ(refused.vm, nullptr);
    EXPECT_EQ(refused.env, nullptr);
    EXPECT_EQ(refused.error.rfind("cannot start the JVM: JNI_CreateJavaVM returned ", 0), 0u)
        << refused.error;
}

TEST(ZelJvmLauncherTest, StartsOnceWithTheClassPathAndTheOptionsInOrder) {
    const std::string classPath = kDir + ":" + kDir + "/tests";
    const ZelStartedJvm started =
        zelStartJvm(classPath, {"-Dzelisr.launcher=first", "-Dzelisr.launcher=second"});
    ASSERT_NE(started.vm, nullptr) << started.error;
    ASSERT_NE(started.env, nullptr);
    EXPECT_TRUE(started.error.empty()) << started.error;

    // The environment is the calling thread's.
    JNIEnv* own = nullptr;
    ASSERT_EQ(started.vm->GetEnv(reinterpret_cast<void**>(&own), JNI_VERSION_1_8), JNI_OK);
    EXPECT_EQ(own, started.env);
    EXPECT_EQ(systemProperty(started.env, "java.class.path"), classPath);
    EXPECT_EQ(systemProperty(started.env, "zelisr.launcher"), "second") << "options go to the JVM in order";

    const ZelStartedJvm second = zelStartJvm(kDir, {});
    EXPECT_EQ(second.vm, nullptr);
    EXPECT_EQ(second.error, "cannot start the JVM: JNI_CreateJavaVM returned " + std::to_string(JNI_EEXIST) +
                                " (a JVM already exists in this process)");
}

}  // namespace
