#include "ZelWstring.hpp"

#include <cwchar>
#include <type_traits>
#include <utility>

namespace {

// wchar_t is signed on some platforms; code units are compared and converted as unsigned values.
using Unit = std::conditional_t<sizeof(wchar_t) == 2, char16_t, char32_t>;
static_assert(sizeof(wchar_t) == 2 || sizeof(wchar_t) == 4, "wchar_t must be UTF-16 or UTF-32");

constexpr char32_t kReplacement = 0xFFFD;

inline Unit unitOf(wchar_t c) noexcept {
    return static_cast<Unit>(c);
}

inline bool isHighSurrogate(char32_t u) noexcept {
    return u >= 0xD800 && u <= 0xDBFF;
}
inline bool isLowSurrogate(char32_t u) noexcept {
    return u >= 0xDC00 && u <= 0xDFFF;
}

void appendCodePoint(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void appendWide(std::wstring& out, char32_t cp) {
    if (sizeof(wchar_t) == 2 && cp >= 0x10000) {
        cp -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (cp >> 10));
        out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    } else {
        out += static_cast<wchar_t>(cp);
    }
}

std::size_t lengthOf(const wchar_t* text) noexcept {
    return text == nullptr ? 0 : std::wcslen(text);
}

}  // namespace

ZelWstring::ZelWstring(const wchar_t* text) : iText(text == nullptr ? L"" : text) {}

ZelWstring::ZelWstring(const wchar_t* text, size_type length) {
    if (text != nullptr) iText.assign(text, length);
}

ZelWstring::ZelWstring(std::wstring text) noexcept : iText(std::move(text)) {}

ZelWstring& ZelWstring::operator=(const wchar_t* text) {
    iText.assign(text == nullptr ? L"" : text);
    return *this;
}

ZelWstring& ZelWstring::operator+=(const ZelWstring& other) {
    return append(other);
}
ZelWstring& ZelWstring::operator+=(const wchar_t* text) {
    return append(text);
}

ZelWstring& ZelWstring::operator+=(wchar_t unit) {
    iText += unit;
    return *this;
}

ZelWstring& ZelWstring::append(const ZelWstring& other) {
    iText.append(other.iText);
    return *this;
}

ZelWstring& ZelWstring::append(const wchar_t* text) {
    return append(text, lengthOf(text));
}

ZelWstring& ZelWstring::append(const wchar_t* text, size_type length) {
    if (text != nullptr) iText.append(text, length);
    return *this;
}

bool ZelWstring::equals(const wchar_t* text) const noexcept {
    if (text == nullptr) return false;
    // A null-terminated text ends at its first U+0000, so a string holding one never equals it.
    for (size_type i = 0; i < iText.size(); ++i) {
        if (text[i] == L'\0' || text[i] != iText[i]) return false;
    }
    return text[iText.size()] == L'\0';
}

std::string ZelWstring::toUtf8() const {
    std::string out;
    appendUtf8(out, iText.data(), iText.size());
    return out;
}

void ZelWstring::appendUtf8(std::string& out, const wchar_t* text, size_type length) {
    if (text == nullptr) return;
    // The ASCII start of the text, one byte per unit, in one pass; the rest character by character.
    const std::size_t start = out.size();
    out.resize(start + length);
    char* ascii = &out[start];
    size_type i = 0;
    for (; i < length && unitOf(text[i]) < 0x80; ++i) ascii[i] = static_cast<char>(text[i]);
    out.resize(start + i);
    for (; i < length; ++i) {
        char32_t cp = unitOf(text[i]);
        if (sizeof(wchar_t) == 2 && isHighSurrogate(cp) && i + 1 < length &&
            isLowSurrogate(unitOf(text[i + 1]))) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (unitOf(text[i + 1]) - 0xDC00);
            ++i;
        } else if (isHighSurrogate(cp) || isLowSurrogate(cp) || cp > 0x10FFFF) {
            cp = kReplacement;
        }
        appendCodePoint(out, cp);
    }
}

ZelWstring ZelWstring::fromUtf8(const std::string& utf8) {
    // Each maximal ill-formed subsequence (a lead byte with the continuation bytes that could
    // still belong to it) becomes one U+FFFD; overlong forms, surrogates and values above
    // U+10FFFF are ill-formed.
    std::wstring out;
    out.reserve(utf8.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t size = utf8.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            out += static_cast<wchar_t>(lead);
            ++i;
            continue;
        }
        std::size_t count = 0;  // continuation bytes that follow the lead byte
        unsigned char low = 0x80;
        unsigned char high = 0xBF;  // allowed range of the first continuation byte
        char32_t cp = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            count = 1;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            count = 2;
            cp = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            count = 3;
            cp = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            out += static_cast<wchar_t>(kReplacement);
            ++i;
            continue;
        }
        std::size_t used = 1;
        bool valid = true;
        for (; used <= count; ++used) {
            if (i + used >= size) {
                valid = false;
                break;
            }
            const unsigned char next = bytes[i + used];
            if (next < low || next > high) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (next & 0x3F);
            low = 0x80;
            high = 0xBF;
        }
        if (valid) {
            appendWide(out, cp);
        } else {
            out += static_cast<wchar_t>(kReplacement);
        }
        i += used;
    }
    return ZelWstring(std::move(out));
}
