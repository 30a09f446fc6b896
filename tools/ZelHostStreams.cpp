#include "ZelHostStreams.hpp"

#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace {

#ifdef _WIN32
constexpr const char* kNullDevice = "NUL";
bool isClosed(int descriptor) {
    return _get_osfhandle(descriptor) < 0;
}
int openNullDevice(bool forWriting) {
    return _open(kNullDevice, forWriting ? _O_WRONLY : _O_RDONLY);
}
void moveDescriptor(int from, int to) {
    _dup2(from, to);
    _close(from);
}
#else
constexpr const char* kNullDevice = "/dev/null";
bool isClosed(int descriptor) {
    return fcntl(descriptor, F_GETFD) == -1 && errno == EBADF;
}
int openNullDevice(bool forWriting) {
    return open(kNullDevice, forWriting ? O_WRONLY : O_RDONLY);
}
void moveDescriptor(int from, int to) {
    dup2(from, to);
    close(from);
}
#endif

// Opens the null device on the closed descriptor. A descriptor below it that is closed too may
// take the device first: it is moved up to where it belongs, which closes that one again.
void openOnNullDevice(int descriptor, bool forWriting) {
    const int opened = openNullDevice(forWriting);
    if (opened >= 0 && opened != descriptor) moveDescriptor(opened, descriptor);
}

}  // namespace

bool zelHostPrepareStandardStreams() {
    constexpr int kInput = 0;
    constexpr int kOutput = 1;
    constexpr int kError = 2;
    if (isClosed(kInput)) openOnNullDevice(kInput, false);
    if (isClosed(kError)) openOnNullDevice(kError, true);
    return !isClosed(kOutput);
}

void zelHostIgnoreBrokenPipe() {
#ifndef _WIN32
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

bool zelHostStandardInputIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stdin)) != 0;
#else
    return isatty(fileno(stdin)) != 0;
#endif
}

bool zelHostStandardOutputIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(fileno(stdout)) != 0;
#endif
}
