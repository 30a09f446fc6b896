// ZelHostExecutor: runs host commands, one a line, against an adapter and writes what each one
// gives back: as text, results on the output and a failing line as "error: ..." on the error
// stream; or as JSON, one object a command on the output. The run goes on after a failure; the
// result of a run says whether every command succeeded.
#pragma once

#include <cstddef>
#include <filesystem>
#include <istream>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "ZelHostJson.hpp"

class ZelException;
class ZelISRAdapter;
struct ZelHostToken;

struct ZelHostExecutorOptions {
    enum class Format { Text, Json };
    Format format = Format::Text;
    // Where the text format's error lines go (with the output flushed first, so that the two
    // keep their order on a terminal); null: the output.
    std::ostream* errors = nullptr;
    // Writes every line read, commands as "> line" and comments and blank lines as they are,
    // before its output, so that the output of a script reads as a transcript.
    bool echo = false;
    // Written (and flushed) before each line is read; empty for none.
    std::string prompt;
    // Directory against which relative @file paths are read; empty: the working directory.
    std::filesystem::path baseDirectory;
    // Writes the trace text of a failing command's native exception (a Java stack trace, say)
    // under its error line; see zelHostWriteTraceText.
    bool verbose = false;
};

// Writes the trace text of the exception (details().traceText()), each of its lines indented by
// four spaces, so that it reads as part of the error line above it; nothing when it is empty.
void zelHostWriteTraceText(std::ostream& out, const ZelException& exception);

// The allocator failed while a line was read or run (ZelHostExecutor::run): the run stops there.
// Making it allocates nothing.
class ZelHostOutOfMemory : public std::bad_alloc {
public:
    explicit ZelHostOutOfMemory(std::size_t lineNumber) noexcept : iLineNumber(lineNumber) {}
    const char* what() const noexcept override { return "out of memory"; }
    std::size_t lineNumber() const noexcept { return iLineNumber; }

private:
    std::size_t iLineNumber;
};

class ZelHostExecutor {
public:
    ZelHostExecutor(ZelISRAdapter& adapter, std::ostream& out, ZelHostExecutorOptions options = {});

    // Runs one line, the next line of the input: lines are numbered from 1 in the order they
    // come here. Returns false when it held a command that failed; blank and comment lines
    // succeed. A command line that is not UTF-8, or an @file that is not, fails with the line
    // number and the offset of the first bad byte, and nothing of it runs. An @file that cannot
    // be read fails it with the line number too. An allocation failure passes through.
    bool executeLine(const std::string& line);

    // Runs every line until the end of the input or quit. Returns 0 when every command of this
    // executor so far succeeded, else 1. These end the run after the lines before them have run
    // and reach the caller: an exception that reading the input throws (a read error, when the
    // stream's exceptions include badbit), ZelHostReadError for a line longer than the input
    // limit (zelHostReadLine), and ZelHostOutOfMemory. A write to the output that fails ends the
    // run after the line whose output it was; the caller finds the output stream failed.
    int run(std::istream& in);

    // Runs the lines in order (-c), as run does the lines of an input: until quit or a failed
    // write. Returns 0 when every command of this executor so far succeeded, else 1.
    int run(const std::vector<std::string>& lines);

    bool quitRequested() const noexcept { return iQuit; }
    std::size_t failureCount() const noexcept { return iFailures; }

private:
    // The argument that a token stands for: its text, or the content of the file it names.
    std::string argumentText(const ZelHostToken& token) const;
    bool execute(const std::string& trimmed, const std::string& untrimmed);
    // Writes what the command did: its result, or its result and error, or its error.
    void report(ZelHostCommandRecord& record);
    // One line, with an allocation failure turned into ZelHostOutOfMemory for that line.
    void runLine(const std::string& line);

    ZelISRAdapter& iAdapter;
    std::ostream& iOut;
    std::ostream& iErr;
    ZelHostExecutorOptions iOptions;
    bool iQuit = false;
    std::size_t iFailures = 0;
    std::size_t iLineNumber = 0;
};
