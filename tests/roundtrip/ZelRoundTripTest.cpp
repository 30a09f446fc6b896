// Every operation that stores a string and reads it back, for every text of the table, on the
// registry of this executable: the text comes back unit for unit, or the operation is refused
// with a ZelRecoverableException; either way the store holds exactly the sentinels and the
// case's own record afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "ZelRoundTrip.hpp"

namespace {

using zelrt::Outcome;
using zelrt::refused;
using zelrt::Role;
using zelrt::sameText;
using zelrt::show;

using BTDRoundTrip = zelrt::RoundTripTest;
using PolicyRoundTrip = zelrt::RoundTripTest;
using PolicyTypeRoundTrip = zelrt::RoundTripTest;
using RoundTrip = zelrt::RoundTripFixture;

// A BTD named by the text: created with the default URI, found, read, updated, listed and deleted;
// names close to it are not found.
TEST_P(BTDRoundTrip, NameComesBackExactly) {
    ZelISRAdapter& a = adapter();
    const ZelWstring& name = GetParam().value;
    const Outcome expected = zelrt::outcome(Role::Key, name);
    ZelWstring uri;
    if (!expected.exact) {
        EXPECT_TRUE(refused([&] { a.createBTD(name, L"content", uri); }, expected.messageNumber));
        EXPECT_TRUE(sameText(L"", uri));
        zelrt::expectStore(a, iStore);
        return;
    }
    a.createBTD(name, L"content", uri);
    EXPECT_TRUE(sameText(zelrt::btdUri(name), uri));
    iStore.btds[name] = zelrt::Record{ZelWstring(L"content"), zelrt::btdUri(name)};
    {
        SCOPED_TRACE("after createBTD");
        zelrt::expectStore(a, iStore);
    }
    for (const ZelWstring& near : zelrt::nearMisses(name)) EXPECT_FALSE(a.btdExists(near)) << show(near);

    ZelWstring updatedUri = L"stale";
    a.updateBTD(name, L"updated", updatedUri);
    EXPECT_TRUE(sameText(zelrt::btdUri(name), updatedUri));
    iStore.btds[name].content = L"updated";
    {
        SCOPED_TRACE("after updateBTD");
        zelrt::expectStore(a, iStore);
    }

    a.deleteBTD(name);
    EXPECT_FALSE(a.btdExists(name));
    iStore.btds.erase(name);
    SCOPED_TRACE("after deleteBTD");
    zelrt::expectStore(a, iStore);
}

// The text as a BTD's content, through createBTD and through updateBTD.
TEST_P(BTDRoundTrip, ContentComesBackExactly) {
    ZelISRAdapter& a = adapter();
    const ZelWstring& content = GetParam().value;
    const Outcome expected = zelrt::outcome(Role::Content, content);
    const ZelWstring name = L"case";
    ZelWstring uri;
    if (!expected.exact) {
        const ::testing::AssertionResult refusal =
            refused([&] { a.createBTD(name, content, uri); }, expected.messageNumber);
        EXPECT_TRUE(refusal);
        EXPECT_TRUE(sameText(L"", uri));
        {
            SCOPED_TRACE("after the refused createBTD");
            zelrt::expectStore(a, iStore);
        }
        if (!refusal) {
            ZelWstring back, backUri;
            a.getBTD(name, back, backUri);
            EXPECT_TRUE(sameText(content, back)) << "what the accepted content became";
            return;
        }
        a.createBTD(name, L"before", uri);
        iStore.btds[name] = zelrt::Record{ZelWstring(L"before"), zelrt::btdUri(name)};
        ZelWstring updateUri = L"untouched";
        EXPECT_TRUE(refused([&] { a.updateBTD(name, content, updateUri); }, expected.messageNumber));
        EXPECT_TRUE(sameText(L"untouched", updateUri));
        SCOPED_TRACE("after the refused updateBTD");
        zelrt::expectStore(a, iStore);
        return;
    }
    a.createBTD(name, content, uri);
    iStore.btds[name] = zelrt::Record{content, zelrt::btdUri(name)};
    {
        SCOPED_TRACE("after createBTD");
        zelrt::expectStore(a, iStore);
    }
    a.updateBTD(name, L"other", uri);
    a.updateBTD(name, content, uri);
    EXPECT_TRUE(sameText(zelrt::btdUri(name), uri));
    SCOPED_TRACE("after updateBTD");
    zelrt::expectStore(a, iStore);
}

// A policy whose type or name is the text: created with the default URI, found, read, updated,
// listed under its type and deleted; keys close to it are not found.
void policyKeysComeBackExactly(ZelISRAdapter& a, zelrt::Store& store, const ZelWstring& text,
                               bool textIsType) {
    const ZelWstring type = textIsType ? text : ZelWstring(L"case.type");
    const ZelWstring name = textIsType ? ZelWstring(L"case") : text;
    const Outcome expected = zelrt::outcome(Role::Key, text);
    ZelWstring uri;
    if (!expected.exact) {
        EXPECT_TRUE(refused([&] { a.createPolicy(type, name, L"<case/>", uri); }, expected.messageNumber));
        EXPECT_TRUE(sameText(L"", uri));
        zelrt::expectStore(a, store);
        return;
    }
    a.createPolicy(type, name, L"<case/>", uri);
    EXPECT_TRUE(sameText(zelrt::policyUri(type, name), uri));
    store.policies[type][name] = zelrt::Record{ZelWstring(L"<case/>"), zelrt::policyUri(type, name)};
    {
        SCOPED_TRACE("after createPolicy");
        zelrt::expectStore(a, store);
    }
    for (const ZelWstring& near : zelrt::nearMisses(text)) {
        EXPECT_FALSE(textIsType ? a.policyExists(near, name) : a.policyExists(type, near)) << show(near);
    }

    ZelWstring updatedUri = L"stale";
    a.updatePolicy(type, name, L"<updated/>", updatedUri);
    EXPECT_TRUE(sameText(zelrt::policyUri(type, name), updatedUri));
    store.policies[type][name].content = L"<updated/>";
    {
        SCOPED_TRACE("after updatePolicy");
        zelrt::expectStore(a, store);
    }

    a.deletePolicy(type, name);
    EXPECT_FALSE(a.policyExists(type, name));
    store.policies[type].erase(name);  // the type stays: its listing must now be empty
    SCOPED_TRACE("after deletePolicy");
    zelrt::expectStore(a, store);
}

TEST_P(PolicyTypeRoundTrip, TypeComesBackExactly) {
    policyKeysComeBackExactly(adapter(), iStore, GetParam().value, true);
}

TEST_P(PolicyRoundTrip, NameComesBackExactly) {
    policyKeysComeBackExactly(adapter(), iStore, GetParam().value, false);
}

// The text as character data of a policy document, through createPolicy and updatePolicy. Where
// XML forbids one of its characters, the JVM-backed registry must refuse the document.
TEST_P(PolicyRoundTrip, ContentComesBackExactly) {
    ZelISRAdapter& a = adapter();
    const ZelWstring document = zelrt::xmlDocument(GetParam().value);
    const Outcome expected = zelrt::outcome(Role::PolicyContent, GetParam().value);
    const ZelWstring type = L"case.type";
    const ZelWstring name = L"case";
    iStore.policies[type];  // listed empty until a create succeeds
    ZelWstring uri;
    if (!expected.exact) {
        const ::testing::AssertionResult refusal =
            refused([&] { a.createPolicy(type, name, document, uri); }, expected.messageNumber);
        EXPECT_TRUE(refusal);
        EXPECT_TRUE(sameText(L"", uri));
        {
            SCOPED_TRACE("after the refused createPolicy");
            zelrt::expectStore(a, iStore);
        }
        if (!refusal) {
            ZelWstring back, backUri;
            a.getPolicy(type, name, back, backUri);
            EXPECT_TRUE(sameText(document, back)) << "what the accepted content became";
            return;
        }
        a.createPolicy(type, name, L"<before/>", uri);
        iStore.policies[type][name] = zelrt::Record{ZelWstring(L"<before/>"), zelrt::policyUri(type, name)};
        ZelWstring updateUri = L"untouched";
        EXPECT_TRUE(
            refused([&] { a.updatePolicy(type, name, document, updateUri); }, expected.messageNumber));
        EXPECT_TRUE(sameText(L"untouched", updateUri));
        SCOPED_TRACE("after the refused updatePolicy");
        zelrt::expectStore(a, iStore);
        return;
    }
    a.createPolicy(type, name, document, uri);
    iStore.policies[type][name] = zelrt::Record{document, zelrt::policyUri(type, name)};
    {
        SCOPED_TRACE("after createPolicy");
        zelrt::expectStore(a, iStore);
    }
    a.updatePolicy(type, name, L"<other/>", uri);
    a.updatePolicy(type, name, document, uri);
    EXPECT_TRUE(sameText(zelrt::policyUri(type, name), uri));
    SCOPED_TRACE("after updatePolicy");
    zelrt::expectStore(a, iStore);
}

INSTANTIATE_TEST_SUITE_P(Texts, BTDRoundTrip, ::testing::ValuesIn(zelrt::texts()), zelrt::textName);
INSTANTIATE_TEST_SUITE_P(Texts, PolicyRoundTrip, ::testing::ValuesIn(zelrt::texts()), zelrt::textName);
INSTANTIATE_TEST_SUITE_P(Texts, PolicyTypeRoundTrip, ::testing::ValuesIn(zelrt::ordinaryPolicyTypes()),
                         zelrt::textName);

// Where a key ends is part of it. Policies ("a", "b/c") and ("a/b", "c") share one URI and are
// still two records; a space or quotes inside a BTD name never make it match another name; and
// only the exact BTD type word makes a policy type reach the BTDs.
TEST_F(RoundTrip, BoundariesInsideKeysKeepRecordsApart) {
    ZelISRAdapter& a = adapter();
    ZelWstring uri;
    a.createPolicy(L"a", L"b/c", L"<one/>", uri);
    uri.clear();
    a.createPolicy(L"a/b", L"c", L"<two/>", uri);
    iStore.policies[L"a"][L"b/c"] = zelrt::Record{ZelWstring(L"<one/>"), zelrt::policyUri(L"a", L"b/c")};
    iStore.policies[L"a/b"][L"c"] = zelrt::Record{ZelWstring(L"<two/>"), zelrt::policyUri(L"a/b", L"c")};
    const std::vector<std::pair<ZelWstring, ZelWstring>> otherPolicies{
        {L"a", L"b"},    {L"a", L"c"},     {L"a/b/c", L""}, {L"", L"a/b/c"},
        {L"a/", L"b/c"}, {L"a/b", L"b/c"}, {L"b", L"c"}};
    for (const auto& [type, name] : otherPolicies) {
        EXPECT_FALSE(a.policyExists(type, name)) << show(type) << " " << show(name);
    }

    for (const wchar_t* name : {L"a b", L"\"a\"", L"n"}) {
        uri.clear();
        a.createBTD(name, L"content", uri);
        iStore.btds[name] = zelrt::Record{ZelWstring(L"content"), zelrt::btdUri(name)};
    }
    for (const wchar_t* name : {L"a", L"b", L"a  b", L"a_b", L"'a'", L"\"a", L"a\"", L"\"a\" "}) {
        EXPECT_FALSE(a.btdExists(name)) << show(name);
    }
    for (const wchar_t* type : {L"BusinessTransactionDefinition ", L" BusinessTransactionDefinition",
                                L"businesstransactiondefinition", L"BusinessTransactionDefinitions",
                                L"BusinessTransactionDefinition/x", L"xBusinessTransactionDefinition"}) {
        EXPECT_FALSE(a.policyExists(type, L"n")) << show(type);
    }
    zelrt::expectStore(a, iStore);
}

// One content of 16 Mi code units comes back exactly. It mixes U+0000, BMP and supplementary
// characters: its UTF-16 form is 7/6 as long, and surrogate pairs fall across every boundary of
// the pieces in which a long string is converted.
TEST_F(RoundTrip, SixteenMiBContentComesBackExactly) {
    constexpr std::size_t kUnits = std::size_t{16} << 20;
    const std::wstring pattern = zelrt::units({'a', 'b', 0, 0x4E2D, 0x1F600, '\n'}).str();
    std::wstring text;
    text.reserve(kUnits);
    while (text.size() < kUnits) text.append(pattern, 0, std::min(pattern.size(), kUnits - text.size()));
    ZelWstring big(std::move(text));

    ZelISRAdapter& a = adapter();
    ZelWstring uri;
    a.createBTD(L"big", big, uri);
    EXPECT_TRUE(sameText(zelrt::btdUri(L"big"), uri));
    {
        ZelWstring back, backUri;
        a.getBTD(L"big", back, backUri);
        EXPECT_TRUE(sameText(big, back));
    }
    iStore.btds[L"big"] = zelrt::Record{std::move(big), zelrt::btdUri(L"big")};
    zelrt::expectStore(a, iStore);
}

}  // namespace
