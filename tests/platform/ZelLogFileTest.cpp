// The default sink: one line per record, to standard error or to a log file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "ZelLog.hpp"

namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

// The log's destination is state of the whole process, so each test starts from the default sink
// with a file of its own, and TearDown calls setLogFile again before it removes that file. The
// tests depend on this order: lines() reads everything in the file, not just what the last call
// wrote.
class ZelLogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The clock ticks keep repeated runs of one test apart. The log appends to a file it
        // finds, so lines left by an earlier run would upset the exact line counts below.
        iPath = std::filesystem::temp_directory_path() /
                ("zelplatform-" + std::string(test->name()) + "-" +
                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".log");
        ZelLog::setSink(nullptr);
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown.
        ASSERT_TRUE(ZelLog::setLogFile(iPath.string()));
    }

    void TearDown() override {
        ZelLog::setLogFile("");
        // The overload with an error code does not throw, and a file that is already gone is not
        // an error to it.
        std::error_code ignored;
        std::filesystem::remove(iPath, ignored);
    }

    // Reads the file while the log still has it as its target, so a record must have reached the
    // file by the time the call that wrote it returns. Binary mode keeps a stray carriage return
    // visible in the line.
    std::vector<std::string> lines() const {
        std::ifstream in(iPath, std::ios::binary);
        std::vector<std::string> result;
        for (std::string line; std::getline(in, line);) result.push_back(line);
        return result;
    }

    std::filesystem::path iPath;
};

std::string utcSecond(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    char text[32];
    // NOLINTNEXTLINE(concurrency-mt-unsafe): only the test's thread calls gmtime; the sink uses gmtime_r
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", std::gmtime(&seconds));
    return text;
}

TEST_F(ZelLogFileTest, WritesOneReadableLinePerRecord) {
    const auto before = std::chrono::system_clock::now();
    // The entry item stores a new id through the pointer, and the expected text of the first line
    // is built from it.
    ZelTraceId id = 0;
    ZelLog::FastEntryItem("ZelISRAdapter::isrAdapter", &id, true)
        << "broker1" << ZelWstring(L"caf\u00E9") << 7 << ZelLog::iEnd;
    // There is no end marker here: the temporary's destructor writes the record at the semicolon.
    // The inserts hold a quote, a backslash, line breaks, a tab and a control byte, which must all
    // be escaped for the record to stay on one line.
    ZelLog::TraceItem("F", 3) << "say \"hi\"\\"
                              << "two\nlines\r\tand\x01";
    ZelLog::ErrorItem("registry/ZelISRAdapterStub", 123, "ZelUnreachable", "ZelISR", 0xC0000840, 0)
        << "ZelUnreachable thrown";
    ZelLog::writeDebugExit("G", 9);
    const auto after = std::chrono::system_clock::now();

    const std::vector<std::string> written = lines();
    // Every line starts with the time to the millisecond, then a decimal number and a space.
    const std::string time = "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z [0-9]+ ";
    ASSERT_EQ(written.size(), 4u);
    EXPECT_TRUE(std::regex_match(
        written[0], std::regex(time + "entry ZelISRAdapter::isrAdapter \\[" + std::to_string(id) +
                               "\\] \"broker1\" \"caf\xC3\xA9\" \"7\"")))
        << written[0];
    EXPECT_TRUE(std::regex_match(
        written[1], std::regex(time + R"(trace F \[3\] "say \\"hi\\"\\\\" "two\\nlines\\r\\tand\\x01")")))
        << written[1];
    // An error line carries more after its inserts: file and line joined by a colon, the source,
    // and the message number in hexadecimal with a trailing L. The id passed was 0 and still
    // appears, as [0].
    EXPECT_TRUE(std::regex_match(written[2],
                                 std::regex(time + "error ZelUnreachable \\[0\\] \"ZelUnreachable thrown\" "
                                                   "registry/ZelISRAdapterStub:123 source=ZelISR "
                                                   "msg=0xC0000840L")))
        << written[2];
    EXPECT_TRUE(std::regex_match(written[3], std::regex(time + "debug exit G \\[9\\]"))) << written[3];

    // The time is UTC: between the seconds before and after the writes.
    const std::string stamp = written[0].substr(0, 19);
    // The first 19 characters stop at the seconds. The fields have fixed widths and run from year
    // to second, so comparing the texts compares the times. A stamp in local time would fall
    // outside the two bounds wherever the zone differs from UTC.
    EXPECT_LE(utcSecond(before), stamp);
    EXPECT_GE(utcSecond(after), stamp);
}

