/*
 * Opens a file for appending in two steps: a descriptor first, where the open flags and creation
 * permissions can be given, then a stdio stream around it. The three helpers exist in a Windows
 * and a POSIX version, so zelOpenLogFile reads the same on both. A failure at either step fills
 * reason and leaves no descriptor open.
 */
#include "ZelLogFile.hpp"

#include <cerrno>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::string errorText(int code) {
    return std::generic_category().message(code);
}

#if defined(_WIN32)

int openDescriptor(const std::string& path, std::string& reason) {
    int fd = -1;
    const int code = _sopen_s(&fd, path.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                              _SH_DENYNO, _S_IREAD | _S_IWRITE);
    if (code != 0) {
        reason = errorText(code);
        return -1;
    }
    return fd;
}

std::FILE* openStream(int fd) {
    return _fdopen(fd, "ab");
}

void closeDescriptor(int fd) {
    _close(fd);
}

#else

int openDescriptor(const std::string& path, std::string& reason) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                          S_IRUSR | S_IWUSR);
    if (fd >= 0) return fd;
    // Saved before lstat can overwrite errno. ELOOP also arises from looping links in a parent
    // directory, so lstat confirms the cause.
    const int code = errno;
    struct stat status {};
    // O_NOFOLLOW refuses a symbolic link as the last component with ELOOP.
    if (code == ELOOP && ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        reason = "it is a symbolic link, and a trace file is not opened through one";
    } else {
        reason = errorText(code);
    }
    return -1;
}

std::FILE* openStream(int fd) {
    return ::fdopen(fd, "ab");
}

void closeDescriptor(int fd) {
    ::close(fd);
}

#endif

}  // namespace

std::FILE* zelOpenLogFile(const std::string& path, std::string& reason) {
    const int fd = openDescriptor(path, reason);
    if (fd < 0) return nullptr;
    std::FILE* file = openStream(fd);
    if (file == nullptr) {
        // errno is read before closing, which could change it. The descriptor is still ours here;
        // once the stream exists, fclose closes both.
        reason = errorText(errno);
        closeDescriptor(fd);
        return nullptr;
    }
    // Unbuffered: a failed write shows in the call that made it, and no line waits in a buffer.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}
