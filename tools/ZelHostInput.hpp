// ZelHostInput: what the host program reads besides its command lines: the documents that @path
// arguments name, read with a size limit, the reason a read failed, and the strict UTF-8 check of
// script lines and documents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ios>
#include <stdexcept>
#include <string>
#include <string_view>

// The largest document an @path argument may name. A registry document is far smaller; the limit
// keeps a wrong path (a disk image, /dev/zero) from filling the memory before anything is said.
constexpr std::uintmax_t kZelHostMaxDocumentBytes = std::uintmax_t{64} * 1024 * 1024;

// A file that cannot be read as a document; what() names the file and the reason.
class ZelHostReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole content of the file at path. A directory, a missing file, a read error, and a file
// of more than limit bytes (a regular file is measured before it is read; anything else, such as
// a device or a pipe, while it is read) throw ZelHostReadError.
std::string zelHostReadDocument(const std::filesystem::path& path,
                                std::uintmax_t limit = kZelHostMaxDocumentBytes);

// Why a stream read failed: the system's text for the error number the failure carries
// ("Is a directory"), else a general text.
std::string zelHostReadFailureReason(const std::ios_base::failure& failure);

// The offset of the first byte that does not begin a well-formed UTF-8 sequence (overlong forms,
// surrogates, values above U+10FFFF and cut-off sequences are ill-formed), or npos when all of
// text is well-formed.
std::size_t zelHostFindInvalidUtf8(std::string_view text);
