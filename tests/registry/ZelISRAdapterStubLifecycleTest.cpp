// The in-memory registry as an object: reset, copying, assignment, and the operations it does not
// serve.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZelCaptureSink.hpp"
#include "ZelISRAdapter.hpp"
#include "ZelISRAdapterStub.hpp"
#include "ZelISRService.hpp"
#include "ZelRegistryTestSupport.hpp"

namespace {

using zeltest::utf8;

// Two policies of two types and two BTDs, with given contents.
void fill(ZelISRAdapterStub& store, const wchar_t* content) {
    ZelWstring uri;
    // With an empty URI the store files its default and hands it back, while the "urn:" ones are
    // kept, so each store ends up with one record of either sort.
    store.createPolicy(L"A", L"p1", content, uri);
    uri = L"urn:p2";
    store.createPolicy(L"B", L"p2", content, uri);
    // Without this, b1 would be filed under "urn:p2", which is still in the variable.
    uri.clear();
    store.createBTD(L"b1", content, uri);
    uri = L"urn:b2";
    store.createBTD(L"b2", content, uri);
}

// Everything that a store holds, as one comparable text per record, in a fixed order.
std::vector<std::string> contents(ZelISRAdapterStub& store) {
    // Built from the public read calls alone, so a comparison covers names, contents and URIs
    // together.
    std::vector<std::string> result;
    // A policy of a type outside this list would go unseen. "Old" is here for the assignment test,
    // whose target holds such a policy beforehand.
    for (const wchar_t* type : {L"A", L"B", L"Old"}) {
        ZelWstring names;
        for (const ZelWstring& name : store.getPolicyNames(type, names)) {
            ZelWstring content;
            ZelWstring uri;
            store.getPolicy(type, name, content, uri);
            result.push_back("policy " + ZelWstring(type).toUtf8() + "/" + name.toUtf8() + " " +
                             content.toUtf8() + " " + uri.toUtf8());
        }
    }
    ZelWstring names;
    for (const ZelWstring& name : store.getBTDNames(names)) {
        ZelWstring content;
        ZelWstring uri;
        store.getBTD(name, content, uri);
        result.push_back("btd " + name.toUtf8() + " " + content.toUtf8() + " " + uri.toUtf8());
    }
    return result;
}

// What contents() gives after fill(store, L"filled"): p1 and b1 carry default URIs, p2 and b2 the
// ones passed in.
const std::vector<std::string> kFilled = {
    "policy A/p1 filled /apiv1/policy/A/p1",
    "policy B/p2 filled urn:p2",
    "btd b1 filled /apiv1/business/businesstransactions/b1",
    "btd b2 filled urn:b2",
};

TEST(registryStubLifecycle, ResetEmptiesBothStoresAndTheStoreStaysUsable) {
    ZelISRAdapterStub store;
    fill(store, L"filled");
    store.reset();

    EXPECT_FALSE(store.policyExists(L"A", L"p1"));
    EXPECT_FALSE(store.policyExists(L"B", L"p2"));
    EXPECT_FALSE(store.btdExists(L"b1"));
    EXPECT_FALSE(store.btdExists(L"b2"));
    // listBTDs appends to the caller's vector, so finding just "kept" shows that no URI was added.
    std::vector<ZelWstring> uris = {L"kept"};
    store.listBTDs(uris);
    EXPECT_EQ(utf8(uris), (std::vector<std::string>{"kept"}));
    EXPECT_TRUE(contents(store).empty());

    // createPolicy raises on a stored name, so a policy that outlived the reset would already fail
    // this second fill.
    fill(store, L"filled");
    EXPECT_EQ(contents(store), kFilled);
}

TEST(registryStubLifecycle, CopyHoldsEverythingAndIsIndependentOfItsSource) {
    ZelISRAdapterStub source;
    fill(source, L"filled");
    ZelISRAdapterStub copy(source);
    EXPECT_EQ(contents(copy), kFilled);

    ZelWstring uri;
    // The changes cover an overwrite in each store, a removal and an addition; state shared with
    // the copy would show up in at least one of them.
    source.updatePolicy(L"A", L"p1", L"changed", uri);
    // For a stored name createBTD updates instead of failing and keeps the stored URI, so b1
    // retains its default although the variable holds p1's URI here.
    source.createBTD(L"b1", L"changed", uri);
    source.deletePolicy(L"B", L"p2");
    // Emptied so that p3 gets its own default URI and not the one createBTD handed back.
    uri.clear();
    source.createPolicy(L"A", L"p3", L"new", uri);
    EXPECT_EQ(contents(copy), kFilled);

    // Now the other direction: emptying the copy must leave the source with its own changes and
    // nothing else.
    copy.deleteBTD(L"b2");
    copy.reset();
    EXPECT_EQ(contents(source), (std::vector<std::string>{
                                    "policy A/p1 changed /apiv1/policy/A/p1",
                                    "policy A/p3 new /apiv1/policy/A/p3",
                                    "btd b1 changed /apiv1/business/businesstransactions/b1",
                                    "btd b2 filled urn:b2",
                                }));
}

TEST(registryStubLifecycle, AssignmentReplacesBothStoresWithIndependentCopies) {
    ZelISRAdapterStub source;
    fill(source, L"filled");
    ZelISRAdapterStub target;
    ZelWstring uri;
    // The target starts with a policy that must vanish, one that collides with the source's A/p1
    // and must be overwritten, and a BTD of its own. Merging in place of replacing would leave
    // extra records.
    target.createPolicy(L"Old", L"old", L"old", uri);
    uri.clear();
    target.createPolicy(L"A", L"p1", L"target's own", uri);
    uri.clear();
    target.createBTD(L"old btd", L"old", uri);

    EXPECT_EQ(&(target = source), &target);
    EXPECT_EQ(contents(target), kFilled);

    source.updatePolicy(L"A", L"p1", L"changed", uri);
    source.deleteBTD(L"b1");
    EXPECT_EQ(contents(target), kFilled);
    target.reset();
    // Four records were filled and b1 was deleted, which leaves p1, p2 and b2; resetting the
    // target takes none of them.
    EXPECT_EQ(contents(source).size(), 3u);
}

TEST(registryStubLifecycle, SelfAssignmentChangesNothing) {
    ZelISRAdapterStub store;
    fill(store, L"filled");
    // An assignment that cleared its target before copying would lose everything here, since both
    // sides are the same object.
    ZelISRAdapterStub& alias = store;
    EXPECT_EQ(&(store = alias), &store);
    EXPECT_EQ(contents(store), kFilled);
}

// Called through the interface with arbitrary arguments, even at the debug level: nothing is
// written, returned or changed.
TEST(registryStubLifecycle, UnservedOperationsDoNothing) {
    ZelISRAdapterStub store;
    fill(store, L"filled");
    ZelISRAdapter& adapter = store;
    // Passed to getService as its out-parameter; the fields are compared at the end to show that
    // nothing was written into it.
    ZelISRService service(L"service", L"namespace", L"document");
    {
        ZelCaptureSink sink(4);
        adapter.migratePoliciesFromISR();
        // The arguments name stored records, so an operation that did act on them would change
        // contents() below.
        adapter.setRepositoryDetails(L"A", L"p1", L"b1", true, L"", L"x", -1);
        adapter.createService(L"service", L"namespace", L"document");
        EXPECT_TRUE(adapter.getServices().empty());
        EXPECT_FALSE(adapter.getService(L"service", service));
        EXPECT_FALSE(adapter.serviceExists(L"service", L"namespace"));
        adapter.deleteService(L"b1");
        adapter.stopMessageFlow(L"A", L"p1", L"b1", L"");
        EXPECT_TRUE(sink.records().empty());
    }
    EXPECT_EQ(service.iName, ZelWstring(L"service"));
    EXPECT_EQ(service.iNamespace, ZelWstring(L"namespace"));
    EXPECT_EQ(service.iDocument, ZelWstring(L"document"));
    EXPECT_EQ(contents(store), kFilled);
}

}  // namespace
