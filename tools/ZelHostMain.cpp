// zelisr-host: stands where the broker stands. Sets the start parameters and the trace level,
// starts a JVM for the JVM-backed registry, obtains the process-wide adapter and runs commands
// from a script or standard input. `zelisr-host --help` explains it all.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "ZelCommonStartParameters.hpp"
#include "ZelHostCheck.hpp"
#include "ZelHostCompletion.hpp"
#include "ZelHostExecutor.hpp"
#include "ZelHostInput.hpp"
#include "ZelHostJvm.hpp"
#include "ZelHostLineEditor.hpp"
#include "ZelHostOptions.hpp"
#include "ZelHostOutput.hpp"
#include "ZelHostStreams.hpp"
#include "ZelISRAdapter.hpp"
#include "ZelISRVersion.hpp"
#include "ZelLog.hpp"
#include "ZelWstring.hpp"
#include "jni/ZelJNI.hpp"
#include "jni/ZelJVM.hpp"

namespace {

constexpr int kUsageOrStartFailure = 2;
// Standard output was a pipe whose reader closed it (`| head`): 128 + SIGPIPE, the status a shell
// gives a program that the signal ends, on both registries (the JVM ignores the signal).
constexpr int kOutputReaderGone = 141;

int startFailure(const std::string& message) {
    std::cerr << "zelisr-host: " << message << '\n';
    return kUsageOrStartFailure;
}

// The start-up of the broker up to the adapter: start parameters, tracing, the JVM where
// needed. Returns false after reporting why it failed.
bool startRuntime(const ZelHostOptions& options, const std::string& defaultClasspath) {
    ZelCommonStartParameters::commonStartParameters().setBrokerName(ZelWstring::fromUtf8(options.brokerName));
    ZelCommonStartParameters::containerInfo().setContainerKind(options.containerKind);
    ZelLog::iEffectiveLogFilter.store(options.traceLevel);
    std::string reason;
    if (!options.traceFile.empty() && !ZelLog::setLogFile(options.traceFile, &reason)) {
        startFailure("cannot open trace file '" + options.traceFile + "': " + reason);
        return false;
    }
    ZelJNI::setVerbose(options.verbose);

    if (options.containerKind != 1) {
        const std::string classpath = options.classpath.empty() ? defaultClasspath : options.classpath;
        if (classpath.empty()) {
            startFailure(
                "no class path for the JVM-backed registry: the reference registry jar is not built; "
                "give --classpath");
            return false;
        }
        std::string error;
        JavaVM* vm = zelHostStartJvm(classpath, options.jvmOptions, options.jvm, error);
        if (vm == nullptr) {
            startFailure(error);
            return false;
        }
        ZelJVM::setJavaVM(vm);
    }
    return true;
}

// The adapter, or null after reporting why there is none.
ZelISRAdapter* createAdapter() {
    try {
        return ZelISRAdapter::isrAdapter();
    } catch (const std::exception& e) {
        startFailure(std::string("cannot create the registry adapter: ") + e.what());
    } catch (...) {
        startFailure("cannot create the registry adapter: unknown failure");
    }
    return nullptr;
}

// The exit status once the output is done with: status, unless a write of the results failed.
// That is said once, here; a reader that has gone is a normal end and is not.
int withOutputStatus(int status, std::ostream& out, const ZelHostOutputBuffer& buffer) {
    out.flush();
    const int error = buffer.error();
    if (error == 0) return status;
    if (error == EPIPE) return kOutputReaderGone;
    return startFailure("cannot write to standard output: " + std::generic_category().message(error));
}

// The exit status once the trace is done with: a trace that lost records (a full disk, say) is
// said once, and fails the run.
int withTraceStatus(int status, const ZelHostOptions& options) {
    const ZelLogLoss lost = ZelLog::lostRecords();
    if (lost.records == 0) return status;
    std::cerr << "zelisr-host: " << lost.records << " trace record(s) could not be written to "
              << (options.traceFile.empty() ? std::string("standard error") : "'" + options.traceFile + "'")
              << ": " << lost.firstError.message() << '\n';
    return status == 0 ? 1 : status;
}

// --check: the JVM as configured, then the check of the Java side, before any adapter exists (so
// that a Java side the adapter cannot start with is still told apart). 0 when all is there.
int runCheck(const ZelHostOptions& options, const std::string& defaultClasspath,
             const ZelHostExecutorOptions& executorOptions, std::ostream& out,
             const ZelHostOutputBuffer& outBuffer) {
    if (!startRuntime(options, defaultClasspath)) return kUsageOrStartFailure;
    ZelHostResult result;
    try {
        const ZelJVM::Environment environment;
        result = zelHostCheckResult(zelHostCheckJavaSide(environment.get()));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        return startFailure(std::string("cannot check the Java side: ") + e.what());
    }
    if (executorOptions.format == ZelHostExecutorOptions::Format::Json) {
        ZelHostCommandRecord record;
        record.command = "check";
        record.result = &result;
        record.failed = !result.failure.empty();
        record.kind = "check";
        record.message = result.failure;
        out << zelHostJsonRecord(record) << '\n';
    } else {
        zelHostWriteResult(out, result);
    }
    return withOutputStatus(withTraceStatus(result.failure.empty() ? 0 : 1, options), out, outBuffer);
}

int runHost(int argc, char** argv, std::ostream& out, const ZelHostOutputBuffer& outBuffer) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    ZelHostOptions options;
    std::string error;
    if (!zelHostParseOptions(arguments, options, error)) {
        std::cerr << "zelisr-host: " << error << "\nTry 'zelisr-host --help'.\n";
        return kUsageOrStartFailure;
    }
    const std::string defaultClasspath =
        zelHostDefaultClasspath(zelHostExecutablePath(argc > 0 ? argv[0] : nullptr));
    if (options.help) {
        zelHostWriteHelp(out, defaultClasspath);
        return withOutputStatus(0, out, outBuffer);
    }
    if (options.version) {
        out << "zelisr-host (libzelisr) " << zelIsrVersion() << '\n';
        return withOutputStatus(0, out, outBuffer);
    }
    for (const std::string& warning : zelHostIgnoredOptions(options)) {
        std::cerr << "zelisr-host: warning: " << warning << '\n';
    }
    ZelHostExecutorOptions executorOptions;
    executorOptions.format =
        options.json ? ZelHostExecutorOptions::Format::Json : ZelHostExecutorOptions::Format::Text;
    executorOptions.errors = &std::cerr;
    executorOptions.echo = options.echo;
    executorOptions.verbose = options.verbose;
    if (options.check) return runCheck(options, defaultClasspath, executorOptions, out, outBuffer);

