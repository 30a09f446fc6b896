#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ZelHostJvm.hpp"
#include "ZelHostOptions.hpp"
#include "ZelTempDirectory.hpp"

namespace {

TEST(ZelHostOptionsTest, DefaultsStandForTheInMemoryRegistryOnStandardInput) {
    ZelHostOptions options;
    std::string error;
    ASSERT_TRUE(zelHostParseOptions({}, options, error)) << error;
    EXPECT_EQ(options.containerKind, 1);
    EXPECT_EQ(options.brokerName, "zelisr-host");
    EXPECT_EQ(options.traceLevel, 0);
    EXPECT_TRUE(options.traceFile.empty());
    EXPECT_TRUE(options.classpath.empty());
    EXPECT_TRUE(options.jvmOptions.empty());
    EXPECT_TRUE(options.jvm.empty());
    EXPECT_FALSE(options.verbose);
    EXPECT_FALSE(options.help);
    EXPECT_TRUE(options.script.empty());
}

TEST(ZelHostOptionsTest, ReadsEveryOptionInBothSpellings) {
    ZelHostOptions options;
    std::string error;
    ASSERT_TRUE(zelHostParseOptions(
        {"--container-kind", "2", "--broker-name=b1", "--trace-level", "4", "--trace-file", "t.log",
         "--classpath=a.jar:b.jar", "--jvm-option", "-Xcheck:jni", "--jvm-option=-Xmx64m", "--jvm",
         "/opt/jdk", "--verbose", "--history=h.txt", "run.zel"},
        options, error))
        << error;
    EXPECT_EQ(options.containerKind, 2);
    EXPECT_EQ(options.brokerName, "b1");
    EXPECT_EQ(options.traceLevel, 4);
    EXPECT_EQ(options.traceFile, "t.log");
    EXPECT_EQ(options.classpath, "a.jar:b.jar");
    EXPECT_EQ(options.jvmOptions, (std::vector<std::string>{"-Xcheck:jni", "-Xmx64m"}));
    EXPECT_EQ(options.jvm, "/opt/jdk");
    EXPECT_TRUE(options.verbose);
    EXPECT_EQ(options.historyFile, "h.txt");
    EXPECT_EQ(options.script, "run.zel");

    ZelHostOptions noHistory;
    ASSERT_TRUE(zelHostParseOptions({"--no-history"}, noHistory, error)) << error;
    EXPECT_TRUE(noHistory.noHistory);
}

TEST(ZelHostOptionsTest, ScriptPositions) {
    struct Case {
        std::vector<std::string> arguments;
        std::string script;
        std::int32_t containerKind;
    };
    const std::vector<Case> cases = {
        {{"s.zel", "--container-kind", "0"}, "s.zel", 0},
        {{"--container-kind", "-7", "-"}, "-", -7},
        {{"--", "--odd-name.zel"}, "--odd-name.zel", 1},
        {{"-h"}, "", 1},
    };
    for (const Case& c : cases) {
        ZelHostOptions options;
        std::string error;
        ASSERT_TRUE(zelHostParseOptions(c.arguments, options, error)) << error;
        EXPECT_EQ(options.script, c.script);
        EXPECT_EQ(options.containerKind, c.containerKind);
    }
}

TEST(ZelHostOptionsTest, AnEmptyInlineValueIsAValueAndTheLastRepeatWins) {
    ZelHostOptions options;
    std::string error;
    ASSERT_TRUE(zelHostParseOptions(
        {"--trace-file=t.log", "--trace-file=", "--container-kind", "3", "--container-kind=4"}, options,
        error))
        << error;
    EXPECT_EQ(options.traceFile, "") << "an empty --trace-file= goes back to standard error";
    EXPECT_EQ(options.containerKind, 4);
}

TEST(ZelHostOptionsTest, RejectsWhatItCannotRead) {
    struct Case {
        std::vector<std::string> arguments;
        const char* messagePart;
    };
    const std::vector<Case> cases = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--container-kind"}, "--container-kind needs a value"},
        {{"--container-kind", "two"}, "not 'two'"},
        {{"--container-kind", "99999999999"}, "not '99999999999'"},
        {{"--trace-level", "-1"}, "0 or more"},
        {{"--trace-level=3x"}, "not '3x'"},
        {{"--classpath="}, "non-empty"},
        {{"--jvm="}, "--jvm needs a non-empty value"},
        {{"--jvm"}, "--jvm needs a value"},
        {{"--help=yes"}, "takes no value"},
        {{"--history="}, "--history needs a non-empty value"},
        {{"--no-history=yes"}, "takes no value"},
        {{"--history", "h.txt", "--no-history"}, "--history and --no-history cannot be given together"},
        {{"a.zel", "b.zel"}, "more than one script"},
    };
    for (const Case& c : cases) {
        ZelHostOptions options;
        std::string error;
        EXPECT_FALSE(zelHostParseOptions(c.arguments, options, error)) << c.messagePart;
        EXPECT_NE(error.find(c.messagePart), std::string::npos) << "error: " << error;
    }
}

TEST(ZelHostJvmTest, DefaultClasspathPrefersTheInstalledJar) {
    const ZelTempDirectory temp("zelisr-host-install-test");
    const std::filesystem::path& root = temp.path();
    std::filesystem::create_directories(root / "bin");
    const std::filesystem::path executable = root / "bin" / "zelisr-host";

    EXPECT_EQ(zelHostDefaultClasspath(executable).find(root.u8string()), std::string::npos)
        << "without an installed jar the build tree's jar is the default";

    std::filesystem::create_directories(root / "share" / "zelisr");
    std::ofstream(root / "share" / "zelisr" / "zelisr-reference.jar") << "jar";
    EXPECT_EQ(std::filesystem::path(zelHostDefaultClasspath(executable)),
              (root / "share" / "zelisr" / "zelisr-reference.jar").lexically_normal());
}

TEST(ZelHostJvmTest, MissingClasspathEntryIsReportedBeforeAnyJvmStarts) {
    std::string error;
    EXPECT_EQ(zelHostStartJvm("/nonexistent/zelisr/missing.jar", {}, {}, error), nullptr);
    EXPECT_NE(error.find("'/nonexistent/zelisr/missing.jar' does not exist"), std::string::npos) << error;
}

}  // namespace
