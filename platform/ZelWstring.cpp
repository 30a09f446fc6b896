#include "ZelWstring.hpp"

#include <cstring>
#include <cwchar>
#include <type_traits>
#include <utility>

#include "ZelInlining.hpp"
#include "ZelUtf16.hpp"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace {

// wchar_t is signed on some platforms; code units are compared and converted as unsigned values.
using Unit = std::conditional_t<sizeof(wchar_t) == 2, char16_t, char32_t>;
static_assert(sizeof(wchar_t) == 2 || sizeof(wchar_t) == 4, "wchar_t must be UTF-16 or UTF-32");

constexpr char32_t kReplacement = 0xFFFD;

inline Unit unitOf(wchar_t c) noexcept {
    return static_cast<Unit>(c);
}

using zel::utf16::isHighSurrogate;
using zel::utf16::isLowSurrogate;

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
        const zel::utf16::SurrogatePair pair = zel::utf16::split(cp);
        out += static_cast<wchar_t>(pair.high);
        out += static_cast<wchar_t>(pair.low);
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

int ZelWstring::compareFrom(const ZelWstring& other, size_type from) const noexcept {
    const size_type common = iText.size() < other.iText.size() ? iText.size() : other.iText.size();
    const wchar_t* a = iText.data();
    const wchar_t* b = other.iText.data();
    size_type i = from;
#if defined(__SSE2__) || defined(_M_X64)
    constexpr size_type kPerBlock = 16 / sizeof(wchar_t);
    for (; i + kPerBlock <= common; i += kPerBlock) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i same = sizeof(wchar_t) == 2 ? _mm_cmpeq_epi16(x, y) : _mm_cmpeq_epi32(x, y);
        if (_mm_movemask_epi8(same) != 0xFFFF) break;
    }
#endif
    for (; i < common; ++i) {
        if (a[i] != b[i]) return unitOf(a[i]) < unitOf(b[i]) ? -1 : 1;
    }
    if (iText.size() == other.iText.size()) return 0;
    return iText.size() < other.iText.size() ? -1 : 1;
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

namespace {

#if defined(__SSE2__) || defined(_M_X64)
// Units in one 16-byte block.
constexpr std::size_t kBlockUnits = 16 / sizeof(wchar_t);

// Narrows the block of kBlockUnits units at text into out when all of them are ASCII; otherwise
// writes nothing and returns false.
inline bool narrowBlock(char* out, const wchar_t* text) noexcept {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const __m128i zero = _mm_setzero_si128();
    if (sizeof(wchar_t) == 2) {
        const __m128i high = _mm_andnot_si128(_mm_set1_epi16(0x7F), units);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, zero)) != 0xFFFF) return false;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
    } else {
        const __m128i high = _mm_andnot_si128(_mm_set1_epi32(0x7F), units);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(high, zero)) != 0xFFFF) return false;
        const __m128i halves = _mm_packs_epi32(units, units);
        const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(halves, halves));
        std::memcpy(out, &bytes, 4);
    }
    return true;
}
#endif

// Narrows the ASCII units at the start of text (at most count) into out, one byte each, and
// returns how many it narrowed.
inline std::size_t narrowAscii(char* out, const wchar_t* text, std::size_t count) noexcept {
    std::size_t i = 0;
#if defined(__SSE2__) || defined(_M_X64)
    // 16 units at a time: all below 0x80, then packed to bytes (no saturation can occur).
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const auto* block = reinterpret_cast<const __m128i*>(text + i);
        __m128i bytes;
        if (sizeof(wchar_t) == 2) {
            const __m128i a = _mm_loadu_si128(block);
            const __m128i b = _mm_loadu_si128(block + 1);
            const __m128i high = _mm_andnot_si128(_mm_set1_epi16(0x7F), _mm_or_si128(a, b));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, zero)) != 0xFFFF) break;
            bytes = _mm_packus_epi16(a, b);
        } else {
            const __m128i a = _mm_loadu_si128(block);
            const __m128i b = _mm_loadu_si128(block + 1);
            const __m128i c = _mm_loadu_si128(block + 2);
            const __m128i d = _mm_loadu_si128(block + 3);
            const __m128i all = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
            const __m128i high = _mm_andnot_si128(_mm_set1_epi32(0x7F), all);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(high, zero)) != 0xFFFF) break;
            bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
    }
    // Then a block at a time, and the last units as one block that overlaps units already done.
    for (; i + kBlockUnits <= count; i += kBlockUnits) {
        if (!narrowBlock(out + i, text + i)) break;
    }
    if (i + kBlockUnits > count && i < count && count >= kBlockUnits &&
        narrowBlock(out + count - kBlockUnits, text + count - kBlockUnits)) {
        return count;
    }
#endif
    for (; i < count && unitOf(text[i]) < 0x80; ++i) out[i] = static_cast<char>(text[i]);
    return i;
}

}  // namespace

namespace {

// Appends the UTF-8 form of text[from, length) character by character.
ZEL_NOINLINE void appendUtf8Units(std::string& out, const wchar_t* text, std::size_t from,
                                  std::size_t length) {
    for (std::size_t i = from; i < length; ++i) {
        char32_t cp = unitOf(text[i]);
        if (sizeof(wchar_t) == 2 && isHighSurrogate(cp) && i + 1 < length &&
            isLowSurrogate(unitOf(text[i + 1]))) {
            cp = zel::utf16::combine(cp, unitOf(text[i + 1]));
            ++i;
        } else if (isHighSurrogate(cp) || isLowSurrogate(cp) || cp > 0x10FFFF) {
            cp = kReplacement;
        }
        appendCodePoint(out, cp);
    }
}

}  // namespace

void ZelWstring::appendUtf8(std::string& out, const wchar_t* text, size_type length) {
    if (text == nullptr) return;
    // The ASCII start of the text through a stack buffer, a chunk per append (no zero fill of
    // out's new bytes); the rest character by character.
    constexpr size_type kChunk = 256;
    char buffer[kChunk];
    size_type i = 0;
    while (i < length) {
        const size_type count = length - i < kChunk ? length - i : kChunk;
        const size_type ascii = narrowAscii(buffer, text + i, count);
        out.append(buffer, ascii);
        i += ascii;
        if (ascii != count) break;
    }
    appendUtf8Units(out, text, i, length);
}

namespace {

// assignUtf8 for a string that must change size or a text that is not all ASCII.
ZEL_NOINLINE void assignUtf8Resizing(std::string& out, const wchar_t* text, std::size_t length) {
    if (text == nullptr) {
        out.clear();
        return;
    }
    // Sized for the ASCII form first, and the ASCII start narrowed straight into it.
    if (out.size() != length) out.resize(length);
    const std::size_t ascii = narrowAscii(out.data(), text, length);
    if (ascii != length) {
        out.resize(ascii);
        appendUtf8Units(out, text, ascii, length);
    }
}

}  // namespace

void ZelWstring::assignUtf8(std::string& out, const wchar_t* text, size_type length) {
    // A string that held a text of this length before (a trace point written again) neither grows
    // nor fills: an ASCII text is narrowed into it in place.
    if (text != nullptr && out.size() == length && narrowAscii(out.data(), text, length) == length) return;
    assignUtf8Resizing(out, text, length);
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
