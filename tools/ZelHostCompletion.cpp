#include "ZelHostCompletion.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "ZelHostCommands.hpp"
#include "ZelHostInput.hpp"
#include "ZelHostTokenizer.hpp"
#include "ZelISRAdapter.hpp"
#include "ZelLog.hpp"
#include "ZelWstring.hpp"

namespace {

using Argument = ZelHostCompletes;

// What the argument at index (0: the first after the command name) of the command is, from the
// command table.
Argument argumentOf(const std::string& command, std::size_t index) {
    for (const ZelHostCommand& entry : zelHostCommands()) {
        if (command != entry.name) continue;
        if (index == 0) return entry.first;
        if (index == 1) return entry.second;
        return Argument::None;
    }
    return Argument::None;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Whether text, put on the line as it stands, would read back as another word or as several.
bool needsQuotes(const std::string& text) {
    return text.empty() || text[0] == '"' || text[0] == '@' ||
           std::any_of(text.begin(), text.end(), [](char c) { return isBlank(c) || c == '\n'; });
}

// Where the last word of text starts, read as the tokenizer reads words: a quoted string that is
// not closed yet runs to the end.
std::size_t lastWordStart(const std::string& text) {
    std::size_t pos = 0;
    for (;;) {
        while (pos < text.size() && isBlank(text[pos])) ++pos;
        const std::size_t start = pos;
        if (text.compare(pos, 2, "@\"") == 0) ++pos;
        if (pos < text.size() && text[pos] == '"') {
            for (++pos; pos < text.size() && text[pos] != '"'; ++pos) {
                if (text[pos] == '\\') ++pos;
            }
            ++pos;
        }
        while (pos < text.size() && !isBlank(text[pos])) ++pos;
        if (pos >= text.size()) return start;
    }
}

// A quoted string as far as it is typed: the opening quote and the text with its escapes.
std::string openQuoted(const std::string& text) {
    std::string quoted = zelHostQuote(text);
    quoted.pop_back();
    return quoted;
}

// The longest prefix that every entry of sorted shares, cut back to a whole UTF-8 character.
std::string commonPrefix(const std::vector<std::string>& sorted) {
    const std::string& first = sorted.front();
    const std::string& last = sorted.back();
    std::size_t length = 0;
    while (length < first.size() && length < last.size() && first[length] == last[length]) ++length;
    while (length > 0 && length < first.size() && (static_cast<unsigned char>(first[length]) & 0xC0) == 0x80)
        --length;
    return first.substr(0, length);
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The names that start with prefix, sorted and each once.
std::vector<std::string> matching(std::vector<std::string> names, const std::string& prefix) {
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const std::string& name) { return !startsWith(name, prefix); }),
                names.end());
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// The same for the registry's names, of which only those that match are converted and kept.
std::vector<std::string> matching(const std::vector<ZelWstring>& names, const std::string& prefix) {
    std::vector<std::string> result;
    for (const ZelWstring& name : names) {
        std::string text = name.toUtf8();
        if (startsWith(text, prefix)) result.push_back(std::move(text));
    }
    return matching(std::move(result), prefix);
}

// Takes the records that the completion's own registry call writes, for as long as it lasts, and
// drops them: written to standard error they would land over the line being edited, and the call
// is the host's, not a command of the user's.
class QuietTrace : public ZelLogSink {
public:
    QuietTrace() : iPrevious(ZelLog::sink()) { ZelLog::setSink(this); }
    QuietTrace(const QuietTrace&) = delete;
    QuietTrace& operator=(const QuietTrace&) = delete;
    ~QuietTrace() override { ZelLog::setSink(iPrevious); }
    void write(const ZelLogRecord& /*record*/) override {}

private:
    ZelLogSink* iPrevious;
};

// Counts characters, not bytes, so that columns of names that are not ASCII line up.
std::size_t displayWidth(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

ZelHostCompleter::ZelHostCompleter(ZelISRAdapter& adapter, std::size_t limit)
    : iAdapter(adapter), iLimit(limit) {}

void ZelHostCompleter::noteLine(const std::string& line) {
    if (zelHostIsBlankOrComment(line) || zelHostFindInvalidUtf8(line) != std::string::npos) return;
    std::vector<ZelHostToken> tokens;
    try {
        tokens = zelHostTokenize(zelHostTrim(line));
    } catch (const ZelHostSyntaxError&) {
        return;
    }
    if (tokens.size() < 2 || tokens[0].kind != ZelHostToken::Kind::Word ||
        argumentOf(tokens[0].text, 0) != Argument::PolicyType || tokens[1].kind == ZelHostToken::Kind::File ||
        tokens[1].text.empty())
        return;
    iPolicyTypes.insert(tokens[1].text);
}

std::vector<std::string> ZelHostCompleter::candidatesFor(const std::vector<std::string>& words,
                                                         const std::string& prefix) {
    if (words.empty()) {
        std::vector<std::string> names;
        for (const ZelHostCommand& command : zelHostCommands()) names.emplace_back(command.name);
        return matching(std::move(names), prefix);
    }
    // The one registry call of this completion, if any: a listing, whose failure offers nothing.
    ZelWstring joined;
    const QuietTrace quiet;
    try {
        switch (argumentOf(words[0], words.size() - 1)) {
            case Argument::None:
                return {};
            case Argument::Command:
                return candidatesFor({}, prefix);
            case Argument::BTDName:
                return matching(iAdapter.getBTDNames(joined), prefix);
            case Argument::PolicyType: {
                std::vector<std::string> types(iPolicyTypes.begin(), iPolicyTypes.end());
                types.emplace_back(kKnownPolicyType);
                return matching(std::move(types), prefix);
            }
            case Argument::PolicyName:
                return matching(iAdapter.getPolicyNames(ZelWstring::fromUtf8(words[1]), joined), prefix);
        }
    } catch (...) {
        // Whatever the registry or the allocator throws: a completion is only an offer.
    }
    return {};
}

ZelHostCompletionResult ZelHostCompleter::complete(const std::string& text) {
    ZelHostCompletionResult result;
    result.wordStart = lastWordStart(text);
    const std::string word = text.substr(result.wordStart);
    result.replacement = word;
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first != std::string::npos && text[first] == '#') return result;

    // The text of the word as far as it goes: a bare word as it stands, a quoted string that is
    // not closed yet without its quote and escapes. A closed one, and an @file, are left alone.
    std::string partial = word;
    const bool quoted = !word.empty() && word[0] == '"';
    if (!word.empty() && word[0] == '@') return result;
    std::vector<std::string> words;
    try {
        if (quoted) {
            const std::vector<ZelHostToken> closed = zelHostTokenize(word + '"');
            if (closed.size() != 1) return result;
            partial = closed[0].text;
        }
        for (ZelHostToken& token : zelHostTokenize(text.substr(0, result.wordStart))) {
            // A command name or a policy type given as an @file is not one Tab can work with.
            if (token.kind == ZelHostToken::Kind::File) return result;
            words.push_back(std::move(token.text));
        }
    } catch (const ZelHostSyntaxError&) {
        return result;
    }

    std::vector<std::string> matches = candidatesFor(words, partial);
    if (matches.empty()) return result;

    if (matches.size() == 1) {
        result.replacement =
            (quoted || needsQuotes(matches[0]) ? zelHostQuote(matches[0]) : matches[0]) + ' ';
    } else {
        // As far as the candidates agree; in quotes once that takes a blank.
        const std::string common = commonPrefix(matches);
        if (common.size() > partial.size())
            result.replacement = quoted || needsQuotes(common) ? openQuoted(common) : common;
    }
    if (matches.size() > iLimit) {
        result.omitted = matches.size() - iLimit;
        matches.resize(iLimit);
    }
    result.candidates = std::move(matches);
    return result;
}

std::string zelHostFormatCandidates(const std::vector<std::string>& candidates, std::size_t omitted,
                                    std::size_t width) {
    std::size_t columnWidth = 0;
    for (const std::string& candidate : candidates)
        columnWidth = std::max(columnWidth, displayWidth(candidate) + 2);
    const std::size_t columns = std::max<std::size_t>(1, columnWidth == 0 ? 1 : width / columnWidth);
    std::string text;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const bool lastInRow = (i + 1) % columns == 0 || i + 1 == candidates.size();
        text += candidates[i];
        if (lastInRow) {
            text += '\n';
        } else {
            text.append(columnWidth - displayWidth(candidates[i]), ' ');
        }
    }
    if (omitted > 0) text += "(" + std::to_string(omitted) + " more)\n";
    return text;
}
