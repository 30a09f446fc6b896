// ZelUtf16: exact conversions between wchar_t text and UTF-16, and the surrogate arithmetic of the
// platform layer. Internal to zelplatform (not installed): the JVM bridge converts through it, the
// UTF-8 conversions of ZelWstring and the class lookup use its surrogate helpers.
//
// Where wchar_t has 32 bits, a character above U+FFFF is one wchar_t and a surrogate pair in
// UTF-16; U+0000 and unpaired surrogates are kept as they are both ways. Where it has 16 bits
// (Windows), the text is UTF-16 already and converts unit for unit.
//
// Units are converted in blocks of kBlock: a block that needs no check (no surrogate, or four
// characters above U+FFFF in a row) goes through one block step, the rest unit by unit. The block
// steps come in two sets with the same results, ScalarBlocks everywhere and VectorBlocks (SSE2)
// where wchar_t has 32 bits on x86-64; the conversions take the set as a template argument, so
// that the steps are inlined into their loops. NativeBlocks is the set the bridge converts with.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <limits>
#include <string>

#if (defined(__SSE2__) || defined(_M_X64)) && WCHAR_MAX > 0xFFFF
#define ZEL_UTF16_VECTOR_BLOCKS 1
#include <emmintrin.h>
#endif

namespace zel::utf16 {

static_assert(sizeof(wchar_t) == 2 || sizeof(wchar_t) == 4, "wchar_t must be UTF-16 or UTF-32");

// A UTF-16 code unit (the JVM's jchar).
using Unit = std::uint16_t;

// True where wchar_t holds whole code points, false where it holds UTF-16 units.
constexpr bool kWideCodePoints = sizeof(wchar_t) == 4;

// --- Surrogates ----------------------------------------------------------------------------------

constexpr bool isHighSurrogate(std::uint32_t unit) noexcept {
    return unit >= 0xD800u && unit <= 0xDBFFu;
}
constexpr bool isLowSurrogate(std::uint32_t unit) noexcept {
    return unit >= 0xDC00u && unit <= 0xDFFFu;
}
// The character of a high and a low surrogate.
constexpr char32_t combine(std::uint32_t high, std::uint32_t low) noexcept {
    return 0x10000u + ((high - 0xD800u) << 10) + (low - 0xDC00u);
}

struct SurrogatePair {
    Unit high;
    Unit low;
};
// The surrogate pair of a character from U+10000 to U+10FFFF.
constexpr SurrogatePair split(char32_t character) noexcept {
    return {static_cast<Unit>(0xD800u + ((character - 0x10000u) >> 10)),
            static_cast<Unit>(0xDC00u + ((character - 0x10000u) & 0x3FFu))};
}

// --- Block steps ---------------------------------------------------------------------------------

// Units of one block (UTF-16 units read, or wchar_t units written by a plain step).
constexpr std::size_t kBlock = 8;

// Each step converts one block, or writes nothing and returns false when the block is not of its
// kind (the caller then converts it unit by unit):
//   narrowPlain          kBlock wchar_t units, all below U+D800, to as many UTF-16 units;
//   widenPlain           kBlock UTF-16 units without a surrogate to as many wchar_t units;
//   narrowSupplementary  kBlock / 2 characters, all from U+10000 to U+10FFFF, to kBlock units
//                        (never where wchar_t has 16 bits);
//   widenPairs           kBlock / 2 surrogate pairs, each high then low, to kBlock / 2
//                        characters (never where wchar_t has 16 bits).
struct ScalarBlocks {
    static bool narrowPlain(const wchar_t* text, Unit* out) noexcept {
        bool plain = true;
        for (std::size_t k = 0; k < kBlock; ++k) plain &= static_cast<std::uint32_t>(text[k]) < 0xD800u;
        if (!plain) return false;
        // NOLINTNEXTLINE(bugprone-signed-char-misuse): wchar_t is a whole code unit, here below U+D800
        for (std::size_t k = 0; k < kBlock; ++k) out[k] = static_cast<Unit>(text[k]);
        return true;
    }
    static bool widenPlain(const Unit* units, wchar_t* out) noexcept {
        bool plain = true;
        for (std::size_t k = 0; k < kBlock; ++k) plain &= (units[k] & 0xF800u) != 0xD800u;
        if (!plain) return false;
        for (std::size_t k = 0; k < kBlock; ++k) out[k] = static_cast<wchar_t>(units[k]);
        return true;
    }
    // Takes nothing where wchar_t has 16 bits: no unit reaches U+10000.
    static bool narrowSupplementary(const wchar_t* text, Unit* out) noexcept {
        bool supplementary = true;
        for (std::size_t k = 0; k < kBlock / 2; ++k)
            supplementary &= static_cast<std::uint32_t>(text[k]) - 0x10000u < 0x100000u;
        if (!supplementary) return false;
        for (std::size_t k = 0; k < kBlock / 2; ++k) {
            const SurrogatePair pair = split(static_cast<char32_t>(text[k]));
            out[2 * k] = pair.high;
            out[2 * k + 1] = pair.low;
        }
        return true;
    }
    // Takes nothing where wchar_t has 16 bits: a pair stays two units there.
    static bool widenPairs(const Unit* units, wchar_t* out) noexcept {
        bool pairs = kWideCodePoints;
        for (std::size_t k = 0; k < kBlock / 2; ++k)
            pairs &= isHighSurrogate(units[2 * k]) && isLowSurrogate(units[2 * k + 1]);
        if (!pairs) return false;
        for (std::size_t k = 0; k < kBlock / 2; ++k)
            out[k] = static_cast<wchar_t>(combine(units[2 * k], units[2 * k + 1]));
        return true;
    }
};

#if defined(ZEL_UTF16_VECTOR_BLOCKS)
// The same steps on 16-byte vectors (wchar_t has 32 bits here).
struct VectorBlocks {
    static bool narrowPlain(const wchar_t* text, Unit* out) noexcept {
        const __m128i flip = _mm_set1_epi32(static_cast<int>(0x80000000u));
        const __m128i limit = _mm_set1_epi32(static_cast<int>(0x80000000u + 0xD800u));
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 4));
        // Unsigned compare through the sign flip: every unit below U+D800.
        const __m128i below = _mm_and_si128(_mm_cmplt_epi32(_mm_xor_si128(low, flip), limit),
                                            _mm_cmplt_epi32(_mm_xor_si128(high, flip), limit));
        if (_mm_movemask_epi8(below) != 0xFFFF) return false;
        // Below U+D800, each unit less 0x8000 fits a signed 16-bit lane.
        const __m128i bias = _mm_set1_epi32(0x8000);
        const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(low, bias), _mm_sub_epi32(high, bias));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_add_epi16(packed, _mm_set1_epi16(-0x8000)));
        return true;
    }
    static bool widenPlain(const Unit* units, wchar_t* out) noexcept {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
        const __m128i surrogate =
            _mm_cmpeq_epi16(_mm_and_si128(block, _mm_set1_epi16(static_cast<short>(0xF800))),
                            _mm_set1_epi16(static_cast<short>(0xD800)));
        if (_mm_movemask_epi8(surrogate) != 0) return false;
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(block, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(block, zero));
        return true;
    }
    static bool narrowSupplementary(const wchar_t* text, Unit* out) noexcept {
        const __m128i offset =
            _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text)), _mm_set1_epi32(0x10000));
        const __m128i flip = _mm_set1_epi32(static_cast<int>(0x80000000u));
        const __m128i inRange = _mm_cmplt_epi32(_mm_xor_si128(offset, flip),
                                                _mm_set1_epi32(static_cast<int>(0x80000000u + 0x100000u)));
        if (_mm_movemask_epi8(inRange) != 0xFFFF) return false;
        const __m128i high = _mm_add_epi32(_mm_srli_epi32(offset, 10), _mm_set1_epi32(0xD800));
        const __m128i low =
            _mm_add_epi32(_mm_and_si128(offset, _mm_set1_epi32(0x3FF)), _mm_set1_epi32(0xDC00));
        // Each 32-bit lane holds a pair: the high surrogate first in memory, then the low one.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(high, _mm_slli_epi32(low, 16)));
        return true;
    }
    static bool widenPairs(const Unit* units, wchar_t* out) noexcept {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
        const __m128i shape =
            _mm_cmpeq_epi32(_mm_and_si128(block, _mm_set1_epi32(static_cast<int>(0xFC00FC00u))),
                            _mm_set1_epi32(static_cast<int>(0xDC00D800u)));
        if (_mm_movemask_epi8(shape) != 0xFFFF) return false;
        const __m128i high = _mm_and_si128(block, _mm_set1_epi32(0xFFFF));
        const __m128i low = _mm_srli_epi32(block, 16);
        // combine() in each lane: 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00), in wrapping
        // 32-bit arithmetic.
        const __m128i bias = _mm_set1_epi32(static_cast<int>(0x10000u - (0xD800u << 10) - 0xDC00u));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(high, 10), low), bias));
        return true;
    }
};
using NativeBlocks = VectorBlocks;
#else
using NativeBlocks = ScalarBlocks;
#endif

