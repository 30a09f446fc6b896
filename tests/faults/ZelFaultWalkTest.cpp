// The fault walk: every Java call of every operation of the JVM-backed registry is made, in turn,
// to throw a known exception, a RuntimeException and an Error, and (where it returns an object)
// to return null; each listing call also returns an array holding a null element. For each, the
// native exception that leaves the operation, the out-parameters as the operation has written
// them up to that call, and the adapter still serving the next call.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "ZelCaptureSink.hpp"
#include "ZelFaultSupport.hpp"
#include "ZelISRService.hpp"

namespace {

using zelfault::Fault;
using zelfault::FaultTest;
using zelfault::Strings;

const wchar_t* const kBTDType = L"BusinessTransactionDefinition";
const std::string kBTDUri = "/apiv1/business/businesstransactions/";

// The out-parameters and result of one operation call. They start with values that no operation
// writes, so that what an operation has written shows; result is set only when it returns.
struct Outs {
    ZelWstring uri{L"uri-in"};
    ZelWstring content{L"content-in"};
    ZelWstring names{L"names-in"};
    std::vector<ZelWstring> uris{ZelWstring(L"kept")};
    ZelISRService service{L"name-in", L"ns-in", L"doc-in"};
    std::string result = "-";
};

std::string show(const std::vector<ZelWstring>& values) {
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) text += (i == 0 ? "" : "|") + values[i].toUtf8();
    return text + "]";
}
std::string show(const ZelISRService& service) {
    return service.iName.toUtf8() + "/" + service.iNamespace.toUtf8() + "/" + service.iDocument.toUtf8();
}
std::string show(const std::vector<ZelISRService>& services) {
    std::string text = "[";
    for (std::size_t i = 0; i < services.size(); ++i) text += (i == 0 ? "" : "|") + show(services[i]);
    return text + "]";
}
std::string show(bool value) {
    return value ? "true" : "false";
}

using Prepare = std::function<void(ZelISRAdapter&)>;
using Run = std::function<void(ZelISRAdapter&, Outs&)>;
using Render = std::function<Strings(const Outs&)>;

struct Operation {
    const char* name;      // how the test calls it
    const char* function;  // the function that raises: a BTD operation for a policy of the BTD type
    Prepare prepare;       // the store it runs against (Script.reset() has emptied it)
    Run run;
    Render outs;  // the out-parameters and result it can write
};

void nothing(ZelISRAdapter&) {}
void twoServices(ZelISRAdapter& a) {
    a.createService(L"s1", L"ns", L"<d/>");
    a.createService(L"s2", L"ns", L"<e/>");
}
void twoPolicies(ZelISRAdapter& a) {
    ZelWstring uri;
    a.createPolicy(L"t", L"p1", L"<a/>", uri);
    a.createPolicy(L"t", L"p2", L"<b/>", uri);
}
void twoBTDs(ZelISRAdapter& a) {
    ZelWstring uri;
    a.createBTD(L"b1", L"c1", uri);
    a.createBTD(L"b2", L"c2", uri);
}

Strings outNone(const Outs&) {
    return {};
}
Strings outResult(const Outs& o) {
    return {"result=" + o.result};
}
Strings outUri(const Outs& o) {
    return {"uri=" + o.uri.toUtf8()};
}
Strings outContentAndUri(const Outs& o) {
    return {"content=" + o.content.toUtf8(), "uri=" + o.uri.toUtf8()};
}
Strings outResultAndNames(const Outs& o) {
    return {"result=" + o.result, "names=" + o.names.toUtf8()};
}
Strings outUris(const Outs& o) {
    return {"uris=" + show(o.uris)};
}
Strings outResultAndService(const Outs& o) {
    return {"result=" + o.result, "service=" + show(o.service)};
}

// ---- services ----
const Operation kCreateService{"createService", "ZelISRAdapterImpl::createService", nothing,
                               [](ZelISRAdapter& a, Outs&) { a.createService(L"s3", L"ns", L"<f/>"); },
                               outNone};
