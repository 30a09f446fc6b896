// Text helpers of every suite: readable GoogleTest output for ZelWstring, the code units of a text
// in a printable form, UTF-8 forms of wide texts and back, and the shared type names.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ios>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "ZelWstring.hpp"

namespace zeltest {

using Strings = std::vector<std::string>;

// The code units from..from+count of text in double quotes: printable ASCII as it is, every other
// unit as \x{hex}, so that U+0000, surrogates and look-alikes show; "..." marks where the text
// goes on beyond either end.
inline std::string quoted(const ZelWstring& text, std::size_t from = 0,
                          std::size_t count = std::string::npos) {
    from = std::min(from, text.length());
    const std::size_t end = from + std::min(count, text.length() - from);
    std::ostringstream out;
    if (from > 0) out << "...";
    out << '"';
    for (std::size_t i = from; i < end; ++i) {
        // NOLINTNEXTLINE(bugprone-signed-char-misuse): wchar_t is a whole code unit, not a char
        const auto unit = static_cast<std::uint32_t>(text.data()[i]);
        if (unit >= 0x20 && unit < 0x7F && unit != '\\' && unit != '"') {
            out << static_cast<char>(unit);
        } else {
            out << "\\x{" << std::hex << unit << std::dec << '}';
        }
    }
    out << '"';
    if (end < text.length()) out << "...";
    return out.str();
}

inline Strings utf8(const std::vector<ZelWstring>& texts) {
    Strings result;
    result.reserve(texts.size());
    for (const ZelWstring& text : texts) result.push_back(text.toUtf8());
    return result;
}

inline ZelWstring wide(const std::string& text) {
    return ZelWstring::fromUtf8(text);
}

inline std::vector<ZelWstring> wide(const Strings& texts) {
    std::vector<ZelWstring> result;
    result.reserve(texts.size());
    for (const std::string& text : texts) result.push_back(wide(text));
    return result;
}

}  // namespace zeltest

// GoogleTest prints a ZelWstring as L"..." (zeltest::quoted).
inline void PrintTo(const ZelWstring& text, std::ostream* out) {
    *out << 'L' << zeltest::quoted(text);
}