// --- Whole texts ---------------------------------------------------------------------------------

// What toUtf16 and utf16Length answer for a text that has no exact UTF-16 form.
constexpr std::size_t kNoUtf16Form = std::numeric_limits<std::size_t>::max();
// UTF-16 texts are read in pieces of this many units (readUtf16).
constexpr std::size_t kReadUnits = 1024;

// Writes the UTF-16 form of the first count characters of a text of length characters (at most
// two units per character) and returns the number of units, or kNoUtf16Form. Where wchar_t has 32
// bits, two texts have no UTF-16 form that reads back as the same units: a unit above U+10FFFF,
// and a lone high surrogate unit followed by a lone low one (in UTF-16 they make one character).
// They are refused rather than changed; the unit after count is looked at for the second.
template <class Blocks = NativeBlocks>
std::size_t toUtf16(const wchar_t* text, std::size_t count, std::size_t length, Unit* out) noexcept {
    Unit* target = out;
    std::size_t i = 0;
    while (i < count) {
        if (i + kBlock <= count && Blocks::narrowPlain(text + i, target)) {
            target += kBlock;
            i += kBlock;
            continue;
        }
        if (i + kBlock / 2 <= count && Blocks::narrowSupplementary(text + i, target)) {
            target += kBlock;
            i += kBlock / 2;
            continue;
        }
        // A block with something to check: unit by unit, up to the block's end.
        const std::size_t end = std::min(i + kBlock, count);
        for (; i < end; ++i) {
            // NOLINTNEXTLINE(bugprone-signed-char-misuse): wchar_t is a whole code unit, not a char
            const auto value = static_cast<std::uint32_t>(text[i]);
            if (value <= 0xFFFFu) {
                if (kWideCodePoints && isHighSurrogate(value) && i + 1 < length &&
                    isLowSurrogate(static_cast<std::uint32_t>(text[i + 1])))
                    return kNoUtf16Form;
                *target++ = static_cast<Unit>(value);  // U+0000 and lone surrogates as they are
            } else {
                if (value > 0x10FFFFu) return kNoUtf16Form;
                const SurrogatePair pair = split(value);
                target[0] = pair.high;
                target[1] = pair.low;
                target += 2;
            }
        }
    }
    return static_cast<std::size_t>(target - out);
}

