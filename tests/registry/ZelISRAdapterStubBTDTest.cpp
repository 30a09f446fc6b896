// The business transaction store of the in-memory registry: creation and update, deletion,
// listing and names, and its independence from the policy store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZelException.hpp"
#include "ZelISRAdapterStub.hpp"
#include "ZelRegistryTestSupport.hpp"

namespace {

using zeltest::utf8;

// Exercises the business transaction records of ZelISRAdapterStub, each a content and a URI filed
// under a name. Every test builds its own store, so no record passes from one to another. The URI
// argument of the create and update calls works both ways: it brings the caller's wish in and
// takes the filed URI out, so a variable used twice carries the first result into the second call.
// The tests write through those calls and read back through getBTD, the list of URIs and the
// names.
struct Stored {
    ZelWstring content;
    ZelWstring uri;
};

// Starts from empty strings on each call, so text from an earlier read cannot pass for a stored
// value.
Stored storedBTD(ZelISRAdapterStub& store, const ZelWstring& name) {
    Stored stored;
    store.getBTD(name, stored.content, stored.uri);
    return stored;
}

// An empty URI asks for the default, the fixed path followed by the name: order gives
// /apiv1/business/businesstransactions/order, and the empty name, which is allowed, gives the path
// alone. A non-empty URI is filed unchanged.
TEST(registryBTDStore, CreateOfANewNameFilesTheDefaultOrTheCallerUri) {
    struct Case {
        const wchar_t* name;
        const wchar_t* callerUri;
        const wchar_t* uri;
    };
    const Case cases[] = {
        {L"order", L"", L"/apiv1/business/businesstransactions/order"},
        {L"", L"", L"/apiv1/business/businesstransactions/"},
        {L"order", L"urn:mine", L"urn:mine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ZelWstring(c.uri).toUtf8());
        // A new store for each case, since order occurs twice: in a shared store the last case
        // would be a rewrite and get the first URI back.
        ZelISRAdapterStub store;
        ZelWstring uri = c.callerUri;
        store.createBTD(c.name, L"content", uri);
        EXPECT_EQ(uri, ZelWstring(c.uri));
        EXPECT_TRUE(store.btdExists(c.name));
        const Stored stored = storedBTD(store, c.name);
        EXPECT_EQ(stored.content, ZelWstring(L"content"));
        EXPECT_EQ(stored.uri, ZelWstring(c.uri));
    }
}

// createBTD of a stored name and updateBTD behave alike: new content, the stored URI handed back
// over whatever the caller passed, one record.
TEST(registryBTDStore, RewritingAStoredNameReplacesContentAndHandsBackTheStoredUri) {
    using Rewrite = void (ZelISRAdapterStub::*)(const ZelWstring&, const ZelWstring&, ZelWstring&);
    // Both methods go through one table of member pointers and so meet the same expectations;
    // their signatures must stay identical.
    const Rewrite rewrites[] = {&ZelISRAdapterStub::createBTD, &ZelISRAdapterStub::updateBTD};
    for (const Rewrite rewrite : rewrites) {
        for (const wchar_t* callerUri : {L"urn:different", L""}) {
            SCOPED_TRACE(std::string(rewrite == rewrites[0] ? "createBTD" : "updateBTD") + " with uri '" +
                         ZelWstring(callerUri).toUtf8() + "'");
            ZelISRAdapterStub store;
            // Differs from the default for this name, so the URI handed back later must come from
            // the stored record and cannot have been built again from the name.
            ZelWstring first = L"urn:first";
            store.createBTD(L"order", L"v1", first);

            ZelWstring uri = callerUri;
            (store.*rewrite)(L"order", L"v2", uri);
            EXPECT_EQ(uri, ZelWstring(L"urn:first"));
            const Stored stored = storedBTD(store, L"order");
            EXPECT_EQ(stored.content, ZelWstring(L"v2"));
            EXPECT_EQ(stored.uri, ZelWstring(L"urn:first"));
            ZelWstring names;
            EXPECT_EQ(utf8(store.getBTDNames(names)), (std::vector<std::string>{"order"}));
        }
    }
}

TEST(registryBTDStore, DeleteRemovesOnlyThatNameAndItCanBeCreatedAgain) {
    ZelISRAdapterStub store;
    ZelWstring uriA;
    ZelWstring uriB;
    store.createBTD(L"a", L"content a", uriA);
    store.createBTD(L"b", L"content b", uriB);

    store.deleteBTD(L"a");
    EXPECT_FALSE(store.btdExists(L"a"));
    EXPECT_TRUE(store.btdExists(L"b"));
    EXPECT_EQ(storedBTD(store, L"b").content, ZelWstring(L"content b"));
    // Deleting a name that is not stored raises the recoverable exception; it is not ignored.
    EXPECT_THROW(store.deleteBTD(L"a"), ZelRecoverableException);

    // A fresh variable, because uriA still holds the URI of the deleted record and would be filed
    // as the caller's own.
    ZelWstring again;
    store.createBTD(L"a", L"new a", again);
    EXPECT_EQ(again, ZelWstring(L"/apiv1/business/businesstransactions/a"));
    EXPECT_EQ(storedBTD(store, L"a").content, ZelWstring(L"new a"));
}

// The order is that of the names by character code, not of creation or of the URIs. Created as c,
// a, B, aa, they come out as B, a, aa, c: the capital sorts before the small letters, and urn:aa
// stands before the URI of c although it would sort after it as text.
TEST(registryBTDStore, ListAppendsUrisInNameOrder) {
    ZelISRAdapterStub store;
    for (const wchar_t* name : {L"c", L"a", L"B"}) {
        ZelWstring uri;
        store.createBTD(name, L"content", uri);
    }
    ZelWstring custom = L"urn:aa";
    store.createBTD(L"aa", L"content", custom);

    // Entries already in the caller's vector must stay in front, as the list is appended.
    std::vector<ZelWstring> uris = {L"kept 1", L"kept 2"};
    store.listBTDs(uris);
    EXPECT_EQ(utf8(uris),
              (std::vector<std::string>{"kept 1", "kept 2", "/apiv1/business/businesstransactions/B",
                                        "/apiv1/business/businesstransactions/a", "urn:aa",
                                        "/apiv1/business/businesstransactions/c"}));
}

TEST(registryBTDStore, NamesAreJoinedAfterClearingTheCallerText) {
    struct Case {
        std::vector<std::string> created;  // in this order
        std::vector<std::string> names;    // as returned
        const wchar_t* joined;
    };
    // Names are joined by single blanks, and an empty name adds neither text nor a blank: the
    // names "" and "b" join to "b". The text alone therefore cannot tell an empty store from one
    // that holds only the empty name; the returned vector can.
    const Case cases[] = {
        {{"c", "a", "b"}, {"a", "b", "c"}, L"a b c"},
        {{}, {}, L""},
        {{"b", ""}, {"", "b"}, L"b"},
        {{""}, {""}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ZelWstring(c.joined).toUtf8());
        ZelISRAdapterStub store;
        for (const std::string& name : c.created) {
            ZelWstring uri;
            store.createBTD(ZelWstring::fromUtf8(name), L"content", uri);
        }
        ZelWstring names = L"junk on entry";
        EXPECT_EQ(utf8(store.getBTDNames(names)), c.names);
        EXPECT_EQ(names, ZelWstring(c.joined));
    }
}

TEST(registryBTDStore, BTDAndPolicyOfTheSameNameAreIndependent) {
    const ZelWstring type = L"Type";
    const ZelWstring name = L"shared";
    ZelISRAdapterStub store;
    ZelWstring policyUri;
    ZelWstring btdUri;
    store.createPolicy(type, name, L"policy content", policyUri);
    store.createBTD(name, L"btd content", btdUri);
    EXPECT_EQ(storedBTD(store, name).content, ZelWstring(L"btd content"));
    ZelWstring policyContent;
    ZelWstring storedPolicyUri;
    store.getPolicy(type, name, policyContent, storedPolicyUri);
    EXPECT_EQ(policyContent, ZelWstring(L"policy content"));

    // Deletion is tried from both sides: first the transaction goes and the policy must remain,
    // then the transaction is created again and the policy goes.
    store.deleteBTD(name);
    EXPECT_TRUE(store.policyExists(type, name));
    ZelWstring names;
    EXPECT_EQ(utf8(store.getPolicyNames(type, names)), (std::vector<std::string>{"shared"}));

    // btdUri still holds the URI from the first creation and is passed in as the caller's. It
    // equals the default for this name, so the list below shows the default path.
    store.createBTD(name, L"btd content", btdUri);
    store.deletePolicy(type, name);
    EXPECT_TRUE(store.btdExists(name));
    std::vector<ZelWstring> uris;
    store.listBTDs(uris);
    EXPECT_EQ(utf8(uris), (std::vector<std::string>{"/apiv1/business/businesstransactions/shared"}));
}

}  // namespace
