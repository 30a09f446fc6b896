/*
 * Builds the awkward texts, predicts what a registry must do with each, and compares a registry's
 * contents with an expected store. Texts come from one table, built on first use, and its filtered
 * copies; outcome() combines the encoding and XML checks with the kind of registry to decide
 * between an exact round trip and a refusal. A store picture starts from sentinels(), and
 * expectStore() reads it back through the adapter's listing, existence and get calls. The width of
 * wchar_t, fixed at compile time, decides how characters above U+FFFF are built, checked and
 * converted.
 */
#include "ZelRoundTrip.hpp"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "ZelTestText.hpp"

namespace zelrt {

// The header's extern declarations give these constants external linkage; without them, a const at
// namespace scope would be visible in this source file alone.
const wchar_t* const kBTDType = L"BusinessTransactionDefinition";
const wchar_t* const kBTDUriPrefix = L"/apiv1/business/businesstransactions/";
const wchar_t* const kPolicyUriPrefix = L"/apiv1/policy/";
const wchar_t* const kSentinel = L"sentinel";
const wchar_t* const kSentinelType = L"sentinel.type";

namespace {

constexpr bool kUtf32 = sizeof(wchar_t) == 4;

// wchar_t is signed on some platforms, so comparing it directly would let a negative unit slip
// under a test such as unit > 0x10FFFF.
constexpr std::uint32_t unitOf(wchar_t unit) noexcept {
    return static_cast<std::uint32_t>(unit);
}
constexpr bool isHigh(std::uint32_t unit) noexcept {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool isLow(std::uint32_t unit) noexcept {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

ZelWstring everyBmpUnit() {
    std::wstring text;
    text.reserve(0x10000);
    // The counter is wider than 16 bits on purpose: a 16-bit one would wrap from 0xFFFF to 0 and
    // the loop would never end.
    for (std::uint32_t unit = 0; unit <= 0xFFFF; ++unit) text.push_back(static_cast<wchar_t>(unit));
    return ZelWstring(std::move(text));
}

std::string unitName(std::uint32_t unit) {
    char buffer[16];
    // Pads to at least four digits, so 0x41 gives U+0041 and 0x1F600 gives U+1F600. Even eight
    // digits fit the buffer.
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(unit));
    return buffer;
}

// The index may equal the length when one text is a prefix of the other, hence the wording for a
// position past the last unit.
std::string unitAt(const ZelWstring& text, std::size_t index) {
    return index < text.length() ? unitName(unitOf(text.data()[index])) : std::string("the end");
}

// Names joined the way both registries join them: a name goes after a space unless the list so
// far is empty.
ZelWstring joined(const std::vector<ZelWstring>& names) {
    ZelWstring out;
    for (const ZelWstring& name : names) {
        // The test looks at the text so far and not at the position, so an empty name in front
        // leaves no space: "" and "a" give "a", while "a", "" and "b" give "a  b" with two spaces.
        if (!out.empty()) out += L' ';
        out += name;
    }
    return out;
}

}  // namespace

void PrintTo(const Text& text, std::ostream* out) {
    *out << text.label;
}

ZelWstring units(std::initializer_list<std::uint32_t> values) {
    std::wstring text;
    for (std::uint32_t value : values) {
        if (!kUtf32 && value > 0xFFFF) {
            // For 0x1F600 the offset from 0x10000 is 0xF600; its upper bits 0x3D give 0xD83D and
            // its low ten bits 0x200 give 0xDE00.
            text.push_back(static_cast<wchar_t>(0xD800 + ((value - 0x10000) >> 10)));
            text.push_back(static_cast<wchar_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
        } else {
            text.push_back(static_cast<wchar_t>(value));
        }
    }
    return ZelWstring(std::move(text));
}

ZelWstring cat(const ZelWstring& a, const ZelWstring& b) {
    ZelWstring out = a;
    out += b;
    return out;
}

ZelWstring btdUri(const ZelWstring& name) {
    return cat(kBTDUriPrefix, name);
}

// Type and name go in unescaped, so type "a/b" with name "x" gives "/apiv1/policy/a/b/x". The
// expected URIs rely on this plain form.
ZelWstring policyUri(const ZelWstring& type, const ZelWstring& name) {
    return cat(cat(cat(kPolicyUriPrefix, type), L"/"), name);
}

const std::vector<Text>& texts() {
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid and the filtered lists can copy from it.
    static const std::vector<Text> table = [] {
        std::vector<Text> all{
            {"Empty", ZelWstring()},
            {"OneCharacter", L"x"},
            {"EveryBmpUnit", everyBmpUnit()},  // U+0000..U+FFFF in order, surrogate values included
            {"U1F600", units({0x1F600})},
            {"U10FFFF", units({0x10FFFF})},
            {"SupplementaryAmongBmp", units({'a', 0x1F600, 'b', 0x10000, 0x10FFFF, 'c'})},
            {"NulInside", units({'a', 0, 'b'})},
            {"NulOnly", units({0})},
            {"LoneHighSurrogate", units({'a', 0xD800, 'b'})},
            {"LoneLowSurrogate", units({'a', 0xDFFF, 'b'})},
            {"LowThenHighSurrogate", units({0xDC00, 0xD800})},
            {"Controls", units({'\t', '\n', '\r', 0x01, 0x1F, 0x7F, 0x85})},
            {"Noncharacters", units({0xFDD0, 0xFFFE, 0xFFFF})},
            {"SpaceInside", L"a b"},
            {"SurroundingSpaces", L" a "},
            {"OnlySpace", L" "},
            {"Slash", L"a/b"},
            {"LeadingSlashAndDots", L"/../a"},
            {"Quotes", L"\"double\" 'single'"},
            {"Backslash", L"a\\b"},
            {"Markup", L"<a href=\"x\">&amp;]]></a>"},
            {"BTDWord", L"BusinessTransactionDefinition"},
            {"BTDWordInside", L"my BusinessTransactionDefinition 1"},
            {"BTDWordThenSlash", L"BusinessTransactionDefinition/x"},
            {"BTDWordTrailingSpace", L"BusinessTransactionDefinition "},
            {"BTDWordLowerCase", L"businesstransactiondefinition"},
        };
        if (kUtf32) {
            // Units without a UTF-16 form of their own: the two units read as the pair of U+1F600,
            // and U+110000 is no character. A 16-bit wchar_t holds neither as such.
            all.push_back({"HighThenLowSurrogateUnits", units({'a', 0xD83D, 0xDE00, 'b'})});
            all.push_back({"UnitAboveU10FFFF", units({'a', 0x110000, 'b'})});
        }
        return all;
    }();
    return table;
}

std::vector<Text> ordinaryPolicyTypes() {
    std::vector<Text> out;
    for (const Text& text : texts()) {
        if (!text.value.equals(kBTDType)) out.push_back(text);
    }
    return out;
}

// With a 32-bit wchar_t this drops EveryBmpUnit, HighThenLowSurrogateUnits and UnitAboveU10FFFF;
// with a 16-bit one it returns the whole table.
std::vector<Text> utf16Texts() {
    std::vector<Text> out;
    for (const Text& text : texts()) {
        if (hasUtf16Form(text.value)) out.push_back(text);
    }
    return out;
}

bool hasUtf16Form(const ZelWstring& text) {
    if (!kUtf32) return true;  // UTF-16 already
    for (std::size_t i = 0; i < text.length(); ++i) {
        const std::uint32_t unit = unitOf(text.data()[i]);
        if (unit > 0x10FFFF) return false;
        // Only a high unit directly before a low one fails, because 0xD83D, 0xDE00 would come back
        // merged into the single unit 0x1F600. A lone surrogate, or a low one before a high one,
        // cannot merge and passes.
        if (isHigh(unit) && i + 1 < text.length() && isLow(unitOf(text.data()[i + 1]))) return false;
    }
    return true;
}

bool xmlCharacters(const ZelWstring& text) {
    for (std::size_t i = 0; i < text.length(); ++i) {
        std::uint32_t unit = unitOf(text.data()[i]);
        if (!kUtf32 && isHigh(unit) && i + 1 < text.length() && isLow(unitOf(text.data()[i + 1]))) {
            // Rebuilds the character from its pair, so 0xD83D, 0xDE00 gives 0x10000 + 0xF400 +
            // 0x200 = 0x1F600. The increment inside the index also skips the low half, which would
            // be refused if examined alone.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (unitOf(text.data()[++i]) - 0xDC00);
        }
        // Surrogate values fall in the gap between 0xD7FF and 0xE000 and are refused. In the
        // Controls text, 0x7F and 0x85 are allowed but 0x01 and 0x1F are not, so the text as a
        // whole is refused.
        const bool allowed = unit == 0x9 || unit == 0xA || unit == 0xD || (unit >= 0x20 && unit <= 0xD7FF) ||
                             (unit >= 0xE000 && unit <= 0xFFFD) || (unit >= 0x10000 && unit <= 0x10FFFF);
        if (!allowed) return false;
    }
    return true;
}

// Only markup is escaped. A forbidden character such as U+0000 goes through unchanged, so the
// document of such a text still fails xmlCharacters().
ZelWstring xmlDocument(const ZelWstring& text) {
    ZelWstring out = L"<text>";
    for (std::size_t i = 0; i < text.length(); ++i) {
        const wchar_t unit = text.data()[i];
        if (unit == L'<') {
            out += L"&lt;";
        } else if (unit == L'&') {
            // Escaped so that text which already looks like an entity, such as "&amp;" in the
            // Markup entry, stays literal character data.
            out += L"&amp;";
        } else if (unit == L'>') {
            // XML does not allow "]]>" in character data, and the Markup entry contains it, so
            // this character is escaped as well.
            out += L"&gt;";
        } else {
            out += unit;
        }
    }
    out += L"</text>";
    return out;
}

std::u16string utf16(const ZelWstring& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.length(); ++i) {
        const std::uint32_t unit = unitOf(text.data()[i]);
        if (!kUtf32 || unit <= 0xFFFF) {
            out.push_back(static_cast<char16_t>(unit));
        } else {
            // Needs a text that passes hasUtf16Form(). A unit of 0x110000 would give 0xD800 +
            // 0x400 = 0xDC00 here, a low surrogate where a high one belongs.
            out.push_back(static_cast<char16_t>(0xD800 + ((unit - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((unit - 0x10000) & 0x3FF)));
        }
    }
    return out;
}

std::vector<ZelWstring> nearMisses(const ZelWstring& text) {
    std::vector<ZelWstring> out;
    auto add = [&](const ZelWstring& candidate) {
        // The sentinel is left out because the store really holds it, so it could not serve as a
        // name that must be absent. Dropping duplicates and the text itself leaves "xx", "" and
        // "X" for the text "x".
        if (candidate != text && !candidate.equals(kSentinel) &&
            std::find(out.begin(), out.end(), candidate) == out.end()) {
            out.push_back(candidate);
        }
    };
    const std::wstring& value = text.str();
    add(cat(text, L"x"));
    if (!value.empty()) add(ZelWstring(value.substr(0, value.size() - 1)));
    const auto nul = value.find(L'\0');
    // Catches a registry that ends texts at the first U+0000, for which "a", U+0000, "b" and plain
    // "a" would be the same key.
    if (nul != std::wstring::npos) add(ZelWstring(value.substr(0, nul)));
    const auto first = value.find_first_not_of(L' ');
    // A text of nothing but spaces has no first other unit and gets no trimmed candidate here.
    if (first != std::wstring::npos)
        add(ZelWstring(value.substr(first, value.find_last_not_of(L' ') - first + 1)));
    std::wstring lower = value, upper = value;
    // Case is changed by ASCII arithmetic alone, so the candidates do not depend on the locale and
    // other letters stay as they are.
    for (wchar_t& unit : lower)
        unit = (unit >= L'A' && unit <= L'Z') ? static_cast<wchar_t>(unit + 32) : unit;
    for (wchar_t& unit : upper)
        unit = (unit >= L'a' && unit <= L'z') ? static_cast<wchar_t>(unit - 32) : unit;
    add(ZelWstring(lower));
    add(ZelWstring(upper));
    return out;
}

Outcome outcome(Role role, const ZelWstring& text) {
    if (!roundTripThroughJava()) return {};
    // Tested before the XML rule, so content that breaks both, such as EveryBmpUnit with a 32-bit
    // wchar_t, is expected to be refused without a fixed message number.
    if (!hasUtf16Form(text)) return {false, std::nullopt};
    // The XML rule binds policy content only; a key or BTD content holding U+0001 must still come
    // back exactly.
    if (role == Role::PolicyContent && !xmlCharacters(text)) return {false, kJavaPolicyContentInvalid};
    return {};
}

std::string show(const ZelWstring& text) {
    std::string out = zeltest::quoted(text, 0, 16);
    // The total is added only when the text was cut, so EveryBmpUnit ends in "(65536 units)"
    // instead of filling the log.
    if (text.length() > 16) out += " (" + std::to_string(text.length()) + " units)";
    return out;
}

::testing::AssertionResult sameText(const ZelWstring& expected, const ZelWstring& actual) {
    if (expected == actual) return ::testing::AssertionSuccess();
    // If one text is a prefix of the other, the scan stops at the shorter length and the message
    // shows "the end" for that side.
    std::size_t at = 0;
    while (at < expected.length() && at < actual.length() && expected.data()[at] == actual.data()[at]) ++at;
    // Starts the excerpt four units before the difference, so a difference at 10 shows units 6 to
    // 14. Near the start it begins at 0, since the unsigned subtraction would wrap.
    const std::size_t from = at < 4 ? 0 : at - 4;
    return ::testing::AssertionFailure()
           << "expected " << show(expected) << ", got " << show(actual) << "; lengths " << expected.length()
           << " and " << actual.length() << "; first difference at unit " << at << ": expected "
           << unitAt(expected, at) << ", got " << unitAt(actual, at) << " (around it: expected "
           << zeltest::quoted(expected, from, 9) << ", got " << zeltest::quoted(actual, from, 9) << ")";
}

::testing::AssertionResult sameTexts(std::vector<ZelWstring> expected, std::vector<ZelWstring> actual) {
    // The vectors are the function's own copies, so sorting leaves the caller's order alone. Both
    // use the same ordering, which set_difference below requires.
    std::sort(expected.begin(), expected.end(), ZelWstringLess());
    std::sort(actual.begin(), actual.end(), ZelWstringLess());
    if (expected == actual) return ::testing::AssertionSuccess();
    std::vector<ZelWstring> missing, extra;
    // Repeats count: a name expected once but listed twice is reported once as not expected.
    std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(),
                        std::back_inserter(missing), ZelWstringLess());
    std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(),
                        std::back_inserter(extra), ZelWstringLess());
    ::testing::AssertionResult result = ::testing::AssertionFailure();
    result << expected.size() << " texts expected, " << actual.size() << " listed;";
    for (const ZelWstring& text : missing) result << " missing " << show(text) << ";";
    for (const ZelWstring& text : extra) result << " not expected " << show(text) << ";";
    // One text missing and one unexpected suggest a single text altered on the way, so the message
    // also points to the first unit where they differ.
    if (missing.size() == 1 && extra.size() == 1)
        result << " (" << sameText(missing[0], extra[0]).message() << ")";
    return result;
}

Store sentinels(ZelISRAdapter& adapter) {
    Store store;
    ZelWstring uri;
    adapter.createBTD(kSentinel, L"sentinel content", uri);
    // The expected URI is computed and not copied from the call's output, so expectStore() can
    // detect a wrong URI from the registry.
    store.btds[kSentinel] = Record{ZelWstring(L"sentinel content"), btdUri(kSentinel)};
    uri.clear();
    adapter.createPolicy(kSentinelType, kSentinel, L"<sentinel/>", uri);
    store.policies[kSentinelType][kSentinel] =
        Record{ZelWstring(L"<sentinel/>"), policyUri(kSentinelType, kSentinel)};
    return store;
}

void expectStore(ZelISRAdapter& adapter, const Store& store) {
    std::vector<ZelWstring> names, uris;
    for (const auto& [name, record] : store.btds) {
        names.push_back(name);
        uris.push_back(record.uri);
    }
    // Starting with other content shows that the call replaces the joined names and neither
    // appends to them nor leaves them untouched.
    ZelWstring joinedNames = L"stale";
    const std::vector<ZelWstring> listed = adapter.getBTDNames(joinedNames);
    EXPECT_TRUE(sameTexts(names, listed)) << "getBTDNames";
    // Compared with the names in the order just returned, because the listing's order is not
    // prescribed but the joined text must follow it.
    EXPECT_TRUE(sameText(joined(listed), joinedNames)) << "the names that getBTDNames joins";
    // Unlike the joined names, this list must be appended to: the marker has to remain in front
    // and is then removed before the URIs are compared.
    std::vector<ZelWstring> listedUris{ZelWstring(L"kept")};
    adapter.listBTDs(listedUris);
    if (listedUris.empty() || listedUris.front() != ZelWstring(L"kept")) {
        ADD_FAILURE() << "listBTDs did not append";
    } else {
        listedUris.erase(listedUris.begin());
    }
    EXPECT_TRUE(sameTexts(uris, listedUris)) << "listBTDs";
    for (const auto& [name, record] : store.btds) {
        EXPECT_TRUE(adapter.btdExists(name)) << "btdExists " << show(name);
        ZelWstring content = L"stale", uri = L"stale";
        adapter.getBTD(name, content, uri);
        EXPECT_TRUE(sameText(record.content, content)) << "getBTD content of " << show(name);
        EXPECT_TRUE(sameText(record.uri, uri)) << "getBTD uri of " << show(name);
    }

    // Only the types recorded in the store are queried, so a type that must be empty needs its own
    // entry with no records to be checked.
    for (const auto& [type, records] : store.policies) {
        std::vector<ZelWstring> policyNames;
        for (const auto& entry : records) policyNames.push_back(entry.first);
        ZelWstring joinedPolicies;
        const std::vector<ZelWstring> listedPolicies = adapter.getPolicyNames(type, joinedPolicies);
        EXPECT_TRUE(sameTexts(policyNames, listedPolicies)) << "getPolicyNames of " << show(type);
        // Joined lists of several names differ between the registries; one name or none does not.
        if (policyNames.size() <= 1) {
            EXPECT_TRUE(sameText(joined(policyNames), joinedPolicies)) << "the names of " << show(type);
        }
        for (const auto& [name, record] : records) {
            EXPECT_TRUE(adapter.policyExists(type, name))
                << "policyExists " << show(type) << " " << show(name);
            ZelWstring content = L"<stale/>", uri = L"stale";
            adapter.getPolicy(type, name, content, uri);
            EXPECT_TRUE(sameText(record.content, content)) << "getPolicy content of " << show(name);
            EXPECT_TRUE(sameText(record.uri, uri)) << "getPolicy uri of " << show(name);
        }
    }
}

// GoogleTest accepts only letters, digits and underscores in these names and requires them to be
// unique, so a new label in the table must keep to both rules.
std::string textName(const ::testing::TestParamInfo<Text>& info) {
    return info.param.label;
}

}  // namespace zelrt