// The number of UTF-16 units of the text, or kNoUtf16Form: converted piece by piece into a scratch
// buffer on the stack.
template <class Blocks = NativeBlocks>
std::size_t utf16Length(const wchar_t* text, std::size_t length) noexcept {
    constexpr std::size_t kPiece = 512;
    Unit scratch[2 * kPiece];
    std::size_t units = 0;
    for (std::size_t position = 0; position < length; position += kPiece) {
        const std::size_t count = std::min(kPiece, length - position);
        const std::size_t piece = toUtf16<Blocks>(text + position, count, length - position, scratch);
        if (piece == kNoUtf16Form) return kNoUtf16Form;
        units += piece;
    }
    return units;
}

// Widens count UTF-16 units, pairing surrogates where wchar_t has 32 bits; unpaired surrogates are
// kept as they are. With more set, a high surrogate that ends the units is left for the next
// piece. Returns the number of characters written (at most count) and sets consumed to the number
// of units used. Declared inline so that it is folded into readUtf16's piece loop, which costs a
// short string no call.
template <class Blocks = NativeBlocks>
inline std::size_t fromUtf16(const Unit* units, std::size_t count, bool more, wchar_t* out,
                             std::size_t& consumed) noexcept {
    wchar_t* target = out;
    std::size_t i = 0;
    while (i < count) {
        if (i + kBlock <= count) {
            if (Blocks::widenPlain(units + i, target)) {
                target += kBlock;
                i += kBlock;
                continue;
            }
            if (Blocks::widenPairs(units + i, target)) {
                target += kBlock / 2;
                i += kBlock;
                continue;
            }
        }
        // A block with a surrogate: unit by unit, up to the block's end.
        const std::size_t end = std::min(i + kBlock, count);
        for (; i < end; ++i) {
            const std::uint32_t unit = units[i];
            if (kWideCodePoints && isHighSurrogate(unit)) {
                if (i + 1 < count) {
                    const std::uint32_t next = units[i + 1];
                    if (isLowSurrogate(next)) {
                        *target++ = static_cast<wchar_t>(combine(unit, next));
                        ++i;
                        continue;
                    }
                } else if (more) {
                    consumed = i;
                    return static_cast<std::size_t>(target - out);
                }
            }
            *target++ = static_cast<wchar_t>(unit);
        }
    }
    consumed = count;
    return static_cast<std::size_t>(target - out);
}

// Reads a UTF-16 text of total units into out (replacing what it held) in pieces of kReadUnits
// units through a buffer on the stack: read(position, count, units) fills units with the count
// units from position on, and returns false to stop. A surrogate pair split by a piece's end is
// read again with the next piece. False when read stopped it (out then holds the pieces before).
template <class Blocks = NativeBlocks, class Read>
bool readUtf16(std::size_t total, Read&& read, std::wstring& out) {
    Unit units[kReadUnits];
    wchar_t wide[kReadUnits];  // code points never outnumber the units
    out.clear();
    if (total > kReadUnits) out.reserve(total);
    std::size_t position = 0;
    while (position < total) {
        const std::size_t count = std::min(kReadUnits, total - position);
        if (!read(position, count, units)) return false;
        std::size_t consumed = 0;
        const std::size_t written = fromUtf16<Blocks>(units, count, position + count < total, wide, consumed);
        out.append(wide, written);
        position += consumed;
    }
    return true;
}

}  // namespace zel::utf16
