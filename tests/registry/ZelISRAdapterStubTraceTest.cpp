// Trace records of the in-memory registry's operations: the whole sequence of one call at the
// trace level, one trace id per call, and nothing below the trace level.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ZelCaptureSink.hpp"
#include "ZelISRAdapterStub.hpp"
#include "ZelLog.hpp"
#include "ZelRegistryTestSupport.hpp"

namespace {

// Each row pairs a preparation with one call and the exact lines that the call must log. Both
// tests run the preparation before they create the sink, so the captured records belong to the
// call alone. At level 3 the whole sequence is compared and its records must share one non-zero
// trace id; at level 2 the same call must write nothing. The small setup functions give stored
// URIs and names that differ from those the calls pass in, which shows whether a record holds the
// caller's value or the stored one.
struct TraceCase {
    const char* label;
    std::function<void(ZelISRAdapterStub&)> setup;  // runs untraced
    std::function<void(ZelISRAdapterStub&)> call;
    std::vector<std::string> lines;  // as ZelCaptureSink::lines() gives them
};

// Makes GoogleTest show the label of a failing row; the struct has no printable form of its own.
void PrintTo(const TraceCase& c, std::ostream* out) {
    *out << c.label;
}

// For calls that start on an empty store. The tests run setup without checking it, and an empty
// std::function would throw when called.
void nothing(ZelISRAdapterStub&) {}

void onePolicy(ZelISRAdapterStub& store) {
    // Differs from the "urn:caller" that the updatePolicy row passes, so the entry record can be
    // seen to hold the caller's value.
    ZelWstring uri = L"urn:stored";
    store.createPolicy(L"Type", L"name", L"content", uri);
}

void twoPolicies(ZelISRAdapterStub& store) {
    // Stored in reverse so that creation order and name order differ.
    for (const wchar_t* name : {L"b", L"a"}) {
        ZelWstring uri;
        store.createPolicy(L"Type", name, L"content", uri);
    }
}

void oneBTD(ZelISRAdapterStub& store) {
    // The URI expected in the "Updated" records, which report what is stored and not what the
    // caller passed.
    ZelWstring uri = L"urn:first";
    store.createBTD(L"order", L"v1", uri);
}

void twoBTDs(ZelISRAdapterStub& store) {
    // Created as b, then a; the listing rows expect a before b, so a walk in creation order would
    // fail them.
    for (const wchar_t* name : {L"b", L"a"}) {
        // Made anew for each name, giving "urn:b" and "urn:a", so that the URI records can be told
        // apart.
        ZelWstring uri = L"urn:";
        uri += name;
        store.createBTD(name, L"content", uri);
    }
}

// Needs no members, because each test builds its own store and sink; it only carries the row.
class registryStubTrace : public ::testing::TestWithParam<TraceCase> {};

TEST_P(registryStubTrace, TraceLevelWritesTheCallsRecordsUnderOneTraceId) {
    const TraceCase& c = GetParam();
    ZelISRAdapterStub store;
    c.setup(store);
    // Created after the setup, whose own calls would otherwise put their records in front of the
    // expected ones.
    ZelCaptureSink sink(3);
    c.call(store);

    EXPECT_EQ(sink.lines(), c.lines);
    const std::vector<ZelLogRecord> records = sink.records();
    // Must stop the test on an empty list, since front() on an empty vector is undefined.
    ASSERT_FALSE(records.empty());
    // Checked apart from the loop, which would also pass if the ids were all zero.
    EXPECT_NE(records.front().traceId, 0u);
    for (const ZelLogRecord& record : records) EXPECT_EQ(record.traceId, records.front().traceId);
}

TEST_P(registryStubTrace, BelowTraceLevelWritesNothing) {
    const TraceCase& c = GetParam();
    ZelISRAdapterStub store;
    c.setup(store);
    // The highest level that still leaves out entry, exit and trace records.
    ZelCaptureSink sink(2);
    c.call(store);
    EXPECT_TRUE(sink.records().empty());
}

// Shared by the rows of createBTD and updateBTD. The rows begin their lines with a std::string,
// since two plain character pointers cannot be joined with +.
const char* const kCreated = "Created new business transaction definition";
const char* const kUpdated = "Updated existing business transaction definition";

// The cases as a table, laid out by hand.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    InMemory, registryStubTrace,
    ::testing::Values(
        TraceCase{"createPolicy", nothing,
                  [](ZelISRAdapterStub& s) {
                      // The empty URI is the last insert, hence the entry line that ends in a bare
                      // "|". The default URI is filed later and appears in no record of this call.
                      ZelWstring uri;
                      s.createPolicy(L"Type", L"name", L"content", uri);
                  },
                  {"entry ZelISRAdapterStub::createPolicy Type|name|content|", "exit ZelISRAdapterStub::createPolicy"}},
        TraceCase{"updatePolicy", onePolicy,
                  [](ZelISRAdapterStub& s) {
                      // The entry record is written before the stored URI replaces this one, so it
                      // shows "urn:caller".
                      ZelWstring uri = L"urn:caller";
                      s.updatePolicy(L"Type", L"name", L"new", uri);
                  },
                  {"entry ZelISRAdapterStub::updatePolicy Type|name|new|urn:caller",
                   "exit ZelISRAdapterStub::updatePolicy"}},
        TraceCase{"policyExistsTrue", onePolicy, [](ZelISRAdapterStub& s) { s.policyExists(L"Type", L"name"); },
                  {"entry ZelISRAdapterStub::policyExists Type|name", "exit ZelISRAdapterStub::policyExists true"}},
        TraceCase{"policyExistsFalse", nothing, [](ZelISRAdapterStub& s) { s.policyExists(L"Type", L"name"); },
                  {"entry ZelISRAdapterStub::policyExists Type|name", "exit ZelISRAdapterStub::policyExists false"}},
        TraceCase{"getPolicy", onePolicy,
                  [](ZelISRAdapterStub& s) {
                      // Neither string may appear in the expected lines: getPolicy records only
                      // the type and the name.
                      ZelWstring content = L"content on entry";
                      ZelWstring uri = L"uri on entry";
                      s.getPolicy(L"Type", L"name", content, uri);
                  },
                  {"entry ZelISRAdapterStub::getPolicy Type|name", "exit ZelISRAdapterStub::getPolicy"}},
        TraceCase{"deletePolicy", onePolicy, [](ZelISRAdapterStub& s) { s.deletePolicy(L"Type", L"name"); },
                  {"entry ZelISRAdapterStub::deletePolicy Type|name", "exit ZelISRAdapterStub::deletePolicy"}},
        TraceCase{"getPolicyNames", twoPolicies,
                  [](ZelISRAdapterStub& s) {
                      // The text on entry is recorded, and the exit record gives the number of
                      // names, not the joined text "x a b".
                      ZelWstring names = L"x";
                      s.getPolicyNames(L"Type", names);
                  },
                  {"entry ZelISRAdapterStub::getPolicyNames Type|x", "exit ZelISRAdapterStub::getPolicyNames 2"}},
        TraceCase{"createBTDOfANewName", nothing,
                  [](ZelISRAdapterStub& s) {
                      // A new name takes the "Created" branch, and its record holds the default
                      // URI although the caller passed an empty one.
                      ZelWstring uri;
                      s.createBTD(L"order", L"v1", uri);
                  },
                  {"entry ZelISRAdapterStub::createBTD order|v1|",
                   std::string("trace ZelISRAdapterStub::createBTD ") + kCreated +
                       "|/apiv1/business/businesstransactions/order",
                   "exit ZelISRAdapterStub::createBTD"}},
        TraceCase{"createBTDOfAStoredName", oneBTD,
                  [](ZelISRAdapterStub& s) {
                      // A stored name takes the update branch instead: the text changes to
                      // "Updated" and the URI is the stored "urn:first", not the caller's.
                      ZelWstring uri = L"urn:caller";
                      s.createBTD(L"order", L"v2", uri);
                  },
                  {"entry ZelISRAdapterStub::createBTD order|v2|urn:caller",
                   std::string("trace ZelISRAdapterStub::createBTD ") + kUpdated + "|urn:first",
                   "exit ZelISRAdapterStub::createBTD"}},
        TraceCase{"updateBTD", oneBTD,
                  [](ZelISRAdapterStub& s) {
                      // Gives the same trace text as createBTD on a stored name, but under
                      // updateBTD's own function name and with no createBTD records in between.
                      ZelWstring uri = L"urn:caller";
                      s.updateBTD(L"order", L"v2", uri);
                  },
                  {"entry ZelISRAdapterStub::updateBTD order|v2|urn:caller",
                   std::string("trace ZelISRAdapterStub::updateBTD ") + kUpdated + "|urn:first",
                   "exit ZelISRAdapterStub::updateBTD"}},
        TraceCase{"btdExists", oneBTD, [](ZelISRAdapterStub& s) { s.btdExists(L"order"); },
                  {"entry ZelISRAdapterStub::btdExists order", "exit ZelISRAdapterStub::btdExists true"}},
        TraceCase{"getBTD", oneBTD,
                  [](ZelISRAdapterStub& s) {
                      // Unlike getPolicy, getBTD records the incoming content and URI, so these
                      // values have to match the expected entry line.
                      ZelWstring content = L"content on entry";
                      ZelWstring uri = L"uri on entry";
                      s.getBTD(L"order", content, uri);
                  },
                  {"entry ZelISRAdapterStub::getBTD order|content on entry|uri on entry",
                   "exit ZelISRAdapterStub::getBTD"}},
        TraceCase{"deleteBTD", oneBTD, [](ZelISRAdapterStub& s) { s.deleteBTD(L"order"); },
                  {"entry ZelISRAdapterStub::deleteBTD order", "exit ZelISRAdapterStub::deleteBTD"}},
        TraceCase{"listBTDs", twoBTDs,
                  [](ZelISRAdapterStub& s) {
                      // The vector's earlier element is not recorded; there is one trace record
                      // for each URI added, in name order.
                      std::vector<ZelWstring> uris = {L"kept"};
                      s.listBTDs(uris);
                  },
                  {"entry ZelISRAdapterStub::listBTDs", "trace ZelISRAdapterStub::listBTDs Adding URI to result|urn:a",
                   "trace ZelISRAdapterStub::listBTDs Adding URI to result|urn:b", "exit ZelISRAdapterStub::listBTDs"}},
        TraceCase{"getBTDNames", twoBTDs,
                  [](ZelISRAdapterStub& s) {
                      // Unlike getPolicyNames, this call records neither the text on entry nor a
                      // count on exit, but one trace record per name.
                      ZelWstring names = L"junk";
                      s.getBTDNames(names);
                  },
                  {"entry ZelISRAdapterStub::getBTDNames",
                   "trace ZelISRAdapterStub::getBTDNames Adding name to result|a",
                   "trace ZelISRAdapterStub::getBTDNames Adding name to result|b",
                   "exit ZelISRAdapterStub::getBTDNames"}},
        TraceCase{"reset",
                  [](ZelISRAdapterStub& s) {
                      // Both stores are filled to show that reset writes just its entry and exit,
                      // with no record per item removed. Those two carry the interface's name,
                      // ZelISRAdapter, not the stub's.
                      twoPolicies(s);
                      twoBTDs(s);
                  },
                  [](ZelISRAdapterStub& s) { s.reset(); },
                  {"entry ZelISRAdapter::reset", "exit ZelISRAdapter::reset"}}),
    [](const ::testing::TestParamInfo<TraceCase>& info) { return std::string(info.param.label); });
// clang-format on

}  // namespace
