/*
 * Checks the wide text class: its order by unsigned code unit, its equality with null-terminated
 * text, appending and assigning, and conversion to and from UTF-8 for valid and invalid input.
 * Most tests walk a table of named cases, and longer texts are also probed with one changed unit
 * at every position. Texts whose units cannot be written portably as literals are built from plain
 * numbers. Cases that need a 32-bit wchar_t are added only where it has one. The tests share
 * constants and helpers but no changing state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ZelTestText.hpp"
#include "ZelWstring.hpp"

namespace {

// Guards the cases with units above 0xFFFF: a 16-bit wchar_t would cut them down to other values.
constexpr bool kUtf16 = sizeof(wchar_t) == 2;
const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// Reduces a comparison result to -1, 0 or 1, so that a test can check its direction without
// relying on its size: 5 gives 1 - 0 = 1, and -5 gives 0 - 1 = -1.
int sign(int value) {
    return (value > 0) - (value < 0);
}

// Each number is cast to wchar_t without a check, so values above 0xFFFF belong behind a kUtf16
// test. Where wchar_t is a signed 32-bit type, 0xFFFFFFFF becomes -1, which is how the negative
// units are made.
ZelWstring units(std::initializer_list<unsigned long> codeUnits) {
    ZelWstring text;
    for (const unsigned long unit : codeUnits) text += static_cast<wchar_t>(unit);
    return text;
}

// Each pair is compared in both directions and through ZelWstringLess, so the sign of compare and
// the ordering used for sorting cannot drift apart.
TEST(ZelWstringTest, CompareIsATotalOrderOnUnsignedCodeUnits) {
    struct Case {
        const char* name;
        ZelWstring less;
        ZelWstring greater;
    };
    std::vector<Case> cases = {
        {"empty before anything", ZelWstring(), ZelWstring(L"a")},
        {"prefix first", ZelWstring(L"a"), ZelWstring(L"ab")},
        {"by code unit", ZelWstring(L"abc"), ZelWstring(L"abd")},
        {"upper case before lower", ZelWstring(L"Z"), ZelWstring(L"a")},
        {"U+0000 inside counts", ZelWstring(L"a\0b", 3), ZelWstring(L"a\0c", 3)},
        {"U+0000 inside is longer than the prefix", ZelWstring(L"a", 1), ZelWstring(L"a\0", 2)},
        {"unit 0x8000 after 0x7FFF", units({0x7FFF}), units({0x8000})},
        {"unit 0xFFFF after 0x41", units({0x41}), units({0xFFFF})},
    };
    // In 16 bits 0x10000 would become 0 and sort before 0xFFFF, the reverse of what the case
    // expects.
    if (!kUtf16) {
        cases.push_back({"unit 0x10000 after 0xFFFF", units({0xFFFF}), units({0x10000})});
        // Negative as a signed 32-bit wchar_t; must still sort after every smaller unit.
        cases.push_back({"unit 0x80000000 after 0x41", units({0x41}), units({0x80000000UL})});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(c.less.compare(c.greater), 0);
        EXPECT_GT(c.greater.compare(c.less), 0);
        EXPECT_EQ(c.less.compare(c.less), 0);
        EXPECT_TRUE(ZelWstringLess()(c.less, c.greater));
        EXPECT_FALSE(ZelWstringLess()(c.greater, c.less));
    }
}

TEST(ZelWstringTest, CompareSortsConsistently) {
    std::vector<ZelWstring> keys = {ZelWstring(L"b"), units({0x8000}),  ZelWstring(L"a\0", 2),
                                    ZelWstring(),     ZelWstring(L"a"), ZelWstring(L"ab")};
    std::sort(keys.begin(), keys.end(), ZelWstringLess());
    // "a" followed by U+0000 comes after "a", being longer, and before "ab", because unit 0 is
    // less than 'b'.
    const std::vector<ZelWstring> expected = {ZelWstring(),      ZelWstring(L"a"), ZelWstring(L"a\0", 2),
                                              ZelWstring(L"ab"), ZelWstring(L"b"), units({0x8000})};
    EXPECT_EQ(keys, expected);
    // The keys are all different, so each must be strictly less than its neighbour; a 0 here would
    // mean that two different texts compare as equal.
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) EXPECT_EQ(sign(keys[i].compare(keys[i + 1])), -1) << i;
}

// compare takes the first units inline, a word at a time, and a longer equal start out of line,
// a vector at a time: a difference at every position of texts around and past that split, and a
// text against each of its prefixes.
TEST(ZelWstringTest, CompareFindsTheFirstDifferenceAtEveryPositionOfLongerTexts) {
    struct Pair {
        const char* name;
        unsigned long less;
        unsigned long greater;
    };
    std::vector<Pair> pairs = {
        {"letters", 'm', 'n'}, {"0x7FFF before 0x8000", 0x7FFF, 0x8000}, {"U+0000 first", 0, 'a'}};
    if (!kUtf16) pairs.push_back({"0x80000000 after 0x41", 0x41, 0x80000000UL});
    // The lengths lie just below, at and above 16 units, with longer ones that leave a remainder
    // after whole blocks of 16: 24 is 16 + 8, and 41 is 32 + 9.
    for (const std::size_t length : {std::size_t{7}, std::size_t{15}, std::size_t{16}, std::size_t{17},
                                     std::size_t{24}, std::size_t{41}}) {
        std::wstring base;
        // The letters repeat after 26, so unit 26 is 'a' again and every unit stays a lower-case
        // letter.
        for (std::size_t i = 0; i < length; ++i) base += static_cast<wchar_t>(L'a' + i % 26);
        const ZelWstring text(base);
        for (std::size_t at = 0; at < length; ++at) {
            SCOPED_TRACE("length " + std::to_string(length) + ", position " + std::to_string(at));
            for (const Pair& pair : pairs) {
                SCOPED_TRACE(pair.name);
                // Both texts start as the same base and get a different unit only at this
                // position, so the first difference lies exactly there.
                std::wstring lessText = base;
                std::wstring greaterText = base;
                lessText[at] = static_cast<wchar_t>(pair.less);
                greaterText[at] = static_cast<wchar_t>(pair.greater);
                const ZelWstring less(lessText);
                const ZelWstring greater(greaterText);
                EXPECT_LT(less.compare(greater), 0);
                EXPECT_GT(greater.compare(less), 0);
                // The units after the difference do not count.
                EXPECT_LT(less.compare(ZelWstring(greaterText.substr(0, at + 1))), 0);
            }
            // At position 0 the prefix is the empty text, which must also come first.
            const ZelWstring prefix(base.substr(0, at));
            EXPECT_LT(prefix.compare(text), 0);
            EXPECT_GT(text.compare(prefix), 0);
        }
        // Built anew from the same units, so equality has to come from the content and not from
        // comparing an object with itself.
        EXPECT_EQ(text.compare(ZelWstring(base)), 0);
    }
}

TEST(ZelWstringTest, EqualsComparesWithANullTerminatedText) {
    struct Case {
        const char* name;
        ZelWstring text;
        const wchar_t* other;
        bool equal;
    };
    // The other side ends at its first U+0000, so L"a\0b" counts there as "a" and cannot equal a
    // text of three units. A null pointer is not taken as an empty text: even the empty one does
    // not equal it.
    const Case cases[] = {
        {"same", ZelWstring(L"abc"), L"abc", true},
        {"both empty", ZelWstring(), L"", true},
        {"other shorter", ZelWstring(L"abc"), L"ab", false},
        {"other longer", ZelWstring(L"ab"), L"abc", false},
        {"empty against text", ZelWstring(), L"a", false},
        {"null pointer equals nothing", ZelWstring(), nullptr, false},
        {"U+0000 inside never equals", ZelWstring(L"a\0b", 3), L"a\0b", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text.equals(c.other), c.equal) << c.name;
}

TEST(ZelWstringTest, BuildsByAppendingAndAssigning) {
    ZelWstring text(L"ab");
    text += L"c";
    text += ZelWstring(L"d");
    text += L'e';
    // The count limits the append to "f"; the "g" must not appear in the result.
    text.append(L"fg", 1);
    text.append(ZelWstring(L"h")).append(L"i");
    // A null pointer appends nothing, so the text stays at "abcdefhi", 8 units.
    text.append(nullptr);
    EXPECT_TRUE(text.equals(L"abcdefhi"));
    EXPECT_EQ(text.length(), 8u);

    text.append(L"x\0y", 3);  // an explicit length keeps U+0000
    EXPECT_EQ(text.length(), 11u);
    EXPECT_EQ(text.str(), std::wstring(L"abcdefhix\0y", 11));

    text = L"new";
    EXPECT_TRUE(text.equals(L"new"));
    // The cast selects the pointer overload. Assigning null empties the text, and constructing
    // from null gives an empty one.
    text = static_cast<const wchar_t*>(nullptr);
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(ZelWstring(static_cast<const wchar_t*>(nullptr)).empty());

    ZelWstring copy(L"kept");
    // Appending to the copy must not reach the text it was made from.
    ZelWstring other = copy;
    other += L"!";
    EXPECT_TRUE(copy.equals(L"kept"));
    other.clear();
    EXPECT_TRUE(other.empty());
}

TEST(ZelWstringTest, Utf8RoundTrip) {
    struct Case {
        const char* name;
        ZelWstring wide;
        std::string utf8;
    };
    const Case cases[] = {
        {"empty", ZelWstring(), ""},
        {"ascii", ZelWstring(L"policy/name"), "policy/name"},
        {"U+0000 inside", ZelWstring(L"a\0b", 3), std::string("a\0b", 3)},
        {"two bytes", ZelWstring(L"caf\u00E9"), "caf\xC3\xA9"},
        {"three bytes U+263A", ZelWstring(L"\u263A"), "\xE2\x98\xBA"},
        {"last of the BMP", ZelWstring(L"\uFFFF"), "\xEF\xBF\xBF"},
        {"four bytes U+1F4A9", ZelWstring(L"x\U0001F4A9y"), "x\xF0\x9F\x92\xA9y"},
        {"highest code point", ZelWstring(L"\U0010FFFF"), "\xF4\x8F\xBF\xBF"},
    };
    // Each row is converted both ways, so an error that cancels out in a round trip still shows
    // against the fixed bytes. For instance, U+00E9 splits into the bits 00011 and 101001, which
    // gives 0xC3 0xA9.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.wide.toUtf8(), c.utf8);
        EXPECT_EQ(ZelWstring::fromUtf8(c.utf8), c.wide);
    }
    // U+1F4A9 is one code unit in UTF-32 and a surrogate pair in UTF-16.
    EXPECT_EQ(ZelWstring::fromUtf8("\xF0\x9F\x92\xA9").length(), kUtf16 ? 2u : 1u);
}

TEST(ZelWstringTest, LargeTextRoundTrips) {
    ZelWstring wide;
    // The four characters take 1, 2, 3 and 4 bytes in UTF-8, hence the 10 bytes per round expected
    // below.
    for (int i = 0; i < 100000; ++i) wide += L"a\u00E9\u263A\U0001F4A9";
    const std::string utf8 = wide.toUtf8();
    EXPECT_EQ(utf8.size(), 100000u * 10u);
    EXPECT_EQ(ZelWstring::fromUtf8(utf8), wide);
}

TEST(ZelWstringTest, InvalidCodeUnitsBecomeReplacementInUtf8) {
    struct Case {
        const char* name;
        ZelWstring wide;
        std::string utf8;
    };
    // The literal is split after \xD800 because a hex escape takes in every hex digit that
    // follows, and 'b' is one.
    std::vector<Case> cases = {
        {"lone high surrogate",
         ZelWstring(L"a\xD800"
                    L"b"),
         "a" + kReplacement + "b"},
        {"lone low surrogate", ZelWstring(L"\xDC00"), kReplacement},
        {"high surrogate at the end", ZelWstring(L"a\xDBFF"), "a" + kReplacement},
        {"reversed pair", ZelWstring(L"\xDC00\xD800"), kReplacement + kReplacement},
        // A surrogate pair is one character in UTF-16 but two invalid units in UTF-32.
        {"surrogate pair", ZelWstring(L"\xD83D\xDCA9"),
         kUtf16 ? std::string("\xF0\x9F\x92\xA9") : kReplacement + kReplacement},
    };
    // 0x110000 is the first value past the last code point. 0xFFFFFFFF is negative as a signed
    // wchar_t and must still count as out of range, while the 'A' after it comes through.
    if (!kUtf16) {
        cases.push_back({"above U+10FFFF", units({0x110000}), kReplacement});
        cases.push_back({"negative wchar_t", units({0xFFFFFFFFUL, 0x41}), kReplacement + "A"});
    }
    for (const Case& c : cases) EXPECT_EQ(c.wide.toUtf8(), c.utf8) << c.name;

    std::string out = "kept:";
    const ZelWstring lone(
        L"\xD800"
        L"z");
    // Appending keeps what the string already holds, and the unit after the invalid one is still
    // converted.
    ZelWstring::appendUtf8(out, lone.data(), lone.length());
    EXPECT_EQ(out, "kept:" + kReplacement + "z");
}

// ASCII texts of every length up to a few blocks, each also with one other unit at every position:
// appendUtf8 and assignUtf8 give the same bytes as converting one character at a time.
TEST(ZelWstringTest, Utf8ConversionIsExactAtEveryLengthAndPosition) {
    struct Other {
        wchar_t unit;
        std::string utf8;
    };
    // Units that could pass for ASCII if only part of them were looked at: U+0100 has a zero low
    // byte, and the low 16 bits of 0x10041 are 0x41, the letter 'A'.
    std::vector<Other> others = {{L'\u0080', "\xC2\x80"},
                                 {L'\u0100', "\xC4\x80"},
                                 {L'\u00E9', "\xC3\xA9"},
                                 {static_cast<wchar_t>(0xD800), kReplacement}};
    if (!kUtf16) others.push_back({static_cast<wchar_t>(0x10041), "\xF0\x90\x81\x81"});
    // Starts longer than the longest text of 70 units and is reused throughout, so anything left
    // over from an earlier assignment would show.
    std::string assigned = std::string(100, '#');
    for (std::size_t length = 0; length <= 70; ++length) {
        std::wstring wide;
        std::string utf8;
        for (std::size_t i = 0; i < length; ++i) {
            wide += static_cast<wchar_t>(L'!' + i % 90);
            utf8 += static_cast<char>('!' + i % 90);
        }
        SCOPED_TRACE(length);
        std::string appended = "kept:";
        ZelWstring::appendUtf8(appended, wide.data(), wide.size());
        EXPECT_EQ(appended, "kept:" + utf8);
        ZelWstring::assignUtf8(assigned, wide.data(), wide.size());
        EXPECT_EQ(assigned, utf8);
        for (const Other& other : others) {
            for (std::size_t at = 0; at < length; ++at) {
                std::wstring mixed = wide;
                mixed[at] = other.unit;
                // Only the bytes of the replaced character change: for "abc" with U+00E9 at
                // position 1 this is "a", 0xC3 0xA9, "c".
                const std::string expected = utf8.substr(0, at) + other.utf8 + utf8.substr(at + 1);
                SCOPED_TRACE(at);
                EXPECT_EQ(ZelWstring(mixed).toUtf8(), expected);
                ZelWstring::assignUtf8(assigned, mixed.data(), mixed.size());
                EXPECT_EQ(assigned, expected);
            }
        }
    }
    // A null pointer gives an empty result even with a count of 3, and the text from the last
    // round must be gone.
    ZelWstring::assignUtf8(assigned, nullptr, 3);
    EXPECT_EQ(assigned, "");
}

// Bytes that begin a valid sequence but break off share one replacement: 0xF0 0x9F 0x92 before '!'
// gives one. A byte that cannot continue its lead starts anew: after 0xE0 the next byte must be
// 0xA0 to 0xBF, so 0xE0 0x80 0xAF gives three. In the same way 0xED rules out 0xA0 and 0xF4 rules
// out 0x90, so the encoded surrogate gives three and the value above U+10FFFF four.
TEST(ZelWstringTest, InvalidUtf8BecomesOneReplacementPerMaximalSubpart) {
    constexpr unsigned long r = 0xFFFD;
    struct Case {
        const char* name;
        std::string utf8;
        ZelWstring wide;
    };
    const Case cases[] = {
        {"lone continuation byte",
         "a\x80"
         "b",
         units({'a', r, 'b'})},
        {"truncated three bytes", "\xE2\x98", units({r})},
        {"truncated three bytes before ascii",
         "\xE2\x98"
         "x",
         units({r, 'x'})},
        {"truncated four bytes before ascii", "\xF0\x9F\x92!", units({r, '!'})},
        {"overlong two bytes", "\xC0\xAF", units({r, r})},
        {"overlong three bytes", "\xE0\x80\xAF", units({r, r, r})},
        {"encoded surrogate", "\xED\xA0\x80", units({r, r, r})},
        {"above U+10FFFF", "\xF4\x90\x80\x80", units({r, r, r, r})},
        {"invalid lead bytes", "\xF5\xFF", units({r, r})},
        {"continuation replaced by ascii",
         "\xC3"
         "A",
         units({r, 'A'})},
    };
    for (const Case& c : cases) EXPECT_EQ(ZelWstring::fromUtf8(c.utf8), c.wide) << c.name;
}

}  // namespace
