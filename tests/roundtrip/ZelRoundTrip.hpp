// Bad-input round trips through a registry: the table of texts, what each registry must do with
// them, an expected picture of the store with a check that the registry matches it exactly, and
// comparisons of wide strings that print short, unit-by-unit messages (never a 16 MiB dump).
//
// The same test sources run against the in-memory registry (zelisr_roundtrip_memory_tests) and the
// JVM-backed one (zelisr_roundtrip_jvm_tests); each executable supplies the three functions at the
// end of this header.
//
// How the texts pass. With a 32-bit wchar_t (Linux) a ZelWstring holds UTF-32 code units and may
// hold any value, surrogate values 0xD800..0xDFFF included. The in-memory registry stores every
// text as given. The JVM-backed registry hands texts to Java as UTF-16: a character above U+FFFF
// becomes a surrogate pair and comes back as one unit, and U+0000 and a lone surrogate unit cross
// as the same single unit both ways. Two kinds of native text have no UTF-16 form of their own: a
// high surrogate unit directly followed by a low one (in UTF-16 that is the pair of a
// supplementary character) and a unit above U+10FFFF. For them the only correct outcome is a
// clear native exception with nothing stored. The every-BMP text holds U+DBFF directly before
// U+DC00, so it is one of them. Policy content must also be well-formed XML on the Java side, so
// content with a character that XML 1.0 forbids must be refused there. With a 16-bit wchar_t
// (Windows) a ZelWstring is UTF-16 already and every text has its form.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ZelException.hpp"
#include "ZelISRAdapter.hpp"
#include "ZelWstring.hpp"

namespace zelrt {

struct Text {
    const char* label;  // the test name suffix
    ZelWstring value;
};
void PrintTo(const Text& text, std::ostream* out);  // the label: values can be 64 Ki units long

// Empty, one character, every BMP code unit, characters above U+FFFF, U+0000 inside, lone
// surrogates, units without a UTF-16 form, controls and noncharacters, and names with spaces,
// slashes, quotes, markup and the BTD type word inside.
const std::vector<Text>& texts();
// The table without the exact BTD type word: as a policy type that word is a BTD on the
// JVM-backed registry, so it is no ordinary type to round-trip.
std::vector<Text> ordinaryPolicyTypes();
// The table without the texts that have no UTF-16 form.
std::vector<Text> utf16Texts();

// A string of these code points, each one code unit; on a 16-bit wchar_t a code point above
// U+FFFF becomes its surrogate pair.
ZelWstring units(std::initializer_list<std::uint32_t> values);
ZelWstring cat(const ZelWstring& a, const ZelWstring& b);
extern const wchar_t* const kBTDType;  // "BusinessTransactionDefinition"
extern const wchar_t* const kBTDUriPrefix;
extern const wchar_t* const kPolicyUriPrefix;
ZelWstring btdUri(const ZelWstring& name);
ZelWstring policyUri(const ZelWstring& type, const ZelWstring& name);

// True when every unit maps to UTF-16 and back unchanged.
bool hasUtf16Form(const ZelWstring& text);
// True when every unit is a character that XML 1.0 allows in a document.
bool xmlCharacters(const ZelWstring& text);
// A policy document carrying text as character data: <text>...</text> with <, & and > escaped.
ZelWstring xmlDocument(const ZelWstring& text);
// The UTF-16 form of a text that has one.
std::u16string utf16(const ZelWstring& text);
// Texts close to text that a registry must not confuse with it: one unit more or less, cut at the
// first U+0000, trimmed, ASCII case changed.
std::vector<ZelWstring> nearMisses(const ZelWstring& text);

// What a registry must do with a text in a role.
enum class Role { Key, Content, PolicyContent };
struct Outcome {
    bool exact = true;                           // stored and read back unit for unit
    std::optional<std::uint32_t> messageNumber;  // when refused: the number it must carry, if fixed
};
Outcome outcome(Role role, const ZelWstring& text);
constexpr std::uint32_t kJavaPolicyContentInvalid = 0xC0002A07;

// Unit-for-unit equality, with a message that names the first difference.
::testing::AssertionResult sameText(const ZelWstring& expected, const ZelWstring& actual);
// The same texts in any order.
::testing::AssertionResult sameTexts(std::vector<ZelWstring> expected, std::vector<ZelWstring> actual);
std::string show(const ZelWstring& text);  // short and printable

// A refusal: call raised a ZelRecoverableException with a text, carrying messageNumber when given.
template <typename Call>
::testing::AssertionResult refused(Call&& call, std::optional<std::uint32_t> messageNumber = std::nullopt) {
    try {
        call();
    } catch (const ZelRecoverableException& raised) {
        if (std::string(raised.what()).empty())
            return ::testing::AssertionFailure() << "refused without a text";
        if (messageNumber && raised.details().messageNumber() != *messageNumber) {
            return ::testing::AssertionFailure()
                   << "refused with the wrong message number: " << raised.what();
        }
        return ::testing::AssertionSuccess();
    } catch (const ZelFatalException& raised) {
        return ::testing::AssertionFailure() << "refused with a fatal exception: " << raised.what();
    } catch (const std::exception& raised) {
        return ::testing::AssertionFailure() << "refused with a foreign exception: " << raised.what();
    }
    return ::testing::AssertionFailure() << "accepted a text that cannot come back exactly";
}

// The expected store: BTDs by name, policies by type and name. A type with no names stands for a
// type whose listing must be empty.
struct Record {
    ZelWstring content;
    ZelWstring uri;
};
using Records = std::map<ZelWstring, Record, ZelWstringLess>;
struct Store {
    Records btds;
    std::map<ZelWstring, Records, ZelWstringLess> policies;
};
// Creates the sentinel BTD and the sentinel policy and returns the store holding just them.
Store sentinels(ZelISRAdapter& adapter);
extern const wchar_t* const kSentinel;      // the sentinel's name
extern const wchar_t* const kSentinelType;  // the sentinel policy's type
// The registry holds exactly store: the BTD listings (names, joined names, URIs) hold its BTDs and
// no other, each BTD and policy reads back as recorded, and each of its types lists exactly its
// names.
void expectStore(ZelISRAdapter& adapter, const Store& store);

// Supplied by each executable.
// The process-wide adapter of the executable's registry, with an empty store.
ZelISRAdapter& roundTripAdapter();
// True for the JVM-backed registry.
bool roundTripThroughJava();
// Checks after each test (a pending Java exception).
void roundTripAfterTest();

// A test on a fresh store holding the two sentinels.
class RoundTripFixture : public ::testing::Test {
protected:
    void SetUp() override {
        iAdapter = &roundTripAdapter();
        iStore = sentinels(*iAdapter);
    }
    void TearDown() override { roundTripAfterTest(); }

    ZelISRAdapter& adapter() { return *iAdapter; }
    Store iStore;  // what the registry must hold

private:
    ZelISRAdapter* iAdapter = nullptr;
};

class RoundTripTest : public RoundTripFixture, public ::testing::WithParamInterface<Text> {};

// Test names from the labels.
std::string textName(const ::testing::TestParamInfo<Text>& info);

}  // namespace zelrt
