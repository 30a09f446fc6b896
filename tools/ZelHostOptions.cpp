/*
 * Reads the arguments in one pass from left to right into a ZelHostOptions, then refuses
 * combinations that can only be judged once the whole line is known. Parsing stops at the first
 * error, and only the returned bool and the error text tell the caller so. The accepted options
 * then go either to the help text or to the check for settings that will have no effect, which
 * yields warnings and lets the run go on. Nothing here opens a file or starts a JVM; runHost does
 * that later from the stored values. An empty string mostly stands for "not given, use the
 * default", which is why some options refuse an empty value.
 */
#include "ZelHostOptions.hpp"

#include <charconv>
#include <system_error>

#include "ZelHostCommands.hpp"
#include "ZelHostInput.hpp"
#include "ZelJvmLoader.hpp"

namespace {

// Accepts a decimal number only when it fills the whole text. For "12x" the conversion stops at
// the x, so stop differs from end and the result is false, although value already holds 12;
// callers therefore parse into a local and copy it only on success. A leading blank or plus sign
// is refused, as is a number that does not fit an int.
bool parseInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    // from_chars neither throws nor looks at the locale, so a bad number comes back as an error
    // code that the caller can turn into its own message.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

}  // namespace

// Stores values as it goes, so after a failure options holds a partial result that must not be
// used to start anything. When an option with a single value is repeated, the last one wins; -c
// and --jvm-option add to their lists instead, and a second script is an error.
bool zelHostParseOptions(const std::vector<std::string>& arguments, ZelHostOptions& options,
                         std::string& error) {
    // Set by "--": what follows is a script name even if it begins with a dash, so "-- -x" names
    // the script -x.
    bool positionalOnly = false;
    // Kept apart from options.script because an empty argument also counts as a script: the string
    // stays empty then, and the checks below could not tell it from no script at all.
    bool haveScript = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" is the name for standard input and so goes the way of a script, not of an
        // option. The comparison is also fine for an empty argument, which has no leading dash and
        // is taken as a script name.
        if (positionalOnly || argument == "-" || argument.compare(0, 1, "-") != 0) {
            if (haveScript) {
                error = "more than one script given ('" + options.script + "' and '" + argument + "')";
                return false;
            }
            options.script = argument;
            haveScript = true;
            continue;
        }
        if (argument == "--") {
            positionalOnly = true;
            continue;
        }

        // --name value or --name=value.
        std::string name = argument;
        std::string value;
        bool inlineValue = false;
        // Splits at the first equals sign only, so that a value may hold more of them:
        // "--jvm-option=-Dkey=value" gives the name "--jvm-option" and the value "-Dkey=value".
        // Script names have left the loop body by now, so an equals sign in one of them is not
        // split.
        if (const std::size_t equals = argument.find('='); equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
            inlineValue = true;
        }
        // Fetches the value from behind the equals sign or from the next argument. The next
        // argument is taken whatever it looks like, which lets "--jvm-option -Xmx256m" work but
        // also makes "--trace-file --echo" name a file "--echo". An inline value may be empty, as
        // in "--broker-name=".
        auto takeValue = [&]() {
            if (inlineValue) return true;
            if (i + 1 >= arguments.size()) {
                error = "option " + name + " needs a value";
                return false;
            }
            // Moves the loop's own index, captured by reference, so that the value is not read
            // again as an option or a script.
            value = arguments[++i];
            return true;
        };
        // For options whose empty string in ZelHostOptions already means the default:
        // "--classpath=" would otherwise pass silently as if the option had not been given. When
        // the value is absent altogether, the message set by takeValue stays.
        auto takeNonEmptyValue = [&]() {
            if (!takeValue()) return false;
            if (value.empty()) error = name + " needs a non-empty value";
            return !value.empty();
        };
        // Refuses "--echo=yes" rather than dropping the "yes". With a space, as in "--echo yes",
        // the second word is not looked at here and becomes the script on the next turn of the
        // loop.
        auto noValue = [&]() {
            if (inlineValue) error = "option " + name + " takes no value";
            return !inlineValue;
        };

        if (name == "--help" || name == "-h") {
            if (!noValue()) return false;
            // Only noted, and the pass goes on: "--help --bogus" still fails on the second word.
            // runHost looks at help before version, and at both before check.
            options.help = true;
        } else if (name == "--version") {
            if (!noValue()) return false;
            options.version = true;
        } else if (name == "--echo") {
            if (!noValue()) return false;
            options.echo = true;
        } else if (name == "--check") {
            if (!noValue()) return false;
            options.check = true;
        } else if (name == "-c" || name == "--command") {
            if (!takeValue()) return false;
            // Each -c is one more entry, kept in the order given because the commands run in that
            // order. An empty command is stored too, and makes the list non-empty, so standard
            // input is then not read.
            options.commands.push_back(value);
        } else if (name == "--format") {
            if (!takeValue()) return false;
            if (value != "text" && value != "json") {
                error = "--format needs text or json, not '" + value + "'";
                return false;
            }
            // Assigns rather than only setting the flag, so that a later "--format text" takes
            // back an earlier "--format json".
            options.json = value == "json";
        } else if (name == "--verbose") {
            if (!noValue()) return false;
            options.verbose = true;
        } else if (name == "--container-kind") {
            int kind = 0;
            if (!takeValue()) return false;
            // Zero and negative numbers pass as well. The rest of the host compares the kind with
            // 1 only, so 0, 2 and -5 all lead to the JVM-backed registry.
            if (!parseInt(value, kind)) {
                error = "--container-kind needs a whole number, not '" + value + "'";
                return false;
            }
            options.containerKind = kind;
        } else if (name == "--trace-level") {
            int level = 0;
            if (!takeValue()) return false;
            // The sign is tested only after a successful conversion: "-1" is a whole number but is
            // refused here, while "abc" already fails in parseInt. Both get the same message.
            if (!parseInt(value, level) || level < 0) {
                error = "--trace-level needs a whole number of 0 or more, not '" + value + "'";
                return false;
            }
            options.traceLevel = level;
        } else if (name == "--broker-name") {
            if (!takeValue()) return false;
            // The broker name goes into the start parameters as a wide string: refused, as a
            // script line is, rather than changed.
            if (const std::string bad = zelHostDescribeInvalidUtf8(value); !bad.empty()) {
                error = "--broker-name is not UTF-8: " + bad;
                return false;
            }
            options.brokerName = value;
        } else if (name == "--trace-file") {
            if (!takeValue()) return false;
            // An empty value is let through, since it means standard error: "--trace-file=" after
            // an earlier --trace-file goes back to the default.
            options.traceFile = value;
        } else if (name == "--classpath") {
            if (!takeNonEmptyValue()) return false;
            options.classpath = value;
        } else if (name == "--jvm") {
            if (!takeNonEmptyValue()) return false;
            options.jvm = value;
        } else if (name == "--history") {
            if (!takeNonEmptyValue()) return false;
            // An empty name would read as the default history file; keeping no history has its own
            // option.
            options.historyFile = value;
        } else if (name == "--no-history") {
            if (!noValue()) return false;
            options.noHistory = true;
        } else if (name == "--jvm-option") {
            if (!takeValue()) return false;
            // Order is kept and nothing is checked here; the list goes as it is to
            // zelHostStartJvm.
            options.jvmOptions.push_back(value);
        } else {
            error = "unknown option '" + name + "'";
            return false;
        }
    }
    // The combinations are checked after the loop so that the order of the options makes no
    // difference, and so that only final values count: "--echo --format json --format text" is
    // accepted. They also hold for --help, which runHost acts on only after a successful parse.
    if (options.noHistory && !options.historyFile.empty()) {
        error = "--history and --no-history cannot be given together";
        return false;
    }
    if (options.echo && options.json) {
        error = "--echo does not go with --format json: each object names its command";
        return false;
    }
    // Tests haveScript, not the script's name, so "-" together with -c is refused too, although it
    // only stands for standard input.
    if (haveScript && !options.commands.empty()) {
        error = "-c does not go with a script ('" + options.script + "'): give the commands one way";
        return false;
    }
    if (options.check && (haveScript || !options.commands.empty())) {
        error = "--check runs no commands: give it without a script or -c";
        return false;
    }
    // The container kind is 1 unless given, so a bare --check ends here and has to be given a
    // kind.
    if (options.check && options.containerKind == 1) {
        error = "--check needs the JVM-backed registry (--container-kind other than 1)";
        return false;
    }
    return true;
}

