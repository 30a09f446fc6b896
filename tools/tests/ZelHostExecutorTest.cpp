/*
 * Runs command scripts through a ZelHostExecutor that writes to a stream the test can inspect,
 * then checks the text, the exit status and what the registry holds afterwards. Tests that need
 * only text and status go through runScript, and expectTranscript compares longer outputs line by
 * line; tests that look at a failure count, a thrown exception or a failed stream build the
 * executor themselves. On the in-memory registry the lines of one script build on each other's
 * state, which lasts until reset is called. On the strict mock the expectations come first,
 * because it is the running script that makes the calls.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "ZelCommonStartParameters.hpp"
#include "ZelException.hpp"
#include "ZelHostExecutor.hpp"
#include "ZelHostInMemoryFixture.hpp"
#include "ZelHostInput.hpp"
#include "ZelHostMockAdapter.hpp"
#include "ZelHostOutput.hpp"
#include "ZelISRAdapter.hpp"
#include "ZelISRAdapterStub.hpp"
#include "ZelISRService.hpp"
#include "ZelMessageNumbers.hpp"
#include "ZelTempDirectory.hpp"
#include "ZelTestText.hpp"

namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::Eq;
using ::testing::InSequence;
using ::testing::IsEmpty;
using ::testing::Return;
using ::testing::SetArgReferee;
using ::testing::StrictMock;
using ::testing::Throw;
using zeltest::Strings;
using zeltest::wide;

// What one run leaves behind: everything the executor wrote, echo and prompts included, and the
// value run returned. In the scripts here that value is 0 when no line failed and 1 when at least
// one did, however many.
struct Outcome {
    std::string output;
    int status;
};

// Each call makes a new executor, so failures of an earlier script do not count in the next
// status. The adapter is taken by reference and keeps its contents from one call to the next, so a
// caller that needs an empty registry has to reset it first.
Outcome runScript(ZelISRAdapter& adapter, const std::string& script, ZelHostExecutorOptions options) {
    std::ostringstream out;
    ZelHostExecutor executor(adapter, out, std::move(options));
    std::istringstream in(script);
    // The run has to finish before the output is read. Members of a braced list are evaluated from
    // left to right, so calling run inside the return statement would copy the output while it is
    // still empty.
    const int status = executor.run(in);
    return {out.str(), status};
}

// Splits at line feeds. A final line end adds no empty element, so "a\n" and "a" both give one
// line and a comparison cannot tell them apart. A blank line in the middle is kept as an empty
// string, and a carriage return stays in its line, where it makes an exact comparison fail.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// Compares a transcript line by line. An expected line "error: X" stands for any error line that
// contains X, so that the registry's exception texts need not be spelt out in full.
void expectTranscript(const std::string& actual, const std::string& expected, const std::string& name) {
    const std::vector<std::string> got = lines(actual);
    const std::vector<std::string> want = lines(expected);
    const std::string prefix = "error: ";
    // Both sides must have the same number of lines. This also guards the loop: with unequal
    // counts it does not run at all, so want[i] is never read past its end.
    bool same = got.size() == want.size();
    for (std::size_t i = 0; same && i < got.size(); ++i) {
        // The expected line chooses the kind of comparison. "error: not '12x'" accepts an error
        // line with more text before "not '12x'", but the actual line must itself start with
        // "error: ", so an echoed command that happens to hold the same words does not pass. All
        // other lines must match byte for byte.
        if (want[i].compare(0, prefix.size(), prefix) == 0) {
            same = got[i].compare(0, prefix.size(), prefix) == 0 &&
                   got[i].find(want[i].substr(prefix.size())) != std::string::npos;
        } else {
            same = got[i] == want[i];
        }
    }
    // One expectation covers the whole transcript, so a mismatch prints both texts in full. It is
    // not fatal: the caller goes on, and a table of cases reports all its mismatches in one run.
    EXPECT_TRUE(same) << "case: " << name << "\n--- expected ---\n"
                      << expected << "--- actual ---\n"
                      << actual;
}

// Drives the host with whole scripts against the in-memory registry. Each case holds a script, the
// transcript it must give with echo on, and the exit status.
TEST_F(ZelHostInMemoryTest, ScriptsGiveTheirTranscripts) {
    struct Case {
        const char* name;
        const char* script;
        const char* transcript;
        int status;
    };
    // In a transcript a created item without a third argument gets a default URI that ends in its
    // name, while a third argument such as /custom/b2 is used as it stands. One failing line makes
    // the status 1 although the lines after it still run, which is why several failing scripts end
    // with a command that succeeds. In the quoting case the names "", "a b" and "b" share the line
    // "names: a b b", where they cannot be told apart; the quoted lines above it are what
    // separates them.
    const std::vector<Case> cases = {
        {"BTDs: create, read, list, update, delete",
         "createBTD b1 <x/>\n"
         "createBTD b2 \"<y a=\\\"1\\\"/>\" /custom/b2\n"
         "getBTD b2\n"
         "listBTDs\n"
         "getBTDNames\n"
         "updateBTD b1 <x2/>\n"
         "getBTD b1\n"
         "deleteBTD b1\n"
         "btdExists b1\n"
         "btdExists b2\n",
         "> createBTD b1 <x/>\n"
         "uri: /apiv1/business/businesstransactions/b1\n"
         "> createBTD b2 \"<y a=\\\"1\\\"/>\" /custom/b2\n"
         "uri: /custom/b2\n"
         "> getBTD b2\n"
         "content: <y a=\"1\"/>\n"
         "uri: /custom/b2\n"
         "> listBTDs\n"
         "/apiv1/business/businesstransactions/b1\n"
         "/custom/b2\n"
         "> getBTDNames\n"
         "b1\n"
         "b2\n"
         "names: b1 b2\n"
         "> updateBTD b1 <x2/>\n"
         "uri: /apiv1/business/businesstransactions/b1\n"
         "> getBTD b1\n"
         "content: <x2/>\n"
         "uri: /apiv1/business/businesstransactions/b1\n"
         "> deleteBTD b1\n"
         "ok\n"
         "> btdExists b1\n"
         "false\n"
         "> btdExists b2\n"
         "true\n",
         0},
        {"policies: one name under two types, listed by type",
         "createPolicy T2 p <b/>\n"
         "createPolicy T1 p <a/>\n"
         "createPolicy T1 a <c/> /mine\n"
         "getPolicyNames T1\n"
         "updatePolicy T2 p <b2/>\n"
         "getPolicy T2 p\n"
         "deletePolicy T1 p\n"
         "policyExists T1 p\n"
         "policyExists T2 p\n"
         "getPolicyNames Other\n",
         "> createPolicy T2 p <b/>\n"
         "uri: /apiv1/policy/T2/p\n"
         "> createPolicy T1 p <a/>\n"
         "uri: /apiv1/policy/T1/p\n"
         "> createPolicy T1 a <c/> /mine\n"
         "uri: /mine\n"
         "> getPolicyNames T1\n"
         "a\n"
         "p\n"
         "names: a p\n"
         "> updatePolicy T2 p <b2/>\n"
         "uri: /apiv1/policy/T2/p\n"
         "> getPolicy T2 p\n"
         "content: <b2/>\n"
         "uri: /apiv1/policy/T2/p\n"
         "> deletePolicy T1 p\n"
         "ok\n"
         "> policyExists T1 p\n"
         "false\n"
         "> policyExists T2 p\n"
         "true\n"
         "> getPolicyNames Other\n"
         "(none)\n"
         "names:\n",
         0},
        {"a policy of the BTD type is a plain policy in memory",
         "createPolicy BusinessTransactionDefinition d <x/>\n"
         "btdExists d\n"
         "getBTDNames\n"
         "getPolicyNames BusinessTransactionDefinition\n",
         "> createPolicy BusinessTransactionDefinition d <x/>\n"
         "uri: /apiv1/policy/BusinessTransactionDefinition/d\n"
         "> btdExists d\n"
         "false\n"
         "> getBTDNames\n"
         "(none)\n"
         "names:\n"
         "> getPolicyNames BusinessTransactionDefinition\n"
         "d\n"
         "names: d\n",
         0},
        {"registry failures are reported and the run goes on",
         "getBTD nope\n"
         "createPolicy T p <a/>\n"
         "createPolicy T p <b/>\n"
         "getPolicy T p\n"
         "updateBTD nope <x/>\n"
         "btdExists nope\n",
         "> getBTD nope\n"
         "error: Business transation definition does not exist\n"
         "> createPolicy T p <a/>\n"
         "uri: /apiv1/policy/T/p\n"
         "> createPolicy T p <b/>\n"
         "error: The specified policy already exists\n"
         "> getPolicy T p\n"
         "content: <a/>\n"
         "uri: /apiv1/policy/T/p\n"
         "> updateBTD nope <x/>\n"
         "error: The specified business transaction definition does not exist\n"
         "> btdExists nope\n"
         "false\n",
         1},
        {"lines the host cannot run are one-line errors",
         "getBTD\n"
         "createBTD a b c d\n"
         "frobnicate x\n"
         "createbtd x y\n"
         "\"createBTD\" x y\n"
         "createBTD \"unterminated\n"
         "setRepositoryDetails a b c yes d e 1\n"
         "setRepositoryDetails a b c true d e 2147483648\n"
         "setRepositoryDetails a b c true d e 12x\n"
         "help nosuch\n"
         "btdExists a\n",
         "> getBTD\n"
         "error: usage: getBTD name (0 arguments given)\n"
         "> createBTD a b c d\n"
         "error: usage: createBTD name content [uri] (4 arguments given)\n"
         "> frobnicate x\n"
         "error: unknown command 'frobnicate'; 'help' lists the commands\n"
         "> createbtd x y\n"
         "error: unknown command 'createbtd'; did you mean createBTD?\n"
         "> \"createBTD\" x y\n"
         "error: a line starts with a command name\n"
         "> createBTD \"unterminated\n"
         "error: unterminated quoted string\n"
         "> setRepositoryDetails <masked> <masked> <masked> <masked> <masked> <masked> 1\n"
         "error: usage: setRepositoryDetails s1 s2 s3 flag s4 s5 number: flag must be true or false, not "
         "'yes'\n"
         "> setRepositoryDetails <masked> <masked> <masked> true <masked> <masked> 2147483648\n"
         "error: number must be a whole number from -2147483648 to 2147483647, not '2147483648'\n"
         "> setRepositoryDetails <masked> <masked> <masked> true <masked> <masked> <masked>\n"
         "error: not '12x'\n"
         "> help nosuch\n"
         "error: usage: help [command]: no command named 'nosuch'\n"
         "> btdExists a\n"
         "false\n",
         1},
        {"services, settings, migration and flows do nothing in memory",
         "createService s ns <doc/>\n"
         "getServices\n"
         "getService s\n"
         "serviceExists s ns\n"
         "deleteService s\n"
         "setRepositoryDetails a b c true d e -1\n"
         "migratePoliciesFromISR\n"
         "stopMessageFlow a b c d\n",
         "> createService s ns <doc/>\n"
         "ok\n"
         "> getServices\n"
         "(none)\n"
         "> getService s\n"
         "false\n"
         "> serviceExists s ns\n"
         "false\n"
         "> deleteService s\n"
         "ok\n"
         "> setRepositoryDetails <masked> <masked> <masked> true <masked> <masked> -1\n"
         "ok\n"
         "> migratePoliciesFromISR\n"
         "ok\n"
         "> stopMessageFlow a b c d\n"
         "ok\n",
         0},
        // The settings can carry credentials: masked whatever the line makes of them; only the flag
        // and the number of a call with all seven arguments are shown, when they read as such.
        {"setRepositoryDetails is echoed with its settings masked",
         "setRepositoryDetails registry.example.com admin \"pass word\" true /registry main 30\n"
         "setRepositoryDetails registry.example.com admin pass word true /registry main 30\n"
         "setRepositoryDetails registry.example.com admin secret /registry main 30 x\n"
         "setRepositoryDetails admin secret\n"
         "setRepositoryDetails admin \"secret\n"
         "setrepositorydetails admin secret c true d e 1\n"
         "stopMessageFlow admin secret c d\n",
         "> setRepositoryDetails <masked> <masked> <masked> true <masked> <masked> 30\n"
         "ok\n"
         "> setRepositoryDetails <masked> <masked> <masked> <masked> <masked> <masked> <masked> <masked>\n"
         "error: usage: setRepositoryDetails s1 s2 s3 flag s4 s5 number (8 arguments given)\n"
         "> setRepositoryDetails <masked> <masked> <masked> <masked> <masked> <masked> <masked>\n"
         "error: usage: setRepositoryDetails s1 s2 s3 flag s4 s5 number: flag must be true or false\n"
         "> setRepositoryDetails <masked> <masked>\n"
         "error: usage: setRepositoryDetails s1 s2 s3 flag s4 s5 number (2 arguments given)\n"
         "> setRepositoryDetails <masked>\n"
         "error: unterminated quoted string\n"
         "> setrepositorydetails <masked> <masked> <masked> true <masked> <masked> 1\n"
         "error: unknown command 'setrepositorydetails'; did you mean setRepositoryDetails?\n"
         "> stopMessageFlow admin secret c d\n"
         "ok\n",
         1},
        {"comments and blank lines are echoed, CRLF is taken, quit stops the run",
         "# set up\r\n"
         "\r\n"
         "  createBTD b1 <x/>  \r\n"
         "quit\n"
         "getBTD missing\n",
         "# set up\n"
         "\n"
         "> createBTD b1 <x/>\n"
         "uri: /apiv1/business/businesstransactions/b1\n"
         "> quit\n",
         0},
        {"values that would break a line, and empty or spaced items, are quoted",
         "createBTD b \"line1\\nline2\\tend\"\n"
         "getBTD b\n"
         "createBTD \"\" <e/>\n"
         "createBTD \"a b\" <f/>\n"
         "listBTDs\n"
         "getBTDNames\n",
         "> createBTD b \"line1\\nline2\\tend\"\n"
         "uri: /apiv1/business/businesstransactions/b\n"
         "> getBTD b\n"
         "content: \"line1\\nline2\\tend\"\n"
         "uri: /apiv1/business/businesstransactions/b\n"
         "> createBTD \"\" <e/>\n"
         "uri: /apiv1/business/businesstransactions/\n"
         "> createBTD \"a b\" <f/>\n"
         "uri: /apiv1/business/businesstransactions/a b\n"
         "> listBTDs\n"
         "/apiv1/business/businesstransactions/\n"
         "\"/apiv1/business/businesstransactions/a b\"\n"
         "/apiv1/business/businesstransactions/b\n"
         "> getBTDNames\n"
         "\"\"\n"
         "\"a b\"\n"
         "b\n"
         "names: a b b\n",
         0},
        {"reset empties both stores",
         "createBTD b <x/>\n"
         "createPolicy T p <y/>\n"
         "reset\n"
         "listBTDs\n"
         "policyExists T p\n",
         "> createBTD b <x/>\n"
         "uri: /apiv1/business/businesstransactions/b\n"
         "> createPolicy T p <y/>\n"
         "uri: /apiv1/policy/T/p\n"
         "> reset\n"
         "ok\n"
         "> listBTDs\n"
         "(none)\n"
         "> policyExists T p\n"
         "false\n",
         0},
    };
    for (const Case& c : cases) {
        // All cases share the fixture's registry, so it is emptied before each one. Without this
        // the first case would leave b2 behind, and the later case that expects getBTDNames to
        // print "(none)" would fail.
        iStub->reset();
        ZelHostExecutorOptions options;
        // The echo is part of what is tested: the "<masked>" arguments, the trimmed blanks and the
        // dropped carriage returns show up only in the echoed lines.
        options.echo = true;
        const Outcome run = runScript(*iStub, c.script, options);
        expectTranscript(run.output, c.transcript, c.name);
        EXPECT_EQ(run.status, c.status) << "case: " << c.name;
    }
}

// Sends characters of two, three and four UTF-8 bytes through the registry's wide strings and
// back. The last one lies outside the Basic Multilingual Plane, so it takes two units where
// wchar_t has 16 bits. Echo is off, which leaves only text that has made the way through the
// registry in the output.
TEST_F(ZelHostInMemoryTest, UnicodeArgumentsRoundTrip) {
    ZelHostExecutorOptions options;
    const Outcome run = runScript(*iStub,
                                  "createBTD \xC3\xA9t\xC3\xA9 \"<t>\xE2\x98\xBA \xF0\x9F\x92\xA9</t>\"\n"
                                  "getBTD \xC3\xA9t\xC3\xA9\n",
                                  options);
    EXPECT_EQ(run.output,
              "uri: /apiv1/business/businesstransactions/\xC3\xA9t\xC3\xA9\n"
              "content: <t>\xE2\x98\xBA \xF0\x9F\x92\xA9</t>\n"
              "uri: /apiv1/business/businesstransactions/\xC3\xA9t\xC3\xA9\n");
    // Asks the registry directly with a wide literal. The output alone would look right even if
    // the conversions in and out were wrong in ways that cancel each other.
    EXPECT_TRUE(iStub->btdExists(L"\u00e9t\u00e9"));
}

// Covers the "@" form of an argument: a file that can be read, one that does not exist, a
// directory, one above the size limit, and "@@" for a value that really starts with "@".
TEST_F(ZelHostInMemoryTest, FileArgumentsAreReadFromTheBaseDirectory) {
    const ZelTempDirectory temp("zelisr-host-file-test");
    const std::filesystem::path& directory = temp.path();
    {
        // The inner block closes the file, and so writes it out, before the script reads it.
        // Binary mode keeps each line feed a single byte on all platforms, which the expected "\n"
        // escapes in the printed content rely on.
        std::ofstream file(directory / "policy.xml", std::ios::binary);
        file << "<p>\n  <q/>\n</p>\n";
    }
    std::filesystem::create_directories(directory / "sub");
    // One byte above the limit, and sparse: refused by its size, before anything is read.
    std::ofstream(directory / "big.xml", std::ios::binary).close();
    // The limit is 64 MiB, that is 67108864 bytes, so this file has 67108865, the number the
    // expected error line spells out. If the limit changes, that text has to change with it.
    std::filesystem::resize_file(directory / "big.xml", kZelHostMaxInputBytes + 1);
    const auto prefix = [](int line) {
        return "error: line " + std::to_string(line) + ": cannot read file '";
    };

    ZelHostExecutorOptions options;
    options.echo = true;
    // Names after "@" are looked up here and not in the working directory of the test process, so
    // the script can use bare file names wherever the test is started.
    options.baseDirectory = directory;
    // A command whose file cannot be read must not reach the registry. That is why the script asks
    // policyExists after the missing file, and why the names listed at the end hold only b,
    // without sub and big. For b the first "@" is taken off, so the stored content is the text
    // "@policy.xml" and not the content of that file.
    const Outcome run = runScript(*iStub,
                                  "createPolicy T p @policy.xml\n"
                                  "getPolicy T p\n"
                                  "createPolicy T missing @missing.xml\n"
                                  "policyExists T missing\n"
                                  "createBTD b @@policy.xml\n"
                                  "getBTD b\n"
                                  "createBTD sub @sub\n"
                                  "createBTD big @big.xml\n"
                                  "getBTDNames\n",
                                  options);
    // The system's own wording is taken from std::error_code, because it differs between
    // platforms. The concatenation relies on u8string returning a std::string, as it does in
    // C++17; in C++20 it returns another string type and this would no longer compile.
    expectTranscript(run.output,
                     "> createPolicy T p @policy.xml\n"
                     "uri: /apiv1/policy/T/p\n"
                     "> getPolicy T p\n"
                     "content: \"<p>\\n  <q/>\\n</p>\\n\"\n"
                     "uri: /apiv1/policy/T/p\n"
                     "> createPolicy T missing @missing.xml\n" +
                         prefix(3) + (directory / "missing.xml").u8string() +
                         "': " + std::make_error_code(std::errc::no_such_file_or_directory).message() +
                         "\n"
                         "> policyExists T missing\n"
                         "false\n"
                         "> createBTD b @@policy.xml\n"
                         "uri: /apiv1/business/businesstransactions/b\n"
                         "> getBTD b\n"
                         "content: @policy.xml\n"
                         "uri: /apiv1/business/businesstransactions/b\n"
                         "> createBTD sub @sub\n" +
                         prefix(7) + (directory / "sub").u8string() +
                         "': " + std::make_error_code(std::errc::is_a_directory).message() +
                         "\n"
                         "> createBTD big @big.xml\n" +
                         prefix(8) + (directory / "big.xml").u8string() +
                         "': it is larger than the limit of 64 MiB for a document (67108865 bytes)\n"
                         "> getBTDNames\n"
                         "b\n"
                         "names: b\n",
                     "file arguments");
    EXPECT_EQ(run.status, 1);
}

// Bytes that are not UTF-8 would become U+FFFD on the way to the registry, so that the names FF
// and FE would be one name. The command is refused instead, with where the first bad byte is.
TEST_F(ZelHostInMemoryTest, CommandsThatAreNotUtf8AreRefusedAndStoreNothing) {
    const ZelTempDirectory temp("zelisr-host-utf8-test");
    const std::filesystem::path& directory = temp.path();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the script runs. C0 80 is a two-byte form of U+0000 that UTF-8 forbids, and the three bytes
    // of "<a>" put it at offset 3.
    std::ofstream(directory / "bad.xml", std::ios::binary) << "<a>\xC0\x80</a>";

    ZelHostExecutorOptions options;
    options.echo = true;
    options.baseDirectory = directory;
    const Outcome run = runScript(*iStub,
                                  "createBTD \xFF <a/>\n"
                                  "# a comment\n"
                                  "  getBTD \xFE\n"
                                  "createBTD ok @bad.xml\n"
                                  "createBTD caf\xC3\xA9 <a/>\n"
                                  "getBTDNames\n",
                                  options);
    expectTranscript(run.output,
                     "> createBTD \xFF <a/>\n"
                     "error: line 1 is not UTF-8: byte 0xFF at byte offset 10\n"
                     "# a comment\n"
                     "> getBTD \xFE\n"
                     "error: line 3 is not UTF-8: byte 0xFE at byte offset 9\n"
                     "> createBTD ok @bad.xml\n"
                     "error: line 4: file '" +
                         (directory / "bad.xml").u8string() +
                         "' is not UTF-8: byte 0xC0 at byte offset 3\n"
                         "> createBTD caf\xC3\xA9 <a/>\n"
                         "uri: /apiv1/business/businesstransactions/caf\xC3\xA9\n"
                         "> getBTDNames\n"
                         "caf\xC3\xA9\n"
                         "names: caf\xC3\xA9\n",
                     "bytes that are not UTF-8");
    EXPECT_EQ(run.status, 1);
}

// Gives its text, then fails the next read the way a file stream does on a read error.
class FailingInput : public std::streambuf {
public:
    // The buffer keeps its own copy of the text because the read pointers set in underflow point
    // into iText.
    explicit FailingInput(std::string text) : iText(std::move(text)) {}

protected:
    // The stream calls this when it has no characters left. The first call hands over the whole
    // text at once and returns its first character without consuming it, so the text must not be
    // empty; the second call throws. The error code goes into the exception so that the reason can
    // be read from it later.
    int_type underflow() override {
        if (iGiven)
            throw std::ios_base::failure("read failed", std::error_code(EIO, std::generic_category()));
        iGiven = true;
        setg(iText.data(), iText.data(), iText.data() + iText.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    std::string iText;
    bool iGiven = false;
};

TEST_F(ZelHostInMemoryTest, AReadErrorOfTheInputEndsTheRunAfterTheLinesBeforeIt) {
    // The second line has no line end on purpose. The reader takes in "createBTD b2", asks for
    // more to find the end of the line, and meets the failure there, with a line in hand that
    // looks complete but may not be.
    FailingInput buffer("createBTD b1 <x/>\ncreateBTD b2");
    std::istream in(&buffer);
    // An input stream catches what its buffer throws and merely sets badbit, unless badbit is in
    // its exception mask; then it rethrows the original exception. Without this setting the reason
    // for the failure would be lost inside the stream.
    in.exceptions(std::ios::badbit);
    std::ostringstream out;
    ZelHostExecutor executor(*iStub, out);
    // Stays empty when run returns normally, so the comparison below also fails if no exception
    // arrives.
    std::string reason;
    try {
        executor.run(in);
    } catch (const std::ios_base::failure& e) {
        reason = zelHostReadFailureReason(e);
    }
    EXPECT_EQ(reason, std::generic_category().message(EIO))
        << "the failure reaches the caller with its reason";
    // The result of the line before the failure is still written, and no "error: " line follows: a
    // read failure belongs to the caller and is not reported as a failed command.
    EXPECT_EQ(out.str(), "uri: /apiv1/business/businesstransactions/b1\n");
    EXPECT_FALSE(iStub->btdExists(L"b2")) << "the line cut off by the failure does not run";
}

// With a prompt set and echo off, the output holds prompts and results but not the commands.
TEST_F(ZelHostInMemoryTest, InteractiveRunPromptsAndDoesNotEcho) {
    ZelHostExecutorOptions options;
    options.prompt = "zelisr> ";
    const Outcome run = runScript(*iStub, "btdExists a\ngetBTD a\n", options);
    // Only the two ends are compared, because the registry's error text stands between them. The
    // start is the 8 characters of the prompt, the 6 of "false\n" and the next prompt, 22 in all.
    // The last 10 are the line end of the error, the prompt that met the end of the input, and the
    // line end written after it.
    EXPECT_EQ(run.output.substr(0, 22), "zelisr> false\nzelisr> ");
    EXPECT_EQ(run.output.substr(run.output.size() - 10), "\nzelisr> \n");
    EXPECT_EQ(run.status, 1);
}

// Failures add up over the life of one executor, whether a line came in through executeLine or
// run. A comment counts as success.
TEST_F(ZelHostInMemoryTest, ExitStatusCountsEveryFailureOfTheExecutor) {
    std::ostringstream out;
    ZelHostExecutor executor(*iStub, out);
    EXPECT_TRUE(executor.executeLine("# only a comment"));
    EXPECT_FALSE(executor.executeLine("getBTD missing"));
    EXPECT_TRUE(executor.executeLine("listBTDs"));
    EXPECT_EQ(executor.failureCount(), 1u);
    std::istringstream rest("btdExists x\n");
    // The script of this run succeeds, since "false" is an answer and not a failure. The status is
    // 1 only because of the earlier getBTD.
    EXPECT_EQ(executor.run(rest), 1) << "an earlier failure still counts";
}

#ifdef __linux__
// Results that cannot be written cannot be told: the run stops after the line whose output
// failed, and the output buffer keeps why.
TEST_F(ZelHostInMemoryTest, AFailedWriteOfTheOutputEndsTheRun) {
    // Linux lets this device be opened for writing and then fails each write to it with ENOSPC.
    // The assertion after it ends the test if the open fails, since the lines below need a valid
    // FILE.
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    ZelHostOutputBuffer buffer(full);
    std::ostream out(&buffer);
    ZelHostExecutorOptions options;
    options.echo = true;
    ZelHostExecutor executor(*iStub, out, options);
    std::istringstream in("createBTD b1 <x/>\ncreateBTD b2 <x/>\n");
    executor.run(in);
    // Taken before fclose, while the file that the buffer writes to is still open.
    const int error = buffer.error();
    std::fclose(full);
    EXPECT_EQ(error, ENOSPC);
    // The command whose output failed has still taken effect. The registry can therefore hold a
    // change that the output never told of, and the run stops before that happens a second time.
    EXPECT_TRUE(iStub->btdExists(L"b1"));
    EXPECT_FALSE(iStub->btdExists(L"b2")) << "the line after the failed write does not run";
}
#endif

// A Java stack trace as it comes: CRLF and LF line ends, tab-indented frames, a final line end.
constexpr const wchar_t* kTraceText =
    L"java.lang.IllegalStateException: store closed\r\n\tat Store.delete(Store.java:12)\n"
    L"\tat Adapter.deleteService(Adapter.java:40)\n";

// A failure of deleteService as the registry raises one: the ordinary call failure with the
// identifier as its insert and, when given, the trace text that a Java exception brought.
ZelRecoverableException deleteServiceFailure(const wchar_t* identifier, const wchar_t* traceText = nullptr) {
    // The function name given here and the insert added below both appear in the error line that
    // the verbose test expects, so changing either means changing that text too.
    ZelExceptionDetails details(__FILE__, __LINE__, "MockAdapter::deleteService", "test",
                                ZelMessageNumbers::iCallFailure, 0);
    details << identifier;
    // Skipped for a failure without a Java exception behind it, so that verbose output can be
    // checked both with and without a trace.
    if (traceText != nullptr) details.setTraceText(traceText);
    return ZelRecoverableException(details, 4);
}

TEST_F(ZelHostMockRegistryTest, EveryOperationGetsItsArgumentsInInterfaceOrder) {
    // A strict mock fails the test on a call that has no expectation, so it also proves that a
    // line made no call, as with reset at the end of the script.
    StrictMock<MockAdapter> adapter;
    const ZelWstring empty;
    {
        // Exactly these calls, in this order, with these arguments; out-parameters arrive empty
        // unless the line gives them. reset makes no call: it works only on the in-memory registry.
        const InSequence inOrder;
        // The sequence takes in the expectations set while inOrder lives, and their order is still
        // checked after the block has ended. Script and expectations must therefore be changed
        // together and in the same order.
        EXPECT_CALL(adapter, migratePoliciesFromISR());
        EXPECT_CALL(adapter, createPolicy(wide("t"), wide("n"), wide("c"), Eq(empty)))
            .WillOnce(SetArgReferee<3>(wide("/u/created")));
        // The URI that goes in differs from the one that comes back. The transcript expects
        // "/u/created" for both createPolicy lines, so the host must print what the registry
        // assigned and not what the line asked for. SetArgReferee counts arguments from zero.
        EXPECT_CALL(adapter, createPolicy(wide("t"), wide("n"), wide("c"), Eq(wide("/given"))))
            .WillOnce(SetArgReferee<3>(wide("/u/created")));
        EXPECT_CALL(adapter, updatePolicy(wide("t"), wide("n"), wide("c"), Eq(empty)))
            .WillOnce(SetArgReferee<3>(wide("/u/updated")));
        EXPECT_CALL(adapter, policyExists(wide("t"), wide("n"))).WillOnce(Return(true));
        EXPECT_CALL(adapter, getPolicy(wide("t"), wide("n"), _, _))
            .WillOnce(DoAll(SetArgReferee<2>(wide("<c/>")), SetArgReferee<3>(wide("/u/p"))));
        EXPECT_CALL(adapter, deletePolicy(wide("t"), wide("n")));
        EXPECT_CALL(adapter, createBTD(wide("n"), wide("c"), Eq(empty)))
            .WillOnce(SetArgReferee<2>(wide("/u/b")));
        EXPECT_CALL(adapter, createBTD(wide("n"), wide("c"), Eq(wide("/given"))))
            .WillOnce(SetArgReferee<2>(wide("/u/b")));
        EXPECT_CALL(adapter, updateBTD(wide("n"), wide("c"), Eq(empty)))
            .WillOnce(SetArgReferee<2>(wide("/u/b2")));
        EXPECT_CALL(adapter, btdExists(wide("n"))).WillOnce(Return(false));
        EXPECT_CALL(adapter, getBTD(wide("n"), _, _))
            .WillOnce(DoAll(SetArgReferee<1>(wide("<d/>")), SetArgReferee<2>(wide("/u/d"))));
        EXPECT_CALL(adapter, deleteBTD(wide("n")));
        // A function serves as the action because the listing is appended to the caller's vector,
        // which the matcher requires to be empty on entry.
        EXPECT_CALL(adapter, listBTDs(IsEmpty())).WillOnce([](std::vector<ZelWstring>& uris) {
            uris.push_back(wide("/u/1"));
            uris.push_back(wide("/u/2"));
        });
        // This call answers in two ways, and the mock has to supply both: the names joined in the
        // out-parameter and the same names as separate items in the returned vector.
        EXPECT_CALL(adapter, getBTDNames(Eq(empty)))
            .WillOnce(DoAll(SetArgReferee<0>(wide("n1 n2")), Return(wide(Strings{"n1", "n2"}))));
        EXPECT_CALL(adapter, getPolicyNames(wide("t"), Eq(empty)))
            .WillOnce(DoAll(SetArgReferee<1>(wide("p1")), Return(wide(Strings{"p1"}))));
        // The echo masks these arguments, but the registry must receive them in full, with the
        // flag and the number converted from text to bool and int.
        EXPECT_CALL(adapter,
                    setRepositoryDetails(wide("a"), wide("b"), wide("c"), true, wide("d"), wide("e"), -1));
        // The largest number accepted; the script table above has 2147483648, one more, refused
        // before any call.
        EXPECT_CALL(adapter, setRepositoryDetails(wide("a"), wide("b"), wide("c"), false, wide("d"),
                                                  wide("e"), 2147483647));
        EXPECT_CALL(adapter, createService(wide("s1"), wide("s2"), wide("s3")));
        // The second service has a blank in its name and two empty fields, so its line must read
        // "two words" "" "" in quotes to keep three fields apart.
        EXPECT_CALL(adapter, getServices())
            .WillOnce(Return(std::vector<ZelISRService>{ZelISRService(L"svc", L"ns", L"<w/>"),
                                                        ZelISRService(L"two words", L"", L"")}));
        // Fills the out-parameter and returns true, so the host prints "true" and then the
        // service. The expectation for "absent" returns false, and then only "false" is printed.
        EXPECT_CALL(adapter, getService(wide("svc"), _))
            .WillOnce([](const ZelWstring&, ZelISRService& service) {
                service.iName = L"svc";
                service.iNamespace = L"ns";
                service.iDocument = L"<w/>";
                return true;
            });
        EXPECT_CALL(adapter, getService(wide("absent"), _)).WillOnce(Return(false));
        EXPECT_CALL(adapter, serviceExists(wide("s1"), wide("s2"))).WillOnce(Return(true));
        EXPECT_CALL(adapter, deleteService(wide("svc")));
        EXPECT_CALL(adapter, stopMessageFlow(wide("f1"), wide("f2"), wide("f3"), wide("f4")));
        // Failures that are not the library's own: a standard exception, and anything else.
        EXPECT_CALL(adapter, deleteService(wide("std")))
            .WillOnce(Throw(std::runtime_error("service store unavailable")));
        // An int is no std::exception and has no text of its own, so the host can say only
        // "unknown failure". The run goes on after it, as the reset line in the transcript shows.
        EXPECT_CALL(adapter, deleteService(wide("odd"))).WillOnce(Throw(42));
    }

    ZelHostExecutorOptions options;
    options.echo = true;
    const Outcome run = runScript(adapter,
                                  "migratePoliciesFromISR\n"
                                  "createPolicy t n c\n"
                                  "createPolicy t n c /given\n"
                                  "updatePolicy t n c\n"
                                  "policyExists t n\n"
                                  "getPolicy t n\n"
                                  "deletePolicy t n\n"
                                  "createBTD n c\n"
                                  "createBTD n c /given\n"
                                  "updateBTD n c\n"
                                  "btdExists n\n"
                                  "getBTD n\n"
                                  "deleteBTD n\n"
                                  "listBTDs\n"
                                  "getBTDNames\n"
                                  "getPolicyNames t\n"
                                  "setRepositoryDetails a b c true d e -1\n"
                                  "setRepositoryDetails a b c false d e 2147483647\n"
                                  "createService s1 s2 s3\n"
                                  "getServices\n"
                                  "getService svc\n"
                                  "getService absent\n"
                                  "serviceExists s1 s2\n"
                                  "deleteService svc\n"
                                  "stopMessageFlow f1 f2 f3 f4\n"
                                  "deleteService std\n"
                                  "deleteService odd\n"
                                  "reset\n",
                                  options);
    expectTranscript(
        run.output,
        "> migratePoliciesFromISR\nok\n"
        "> createPolicy t n c\nuri: /u/created\n"
        "> createPolicy t n c /given\nuri: /u/created\n"
        "> updatePolicy t n c\nuri: /u/updated\n"
        "> policyExists t n\ntrue\n"
        "> getPolicy t n\ncontent: <c/>\nuri: /u/p\n"
        "> deletePolicy t n\nok\n"
        "> createBTD n c\nuri: /u/b\n"
        "> createBTD n c /given\nuri: /u/b\n"
        "> updateBTD n c\nuri: /u/b2\n"
        "> btdExists n\nfalse\n"
        "> getBTD n\ncontent: <d/>\nuri: /u/d\n"
        "> deleteBTD n\nok\n"
        "> listBTDs\n/u/1\n/u/2\n"
        "> getBTDNames\nn1\nn2\nnames: n1 n2\n"
        "> getPolicyNames t\np1\nnames: p1\n"
        "> setRepositoryDetails <masked> <masked> <masked> true <masked> <masked> -1\nok\n"
        "> setRepositoryDetails <masked> <masked> <masked> false <masked> <masked> 2147483647\nok\n"
        "> createService s1 s2 s3\nok\n"
        "> getServices\nsvc ns <w/>\n\"two words\" \"\" \"\"\n"
        "> getService svc\ntrue\nsvc ns <w/>\n"
        "> getService absent\nfalse\n"
        "> serviceExists s1 s2\ntrue\n"
        "> deleteService svc\nok\n"
        "> stopMessageFlow f1 f2 f3 f4\nok\n"
        "> deleteService std\nerror: service store unavailable\n"
        "> deleteService odd\nerror: unknown failure\n"
        "> reset\nerror: reset works only on the in-memory registry\n",
        "scripted registry");
    EXPECT_EQ(run.status, 1);
}

// Runs one script twice and expects the same text both times, except for the trace lines that the
// verbose run adds below the first error.
TEST_F(ZelHostMockRegistryTest, AFailingCommandsTraceTextFollowsItsErrorLineUnderVerbose) {
    StrictMock<MockAdapter> adapter;
    // The script runs twice, without and with --verbose.
    EXPECT_CALL(adapter, deleteService(wide("traced")))
        .Times(2)
        .WillRepeatedly(Throw(deleteServiceFailure(L"traced", kTraceText)));
    EXPECT_CALL(adapter, deleteService(wide("untraced")))
        .Times(2)
        .WillRepeatedly(Throw(deleteServiceFailure(L"untraced")));
    EXPECT_CALL(adapter, deleteService(wide("std")))
        .Times(2)
        .WillRepeatedly(Throw(std::runtime_error("service store unavailable")));
    const std::string script = "deleteService traced\ndeleteService untraced\ndeleteService std\n";
    // The expected text is cut in two right after the first error line, so that the second
    // comparison can put the trace between the parts.
    const std::string errors =
        "> deleteService traced\n"
        "error: 0xC0000E75L MockAdapter::deleteService: \"traced\"\n";
    const std::string rest =
        "> deleteService untraced\n"
        "error: 0xC0000E75L MockAdapter::deleteService: \"untraced\"\n"
        "> deleteService std\n"
        "error: service store unavailable\n";

    ZelHostExecutorOptions options;
    options.echo = true;
    expectTranscript(runScript(adapter, script, options).output, errors + rest, "without --verbose");
    options.verbose = true;
    // Each trace line is indented by four blanks and keeps its own tab. The carriage return of the
    // first line must be gone, since it would stay in the split line and fail the exact
    // comparison, and the final line end of the trace must not add a blank line. The other two
    // errors carry no trace text, so verbose adds nothing after them.
    expectTranscript(runScript(adapter, script, options).output,
                     errors +
                         "    java.lang.IllegalStateException: store closed\n"
                         "    \tat Store.delete(Store.java:12)\n"
                         "    \tat Adapter.deleteService(Adapter.java:40)\n" +
                         rest,
                     "with --verbose");
}

// Running out of memory is the host's failure, not the command's: the run stops at that line,
// and the caller learns which line it was.
TEST_F(ZelHostMockRegistryTest, AnAllocationFailureEndsTheRunWithItsLineNumber) {
    // The line after the failure makes no call: the strict mock fails the test if it does.
    StrictMock<MockAdapter> adapter;
    {
        const InSequence inOrder;
        EXPECT_CALL(adapter, btdExists(wide("a"))).WillOnce(Return(false));
        // std::bad_alloc derives from std::exception, just as the runtime_error in the tests above
        // does, yet it must not end up as an "error: " line with the run going on. The host has to
        // tell the two apart, and any general handler for command failures must let this one
        // through.
        EXPECT_CALL(adapter, deleteService(wide("nomemory"))).WillOnce(Throw(std::bad_alloc()));
    }
    std::ostringstream out;
    ZelHostExecutor executor(adapter, out);
    std::istringstream in("btdExists a\n# comment\ndeleteService nomemory\nbtdExists b\n");
    // Zero stands for "nothing was thrown": line numbers start at 1, so the check below fails if
    // run returns normally. The expected 3 counts the comment line too, which matches the position
    // in the script and not the number of commands run.
    std::size_t line = 0;
    try {
        executor.run(in);
    } catch (const ZelHostOutOfMemory& e) {
        line = e.lineNumber();
    }
    EXPECT_EQ(line, 3u);
    EXPECT_EQ(out.str(), "false\n") << "no error line: the failure is not the command's";
}

}  // namespace
