// The trace records of the JVM-backed operations, as whole lines: entry and exit records with
// their values at the debug level, per-element records of the listings, the masked repository
// settings, the BTD-type routing, and silence at the trace level.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ZelCaptureSink.hpp"
#include "ZelJvmRegistrySupport.hpp"

namespace {

using zeljvm::JvmAdapterTest;
using zeltest::Strings;

// The routing cases pass this as the policy type. Their expected lines spell the text out in full
// instead of using the constant, so a change here needs the same change there.
const wchar_t* const kBTDType = L"BusinessTransactionDefinition";
// The prefix expected before each name in the listBTDs records: the name a gives
// /apiv1/business/businesstransactions/a. It is a std::string because the table joins it to
// literals with +, which two plain literals would not allow.
const std::string kBTDUri = "/apiv1/business/businesstransactions/";

// One row of the table: set up some state, run the traced calls, then compare everything the sink
// caught. The name goes into SCOPED_TRACE, so a failure tells which row it belongs to.
struct TraceCase {
    const char* name;
    // Runs before the capture sink exists, so the records of its own calls, such as a createBTD,
    // do not belong in lines.
    std::function<void(ZelISRAdapter&)> prepare;
    std::function<void(ZelISRAdapter&)> run;
    // The complete output of run, in order. The whole list is compared, so an extra record fails
    // the row just as a missing one does.
    Strings lines;
};

// Builds the rows. A record reads as level, kind, function and values, with the values of an entry
// record joined by a bar: btdExists of b gives "debug entry ZelISRAdapterImpl::btdExists b". The
// lambdas receive the adapter as a parameter and capture nothing, so the returned rows do not
// depend on this function's locals.
std::vector<TraceCase> traceCases() {
    // Leaves a BTD named b with the content c, which the existence, update, get, delete and name
    // listing rows then find.
    const auto oneBTD = [](ZelISRAdapter& a) {
        ZelWstring uri;
        a.createBTD(L"b", L"c", uri);
    };
    // Leaves the policy n of type t, so that policyExists has something to find.
    const auto onePolicy = [](ZelISRAdapter& a) {
        ZelWstring uri;
        a.createPolicy(L"t", L"n", L"<a/>", uri);
    };
    // For rows that need no state. The btdExists row expecting 0 comes straight after one that
    // created b, so it holds only while no state passes from row to row.
    const auto nothing = [](ZelISRAdapter&) {};
    return {
        {"btdExists: the result as 1",
         oneBTD,
         [](ZelISRAdapter& a) { a.btdExists(L"b"); },
         {"debug entry ZelISRAdapterImpl::btdExists b", "debug exit ZelISRAdapterImpl::btdExists 1"}},
        {"btdExists: the result as 0",
         nothing,
         [](ZelISRAdapter& a) { a.btdExists(L"b"); },
         {"debug entry ZelISRAdapterImpl::btdExists b", "debug exit ZelISRAdapterImpl::btdExists 0"}},
        {"policyExists: the Java boolean as an int",
         onePolicy,
         [](ZelISRAdapter& a) { a.policyExists(L"t", L"n"); },
         {"debug entry ZelISRAdapterImpl::policyExists t|n", "debug exit ZelISRAdapterImpl::policyExists 1"}},
        {"policyExists: false as 0",
         nothing,
         [](ZelISRAdapter& a) { a.policyExists(L"t", L"n"); },
         {"debug entry ZelISRAdapterImpl::policyExists t|n", "debug exit ZelISRAdapterImpl::policyExists 0"}},
        {"serviceExists: a bool",
         [](ZelISRAdapter& a) { a.createService(L"s", L"ns", L"d"); },
         [](ZelISRAdapter& a) {
             // Both calls use the name of the existing service, so the false of the second comes
             // from the namespace alone.
             a.serviceExists(L"s", L"ns");
             a.serviceExists(L"s", L"other");
         },
         {"debug entry ZelISRAdapterImpl::serviceExists s|ns",
          "debug exit ZelISRAdapterImpl::serviceExists true",
          "debug entry ZelISRAdapterImpl::serviceExists s|other",
          "debug exit ZelISRAdapterImpl::serviceExists false"}},
        {"getService: a found service, fields written when empty too",
         [](ZelISRAdapter& a) {
             // The service is stored with a document, but the script makes getDocument return
             // null. The expected serviceContent record therefore has nothing after its bar, which
             // shows that the record is written for an empty field as well.
             a.createService(L"s", L"ns", L"<d/>");
             ZelScript::returnNull("ISRService.getDocument");
         },
         [](ZelISRAdapter& a) {
             ZelISRService service(L"", L"", L"");
             a.getService(L"s", service);
         },
         {"debug entry ZelISRAdapterImpl::getService s",
          "debug trace ZelISRAdapterImpl::getService got service",
          "debug trace ZelISRAdapterImpl::getService serviceName=|s",
          "debug trace ZelISRAdapterImpl::getService serviceNamespace=|ns",
          "debug trace ZelISRAdapterImpl::getService serviceContent=|",
          "debug exit ZelISRAdapterImpl::getService true"}},
        {"getService: none found",
         nothing,
         [](ZelISRAdapter& a) {
             // No service was created, so the entry record is followed directly by the exit record
             // with false, without "got service" or field records between them.
             ZelISRService service(L"", L"", L"");
             a.getService(L"s", service);
         },
         {"debug entry ZelISRAdapterImpl::getService s", "debug exit ZelISRAdapterImpl::getService false"}},
        {"createService, deleteService",
         nothing,
         [](ZelISRAdapter& a) {
             // The entry record of createService holds all three arguments, while its exit record
             // has no value. The delete comes second because it needs the service just made.
             a.createService(L"s", L"ns", L"d");
             a.deleteService(L"s");
         },
         {"debug entry ZelISRAdapterImpl::createService s|ns|d",
          "debug exit ZelISRAdapterImpl::createService", "debug entry ZelISRAdapterImpl::deleteService s",
          "debug exit ZelISRAdapterImpl::deleteService"}},
        {"getServices: a name and a namespace record per element",
         [](ZelISRAdapter&) {
             // The second name is empty on purpose: it must still yield its two records, with an
             // empty name and the namespace "ns-", where s1 yields "ns-s1".
             ZelScript::returnNames("ISRAdapter.getServicesWithoutDoc", {"s1", ""});
         },
         [](ZelISRAdapter& a) { a.getServices(); },
         {"debug entry ZelISRAdapterImpl::getServices",
          "debug trace ZelISRAdapterImpl::getServices serviceName=|s1",
          "debug trace ZelISRAdapterImpl::getServices serviceNamespace=|ns-s1",
          "debug trace ZelISRAdapterImpl::getServices serviceName=|",
          "debug trace ZelISRAdapterImpl::getServices serviceNamespace=|ns-",
          "debug exit ZelISRAdapterImpl::getServices"}},
        {"getPolicyNames: the type only, a record per element",
         [](ZelISRAdapter&) {
             // An empty name again, to show that the listing writes its record instead of skipping
             // the element.
             ZelScript::returnNames("ISRAdapter.getPoliciesWithoutDoc", {"p1", ""});
         },
         [](ZelISRAdapter& a) {
             // The result parameter has no place in the entry record, which holds only the type t.
             ZelWstring names;
             a.getPolicyNames(L"t", names);
         },
         {"debug entry ZelISRAdapterImpl::getPolicyNames t",
          "debug trace ZelISRAdapterImpl::getPolicyNames policyName=|p1",
          "debug trace ZelISRAdapterImpl::getPolicyNames policyName=|",
          "debug exit ZelISRAdapterImpl::getPolicyNames"}},
        {"listBTDs: a record per URI",
         [](ZelISRAdapter&) {
             // The script supplies bare names; the expected records hold URIs, so a appears with
             // the prefix in front of it.
             ZelScript::returnNames("ISRAdapter.getBTDs", {"a", "b"});
         },
         [](ZelISRAdapter& a) {
             std::vector<ZelWstring> uris;
             a.listBTDs(uris);
         },
         {"debug entry ZelISRAdapterImpl::listBTDs",
          "debug trace ZelISRAdapterImpl::listBTDs Adding URI to result|" + kBTDUri + "a",
          "debug trace ZelISRAdapterImpl::listBTDs Adding URI to result|" + kBTDUri + "b",
          "debug exit ZelISRAdapterImpl::listBTDs"}},
        {"getBTDNames: a record per name",
         [](ZelISRAdapter&) {
             // The same scripted Java call as for listBTDs, but here the records show the bare
             // names a and b without the URI prefix.
             ZelScript::returnNames("ISRAdapter.getBTDs", {"a", "b"});
         },
         [](ZelISRAdapter& a) {
             ZelWstring names;
             a.getBTDNames(names);
         },
         {"debug entry ZelISRAdapterImpl::getBTDNames",
          "debug trace ZelISRAdapterImpl::getBTDNames Adding name to result|a",
          "debug trace ZelISRAdapterImpl::getBTDNames Adding name to result|b",
          "debug exit ZelISRAdapterImpl::getBTDNames"}},
        {"createBTD, updateBTD, getBTD, deleteBTD",
         nothing,
         [](ZelISRAdapter& a) {
             // The outputs of the calls below. None of the expected entry records has a value for
             // them: getBTD shows only b.
             ZelWstring content, uri;
             // The BTD must exist before the update, the get and the delete, so the calls run in
             // this order.
             a.createBTD(L"b", L"c", uri);
             a.updateBTD(L"b", L"d", uri);
             a.getBTD(L"b", content, uri);
             a.deleteBTD(L"b");
         },
         {"debug entry ZelISRAdapterImpl::createBTD b|c", "debug exit ZelISRAdapterImpl::createBTD",
          "debug entry ZelISRAdapterImpl::updateBTD b|d", "debug exit ZelISRAdapterImpl::updateBTD",
          "debug entry ZelISRAdapterImpl::getBTD b", "debug exit ZelISRAdapterImpl::getBTD",
          "debug entry ZelISRAdapterImpl::deleteBTD b", "debug exit ZelISRAdapterImpl::deleteBTD"}},
        {"createPolicy, updatePolicy, getPolicy, deletePolicy: type, name and content, never uri",
         nothing,
         [](ZelISRAdapter& a) {
             // The outputs start with telling text. If an operation put either of them into a
             // record, the line would no longer equal the expected one.
             ZelWstring content(L"secret-content"), uri(L"secret-uri");
             a.createPolicy(L"t", L"n", L"<a/>", uri);
             a.updatePolicy(L"t", L"n", L"<b/>", uri);
             a.getPolicy(L"t", L"n", content, uri);
             a.deletePolicy(L"t", L"n");
         },
         {"debug entry ZelISRAdapterImpl::createPolicy t|n|<a/>",
          "debug exit ZelISRAdapterImpl::createPolicy",
          "debug entry ZelISRAdapterImpl::updatePolicy t|n|<b/>",
          "debug exit ZelISRAdapterImpl::updatePolicy", "debug entry ZelISRAdapterImpl::getPolicy t|n",
          "debug exit ZelISRAdapterImpl::getPolicy", "debug entry ZelISRAdapterImpl::deletePolicy t|n",
          "debug exit ZelISRAdapterImpl::deletePolicy"}},
        {"setRepositoryDetails: the five strings masked whatever their length, no flag, no integer",
         nothing,
         [](ZelISRAdapter& a) {
             // Seven arguments give five marks, as the flag and the integer are left out. The
             // empty string shows as <empty>, while the one-character x and the longer secret-pw
             // both show as <masked>, so a mark does not give away the length.
             a.setRepositoryDetails(L"", L"user", L"secret-pw", true, L"http://host", L"x", 7);
         },
         {"debug entry ZelISRAdapterImpl::setRepositoryDetails <empty>|<masked>|<masked>|<masked>|<masked>",
          "debug exit ZelISRAdapterImpl::setRepositoryDetails"}},
        {"migratePoliciesFromISR, stopMessageFlow",
         nothing,
         [](ZelISRAdapter& a) {
             // Takes no arguments, so its entry record ends after the function name;
             // stopMessageFlow shows its four strings in call order.
             a.migratePoliciesFromISR();
             a.stopMessageFlow(L"1", L"2", L"3", L"4");
         },
         {"debug entry ZelISRAdapterImpl::migratePoliciesFromISR",
          "debug exit ZelISRAdapterImpl::migratePoliciesFromISR",
          "debug entry ZelISRAdapterImpl::stopMessageFlow 1|2|3|4",
          "debug exit ZelISRAdapterImpl::stopMessageFlow"}},

        // The BTD type: the policy operation's records surround the BTD operation's.
        {"createPolicy of the BTD type",
         nothing,
         [](ZelISRAdapter& a) {
             ZelWstring uri;
             // The outer entry record keeps the type, the inner one drops it:
             // BusinessTransactionDefinition|b|c becomes b|c.
             a.createPolicy(kBTDType, L"b", L"c", uri);
         },
         {"debug entry ZelISRAdapterImpl::createPolicy BusinessTransactionDefinition|b|c",
          "debug entry ZelISRAdapterImpl::createBTD b|c", "debug exit ZelISRAdapterImpl::createBTD",
          "debug exit ZelISRAdapterImpl::createPolicy"}},
        {"updatePolicy of the BTD type",
         oneBTD,
         [](ZelISRAdapter& a) {
             ZelWstring uri;
             // Updates the BTD that oneBTD made, changing its content from c to d; the inner entry
             // record shows the new content.
             a.updatePolicy(kBTDType, L"b", L"d", uri);
         },
         {"debug entry ZelISRAdapterImpl::updatePolicy BusinessTransactionDefinition|b|d",
          "debug entry ZelISRAdapterImpl::updateBTD b|d", "debug exit ZelISRAdapterImpl::updateBTD",
          "debug exit ZelISRAdapterImpl::updatePolicy"}},
        {"policyExists of the BTD type: its own exit record a bool",
         oneBTD,
         [](ZelISRAdapter& a) { a.policyExists(kBTDType, L"b"); },
         {"debug entry ZelISRAdapterImpl::policyExists BusinessTransactionDefinition|b",
          "debug entry ZelISRAdapterImpl::btdExists b", "debug exit ZelISRAdapterImpl::btdExists 1",
          "debug exit ZelISRAdapterImpl::policyExists true"}},
        {"getPolicy of the BTD type",
         oneBTD,
         [](ZelISRAdapter& a) {
             ZelWstring content, uri;
             // Content and uri are outputs here too, so both entry records stop at the name b.
             a.getPolicy(kBTDType, L"b", content, uri);
         },
         {"debug entry ZelISRAdapterImpl::getPolicy BusinessTransactionDefinition|b",
          "debug entry ZelISRAdapterImpl::getBTD b", "debug exit ZelISRAdapterImpl::getBTD",
          "debug exit ZelISRAdapterImpl::getPolicy"}},
        {"deletePolicy of the BTD type",
         oneBTD,
         [](ZelISRAdapter& a) { a.deletePolicy(kBTDType, L"b"); },
         {"debug entry ZelISRAdapterImpl::deletePolicy BusinessTransactionDefinition|b",
          "debug entry ZelISRAdapterImpl::deleteBTD b", "debug exit ZelISRAdapterImpl::deleteBTD",
          "debug exit ZelISRAdapterImpl::deletePolicy"}},
        {"getPolicyNames of the BTD type",
         oneBTD,
         [](ZelISRAdapter& a) {
             ZelWstring names;
             // The name b in the inner record comes from the BTD that oneBTD created, not from a
             // scripted list as in the getBTDNames row.
             a.getPolicyNames(kBTDType, names);
         },
         {"debug entry ZelISRAdapterImpl::getPolicyNames BusinessTransactionDefinition",
          "debug entry ZelISRAdapterImpl::getBTDNames",
          "debug trace ZelISRAdapterImpl::getBTDNames Adding name to result|b",
          "debug exit ZelISRAdapterImpl::getBTDNames", "debug exit ZelISRAdapterImpl::getPolicyNames"}},
    };
}

TEST_F(JvmAdapterTest, DebugLevelRecordsCarryTheDocumentedValues) {
    for (const TraceCase& c : traceCases()) {
        SCOPED_TRACE(c.name);
        // Must come before prepare, which may script results of its own; a reset after it would
        // drop them. Without it, a script such as the null document would still apply in later
        // rows.
        ZelScript::reset();
        c.prepare(adapter());
        // Made after prepare and destroyed at the end of each pass, so it holds the records of run
        // alone. Level 4 lets the debug records through; at level 3 the last test expects none.
        ZelCaptureSink sink(4);
        c.run(adapter());
        EXPECT_EQ(sink.lines(), c.lines);
    }
}

// Every record of one call carries the id its entry record handed back; a routed call's own
// records and the BTD operation's have different ids.
TEST_F(JvmAdapterTest, RecordsOfOneCallShareTheEntryRecordsTraceId) {
    ZelCaptureSink sink(4);
    ZelScript::returnNames("ISRAdapter.getBTDs", {"a", "b"});
    ZelWstring names;
    adapter().getPolicyNames(kBTDType, names);
    const std::vector<ZelLogRecord> records = sink.records();
    // Six records: the outer entry, the inner entry, one for each of the two names, the inner exit
    // and the outer exit. ASSERT ends the test on another count, as the code below indexes up to
    // 5.
    ASSERT_EQ(records.size(), 6u);
    const ZelTraceId outer = records[0].traceId;
    const ZelTraceId inner = records[1].traceId;
    // The inequality below would still hold if one of the two ids were zero, so each is checked by
    // itself first.
    EXPECT_NE(outer, 0u);
    EXPECT_NE(inner, 0u);
    EXPECT_NE(outer, inner);
    // Indexes 1 to 4 run from the inner entry through both names to the inner exit. The last
    // record, at 5, must return to the outer id.
    for (std::size_t i = 1; i <= 4; ++i) EXPECT_EQ(records[i].traceId, inner) << sink.lines()[i];
    EXPECT_EQ(records[5].traceId, outer);
}

// The repository settings never appear in the clear, at any level, on success or failure.
TEST_F(JvmAdapterTest, RepositorySettingsNeverReachTheLogInTheClear) {
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failing" : "succeeding");
        ZelScript::reset();
        // Makes the Java call fail, so that the records written on the error path are searched as
        // well.
        if (fail) ZelScript::failRuntime("ISRAdapter.setRepositoryDetails", "rejected");
        ZelCaptureSink sink(4);
        try {
            adapter().setRepositoryDetails(L"user-one", L"pass-two", L"url-three", false, L"store-four",
                                           L"key-five", 3);
        } catch (const ZelException&) {
            // An exception is accepted only in the failing pass; one in the succeeding pass fails
            // the test here.
            EXPECT_TRUE(fail);
        }
        for (const std::string& line : sink.lines()) {
            // Searches for parts of a line, so a setting inside a longer message is found too.
            // Each value is distinctive enough not to match a function name or a mask by chance.
            for (const char* secret : {"user-one", "pass-two", "url-three", "store-four", "key-five"}) {
                EXPECT_EQ(line.find(secret), std::string::npos) << line;
            }
        }
    }
}

