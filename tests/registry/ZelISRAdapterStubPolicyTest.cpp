// The policy store of the in-memory registry: default URIs, duplicates, updates, deletion, and the
// ordering and joining of policy names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZelException.hpp"
#include "ZelISRAdapterStub.hpp"
#include "ZelMessageNumbers.hpp"
#include "ZelRegistryTestSupport.hpp"

namespace {

using zeltest::raisedBy;
using zeltest::utf8;

// Policies are filed and read back through the public calls, each test on stores of its own, to
// pin down how a type and name select a policy and which URI it ends up with. The URI argument
// runs both ways: create files a default when it is empty and keeps it otherwise, and update
// overwrites it with the stored one. The name tests check the returned list and the text joined
// onto the caller's string separately, because the two follow different rules.
const ZelWstring kType = L"Type";

// Holds the two out-parameters of getPolicy, so that a test can compare them after a single read.
struct Stored {
    ZelWstring content;
    ZelWstring uri;
};

// A missing policy raises out of getPolicy, so a test cannot mistake an absent policy for one with
// empty fields.
Stored storedPolicy(ZelISRAdapterStub& store, const ZelWstring& type, const ZelWstring& name) {
    Stored stored;
    store.getPolicy(type, name, stored.content, stored.uri);
    return stored;
}

TEST(registryPolicyStore, CreateWithEmptyUriFilesTheDefaultUri) {
    struct Case {
        const wchar_t* type;
        const wchar_t* name;
        const wchar_t* uri;
    };
    // The default is the prefix "/apiv1/policy/", the type, a slash and the name, with no escaping
    // and no check for empty parts: "A type" and "a/b" give "/apiv1/policy/A type/a/b", and an
    // empty type leaves two slashes in a row.
    const Case cases[] = {
        {L"Type", L"name", L"/apiv1/policy/Type/name"},
        {L"", L"name", L"/apiv1/policy//name"},
        {L"Type", L"", L"/apiv1/policy/Type/"},
        {L"A type", L"a/b", L"/apiv1/policy/A type/a/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ZelWstring(c.uri).toUtf8());
        ZelISRAdapterStub store;
        ZelWstring uri;
        store.createPolicy(c.type, c.name, L"content", uri);
        // The default is handed back to the caller as well as stored; both have to agree.
        EXPECT_EQ(uri, ZelWstring(c.uri));
        const Stored stored = storedPolicy(store, c.type, c.name);
        EXPECT_EQ(stored.content, ZelWstring(L"content"));
        EXPECT_EQ(stored.uri, ZelWstring(c.uri));
    }
}

TEST(registryPolicyStore, CreateKeepsTheCallerUriUnchecked) {
    ZelISRAdapterStub store;
    // Names another type and policy than the ones created, yet it is neither corrected nor
    // rejected.
    ZelWstring uri = L"/apiv1/policy/Other/else";
    store.createPolicy(kType, L"name", L"content", uri);
    EXPECT_EQ(uri, ZelWstring(L"/apiv1/policy/Other/else"));
    EXPECT_EQ(storedPolicy(store, kType, L"name").uri, ZelWstring(L"/apiv1/policy/Other/else"));
}

TEST(registryPolicyStore, SecondCreateFailsAndLeavesPolicyAndCallerUri) {
    ZelISRAdapterStub store;
    ZelWstring first;
    store.createPolicy(kType, L"name", L"first", first);

    // The empty URI would reveal a default written before the duplicate check, the other one any
    // plain overwrite.
    for (const wchar_t* callerUri : {L"", L"urn:second"}) {
        SCOPED_TRACE(ZelWstring(callerUri).toUtf8());
        ZelWstring uri = callerUri;
        const auto caught =
            raisedBy<ZelRecoverableException>([&] { store.createPolicy(kType, L"name", L"second", uri); });
        // Must stop the test, because caught is dereferenced on the next line.
        ASSERT_TRUE(caught);
        EXPECT_EQ(caught->details.messageNumber(), ZelMessageNumbers::iPolicyOrBTDUpdateFailure);
        EXPECT_EQ(uri, ZelWstring(callerUri));
    }
    // Read after both attempts, so neither may have touched the content or the URI of the first
    // create.
    const Stored stored = storedPolicy(store, kType, L"name");
    EXPECT_EQ(stored.content, ZelWstring(L"first"));
    EXPECT_EQ(stored.uri, ZelWstring(L"/apiv1/policy/Type/name"));
}

TEST(registryPolicyStore, SameNameUnderTwoTypesAreTwoPolicies) {
    ZelISRAdapterStub store;
    ZelWstring uriA;
    ZelWstring uriB;
    store.createPolicy(L"A", L"name", L"content a", uriA);
    store.createPolicy(L"B", L"name", L"content b", uriB);
    EXPECT_EQ(storedPolicy(store, L"A", L"name").content, ZelWstring(L"content a"));
    EXPECT_EQ(storedPolicy(store, L"B", L"name").content, ZelWstring(L"content b"));

    // Deleting by type and name must not take the policy of the same name under B with it.
    store.deletePolicy(L"A", L"name");
    EXPECT_FALSE(store.policyExists(L"A", L"name"));
    EXPECT_TRUE(store.policyExists(L"B", L"name"));
    const Stored b = storedPolicy(store, L"B", L"name");
    EXPECT_EQ(b.content, ZelWstring(L"content b"));
    EXPECT_EQ(b.uri, ZelWstring(L"/apiv1/policy/B/name"));
}

TEST(registryPolicyStore, ExistsMatchesTypeAndNameExactly) {
    ZelISRAdapterStub store;
    ZelWstring uri;
    store.createPolicy(kType, L"name", L"content", uri);
    struct Case {
        const wchar_t* type;
        const wchar_t* name;
        bool exists;
    };
    // The misses differ from the stored pair by case, by a trailing space, by an empty part or by
    // the type, so the lookup may neither fold case nor trim, nor treat an empty string as "any".
    const Case cases[] = {
        {L"Type", L"name", true},   {L"Type", L"Name", false}, {L"type", L"name", false},
        {L"Type", L"name ", false}, {L"", L"name", false},     {L"Type", L"", false},
        {L"Other", L"name", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store.policyExists(c.type, c.name), c.exists)
            << ZelWstring(c.type).toUtf8() << "/" << ZelWstring(c.name).toUtf8();
    }
}

TEST(registryPolicyStore, UpdateReplacesContentAndHandsBackTheStoredUri) {
    ZelISRAdapterStub store;
    ZelWstring uri = L"urn:stored";
    store.createPolicy(kType, L"name", L"old", uri);

    // The value passed in has no effect on the store: "urn:stored" stays filed, and the caller's
    // string is replaced by it.
    ZelWstring callerUri = L"urn:caller";
    store.updatePolicy(kType, L"name", L"new", callerUri);
    EXPECT_EQ(callerUri, ZelWstring(L"urn:stored"));
    const Stored stored = storedPolicy(store, kType, L"name");
    EXPECT_EQ(stored.content, ZelWstring(L"new"));
    EXPECT_EQ(stored.uri, ZelWstring(L"urn:stored"));
}

TEST(registryPolicyStore, DeletedPolicyIsGoneAndCanBeCreatedAgain) {
    ZelISRAdapterStub store;
    ZelWstring uri;
    store.createPolicy(kType, L"name", L"first", uri);
    store.deletePolicy(kType, L"name");

    EXPECT_FALSE(store.policyExists(kType, L"name"));
    // A second delete is an error, not a silent success.
    EXPECT_THROW(store.deletePolicy(kType, L"name"), ZelRecoverableException);
    // With no names to join, the caller's text must come back as it was, neither cleared nor given
    // a trailing space.
    ZelWstring names = L"kept";
    EXPECT_TRUE(store.getPolicyNames(kType, names).empty());
    EXPECT_EQ(names, ZelWstring(L"kept"));

    // An empty URI again yields the default, and the create does not raise, so nothing of the
    // deleted policy blocks its name.
    ZelWstring again;
    store.createPolicy(kType, L"name", L"second", again);
    EXPECT_EQ(again, ZelWstring(L"/apiv1/policy/Type/name"));
    EXPECT_EQ(storedPolicy(store, kType, L"name").content, ZelWstring(L"second"));
}

// Code-unit order: upper case before lower case, a prefix before its extensions; creation order
// and the other types play no part.
TEST(registryPolicyStore, NamesComeInCompareOrderAndOnlyOfTheirType) {
    ZelISRAdapterStub store;
    // Created in neither ascending nor descending order, so that a list in creation order could
    // not pass.
    for (const wchar_t* name : {L"b", L"aa", L"B", L"a"}) {
        ZelWstring uri;
        store.createPolicy(kType, name, L"content", uri);
    }
    // Near misses of "Type": a prefix of it, an extension of it and another case. A lookup by
    // prefix or without regard to case would let "elsewhere" into the list.
    for (const wchar_t* type : {L"Other", L"Typ", L"Type2", L"type"}) {
        ZelWstring uri;
        store.createPolicy(type, L"elsewhere", L"content", uri);
    }
    ZelWstring names;
    EXPECT_EQ(utf8(store.getPolicyNames(kType, names)), (std::vector<std::string>{"B", "a", "aa", "b"}));
    EXPECT_EQ(names, ZelWstring(L"B a aa b"));
}

// The join tests the text built so far, not the position in the walk.
TEST(registryPolicyStore, NamesAreJoinedOntoTheCallerText) {
    struct Case {
        std::vector<std::string> stored;
        const wchar_t* onEntry;
        const wchar_t* joined;
    };
    // A space goes in only when the text so far is not empty. With {"", "b"} onto "", the empty
    // name leaves the text empty and "b" follows without a space; onto "x" the empty name gives "x
    // " and "b" then makes "x  b", with two spaces.
    const Case cases[] = {
        {{"a", "b", "c"}, L"", L"a b c"},
        {{"a", "b", "c"}, L"x y", L"x y a b c"},
        {{"", "b"}, L"", L"b"},
        {{"", "b"}, L"x", L"x  b"},
        {{""}, L"", L""},
        {{}, L"kept", L"kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ZelWstring(c.joined).toUtf8());
        ZelISRAdapterStub store;
        // The names must be listed in compare order, because the same list is expected back from
        // getPolicyNames.
        for (const std::string& name : c.stored) {
            ZelWstring uri;
            store.createPolicy(kType, ZelWstring::fromUtf8(name), L"content", uri);
        }
        ZelWstring names = c.onEntry;
        EXPECT_EQ(utf8(store.getPolicyNames(kType, names)), c.stored);
        EXPECT_EQ(names, ZelWstring(c.joined));
    }
}

TEST(registryPolicyStore, BusinessTransactionDefinitionIsAnOrdinaryPolicyType) {
    // This type name must not lead into the BTD store: the policy gets an ordinary policy URI, and
    // each BTD read below has to miss it.
    const ZelWstring type = L"BusinessTransactionDefinition";
    ZelISRAdapterStub store;
    ZelWstring uri;
    store.createPolicy(type, L"order", L"content", uri);
    EXPECT_EQ(uri, ZelWstring(L"/apiv1/policy/BusinessTransactionDefinition/order"));
    EXPECT_TRUE(store.policyExists(type, L"order"));
    ZelWstring names;
    EXPECT_EQ(utf8(store.getPolicyNames(type, names)), (std::vector<std::string>{"order"}));

    EXPECT_FALSE(store.btdExists(L"order"));
    ZelWstring btdNames;
    EXPECT_TRUE(store.getBTDNames(btdNames).empty());
    std::vector<ZelWstring> uris;
    store.listBTDs(uris);
    EXPECT_TRUE(uris.empty());
    ZelWstring content;
    ZelWstring btdUri;
    EXPECT_THROW(store.getBTD(L"order", content, btdUri), ZelRecoverableException);
}

}  // namespace
