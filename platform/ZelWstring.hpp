// ZelWstring: the wide string of the interface. Holds wchar_t code units (UTF-32 on Linux,
// UTF-16 on Windows); may contain U+0000 and unpaired surrogates, which it keeps as they are.
#pragma once

#include <cstddef>
#include <string>

#include "ZelPlatformExport.hpp"

class ZEL_PLATFORM_API ZelWstring {
public:
    using size_type = std::wstring::size_type;

    ZelWstring() = default;
    ZelWstring(const wchar_t* text);  // NOLINT(google-explicit-constructor): literals convert
    ZelWstring(const wchar_t* text, size_type length);
    explicit ZelWstring(std::wstring text) noexcept;
    ZelWstring(const ZelWstring&) = default;
    ZelWstring(ZelWstring&&) noexcept = default;
    ~ZelWstring() = default;

    ZelWstring& operator=(const ZelWstring&) = default;
    ZelWstring& operator=(ZelWstring&&) noexcept = default;
    ZelWstring& operator=(const wchar_t* text);
    ZelWstring& operator+=(const ZelWstring& other);
    ZelWstring& operator+=(const wchar_t* text);
    ZelWstring& operator+=(wchar_t unit);
    ZelWstring& append(const ZelWstring& other);
    ZelWstring& append(const wchar_t* text);
    ZelWstring& append(const wchar_t* text, size_type length);

    // Total order on code units: negative, 0 or positive.
    int compare(const ZelWstring& other) const noexcept;
    // True when this string equals the null-terminated text (a null pointer equals nothing).
    bool equals(const wchar_t* text) const noexcept;

    bool empty() const noexcept { return iText.empty(); }
    size_type length() const noexcept { return iText.length(); }
    void clear() noexcept { iText.clear(); }
    void reserve(size_type capacity) { iText.reserve(capacity); }

    const wchar_t* c_str() const noexcept { return iText.c_str(); }
    const wchar_t* data() const noexcept { return iText.data(); }
    const std::wstring& str() const noexcept { return iText; }

    // The text as UTF-8. Code units that are not a valid character (unpaired surrogates, values
    // above U+10FFFF) become U+FFFD, so the result is always valid UTF-8.
    std::string toUtf8() const;
    static ZelWstring fromUtf8(const std::string& utf8);
    // Appends the UTF-8 form of length code units to out, with the same replacement as toUtf8.
    // Reuses out's capacity, so a caller that keeps its buffer converts without allocating.
    static void appendUtf8(std::string& out, const wchar_t* text, size_type length);

    friend bool operator==(const ZelWstring& a, const ZelWstring& b) noexcept { return a.iText == b.iText; }
    friend bool operator!=(const ZelWstring& a, const ZelWstring& b) noexcept { return a.iText != b.iText; }
    friend bool operator<(const ZelWstring& a, const ZelWstring& b) noexcept { return a.compare(b) < 0; }

private:
    std::wstring iText;
};

// Orders keys of the in-memory stores with ZelWstring::compare.
struct ZelWstringLess {
    bool operator()(const ZelWstring& a, const ZelWstring& b) const noexcept { return a.compare(b) < 0; }
};