// Expects options that zelHostParseOptions has accepted, and relies on its checks. The result is
// empty when every option given has an effect; the history warning, if any, comes before those for
// the registry.
std::vector<std::string> zelHostIgnoredOptions(const ZelHostOptions& options) {
    std::vector<std::string> warnings;
    // The history is that of the lines typed at the terminal: standard input.
    const bool fromStandardInput =
        options.commands.empty() && !options.check && (options.script.empty() || options.script == "-");
    if (!fromStandardInput && (options.noHistory || !options.historyFile.empty())) {
        // One warning is enough, because the parser refuses the two history options together; at
        // most one of the conditions holds.
        warnings.push_back(std::string(options.noHistory ? "--no-history" : "--history") +
                           " does nothing when the commands do not come from standard input");
    }
    // What follows concerns settings of the JVM alone, which are used for any kind other than 1.
    if (options.containerKind != 1) return warnings;
    const auto ignored = [&warnings](const char* option) {
        warnings.push_back(std::string(option) +
                           " does nothing for the in-memory registry (--container-kind 1)");
    };
    // Non-empty is the same as given for these: the parser refuses an empty --classpath or --jvm,
    // and the list of JVM options has an entry even for an empty one.
    if (!options.classpath.empty()) ignored("--classpath");
    if (!options.jvm.empty()) ignored("--jvm");
    if (!options.jvmOptions.empty()) ignored("--jvm-option");
    return warnings;
}