const Operation kGetServices{"getServices", "ZelISRAdapterImpl::getServices", twoServices,
                             [](ZelISRAdapter& a, Outs& o) { o.result = show(a.getServices()); }, outResult};
const Operation kGetService{
    "getService", "ZelISRAdapterImpl::getService", twoServices,
    [](ZelISRAdapter& a, Outs& o) { o.result = show(a.getService(L"s1", o.service)); }, outResultAndService};
const Operation kServiceExists{
    "serviceExists", "ZelISRAdapterImpl::serviceExists", twoServices,
    [](ZelISRAdapter& a, Outs& o) { o.result = show(a.serviceExists(L"s1", L"ns")); }, outResult};
const Operation kDeleteService{"deleteService", "ZelISRAdapterImpl::deleteService", twoServices,
                               [](ZelISRAdapter& a, Outs&) { a.deleteService(L"s1"); }, outNone};

// ---- policies ----
const Operation kCreatePolicy{"createPolicy", "ZelISRAdapterImpl::createPolicy", nothing,
                              [](ZelISRAdapter& a, Outs& o) { a.createPolicy(L"t", L"p3", L"<c/>", o.uri); },
                              outUri};
const Operation kUpdatePolicy{"updatePolicy", "ZelISRAdapterImpl::updatePolicy", twoPolicies,
                              [](ZelISRAdapter& a, Outs& o) { a.updatePolicy(L"t", L"p1", L"<u/>", o.uri); },
                              outUri};
const Operation kPolicyExists{"policyExists", "ZelISRAdapterImpl::policyExists", twoPolicies,
                              [](ZelISRAdapter& a, Outs& o) { o.result = show(a.policyExists(L"t", L"p1")); },
                              outResult};
const Operation kGetPolicy{"getPolicy", "ZelISRAdapterImpl::getPolicy", twoPolicies,
                           [](ZelISRAdapter& a, Outs& o) { a.getPolicy(L"t", L"p1", o.content, o.uri); },
                           outContentAndUri};
const Operation kDeletePolicy{"deletePolicy", "ZelISRAdapterImpl::deletePolicy", twoPolicies,
                              [](ZelISRAdapter& a, Outs&) { a.deletePolicy(L"t", L"p1"); }, outNone};
const Operation kGetPolicyNames{
    "getPolicyNames", "ZelISRAdapterImpl::getPolicyNames", twoPolicies,
    [](ZelISRAdapter& a, Outs& o) { o.result = show(a.getPolicyNames(L"t", o.names)); }, outResultAndNames};

// ---- business transaction definitions, called as such ----
const Operation kCreateBTD{"createBTD", "ZelISRAdapterImpl::createBTD", nothing,
                           [](ZelISRAdapter& a, Outs& o) { a.createBTD(L"b3", L"c3", o.uri); }, outUri};
const Operation kUpdateBTD{"updateBTD", "ZelISRAdapterImpl::updateBTD", twoBTDs,
                           [](ZelISRAdapter& a, Outs& o) { a.updateBTD(L"b1", L"c9", o.uri); }, outUri};
const Operation kBtdExists{"btdExists", "ZelISRAdapterImpl::btdExists", twoBTDs,
                           [](ZelISRAdapter& a, Outs& o) { o.result = show(a.btdExists(L"b1")); }, outResult};
const Operation kGetBTD{"getBTD", "ZelISRAdapterImpl::getBTD", twoBTDs,
                        [](ZelISRAdapter& a, Outs& o) { a.getBTD(L"b1", o.content, o.uri); },
                        outContentAndUri};
const Operation kDeleteBTD{"deleteBTD", "ZelISRAdapterImpl::deleteBTD", twoBTDs,
                           [](ZelISRAdapter& a, Outs&) { a.deleteBTD(L"b1"); }, outNone};
const Operation kListBTDs{"listBTDs", "ZelISRAdapterImpl::listBTDs", twoBTDs,
                          [](ZelISRAdapter& a, Outs& o) { a.listBTDs(o.uris); }, outUris};