TEST_F(ZelLogFileTest, AppendsAndKeepsTheFileWhenANewOneCannotBeOpened) {
    ZelLog::writeExit("first", 1);
    ASSERT_TRUE(ZelLog::setLogFile(""));
    ZelLog::setLogFile(iPath.string());  // reopened: appended to, not truncated
    ZelLog::writeExit("second", 2);
    // The parent folder is never created, so the open fails. The call must then leave the current
    // file in place, which is why "third" is expected there.
    EXPECT_FALSE(ZelLog::setLogFile((iPath.parent_path() / "no-such-directory" / "x.log").string()));
    ZelLog::writeExit("third", 3);
    EXPECT_THAT(lines(),
                ElementsAre(MatchesRegex(".* exit first \\[1\\]"), MatchesRegex(".* exit second \\[2\\]"),
                            MatchesRegex(".* exit third \\[3\\]")));
}

// Eight threads write 2000 records each, so 16000 lines must come out, each unbroken and each
// thread and record pair exactly once.
TEST_F(ZelLogFileTest, LinesFromManyThreadsStayWholeAndComplete) {
    constexpr int kThreads = 8;
    constexpr int kRecords = 2000;
    // Long lines make it likelier that a record written in pieces would be cut by another thread's
    // record.
    const std::string padding(120, 'x');
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes it. The padding is
        // shared by reference and outlives the threads, which are joined below.
        threads.emplace_back([t, &padding] {
            for (int i = 0; i < kRecords; ++i) {
                // The thread number goes in twice, as trace id and as insert, so that a line mixed
                // from two records can be told by numbers that differ.
                ZelLog::FastTraceItem("ZelLogFileTest::writer", static_cast<ZelTraceId>(t), true)
                    << "thread" << t << "record" << i << padding << ZelLog::iEnd;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    const std::vector<std::string> written = lines();
    EXPECT_EQ(written.size(), static_cast<std::size_t>(kThreads * kRecords));
    const std::regex shape(
        "[0-9T:.Z-]+ [0-9]+ trace ZelLogFileTest::writer \\[([0-9]+)\\] \"thread\" \"([0-9]+)\" "
        "\"record\" \"([0-9]+)\" \"x{120}\"");
    std::vector<std::vector<int>> seen(kThreads, std::vector<int>(kRecords, 0));
    int malformed = 0;
    for (const std::string& line : written) {
        std::smatch match;
        // The groups are compared only after a successful match. A line of the right shape whose
        // id and thread insert differ counts as malformed too.
        if (!std::regex_match(line, match, shape) || match[1] != match[2]) {
            // Just the first three bad lines are printed, though all are counted, so that a broken
            // sink does not flood the output.
            if (++malformed <= 3) ADD_FAILURE() << "malformed line: " << line;
            continue;
        }
        const int t = std::stoi(match[2]);
        const int i = std::stoi(match[3]);
        // Both numbers come from the file, so they are checked before they index the table.
        ASSERT_LT(t, kThreads);
        ASSERT_LT(i, kRecords);
        ++seen[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)];
    }
    EXPECT_EQ(malformed, 0);
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kRecords; ++i) {
            // A 0 here means a lost record and a 2 one written twice; the line count alone would
            // miss one of each.
            ASSERT_EQ(seen[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)], 1) << t << " " << i;
        }
    }
}

#if !defined(_WIN32)

namespace fs = std::filesystem;

