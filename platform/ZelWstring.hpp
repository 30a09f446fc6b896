// ZelWstring: the wide string of the interface. Holds wchar_t code units (UTF-32 on Linux,
// UTF-16 on Windows); may contain U+0000 and unpaired surrogates, which it keeps as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "ZelPlatformExport.hpp"

/// \file
/// The wide string of the interface.

/// The wide string of the interface: `wchar_t` code units (UTF-32 on Linux, UTF-16 on Windows),
/// kept exactly as given, U+0000 and unpaired surrogates included. A value: no synchronisation.
class ZEL_PLATFORM_API ZelWstring {
public:
    using size_type = std::wstring::size_type;  ///< a length in code units

    /// The empty string.
    ZelWstring() = default;
    /// A copy of a null-terminated text (a null pointer gives the empty string).
    /// \param[in] text the text.
    ZelWstring(const wchar_t* text);  // NOLINT(google-explicit-constructor): literals convert
    /// A copy of length code units, which may include U+0000.
    /// \param[in] text the units.
    /// \param[in] length how many.
    ZelWstring(const wchar_t* text, size_type length);
    /// Takes over a std::wstring.
    /// \param[in] text the text, moved from.
    explicit ZelWstring(std::wstring text) noexcept;
    /// Copies and moves.
    ///@{
    ZelWstring(const ZelWstring&) = default;
    ZelWstring(ZelWstring&&) noexcept = default;
    ~ZelWstring() = default;
    ZelWstring& operator=(const ZelWstring&) = default;
    ZelWstring& operator=(ZelWstring&&) noexcept = default;
    ///@}

    /// Replaces, or appends, the text; each returns this string.
    ///@{
    ZelWstring& operator=(const wchar_t* text);
    ZelWstring& operator+=(const ZelWstring& other);
    ZelWstring& operator+=(const wchar_t* text);
    ZelWstring& operator+=(wchar_t unit);
    ZelWstring& append(const ZelWstring& other);
    ZelWstring& append(const wchar_t* text);
    ZelWstring& append(const wchar_t* text, size_type length);
    ///@}

    /// Total order on code units: negative, 0 or positive (the in-memory registry's key order).
    // Inline, because the ordered maps of the in-memory registry call it for every key they pass:
    // the first kInlineUnits units are compared here, 8 bytes at a time; a longer equal start is
    // left to compareFrom, which skips equal runs 16 bytes at a time.
    int compare(const ZelWstring& other) const noexcept {
        using Unit = std::make_unsigned_t<wchar_t>;
        constexpr size_type kInlineUnits = 16;
        constexpr size_type kPerWord = sizeof(std::uint64_t) / sizeof(wchar_t);
        const size_type common = iText.size() < other.iText.size() ? iText.size() : other.iText.size();
        const size_type head = common < kInlineUnits ? common : kInlineUnits;
        const wchar_t* a = iText.data();
        const wchar_t* b = other.iText.data();
        size_type i = 0;
        for (; i + kPerWord <= head; i += kPerWord) {
            std::uint64_t x;
            std::uint64_t y;
            std::memcpy(&x, a + i, sizeof x);
            std::memcpy(&y, b + i, sizeof y);
            if (x != y) break;
        }
        for (; i < head; ++i) {
            if (a[i] != b[i]) return static_cast<Unit>(a[i]) < static_cast<Unit>(b[i]) ? -1 : 1;
        }
        if (i < common) return compareFrom(other, i);
        if (iText.size() == other.iText.size()) return 0;
        return iText.size() < other.iText.size() ? -1 : 1;
    }
    /// True when this string equals the null-terminated text (a null pointer equals nothing).
    bool equals(const wchar_t* text) const noexcept;

    /// Size and contents, as std::wstring's members of the same names.
    ///@{
    bool empty() const noexcept { return iText.empty(); }
    size_type length() const noexcept { return iText.length(); }
    void clear() noexcept { iText.clear(); }
    void reserve(size_type capacity) { iText.reserve(capacity); }

    const wchar_t* c_str() const noexcept { return iText.c_str(); }
    const wchar_t* data() const noexcept { return iText.data(); }
    const std::wstring& str() const noexcept { return iText; }
    ///@}

    /// The text as UTF-8. Code units that are not a valid character (unpaired surrogates, values
    /// above U+10FFFF) become U+FFFD, so the result is always valid UTF-8.
    std::string toUtf8() const;
    /// A string from UTF-8 text.
    /// \param[in] utf8 the text.
    /// \return the string.
    static ZelWstring fromUtf8(const std::string& utf8);
    /// Appends the UTF-8 form of length code units to out, with the same replacement as toUtf8.
    /// Reuses out's capacity, so a caller that keeps its buffer converts without allocating.
    /// \param[in,out] out appended to.
    /// \param[in] text the units.
    /// \param[in] length how many.
    static void appendUtf8(std::string& out, const wchar_t* text, size_type length);
    /// Replaces out's contents with the UTF-8 form of length code units (a null text empties it).
    /// A string that already holds as many bytes as the text has units is filled in place.
    /// \param[out] out replaced.
    /// \param[in] text the units.
    /// \param[in] length how many.
    static void assignUtf8(std::string& out, const wchar_t* text, size_type length);

    /// Comparisons of code units.
    ///@{
    friend bool operator==(const ZelWstring& a, const ZelWstring& b) noexcept { return a.iText == b.iText; }
    friend bool operator!=(const ZelWstring& a, const ZelWstring& b) noexcept { return a.iText != b.iText; }
    friend bool operator<(const ZelWstring& a, const ZelWstring& b) noexcept { return a.compare(b) < 0; }
    ///@}

private:
    // compare for strings whose first from units are equal.
    int compareFrom(const ZelWstring& other, size_type from) const noexcept;

    std::wstring iText;
};

/// Orders keys of the in-memory stores with ZelWstring::compare.
struct ZelWstringLess {
    /// \return true when a sorts before b.
    bool operator()(const ZelWstring& a, const ZelWstring& b) const noexcept { return a.compare(b) < 0; }
};
