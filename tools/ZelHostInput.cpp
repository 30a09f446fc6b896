#include "ZelHostInput.hpp"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace {

std::string sizeText(std::uintmax_t bytes) {
    constexpr std::uintmax_t kMiB = std::uintmax_t{1024} * 1024;
    if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// What a file is when it is not a regular file, for the reason it is refused; empty when there
// is no plainer word than "not a regular file".
std::string fileKind(std::filesystem::file_type type) {
    switch (type) {
        case std::filesystem::file_type::fifo:
            return "a FIFO";
        case std::filesystem::file_type::character:
            return "a character device";
        case std::filesystem::file_type::block:
            return "a block device";
        case std::filesystem::file_type::socket:
            return "a socket";
        default:
            return {};
    }
}

}  // namespace

bool zelHostReadLine(std::istream& in, std::string& line, std::size_t lineNumber, std::uintmax_t limit) {
    line.clear();
    bool any = false;
    char chunk[4096];
    for (;;) {
        // Up to the line end, which stays in the stream, or as much as the chunk holds.
        in.get(chunk, sizeof chunk, '\n');
        const auto count = static_cast<std::size_t>(in.gcount());
        if (count > 0) {
            if (line.size() + count > limit) {
                throw ZelHostReadError("line " + std::to_string(lineNumber) +
                                       " is longer than the limit of " + sizeText(limit) + " for a line");
            }
            line.append(chunk, count);
            any = true;
        }
        // A read error that the stream's exceptions do not include ends the input, as for getline.
        if (in.eof() || in.bad()) return any;
        // Nothing taken (failbit) means the line end is next.
        in.clear();
        if (in.peek() == '\n') {
            in.ignore();
            return true;
        }
        if (in.eof()) return any;
    }
}

std::string zelHostReadFailureReason(const std::ios_base::failure& failure) {
    const std::error_code& code = failure.code();
    if (code.category() == std::generic_category() || code.category() == std::system_category())
        return code.message();
    return "read error";
}

std::string zelHostReadDocument(const std::filesystem::path& path, std::uintmax_t limit) {
    const auto failure = [&path](const std::string& reason) {
        return ZelHostReadError("cannot read file '" + path.u8string() + "': " + reason);
    };
    const std::string tooLarge = "it is larger than the limit of " + sizeText(limit) + " for a document";

    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found)
        throw failure(std::make_error_code(std::errc::no_such_file_or_directory).message());
    if (error) throw failure(error.message());
    if (status.type() == std::filesystem::file_type::directory)
        throw failure(std::make_error_code(std::errc::is_a_directory).message());
    if (status.type() != std::filesystem::file_type::regular) {
        const std::string kind = fileKind(status.type());
        throw failure(kind.empty() ? std::string("it is not a regular file")
                                   : "it is " + kind + ", not a regular file");
    }

    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) throw failure(error.message());
    if (size > limit) throw failure(tooLarge + " (" + std::to_string(size) + " bytes)");
    std::string content;
    content.reserve(static_cast<std::size_t>(size));

    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        const int code = errno;
        throw failure(code != 0 ? std::generic_category().message(code) : std::string("it cannot be opened"));
    }
    // A read error (EISDIR, EIO) reaches us as an exception that carries its error number.
    file.exceptions(std::ios::badbit);
    try {
        char buffer[64 * 1024];
        while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
            content.append(buffer, static_cast<std::size_t>(file.gcount()));
            // A file that grew after it was measured, or one that /proc makes up as it is read.
            if (content.size() > limit) throw failure(tooLarge);
        }
    } catch (const std::ios_base::failure& e) {
        throw failure(zelHostReadFailureReason(e));
    }
    return content;
}

std::size_t zelHostFindInvalidUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The continuation bytes after the lead byte, and the range the first of them must be
        // in: that range excludes overlong forms, surrogates and values above U+10FFFF.
        std::size_t count = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            count = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            count = 2;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            count = 3;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return i;
        }
        if (size - i <= count) return i;
        for (std::size_t k = 1; k <= count; ++k) {
            const unsigned char next = bytes[i + k];
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return i;
        }
        i += count + 1;
    }
    return std::string_view::npos;
}

std::string zelHostDescribeInvalidUtf8(std::string_view text) {
    const std::size_t offset = zelHostFindInvalidUtf8(text);
    if (offset == std::string::npos) return {};
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X",
                  static_cast<unsigned>(static_cast<unsigned char>(text[offset])));
    return std::string("byte ") + byte + " at byte offset " + std::to_string(offset);
}