const Operation kGetBTDNames{"getBTDNames", "ZelISRAdapterImpl::getBTDNames", twoBTDs,
                             [](ZelISRAdapter& a, Outs& o) { o.result = show(a.getBTDNames(o.names)); },
                             outResultAndNames};

// ---- policy operations of the BTD type: they fail as the BTD operation they hand over to ----
const Operation kCreatePolicyOfBTD{
    "createPolicy of the BTD type", "ZelISRAdapterImpl::createBTD", nothing,
    [](ZelISRAdapter& a, Outs& o) { a.createPolicy(kBTDType, L"b3", L"c3", o.uri); }, outUri};
const Operation kUpdatePolicyOfBTD{
    "updatePolicy of the BTD type", "ZelISRAdapterImpl::updateBTD", twoBTDs,
    [](ZelISRAdapter& a, Outs& o) { a.updatePolicy(kBTDType, L"b1", L"c9", o.uri); }, outUri};
const Operation kPolicyExistsOfBTD{
    "policyExists of the BTD type", "ZelISRAdapterImpl::btdExists", twoBTDs,
    [](ZelISRAdapter& a, Outs& o) { o.result = show(a.policyExists(kBTDType, L"b1")); }, outResult};
const Operation kGetPolicyOfBTD{
    "getPolicy of the BTD type", "ZelISRAdapterImpl::getBTD", twoBTDs,
    [](ZelISRAdapter& a, Outs& o) { a.getPolicy(kBTDType, L"b1", o.content, o.uri); }, outContentAndUri};
const Operation kDeletePolicyOfBTD{"deletePolicy of the BTD type", "ZelISRAdapterImpl::deleteBTD", twoBTDs,
                                   [](ZelISRAdapter& a, Outs&) { a.deletePolicy(kBTDType, L"b1"); }, outNone};
const Operation kGetPolicyNamesOfBTD{
    "getPolicyNames of the BTD type", "ZelISRAdapterImpl::getBTDNames", twoBTDs,
    [](ZelISRAdapter& a, Outs& o) { o.result = show(a.getPolicyNames(kBTDType, o.names)); },
    outResultAndNames};

// ---- repository settings, migration, message flows ----
const Operation kSetRepositoryDetails{
    "setRepositoryDetails", "ZelISRAdapterImpl::setRepositoryDetails", nothing,
    [](ZelISRAdapter& a, Outs&) { a.setRepositoryDetails(L"a", L"b", L"c", true, L"d", L"e", -1); }, outNone};
const Operation kMigrate{"migratePoliciesFromISR", "ZelISRAdapterImpl::migratePoliciesFromISR", nothing,
                         [](ZelISRAdapter& a, Outs&) { a.migratePoliciesFromISR(); }, outNone};
const Operation kStopMessageFlow{"stopMessageFlow", "ZelISRAdapterImpl::stopMessageFlow", nothing,
                                 [](ZelISRAdapter& a, Outs&) { a.stopMessageFlow(L"1", L"2", L"3", L"4"); },
                                 outNone};

// What a Java call hands back, which decides the faults it can be given and what a null does.
enum class Returns {
    NoObject,   // a constructor, or a void or primitive method: it cannot return null
    Tested,     // an object, tested for null: a null raises the unexpected null result
    AsItComes,  // an object, not tested for null: a null is used as it comes
    Listing,    // an array, tested for null, and so is every element taken from it
};

std::vector<Fault> faultsOf(Returns returns) {
    switch (returns) {
        case Returns::NoObject:
            return {Fault::Known, Fault::Runtime, Fault::Error};
        case Returns::Tested:
        case Returns::AsItComes:
            return {Fault::Known, Fault::Runtime, Fault::Error, Fault::Null};
        case Returns::Listing:
            return {Fault::Known, Fault::Runtime, Fault::Error, Fault::Null, Fault::NullElement};
    }
    return {};
}