// Whether this process holds path open with close-on-exec set (Linux: /proc/self/fd and the
// flags line of /proc/self/fdinfo, where O_CLOEXEC is 02000000). Every descriptor on path counts.
::testing::AssertionResult openCloseOnExec(const fs::path& path) {
    constexpr unsigned long kCloseOnExec = 02000000;
    std::error_code error;
    // The links in /proc/self/fd show resolved paths, so the path is resolved the same way before
    // the comparison.
    const fs::path target = fs::canonical(path, error);
    int found = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code ignored;
        // A descriptor may be gone by the time its link is read. The result is then an empty path,
        // which does not equal a resolved target.
        if (fs::read_symlink(entry.path(), ignored) != target) continue;
        ++found;
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        std::string line;
        while (std::getline(info, line) && line.rfind("flags:", 0) != 0) {
        }
        // The six characters of "flags:" are cut off and the rest is read as octal, with stoul
        // skipping the white space in front. For example 02100001 has the bit 02000000 set and
        // passes, while 0100001 does not.
        if ((std::stoul(line.substr(6), nullptr, 8) & kCloseOnExec) == 0) {
            return ::testing::AssertionFailure() << "descriptor " << entry.path().filename() << " " << line;
        }
    }
    // Without this, a file that is not open at all would pass.
    if (found == 0) return ::testing::AssertionFailure() << "no descriptor on " << target;
    return ::testing::AssertionSuccess();
}

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where the trace may go: the file at the path, created for its owner alone and kept from the
// programs of child processes; never the file a link at the path points to.
TEST_F(ZelLogFileTest, OpensOnlyThePathItselfAndKeepsTheFileToItsOwner) {
    const fs::path dir = iPath.parent_path() / (iPath.stem().string() + ".d");
    const fs::path other = dir / "other.log";  // the file a link points to
    struct Case {
        const char* name;
        const char* at;                                   // the path, in the test's folder
        std::function<void(const fs::path& at)> prepare;  // makes what is at the path beforehand
        const char* reason;                               // null: opens
        fs::perms mode;                                   // of the file when it opens
    };
    const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    const fs::perms groupReads = ownerOnly | fs::perms::group_read;
    const Case cases[] = {
        {"a new file", "trace.log", [](const fs::path&) {}, nullptr, ownerOnly},
        {"an existing file keeps its mode", "trace.log",
         [&](const fs::path& at) {
             // The temporary stream closes at the end of the statement, so the text is in the file
             // before its mode changes.
             std::ofstream(at) << "before\n";
             fs::permissions(at, groupReads);
         },
         nullptr, groupReads},
        {"a link to a file",
         "trace.log",
         [&](const fs::path& at) {
             // Leaves an empty file, so that any byte found in it later must have come through the
             // link.
             std::ofstream(other) << "";
             fs::create_symlink(other, at);
         },
         "it is a symbolic link, and a trace file is not opened through one",
         {}},
        {"a link to nowhere",
         "trace.log",
         [&](const fs::path& at) { fs::create_symlink(other, at); },
         "it is a symbolic link, and a trace file is not opened through one",
         {}},
        {"a folder that does not exist",
         "none/trace.log",
         [](const fs::path&) {},
         "No such file or directory",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directory(dir);
        const fs::path at = dir / c.at;
        c.prepare(at);
        // A marker value: success must leave the caller's string alone, and failure must replace
        // it.
        std::string reason = "untouched";
        const bool opened = ZelLog::setLogFile(at.string(), &reason);
        ZelLog::writeExit("ZelLogFileTest::where", 5);
        if (c.reason == nullptr) {
            ASSERT_TRUE(opened) << reason;
            EXPECT_EQ(reason, "untouched");
            EXPECT_EQ(static_cast<unsigned>(fs::status(at).permissions()), static_cast<unsigned>(c.mode))
                << std::oct << "mode 0" << static_cast<unsigned>(fs::status(at).permissions());
            // Has to come before the log is pointed elsewhere, while its descriptor on this file
            // is still open.
            EXPECT_TRUE(openCloseOnExec(at));
            ZelLog::setLogFile(iPath.string());
            EXPECT_THAT(contents(at), MatchesRegex("(before\n)?.* exit ZelLogFileTest::where \\[5\\]\n"));
        } else {
            EXPECT_FALSE(opened);
            EXPECT_EQ(reason, c.reason);
            // The record went where the trace went before, and nothing was written through a link.
            EXPECT_THAT(lines(), ElementsAre(MatchesRegex(".* exit ZelLogFileTest::where \\[5\\]")));
            EXPECT_TRUE(!fs::exists(other) || fs::file_size(other) == 0);
            // Empties the shared file, so that the next refused case finds only its own record
            // there.
            std::ofstream(iPath, std::ios::trunc).close();
        }
    }
    fs::remove_all(dir);
}

#endif

#if defined(__linux__)

// /dev/full refuses every write with ENOSPC, as a full disk does: each record is counted as lost,
// with the reason, and the sink goes on writing once it is pointed somewhere with room.
TEST_F(ZelLogFileTest, CountsTheRecordsAFullDiskRefuses) {
    // The count runs on for the whole process, so the test compares differences rather than
    // totals.
    const ZelLogLoss before = ZelLog::lostRecords();
    ZelLog::writeExit("kept", 1);
    ASSERT_TRUE(ZelLog::setLogFile("/dev/full"));
    ZelLog::writeExit("lost", 2);
    // A record of more than 10000 characters still counts as one loss, which makes three with the
    // two exits around it.
    ZelLog::TraceItem("lost", 3) << std::string(10000, 'x');
    ZelLog::writeExit("lost", 4);
    const ZelLogLoss full = ZelLog::lostRecords();
    ASSERT_TRUE(ZelLog::setLogFile(iPath.string()));
    ZelLog::writeExit("kept again", 5);

    EXPECT_EQ(full.records - before.records, 3u);
    // The first error is kept from the first loss, so it is known to be the full disk only if
    // nothing was lost before this test.
    if (before.records == 0) {
        EXPECT_EQ(full.firstError, std::errc::no_space_on_device) << full.firstError.message();
    }
    EXPECT_EQ(ZelLog::lostRecords().records, full.records);
    EXPECT_THAT(lines(), ElementsAre(MatchesRegex(".* exit kept \\[1\\]"),
                                     MatchesRegex(".* exit kept again \\[5\\]")));
}

#endif

}  // namespace
