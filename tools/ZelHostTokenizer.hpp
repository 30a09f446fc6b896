// ZelHostTokenizer: splits one command line of the host program into its words.
//
// Words are separated by spaces or tabs. A word that starts with a double quote runs to the next
// unescaped double quote and may hold spaces and the escapes \" \\ \n \r \t; anywhere else quotes
// and backslashes are ordinary characters (a"b is the word a"b). A word
// @path names a file whose content is the argument (@"path with spaces" too), and @@ at the start
// of a word stands for a literal @.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

struct ZelHostToken {
    enum class Kind {
        Word,    // a bare word, taken as it stands
        Quoted,  // a double-quoted string, escapes resolved
        File,    // @path: text is the path of the file whose content is the argument
    };
    Kind kind = Kind::Word;
    std::string text;  // UTF-8

    friend bool operator==(const ZelHostToken& a, const ZelHostToken& b) {
        return a.kind == b.kind && a.text == b.text;
    }
};

// A line that cannot be split: an unterminated quote, an unknown escape, text glued to a closing
// quote, or an @ without a path.
class ZelHostSyntaxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The line without trailing spaces, tabs and carriage return, and without leading blanks.
std::string zelHostTrim(const std::string& line);

// True when the line holds nothing to run: blank, or a comment (# as first non-blank character).
bool zelHostIsBlankOrComment(const std::string& line);

// The words of one line, in order. Throws ZelHostSyntaxError.
std::vector<ZelHostToken> zelHostTokenize(const std::string& line);

// The text written as a double-quoted string that zelHostTokenize reads back as the same text.
std::string zelHostQuote(const std::string& text);