// One Java call of one operation.
struct Row {
    const Operation* op;
    const char* key;    // the Script key of the Java call
    const char* label;  // the call label its failures carry
    Returns returns;
    Strings failed;  // the out-parameters after a failure at this call
    // AsItComes: the out-parameters once the operation has completed with the null;
    // Listing: those after a failure at the null element.
    Strings special = {};
    // A call on each element of a listing: the index of the element whose call is broken (the
    // calls on the elements before it run normally).
    int skip = 0;
    std::vector<Fault> faults = {};  // when not all that the call can be given
    int nullIndex = 1;               // the null element of a listing
};

const char* const kCreateBTDLabel = "method_com_quarn_broker_isr_ISRAdapter_createBTD";
const char* const kUpdateBTDLabel = "method_com_quarn_broker_isr_ISRAdapter_updateBTD";
const char* const kGetBTDsLabel = "method_com_quarn_broker_isr_ISRAdapter_getBTDs";
const char* const kBTDGetUriLabel = "method_com_quarn_broker_isr_BTDDocument_getUri";

std::vector<Row> serviceRows() {
    const Strings untouched = {"result=-", "service=name-in/ns-in/doc-in"};
    return {
        {&kCreateService, "ISRService.<init>", "NewObject", Returns::NoObject, {}},
        {&kCreateService,
         "ISRAdapter.createService",
         "method_com_quarn_broker_isr_ISRAdapter_createService",
         Returns::NoObject,
         {}},
        {&kGetServices,
         "ISRAdapter.getServicesWithoutDoc",
         "method_com_quarn_broker_isr_ISRAdapter_getServicesWithoutDoc",
         Returns::Listing,
         {"result=-"},
         {"result=-"}},
        {&kGetServices,
         "ISRService.getName",
         "method_com_quarn_broker_isr_ISRService_getName",
         Returns::AsItComes,
         {"result=-"},
         {"result=[s1/ns/|/ns/]"},
         1},
        {&kGetServices,
         "ISRService.getNamespace",
         "method_com_quarn_broker_isr_ISRSerivce_getNamespace",
         Returns::AsItComes,
         {"result=-"},
         {"result=[s1/ns/|s2//]"},
         1},
        {&kGetService,
         "ISRAdapter.getService",
         "method_com_quarn_broker_isr_ISRAdapter_getService",
         Returns::AsItComes,
         untouched,
         {"result=false", "service=name-in/ns-in/doc-in"}},
        {&kGetService,
         "ISRService.getName",
         "method_com_quarn_broker_isr_ISRService_getName",
         Returns::AsItComes,
         untouched,
         {"result=true", "service=/ns/<d/>"}},
        {&kGetService,
         "ISRService.getNamespace",
         "method_com_quarn_broker_isr_ISRSerivce_getNamespace",
         Returns::AsItComes,
         untouched,
         {"result=true", "service=s1//<d/>"}},
        {&kGetService,
         "ISRService.getDocument",
         "method_com_quarn_broker_isr_ISRService_getDocument",
         Returns::AsItComes,
         untouched,
         {"result=true", "service=s1/ns/"}},
        {&kServiceExists, "ISRService.<init>", "NewObject", Returns::NoObject, {"result=-"}},
        {&kServiceExists,
         "ISRAdapter.serviceExists",
         "method_com_quarn_broker_isr_ISRAdapter_serviceExists",
         Returns::NoObject,
         {"result=-"}},
        {&kDeleteService,
         "ISRAdapter.deleteService",
         "method_com_quarn_broker_isr_ISRAdapter_deleteService",
         Returns::NoObject,
         {}},
    };
}

