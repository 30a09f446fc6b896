// The operations of the JVM-backed registry on their main paths, against the scripted jar's
// store: what each hands back, and exactly which Java calls it makes with which values.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ZelJvmRegistrySupport.hpp"

namespace {

using zeljvm::JvmAdapterTest;
using zeljvm::utf8;
using zeltest::Strings;

// Runs the adapter's operations and compares the Java calls that ZelScript logged with the
// expected ones. The main part is a table of MainPath rows: for each row the test empties the
// script state, prepares the store, clears the call log, runs the operation, compares the log and
// then verifies the outcome. The remaining tests script what Java returns and check how the
// adapter passes it on. ZelScript's store, scripted results and log are shared by these steps, so
// a result has to be scripted after a reset and before the adapter is called.
const wchar_t* const kBTDType = L"BusinessTransactionDefinition";
// Ends in a slash, so an expected URI is this prefix with the name appended directly. It is a
// std::string so that it can be joined to a literal with a plus sign.
const std::string kBTDUri = "/apiv1/business/businesstransactions/";

// Serves rows that start from an empty store and is also the default of MainPath::verify. An empty
// std::function there would throw std::bad_function_call when the table test calls it.
void noSetup(ZelISRAdapter&) {}

// Leaves policy n of type t in the store. The rows and the existence test that use it repeat these
// exact names; the URI handed back is not needed and is dropped.
void onePolicy(ZelISRAdapter& adapter) {
    ZelWstring uri;
    adapter.createPolicy(L"t", L"n", L"<a/>", uri);
}

void oneBTD(ZelISRAdapter& adapter) {
    ZelWstring uri;
    adapter.createBTD(L"b", L"<c/>", uri);
}

void oneService(ZelISRAdapter& adapter) {
    adapter.createService(L"s", L"ns", L"<d/>");
}

// One table row, filled by brace initialisation in member order. verify comes last and has a
// default, so a row without an after-check ends with its call list; a member inserted in the
// middle would shift the values of the rows.
struct MainPath {
    const char* name;
    // Runs before the call log is cleared, so the Java calls made here do not belong in calls. It
    // may fill the store or, as in one migration row, script a Java result.
    std::function<void(ZelISRAdapter&)> prepare;
    // Makes the call and checks what it returned.
    std::function<void(ZelISRAdapter&)> run;
    // The Java calls of run, in order.
    Strings calls;
    // Checks the Java side's state afterwards, through the adapter.
    std::function<void(ZelISRAdapter&)> verify = noSetup;
};

// Rows do not depend on one another, because the test resets the script before each. The lambdas
// capture nothing: they use their argument and names at namespace scope. An expected call is
// written as class, method and arguments, with an object argument shown by its constructor values.
std::vector<MainPath> mainPaths() {
    return {
        {"createPolicy",
         noSetup,
         [](ZelISRAdapter& a) {
             // Starting from old shows that the operation replaces the caller's text; an adapter
             // that left uri alone would fail the check below. Later rows use the same device.
             ZelWstring uri(L"old");
             a.createPolicy(L"t", L"n", L"<a/>", uri);
             EXPECT_EQ(uri.toUtf8(), "/apiv1/policy/t/n");
         },
         {R"(ISRPolicy.<init>("t", "n", "<a/>"))", "ISRPolicy.validateContent()",
          R"(ISRAdapter.createPolicy(ISRPolicy("t", "n", "<a/>")))", "ISRPolicy.getUri()"},
         [](ZelISRAdapter& a) { EXPECT_TRUE(a.policyExists(L"t", L"n")); }},
        {"updatePolicy",
         onePolicy,
         [](ZelISRAdapter& a) {
             ZelWstring uri(L"old");
             a.updatePolicy(L"t", L"n", L"<b/>", uri);
             EXPECT_EQ(uri.toUtf8(), "/apiv1/policy/t/n");
         },
         {R"(ISRPolicy.<init>("t", "n", "<b/>"))", "ISRPolicy.validateContent()",
          R"(ISRAdapter.updatePolicy(ISRPolicy("t", "n", "<b/>")))", "ISRPolicy.getUri()"},
         [](ZelISRAdapter& a) {
             ZelWstring content, uri;
             a.getPolicy(L"t", L"n", content, uri);
             EXPECT_EQ(content.toUtf8(), "<b/>");
         }},
        {"policyExists: an empty third constructor argument",
         onePolicy,
         [](ZelISRAdapter& a) {
             // A hit and a miss in one run: each question builds its own ISRPolicy, which gives
             // two constructor calls and two policyExists calls. Unlike createPolicy, no
             // validateContent is expected, so the empty content goes through unvalidated.
             EXPECT_TRUE(a.policyExists(L"t", L"n"));
             EXPECT_FALSE(a.policyExists(L"t", L"other"));
         },
         {R"(ISRPolicy.<init>("t", "n", ""))", R"(ISRAdapter.policyExists(ISRPolicy("t", "n", "")))",
          R"(ISRPolicy.<init>("t", "other", ""))",
          R"(ISRAdapter.policyExists(ISRPolicy("t", "other", "")))"}},
        {"getPolicy: the caller's content goes to the constructor",
         onePolicy,
         [](ZelISRAdapter& a) {
             // content works both ways. Its initial value is handed to the ISRPolicy constructor,
             // which is why caller appears in the call list, and it is then overwritten with what
             // getDocument returns. The URI is fetched before the document.
             ZelWstring content(L"caller"), uri(L"old");
             a.getPolicy(L"t", L"n", content, uri);
             EXPECT_EQ(content.toUtf8(), "<a/>");
             EXPECT_EQ(uri.toUtf8(), "/apiv1/policy/t/n");
         },
         {R"(ISRPolicy.<init>("t", "n", "caller"))", R"(ISRAdapter.getPolicy(ISRPolicy("t", "n", "caller")))",
          "ISRPolicy.getUri()", "ISRPolicy.getDocument()"}},
        {"deletePolicy: an empty third constructor argument",
         onePolicy,
         [](ZelISRAdapter& a) { a.deletePolicy(L"t", L"n"); },
         {R"(ISRPolicy.<init>("t", "n", ""))", R"(ISRAdapter.deletePolicy(ISRPolicy("t", "n", "")))"},
         [](ZelISRAdapter& a) { EXPECT_FALSE(a.policyExists(L"t", L"n")); }},
        {"getPolicyNames: one type converted once, names from both listings",
         [](ZelISRAdapter& a) {
             // q is created before p, and x belongs to another type. The expected p, q therefore
             // shows that type u is left out and that the order comes from the Java side, since
             // the adapter does not sort (see ListingsFollowTheJavaArray).
             ZelWstring uri;
             a.createPolicy(L"t", L"q", L"<q/>", uri);
             a.createPolicy(L"t", L"p", L"<p/>", uri);
             a.createPolicy(L"u", L"x", L"<x/>", uri);
         },
         [](ZelISRAdapter& a) {
             ZelWstring names(L"old");
             // The two results have different sources. names is the text returned by the Java
             // getPolicyNames, which is called first; the vector takes one getName for each
             // element of getPoliciesWithoutDoc, here two.
             EXPECT_EQ(utf8(a.getPolicyNames(L"t", names)), (Strings{"p", "q"}));
             EXPECT_EQ(names.toUtf8(), "p q");
         },
         {R"(ISRAdapter.getPolicyNames("t"))", R"(ISRAdapter.getPoliciesWithoutDoc("t"))",
          "ISRPolicy.getName()", "ISRPolicy.getName()"}},
        {"createBTD",
         noSetup,
         [](ZelISRAdapter& a) {
             ZelWstring uri(L"old");
             a.createBTD(L"b", L"<c/>", uri);
             EXPECT_EQ(uri.toUtf8(), kBTDUri + "b");
         },
         {R"(BTDDocument.<init>("b", "<c/>"))", R"(ISRAdapter.createBTD(BTDDocument("b", "<c/>")))",
          "BTDDocument.getUri()"},
         [](ZelISRAdapter& a) { EXPECT_TRUE(a.btdExists(L"b")); }},
        {"createBTD: empty content and characters beyond ASCII pass unchanged",
         noSetup,
         [](ZelISRAdapter& a) {
             // The expected calls of this row are ordinary literals, not raw ones, because a raw
             // string would keep the escape as six characters instead of the one it stands for.
             // The empty content must arrive as an empty string.
             ZelWstring uri;
             a.createBTD(L"b\u263A", L"", uri);
             EXPECT_EQ(uri.toUtf8(), kBTDUri + "b\u263A");
         },
         {"BTDDocument.<init>(\"b\u263A\", \"\")", "ISRAdapter.createBTD(BTDDocument(\"b\u263A\", \"\"))",
          "BTDDocument.getUri()"}},
        {"updateBTD",
         oneBTD,
         [](ZelISRAdapter& a) {
             ZelWstring uri(L"old");
             a.updateBTD(L"b", L"<d/>", uri);
             EXPECT_EQ(uri.toUtf8(), kBTDUri + "b");
         },
         {R"(BTDDocument.<init>("b", "<d/>"))", R"(ISRAdapter.updateBTD(BTDDocument("b", "<d/>")))",
          "BTDDocument.getUri()"},
         [](ZelISRAdapter& a) {
             ZelWstring content, uri;
             a.getBTD(L"b", content, uri);
             EXPECT_EQ(content.toUtf8(), "<d/>");
         }},
        {"btdExists",
         oneBTD,
         [](ZelISRAdapter& a) {
             // The name goes to Java as a plain string. Unlike in policyExists no object is built,
             // so two questions make exactly two calls.
             EXPECT_TRUE(a.btdExists(L"b"));
             EXPECT_FALSE(a.btdExists(L"other"));
         },
         {R"(ISRAdapter.btdExists("b"))", R"(ISRAdapter.btdExists("other"))"}},
        {"getBTD: the caller's content goes to the constructor",
         oneBTD,
         [](ZelISRAdapter& a) {
             ZelWstring content(L"caller"), uri(L"old");
             a.getBTD(L"b", content, uri);
             EXPECT_EQ(content.toUtf8(), "<c/>");
             EXPECT_EQ(uri.toUtf8(), kBTDUri + "b");
         },
         {R"(BTDDocument.<init>("b", "caller"))", R"(ISRAdapter.getBTD(BTDDocument("b", "caller")))",
          "BTDDocument.getUri()", "BTDDocument.getContent()"}},
        {"deleteBTD",
         oneBTD,
         [](ZelISRAdapter& a) { a.deleteBTD(L"b"); },
         {R"(ISRAdapter.deleteBTD("b"))"},
         [](ZelISRAdapter& a) { EXPECT_FALSE(a.btdExists(L"b")); }},
        {"listBTDs appends to the caller's vector",
         [](ZelISRAdapter& a) {
             ZelWstring uri;
             a.createBTD(L"b2", L"c", uri);
             a.createBTD(L"b1", L"c", uri);
         },
         [](ZelISRAdapter& a) {
             // The element already present must stay in front: with two stored BTDs the vector
             // grows from one entry to three.
             std::vector<ZelWstring> uris{ZelWstring(L"kept")};
             a.listBTDs(uris);
             EXPECT_EQ(utf8(uris), (Strings{"kept", kBTDUri + "b1", kBTDUri + "b2"}));
         },
         {"ISRAdapter.getBTDs()", "BTDDocument.getUri()", "BTDDocument.getUri()"}},
        {"getBTDNames",
         [](ZelISRAdapter& a) {
             ZelWstring uri;
             a.createBTD(L"b2", L"c", uri);
             a.createBTD(L"b1", L"c", uri);
         },
         [](ZelISRAdapter& a) {
             ZelWstring names(L"old");
             // Here names has no Java call of its own, in contrast to getPolicyNames. The log
             // holds only getBTDs and one getName per document, so the adapter itself joins b1 and
             // b2 with a space.
             EXPECT_EQ(utf8(a.getBTDNames(names)), (Strings{"b1", "b2"}));
             EXPECT_EQ(names.toUtf8(), "b1 b2");
         },
         {"ISRAdapter.getBTDs()", "BTDDocument.getName()", "BTDDocument.getName()"}},
        {"setRepositoryDetails: strings at 1, 2, 3, 5, 6, then the flag and the integer",
         noSetup,
         [](ZelISRAdapter& a) { a.setRepositoryDetails(L"a", L"b", L"c", true, L"d", L"e", -1); },
         {R"(ISRAdapter.setRepositoryDetails("a", "b", "c", true, "d", "e", -1))"}},
        {"setRepositoryDetails: empty strings and false",
         noSetup,
         [](ZelISRAdapter& a) { a.setRepositoryDetails(L"", L"", L"", false, L"", L"", 0); },
         {R"(ISRAdapter.setRepositoryDetails("", "", "", false, "", "", 0))"}},
        {"createService: the three-string constructor",
         noSetup,
         [](ZelISRAdapter& a) { a.createService(L"s", L"ns", L"<d/>"); },
         {R"(ISRService.<init>("s", "ns", "<d/>"))",
          R"(ISRAdapter.createService(ISRService("s", "ns", "<d/>")))"},
         [](ZelISRAdapter& a) { EXPECT_TRUE(a.serviceExists(L"s", L"ns")); }},
        {"getServices: names and namespaces in the Java order, documents empty",
         [](ZelISRAdapter& a) {
             a.createService(L"s2", L"ns2", L"<e/>");
             a.createService(L"s1", L"ns1", L"<d/>");
         },
         [](ZelISRAdapter& a) {
             const std::vector<ZelISRService> services = a.getServices();
             // ASSERT_EQ returns from this lambda only, before the indexing below could run past
             // the end. The test body still compares the calls and goes on to the next row.
             ASSERT_EQ(services.size(), 2u);
             EXPECT_EQ(services[0].iName.toUtf8(), "s1");
             EXPECT_EQ(services[0].iNamespace.toUtf8(), "ns1");
             EXPECT_EQ(services[1].iName.toUtf8(), "s2");
             EXPECT_EQ(services[1].iNamespace.toUtf8(), "ns2");
             EXPECT_TRUE(services[0].iDocument.empty());
             EXPECT_TRUE(services[1].iDocument.empty());
         },
         {"ISRAdapter.getServicesWithoutDoc()", "ISRService.getName()", "ISRService.getNamespace()",
          "ISRService.getName()", "ISRService.getNamespace()"}},
        {"getService: a found service fills the caller's record",
         oneService,
         [](ZelISRAdapter& a) {
             ZelISRService service(L"x", L"y", L"z");
             EXPECT_TRUE(a.getService(L"s", service));
             EXPECT_EQ(service.iName.toUtf8(), "s");
             EXPECT_EQ(service.iNamespace.toUtf8(), "ns");
             EXPECT_EQ(service.iDocument.toUtf8(), "<d/>");
         },
         {R"(ISRAdapter.getService("s"))", "ISRService.getName()", "ISRService.getNamespace()",
          "ISRService.getDocument()"}},
        {"getService: none found leaves the record as it was",
         oneService,
         [](ZelISRAdapter& a) {
             // With no service found the result is false and the getters are not called, so x, y
             // and z survive. A caller has to test the result before using the record.
             ZelISRService service(L"x", L"y", L"z");
             EXPECT_FALSE(a.getService(L"none", service));
             EXPECT_EQ(service.iName.toUtf8(), "x");
             EXPECT_EQ(service.iNamespace.toUtf8(), "y");
             EXPECT_EQ(service.iDocument.toUtf8(), "z");
         },
         {R"(ISRAdapter.getService("none"))"}},
        {"serviceExists: the two-string constructor",
         oneService,
         [](ZelISRAdapter& a) {
             EXPECT_TRUE(a.serviceExists(L"s", L"ns"));
             EXPECT_FALSE(a.serviceExists(L"s", L"other"));
         },
         {R"(ISRService.<init>("s", "ns"))", R"(ISRAdapter.serviceExists(ISRService("s", "ns")))",
          R"(ISRService.<init>("s", "other"))", R"(ISRAdapter.serviceExists(ISRService("s", "other")))"}},
        {"deleteService",
         oneService,
         [](ZelISRAdapter& a) { a.deleteService(L"s"); },
         {R"(ISRAdapter.deleteService("s"))"},
         [](ZelISRAdapter& a) { EXPECT_FALSE(a.serviceExists(L"s", L"ns")); }},
        {"stopMessageFlow: the four strings in the order received",
         noSetup,
         [](ZelISRAdapter& a) { a.stopMessageFlow(L"1", L"2", L"3", L"4"); },
         {R"(MessageFlowProxy.stopMessageFlow("1", "2", "3", "4"))"}},
        {"migratePoliciesFromISR",
         noSetup,
         [](ZelISRAdapter& a) { a.migratePoliciesFromISR(); },
         {"ISRMigration.getInstance()", "ISRMigration.migrateISR()"}},
        {"migratePoliciesFromISR: a true result changes nothing",
         [](ZelISRAdapter&) { zeljvm::returnBoolean("ISRMigration.migrateISR", true); },
         [](ZelISRAdapter& a) { a.migratePoliciesFromISR(); },
         {"ISRMigration.getInstance()", "ISRMigration.migrateISR()"}},

        // The BTD type makes no ISRPolicy: the policy operation performs the BTD operation.
        {"createPolicy of the BTD type",
         noSetup,
         [](ZelISRAdapter& a) {
             // On the policy path this content would have to pass ISRPolicy.validateContent. The
             // calls listed for this row have no such step, so plain text is accepted, and the URI
             // is that of a BTD.
             ZelWstring uri(L"old");
             a.createPolicy(kBTDType, L"b", L"not xml", uri);
             EXPECT_EQ(uri.toUtf8(), kBTDUri + "b");
         },
         {R"(BTDDocument.<init>("b", "not xml"))", R"(ISRAdapter.createBTD(BTDDocument("b", "not xml")))",
          "BTDDocument.getUri()"},
         [](ZelISRAdapter& a) { EXPECT_TRUE(a.btdExists(L"b")); }},
        {"updatePolicy of the BTD type",
         oneBTD,
         [](ZelISRAdapter& a) {
             ZelWstring uri(L"old");
             a.updatePolicy(kBTDType, L"b", L"new", uri);
             EXPECT_EQ(uri.toUtf8(), kBTDUri + "b");
         },
         {R"(BTDDocument.<init>("b", "new"))", R"(ISRAdapter.updateBTD(BTDDocument("b", "new")))",
          "BTDDocument.getUri()"}},
        {"policyExists of the BTD type",
         oneBTD,
         [](ZelISRAdapter& a) {
             EXPECT_TRUE(a.policyExists(kBTDType, L"b"));
             EXPECT_FALSE(a.policyExists(kBTDType, L"other"));
         },
         {R"(ISRAdapter.btdExists("b"))", R"(ISRAdapter.btdExists("other"))"}},
        {"getPolicy of the BTD type",
         oneBTD,
         [](ZelISRAdapter& a) {
             ZelWstring content(L"caller"), uri(L"old");
             a.getPolicy(kBTDType, L"b", content, uri);
             EXPECT_EQ(content.toUtf8(), "<c/>");
             EXPECT_EQ(uri.toUtf8(), kBTDUri + "b");
         },
         {R"(BTDDocument.<init>("b", "caller"))", R"(ISRAdapter.getBTD(BTDDocument("b", "caller")))",
          "BTDDocument.getUri()", "BTDDocument.getContent()"}},
        {"deletePolicy of the BTD type",
         oneBTD,
         [](ZelISRAdapter& a) { a.deletePolicy(kBTDType, L"b"); },
         {R"(ISRAdapter.deleteBTD("b"))"},
         [](ZelISRAdapter& a) { EXPECT_FALSE(a.btdExists(L"b")); }},
        {"getPolicyNames of the BTD type",
         oneBTD,
         [](ZelISRAdapter& a) {
             ZelWstring names(L"old");
             EXPECT_EQ(utf8(a.getPolicyNames(kBTDType, names)), (Strings{"b"}));
             EXPECT_EQ(names.toUtf8(), "b");
         },
         {"ISRAdapter.getBTDs()", "BTDDocument.getName()"}},
        {"a type that merely resembles the BTD type is a policy type",
         noSetup,
         [](ZelISRAdapter& a) { EXPECT_FALSE(a.policyExists(L"BusinessTransactionDefinitio", L"b")); },
         {R"(ISRPolicy.<init>("BusinessTransactionDefinitio", "b", ""))",
          R"(ISRAdapter.policyExists(ISRPolicy("BusinessTransactionDefinitio", "b", "")))"}},
        {"the empty type is a policy type",
         noSetup,
         [](ZelISRAdapter& a) { EXPECT_FALSE(a.policyExists(L"", L"b")); },
         {R"(ISRPolicy.<init>("", "b", ""))", R"(ISRAdapter.policyExists(ISRPolicy("", "b", "")))"}},
    };
}

TEST_F(JvmAdapterTest, EachOperationMakesItsJavaCallsInOrderWithTheCallersValues) {
    for (const MainPath& path : mainPaths()) {
        SCOPED_TRACE(path.name);
        // Empties the store and drops scripted results, such as the true answer of a migration
        // row. Without it a row that creates policy t/n would meet the one left by an earlier row.
        ZelScript::reset();
        path.prepare(adapter());
        // Clears the log but keeps the store. For updatePolicy, the four calls made by onePolicy
        // would otherwise stand in front of the four expected ones.
        ZelScript::clearCalls();
        path.run(adapter());
        // Whole lists are compared, so an extra, missing or reordered call fails just as a wrong
        // argument does. This has to come before verify, whose own calls would be added to the
        // log.
        EXPECT_EQ(ZelScript::calls(), path.calls);
        path.verify(adapter());
    }
}

// The listings take the Java array as it comes: order, duplicates and empty names included.
TEST_F(JvmAdapterTest, ListingsFollowTheJavaArray) {
    struct Case {
        Strings javaNames;
        Strings names;
        std::string joined;
    };
    // The joined texts fix where the separator goes: a space precedes a name only when there is
    // text already. An empty name followed by b gives b with no leading space, while a, an empty
    // name and c give a and c with two spaces between them. An empty array gives an empty text.
    const std::vector<Case> cases = {
        {{"a", "b", "c"}, {"a", "b", "c"}, "a b c"},
        {{"", "b"}, {"", "b"}, "b"},
        {{"a", "", "c"}, {"a", "", "c"}, "a  c"},
        {{"z", "a", "z"}, {"z", "a", "z"}, "z a z"},
        {{}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.javaNames));
        ZelScript::reset();
        ZelScript::returnNames("ISRAdapter.getBTDs", zeljvm::optionals(c.javaNames));
        ZelScript::returnNames("ISRAdapter.getPoliciesWithoutDoc", zeljvm::optionals(c.javaNames));
        ZelScript::returnNames("ISRAdapter.getServicesWithoutDoc", zeljvm::optionals(c.javaNames));

        ZelWstring names(L"old");
        EXPECT_EQ(utf8(adapter().getBTDNames(names)), c.names);
        EXPECT_EQ(names.toUtf8(), c.joined);

        std::vector<ZelWstring> uris{ZelWstring(L"kept")};
        adapter().listBTDs(uris);
        Strings expectedUris{"kept"};
        // An empty name yields the bare prefix, and a duplicate is listed twice: z, a, z gives
        // kept and three URIs, the first and last of them equal.
        for (const std::string& name : c.names) expectedUris.push_back(kBTDUri + name);
        EXPECT_EQ(utf8(uris), expectedUris);

        // names receives the Java getPolicyNames string as it is, here the empty store's.
        ZelWstring policyNames(L"old");
        // The vector follows the scripted array although the string stays empty, so neither is
        // derived from the other.
        EXPECT_EQ(utf8(adapter().getPolicyNames(L"t", policyNames)), c.names);
        EXPECT_EQ(policyNames.toUtf8(), "");

        Strings serviceNames, namespaces;
        for (const ZelISRService& service : adapter().getServices()) {
            serviceNames.push_back(service.iName.toUtf8());
            namespaces.push_back(service.iNamespace.toUtf8());
            EXPECT_TRUE(service.iDocument.empty());
        }
        EXPECT_EQ(serviceNames, c.names);
        Strings expectedNamespaces;
        // The scripted services have ns- followed by their own name as namespace, so a namespace
        // paired with the wrong service would show. An empty name gives just ns-.
        for (const std::string& name : c.names) expectedNamespaces.push_back("ns-" + name);
        EXPECT_EQ(namespaces, expectedNamespaces);
    }
}

