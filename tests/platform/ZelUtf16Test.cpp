// The UTF-16 codec without a JVM: every case through the vector block steps (where the build has
// them), the scalar ones, and the whole-text conversions built on each, both ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "ZelUtf16.hpp"

namespace {

namespace utf16 = zel::utf16;
using utf16::kBlock;
using utf16::kNoUtf16Form;
using utf16::kReadUnits;
using utf16::kWideCodePoints;
using utf16::Unit;
using Units = std::vector<Unit>;

#if (defined(__x86_64__) || defined(_M_X64)) && WCHAR_MAX > 0xFFFF
// The bridge converts with the vector steps wherever they can be built.
static_assert(std::is_same_v<utf16::NativeBlocks, utf16::VectorBlocks>, "x86-64 converts with SSE2 blocks");
#endif

std::string hex(std::uint32_t value) {
    std::ostringstream out;
    out << "0x" << std::hex << std::uppercase << value;
    return out.str();
}

// Where two long sequences first differ, for a readable failure.
template <typename Sequence>
std::string firstDifference(const Sequence& a, const Sequence& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    if (i == a.size() && i == b.size()) return "equal";
    return "lengths " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
           ", first difference at " + std::to_string(i);
}

// --- Surrogates ----------------------------------------------------------------------------------

TEST(ZelUtf16SurrogateTest, ClassifiesUnitsAtTheRangeEnds) {
    struct Case {
        std::uint32_t unit;
        bool high;
        bool low;
    };
    const Case cases[] = {{0xD7FF, false, false}, {0xD800, true, false},   {0xDBFF, true, false},
                          {0xDC00, false, true},  {0xDFFF, false, true},   {0xE000, false, false},
                          {0, false, false},      {0x1D800, false, false}, {0xFFFFD800u, false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(utf16::isHighSurrogate(c.unit), c.high) << std::hex << c.unit;
        EXPECT_EQ(utf16::isLowSurrogate(c.unit), c.low) << std::hex << c.unit;
    }
}

TEST(ZelUtf16SurrogateTest, SplitAndCombineAreInverseOverEverySupplementaryCharacter) {
    struct Case {
        char32_t character;
        Unit high;
        Unit low;
    };
    const Case cases[] = {{0x10000, 0xD800, 0xDC00}, {0x1F4A9, 0xD83D, 0xDCA9}, {0x10FFFF, 0xDBFF, 0xDFFF}};
    for (const Case& c : cases) {
        const utf16::SurrogatePair pair = utf16::split(c.character);
        EXPECT_EQ(pair.high, c.high) << std::hex << c.character;
        EXPECT_EQ(pair.low, c.low) << std::hex << c.character;
        EXPECT_EQ(utf16::combine(c.high, c.low), c.character);
    }
    std::size_t wrong = 0;
    for (char32_t character = 0x10000; character <= 0x10FFFF; ++character) {
        const utf16::SurrogatePair pair = utf16::split(character);
        if (!utf16::isHighSurrogate(pair.high) || !utf16::isLowSurrogate(pair.low) ||
            utf16::combine(pair.high, pair.low) != character) {
            if (wrong++ == 0) ADD_FAILURE() << "first wrong character " << std::hex << character;
        }
    }
    EXPECT_EQ(wrong, 0u);
}

// --- The texts ----------------------------------------------------------------------------------

// A text in both forms: its wchar_t units and its UTF-16 units, or refused when it has no exact
// UTF-16 form. Where wchar_t has 16 bits the wchar_t form is the UTF-16 one.
struct Text {
    std::wstring native;
    Units units;
    bool refused = false;

    Text& operator+=(const Text& other) {
        native += other.native;
        units.insert(units.end(), other.units.begin(), other.units.end());
        refused = refused || other.refused;
        return *this;
    }
    friend Text operator+(Text a, const Text& b) { return a += b; }
};

// One character (or lone unit), given in both forms.
Text character(char32_t native, Units units) {
    Text text;
    if constexpr (kWideCodePoints) {
        text.native = std::wstring(1, static_cast<wchar_t>(native));
    } else {
        for (const Unit unit : units) text.native += static_cast<wchar_t>(unit);
    }
    text.units = std::move(units);
    return text;
}
Text ascii(std::size_t count, char letter = 'x') {
    return Text{std::wstring(count, static_cast<wchar_t>(letter)), Units(count, static_cast<Unit>(letter)),
                false};
}
Text repeated(const Text& text, std::size_t times) {
    Text all;
    for (std::size_t i = 0; i < times; ++i) all += text;
    return all;
}
// wchar_t units without an exact UTF-16 form (only where wchar_t has 32 bits).
Text refusedUnits(std::initializer_list<std::uint32_t> native) {
    Text text;
    for (const std::uint32_t unit : native) text.native += static_cast<wchar_t>(unit);
    text.refused = true;
    return text;
}

struct Special {
    const char* name;
    Text text;
};

// Units with something to check: each goes to every position of a block.
std::vector<Special> specials() {
    return {
        {"U+0000", character(0, {0})},
        {"U+263A", character(0x263A, {0x263A})},
        {"U+D7FF", character(0xD7FF, {0xD7FF})},
        {"lone high U+D800", character(0xD800, {0xD800})},
        {"lone high U+DBFF", character(0xDBFF, {0xDBFF})},
        {"lone low U+DC00", character(0xDC00, {0xDC00})},
        {"lone low U+DFFF", character(0xDFFF, {0xDFFF})},
        {"U+E000", character(0xE000, {0xE000})},
        {"U+FFFF", character(0xFFFF, {0xFFFF})},
        {"U+10000", character(0x10000, {0xD800, 0xDC00})},
        {"U+1F4A9", character(0x1F4A9, {0xD83D, 0xDCA9})},
        {"U+10FFFF", character(0x10FFFF, {0xDBFF, 0xDFFF})},
    };
}

// Units that are refused wherever they stand (where wchar_t has 32 bits).
std::vector<Special> refusedSpecials() {
    if constexpr (!kWideCodePoints) return {};
    return {
        {"above U+10FFFF", refusedUnits({0x110000})},
        {"0x7FFFFFFF", refusedUnits({0x7FFFFFFF})},
        {"negative wchar_t", refusedUnits({0xFFFFFFFFu})},
        {"lone high then lone low", refusedUnits({0xD83D, 0xDE00})},
    };
}

struct Case {
    std::string name;
    Text text;
};

std::vector<Case> cases() {
    const Text pile = character(0x1F4A9, {0xD83D, 0xDCA9});
    const Text smile = character(0x263A, {0x263A});
    std::vector<Case> all = {
        {"empty", Text{}},
        {"ASCII", ascii(5, 'h') + ascii(1, ',') + ascii(6, 'w')},
        {"U+0000 inside", ascii(1, 'a') + character(0, {0}) + ascii(1, 'b') + character(0, {0})},
        {"U+263A", smile},
        {"U+1F4A9 between text", ascii(1, 'a') + pile + ascii(1, 'b')},
        {"lone high surrogate", ascii(1, 'a') + character(0xD800, {0xD800}) + ascii(1, 'b')},
        {"lone high surrogate at the end", ascii(1, 'a') + character(0xD83D, {0xD83D})},
        {"lone low surrogate", character(0xDC00, {0xDC00}) + ascii(1, 'x')},
        {"low before high is no pair", character(0xDCA9, {0xDCA9}) + character(0xD83D, {0xD83D})},
        {"a high before a character above U+FFFF", character(0xD83D, {0xD83D}) + pile},
        {"mixed, longer than a read piece",
         ascii(1, '#') + repeated(ascii(1, 'a') + pile + smile + character(0, {0}) +
                                      character(0xDC00, {0xDC00}) + character(0x10FFFF, {0xDBFF, 0xDFFF}),
                                  700)},
    };
    // Every length around the block: plain units, and characters above U+FFFF (four make a block).
    for (std::size_t length = 0; length <= 3 * kBlock + 1; ++length) {
        all.push_back({"ASCII of " + std::to_string(length), ascii(length)});
        all.push_back({"U+1F4A9 times " + std::to_string(length), repeated(pile, length)});
    }
    // In a text longer than a block, each special unit at every position of the first blocks.
    for (const Special& special : specials()) {
        for (std::size_t at = 0; at < 2 * kBlock + 1; ++at) {
            all.push_back({std::string(special.name) + " at " + std::to_string(at),
                           ascii(at, 'p') + special.text + ascii(2 * kBlock + 3 - at, 's')});
        }
    }
    // Four characters above U+FFFF in a row, starting at every position of a block; a block of
    // four with a BMP character in it.
    const Text four = pile + character(0x10000, {0xD800, 0xDC00}) + character(0x10FFFF, {0xDBFF, 0xDFFF}) +
                      character(0x2A6D6, {0xD869, 0xDED6});
    for (std::size_t at = 0; at <= kBlock; ++at) {
        all.push_back(
            {"four above U+FFFF at " + std::to_string(at), ascii(at, 'p') + four + pile + ascii(5, 's')});
        all.push_back({"three above U+FFFF and U+263A at " + std::to_string(at),
                       ascii(at, 'p') + pile + pile + smile + pile + ascii(kBlock, 's')});
    }
    // Around the 1024-unit read pieces: a pair split by a piece's end, a lone high surrogate at a
    // piece's end, the last unit of the text a lone high, a pair ending a piece.
    for (const std::size_t before : {kReadUnits - 2, kReadUnits - 1, kReadUnits, 2 * kReadUnits - 1}) {
        const std::string at = " at unit " + std::to_string(before);
        all.push_back({"pair" + at, ascii(before) + pile + ascii(1, 'y')});
        all.push_back({"lone high" + at, ascii(before) + character(0xD83D, {0xD83D}) + ascii(1, 'y')});
        all.push_back({"lone high ending the text" + at, ascii(before) + character(0xD83D, {0xD83D})});
        all.push_back({"pair ending the text" + at, ascii(before) + pile});
    }
    all.push_back({"exactly one read piece", ascii(kReadUnits)});
    all.push_back({"one read piece and a unit", ascii(kReadUnits + 1)});

    // Refused, anywhere in the text: at every position of the first blocks, and across the
    // 512-unit pieces in which a long text is measured.
    for (const Special& special : refusedSpecials()) {
        all.push_back({std::string(special.name) + " alone", special.text});
        for (std::size_t at = 0; at < 2 * kBlock + 1; ++at) {
            all.push_back({std::string(special.name) + " at " + std::to_string(at),
                           ascii(at, 'p') + special.text + ascii(2 * kBlock + 3 - at, 's')});
        }
        for (const std::size_t at :
             {std::size_t{511}, std::size_t{512}, std::size_t{1023}, std::size_t{1024}}) {
            all.push_back({std::string(special.name) + " at unit " + std::to_string(at),
                           ascii(at) + special.text + ascii(3)});
        }
    }
    if constexpr (kWideCodePoints) {
        all.push_back({"four above U+FFFF with one above U+10FFFF",
                       pile + character(0x10000, {0xD800, 0xDC00}) + refusedUnits({0x110000}) + pile});
    }
    return all;
}

// --- Block steps ---------------------------------------------------------------------------------

enum class Step { NarrowPlain, WidenPlain, NarrowSupplementary, WidenPairs };

constexpr const char* kStepNames[] = {"narrowPlain", "widenPlain", "narrowSupplementary", "widenPairs"};

// One step on one block: the units it reads (wchar_t units for the narrowing steps, UTF-16 units
// for the widening ones) and the units it writes, or none when it must reject the block.
struct BlockCase {
    std::string name;
    Step step;
    std::vector<std::uint32_t> in;
    std::vector<std::uint32_t> out;
};

std::vector<BlockCase> blockCases() {
    using Values = std::vector<std::uint32_t>;
    std::vector<BlockCase> all;
    // Each lane of a block the step takes replaced by a unit it must not take.
    const auto withBadLane = [&all](const std::string& name, Step step, const Values& good, std::size_t lanes,
                                    const Values& bad) {
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            for (const std::uint32_t value : bad) {
                Values in = good;
                in[lane] = value;
                all.push_back({name + " " + hex(value) + " in lane " + std::to_string(lane), step, in, {}});
            }
        }
    };

    const Values letters = {'b', 'l', 'o', 'c', 'k', 's', '!', '?'};
    // Around the 16-bit packing: values at and above 0x8000 must come out unsigned.
    const Values belowSurrogates = {0, 0x7F, 0x80, 0x7FFF, 0x8000, 0x8001, 0xD7FE, 0xD7FF};
    all.push_back({"ASCII", Step::NarrowPlain, letters, letters});
    all.push_back({"edges below U+D800", Step::NarrowPlain, belowSurrogates, belowSurrogates});
    withBadLane("narrowPlain", Step::NarrowPlain, belowSurrogates, kBlock,
                {0xD800, 0xDFFF, 0xE000, 0xFFFF, 0x10000, 0x10FFFF, 0x110000, 0x80000000u, 0xFFFFFFFFu});

    const Values nonSurrogates = {0, 0x7FFF, 0x8000, 0xD7FF, 0xE000, 0xF7FF, 0xF800, 0xFFFF};
    all.push_back({"ASCII", Step::WidenPlain, letters, letters});
    all.push_back({"edges outside the surrogates", Step::WidenPlain, nonSurrogates, nonSurrogates});
    withBadLane("widenPlain", Step::WidenPlain, nonSurrogates, kBlock, {0xD800, 0xDBFF, 0xDC00, 0xDFFF});

    const Values supplementary = {0x10000, 0x1F4A9, 0x10FFFF, 0x2A6D6};
    const Values pairs = {0xD800, 0xDC00, 0xD83D, 0xDCA9, 0xDBFF, 0xDFFF, 0xD869, 0xDED6};
    all.push_back({"four above U+FFFF", Step::NarrowSupplementary, supplementary, pairs});
    withBadLane("narrowSupplementary", Step::NarrowSupplementary, supplementary, kBlock / 2,
                {0, 0xFFFF, 0xD800, 0xDC00, 0x110000, 0x80000000u, 0xFFFFFFFFu});

    all.push_back({"four pairs", Step::WidenPairs, pairs, supplementary});
    const std::vector<std::pair<const char*, Values>> notPairs = {
        {"reversed pair", {0xDC00, 0xD800}},  {"high then a letter", {0xD83D, 'a'}},
        {"a letter then low", {'a', 0xDCA9}}, {"two highs", {0xD83D, 0xDBFF}},
        {"two lows", {0xDC00, 0xDFFF}},       {"two letters", {'a', 'b'}}};
    for (std::size_t lane = 0; lane < kBlock / 2; ++lane) {
        for (const auto& [name, units] : notPairs) {
            Values in = pairs;
            in[2 * lane] = units[0];
            in[2 * lane + 1] = units[1];
            all.push_back({std::string("widenPairs ") + name + " in lane " + std::to_string(lane),
                           Step::WidenPairs,
                           in,
                           {}});
        }
    }
    all.push_back({"pairs a unit off the lanes",
                   Step::WidenPairs,
                   {'a', 0xD83D, 0xDCA9, 0xD83D, 0xDCA9, 0xD83D, 0xDCA9, 'b'},
                   {}});
    return all;
}

constexpr Unit kUnitFill = 0xEEEE;
constexpr wchar_t kWideFill = static_cast<wchar_t>(0x5A5A);

// Runs one step; returns the units it wrote (all kBlock places it may write, the ones it left
// untouched included), or nothing when it rejected the block and wrote nothing.
template <class Blocks>
std::vector<std::uint32_t> runStep(const BlockCase& c, bool& accepted) {
    std::vector<std::uint32_t> written;
    if (c.step == Step::NarrowPlain || c.step == Step::NarrowSupplementary) {
        wchar_t in[kBlock];
        std::fill(in, in + kBlock, L'z');
        for (std::size_t k = 0; k < c.in.size(); ++k) in[k] = static_cast<wchar_t>(c.in[k]);
        Unit out[kBlock];
        std::fill(out, out + kBlock, kUnitFill);
        accepted =
            c.step == Step::NarrowPlain ? Blocks::narrowPlain(in, out) : Blocks::narrowSupplementary(in, out);
        written.assign(out, out + kBlock);
    } else {
        Unit in[kBlock];
        for (std::size_t k = 0; k < kBlock; ++k) in[k] = static_cast<Unit>(c.in[k]);
        wchar_t out[kBlock];
        std::fill(out, out + kBlock, kWideFill);
        accepted = c.step == Step::WidenPlain ? Blocks::widenPlain(in, out) : Blocks::widenPairs(in, out);
        for (const wchar_t unit : out) written.push_back(static_cast<std::uint32_t>(unit));
    }
    return written;
}

template <class Blocks>
void expectStep(const BlockCase& c) {
    SCOPED_TRACE(std::string(kStepNames[static_cast<int>(c.step)]) + ": " + c.name);
    const bool narrowing = c.step == Step::NarrowPlain || c.step == Step::NarrowSupplementary;
    if (narrowing && !kWideCodePoints &&
        std::any_of(c.in.begin(), c.in.end(), [](std::uint32_t value) { return value > 0xFFFF; })) {
        return;  // not a wchar_t value where wchar_t has 16 bits
    }
    std::vector<std::uint32_t> expected = c.out;
    // A 16-bit wchar_t holds no character above U+FFFF: those steps take nothing there.
    if (!kWideCodePoints && (c.step == Step::NarrowSupplementary || c.step == Step::WidenPairs))
        expected.clear();

    bool accepted = false;
    const std::vector<std::uint32_t> written = runStep<Blocks>(c, accepted);
    const std::uint32_t fill = narrowing ? kUnitFill : static_cast<std::uint32_t>(kWideFill);
    std::vector<std::uint32_t> want(kBlock, fill);
    std::copy(expected.begin(), expected.end(), want.begin());
    EXPECT_EQ(accepted, !expected.empty());
    EXPECT_EQ(written, want);
}

// --- Whole texts ---------------------------------------------------------------------------------

// What follows a text in memory when it is converted: units a block step would take, or a low
// surrogate that would pair with a high one ending the text. No conversion may read them.
std::vector<Special> slacks() {
    return {{"ASCII after the text", ascii(kBlock, 'z')},
            {"U+1F4A9 after the text", repeated(character(0x1F4A9, {0xD83D, 0xDCA9}), kBlock)},
            {"lone lows after the text", repeated(character(0xDC00, {0xDC00}), kBlock)}};
}

template <class Blocks>
void expectConverts(const Case& c) {
    SCOPED_TRACE(c.name);
    const std::wstring& native = c.text.native;
    const Units& units = c.text.units;

    for (const Special& slack : slacks()) {
        SCOPED_TRACE(slack.name);
        const std::wstring text = native + slack.text.native;
        Units out(2 * native.size() + 1, kUnitFill);
        const std::size_t written =
            utf16::toUtf16<Blocks>(text.data(), native.size(), native.size(), out.data());
        const std::size_t measured = utf16::utf16Length<Blocks>(text.data(), native.size());
        if (c.text.refused) {
            EXPECT_EQ(written, kNoUtf16Form);
            EXPECT_EQ(measured, kNoUtf16Form);
            continue;
        }
        EXPECT_EQ(measured, units.size());
        ASSERT_EQ(written, units.size());
        EXPECT_EQ(out[written], kUnitFill) << "wrote past its units";
        out.resize(written);
        EXPECT_TRUE(out == units) << firstDifference(out, units);

        // Back in one piece.
        Units in = units;
        in.insert(in.end(), slack.text.units.begin(), slack.text.units.end());
        std::wstring wide(units.size() + 1, kWideFill);
        std::size_t consumed = 0;
        const std::size_t characters =
            utf16::fromUtf16<Blocks>(in.data(), units.size(), false, wide.data(), consumed);
        EXPECT_EQ(consumed, units.size());
        ASSERT_LE(characters, units.size());
        EXPECT_EQ(wide[characters], kWideFill) << "wrote past its characters";
        wide.resize(characters);
        EXPECT_TRUE(wide == native) << firstDifference(wide, native);
    }
    if (c.text.refused) return;

    // Back in read pieces, as the bridge reads a Java string.
    std::wstring read = L"left over";
    const bool complete = utf16::readUtf16<Blocks>(
        units.size(),
        [&units](std::size_t position, std::size_t count, Unit* piece) {
            if (count == 0 || count > kReadUnits || position + count > units.size()) {
                ADD_FAILURE() << "read of " << count << " units at " << position;
                return false;
            }
            std::copy_n(units.begin() + static_cast<std::ptrdiff_t>(position), count, piece);
            return true;
        },
        read);
    EXPECT_TRUE(complete);
    EXPECT_TRUE(read == native) << firstDifference(read, native);
}

template <class Blocks>
class ZelUtf16BlocksTest : public ::testing::Test {};

#if defined(ZEL_UTF16_VECTOR_BLOCKS)
using BlockSets = ::testing::Types<utf16::ScalarBlocks, utf16::VectorBlocks>;
#else
using BlockSets = ::testing::Types<utf16::ScalarBlocks>;
#endif

class BlockSetNames {
public:
    template <class Blocks>
    static std::string GetName(int) {
        return std::is_same_v<Blocks, utf16::ScalarBlocks> ? "Scalar" : "Vector";
    }
};
TYPED_TEST_SUITE(ZelUtf16BlocksTest, BlockSets, BlockSetNames);

TYPED_TEST(ZelUtf16BlocksTest, EachStepTakesItsBlocksExactlyAndRejectsTheRestUnwritten) {
    for (const BlockCase& c : blockCases()) expectStep<TypeParam>(c);
}

TYPED_TEST(ZelUtf16BlocksTest, EveryCaseConvertsBothWaysExactlyOrIsRefused) {
    for (const Case& c : cases()) expectConverts<TypeParam>(c);
}

// Only the given count is converted, but a lone high surrogate at its end still sees the lone low
// one after it (a long text is measured in pieces).
TYPED_TEST(ZelUtf16BlocksTest, ToUtf16LooksPastTheCountForAPair) {
    if constexpr (!kWideCodePoints) GTEST_SKIP() << "16-bit wchar_t is UTF-16 already";
    const std::wstring text = {L'a', static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};
    Unit out[4];
    EXPECT_EQ(utf16::toUtf16<TypeParam>(text.data(), 2, text.size(), out), kNoUtf16Form);
    ASSERT_EQ(utf16::toUtf16<TypeParam>(text.data(), 2, 2, out), 2u);
    EXPECT_EQ(out[1], 0xD83D);
}

// A high surrogate that ends a piece waits for the next one; without more pieces it is kept.
TYPED_TEST(ZelUtf16BlocksTest, FromUtf16LeavesAHighSurrogateEndingAPieceForTheNext) {
    const Unit units[] = {'a', 0xD83D};
    wchar_t out[2];
    std::size_t consumed = 0;
    if constexpr (kWideCodePoints) {
        EXPECT_EQ(utf16::fromUtf16<TypeParam>(units, 2, true, out, consumed), 1u);
        EXPECT_EQ(consumed, 1u);
    }
    EXPECT_EQ(utf16::fromUtf16<TypeParam>(units, 2, false, out, consumed), 2u);
    EXPECT_EQ(consumed, 2u);
    EXPECT_EQ(static_cast<std::uint32_t>(out[1]), 0xD83Du);
}

TYPED_TEST(ZelUtf16BlocksTest, ReadUtf16StopsWhenAReadFails) {
    int reads = 0;
    std::wstring out;
    const bool complete = utf16::readUtf16<TypeParam>(
        3 * kReadUnits,
        [&reads](std::size_t, std::size_t count, Unit* piece) {
            std::fill_n(piece, count, Unit{'r'});
            return ++reads < 2;
        },
        out);
    EXPECT_FALSE(complete);
    EXPECT_EQ(reads, 2);
}

}  // namespace
