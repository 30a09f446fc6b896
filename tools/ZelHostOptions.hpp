// ZelHostOptions: the command line of zelisr-host and its --help text.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct ZelHostOptions {
    std::int32_t containerKind = 1;  // 1: in-memory registry; anything else: JVM-backed
    std::string brokerName = "zelisr-host";
    int traceLevel = 0;     // the effective log filter: 3 trace, 4 debug too
    std::string traceFile;  // empty: standard error
    std::string classpath;  // empty: the reference registry jar
    std::vector<std::string> jvmOptions;
    std::string jvm;  // the JVM library or a Java home; empty: JAVA_HOME, else the build's JDK
    bool verbose = false;
    std::string historyFile;  // empty: ~/.zelisr_history (on a terminal with line editing)
    bool noHistory = false;
    bool help = false;
    bool version = false;
    bool echo = false;  // "> command" before each command's output
    bool json = false;  // --format json
    bool check = false;
    std::vector<std::string> commands;  // -c, in order: run instead of a script
    std::string script;                 // empty or "-": standard input
};

// Reads the arguments after the program name into options. Returns false with a one-line
// message in error when they cannot be read or do not go together (a --broker-name that is not
// UTF-8, --echo with --format json, -c or --check with a script, --check with the in-memory
// registry); options then holds what was read so far.
bool zelHostParseOptions(const std::vector<std::string>& arguments, ZelHostOptions& options,
                         std::string& error);

// A warning for each option given that does nothing for the chosen registry (--classpath, --jvm
// and --jvm-option with the in-memory one), and for --history and --no-history when the commands
// come from a script, -c or --check.
std::vector<std::string> zelHostIgnoredOptions(const ZelHostOptions& options);

// The whole --help text: options, commands, quoting, @file, exit status.
void zelHostWriteHelp(std::ostream& out, const std::string& defaultClasspath);
