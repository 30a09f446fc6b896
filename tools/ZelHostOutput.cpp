#include "ZelHostOutput.hpp"

#include <cerrno>

void ZelHostOutputBuffer::fail() noexcept {
    if (iError == 0) iError = errno != 0 ? errno : EIO;
}

ZelHostOutputBuffer::int_type ZelHostOutputBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

std::streamsize ZelHostOutputBuffer::xsputn(const char* text, std::streamsize count) {
    if (iError != 0 || count <= 0) return 0;
    errno = 0;
    const std::size_t written = std::fwrite(text, 1, static_cast<std::size_t>(count), iFile);
    // A buffered stream may take the bytes and report the failure of an earlier flush only in
    // its error indicator.
    if (written != static_cast<std::size_t>(count) || std::ferror(iFile) != 0) {
        fail();
        return 0;
    }
    return count;
}

int ZelHostOutputBuffer::sync() {
    if (iError != 0) return -1;
    errno = 0;
    if (std::fflush(iFile) != 0) {
        fail();
        return -1;
    }
    return 0;
}