    // The script is opened before anything starts, so that a wrong name costs no JVM.
    const bool fromCommands = !options.commands.empty();
    const bool fromFile = !options.script.empty() && options.script != "-";
    const std::string source = fromFile ? "script '" + options.script + "'" : std::string("standard input");
    std::ifstream script;
    if (fromFile) {
        const std::filesystem::path path = std::filesystem::u8path(options.script);
        std::error_code ignored;
        // A directory opens like a file here and only fails on the first read.
        if (std::filesystem::is_directory(path, ignored)) {
            return startFailure("cannot read " + source + ": " +
                                std::make_error_code(std::errc::is_a_directory).message());
        }
        errno = 0;
        script.open(path, std::ios::binary);
        if (!script) {
            const int code = errno;
            return startFailure("cannot open " + source +
                                (code != 0 ? ": " + std::generic_category().message(code) : std::string()));
        }
        executorOptions.baseDirectory = path.parent_path();
    } else if (!fromCommands && zelHostStandardInputIsTerminal()) {
        executorOptions.prompt = "zelisr> ";
    }

    if (!startRuntime(options, defaultClasspath)) return kUsageOrStartFailure;
    ZelISRAdapter* adapter = createAdapter();
    if (adapter == nullptr) return kUsageOrStartFailure;

    // A terminal on both sides gets the line editor, where this build has one.
    ZelHostCompleter completer(*adapter);
    std::unique_ptr<std::istream> edited;
    if (!fromCommands && !fromFile && zelHostStandardInputIsTerminal() && zelHostStandardOutputIsTerminal()) {
        ZelHostLineEditorOptions editorOptions;
        // NOLINTNEXTLINE(concurrency-mt-unsafe): nothing in this process changes its environment
        editorOptions.historyFile = zelHostHistoryPath(options, std::getenv("HOME"));
        edited = zelHostOpenLineEditor(completer, editorOptions, std::cerr);
        if (edited) executorOptions.prompt.clear();
    }
    std::istream& input = edited ? *edited : fromFile ? static_cast<std::istream&>(script) : std::cin;
    // A read error is then an exception with its error number, not a quiet end of the input.
    input.exceptions(std::ios::badbit);

    ZelHostExecutor executor(*adapter, out, executorOptions);
    int status = 0;
    try {
        status = fromCommands ? executor.run(options.commands) : executor.run(input);
    } catch (const std::ios_base::failure& e) {
        out.flush();
        status = startFailure("cannot read " + source + ": " + zelHostReadFailureReason(e));
    } catch (const ZelHostReadError& e) {
        out.flush();
        status = startFailure("cannot read " + source + ": " + e.what());
    } catch (const ZelHostOutOfMemory& e) {
        out.flush();
        status = startFailure("out of memory at line " + std::to_string(e.lineNumber()) + " of " + source);
    }

    // The broker's shutdown: the host owns the adapter and destroys it.
    delete adapter;
    return withOutputStatus(withTraceStatus(status, options), out, outBuffer);
}

}  // namespace

int main(int argc, char** argv) {
    // First of all, so that no file opened later takes the place of a closed standard stream.
    if (!zelHostPrepareStandardStreams()) return startFailure("standard output is closed");
    zelHostIgnoreBrokenPipe();
    // Results go through the C stream, in turn with what the registry writes there itself.
    ZelHostOutputBuffer outBuffer(stdout);
    std::ostream out(&outBuffer);
    try {
        return runHost(argc, argv, out, outBuffer);
    } catch (const std::bad_alloc&) {
        return startFailure("out of memory");
    }
}
