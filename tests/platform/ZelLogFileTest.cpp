// The default sink: one line per record, to standard error or to a log file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ZelLog.hpp"

namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

class ZelLogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        iPath = std::filesystem::temp_directory_path() /
                ("zelplatform-" + std::string(test->name()) + "-" +
                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".log");
        ZelLog::setSink(nullptr);
        ASSERT_TRUE(ZelLog::setLogFile(iPath.string()));
    }

    void TearDown() override {
        ZelLog::setLogFile("");
        std::error_code ignored;
        std::filesystem::remove(iPath, ignored);
    }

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
    ZelTraceId id = 0;
    ZelLog::FastEntryItem("ZelISRAdapter::isrAdapter", &id, true)
        << "broker1" << ZelWstring(L"caf\u00E9") << 7 << ZelLog::iEnd;
    ZelLog::TraceItem("F", 3) << "say \"hi\"\\"
                              << "two\nlines\r\tand\x01";
    ZelLog::ErrorItem("registry/ZelISRAdapterStub", 123, "ZelUnreachable", "ZelISR", 0xC0000840, 0)
        << "ZelUnreachable thrown";
    ZelLog::writeDebugExit("G", 9);
    const auto after = std::chrono::system_clock::now();

    const std::vector<std::string> written = lines();
    const std::string time = "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z [0-9]+ ";
    ASSERT_EQ(written.size(), 4u);
    EXPECT_TRUE(std::regex_match(
        written[0], std::regex(time + "entry ZelISRAdapter::isrAdapter \\[" + std::to_string(id) +
                               "\\] \"broker1\" \"caf\xC3\xA9\" \"7\"")))
        << written[0];
    EXPECT_TRUE(std::regex_match(
        written[1], std::regex(time + R"(trace F \[3\] "say \\"hi\\"\\\\" "two\\nlines\\r\\tand\\x01")")))
        << written[1];
    EXPECT_TRUE(std::regex_match(written[2],
                                 std::regex(time + "error ZelUnreachable \\[0\\] \"ZelUnreachable thrown\" "
                                                   "registry/ZelISRAdapterStub:123 source=ZelISR "
                                                   "msg=0xC0000840L")))
        << written[2];
    EXPECT_TRUE(std::regex_match(written[3], std::regex(time + "debug exit G \\[9\\]"))) << written[3];

    // The time is UTC: between the seconds before and after the writes.
    const std::string stamp = written[0].substr(0, 19);
    EXPECT_LE(utcSecond(before), stamp);
    EXPECT_GE(utcSecond(after), stamp);
}

TEST_F(ZelLogFileTest, AppendsAndKeepsTheFileWhenANewOneCannotBeOpened) {
    ZelLog::writeExit("first", 1);
    ASSERT_TRUE(ZelLog::setLogFile(""));
    ZelLog::setLogFile(iPath.string());  // reopened: appended to, not truncated
    ZelLog::writeExit("second", 2);
    EXPECT_FALSE(ZelLog::setLogFile((iPath.parent_path() / "no-such-directory" / "x.log").string()));
    ZelLog::writeExit("third", 3);
    EXPECT_THAT(lines(),
                ElementsAre(MatchesRegex(".* exit first \\[1\\]"), MatchesRegex(".* exit second \\[2\\]"),
                            MatchesRegex(".* exit third \\[3\\]")));
}

TEST_F(ZelLogFileTest, LinesFromManyThreadsStayWholeAndComplete) {
    constexpr int kThreads = 8;
    constexpr int kRecords = 2000;
    const std::string padding(120, 'x');
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &padding] {
            for (int i = 0; i < kRecords; ++i) {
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
        if (!std::regex_match(line, match, shape) || match[1] != match[2]) {
            if (++malformed <= 3) ADD_FAILURE() << "malformed line: " << line;
            continue;
        }
        const int t = std::stoi(match[2]);
        const int i = std::stoi(match[3]);
        ASSERT_LT(t, kThreads);
        ASSERT_LT(i, kRecords);
        ++seen[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)];
    }
    EXPECT_EQ(malformed, 0);
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kRecords; ++i) {
            ASSERT_EQ(seen[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)], 1) << t << " " << i;
        }
    }
}

}  // namespace
