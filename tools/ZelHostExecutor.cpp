#include "ZelHostExecutor.hpp"

#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include "ZelException.hpp"
#include "ZelHostCommands.hpp"
#include "ZelHostInput.hpp"
#include "ZelHostResult.hpp"
#include "ZelHostTokenizer.hpp"

namespace {

// A failure of the host itself, reported as it stands; kind as in ZelHostCommandRecord.
class HostFailure : public std::runtime_error {
public:
    HostFailure(const char* kind, const std::string& message) : std::runtime_error(message), iKind(kind) {}
    const char* kind() const noexcept { return iKind; }

private:
    const char* iKind;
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

constexpr const char* kMask = "<masked>";

// An argument as it was written: an @file as "@path".
std::string written(const ZelHostToken& token) {
    return token.kind == ZelHostToken::Kind::File ? "@" + token.text : token.text;
}

// The arguments of a command line as its echo and its JSON record show them. The settings of
// setRepositoryDetails (in any case of its name) can carry credentials: every argument is masked
// but the flag and the number of a call with all seven, and those only when they read as a flag
// and a number, as any other word could be part of a setting.
std::vector<std::string> shownArguments(const std::vector<ZelHostToken>& tokens) {
    std::vector<std::string> shown;
    const bool settings = zelHostCarriesSecrets(tokens.front().text);
    const auto looksLike = [&tokens](std::size_t i) {
        const std::string& word = tokens[i].text;
        if (tokens[i].kind != ZelHostToken::Kind::Word) return false;
        if (i == 4) return word == "true" || word == "false";
        const std::size_t digits = word.compare(0, 1, "-") == 0 ? 1 : 0;
        return word.size() > digits && word.find_first_not_of("0123456789", digits) == std::string::npos;
    };
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const bool plain = !settings || (tokens.size() == 8 && (i == 4 || i == 7) && looksLike(i));
        shown.emplace_back(plain ? written(tokens[i]) : kMask);
    }
    return shown;
}

// A line as it is echoed: as written, but for the masked settings of setRepositoryDetails.
std::string echoed(const std::string& line) {
    const std::string name = line.substr(0, line.find_first_of(" \t"));
    if (!zelHostCarriesSecrets(name)) return line;
    std::vector<ZelHostToken> tokens;
    try {
        tokens = zelHostTokenize(line);
    } catch (const ZelHostSyntaxError&) {
        return name + " " + kMask;
    }
    std::string text = name;
    for (const std::string& argument : shownArguments(tokens)) text += ' ' + argument;
    return text;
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
    : iAdapter(adapter),
      iOut(out),
      iErr(options.errors != nullptr ? *options.errors : out),
      iOptions(std::move(options)) {}

std::string ZelHostExecutor::argumentText(const ZelHostToken& token) const {
    if (token.kind != ZelHostToken::Kind::File) return token.text;
    std::filesystem::path path = std::filesystem::u8path(token.text);
    if (path.is_relative() && !iOptions.baseDirectory.empty()) path = iOptions.baseDirectory / path;
    std::string content;
    try {
        content = zelHostReadDocument(path);
    } catch (const ZelHostReadError& e) {
        throw HostFailure("input", "line " + std::to_string(iLineNumber) + ": " + e.what());
    }
    if (const std::string bad = zelHostDescribeInvalidUtf8(content); !bad.empty()) {
        throw HostFailure("input", "line " + std::to_string(iLineNumber) + ": file '" + path.u8string() +
                                       "' is not UTF-8: " + bad);
    }
    return content;
}

bool ZelHostExecutor::execute(const std::string& trimmed, const std::string& untrimmed) {
    ZelHostCommandRecord record;
    record.line = iLineNumber;
    const ZelHostCommand* command = nullptr;
    auto fail = [&](const char* kind, const std::string& message) {
        record.failed = true;
        record.kind = kind;
        record.message = message;
        report(record);
    };
    try {
        // The offset counts from the start of the line as read (after the byte-order mark that
        // may start the input), leading blanks included, as an editor counts columns.
        if (const std::string bad = zelHostDescribeInvalidUtf8(untrimmed); !bad.empty()) {
            throw HostFailure("input", "line " + std::to_string(iLineNumber) + " is not UTF-8: " + bad);
        }
        std::vector<ZelHostToken> tokens;
        try {
            tokens = zelHostTokenize(trimmed);
        } catch (const ZelHostSyntaxError& e) {
            throw HostFailure("usage", e.what());
        }
        if (tokens.front().kind != ZelHostToken::Kind::Word) {
            throw HostFailure("usage", "a line starts with a command name; 'help' lists them");
        }
        const std::string& name = tokens.front().text;
        record.command = name;
        record.arguments = shownArguments(tokens);
        command = zelHostFindCommand(name);
        if (command == nullptr) {
            const ZelHostCommand* close = findIgnoringCase(name);
            throw HostFailure("usage", "unknown command '" + name + "'" +
                                           (close ? std::string("; did you mean ") + close->name + "?"
                                                  : std::string("; 'help' lists the commands")));
        }
        const std::size_t count = tokens.size() - 1;
        if (count < command->minArguments || count > command->maxArguments) {
            throw HostFailure("usage", zelHostUsage(*command) + " (" + std::to_string(count) +
                                           (count == 1 ? " argument given)" : " arguments given)"));
        }
        std::vector<std::string> arguments;
        arguments.reserve(count);
        for (std::size_t i = 1; i < tokens.size(); ++i) arguments.push_back(argumentText(tokens[i]));

        ZelHostContext context{iAdapter};
        const ZelHostResult result = command->run(context, arguments);
        iQuit = context.quit;
        record.result = &result;
        if (result.failure.empty()) {
            report(record);
            return true;
        }
        fail("check", result.failure);
    } catch (const HostFailure& e) {
        fail(e.kind(), e.what());
    } catch (const ZelHostUsageError& e) {
        fail("usage", zelHostUsage(*command) + ": " + e.what());
    } catch (const std::bad_alloc&) {
        // Not a failure of the command but of the host: it ends the run.
        throw;
    } catch (const ZelException& e) {
        record.exception = &e;
        record.withTraceText = iOptions.verbose;
        // what() carries message number, function, inserts and nested items.
        fail(dynamic_cast<const ZelRecoverableException*>(&e) != nullptr ? "recoverable" : "fatal", e.what());
    } catch (const std::exception& e) {
        fail("host", e.what());
    } catch (...) {
        fail("host", "unknown failure (not a std::exception)");
    }
    return false;
}

void ZelHostExecutor::report(ZelHostCommandRecord& record) {
    if (iOptions.format == ZelHostExecutorOptions::Format::Json) {
        iOut << zelHostJsonRecord(record) << '\n';
        return;
    }
    if (record.result != nullptr) zelHostWriteResult(iOut, *record.result);
    if (!record.failed) return;
    // The results before it first, so that on a terminal the error follows them.
    iOut.flush();
    iErr << "error: " << record.message << '\n';
    if (record.exception != nullptr && record.withTraceText) zelHostWriteTraceText(iErr, *record.exception);
    iErr.flush();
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

void ZelHostExecutor::runLine(const std::string& line) {
    const std::size_t number = iLineNumber + 1;
    try {
        executeLine(line);
    } catch (const std::bad_alloc&) {
        // The next line would not fare better: the run stops with the one that ran out.
        throw ZelHostOutOfMemory(number);
    }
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
        } catch (const std::bad_alloc&) {
            throw ZelHostOutOfMemory(number);
        }
        runLine(line);
    }
    iOut.flush();
    return iFailures == 0 ? 0 : 1;
}

int ZelHostExecutor::run(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (iQuit || !iOut) break;
        runLine(line);
    }
    iOut.flush();
    return iFailures == 0 ? 0 : 1;
}
