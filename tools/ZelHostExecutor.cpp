#include "ZelHostExecutor.hpp"

#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

#include "ZelHostCommands.hpp"
#include "ZelHostTokenizer.hpp"

namespace {

// A failure of the host itself, reported as it stands.
class HostFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The closest command when the name differs only in case ("createbtd" for "createBTD").
const ZelHostCommand* findIgnoringCase(const std::string& name) {
    auto lower = [](std::string text) {
        for (char& c : text) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return text;
    };
    const std::string wanted = lower(name);
    for (const ZelHostCommand& command : zelHostCommands()) {
        if (lower(command.name) == wanted) return &command;
    }
    return nullptr;
}

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

}  // namespace

ZelHostExecutor::ZelHostExecutor(ZelISRAdapter& adapter, std::ostream& out, ZelHostExecutorOptions options)
    : iAdapter(adapter), iOut(out), iOptions(std::move(options)) {}

std::string ZelHostExecutor::argumentText(const ZelHostToken& token) const {
    if (token.kind != ZelHostToken::Kind::File) return token.text;
    std::filesystem::path path = std::filesystem::u8path(token.text);
    if (path.is_relative() && !iOptions.baseDirectory.empty()) path = iOptions.baseDirectory / path;
    std::ifstream file(path, std::ios::binary);
    if (!file) throw HostFailure("cannot read file '" + path.u8string() + "'");
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) throw HostFailure("cannot read file '" + path.u8string() + "'");
    return content;
}

bool ZelHostExecutor::execute(const std::string& line) {
    const ZelHostCommand* command = nullptr;
    try {
        const std::vector<ZelHostToken> tokens = zelHostTokenize(line);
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
    } catch (const std::exception& e) {
        // ZelException::what() carries message number, function, inserts and nested items.
        iOut << "error: " << e.what() << '\n';
    } catch (...) {
        iOut << "error: unknown failure (not a std::exception)\n";
    }
    return false;
}

bool ZelHostExecutor::executeLine(const std::string& line) {
    const std::string trimmed = zelHostTrim(line);
    if (zelHostIsBlankOrComment(trimmed)) {
        if (iOptions.echo) iOut << trimmed << '\n';
        return true;
    }
    if (iOptions.echo) iOut << "> " << trimmed << '\n';
    const bool succeeded = execute(trimmed);
    if (!succeeded) ++iFailures;
    iOut.flush();
    return succeeded;
}

int ZelHostExecutor::run(std::istream& in) {
    std::string line;
    bool first = true;
    while (!iQuit) {
        if (!iOptions.prompt.empty()) iOut << iOptions.prompt << std::flush;
        if (!std::getline(in, line)) {
            if (!iOptions.prompt.empty()) iOut << '\n';
            break;
        }
        if (first && line.compare(0, 3, kUtf8Bom) == 0) line.erase(0, 3);
        first = false;
        executeLine(line);
    }
    iOut.flush();
    return iFailures == 0 ? 0 : 1;
}