std::vector<Row> policyRows() {
    const Strings oldUri = {"uri=uri-in"};
    const Strings neither = {"content=content-in", "uri=uri-in"};
    std::vector<Row> rows;
    for (const auto& [op, key, label] :
         {std::tuple{&kCreatePolicy, "ISRAdapter.createPolicy", "PolicyRespositoryManager_createPolicy"},
          std::tuple{&kUpdatePolicy, "ISRAdapter.updatePolicy", "PolicyRespositoryManager_updatePolicy"}}) {
        rows.push_back({op, "ISRPolicy.<init>", "NewObject", Returns::NoObject, oldUri});
        rows.push_back(
            {op, "ISRPolicy.validateContent", "ISRPolicy_validateContent", Returns::NoObject, oldUri});
        rows.push_back({op, key, label, Returns::NoObject, oldUri});
        // getUri has no label of its own: it fails under the adapter call's.
        rows.push_back({op, "ISRPolicy.getUri", label, Returns::Tested, oldUri});
    }
    const std::vector<Row> more = {
        {&kPolicyExists, "ISRPolicy.<init>", "NewObject", Returns::NoObject, {"result=-"}},
        {&kPolicyExists,
         "ISRAdapter.policyExists",
         "PolicyRespositoryManager_policyExists",
         Returns::NoObject,
         {"result=-"}},
        {&kGetPolicy, "ISRPolicy.<init>", "NewObject", Returns::NoObject, neither},
        {&kGetPolicy, "ISRAdapter.getPolicy", "PolicyRespositoryManager_getPolicy", Returns::NoObject,
         neither},
        {&kGetPolicy, "ISRPolicy.getUri", "PolicyRespositoryManager_getPolicy", Returns::Tested, neither},
        {&kGetPolicy,
         "ISRPolicy.getDocument",
         "PolicyRespositoryManager_getPolicy",
         Returns::Tested,
         {"content=content-in", "uri=/apiv1/policy/t/p1"}},
        {&kDeletePolicy, "ISRPolicy.<init>", "NewObject", Returns::NoObject, {}},
        {&kDeletePolicy,
         "ISRAdapter.deletePolicy",
         "PolicyRespositoryManager_deletePolicy",
         Returns::NoObject,
         {}},
        {&kGetPolicyNames,
         "ISRAdapter.getPolicyNames",
         "PolicyRespositoryManager_getPolicyNames",
         Returns::Tested,
         {"result=-", "names=names-in"}},
        {&kGetPolicyNames,
         "ISRAdapter.getPoliciesWithoutDoc",
         "method_com_quarn_broker_isr_ISRAdapter_getPoliciesWithoutDoc",
         Returns::Listing,
         {"result=-", "names=p1 p2"},
         {"result=-", "names=p1 p2"}},
        {&kGetPolicyNames,
         "ISRPolicy.getName",
         "method_com_quarn_broker_isr_ISRPolicy_getName",
         Returns::AsItComes,
         {"result=-", "names=p1 p2"},
         {"result=[p1|]", "names=p1 p2"},
         1},
    };
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

// The BTD operations that a policy operation of the BTD type hands over to.
struct BTDOperations {
    const Operation* create;
    const Operation* update;
    const Operation* exists;
    const Operation* get;
    const Operation* remove;
    const Operation* names;
};

std::vector<Row> btdRows(const BTDOperations& ops) {
    const Strings oldUri = {"uri=uri-in"};
    const Strings neither = {"content=content-in", "uri=uri-in"};
    std::vector<Row> rows;
    for (const auto& [op, key, label] : {std::tuple{ops.create, "ISRAdapter.createBTD", kCreateBTDLabel},
                                         std::tuple{ops.update, "ISRAdapter.updateBTD", kUpdateBTDLabel}}) {
        rows.push_back({op, "BTDDocument.<init>", "NewObject", Returns::NoObject, oldUri});
        rows.push_back({op, key, label, Returns::NoObject, oldUri});
        rows.push_back({op, "BTDDocument.getUri", kBTDGetUriLabel, Returns::Tested, oldUri});
    }
    const std::vector<Row> more = {
        {ops.exists,
         "ISRAdapter.btdExists",
         "PolicyRespositoryManager_btdExists",
         Returns::NoObject,
         {"result=-"}},
        {ops.get, "BTDDocument.<init>", "NewObject", Returns::NoObject, neither},
        {ops.get, "ISRAdapter.getBTD", "method_com_quarn_broker_isr_ISRAdapter_getBTD", Returns::NoObject,
         neither},
        {ops.get, "BTDDocument.getUri", kBTDGetUriLabel, Returns::Tested, neither},
        {ops.get,
         "BTDDocument.getContent",
         "method_com_quarn_broker_isr_BTDDocument_getContent",
         Returns::Tested,
         {"content=content-in", "uri=" + kBTDUri + "b1"}},
        {ops.remove,
         "ISRAdapter.deleteBTD",
         "method_com_quarn_broker_isr_ISRAdapter_deleteBTD",
         Returns::NoObject,
         {}},
        // names is cleared once getBTDs has passed, and holds the names joined so far.
        {ops.names,
         "ISRAdapter.getBTDs",
         kGetBTDsLabel,
         Returns::Listing,
         {"result=-", "names=names-in"},
         {"result=-", "names=b1"}},
        {ops.names,
         "BTDDocument.getName",
         "method_com_quarn_broker_isr_BTDDocument_getName",
         Returns::Tested,
         {"result=-", "names=b1"},
         {},
         1},
    };
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

std::vector<Row> directBTDRows() {
    std::vector<Row> rows =
        btdRows({&kCreateBTD, &kUpdateBTD, &kBtdExists, &kGetBTD, &kDeleteBTD, &kGetBTDNames});
    // listBTDs appends: what it appended before the failure stays in the caller's vector.
    const std::vector<Row> listing = {
        {&kListBTDs,
         "ISRAdapter.getBTDs",
         kGetBTDsLabel,
         Returns::Listing,
         {"uris=[kept]"},
         {"uris=[kept|" + kBTDUri + "b1]"}},
        {&kListBTDs,
         "BTDDocument.getUri",
         kBTDGetUriLabel,
         Returns::Tested,
         {"uris=[kept|" + kBTDUri + "b1]"},
         {},
         1},
    };
    rows.insert(rows.end(), listing.begin(), listing.end());
    return rows;
}

std::vector<Row> policyOfBTDTypeRows() {
    return btdRows({&kCreatePolicyOfBTD, &kUpdatePolicyOfBTD, &kPolicyExistsOfBTD, &kGetPolicyOfBTD,
                    &kDeletePolicyOfBTD, &kGetPolicyNamesOfBTD});
}

std::vector<Row> settingsRows() {
    return {
        {&kSetRepositoryDetails,
         "ISRAdapter.setRepositoryDetails",
         "ISRAdapter_setRepositoryDetails",
         Returns::NoObject,
         {}},
        {&kMigrate, "ISRMigration.getInstance", "ISRMigration_getInstance", Returns::Tested, {}},
        {&kMigrate,
         "ISRMigration.migrateISR",
         "method_com_quarn_broker_isr_migration_ISRMigration_migrateISR",
         Returns::NoObject,
         {}},
        {&kStopMessageFlow,
         "MessageFlowProxy.stopMessageFlow",
         "MessageFlowProxy_stopMessageFlow",
         Returns::NoObject,
         {}},
    };
}

// ---- long listings: a fault late in the walk of the array, past the local frame's capacity ----

constexpr int kListed = 50;  // records listed
constexpr int kLate = 40;    // the element whose call fails, or that is null

std::string nameAt(int index) {
    return (index < 10 ? "n0" : "n") + std::to_string(index);
}
// f(name) of the records before `count`, joined by separator.
std::string joined(int count, const std::function<std::string(const std::string&)>& f,
                   const char* separator) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i == 0 ? "" : separator) + f(nameAt(i));
    return text;
}
std::string same(const std::string& name) {
    return name;
}
std::string uriOf(const std::string& name) {
    return kBTDUri + name;
}
// Once a rule fires it holds for every later call: from the late element on, a null is returned.
bool late(const std::string& name) {
    return name >= nameAt(kLate);
}
std::string policyNameOf(const std::string& name) {
    return late(name) ? "" : name;
}
std::string serviceNamedOf(const std::string& name) {
    return (late(name) ? "" : name) + "/ns/";
}
std::string serviceSpacedOf(const std::string& name) {
    return name + (late(name) ? "//" : "/ns/");
}

