/*
 * Runs scripts of host commands through ZelHostExecutor and checks what comes out: JSON records,
 * plain text split between output and error stream, and the help texts. Most tests use the
 * in-memory registry, which the fixture empties first; a strict mock supplies the failures whose
 * kind has to be controlled. The commands of a script share one registry and run in order, so what
 * an earlier line creates or deletes decides what a later one must report. The scripts with
 * failing commands are expected to run on and end with status 1.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ZelCommonStartParameters.hpp"
#include "ZelException.hpp"
#include "ZelHostCommands.hpp"
#include "ZelHostExecutor.hpp"
#include "ZelHostInMemoryFixture.hpp"
#include "ZelHostJsonSupport.hpp"
#include "ZelHostMockAdapter.hpp"
#include "ZelISRAdapter.hpp"
#include "ZelISRAdapterStub.hpp"
#include "ZelMessageNumbers.hpp"
#include "ZelTestText.hpp"

namespace {

using nlohmann::json;
using ::testing::Return;
using ::testing::StrictMock;
using ::testing::Throw;
using zeltest::wide;

// Scripting output (results, errors, JSON) on the in-memory registry.
class ZelHostScriptingTest : public ZelHostInMemoryTest {};

// Kept as text because the records carry message numbers as strings. The first is expected when a
// policy is created twice, the second when a BTD that is not there is read or deleted.
constexpr const char* kStoreFailure = "0xC0000841";
constexpr const char* kBtdMissing = "0xC0000840";

TEST_F(ZelHostScriptingTest, JsonRecordsOfEveryResultKindOnTheInMemoryRegistry) {
    // The order matters: b1 is created first, is used by the reads, the list and the stats, and is
    // deleted near the end, where a second delete must fail. The helper also compares each
    // record's line with the case's position.
    const std::vector<ZelHostJsonCase> cases = {
        // string
        {"createBTD b1 \"<b a='1'/>\"", "string", nullptr, nullptr,
         [](const json& r) {
             EXPECT_EQ(r.at("command"), "createBTD");
             // The double quotes only group the argument and are gone from the record, while the
             // single quotes inside it stay.
             EXPECT_EQ(r.at("arguments"), json({"b1", "<b a='1'/>"}));
             EXPECT_EQ(r.at("result").at("uri"), "/apiv1/business/businesstransactions/b1");
         }},
        {"getBTD b1", "string", nullptr, nullptr,
         [](const json& r) {
             EXPECT_EQ(r.at("result").at("content"), "<b a='1'/>");
             EXPECT_EQ(r.at("result").at("uri"), "/apiv1/business/businesstransactions/b1");
         }},
        {"getBTD nope", nullptr, "recoverable", kBtdMissing,
         [](const json& r) {
             EXPECT_EQ(r.at("error").at("function"), "ZelISRAdapterStub::getBTD");
             // Only the last insert is pinned to the name asked for; others may come before it.
             EXPECT_EQ(r.at("error").at("inserts").back(), "nope");
             // The shared helper checks that a success has no error, but not that a failure has no
             // result, so that is checked here.
             EXPECT_FALSE(r.contains("result"));
         }},
        {"createPolicy T p1 <p/>", "string", nullptr, nullptr, {}},
        {"createPolicy T p1 <p/>", nullptr, "recoverable", kStoreFailure, {}},
        // bool
        {"btdExists b1", "bool", nullptr, nullptr,
         [](const json& r) { EXPECT_EQ(r.at("result").at("value"), true); }},
        {"policyExists T nope", "bool", nullptr, nullptr,
         [](const json& r) { EXPECT_EQ(r.at("result").at("value"), false); }},
        {"btdExists", nullptr, "usage", nullptr,
         [](const json& r) {
             EXPECT_NE(r.at("error").at("message").get<std::string>().find("usage: btdExists name"),
                       std::string::npos);
         }},
        // list
        {"getBTDNames", "list", nullptr, nullptr,
         [](const json& r) {
             // The braces build an array of one string, so a single name must still come as a list
             // in items, while names is plain text.
             EXPECT_EQ(r.at("result").at("items"), json({"b1"}));
             EXPECT_EQ(r.at("result").at("names"), "b1");
         }},
        {"listBTDs extra", nullptr, "usage", nullptr, {}},
        // services: the in-memory registry keeps none
        {"getServices", "services", nullptr, nullptr,
         [](const json& r) { EXPECT_EQ(r.at("result").at("services"), json::array()); }},
        {"getService s1", "services", nullptr, nullptr,
         [](const json& r) {
             // A service that is not found is no failure: the command succeeds and says so with
             // found and an empty list.
             EXPECT_EQ(r.at("result").at("found"), false);
             EXPECT_EQ(r.at("result").at("services"), json::array());
         }},
        // stats: the getBTD calls above, one found and one missing
        {"stats", "stats", nullptr, nullptr,
         [](const json& r) {
             const json& stats = r.at("result").at("stats");
             // Without this flag the test would pass when the stats hold no entry for getBTD at
             // all, since the loop would skip everything.
             bool seen = false;
             for (const json& op : stats.at("operations")) {
                 if (op.at("registry") != "inMemory" || op.at("operation") != "getBTD") continue;
                 seen = true;
                 // Lower bounds, so that further getBTD calls counted in the same process do no
                 // harm; this script alone adds one success and one failure.
                 EXPECT_GE(op.at("successes").get<int>(), 1);
                 EXPECT_GE(op.at("failures").at("store").get<int>(), 1);
                 EXPECT_EQ(op.at("failures").at("knownJava"), 0);
                 // Both calls have returned before stats runs, so none may still be counted as
                 // running.
                 EXPECT_EQ(op.at("inFlight"), 0);
             }
             EXPECT_TRUE(seen) << stats.dump();
             EXPECT_TRUE(stats.at("process").contains("threadsAttached"));
         }},
        {"getService", nullptr, "usage", nullptr, {}},
        // none
        {"deleteBTD b1", "none", nullptr, nullptr, {}},
        {"deleteBTD b1", nullptr, "recoverable", kBtdMissing, {}},
        {"setRepositoryDetails https://repo user \"pass word\" true store main 7", "none", nullptr, nullptr,
         [](const json& r) {
             // Masking goes by position: the fourth and seventh arguments stay readable and the
             // other five are hidden.
             EXPECT_EQ(r.at("arguments"),
                       json({"<masked>", "<masked>", "<masked>", "true", "<masked>", "<masked>", "7"}));
             // Searches the whole record, so the password may not turn up in the result or another
             // field either.
             EXPECT_EQ(r.dump().find("pass word"), std::string::npos);
         }},
        {"setRepositoryDetails https://repo user secret maybe store main 7", nullptr, "usage", nullptr,
         [](const json& r) { EXPECT_EQ(r.dump().find("secret"), std::string::npos); }},
        // the host's own, and lines that cannot run
        {"help createBTD", "text", nullptr, nullptr,
         [](const json& r) {
             EXPECT_NE(r.at("result").at("text").get<std::string>().find("example:"), std::string::npos);
         }},
        {"frobnicate a", nullptr, "usage", nullptr,
         [](const json& r) {
             EXPECT_EQ(r.at("command"), "frobnicate");
             EXPECT_EQ(r.at("arguments"), json({"a"}));
         }},
        {"createBTD b2 @no/such/file.xml", nullptr, "input", nullptr,
         [](const json& r) {
             // The argument stays as it was typed, since there is no file content to take its
             // place.
             EXPECT_EQ(r.at("arguments"), json({"b2", "@no/such/file.xml"}));
         }},
        {"btdExists \xFF", nullptr, "input", nullptr,
         [](const json& r) {
             // The bad byte follows "btdExists ", which is 10 bytes long, hence offset 10. The
             // command is null even though its name is readable, because the line as a whole is
             // refused.
             EXPECT_TRUE(r.at("command").is_null());
             EXPECT_NE(r.at("error").at("message").get<std::string>().find("byte offset 10"),
                       std::string::npos);
         }},
        {"check", nullptr, "host", nullptr, {}},
    };
    EXPECT_EQ(zelHostExpectJsonRecords(*iStub, cases), 1);
}

// The registry's own failures keep their kind in the record, fatal apart from recoverable, with
// their number, function and inserts; the run goes on after each.
TEST_F(ZelHostMockRegistryTest, JsonRecordsOfTheRegistrysOwnFailuresKeepTheirKind) {
    // Builds the details of a failure with "b1" as its single insert, so that the records can be
    // checked for exactly that list.
    const auto details = [](const char* function, std::uint32_t number) {
        ZelExceptionDetails result(__FILE__, __LINE__, function, "test", number, 0);
        result << "b1";
        return result;
    };
    // A strict mock fails the test on a call that is not expected below, so a command may not make
    // extra registry calls unnoticed.
    StrictMock<MockAdapter> adapter;
    // The actions are used up in order: the first btdExists line of the script throws and the last
    // one gets true.
    EXPECT_CALL(adapter, btdExists(wide("b1")))
        .WillOnce(Throw(
            ZelFatalException(details("MockAdapter::btdExists", ZelMessageNumbers::iFatalCallFailure), 3)))
        .WillOnce(Return(true));
    EXPECT_CALL(adapter, deleteBTD(wide("b1")))
        .WillOnce(Throw(
            ZelRecoverableException(details("MockAdapter::deleteBTD", ZelMessageNumbers::iCallFailure), 4)));
    const auto namesItsCall = [](const char* function) {
        return [function](const json& r) {
            EXPECT_EQ(r.at("error").at("function"), function);
            EXPECT_EQ(r.at("error").at("inserts"), json({"b1"}));
        };
    };
    // The numbers go in as constants and must come out as hexadecimal text: iFatalCallFailure as
    // 0xC0000E76, iCallFailure as 0xC0000E75.
    const std::vector<ZelHostJsonCase> cases = {
        {"btdExists b1", nullptr, "fatal", "0xC0000E76", namesItsCall("MockAdapter::btdExists")},
        {"deleteBTD b1", nullptr, "recoverable", "0xC0000E75", namesItsCall("MockAdapter::deleteBTD")},
        {"btdExists b1", "bool", nullptr, nullptr, {}},
    };
    // The last command succeeds, yet the status is 1: a later success does not clear an earlier
    // failure.
    EXPECT_EQ(zelHostExpectJsonRecords(adapter, cases), 1);
}

struct Streams {
    std::string out;
    std::string errors;
    int status;
};

// Leaves the format at its default, which gives plain text. The streams are declared before the
// executor because it keeps using them while it runs.
Streams runText(ZelISRAdapter& adapter, const std::string& script, bool echo) {
    std::ostringstream out;
    std::ostringstream errors;
    ZelHostExecutorOptions options;
    options.errors = &errors;
    options.echo = echo;
    ZelHostExecutor executor(adapter, out, options);
    std::istringstream in(script);
    const int status = executor.run(in);
    return {out.str(), errors.str(), status};
}

TEST_F(ZelHostScriptingTest, ResultsGoToTheOutputAndErrorsToTheErrorStreamWithTheEchoOnlyWhenAsked) {
    const std::string script =
        "# a comment\n"
        "createBTD b1 <b/>\n"
        "getBTD nope\n"
        "btdExists b1\n"
        "frobnicate\n";
    const std::string results = "uri: /apiv1/business/businesstransactions/b1\ntrue\n";
    const Streams quiet = runText(*iStub, script, false);
    EXPECT_EQ(quiet.out, results);
    // Position 0 means that nothing precedes the first failure; the next check wants the second
    // one at the start of a line of its own.
    EXPECT_EQ(quiet.errors.find("error: 0xC0000840"), 0U) << quiet.errors;
    EXPECT_NE(quiet.errors.find("\nerror: unknown command 'frobnicate'"), std::string::npos) << quiet.errors;
    EXPECT_EQ(quiet.errors.find("uri:"), std::string::npos);
    EXPECT_EQ(quiet.status, 1);

    // The first run left b1 behind. Emptying the registry gives both runs the same start, so their
    // errors can be compared.
    iStub->reset();
    const Streams echoed = runText(*iStub, script, true);
    // Commands are echoed behind "> ", also those that fail, while the script's comment is
    // repeated as it stands.
    EXPECT_EQ(echoed.out,
              "# a comment\n"
              "> createBTD b1 <b/>\n"
              "uri: /apiv1/business/businesstransactions/b1\n"
              "> getBTD nope\n"
              "> btdExists b1\n"
              "true\n"
              "> frobnicate\n");
    EXPECT_EQ(echoed.errors, quiet.errors);
}

TEST_F(ZelHostScriptingTest, CommandLinesRunInOrderUntilQuitNumberedFromOne) {
    std::ostringstream out;
    // No error stream is given here, so failures are expected in the output itself, between the
    // results and in the order of the commands.
    ZelHostExecutor executor(*iStub, out);
    const std::vector<std::string> commands = {"createBTD b1 <b/>", "getBTD nope", "btdExists b1", "quit",
                                               "createBTD b2 <b/>"};
    EXPECT_EQ(executor.run(commands), 1);
    EXPECT_NE(out.str().find("uri: /apiv1/business/businesstransactions/b1\nerror: "), std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("\ntrue\n"), std::string::npos);
    // Asks the registry directly, since the output alone would not prove that b2 was never
    // created.
    EXPECT_FALSE(iStub->btdExists(ZelWstring::fromUtf8("b2"))) << "nothing runs after quit";

    std::ostringstream second;
    ZelHostExecutor numbered(*iStub, second);
    EXPECT_EQ(numbered.run(std::vector<std::string>{"btdExists b1", "createBTD b3 @no/such.xml"}), 1);
    // The number is the command's position in the list, counted from one: the file that cannot be
    // read belongs to the second.
    EXPECT_NE(second.str().find("error: line 2: "), std::string::npos) << second.str();
}

TEST_F(ZelHostScriptingTest, HelpOfEachCommandShowsItsArgumentsAndAnExampleThatNamesIt) {
    // Walks the command table itself, so a command added there is checked without a change here.
    for (const ZelHostCommand& command : zelHostCommands()) {
        SCOPED_TRACE(command.name);
        std::ostringstream out;
        ZelHostExecutor executor(*iStub, out);
        EXPECT_TRUE(executor.executeLine(std::string("help ") + command.name));
        const std::string text = out.str();
        EXPECT_EQ(text.find(zelHostUsage(command) + "\n  " + command.summary + "\n"), 0U) << text;
        EXPECT_NE(text.find(std::string("example:\n  ") + command.example + "\n"), std::string::npos) << text;
        // The example runs the command it explains.
        const std::string example = command.example;
        // For an example without a space, find gives npos and substr takes the whole text, so a
        // bare command name passes too.
        EXPECT_EQ(example.substr(0, example.find(' ')), command.name);
        // Every argument of the usage is explained.
        std::istringstream words(command.arguments);
        for (std::string word; words >> word;) {
            // Takes the brackets off an argument written as "[abc]": of its 5 characters, 3 are
            // kept from position 1. This relies on there being no space inside the brackets, as
            // the words are split at spaces.
            if (word.front() == '[') word = word.substr(1, word.size() - 2);
            if (word == "s1" || word == "s2" || word == "s3" || word == "s4" || word == "s5")
                word = word.substr(0, 1);
            EXPECT_NE(std::string(command.details).find(word), std::string::npos) << "argument " << word;
        }
    }
}

}  // namespace
