// ZelHostCompletion: what Tab offers on a command line of the host program: the command names,
// then the argument the command takes: BTD names for the commands that read, replace or delete a
// BTD, a policy's type and then the names of that type for those that work on one policy, command
// names after help. Pure logic: the line editor (ZelHostLineEditor) shows the result.
//
// A completion asks the registry at most once, and only through the two listing operations
// (getBTDNames, getPolicyNames): it never changes the registry, and a failure of the registry
// offers nothing and says nothing. The trace records of that call are dropped: written to
// standard error they would land over the line being edited. The registry has no list of policy
// types: the types offered are those named on the lines noted so far (this run's and its
// history's) and "BusinessTransactionDefinition".
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

class ZelISRAdapter;

struct ZelHostCompletionResult {
    // Where the word being completed starts in the text given; its end is the end of that text.
    std::size_t wordStart = 0;
    // What the word becomes: a longer prefix that every candidate shares, the one candidate
    // (quoted when it holds blanks or starts like a quoted string, an @file or a comment) followed
    // by a space, or the word itself when no candidate goes further.
    std::string replacement;
    // The matching candidates in order, at most the limit; omitted counts the rest.
    std::vector<std::string> candidates;
    std::size_t omitted = 0;
};

class ZelHostCompleter {
public:
    // The most candidates a completion keeps and shows.
    static constexpr std::size_t kDefaultLimit = 100;
    // The policy type offered without being seen.
    static constexpr const char* kKnownPolicyType = "BusinessTransactionDefinition";

    explicit ZelHostCompleter(ZelISRAdapter& adapter, std::size_t limit = kDefaultLimit);

    // Learns the policy type named on a command line of a policy command; other lines, and lines
    // that do not read as a command, teach nothing.
    void noteLine(const std::string& line);

    // The completion of the last word of text, the line up to the cursor. Nothing to complete
    // (a quoted word, an @file, an argument the command does not take, a comment) gives no
    // candidates and the word unchanged.
    ZelHostCompletionResult complete(const std::string& text);

private:
    // The candidates that start with prefix for the word after words, sorted and each once.
    std::vector<std::string> candidatesFor(const std::vector<std::string>& words, const std::string& prefix);

    ZelISRAdapter& iAdapter;
    std::size_t iLimit;
    std::set<std::string> iPolicyTypes;
};

// The candidates as lines of columns no wider than width (at least one column), each column as
// wide as its longest entry plus two spaces; a last line "(N more)" when some were omitted.
std::string zelHostFormatCandidates(const std::vector<std::string>& candidates, std::size_t omitted,
                                    std::size_t width);