void manyServices(ZelISRAdapter& a) {
    for (int i = 0; i < kListed; ++i) a.createService(ZelWstring::fromUtf8(nameAt(i)), L"ns", L"<d/>");
}
void manyPolicies(ZelISRAdapter& a) {
    ZelWstring uri;
    for (int i = 0; i < kListed; ++i) a.createPolicy(L"t", ZelWstring::fromUtf8(nameAt(i)), L"<a/>", uri);
}
void manyBTDs(ZelISRAdapter& a) {
    ZelWstring uri;
    for (int i = 0; i < kListed; ++i) a.createBTD(ZelWstring::fromUtf8(nameAt(i)), L"c", uri);
}

const Operation kGetManyServices{"getServices of 50", "ZelISRAdapterImpl::getServices", manyServices,
                                 kGetServices.run, outResult};
const Operation kGetManyPolicyNames{"getPolicyNames of 50", "ZelISRAdapterImpl::getPolicyNames", manyPolicies,
                                    kGetPolicyNames.run, outResultAndNames};
const Operation kListManyBTDs{"listBTDs of 50", "ZelISRAdapterImpl::listBTDs", manyBTDs, kListBTDs.run,
                              outUris};
const Operation kGetManyBTDNames{"getBTDNames of 50", "ZelISRAdapterImpl::getBTDNames", manyBTDs,
                                 kGetBTDNames.run, outResultAndNames};

