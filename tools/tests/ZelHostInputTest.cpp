/*
 * Checks how host input is taken in: text is searched for bytes that are not UTF-8, lines are read
 * up to a byte limit, and documents are read whole up to a size limit. The UTF-8 and line tests
 * run through tables whose case names appear in a failure. Helpers turn a ZelHostReadError into
 * text, so one comparison covers both success and refusal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "ZelHostInput.hpp"
#include "ZelTempDirectory.hpp"

namespace {

TEST(ZelHostInputTest, FindsTheFirstByteThatIsNotWellFormedUtf8) {
    constexpr std::size_t kValid = std::string::npos;
    struct Case {
        const char* name;
        std::string text;
        // Where the bad sequence starts, not the byte that breaks it: "a\xE2\x82" gives 1, its
        // lead byte. Text without a fault gives npos, which leaves 0 free for a bad first byte.
        std::size_t offset;
    };
    // Text with U+0000 is built with an explicit length; from a plain literal the string would end
    // at the first zero byte.
    const std::vector<Case> cases = {
        {"empty", "", kValid},
        {"ASCII with U+0000 and controls", std::string("a\0\t\x7F", 4), kValid},
        {"two, three and four bytes", "\xC3\xA9 \xE2\x98\xBA \xF0\x9F\x92\xA9", kValid},
        {"edges: U+0080 U+07FF U+0800 U+D7FF U+E000 U+FFFF U+10000 U+10FFFF",
         "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         kValid},
        {"the bytes FF and FE", "ab\xFF", 2},
        {"FE", "\xFE", 0},
        {"a lone continuation byte", "x\x80y", 1},
        {"overlong two bytes", "\xC0\xAF", 0},
        {"C1", "\xC1\xBF", 0},
        {"overlong three bytes", "\xE0\x9F\xBF", 0},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", 0},
        {"a surrogate", "ok\xED\xA0\x80", 2},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0},
        {"a lead byte above F4", "\xF5\x80\x80\x80", 0},
        {"cut off at the end", "a\xE2\x82", 1},
        {"cut off before ASCII", "\xE2\x82!", 0},
        {"a bad continuation in third place", "\xF0\x9F\x41\xA9", 0},
        {"after a valid multi-byte character", "\xC3\xA9\xC3", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zelHostFindInvalidUtf8(c.text), c.offset) << "case: " << c.name;
    }
}

// Every line of input read with a limit of 4 bytes, as "[line]", ending with the message of a
// line that is too long.
std::string readLines(const std::string& input) {
    std::istringstream in(input);
    std::string result;
    std::string line;
    // The reader does not count lines itself: it is told the number and puts it in its message.
    std::size_t number = 1;
    try {
        while (zelHostReadLine(in, line, number++, 4)) result += "[" + line + "]";
    } catch (const ZelHostReadError& e) {
        result += e.what();
    }
    return result;
}

TEST(ZelHostInputTest, ReadsLinesUpToTheLimitAndNamesTheFirstLineBeyondIt) {
    struct Case {
        const char* name;
        std::string input;
        std::string lines;
    };
    // The line end does not count towards the limit, so "abcd\n" passes with 4. In
    // "ab\nabcde\nx\n" the second call meets 5 bytes and throws: "[ab]" is kept and "x" is never
    // reached.
    const std::vector<Case> cases = {
        {"empty input", "", ""},
        {"one line end", "\n", "[]"},
        {"blank lines", "\n\n", "[][]"},
        {"a last line without its end", "ab\ncd", "[ab][cd]"},
        {"exactly the limit, with and without an end", "abcd\nefgh", "[abcd][efgh]"},
        {"carriage returns and U+0000 are bytes of the line", std::string("a\r\n\0b\n", 6),
         "[a\r][" + std::string("\0b", 2) + "]"},
        {"one byte over, on line 2", "ab\nabcde\nx\n",
         "[ab]line 2 is longer than the limit of 4 bytes for a line"},
        {"over the limit at the end of the input", "abcdef",
         "line 1 is longer than the limit of 4 bytes for a line"},
    };
    for (const Case& c : cases) EXPECT_EQ(readLines(c.input), c.lines) << "case: " << c.name;
}

// Gives an endless line, one chunk at a time: a line too long must be refused after a bounded
// read, never be read to its end.
class EndlessLine : public std::streambuf {
public:
    EndlessLine() { std::fill(std::begin(iChunk), std::end(iChunk), 'x'); }

    // Grows by a whole chunk at a time, so it can run ahead of what the reader has consumed.
    std::size_t given = 0;

protected:
    // Runs when the buffer is used up: it offers the same chunk again and returns its first byte
    // without consuming it, as underflow must. The end of the input is never reported.
    int_type underflow() override {
        given += sizeof iChunk;
        setg(iChunk, iChunk, iChunk + sizeof iChunk);
        return 'x';
    }

private:
    char iChunk[4096];
};

TEST(ZelHostInputTest, ALineOverTheLimitIsRefusedAfterABoundedRead) {
    EndlessLine endless;
    std::istream in(&endless);
    std::string line;
    constexpr std::uintmax_t kLimit = std::uintmax_t{1024} * 1024;
    constexpr std::uintmax_t kChunk = 4096;
    EXPECT_THROW(zelHostReadLine(in, line, 1, kLimit), ZelHostReadError);
    // The limit is 256 chunks and the first byte beyond it lies in the 257th, which makes 1052672
    // bytes given. The bound of 1056768 leaves room for one more chunk.
    EXPECT_LE(endless.given, kLimit + 2 * kChunk) << "read no further than the limit and a chunk or two";
}

class ZelHostDocumentTest : public ::testing::Test {
protected:
    // The message a read of path fails with, or "read: <content>" when it succeeds.
    static std::string outcome(const std::filesystem::path& path, std::uintmax_t limit) {
        // The prefix keeps content apart from a message. An exception of another type passes
        // through and fails the test.
        try {
            return "read: " + zelHostReadDocument(path, limit);
        } catch (const ZelHostReadError& e) {
            return e.what();
        }
    }

    // Must stay above iDirectory, which is initialised from it: members are initialised in the
    // order of their declaration.
    const ZelTempDirectory iTemp{"zelisr-host-document-test"};
    const std::filesystem::path iDirectory = iTemp.path();
};

TEST_F(ZelHostDocumentTest, ReadsUpToTheLimitAndNamesTheFileAndTheReasonOtherwise) {
    const std::filesystem::path file = iDirectory / "five.txt";
    // Binary mode keeps "\r\n" as two bytes, so the file has 5. The temporary stream is closed at
    // the end of this statement, before the reads below.
    std::ofstream(file, std::ios::binary) << "a\r\nbc";
    const std::string name = file.u8string();
    const std::string directory = iDirectory.u8string();
    const std::string missing = (iDirectory / "missing.txt").u8string();

    EXPECT_EQ(outcome(file, 5), "read: a\r\nbc") << "a file of exactly the limit is read as it is";
    EXPECT_EQ(outcome(file, 4), "cannot read file '" + name +
                                    "': it is larger than the limit of 4 bytes for a document (5 bytes)");
    EXPECT_EQ(outcome(iDirectory, 5), "cannot read file '" + directory +
                                          "': " + std::make_error_code(std::errc::is_a_directory).message());
    EXPECT_EQ(outcome(iDirectory / "missing.txt", 5),
              "cannot read file '" + missing +
                  "': " + std::make_error_code(std::errc::no_such_file_or_directory).message());
#ifdef __linux__
    // Refused before they are opened: a device may never end (or, a terminal, wait for a typist).
    EXPECT_EQ(outcome("/dev/zero", 100000),
              "cannot read file '/dev/zero': it is a character device, not a regular file");
    // Reading this device would end at once, so it is refused for its kind and not for its length.
    EXPECT_EQ(outcome("/dev/null", 5),
              "cannot read file '/dev/null': it is a character device, not a regular file");
    // Opens, then fails on the first read.
    EXPECT_EQ(outcome("/proc/self/mem", 5),
              "cannot read file '/proc/self/mem': " + std::generic_category().message(EIO));
#endif
}

}  // namespace
