/*
 * Checks how a command line is split into words, quoted texts and file references, which lines are
 * refused with ZelHostSyntaxError, and which hold nothing to run. Expected tokens are built with
 * small helpers, and both sides are turned into text by describe() before they are compared.
 * Quoting is tested by sending its output back through the tokenizer, so the two have to agree on
 * escapes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZelHostTokenizer.hpp"

namespace {

using Kind = ZelHostToken::Kind;

ZelHostToken word(const std::string& text) {
    return {Kind::Word, text};
}
ZelHostToken quoted(const std::string& text) {
    return {Kind::Quoted, text};
}
ZelHostToken file(const std::string& text) {
    return {Kind::File, text};
}

// The kind letter and the brackets keep tokens apart that differ only in kind or are empty: a ""
// becomes "W[a] Q[] ", while an empty line becomes an empty string.
std::string describe(const std::vector<ZelHostToken>& tokens) {
    std::string text;
    for (const ZelHostToken& token : tokens) {
        text += token.kind == Kind::Word ? "W[" : token.kind == Kind::Quoted ? "Q[" : "F[";
        text += token.text + "] ";
    }
    return text;
}

TEST(ZelHostTokenizerTest, SplitsWordsQuotesAndFileReferences) {
    struct Case {
        const char* line;
        std::vector<ZelHostToken> tokens;
    };
    // An unquoted leading @ marks a file reference, and doubling it gives a plain word, so @@home
    // reads as @home. Inside a word or within quotes, @ has no special meaning. A carriage return
    // at the end is dropped like other blanks, so lines with Windows endings split the same way.
    const std::vector<Case> cases = {
        {"createBTD b1 <x/>", {word("createBTD"), word("b1"), word("<x/>")}},
        {" \t listBTDs \t ", {word("listBTDs")}},
        {"", {}},
        {"createBTD \"two words\" x", {word("createBTD"), quoted("two words"), word("x")}},
        {"a \"\"", {word("a"), quoted("")}},
        {R"(a "q\"q" "b\\s" "l\nn" "t\tt" "r\rr")",
         {word("a"), quoted("q\"q"), quoted("b\\s"), quoted("l\nn"), quoted("t\tt"), quoted("r\rr")}},
        // Bare words keep quotes and backslashes as they stand.
        {R"(c <p/> a"b" x\ny)", {word("c"), word("<p/>"), word("a\"b\""), word("x\\ny")}},
        {"c @doc.xml", {word("c"), file("doc.xml")}},
        {"c @\"my doc.xml\"", {word("c"), file("my doc.xml")}},
        {"c @@home @@", {word("c"), word("@home"), word("@")}},
        {"c \"@doc.xml\"", {word("c"), quoted("@doc.xml")}},
        {"c a@b", {word("c"), word("a@b")}},
        {"c \xC3\xA9t\xC3\xA9 \"\xE2\x98\xBA x\"",
         {word("c"), word("\xC3\xA9t\xC3\xA9"), quoted("\xE2\x98\xBA x")}},
        {"c x\r", {word("c"), word("x")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(zelHostTokenize(c.line)), describe(c.tokens)) << "line: " << c.line;
    }
}

TEST(ZelHostTokenizerTest, RejectsLinesItCannotSplit) {
    struct Case {
        const char* line;
        const char* messagePart;
    };
    // An escaped quote does not close the text, so "abc\" still counts as unterminated. A closing
    // quote must be followed by a blank or the end of the line, and @ needs a non-empty name
    // directly after it.
    const std::vector<Case> cases = {
        {"createBTD \"abc", "unterminated"},
        {R"(createBTD "abc\")", "unterminated"},
        {"createBTD \"abc\\", "unterminated"},
        {R"(createBTD "a\qb")", "unknown escape \\q"},
        {"createBTD \"a\"b", "after a closing quote"},
        {"createBTD @", "file name"},
        {"createBTD @ x", "file name"},
        {"createBTD @\"\"", "file name"},
        {"createBTD @\"abc", "unterminated"},
    };
    for (const Case& c : cases) {
        try {
            zelHostTokenize(c.line);
            // Reached only when nothing was thrown. The failure is recorded without leaving the
            // loop, so the remaining lines are still tried.
            ADD_FAILURE() << "no error for: " << c.line;
        } catch (const ZelHostSyntaxError& e) {
            EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos)
                << "line: " << c.line << "\nmessage: " << e.what();
        }
    }
}

TEST(ZelHostTokenizerTest, QuotedTextReadsBackAsTheSameText) {
    for (const std::string text :
         {"", "plain", "two words", "q\"q", "back\\slash", "l1\nl2\r\n\tend", "@x", "#x"}) {
        // The leading c puts the text in second place, as an argument would be. Even empty text
        // must come back as a token of its own, and @x and #x must not turn into a file reference
        // or a comment.
        const std::vector<ZelHostToken> tokens = zelHostTokenize("c " + zelHostQuote(text));
        ASSERT_EQ(tokens.size(), 2u) << text;
        EXPECT_EQ(tokens[1].kind, Kind::Quoted);
        EXPECT_EQ(tokens[1].text, text);
    }
}

TEST(ZelHostTokenizerTest, BlankAndCommentLinesHoldNothingToRun) {
    for (const char* line : {"", "   ", "\t\r", "# comment", "   # indented comment", "#"}) {
        EXPECT_TRUE(zelHostIsBlankOrComment(line)) << "line: [" << line << "]";
    }
    // A # starts a comment only as the first character after any blanks; behind a word or inside
    // quotes it belongs to the command line.
    for (const char* line : {"listBTDs", " x # not a comment", "\"#\""}) {
        EXPECT_FALSE(zelHostIsBlankOrComment(line)) << "line: [" << line << "]";
    }
}

}  // namespace