std::vector<Row> longListingRows() {
    const std::string allNames = joined(kListed, same, " ");
    const std::string earlyNames = joined(kLate, same, " ");
    const std::string earlyUris = "uris=[kept|" + joined(kLate, uriOf, "|") + "]";
    const std::string blankNames = "result=[" + joined(kListed, serviceNamedOf, "|") + "]";
    const std::string blankNamespaces = "result=[" + joined(kListed, serviceSpacedOf, "|") + "]";
    const std::string policies = "result=[" + joined(kListed, policyNameOf, "|") + "]";
    const std::vector<Fault> nullElement = {Fault::NullElement};
    return {
        {&kGetManyServices,
         "ISRAdapter.getServicesWithoutDoc",
         "method_com_quarn_broker_isr_ISRAdapter_getServicesWithoutDoc",
         Returns::Listing,
         {},
         {"result=-"},
         0,
         nullElement,
         kLate},
        {&kGetManyServices,
         "ISRService.getName",
         "method_com_quarn_broker_isr_ISRService_getName",
         Returns::AsItComes,
         {"result=-"},
         {blankNames},
         kLate},
        {&kGetManyServices,
         "ISRService.getNamespace",
         "method_com_quarn_broker_isr_ISRSerivce_getNamespace",
         Returns::AsItComes,
         {"result=-"},
         {blankNamespaces},
         kLate},
        {&kGetManyPolicyNames,
         "ISRAdapter.getPoliciesWithoutDoc",
         "method_com_quarn_broker_isr_ISRAdapter_getPoliciesWithoutDoc",
         Returns::Listing,
         {},
         {"result=-", "names=" + allNames},
         0,
         nullElement,
         kLate},
        {&kGetManyPolicyNames,
         "ISRPolicy.getName",
         "method_com_quarn_broker_isr_ISRPolicy_getName",
         Returns::AsItComes,
         {"result=-", "names=" + allNames},
         {policies, "names=" + allNames},
         kLate},
        {&kListManyBTDs,
         "ISRAdapter.getBTDs",
         kGetBTDsLabel,
         Returns::Listing,
         {},
         {earlyUris},
         0,
         nullElement,
         kLate},
        {&kListManyBTDs, "BTDDocument.getUri", kBTDGetUriLabel, Returns::Tested, {earlyUris}, {}, kLate},
        {&kGetManyBTDNames,
         "ISRAdapter.getBTDs",
         kGetBTDsLabel,
         Returns::Listing,
         {},
         {"result=-", "names=" + earlyNames},
         0,
         nullElement,
         kLate},
        {&kGetManyBTDNames,
         "BTDDocument.getName",
         "method_com_quarn_broker_isr_BTDDocument_getName",
         Returns::Tested,
         {"result=-", "names=" + earlyNames},
         {},
         kLate},
    };
}

