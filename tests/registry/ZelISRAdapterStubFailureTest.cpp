// Store failures of the in-memory registry: the exception and its details, the "Throwing
// exception" record, trace ids at and below the trace level, and what a failure leaves alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ZelCaptureSink.hpp"
#include "ZelException.hpp"
#include "ZelISRAdapterStub.hpp"
#include "ZelLog.hpp"
#include "ZelMessageNumbers.hpp"
#include "ZelRegistryTestSupport.hpp"

namespace {

using ZelMessageNumbers::iBTDReadFailure;
using ZelMessageNumbers::iPolicyOrBTDUpdateFailure;
using zeltest::raisedBy;
using zeltest::utf8;

// Each failing call is described by one FailureCase row and runs against a freshly filled store,
// so the same checks serve create, update, get and delete. failAt() fills the store before the
// capture sink exists, makes the call inside the sink's scope, and afterwards checks the
// out-parameters, the stored data and the exception details. The two parameterized tests run it at
// levels 3 and 2 and compare what reached the log and which trace id the exception carries.
constexpr const char* kPolicyExists = "The specified policy already exists";
constexpr const char* kPolicyMissing = "The specified policy does not exist";
// A missing BTD has two texts: updateBTD raises this one, getBTD and deleteBTD raise the next.
constexpr const char* kBTDToUpdateMissing = "The specified business transaction definition does not exist";
// Compared letter for letter with the exception's inserts and the throwing record, so the spelling
// must match what the store emits.
constexpr const char* kBTDMissing = "Business transation definition does not exist";

// One row of the table. The pointers refer to string literals, so a row can be copied freely while
// the parameterized tests run.
struct FailureCase {
    const char* label;
    const char* function;
    std::uint32_t messageNumber;
    // The same number as messageNumber, in the form the throwing record prints it; the two have to
    // be changed together.
    const char* numberText;
    const char* text;
    std::vector<std::string> ids;           // identifying arguments, as inserts
    // Which out-parameters show up here depends on the operation: createPolicy records the
    // incoming URI and getBTD both incoming values, while getPolicy records neither.
    std::vector<std::string> entryInserts;  // of the entry record
    // Copied into fresh strings for each run and compared again after the call, so any write by a
    // failing call shows.
    const wchar_t* firstOut;                // out-parameters on entry
    const wchar_t* secondOut;
    // The two strings are firstOut and secondOut in that order; operations with fewer
    // out-parameters leave the rest unnamed.
    std::function<void(ZelISRAdapterStub&, ZelWstring&, ZelWstring&)> call;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label where it would
// otherwise dump the bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.label;
}

// One policy and one BTD; each failing case names something else.
void fill(ZelISRAdapterStub& store) {
    // A named variable is needed because the URI is passed in and out; a non-empty one is filed as
    // given.
    ZelWstring uri = L"urn:stored";
    store.createPolicy(L"Type", L"present", L"stored content", uri);
    // Set anew, since the variable still holds the policy's URI and the BTD would otherwise be
    // filed under it.
    uri = L"urn:btd";
    store.createBTD(L"btd", L"btd content", uri);
}

// Reads back through the public calls. A record lost by the failing call would make getPolicy or
// getBTD raise and so fail the test as well.
void expectStoreAsFilled(ZelISRAdapterStub& store) {
    ZelWstring content;
    ZelWstring uri;
    store.getPolicy(L"Type", L"present", content, uri);
    EXPECT_EQ(content, ZelWstring(L"stored content"));
    EXPECT_EQ(uri, ZelWstring(L"urn:stored"));
    store.getBTD(L"btd", content, uri);
    EXPECT_EQ(content, ZelWstring(L"btd content"));
    EXPECT_EQ(uri, ZelWstring(L"urn:btd"));
    // Only the returned lists matter here; the joined text is ignored, so one string can serve the
    // calls in turn.
    ZelWstring names;
    EXPECT_EQ(utf8(store.getPolicyNames(L"Type", names)), (std::vector<std::string>{"present"}));
    EXPECT_EQ(utf8(store.getBTDNames(names)), (std::vector<std::string>{"btd"}));
    // The types named by the failing rows besides the stored one: a failed update or lookup must
    // not have filed a name under them.
    for (const wchar_t* type : {L"", L"NoType"}) {
        EXPECT_TRUE(store.getPolicyNames(type, names).empty());
    }
}

// The value-parameterized base supplies the row through GetParam(); failAt() is protected so that
// the generated test bodies, which derive from this class, can call it.
class registryStoreFailure : public ::testing::TestWithParam<FailureCase> {
protected:
    // Runs the failing call on a filled store at the given level; checks what every failure
    // shares and returns the details and the records.
    std::optional<ZelExceptionDetails> failAt(int level, std::vector<ZelLogRecord>& records) {
        const FailureCase& c = GetParam();
        ZelISRAdapterStub store;
        fill(store);
        ZelWstring first = c.firstOut;
        ZelWstring second = c.secondOut;
        std::optional<zeltest::Raised> caught;
        {
            // The sink lives only for this block. Filling comes before it and
            // expectStoreAsFilled() after it, so the records are those of the one failing call;
            // they are copied out before the sink goes.
            ZelCaptureSink sink(level);
            caught = raisedBy<ZelRecoverableException>([&] { c.call(store, first, second); });
            records = sink.records();
        }
        EXPECT_EQ(first, ZelWstring(c.firstOut));
        EXPECT_EQ(second, ZelWstring(c.secondOut));
        expectStoreAsFilled(store);
        // Without an exception there are no details to check. The callers assert on the result
        // before dereferencing it.
        if (!caught) return std::nullopt;

        const ZelExceptionDetails& details = caught->details;
        EXPECT_EQ(caught->itemType, 4);
        EXPECT_EQ(details.sourceFile(), "registry/ZelISRAdapterStub");
        // Only the sign is checked, because the exact line moves with each edit of the store's
        // source; the tests compare it between records and runs instead.
        EXPECT_GT(details.line(), 0);
        EXPECT_EQ(details.functionName(), c.function);
        EXPECT_EQ(details.logSource(), ZelLog::iDefaultLogSource);
        EXPECT_EQ(details.messageNumber(), c.messageNumber);
        // The text comes twice, followed by the identifying arguments. For
        // createPolicyOfAStoredPolicy that is the "already exists" text, the same text again,
        // "Type" and "present".
        std::vector<std::string> inserts = {c.text, c.text};
        inserts.insert(inserts.end(), c.ids.begin(), c.ids.end());
        EXPECT_EQ(utf8(details.inserts()), inserts);
        EXPECT_TRUE(details.nested().empty());
        return details;
    }
};

// Exactly two records are expected, so a call that ends in an exception writes no exit record.
TEST_P(registryStoreFailure, AtTraceLevelWritesEntryAndThrowingRecordsUnderOneTraceId) {
    const FailureCase& c = GetParam();
    std::vector<ZelLogRecord> records;
    const auto details = failAt(3, records);
    // Must stop the test here, since details is dereferenced further down; the size check likewise
    // guards the two index accesses.
    ASSERT_TRUE(details);
    ASSERT_EQ(records.size(), 2u);

    const ZelLogRecord& entry = records[0];
    EXPECT_EQ(entry.kind, ZelLogKind::Entry);
    EXPECT_EQ(entry.function, c.function);
    EXPECT_EQ(entry.inserts, c.entryInserts);
    EXPECT_NE(entry.traceId, 0u);

    const ZelLogRecord& throwing = records[1];
    EXPECT_EQ(throwing.kind, ZelLogKind::Trace);
    EXPECT_EQ(throwing.function, c.function);
    EXPECT_EQ(throwing.traceId, entry.traceId);
    // The line is taken from the exception, which proves that the record and the exception name
    // the same place without fixing a number here.
    EXPECT_EQ(throwing.inserts,
              zeltest::throwingInserts("registry/ZelISRAdapterStub", details->line(), c.numberText, c.text));

    // This is what lets a reader of the exception find the call's records in the log.
    EXPECT_EQ(details->traceId(), entry.traceId);
}

// Runs the row twice, each time on its own store, and uses the traced run only as the reference
// for the source line.
TEST_P(registryStoreFailure, BelowTraceLevelWritesNothingAndCarriesTraceIdZero) {
    std::vector<ZelLogRecord> traced;
    const auto atTrace = failAt(3, traced);
    std::vector<ZelLogRecord> records;
    const auto details = failAt(2, records);
    ASSERT_TRUE(details);
    EXPECT_TRUE(records.empty());
    // Zero marks an untraced call; the test above requires a traced one to have a non-zero id.
    EXPECT_EQ(details->traceId(), 0u);
    ASSERT_TRUE(atTrace);
    // The exception's source position must not depend on whether tracing is on.
    EXPECT_EQ(details->line(), atTrace->line());
}

// The cases as a table, laid out by hand.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    InMemory, registryStoreFailure,
    ::testing::Values(
        FailureCase{"createPolicyOfAStoredPolicy", "ZelISRAdapterStub::createPolicy",
                    iPolicyOrBTDUpdateFailure, "0xC0000841L",
                    kPolicyExists, {"Type", "present"}, {"Type", "present", "new content", ""}, L"", L"",
                    [](ZelISRAdapterStub& s, ZelWstring& uri, ZelWstring&) {
                        // The URI is empty on entry and must stay so: a default URI written before
                        // the duplicate check would show here.
                        s.createPolicy(L"Type", L"present", L"new content", uri);
                    }},
        FailureCase{"updatePolicyOfAMissingName", "ZelISRAdapterStub::updatePolicy",
                    iPolicyOrBTDUpdateFailure, "0xC0000841L",
                    kPolicyMissing, {"Type", "absent"}, {"Type", "absent", "new content", "urn:caller"},
                    L"urn:caller", L"",
                    [](ZelISRAdapterStub& s, ZelWstring& uri, ZelWstring&) {
                        // A successful update would replace the caller's URI with the stored one,
                        // so "urn:caller" has to survive the failure.
                        s.updatePolicy(L"Type", L"absent", L"new content", uri);
                    }},
        FailureCase{"updatePolicyOfAMissingType", "ZelISRAdapterStub::updatePolicy",
                    iPolicyOrBTDUpdateFailure, "0xC0000841L",
                    kPolicyMissing, {"NoType", "present"}, {"NoType", "present", "new content", ""}, L"", L"",
                    [](ZelISRAdapterStub& s, ZelWstring& uri, ZelWstring&) {
                        // "present" exists, but under "Type" only; the name alone must not be
                        // enough to find it.
                        s.updatePolicy(L"NoType", L"present", L"new content", uri);
                    }},
        FailureCase{"getPolicyOfABTDName", "ZelISRAdapterStub::getPolicy",
                    iPolicyOrBTDUpdateFailure, "0xC0000841L",
                    kPolicyMissing, {"Type", "btd"}, {"Type", "btd"}, L"kept content", L"kept uri",
                    [](ZelISRAdapterStub& s, ZelWstring& content, ZelWstring& uri) {
                        // "btd" is stored as a BTD, so this fails only if policy lookups stay out
                        // of the BTD store.
                        s.getPolicy(L"Type", L"btd", content, uri);
                    }},
        FailureCase{"getPolicyOfTheEmptyType", "ZelISRAdapterStub::getPolicy",
                    iPolicyOrBTDUpdateFailure, "0xC0000841L",
                    kPolicyMissing, {"", "present"}, {"", "present"}, L"kept content", L"",
                    [](ZelISRAdapterStub& s, ZelWstring& content, ZelWstring& uri) {
                        // An empty type is a key like any other, not a wildcard that would match
                        // the stored "present".
                        s.getPolicy(L"", L"present", content, uri);
                    }},
        FailureCase{"deletePolicyOfAMissingName", "ZelISRAdapterStub::deletePolicy",
                    iPolicyOrBTDUpdateFailure, "0xC0000841L",
                    kPolicyMissing, {"Type", "absent"}, {"Type", "absent"}, L"", L"",
                    [](ZelISRAdapterStub& s, ZelWstring&, ZelWstring&) { s.deletePolicy(L"Type", L"absent"); }},
        FailureCase{"updateBTDOfAPolicyName", "ZelISRAdapterStub::updateBTD",
                    iPolicyOrBTDUpdateFailure, "0xC0000841L",
                    kBTDToUpdateMissing, {"present"}, {"present", "new content", "urn:caller"}, L"urn:caller", L"",
                    [](ZelISRAdapterStub& s, ZelWstring& uri, ZelWstring&) {
                        // The reverse of the getPolicy row: a policy's name must not be found
                        // among the BTDs.
                        s.updateBTD(L"present", L"new content", uri);
                    }},
        FailureCase{"getBTDOfAMissingName", "ZelISRAdapterStub::getBTD",
                    iBTDReadFailure, "0xC0000840L", kBTDMissing,
                    {"absent"}, {"absent", "kept content", "kept uri"}, L"kept content", L"kept uri",
                    [](ZelISRAdapterStub& s, ZelWstring& content, ZelWstring& uri) {
                        // Both incoming values appear in the entry record and must still be in the
                        // caller's strings after the failure.
                        s.getBTD(L"absent", content, uri);
                    }},
        FailureCase{"deleteBTDOfAMissingName", "ZelISRAdapterStub::deleteBTD",
                    iBTDReadFailure, "0xC0000840L",
                    kBTDMissing, {"Btd"}, {"Btd"}, L"", L"",
                    [](ZelISRAdapterStub& s, ZelWstring&, ZelWstring&) { s.deleteBTD(L"Btd"); }}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.label); });
// clang-format on

}  // namespace
