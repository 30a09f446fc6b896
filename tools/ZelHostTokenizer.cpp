/*
 * Splits a command line in one pass from left to right. zelHostTokenize holds the position and
 * passes it by reference to readQuoted or readBare, which take one word and leave the position
 * just after it. The first characters of a word decide how it is read. A syntax error leaves as an
 * exception, so no partial list of words comes back. zelHostQuote is the reverse of readQuoted:
 * both know the same five escapes, so their switches must change together.
 */
#include "ZelHostTokenizer.hpp"

namespace {

// The carriage return counts as blank so that a line ending in CR LF, split at the LF, leaves no
// stray character in its last word. A line feed is not blank and would become part of a word.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Reads a quoted string whose opening quote is at line[pos]; returns its text and leaves pos
// after the closing quote.
std::string readQuoted(const std::string& line, std::size_t& pos) {
    std::string text;
    ++pos;  // the opening quote
    while (pos < line.size()) {
        const char c = line[pos++];
        if (c == '"') {
            // The closing quote must also end the word: "a" b gives two words, while "a"b throws.
            if (pos < line.size() && !isBlank(line[pos])) {
                throw ZelHostSyntaxError("unexpected text after a closing quote: put a space between words");
            }
            return text;
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        // A backslash at the very end has nothing to escape. This break leaves the loop, not a
        // switch, and so reaches the unterminated string error.
        if (pos == line.size()) break;
        const char escaped = line[pos++];
        switch (escaped) {
            case '"':
                text += '"';
                break;
            case '\\':
                text += '\\';
                break;
            case 'n':
                text += '\n';
                break;
            case 'r':
                text += '\r';
                break;
            case 't':
                text += '\t';
                break;
            default:
                throw ZelHostSyntaxError(std::string("unknown escape \\") + escaped +
                                         " in a quoted string (known: \\\" \\\\ \\n \\r \\t)");
        }
    }
    throw ZelHostSyntaxError("unterminated quoted string: a closing \" is missing");
}

// Stops at a blank or the end of the line, so quotes, backslashes and # are kept as they are. The
// result is empty when pos already stands there, which the @ branch of zelHostTokenize depends on.
std::string readBare(const std::string& line, std::size_t& pos) {
    const std::size_t start = pos;
    while (pos < line.size() && !isBlank(line[pos])) ++pos;
    return line.substr(start, pos - start);
}

}  // namespace

std::string zelHostTrim(const std::string& line) {
    std::size_t begin = 0;
    std::size_t end = line.size();
    while (begin < end && isBlank(line[begin])) ++begin;
    while (end > begin && isBlank(line[end - 1])) --end;
    return line.substr(begin, end - begin);
}

// zelHostTokenize knows no comments and would return # as an ordinary word, so this test has to
// come first. A # later in the line starts no comment.
bool zelHostIsBlankOrComment(const std::string& line) {
    const std::string trimmed = zelHostTrim(line);
    return trimmed.empty() || trimmed[0] == '#';
}

std::vector<ZelHostToken> zelHostTokenize(const std::string& line) {
    std::vector<ZelHostToken> tokens;
    std::size_t pos = 0;
    for (;;) {
        while (pos < line.size() && isBlank(line[pos])) ++pos;
        // Blanks are skipped before this test, so trailing ones add no empty word and a blank line
        // gives an empty list.
        if (pos == line.size()) return tokens;

        ZelHostToken token;
        if (line[pos] == '"') {
            token.kind = ZelHostToken::Kind::Quoted;
            token.text = readQuoted(line, pos);
        } else if (line.compare(pos, 2, "@@") == 0) {
            // The @@ case must be tested before the single @, which would match too: @@a becomes
            // the word @a, not a file named @a.
            ++pos;  // the first @ only marks the second as literal
            token.text = readBare(line, pos);
        } else if (line[pos] == '@') {
            ++pos;
            token.kind = ZelHostToken::Kind::File;
            token.text =
                (pos < line.size() && line[pos] == '"') ? readQuoted(line, pos) : readBare(line, pos);
            // Catches a lone @, an @ followed by a blank, and @"".
            if (token.text.empty())
                throw ZelHostSyntaxError("@ must be followed by a file name (@@ for a literal @)");
        } else {
            token.text = readBare(line, pos);
        }
        tokens.push_back(std::move(token));
    }
}

std::string zelHostQuote(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\r':
                quoted += "\\r";
                break;
            case '\t':
                quoted += "\\t";
                break;
            default:
                quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}
