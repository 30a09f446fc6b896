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
#include "ZelHostCompletion.hpp"
#include "ZelHostExecutor.hpp"
#include "ZelHostInput.hpp"
#include "ZelHostJvm.hpp"
#include "ZelHostLineEditor.hpp"
#include "ZelHostOptions.hpp"
#include "ZelHostOutput.hpp"
#include "ZelHostStreams.hpp"
#include "ZelISRAdapter.hpp"
#include "ZelJNI.hpp"
#include "ZelJVM.hpp"
#include "ZelLog.hpp"
#include "ZelWstring.hpp"

namespace {

constexpr int kUsageOrStartFailure = 2;
// Standard output was a pipe whose reader closed it (`| head`): 128 + SIGPIPE, the status a shell
// gives a program that the signal ends, on both registries (the JVM ignores the signal).
constexpr int kOutputReaderGone = 141;

int startFailure(const std::string& message) {
    std::cerr << "zelisr-host: " << message << '\n';
    return kUsageOrStartFailure;
}

// The start-up of the broker: start parameters, tracing, the JVM where needed, then the adapter.
// Returns the adapter, or null after reporting why there is none.
ZelISRAdapter* startUp(const ZelHostOptions& options, const std::string& defaultClasspath) {
    ZelCommonStartParameters::commonStartParameters().setBrokerName(ZelWstring::fromUtf8(options.brokerName));
    ZelCommonStartParameters::containerInfo().setContainerKind(options.containerKind);
    ZelLog::iEffectiveLogFilter.store(options.traceLevel);
    std::string reason;
    if (!options.traceFile.empty() && !ZelLog::setLogFile(options.traceFile, &reason)) {
        startFailure("cannot open trace file '" + options.traceFile + "': " + reason);
        return nullptr;
    }
    ZelJNI::setVerbose(options.verbose);

    if (options.containerKind != 1) {
        const std::string classpath = options.classpath.empty() ? defaultClasspath : options.classpath;
        if (classpath.empty()) {
            startFailure(
                "no class path for the JVM-backed registry: the reference registry jar is not built; "
                "give --classpath");
            return nullptr;
        }
        std::string error;
        JavaVM* vm = zelHostStartJvm(classpath, options.jvmOptions, options.jvm, error);
        if (vm == nullptr) {
            startFailure(error);
            return nullptr;
        }
        ZelJVM::setJavaVM(vm);
    }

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

    // The script is opened before anything starts, so that a wrong name costs no JVM.
    const bool fromFile = !options.script.empty() && options.script != "-";
    const std::string source = fromFile ? "script '" + options.script + "'" : std::string("standard input");
    std::ifstream script;
    ZelHostExecutorOptions executorOptions;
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
        executorOptions.echo = true;
        executorOptions.baseDirectory = path.parent_path();
    } else if (zelHostStandardInputIsTerminal()) {
        executorOptions.prompt = "zelisr> ";
    } else {
        executorOptions.echo = true;
    }
    executorOptions.verbose = options.verbose;

    ZelISRAdapter* adapter = startUp(options, defaultClasspath);
    if (adapter == nullptr) return kUsageOrStartFailure;

    // A terminal on both sides gets the line editor, where this build has one.
    ZelHostCompleter completer(*adapter);
    std::unique_ptr<std::istream> edited;
    if (!fromFile && zelHostStandardInputIsTerminal() && zelHostStandardOutputIsTerminal()) {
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
        status = executor.run(input);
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
    // A trace that lost records (a full disk, say) is said once, and fails the run.
    const ZelLogLoss lost = ZelLog::lostRecords();
    if (lost.records != 0) {
        std::cerr << "zelisr-host: " << lost.records << " trace record(s) could not be written to "
                  << (options.traceFile.empty() ? std::string("standard error")
                                                : "'" + options.traceFile + "'")
                  << ": " << lost.firstError.message() << '\n';
        if (status == 0) status = 1;
    }
    return withOutputStatus(status, out, outBuffer);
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
