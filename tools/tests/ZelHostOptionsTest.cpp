/*
 * Checks how command-line arguments become ZelHostOptions, which arguments are refused and which
 * merely draw a warning, and how the Java classpath is chosen and checked. zelHostParseOptions
 * returns false and fills the error text on refusal; options it accepts can go on to
 * zelHostIgnoredOptions, which lists those without effect. Another test compares the manual page
 * with the help text and the command table, so a new option or command needs an entry there too.
 * No JVM is started here, as the one call that could do so stops at a missing jar.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ZelHostCommands.hpp"
#include "ZelHostJvm.hpp"
#include "ZelHostOptions.hpp"
#include "ZelTempDirectory.hpp"

namespace {

// An empty argument list is accepted and leaves the fields at their defaults. An empty script
// means that none was named, which is distinct from the script "-".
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
    // A value may follow as the next argument or after an equals sign. --jvm-option adds to a list
    // in the order given, so its two uses, one in each spelling, both survive. The bare run.zel at
    // the end becomes the script.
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

    // This needs options of its own, because --history and --no-history are refused when given
    // together.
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
    // Options may follow the script. A value is taken as it stands even if it starts with a
    // hyphen, so -7 is a container kind, while a lone "-" is a script and not an option. After
    // "--" nothing is read as an option, which lets a script be called --odd-name.zel.
    const std::vector<Case> cases = {
        {{"s.zel", "--container-kind", "0"}, "s.zel", 0},
        {{"--container-kind", "-7", "-"}, "-", -7},
        {{"--", "--odd-name.zel"}, "--odd-name.zel", 1},
        {{"-h"}, "", 1},
    };
    for (const Case& c : cases) {
        // Fresh options for each case keep values from leaking: the -7 of the second case would
        // otherwise still be there in the third, which expects the default 1.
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
    // An equals sign with nothing after it gives an empty value, which here replaces t.log instead
    // of being skipped. Repeats replace each other across spellings too: 3 and then 4 leaves 4. By
    // contrast, --jvm-option and -c collect their values.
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
    // Numbers must be read whole and fit: 3x is not taken as 3, and 99999999999 is refused because
    // it exceeds 2147483647, the largest 32-bit value. A bare --check fails since the default kind
    // is 1. In "ab\xC3(" the byte 0xC3 opens a two-byte sequence, but "(" is no continuation byte,
    // so the error points at 0xC3, at offset 2 after a and b. 0xFF can never occur in UTF-8, hence
    // offset 0.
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
        {{"--format", "yaml"}, "--format needs text or json, not 'yaml'"},
        {{"--echo", "--format=json"}, "--echo does not go with --format json"},
        {{"-c", "btdExists b", "run.zel"}, "-c does not go with a script ('run.zel')"},
        {{"-c"}, "option -c needs a value"},
        {{"--check", "--container-kind", "2", "run.zel"}, "--check runs no commands"},
        {{"--check", "--container-kind", "2", "-c", "listBTDs"}, "--check runs no commands"},
        {{"--check"}, "--check needs the JVM-backed registry"},
        // Refused as a script line is, with the offset of the first bad byte.
        {{"--broker-name", "ab\xC3("}, "--broker-name is not UTF-8: byte 0xC3 at byte offset 2"},
        {{"--broker-name=\xFF"}, "--broker-name is not UTF-8: byte 0xFF at byte offset 0"},
    };
    for (const Case& c : cases) {
        ZelHostOptions options;
        std::string error;
        EXPECT_FALSE(zelHostParseOptions(c.arguments, options, error)) << c.messagePart;
        // Only a part of the message is matched, so the wording around it may change; the printed
        // error shows what came back instead.
        EXPECT_NE(error.find(c.messagePart), std::string::npos) << "error: " << error;
    }
}

TEST(ZelHostOptionsTest, ReadsTheScriptingOptions) {
    // The literal is split because a hex escape takes in every hex digit that follows: without the
    // break, the c of "cke" would become part of \xBC.
    const std::string utf8Name = std::string("Br\xC3\xBC") + "cke";
    ZelHostOptions options;
    std::string error;
    ASSERT_TRUE(zelHostParseOptions({"-c", "createBTD b1 <b/>", "--echo", "--command=getBTD b1", "-c", "quit",
                                     "--version", "--broker-name", utf8Name},
                                    options, error))
        << error;
    // Each -c or --command holds one complete command line, kept unsplit with its spaces, and the
    // order of the arguments is the order of the list.
    EXPECT_EQ(options.commands, (std::vector<std::string>{"createBTD b1 <b/>", "getBTD b1", "quit"}));
    EXPECT_TRUE(options.echo);
    EXPECT_TRUE(options.version);
    EXPECT_FALSE(options.json);
    EXPECT_EQ(options.brokerName, utf8Name);

    // Separate options again, since --echo from the first parse is refused together with --format
    // json.
    ZelHostOptions json;
    ASSERT_TRUE(zelHostParseOptions({"--format", "json", "--check", "--container-kind=2"}, json, error))
        << error;
    EXPECT_TRUE(json.json);
    EXPECT_TRUE(json.check);
    EXPECT_FALSE(json.echo) << "no echo unless asked, whatever the input";
}

TEST(ZelHostOptionsTest, WarnsOfOptionsThatDoNothingForTheChosenRegistry) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> warnings;
    };
    // These combinations parse successfully and only draw warnings. The warnings come in a fixed
    // order, not that of the arguments: --jvm-option is given before --jvm in the first case but
    // reported after it. Kind 1 counts the same whether given or left at its default. The script
    // "-" draws no history warning, because it still means standard input.
    const std::vector<Case> cases = {
        {{"--classpath", "r.jar", "--jvm-option", "-Xmx64m", "--jvm", "/opt/jdk"},
         {"--classpath does nothing for the in-memory registry (--container-kind 1)",
          "--jvm does nothing for the in-memory registry (--container-kind 1)",
          "--jvm-option does nothing for the in-memory registry (--container-kind 1)"}},
        {{"--jvm-option=-Xcheck:jni", "--container-kind", "1"},
         {"--jvm-option does nothing for the in-memory registry (--container-kind 1)"}},
        {{"--classpath", "r.jar", "--jvm-option", "-Xmx64m", "--jvm=/opt/jdk", "--container-kind", "2"}, {}},
        {{"--trace-level", "3"}, {}},
        {{"--history", "h", "run.zel"},
         {"--history does nothing when the commands do not come from standard input"}},
        {{"--no-history", "-c", "btdExists b"},
         {"--no-history does nothing when the commands do not come from standard input"}},
        {{"--history", "h", "-"}, {}},
    };
    for (const Case& c : cases) {
        ZelHostOptions options;
        std::string error;
        ASSERT_TRUE(zelHostParseOptions(c.arguments, options, error)) << error;
        // Whole lists are compared, so an extra, missing or reordered warning fails the case.
        EXPECT_EQ(zelHostIgnoredOptions(options), c.warnings) << c.arguments.front();
    }
}

// The manual page keeps up with the program: every option that --help lists and every command.
TEST(ZelHostOptionsTest, TheManualPageNamesEveryOptionAndEveryCommand) {
    std::ifstream file(ZELISR_HOST_MANUAL_PAGE);
    // Stops the test at once if the page cannot be opened; otherwise every later search would fail
    // against empty text and hide the cause.
    ASSERT_TRUE(file) << ZELISR_HOST_MANUAL_PAGE;
    std::ostringstream content;
    content << file.rdbuf();
    // roff writes a hyphen as \-.
    const std::string manual = std::regex_replace(content.str(), std::regex(R"(\\-)"), "-");

    std::ostringstream help;
    zelHostWriteHelp(help, "");
    const std::string text = help.str();
    // The option itself, not a longer one it starts (--jvm in --jvm-option).
    const auto names = [&manual](const std::string& name) {
        // Tries each occurrence until one ends properly. Looking for --jvm, it finds the start of
        // --jvm-option, sees a hyphen next and moves on; --jvm followed by a space, comma, equals
        // sign or newline counts. The end of the page is treated as a newline.
        for (std::size_t at = manual.find(name); at != std::string::npos; at = manual.find(name, at + 1)) {
            const char next = at + name.size() < manual.size() ? manual[at + name.size()] : '\n';
            if (next == ' ' || next == '\n' || next == ',' || next == '=') return true;
        }
        return false;
    };
    std::size_t options = 0;
    // An option line in the help starts with exactly two spaces, then an optional short form, then
    // the long name. Group 1 is the short form with its comma and space, group 2 the long name
    // alone. Deeper indented text does not match.
    const std::regex option(R"(\n  (-[a-z], )?(--[a-z-]+))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator();
         ++it) {
        ++options;
        EXPECT_TRUE(names((*it)[2].str())) << "option " << (*it)[2].str();
        if ((*it)[1].matched) {
            // Group 1 reads like "-c, ", so its first two characters give the "-c" that the page
            // must set with .BR.
            EXPECT_NE(manual.find(".BR " + (*it)[1].str().substr(0, 2)), std::string::npos) << (*it)[1].str();
        }
    }
    // Without this lower limit, a changed help layout would match nothing and the loop would pass
    // without checking a single option.
    EXPECT_GE(options, 10U) << "the option list of --help was not found";
    for (const ZelHostCommand& command : zelHostCommands()) {
        // A command may be set with any of three roff macros. The space or newline after the name
        // keeps a longer command from standing in for a shorter one: getBTDNames does not satisfy
        // getBTD.
        EXPECT_TRUE(manual.find(std::string(".BI ") + command.name + " ") != std::string::npos ||
                    manual.find(std::string(".B ") + command.name + "\n") != std::string::npos ||
                    manual.find(std::string(".BR ") + command.name + " ") != std::string::npos)
            << "command " << command.name;
    }
}

TEST(ZelHostJvmTest, DefaultClasspathPrefersTheInstalledJar) {
    const ZelTempDirectory temp("zelisr-host-install-test");
    const std::filesystem::path& root = temp.path();
    std::filesystem::create_directories(root / "bin");
    // This is only a path, and no such file is created: the lookup works from where the program
    // would be installed.
    const std::filesystem::path executable = root / "bin" / "zelisr-host";

    // This has to come before the jar is written below, as it checks the fallback to a place
    // outside the temporary directory.
    EXPECT_EQ(zelHostDefaultClasspath(executable).find(root.u8string()), std::string::npos)
        << "without an installed jar the build tree's jar is the default";

    std::filesystem::create_directories(root / "share" / "zelisr");
    // The temporary stream closes at the end of the statement, so the jar exists for the next
    // call. Its content is no real archive, so the lookup must not depend on opening it as one.
    std::ofstream(root / "share" / "zelisr" / "zelisr-reference.jar") << "jar";
    // Comparing as paths ignores differences in separators, but not a leftover "bin/..", so the
    // returned classpath has to be normalized already.
    EXPECT_EQ(std::filesystem::path(zelHostDefaultClasspath(executable)),
              (root / "share" / "zelisr" / "zelisr-reference.jar").lexically_normal());
}

TEST(ZelHostJvmTest, MissingClasspathEntryIsReportedBeforeAnyJvmStarts) {
    std::string error;
    // A null result together with a message naming the entry shows that the classpath is checked
    // first, without the cost of a JVM start.
    EXPECT_EQ(zelHostStartJvm("/nonexistent/zelisr/missing.jar", {}, {}, error), nullptr);
    EXPECT_NE(error.find("'/nonexistent/zelisr/missing.jar' does not exist"), std::string::npos) << error;
}

}  // namespace