// One fault of one row at one trace level: what leaves the operation, what it wrote, and the
// adapter afterwards.
void walk(ZelISRAdapter& adapter, const Row& row, Fault fault, int level) {
    SCOPED_TRACE(std::string(row.op->name) + ": " + row.key +
                 (row.skip > 0 ? " of element " + std::to_string(row.skip) : "") + ", " +
                 zelfault::faultName(fault) + ", level " + std::to_string(level));
    ZelScript::reset();
    row.op->prepare(adapter);
    zelfault::inject(fault, row.key, row.skip, row.nullIndex);
    Outs outs;
    if (fault == Fault::Null && row.returns == Returns::AsItComes) {
        ZelCaptureSink sink(level);
        EXPECT_NO_THROW(row.op->run(adapter, outs));
        EXPECT_EQ(row.op->outs(outs), row.special);
    } else {
        ZelCaptureSink sink(level);
        const auto raised = zelfault::raisedBy([&] { row.op->run(adapter, outs); });
        const std::vector<ZelLogRecord> records = sink.records();
        // The operation's trace id is the one its debug entry record handed back.
        const ZelTraceId traceId = zelfault::traceIdOf(records, ZelLogKind::DebugEntry, row.op->function);
        if (level >= 4) {
            EXPECT_NE(traceId, 0u) << "no debug entry record of " << row.op->function;
            EXPECT_EQ(zelfault::traceIdOf(records, ZelLogKind::DebugExit, row.op->function), 0u)
                << "a debug exit record after the failure";
        } else {
            EXPECT_TRUE(records.empty()) << records.size() << " records below the trace level";
        }
        if (raised) {
            zelfault::expectRaised(*raised, zelfault::expectedFor(fault, row.label), row.op->function,
                                   traceId, row.label);
        }
        EXPECT_EQ(row.op->outs(outs), fault == Fault::NullElement ? row.special : row.failed);
    }
    zelfault::expectAdapterStillWorks(adapter);
}

void walkAll(ZelISRAdapter& adapter, const std::vector<Row>& rows, int level) {
    for (const Row& row : rows) {
        for (const Fault fault : row.faults.empty() ? faultsOf(row.returns) : row.faults) {
            walk(adapter, row, fault, level);
        }
    }
}

TEST_F(FaultTest, EveryJavaCallOfTheServiceOperations) {
    walkAll(adapter(), serviceRows(), 4);
}

TEST_F(FaultTest, EveryJavaCallOfThePolicyOperations) {
    walkAll(adapter(), policyRows(), 4);
}

TEST_F(FaultTest, EveryJavaCallOfTheBTDOperations) {
    walkAll(adapter(), directBTDRows(), 4);
}

TEST_F(FaultTest, EveryJavaCallOfThePolicyOperationsOfTheBTDType) {
    walkAll(adapter(), policyOfBTDTypeRows(), 4);
}

TEST_F(FaultTest, EveryJavaCallOfSettingsMigrationAndMessageFlows) {
    walkAll(adapter(), settingsRows(), 4);
}

// Under -Xcheck:jni, local references left behind element by element would be reported here.
TEST_F(FaultTest, AFaultLateInALongListing) {
    walkAll(adapter(), longListingRows(), 4);
}

// Below the trace level the same faults raise the same exceptions with trace id 0, and nothing
// is written.
TEST_F(FaultTest, BelowTheTraceLevelTheDetailsCarryTraceIdZero) {
    std::vector<Row> rows;
    for (const Row& row : policyRows()) {
        if (row.op == &kGetPolicy) rows.push_back(row);
    }
    ASSERT_FALSE(rows.empty());
    walkAll(adapter(), rows, 2);
}

}  // namespace