// At the trace level the operations write nothing when they succeed.
TEST_F(JvmAdapterTest, SuccessfulOperationsWriteNothingAtTheTraceLevel) {
    // One level below the 4 that the other tests use to receive debug records.
    ZelCaptureSink sink(3);
    ZelISRAdapter& a = adapter();
    ZelWstring content, uri, names;
    std::vector<ZelWstring> uris;
    ZelISRService service(L"", L"", L"");
    // Each object is created before the calls that use it and deleted after them, because the test
    // is about operations that succeed.
    a.createPolicy(L"t", L"n", L"<a/>", uri);
    a.updatePolicy(L"t", L"n", L"<b/>", uri);
    a.policyExists(L"t", L"n");
    a.getPolicy(L"t", L"n", content, uri);
    a.getPolicyNames(L"t", names);
    a.deletePolicy(L"t", L"n");
    a.createBTD(L"b", L"c", uri);
    a.updateBTD(L"b", L"d", uri);
    a.btdExists(L"b");
    a.getBTD(L"b", content, uri);
    a.listBTDs(uris);
    a.getBTDNames(names);
    a.deleteBTD(L"b");
    a.createService(L"s", L"ns", L"d");
    a.getServices();
    a.getService(L"s", service);
    a.serviceExists(L"s", L"ns");
    a.deleteService(L"s");
    a.setRepositoryDetails(L"a", L"b", L"c", true, L"d", L"e", 1);
    a.migratePoliciesFromISR();
    a.stopMessageFlow(L"1", L"2", L"3", L"4");
    // A routed call, to show that the inner BTD operation is silent too. The earlier b has been
    // deleted by now, so the name is free again.
    a.createPolicy(kBTDType, L"b", L"c", uri);
    // Comparing the lines instead of their count makes a failure print the stray records.
    EXPECT_EQ(sink.lines(), Strings{});
}

}  // namespace
