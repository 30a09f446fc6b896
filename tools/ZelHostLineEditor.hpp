// ZelHostLineEditor: the command lines of zelisr-host typed on a terminal, read through libedit:
// cursor keys, Home and End, Ctrl-R to search the history, Tab to complete (ZelHostCompletion),
// and a history kept in a file between runs. The lines come out as a std::istream, one line a
// '\n', for the executor to read like any other input.
//
// Builds without libedit (Windows, or a machine without libedit-dev: the CMake option
// ZELISR_HOST_LINE_EDITOR) have no line editor: zelHostOpenLineEditor gives null, and the host
// reads the terminal plainly.
#pragma once

#include <cstddef>
#include <filesystem>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

class ZelHostCompleter;
struct ZelHostOptions;

struct ZelHostLineEditorOptions {
    std::string prompt = "zelisr> ";
    // The history file; empty: the history lasts for this run only.
    std::filesystem::path historyFile;
    // The most lines the history keeps; the file is cut back to them when it is read.
    std::size_t historySize = 1000;
};

// The history file that the options and home (the user's home directory, from the environment;
// null or empty when there is none) name: --history FILE, none under --no-history, else
// ".zelisr_history" in the home directory, or none without one.
std::filesystem::path zelHostHistoryPath(const ZelHostOptions& options, const char* home);

// A stream of the lines typed on the terminal, which is standard input and standard output, or
// null when this build has no line editor. Completion asks completer, which also notes every line
// and the history's. A history file that cannot be read or written is said once on diagnostics,
// and the history then lasts for this run only. A line enters the history unless it is blank or
// the same as the line before it; it is appended to the file at once (created readable and
// writable by its owner alone, since commands carry document contents), unless it is a
// setRepositoryDetails command, whose settings can be credentials.
std::unique_ptr<std::istream> zelHostOpenLineEditor(ZelHostCompleter& completer,
                                                    const ZelHostLineEditorOptions& options,
                                                    std::ostream& diagnostics);
