// ZelHostInput: what the host program reads: its command lines and the documents that @path
// arguments name, both with one size limit, the reason a read failed, and the strict UTF-8 check
// of script lines and documents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ios>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>

// The longest line of a script and the largest document an @path argument may name. A registry
// document is far smaller; the limit keeps a wrong path (a disk image) or a runaway line from
// filling the memory before anything is said (a command needs several copies of its line).
constexpr std::uintmax_t kZelHostMaxInputBytes = std::uintmax_t{64} * 1024 * 1024;

// A line or a file that cannot be read; what() names the line or the file and the reason.
class ZelHostReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the next line of in, without its line end ('\n'), into line; false at the end of the
// input. A last line without a line end is a line. A line of more than limit bytes throws
// ZelHostReadError ("line 7 is longer than the limit of 64 MiB for a line", with lineNumber),
// after no more than limit bytes and a few kilobytes of it have been read. Read errors are the
// stream's: an exception when its exceptions include badbit.
bool zelHostReadLine(std::istream& in, std::string& line, std::size_t lineNumber,
                     std::uintmax_t limit = kZelHostMaxInputBytes);

// The whole content of the file at path. Anything that is not a regular file (a directory, a
// FIFO, a device), a missing file, a read error, and a file of more than limit bytes (measured
// before it is read, and again while it is read, should it grow) throw ZelHostReadError. What is
// not a regular file is refused before it is opened: opening a FIFO waits for a writer, and a
// device may never end.
std::string zelHostReadDocument(const std::filesystem::path& path,
                                std::uintmax_t limit = kZelHostMaxInputBytes);

// Why a stream read failed: the system's text for the error number the failure carries
// ("Is a directory"), else a general text.
std::string zelHostReadFailureReason(const std::ios_base::failure& failure);

// The offset of the first byte that does not begin a well-formed UTF-8 sequence (overlong forms,
// surrogates, values above U+10FFFF and cut-off sequences are ill-formed), or npos when all of
// text is well-formed.
std::size_t zelHostFindInvalidUtf8(std::string_view text);

// Where text stops being UTF-8, for an error message: "byte 0xFF at byte offset 7", or empty
// when all of it is UTF-8. Ill-formed bytes are refused rather than replaced by U+FFFD, which
// would make different names (the bytes FF and FE) one name in the registry.
std::string zelHostDescribeInvalidUtf8(std::string_view text);