// The scripted text is unrelated to the scripted name p and has spaces at both ends, so trimming
// it, or rebuilding it from the vector, would fail the test.
TEST_F(JvmAdapterTest, PolicyNamesStringIsTakenWholeFromJava) {
    zeljvm::returnString("ISRAdapter.getPolicyNames", "  anything, in any format ");
    ZelScript::returnNames("ISRAdapter.getPoliciesWithoutDoc", {"p"});
    ZelWstring names;
    EXPECT_EQ(utf8(adapter().getPolicyNames(L"t", names)), (Strings{"p"}));
    EXPECT_EQ(names.toUtf8(), "  anything, in any format ");
}

// Where no null test is asked for, a null Java string is the empty string and nothing is raised.
TEST_F(JvmAdapterTest, UntestedNullStringsBecomeEmptyFields) {
    {
        SCOPED_TRACE("getPolicyNames: a null name");
        ZelScript::returnNames("ISRAdapter.getPoliciesWithoutDoc", {"a", "b"});
        // The null applies to both elements, as two empty names are expected. The elements are
        // kept as empty strings, not skipped.
        ZelScript::returnNull("ISRPolicy.getName");
        ZelWstring names;
        EXPECT_EQ(utf8(adapter().getPolicyNames(L"t", names)), (Strings{"", ""}));
    }
    {
        SCOPED_TRACE("getServices: null name and namespace");
        ZelScript::reset();
        ZelScript::returnNames("ISRAdapter.getServicesWithoutDoc", {"a"});
        ZelScript::returnNull("ISRService.getName");
        ZelScript::returnNull("ISRService.getNamespace");
        const std::vector<ZelISRService> services = adapter().getServices();
        ASSERT_EQ(services.size(), 1u);
        EXPECT_TRUE(services[0].iName.empty());
        EXPECT_TRUE(services[0].iNamespace.empty());
    }
    {
        SCOPED_TRACE("getService: null fields of a found service");
        ZelScript::reset();
        // The service really is in the store, so getService receives an object whose getters then
        // return null. That differs from finding no service: the result is true, and x, y and z
        // are overwritten with empty strings.
        adapter().createService(L"s", L"ns", L"<d/>");
        ZelScript::returnNull("ISRService.getName");
        ZelScript::returnNull("ISRService.getNamespace");
        ZelScript::returnNull("ISRService.getDocument");
        ZelISRService service(L"x", L"y", L"z");
        EXPECT_TRUE(adapter().getService(L"s", service));
        EXPECT_TRUE(service.iName.empty());
        EXPECT_TRUE(service.iNamespace.empty());
        EXPECT_TRUE(service.iDocument.empty());
    }
}

// The three tests answer what Java answers, whatever the store holds.
TEST_F(JvmAdapterTest, ExistenceTestsAnswerTheJavaBoolean) {
    for (const bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        ZelScript::reset();
        // The store is made to contradict the script: filled when Java is told to answer false,
        // left empty when it is told to answer true. An answer taken from the stored records would
        // be wrong in both passes.
        if (!answer) {
            oneBTD(adapter());
            onePolicy(adapter());
            oneService(adapter());
        }
        zeljvm::returnBoolean("ISRAdapter.btdExists", answer);
        zeljvm::returnBoolean("ISRAdapter.policyExists", answer);
        zeljvm::returnBoolean("ISRAdapter.serviceExists", answer);
        EXPECT_EQ(adapter().btdExists(L"b"), answer);
        EXPECT_EQ(adapter().policyExists(L"t", L"n"), answer);
        // The BTD type is routed to the BTD operation, so this answer comes from the btdExists
        // script and not from the policyExists one.
        EXPECT_EQ(adapter().policyExists(kBTDType, L"b"), answer);
        EXPECT_EQ(adapter().serviceExists(L"s", L"ns"), answer);
    }
}

}  // namespace
