#include "ZelHostExecutor.hpp"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include "ZelException.hpp"
#include "ZelHostCommands.hpp"
#include "ZelHostInput.hpp"
#include "ZelHostTokenizer.hpp"

namespace {

// A failure of the host itself, reported as it stands.
class HostFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The closest command when the name differs only in case ("createbtd" for "createBTD").
const ZelHostCommand* findIgnoringCase(const std::string& name) {
    const std::string wanted = lower(name);
    for (const ZelHostCommand& command : zelHostCommands()) {
        if (lower(command.name) == wanted) return &command;
    }
    return nullptr;
}

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// A line as it is echoed. The settings of setRepositoryDetails (in any case of its name) can carry
// credentials: every argument is masked but the flag and the number of a call with all seven, and
// those only when they read as a flag and a number, as any other word could be part of a setting.
std::string echoed(const std::string& line) {
    const std::string name = line.substr(0, line.find_first_of(" \t"));
    if (lower(name) != "setrepositorydetails") return line;
    constexpr const char* kMask = "<masked>";
    std::vector<ZelHostToken> tokens;
    try {
        tokens = zelHostTokenize(line);
    } catch (const ZelHostSyntaxError&) {
        return name + " " + kMask;
    }
    const auto looksLike = [&tokens](std::size_t i) {
        const std::string& word = tokens[i].text;
        if (tokens[i].kind != ZelHostToken::Kind::Word) return false;
        if (i == 4) return word == "true" || word == "false";
        const std::size_t digits = word.compare(0, 1, "-") == 0 ? 1 : 0;
        return word.size() > digits && word.find_first_not_of("0123456789", digits) == std::string::npos;
    };
    std::string text = name;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        text += ' ';
        text += tokens.size() == 8 && (i == 4 || i == 7) && looksLike(i) ? tokens[i].text : kMask;
    }
    return text;
}

// Where text stops being UTF-8, for an error message: "byte 0xFF at byte offset 7", or empty
// when all of it is UTF-8. Ill-formed bytes are refused rather than replaced by U+FFFD, which
// would make different names (the bytes FF and FE) one name in the registry.
std::string invalidUtf8Position(const std::string& text) {
    const std::size_t offset = zelHostFindInvalidUtf8(text);
    if (offset == std::string::npos) return {};
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X",
                  static_cast<unsigned>(static_cast<unsigned char>(text[offset])));
    return std::string("byte ") + byte + " at byte offset " + std::to_string(offset);
}

}  // namespace

void zelHostWriteTraceText(std::ostream& out, const ZelException& exception) {
    const std::string text = exception.details().traceText().toUtf8();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::size_t stop = end;
        if (stop > start && text[stop - 1] == '\r') --stop;  // CRLF line ends
        out << "    ";
        out.write(text.data() + start, static_cast<std::streamsize>(stop - start));
        out << '\n';
        start = end + 1;
    }
}

ZelHostExecutor::ZelHostExecutor(ZelISRAdapter& adapter, std::ostream& out, ZelHostExecutorOptions options)
    : iAdapter(adapter), iOut(out), iOptions(std::move(options)) {}

std::string ZelHostExecutor::argumentText(const ZelHostToken& token) const {
    if (token.kind != ZelHostToken::Kind::File) return token.text;
    std::filesystem::path path = std::filesystem::u8path(token.text);
    if (path.is_relative() && !iOptions.baseDirectory.empty()) path = iOptions.baseDirectory / path;
    std::string content;
    try {
        content = zelHostReadDocument(path);
    } catch (const ZelHostReadError& e) {
        throw HostFailure("line " + std::to_string(iLineNumber) + ": " + e.what());
    }
    if (const std::string bad = invalidUtf8Position(content); !bad.empty()) {
        throw HostFailure("line " + std::to_string(iLineNumber) + ": file '" + path.u8string() +
                          "' is not UTF-8: " + bad);
    }
    return content;
}

bool ZelHostExecutor::execute(const std::string& trimmed, const std::string& untrimmed) {
    const ZelHostCommand* command = nullptr;
    try {
        // The offset counts from the start of the line as read (after the byte-order mark that
        // may start the input), leading blanks included, as an editor counts columns.
        if (const std::string bad = invalidUtf8Position(untrimmed); !bad.empty()) {
            throw HostFailure("line " + std::to_string(iLineNumber) + " is not UTF-8: " + bad);
        }
        const std::vector<ZelHostToken> tokens = zelHostTokenize(trimmed);
        if (tokens.front().kind != ZelHostToken::Kind::Word) {
            throw HostFailure("a line starts with a command name; 'help' lists them");
        }
        const std::string& name = tokens.front().text;
        command = zelHostFindCommand(name);
        if (command == nullptr) {
            const ZelHostCommand* close = findIgnoringCase(name);
            throw HostFailure("unknown command '" + name + "'" +
                              (close ? std::string("; did you mean ") + close->name + "?"
                                     : std::string("; 'help' lists the commands")));
        }
        const std::size_t count = tokens.size() - 1;
        if (count < command->minArguments || count > command->maxArguments) {
            throw HostFailure(zelHostUsage(*command) + " (" + std::to_string(count) +
                              (count == 1 ? " argument given)" : " arguments given)"));
        }
        std::vector<std::string> arguments;
        arguments.reserve(count);
        for (std::size_t i = 1; i < tokens.size(); ++i) arguments.push_back(argumentText(tokens[i]));

        ZelHostContext context{iAdapter, iOut};
        command->run(context, arguments);
        iQuit = context.quit;
        return true;
    } catch (const ZelHostUsageError& e) {
        iOut << "error: " << zelHostUsage(*command) << ": " << e.what() << '\n';
    } catch (const std::bad_alloc&) {
        // Not a failure of the command but of the host: it ends the run.
        throw;
    } catch (const ZelException& e) {
        // what() carries message number, function, inserts and nested items.
        iOut << "error: " << e.what() << '\n';
        if (iOptions.verbose) zelHostWriteTraceText(iOut, e);
    } catch (const std::exception& e) {
        iOut << "error: " << e.what() << '\n';
    } catch (...) {
        iOut << "error: unknown failure (not a std::exception)\n";
    }
    return false;
}

bool ZelHostExecutor::executeLine(const std::string& line) {
    ++iLineNumber;
    const std::string trimmed = zelHostTrim(line);
    if (zelHostIsBlankOrComment(trimmed)) {
        if (iOptions.echo) iOut << trimmed << '\n';
        return true;
    }
    if (iOptions.echo) iOut << "> " << echoed(trimmed) << '\n';
    const bool succeeded = execute(trimmed, line);
    if (!succeeded) ++iFailures;
    iOut.flush();
    return succeeded;
}

int ZelHostExecutor::run(std::istream& in) {
    std::string line;
    bool first = true;
    // Once a write has failed, nothing more is run: its results could not be told.
    while (!iQuit && iOut) {
        const std::size_t number = iLineNumber + 1;
        try {
            if (!iOptions.prompt.empty()) iOut << iOptions.prompt << std::flush;
            if (!zelHostReadLine(in, line, number)) {
                if (!iOptions.prompt.empty()) iOut << '\n';
                break;
            }
            if (first && line.compare(0, 3, kUtf8Bom) == 0) line.erase(0, 3);
            first = false;
            executeLine(line);
        } catch (const std::bad_alloc&) {
            // The next line would not fare better: the run stops with the one that ran out.
            throw ZelHostOutOfMemory(number);
        }
    }
    iOut.flush();
    return iFailures == 0 ? 0 : 1;
}