// Adjacent literals join into one string, so each line of text carries its own line break, and the
// stream operators appear only where a value is put in at run time. Defaults such as container
// kind 1, trace level 0 and the broker name are typed out here; a change to the initial values in
// ZelHostOptions needs the same change in this text.
void zelHostWriteHelp(std::ostream& out, const std::string& defaultClasspath) {
    out << "Usage: zelisr-host [options] [script]\n"
           "       zelisr-host [options] -c COMMAND [-c COMMAND]...\n"
           "       zelisr-host --check --container-kind 2 [options]\n"
           "\n"
           "Runs registry commands against the process-wide registry adapter, the way the broker\n"
           "does: one command a line, from the script file, from the -c options, or from standard\n"
           "input when neither is given (or the script is -); a script may be a pipe too:\n"
           "zelisr-host <(make-commands). Standard input shows the prompt \"zelisr> \" when it is a\n"
           "terminal. Results go to standard output and errors (\"error: ...\") to standard error,\n"
           "so that a pipe gets the results alone; --echo writes each line (\"> command\") before\n"
           "its output, so that the output reads as a transcript. --format json writes one JSON\n"
           "object a line per command instead, failures included.\n"
           "A closed standard input reads as empty input; a closed standard error drops the\n"
           "diagnostics. When standard output is closed nothing runs, and when a write to it fails\n"
           "(a full disk) the run stops there, either way with one message on standard error and\n"
           "status 2; when it is a pipe whose reader has gone (| head -1), the run stops there\n"
           "quietly with status 141.\n"
           "\n"
           "Options:\n"
           "  --container-kind N   1 (default): the in-memory registry; any other number: the\n"
           "                       JVM-backed registry, in a JVM that zelisr-host starts\n"
           "  --broker-name NAME   broker name of the start parameters (default: zelisr-host)\n"
           "  --trace-level N      effective log filter: below 3 nothing is traced (default 0),\n"
           "                       3 trace records, 4 debug records too\n"
           "  --trace-file PATH    append trace records to PATH (default: standard error); a new\n"
           "                       file is readable by its owner only, a symbolic link is refused\n"
           "  --classpath PATH     class path of the JVM-backed registry (default: the reference\n"
           "                       registry jar, "
        << (defaultClasspath.empty() ? std::string("not built") : defaultClasspath)
        << ")\n"
           "  --jvm PATH           the JVM to load: its library (libjvm.so, jvm.dll) or a Java\n"
           "                       home holding it (default: JAVA_HOME, else the JDK of the\n"
           "                       build"
        << (zelBuildJavaHome().empty() ? std::string() : ", " + zelBuildJavaHome())
        << ")\n"
           "  --jvm-option OPT     pass OPT to the JVM, for example -Xcheck:jni or -Xmx256m;\n"
           "                       may be repeated. With the in-memory registry it, --jvm and\n"
           "                       --classpath do nothing, and a warning says so\n"
           "  -c, --command CMD    run CMD, one command line, instead of a script; may be\n"
           "                       repeated, the commands run in order (lines 1, 2, ...)\n"
           "  --echo               write each line read (\"> command\") before its output\n"
           "  --format FORMAT      text (default) or json: one JSON object a line per command,\n"
           "                       with line, command, arguments (setRepositoryDetails's masked),\n"
           "                       ok, the typed result and the error (kind, message, and for the\n"
           "                       registry's exceptions messageNumber, function, inserts)\n"
           "  --check              start the JVM as configured and check that the Java side has\n"
           "                       every class and method the library needs and that\n"
           "                       ISRAdapter.getInstance gives an adapter (the check command);\n"
           "                       exit status 0 when all is there, 1 otherwise\n"
           "  --verbose            the JVM bridge confirms its class and method lookup, and a\n"
           "                       failing command's native exception also prints its trace text\n"
           "                       (a Java exception's, say), indented under the error line\n"
           "  --history FILE       keep the history of the lines typed on a terminal in FILE\n"
           "                       (default: ~/.zelisr_history, readable by its owner alone)\n"
           "  --no-history         keep no history file\n"
           "  --version            print the version of the registry adapter library\n"
           "  --help, -h           show this text\n"
           "  Values may also be given as --option=VALUE.\n"
           "\n"
           "Line editing: when standard input and output are a terminal, a line is edited with\n"
           "the cursor keys, Home and End; Up and Down go through the history, Ctrl-R searches\n"
           "it, and Tab completes a command name, then the BTD name, the policy type or the\n"
           "policy name that the command takes, or lists the choices. The history file keeps\n"
           "the last 1000 lines, but never a setRepositoryDetails line.\n"
           "\n"
           "Commands (arguments in the order of the adapter operation):\n";
    // Called between two pieces of text, so the heading just above has to end its own line first.
    zelHostWriteCommandList(out);
    // Both size limits come from the constant itself, in whole MiB: the division drops a
    // remainder, so a limit of 1572864 bytes would show as 1. The exit statuses, by contrast, are
    // plain text and must be kept in step with those runHost returns, 2 and 141 among them.
    out << "\n"
           "'help COMMAND' shows a command's arguments and an example.\n"
           "\n"
           "Results: strings as \"label: value\" (uri:, content:, names:), booleans as true or\n"
           "false, lists one item a line ((none) when empty), services as \"name namespace\n"
           "document\", and ok for operations without a result. A failure prints \"error: \" and\n"
           "the reason on standard error (for the registry's own exceptions: message number,\n"
           "function, inserts), and the run goes on with the next line.\n"
           "\n"
           "Arguments:\n"
           "  word            taken as it stands, quotes and backslashes included: <policy/>\n"
           "  \"text\"          may hold spaces and the escapes \\\" \\\\ \\n \\r \\t; \"\" is the empty "
           "string.\n"
           "                  XML attributes read best in single quotes: \"<policy mode='strict'/>\"\n"
           "  @path           the content of the file (UTF-8), read as it is; a relative path is\n"
           "                  taken from the script's directory (from the working directory on\n"
           "                  standard input); @\"path with spaces\" works too. What is not a\n"
           "                  regular file (a directory, a FIFO, a device), a file that cannot\n"
           "                  be read or one of more than "
        << kZelHostMaxInputBytes / (std::uintmax_t{1024} * 1024)
        << " MiB fails the command, with the\n"
           "                  line number\n"
           "  @@text          the word @text\n"
           "  A line holds at most "
        << kZelHostMaxInputBytes / (std::uintmax_t{1024} * 1024)
        << " MiB, like an @file; a longer one ends the run (status 2).\n"
           "  Lines starting with # are comments; blank lines are ignored. Values that\n"
           "  hold line breaks or tabs are printed quoted, with the same escapes.\n"
           "  Scripts and @files are UTF-8: a command whose line or @file holds bytes that are\n"
           "  not fails with the line number and the byte offset of the first such byte, and\n"
           "  nothing of it runs.\n"
           "\n"
           "Exit status:\n"
           "  0  every command succeeded (--check: all is there)\n"
           "  1  at least one command failed (the others still ran; --check: something is\n"
           "     missing), or trace records could not be written (said once on standard\n"
           "     error at the end)\n"
           "  2  wrong command line, a script that cannot be read (also when reading fails\n"
           "     part way, or a line is longer than the limit; the commands before it have\n"
           "     run), the JVM or the adapter could not be started (also when the JVM ends the\n"
           "     process while it starts), standard output is closed or a write to it failed,\n"
           "     or the memory ran out (the message names the line)\n"
           "  141  standard output was a pipe whose reader has gone (| head): the run stopped\n"
           "       there, quietly; 128 + SIGPIPE, as a shell reports a program that a broken\n"
           "       pipe ends, and the same on both registries\n"
           "\n"
           "Examples:\n"
           "  zelisr-host examples/inmemory.zel\n"
           "  zelisr-host --container-kind 2 --jvm-option -Xcheck:jni examples/jvm.zel\n"
           "  echo 'createBTD b1 \"<btd/>\"' | zelisr-host --trace-level 3\n"
           "  zelisr-host -c 'createBTD b1 \"<btd/>\"' -c 'getBTD b1' --format json\n"
           "  zelisr-host --check --container-kind 2 --classpath registry.jar\n";
}
