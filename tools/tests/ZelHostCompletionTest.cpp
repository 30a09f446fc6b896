// What Tab offers, without a terminal: the completer against a registry that allows only what a
// completion may do (a strict mock: any call not expected fails the test), and the history path
// that the options and the home directory give.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "ZelCaptureSink.hpp"
#include "ZelHostCommands.hpp"
#include "ZelHostCompletion.hpp"
#include "ZelHostLineEditor.hpp"
#include "ZelHostMockAdapter.hpp"
#include "ZelHostOptions.hpp"
#include "ZelISRAdapterStub.hpp"
#include "ZelTestText.hpp"
#include "ZelWstring.hpp"

namespace {

using ::testing::_;
using ::testing::ElementsAre;
using ::testing::Return;
using ::testing::StrictMock;
using ::testing::Throw;
using zeltest::Strings;
using zeltest::wide;

std::vector<std::string> commandNames(const std::string& prefix) {
    std::vector<std::string> names;
    for (const ZelHostCommand& command : zelHostCommands()) {
        if (std::string(command.name).compare(0, prefix.size(), prefix) == 0)
            names.emplace_back(command.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Lines whose completion the registry has no part in: none of these may call it.
TEST(ZelHostCompletionTest, CommandNamesAndLinesWithNothingToComplete) {
    struct Case {
        std::string text;
        std::size_t wordStart;
        std::string replacement;
        std::vector<std::string> candidates;
    };
    const std::vector<Case> cases = {
        {"", 0, "", commandNames("")},
        {"getBTDN", 0, "getBTDNames ", {"getBTDNames"}},
        {"getB", 0, "getBTD", {"getBTD", "getBTDNames"}},
        {"getBTD", 0, "getBTD", {"getBTD", "getBTDNames"}},
        {"  help get", 7, "get", commandNames("get")},
        {"help qu", 5, "quit ", {"quit"}},
        {"zzz", 0, "zzz", {}},
        {"getbtd", 0, "getbtd", {}},
        // What no Tab can go further with: an argument of a command that takes none there, a
        // record that does not exist yet, an @file, a closed quoted string, a comment.
        {"listBTDs ", 9, "", {}},
        {"help getBTD ", 12, "", {}},
        {"createBTD o", 10, "o", {}},
        {"getBTD orders ", 14, "", {}},
        {"getBTD @or", 7, "@or", {}},
        {"getBTD \"orders\"", 7, "\"orders\"", {}},
        {"# getB", 2, "getB", {}},
        {"getBTD \"a\"b c", 12, "c", {}},
    };
    StrictMock<MockAdapter> registry;
    ZelHostCompleter completer(registry);
    for (const Case& c : cases) {
        const ZelHostCompletionResult result = completer.complete(c.text);
        EXPECT_EQ(result.wordStart, c.wordStart) << c.text;
        EXPECT_EQ(result.replacement, c.replacement) << c.text;
        EXPECT_EQ(result.candidates, c.candidates) << c.text;
        EXPECT_EQ(result.omitted, 0U) << c.text;
    }
}

// Every command that reads, replaces or deletes a BTD completes its name with one listing.
TEST(ZelHostCompletionTest, BTDNamesComeFromOneListingOfTheRegistry) {
    for (const char* command : {"getBTD", "updateBTD", "deleteBTD", "btdExists"}) {
        StrictMock<MockAdapter> registry;
        EXPECT_CALL(registry, getBTDNames(_))
            .WillOnce(Return(wide(Strings{"orders", "invoices", "ordinals"})));
        ZelHostCompleter completer(registry);
        const std::string line = std::string(command) + " ordi";
        const ZelHostCompletionResult result = completer.complete(line);
        EXPECT_EQ(result.wordStart, line.size() - 4) << command;
        EXPECT_EQ(result.replacement, "ordinals ") << command;
    }

    StrictMock<MockAdapter> registry;
    EXPECT_CALL(registry, getBTDNames(_)).WillOnce(Return(wide(Strings{"orders", "invoices", "ordinals"})));
    ZelHostCompleter completer(registry);
    const ZelHostCompletionResult result = completer.complete("getBTD or");
    EXPECT_EQ(result.replacement, "ord");
    EXPECT_THAT(result.candidates, ElementsAre("orders", "ordinals"));
}

// A name that would not read back as one word is completed in quotes, and completion goes on
// inside a quoted string that is not closed yet.
TEST(ZelHostCompletionTest, NamesThatNeedQuotesAreCompletedInQuotes) {
    struct Case {
        std::string word;
        std::string replacement;
    };
    const std::vector<Case> cases = {
        {"m", "\"my o"},               // the candidates agree up to a blank
        {"\"my or", "\"my order\" "},  // one candidate left
        {"\"", "\""},                  // they agree on nothing more
        {"g", "\"grüße\\n\" "},
        {"\"say \\\"", "\"say \\\"hi\\\"\" "},
        {"\"@", "\"@at\" "},
    };
    for (const Case& c : cases) {
        StrictMock<MockAdapter> registry;
        EXPECT_CALL(registry, getBTDNames(_))
            .WillOnce(Return(wide(Strings{"my order", "my offer", "grüße\n", "say \"hi\"", "@at"})));
        ZelHostCompleter completer(registry);
        EXPECT_EQ(completer.complete("getBTD " + c.word).replacement, c.replacement) << c.word;
    }
}

// Policy types are those the lines noted have named, and the one the registry always knows; the
// names of a type come from one listing of that type.
TEST(ZelHostCompletionTest, PolicyTypesFromTheLinesNotedThenNamesOfThatType) {
    StrictMock<MockAdapter> registry;
    ZelHostCompleter completer(registry);
    for (const char* line : {"createPolicy SecurityProfile p1 <p/>", "getPolicy \"Rate Limit\" r1",
                             "  deletePolicy Audit a1", "getPolicyNames Schedule",
                             // These name no type.
                             "getBTD NotAType", "createPolicy @types.txt n c", "createPolicy \"Unclosed n c",
                             "# createPolicy Commented n c", "createPolicy \xFF\xFE n c", "createPolicy"}) {
        completer.noteLine(line);
    }
    EXPECT_THAT(
        completer.complete("getPolicy ").candidates,
        ElementsAre("Audit", "BusinessTransactionDefinition", "Rate Limit", "Schedule", "SecurityProfile"));
    EXPECT_EQ(completer.complete("updatePolicy Ra").replacement, "\"Rate Limit\" ");
    EXPECT_EQ(completer.complete("createPolicy Bus").replacement, "BusinessTransactionDefinition ");
    EXPECT_EQ(completer.complete("getPolicyNames Sc").replacement, "Schedule ");

    for (const char* command : {"updatePolicy", "policyExists", "getPolicy", "deletePolicy"}) {
        EXPECT_CALL(registry, getPolicyNames(ZelWstring(L"Rate Limit"), _))
            .WillOnce(Return(wide(Strings{"r1", "r2"})));
        const ZelHostCompletionResult result = completer.complete(std::string(command) + " \"Rate Limit\" ");
        EXPECT_THAT(result.candidates, ElementsAre("r1", "r2")) << command;
    }
    // A name is not completed where a policy is made, nor after the last argument.
    EXPECT_TRUE(completer.complete("createPolicy SecurityProfile ").candidates.empty());
    EXPECT_TRUE(completer.complete("getPolicyNames SecurityProfile ").candidates.empty());
    EXPECT_TRUE(completer.complete("getPolicy SecurityProfile p1 ").candidates.empty());
}

// However many names the registry holds, a completion keeps the limit and counts the rest; and a
// registry that fails offers nothing and throws nothing.
TEST(ZelHostCompletionTest, OneListingACompletionAtMostTheLimitAndFailuresAreSilent) {
    std::vector<std::string> many;
    many.reserve(500);
    for (int i = 0; i < 500; ++i) many.push_back("b" + std::to_string(1000 + i));
    StrictMock<MockAdapter> registry;
    ZelHostCompleter completer(registry, 10);
    EXPECT_CALL(registry, getBTDNames(_)).WillOnce(Return(wide(many)));
    ZelHostCompletionResult result = completer.complete("getBTD b");
    EXPECT_EQ(result.candidates.size(), 10U);
    EXPECT_EQ(result.candidates.front(), "b1000");
    EXPECT_EQ(result.omitted, 490U);
    EXPECT_EQ(result.replacement, "b1") << "the prefix is common to all names, not only to those kept";

    EXPECT_CALL(registry, getBTDNames(_)).WillOnce(Throw(std::runtime_error("the registry is down")));
    EXPECT_NO_THROW(result = completer.complete("getBTD b"));
    EXPECT_TRUE(result.candidates.empty());
    EXPECT_EQ(result.replacement, "b");

    completer.noteLine("getPolicy T p");
    EXPECT_CALL(registry, getPolicyNames(_, _)).WillOnce(Throw(42));
    EXPECT_NO_THROW(result = completer.complete("getPolicy T p"));
    EXPECT_TRUE(result.candidates.empty());
}

// The in-memory registry traces its listings at level 3: a completion's listing leaves no record,
// and the sink in place before it gets the records of what follows.
TEST(ZelHostCompletionTest, TheListingOfACompletionLeavesNoTraceRecord) {
    ZelISRAdapterStub registry;
    ZelWstring uri;
    registry.createBTD(L"orders", L"<o/>", uri);
    ZelHostCompleter completer(registry);
    const ZelCaptureSink sink(3);
    EXPECT_EQ(completer.complete("getBTD o").replacement, "orders ");
    EXPECT_TRUE(sink.records().empty()) << sink.lines().front();
    ZelWstring names;
    registry.getBTDNames(names);
    EXPECT_FALSE(sink.recordsOf("ZelISRAdapterStub::getBTDNames").empty());
}

TEST(ZelHostCompletionTest, CandidatesAreListedInColumnsThatFitTheWidth) {
    EXPECT_EQ(
        zelHostFormatCandidates({"getBTD", "getBTDNames", "getPolicy", "getPolicyNames", "quit"}, 0, 40),
        "getBTD          getBTDNames\n"
        "getPolicy       getPolicyNames\n"
        "quit\n");
    // Characters, not bytes, make the columns; a name wider than the line stands alone.
    EXPECT_EQ(zelHostFormatCandidates({"größe", "grün", "a"}, 0, 14), "größe  grün\na\n");
    EXPECT_EQ(zelHostFormatCandidates({"a-very-long-name", "b"}, 3, 10), "a-very-long-name\nb\n(3 more)\n");
}

TEST(ZelHostCompletionTest, TheHistoryFileComesFromTheOptionsOrTheHomeDirectory) {
    ZelHostOptions defaults;
    ZelHostOptions named;
    named.historyFile = "/tmp/h";
    ZelHostOptions none;
    none.noHistory = true;
    EXPECT_EQ(zelHostHistoryPath(defaults, "/home/eng"),
              std::filesystem::path("/home/eng") / ".zelisr_history");
    EXPECT_EQ(zelHostHistoryPath(named, "/home/eng"), std::filesystem::path("/tmp/h"));
    EXPECT_EQ(zelHostHistoryPath(none, "/home/eng"), std::filesystem::path());
    EXPECT_EQ(zelHostHistoryPath(defaults, ""), std::filesystem::path());
    EXPECT_EQ(zelHostHistoryPath(defaults, nullptr), std::filesystem::path());
}

}  // namespace
