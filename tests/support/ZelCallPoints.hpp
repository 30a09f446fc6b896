// The Java call points of the JVM-backed registry, for the suites that break them one by one
// (tests/faults, tests/jvm): every Java call of every operation and of construction, with the
// Script key that breaks it, the call label its failures carry, the faults it can be given, the
// store it runs against, how it is run, and what the operation has written to its out-parameters
// when the call fails. Also the faults themselves: how Script injects each one and the native
// exception each one raises under a label.
//
// Only the adapter's exported interface and the catalogue's table (constants in a header, through
// ZelScriptKeys.hpp) are used, and all of it is inline: the table is compiled into each suite
// against the registry library that suite links (the shipped shared library for tests/faults, the
// registry objects for tests/jvm).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "ZelISRAdapter.hpp"
#include "ZelISRService.hpp"
#include "ZelMessageNumbers.hpp"
#include "ZelScriptKeys.hpp"
#include "ZelTestJvm.hpp"
#include "ZelWstring.hpp"

namespace zelcall {

using Strings = std::vector<std::string>;

constexpr std::uint32_t kCallFailure = ZelMessageNumbers::iCallFailure;
constexpr std::uint32_t kFatalCallFailure = ZelMessageNumbers::iFatalCallFailure;
constexpr std::uint32_t kUnexpectedNull = ZelMessageNumbers::iUnexpectedNull;

// A known fault throws RzRecoverableException (or the scripted subclass of it) with this number,
// trace text and inserts; its message is "<trace text> [first, second]".
constexpr std::uint32_t kJavaNumber = 0x7A00F001;
constexpr const char* kJavaTrace = "scripted trace";
constexpr const char* kJavaMessage = "scripted trace [first, second]";
inline Strings javaInserts();  // {"first", "second"}
constexpr const char* kKnownClass = "com.quarn.broker.plugin.RzRecoverableException";
constexpr const char* kKnownSubclass = "zelisr.script.ScriptedRecoverableException";

// What a Java call can be made to do.
enum class Fault {
    Known,             // throw RzRecoverableException(kJavaNumber, kJavaTrace, "first", "second")
    KnownSubclass,     // the same from ScriptedRecoverableException, a subclass
    Runtime,           // throw RuntimeException("runtime failure")
    RuntimeNoMessage,  // throw RuntimeException() (no message)
    PlainRz,           // throw RzException(kJavaNumber, "plain failure"): not recoverable, not known
    Error,             // throw Error("error failure")
    Null,              // return null (for a listing: a null array)
    NullElement,       // a listing only: the normal array with the element at nullIndex set to null
};
inline const char* faultName(Fault fault);
inline bool isKnown(Fault fault);  // Known or KnownSubclass

// Sets the Script rule for the fault on key; with skip, the first `skip` matching calls run
// normally. A null element is put at nullIndex.
inline void inject(Fault fault, const std::string& key, int skip = 0, int nullIndex = 1);

// The class name and message of the Java throwable of a fault that throws, as the adapter reports
// them; empty for Null and NullElement.
struct JavaThrown {
    std::string javaClass;
    std::string message;
};
inline JavaThrown javaThrown(Fault fault);

// The inserts of the ordinary call failure under label.
inline Strings ordinaryInserts(const std::string& label, const std::string& javaClass,
                               const std::string& message);

// The native exception that a fault of a Java call under label raises (a known fault: the known
// exception itself, its number and inserts).
struct Outcome {
    bool fatal = false;
    std::uint32_t number = 0;
    Strings inserts = {};
};
inline Outcome outcomeOf(Fault fault, const std::string& label);

// ---- operations ----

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

using Prepare = std::function<void(ZelISRAdapter&)>;
using Run = std::function<void(ZelISRAdapter&, Outs&)>;
using Render = std::function<Strings(const Outs&)>;

struct Operation {
    const char* name;      // how the tests call it
    const char* function;  // the function that raises: a BTD operation for a policy of the BTD type
    Prepare prepare;       // the store it runs against (Script.reset() has emptied it)
    Run run;               // the call, with its arguments
    Render outs;           // the out-parameters and result it can write, as "name=value"
};

// ---- call points ----

// What a Java call hands back, which decides the faults it can be given and what a null does.
enum class Returns {
    NoObject,   // a constructor, or a void or primitive method: it cannot return null
    Tested,     // an object, tested for null: a null raises the unexpected null result
    AsItComes,  // an object, not tested for null: a null is used as it comes
    Listing,    // an array, tested for null, and so is every element taken from it
};

// One Java call of one operation.
struct CallPoint {
    const Operation* op;
    const char* key;    // the Script key of the Java call: key(method), from the catalogue's table
    const char* label;  // the call label its failures carry
    Returns returns;
    Strings failed;  // the out-parameters after a failure at this call
    // AsItComes: the out-parameters once the operation has completed with the null;
    // Listing: those after a failure at the null element.
    Strings special = {};
    // A call on each element of a listing: the index of the element whose call is broken (the
    // calls on the elements before it run normally).
    int element = 0;
    std::vector<Fault> faults = {};  // when not all that the call can be given
    int nullIndex = 1;               // the null element of a listing
    // Also given the rarer throwables (KnownSubclass, RuntimeNoMessage, PlainRz): a few calls
    // are, one of each kind (a constructor, calls on the adapter instance, a getter, a call on a
    // listed element, static calls).
    bool everyThrow = false;
};

// The faults the call point is given: point.faults, or those its return allows (with the rarer
// throwables when everyThrow is set).
inline std::vector<Fault> faultsOf(const CallPoint& point);
// False where the operation completes in spite of the fault: a null used as it comes.
inline bool raises(const CallPoint& point, Fault fault);
// "<operation>: <key>[ of element <n>]", for test traces.
inline std::string describe(const CallPoint& point);

// The call points by group. A call on each element of a short listing is two call points: broken
// at the first element and at the second.
inline std::vector<CallPoint> servicePoints();
inline std::vector<CallPoint> policyPoints();
inline std::vector<CallPoint> btdPoints();              // the BTD operations, called as such
inline std::vector<CallPoint> policyOfBTDTypePoints();  // policy operations of the BTD type
inline std::vector<CallPoint> settingsPoints();         // repository settings, migration, message flows
// A fault late in the walk of an array of 50 records, past the local frame's capacity.
inline std::vector<CallPoint> longListingPoints();
// All of the groups above, in that order.
inline const std::vector<CallPoint>& allPoints();

// The call point of allPoints() for that operation, key and element; a test failure and null
// when there is none.
inline const CallPoint* findPoint(const std::string& operation, const std::string& key, int element = 0);

// Construction's one Java call: ISRAdapter.getInstance, raising from the constructor. Its
// operation's run step asks isrAdapter for the broker "broker" and ignores the adapter passed in.
inline const CallPoint& constructionPoint();

// Stores of two records, used by the call points' preparation steps.
inline void twoServices(ZelISRAdapter& a);
inline void twoPolicies(ZelISRAdapter& a);
inline void twoBTDs(ZelISRAdapter& a);

// ---- the definitions: the faults ----

inline Strings javaInserts() {
    return {"first", "second"};
}

inline const char* faultName(Fault fault) {
    switch (fault) {
        case Fault::Known:
            return "known exception";
        case Fault::KnownSubclass:
            return "known subclass";
        case Fault::Runtime:
            return "RuntimeException";
        case Fault::RuntimeNoMessage:
            return "RuntimeException without message";
        case Fault::PlainRz:
            return "RzException that is not recoverable";
        case Fault::Error:
            return "Error";
        case Fault::Null:
            return "null";
        case Fault::NullElement:
            return "null element";
    }
    return "?";
}

inline bool isKnown(Fault fault) {
    return fault == Fault::Known || fault == Fault::KnownSubclass;
}

inline void inject(Fault fault, const std::string& key, int skip, int nullIndex) {
    switch (fault) {
        case Fault::Known:
            ZelScript::failKnown(key, kJavaNumber, kJavaTrace, javaInserts());
            break;
        case Fault::KnownSubclass:
            ZelScript::failKnownSubclass(key, kJavaNumber, kJavaTrace, javaInserts());
            break;
        case Fault::Runtime:
            ZelScript::failRuntime(key, std::string("runtime failure"));
            break;
        case Fault::RuntimeNoMessage:
            ZelScript::failRuntime(key, std::nullopt);
            break;
        case Fault::PlainRz:
            ZelScript::failRz(key, kJavaNumber, "plain failure");
            break;
        case Fault::Error:
            ZelScript::failError(key, "error failure");
            break;
        case Fault::Null:
            ZelScript::returnNull(key);
            break;
        case Fault::NullElement:
            ZelScript::nullElement(key, nullIndex);
            break;
    }
    if (skip > 0) ZelScript::skip(key, skip);
}

inline JavaThrown javaThrown(Fault fault) {
    switch (fault) {
        case Fault::Known:
            return {kKnownClass, kJavaMessage};
        case Fault::KnownSubclass:
            return {kKnownSubclass, kJavaMessage};
        case Fault::Runtime:
            return {"java.lang.RuntimeException", "runtime failure"};
        case Fault::RuntimeNoMessage:
            return {"java.lang.RuntimeException", ""};
        case Fault::PlainRz:
            return {"com.quarn.broker.plugin.RzException", "plain failure"};
        case Fault::Error:
            return {"java.lang.Error", "error failure"};
        case Fault::Null:
        case Fault::NullElement:
            break;
    }
    return {};
}

inline Strings ordinaryInserts(const std::string& label, const std::string& javaClass,
                               const std::string& message) {
    return {"Error Making JNI Call: " + label, label, javaClass, message};
}

inline Outcome outcomeOf(Fault fault, const std::string& label) {
    const JavaThrown thrown = javaThrown(fault);
    switch (fault) {
        case Fault::Known:
        case Fault::KnownSubclass:
            return {false, kJavaNumber, javaInserts()};
        case Fault::Error:
            return {true,
                    kFatalCallFailure,
                    {"Fatal Error Making JNI Call: " + label, label, thrown.javaClass, thrown.message}};
        case Fault::Null:
        case Fault::NullElement:
            return {false, kUnexpectedNull, {"Unexpected NULL returned from JNI Call in: " + label, label}};
        case Fault::Runtime:
        case Fault::RuntimeNoMessage:
        case Fault::PlainRz:
            break;
    }
    return {false, kCallFailure, ordinaryInserts(label, thrown.javaClass, thrown.message)};
}

// ---- operations ----

namespace detail {

using M = zel::JavaMethod;

inline const wchar_t* const kBTDType = L"BusinessTransactionDefinition";
inline const std::string kBTDUri = "/apiv1/business/businesstransactions/";

inline std::string show(const std::vector<ZelWstring>& values) {
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) text += (i == 0 ? "" : "|") + values[i].toUtf8();
    return text + "]";
}
inline std::string show(const ZelISRService& service) {
    return service.iName.toUtf8() + "/" + service.iNamespace.toUtf8() + "/" + service.iDocument.toUtf8();
}
inline std::string show(const std::vector<ZelISRService>& services) {
    std::string text = "[";
    for (std::size_t i = 0; i < services.size(); ++i) text += (i == 0 ? "" : "|") + show(services[i]);
    return text + "]";
}
inline std::string show(bool value) {
    return value ? "true" : "false";
}

inline void nothing(ZelISRAdapter&) {}

inline Strings outNone(const Outs&) {
    return {};
}
inline Strings outResult(const Outs& o) {
    return {"result=" + o.result};
}
inline Strings outUri(const Outs& o) {
    return {"uri=" + o.uri.toUtf8()};
}
inline Strings outContentAndUri(const Outs& o) {
    return {"content=" + o.content.toUtf8(), "uri=" + o.uri.toUtf8()};
}
inline Strings outResultAndNames(const Outs& o) {
    return {"result=" + o.result, "names=" + o.names.toUtf8()};
}
inline Strings outUris(const Outs& o) {
    return {"uris=" + show(o.uris)};
}
inline Strings outResultAndService(const Outs& o) {
    return {"result=" + o.result, "service=" + show(o.service)};
}

// ---- services ----
inline const Operation kCreateService{"createService", "ZelISRAdapterImpl::createService", nothing,
                                      [](ZelISRAdapter& a, Outs&) { a.createService(L"s3", L"ns", L"<f/>"); },
                                      outNone};
inline const Operation kGetServices{"getServices", "ZelISRAdapterImpl::getServices", twoServices,
                                    [](ZelISRAdapter& a, Outs& o) { o.result = show(a.getServices()); },
                                    outResult};
inline const Operation kGetService{
    "getService", "ZelISRAdapterImpl::getService", twoServices,
    [](ZelISRAdapter& a, Outs& o) { o.result = show(a.getService(L"s1", o.service)); }, outResultAndService};
inline const Operation kServiceExists{
    "serviceExists", "ZelISRAdapterImpl::serviceExists", twoServices,
    [](ZelISRAdapter& a, Outs& o) { o.result = show(a.serviceExists(L"s1", L"ns")); }, outResult};
inline const Operation kDeleteService{"deleteService", "ZelISRAdapterImpl::deleteService", twoServices,
                                      [](ZelISRAdapter& a, Outs&) { a.deleteService(L"s1"); }, outNone};

// ---- policies ----
inline const Operation kCreatePolicy{
    "createPolicy", "ZelISRAdapterImpl::createPolicy", nothing,
    [](ZelISRAdapter& a, Outs& o) { a.createPolicy(L"t", L"p3", L"<c/>", o.uri); }, outUri};
inline const Operation kUpdatePolicy{
    "updatePolicy", "ZelISRAdapterImpl::updatePolicy", twoPolicies,
    [](ZelISRAdapter& a, Outs& o) { a.updatePolicy(L"t", L"p1", L"<u/>", o.uri); }, outUri};
inline const Operation kPolicyExists{
    "policyExists", "ZelISRAdapterImpl::policyExists", twoPolicies,
    [](ZelISRAdapter& a, Outs& o) { o.result = show(a.policyExists(L"t", L"p1")); }, outResult};
inline const Operation kGetPolicy{
    "getPolicy", "ZelISRAdapterImpl::getPolicy", twoPolicies,
    [](ZelISRAdapter& a, Outs& o) { a.getPolicy(L"t", L"p1", o.content, o.uri); }, outContentAndUri};
inline const Operation kDeletePolicy{"deletePolicy", "ZelISRAdapterImpl::deletePolicy", twoPolicies,
                                     [](ZelISRAdapter& a, Outs&) { a.deletePolicy(L"t", L"p1"); }, outNone};
inline const Operation kGetPolicyNames{
    "getPolicyNames", "ZelISRAdapterImpl::getPolicyNames", twoPolicies,
    [](ZelISRAdapter& a, Outs& o) { o.result = show(a.getPolicyNames(L"t", o.names)); }, outResultAndNames};

// ---- business transaction definitions, called as such ----
inline const Operation kCreateBTD{"createBTD", "ZelISRAdapterImpl::createBTD", nothing,
                                  [](ZelISRAdapter& a, Outs& o) { a.createBTD(L"b3", L"c3", o.uri); },
                                  outUri};
inline const Operation kUpdateBTD{"updateBTD", "ZelISRAdapterImpl::updateBTD", twoBTDs,
                                  [](ZelISRAdapter& a, Outs& o) { a.updateBTD(L"b1", L"c9", o.uri); },
                                  outUri};
inline const Operation kBtdExists{"btdExists", "ZelISRAdapterImpl::btdExists", twoBTDs,
                                  [](ZelISRAdapter& a, Outs& o) { o.result = show(a.btdExists(L"b1")); },
                                  outResult};
inline const Operation kGetBTD{"getBTD", "ZelISRAdapterImpl::getBTD", twoBTDs,
                               [](ZelISRAdapter& a, Outs& o) { a.getBTD(L"b1", o.content, o.uri); },
                               outContentAndUri};
inline const Operation kDeleteBTD{"deleteBTD", "ZelISRAdapterImpl::deleteBTD", twoBTDs,
                                  [](ZelISRAdapter& a, Outs&) { a.deleteBTD(L"b1"); }, outNone};
inline const Operation kListBTDs{"listBTDs", "ZelISRAdapterImpl::listBTDs", twoBTDs,
                                 [](ZelISRAdapter& a, Outs& o) { a.listBTDs(o.uris); }, outUris};
inline const Operation kGetBTDNames{
    "getBTDNames", "ZelISRAdapterImpl::getBTDNames", twoBTDs,
    [](ZelISRAdapter& a, Outs& o) { o.result = show(a.getBTDNames(o.names)); }, outResultAndNames};

// ---- policy operations of the BTD type: they fail as the BTD operation they hand over to ----
inline const Operation kCreatePolicyOfBTD{
    "createPolicy of the BTD type", "ZelISRAdapterImpl::createBTD", nothing,
    [](ZelISRAdapter& a, Outs& o) { a.createPolicy(kBTDType, L"b3", L"c3", o.uri); }, outUri};
inline const Operation kUpdatePolicyOfBTD{
    "updatePolicy of the BTD type", "ZelISRAdapterImpl::updateBTD", twoBTDs,
    [](ZelISRAdapter& a, Outs& o) { a.updatePolicy(kBTDType, L"b1", L"c9", o.uri); }, outUri};
inline const Operation kPolicyExistsOfBTD{
    "policyExists of the BTD type", "ZelISRAdapterImpl::btdExists", twoBTDs,
    [](ZelISRAdapter& a, Outs& o) { o.result = show(a.policyExists(kBTDType, L"b1")); }, outResult};
inline const Operation kGetPolicyOfBTD{
    "getPolicy of the BTD type", "ZelISRAdapterImpl::getBTD", twoBTDs,
    [](ZelISRAdapter& a, Outs& o) { a.getPolicy(kBTDType, L"b1", o.content, o.uri); }, outContentAndUri};
inline const Operation kDeletePolicyOfBTD{
    "deletePolicy of the BTD type", "ZelISRAdapterImpl::deleteBTD", twoBTDs,
    [](ZelISRAdapter& a, Outs&) { a.deletePolicy(kBTDType, L"b1"); }, outNone};
inline const Operation kGetPolicyNamesOfBTD{
    "getPolicyNames of the BTD type", "ZelISRAdapterImpl::getBTDNames", twoBTDs,
    [](ZelISRAdapter& a, Outs& o) { o.result = show(a.getPolicyNames(kBTDType, o.names)); },
    outResultAndNames};

// ---- repository settings, migration, message flows ----
inline const Operation kSetRepositoryDetails{
    "setRepositoryDetails", "ZelISRAdapterImpl::setRepositoryDetails", nothing,
    [](ZelISRAdapter& a, Outs&) { a.setRepositoryDetails(L"a", L"b", L"c", true, L"d", L"e", -1); }, outNone};
inline const Operation kMigrate{"migratePoliciesFromISR", "ZelISRAdapterImpl::migratePoliciesFromISR",
                                nothing, [](ZelISRAdapter& a, Outs&) { a.migratePoliciesFromISR(); },
                                outNone};
inline const Operation kStopMessageFlow{
    "stopMessageFlow", "ZelISRAdapterImpl::stopMessageFlow", nothing,
    [](ZelISRAdapter& a, Outs&) { a.stopMessageFlow(L"1", L"2", L"3", L"4"); }, outNone};

// ---- construction ----
inline const Operation kConstruction{"construction", "ZelISRAdapterImpl::ZelISRAdapterImpl", nothing,
                                     [](ZelISRAdapter&, Outs&) { ZelISRAdapter::isrAdapter(L"broker"); },
                                     outNone};

inline const char* const kCreateBTDLabel = "method_com_quarn_broker_isr_ISRAdapter_createBTD";
inline const char* const kUpdateBTDLabel = "method_com_quarn_broker_isr_ISRAdapter_updateBTD";
inline const char* const kGetBTDsLabel = "method_com_quarn_broker_isr_ISRAdapter_getBTDs";
inline const char* const kBTDGetUriLabel = "method_com_quarn_broker_isr_BTDDocument_getUri";
inline const char* const kBTDGetNameLabel = "method_com_quarn_broker_isr_BTDDocument_getName";
inline const char* const kServiceGetNameLabel = "method_com_quarn_broker_isr_ISRService_getName";
inline const char* const kServiceGetNamespaceLabel = "method_com_quarn_broker_isr_ISRSerivce_getNamespace";
inline const char* const kPolicyGetNameLabel = "method_com_quarn_broker_isr_ISRPolicy_getName";

inline CallPoint every(CallPoint point) {
    point.everyThrow = true;
    return point;
}

inline void append(std::vector<CallPoint>& rows, const std::vector<CallPoint>& more) {
    rows.insert(rows.end(), more.begin(), more.end());
}

}  // namespace detail

inline void twoServices(ZelISRAdapter& a) {
    a.createService(L"s1", L"ns", L"<d/>");
    a.createService(L"s2", L"ns", L"<e/>");
}

inline void twoPolicies(ZelISRAdapter& a) {
    ZelWstring uri;
    a.createPolicy(L"t", L"p1", L"<a/>", uri);
    a.createPolicy(L"t", L"p2", L"<b/>", uri);
}

inline void twoBTDs(ZelISRAdapter& a) {
    ZelWstring uri;
    a.createBTD(L"b1", L"c1", uri);
    a.createBTD(L"b2", L"c2", uri);
}

inline std::vector<Fault> faultsOf(const CallPoint& point) {
    if (!point.faults.empty()) return point.faults;
    std::vector<Fault> faults = {Fault::Known, Fault::Runtime, Fault::Error};
    if (point.everyThrow) {
        faults = {Fault::Known,   Fault::KnownSubclass, Fault::Runtime, Fault::RuntimeNoMessage,
                  Fault::PlainRz, Fault::Error};
    }
    if (point.returns != Returns::NoObject) faults.push_back(Fault::Null);
    if (point.returns == Returns::Listing) faults.push_back(Fault::NullElement);
    return faults;
}

inline bool raises(const CallPoint& point, Fault fault) {
    return !(fault == Fault::Null && point.returns == Returns::AsItComes);
}

inline std::string describe(const CallPoint& point) {
    return std::string(point.op->name) + ": " + point.key +
           (point.element > 0 ? " of element " + std::to_string(point.element) : "");
}

inline std::vector<CallPoint> servicePoints() {
    using namespace detail;
    const Strings untouched = {"result=-", "service=name-in/ns-in/doc-in"};
    return {
        every({&kCreateService, key(M::ISRService_init3), "NewObject", Returns::NoObject, {}}),
        {&kCreateService,
         key(M::ISRAdapter_createService),
         "method_com_quarn_broker_isr_ISRAdapter_createService",
         Returns::NoObject,
         {}},
        {&kGetServices,
         key(M::ISRAdapter_getServicesWithoutDoc),
         "method_com_quarn_broker_isr_ISRAdapter_getServicesWithoutDoc",
         Returns::Listing,
         {"result=-"},
         {"result=-"}},
        // Once a rule fires it holds for every later call: a null from the broken element on.
        {&kGetServices,
         key(M::ISRService_getName),
         kServiceGetNameLabel,
         Returns::AsItComes,
         {"result=-"},
         {"result=[/ns/|/ns/]"}},
        {&kGetServices,
         key(M::ISRService_getName),
         kServiceGetNameLabel,
         Returns::AsItComes,
         {"result=-"},
         {"result=[s1/ns/|/ns/]"},
         1},
        {&kGetServices,
         key(M::ISRService_getNamespace),
         kServiceGetNamespaceLabel,
         Returns::AsItComes,
         {"result=-"},
         {"result=[s1//|s2//]"}},
        {&kGetServices,
         key(M::ISRService_getNamespace),
         kServiceGetNamespaceLabel,
         Returns::AsItComes,
         {"result=-"},
         {"result=[s1/ns/|s2//]"},
         1},
        {&kGetService,
         key(M::ISRAdapter_getService),
         "method_com_quarn_broker_isr_ISRAdapter_getService",
         Returns::AsItComes,
         untouched,
         {"result=false", "service=name-in/ns-in/doc-in"}},
        {&kGetService,
         key(M::ISRService_getName),
         kServiceGetNameLabel,
         Returns::AsItComes,
         untouched,
         {"result=true", "service=/ns/<d/>"}},
        {&kGetService,
         key(M::ISRService_getNamespace),
         kServiceGetNamespaceLabel,
         Returns::AsItComes,
         untouched,
         {"result=true", "service=s1//<d/>"}},
        {&kGetService,
         key(M::ISRService_getDocument),
         "method_com_quarn_broker_isr_ISRService_getDocument",
         Returns::AsItComes,
         untouched,
         {"result=true", "service=s1/ns/"}},
        {&kServiceExists, key(M::ISRService_init2), "NewObject", Returns::NoObject, {"result=-"}},
        {&kServiceExists,
         key(M::ISRAdapter_serviceExists),
         "method_com_quarn_broker_isr_ISRAdapter_serviceExists",
         Returns::NoObject,
         {"result=-"}},
        {&kDeleteService,
         key(M::ISRAdapter_deleteService),
         "method_com_quarn_broker_isr_ISRAdapter_deleteService",
         Returns::NoObject,
         {}},
    };
}

inline std::vector<CallPoint> policyPoints() {
    using namespace detail;
    const Strings oldUri = {"uri=uri-in"};
    const Strings neither = {"content=content-in", "uri=uri-in"};
    std::vector<CallPoint> rows;
    for (const auto& [op, adapterKey, label] : {std::tuple{&kCreatePolicy, key(M::ISRAdapter_createPolicy),
                                                           "PolicyRespositoryManager_createPolicy"},
                                                std::tuple{&kUpdatePolicy, key(M::ISRAdapter_updatePolicy),
                                                           "PolicyRespositoryManager_updatePolicy"}}) {
        rows.push_back({op, key(M::ISRPolicy_init), "NewObject", Returns::NoObject, oldUri});
        rows.push_back(
            {op, key(M::ISRPolicy_validateContent), "ISRPolicy_validateContent", Returns::NoObject, oldUri});
        rows.push_back({op, adapterKey, label, Returns::NoObject, oldUri});
        // getUri has no label of its own: it fails under the adapter call's.
        rows.push_back({op, key(M::ISRPolicy_getUri), label, Returns::Tested, oldUri});
    }
    append(rows, {
                     {&kPolicyExists, key(M::ISRPolicy_init), "NewObject", Returns::NoObject, {"result=-"}},
                     {&kPolicyExists,
                      key(M::ISRAdapter_policyExists),
                      "PolicyRespositoryManager_policyExists",
                      Returns::NoObject,
                      {"result=-"}},
                     {&kGetPolicy, key(M::ISRPolicy_init), "NewObject", Returns::NoObject, neither},
                     {&kGetPolicy, key(M::ISRAdapter_getPolicy), "PolicyRespositoryManager_getPolicy",
                      Returns::NoObject, neither},
                     every({&kGetPolicy, key(M::ISRPolicy_getUri), "PolicyRespositoryManager_getPolicy",
                            Returns::Tested, neither}),
                     {&kGetPolicy,
                      key(M::ISRPolicy_getDocument),
                      "PolicyRespositoryManager_getPolicy",
                      Returns::Tested,
                      {"content=content-in", "uri=/apiv1/policy/t/p1"}},
                     {&kDeletePolicy, key(M::ISRPolicy_init), "NewObject", Returns::NoObject, {}},
                     {&kDeletePolicy,
                      key(M::ISRAdapter_deletePolicy),
                      "PolicyRespositoryManager_deletePolicy",
                      Returns::NoObject,
                      {}},
                     {&kGetPolicyNames,
                      key(M::ISRAdapter_getPolicyNames),
                      "PolicyRespositoryManager_getPolicyNames",
                      Returns::Tested,
                      {"result=-", "names=names-in"}},
                     // names holds the names that getPolicyNames returned before the listing.
                     {&kGetPolicyNames,
                      key(M::ISRAdapter_getPoliciesWithoutDoc),
                      "method_com_quarn_broker_isr_ISRAdapter_getPoliciesWithoutDoc",
                      Returns::Listing,
                      {"result=-", "names=p1 p2"},
                      {"result=-", "names=p1 p2"}},
                     {&kGetPolicyNames,
                      key(M::ISRPolicy_getName),
                      kPolicyGetNameLabel,
                      Returns::AsItComes,
                      {"result=-", "names=p1 p2"},
                      {"result=[|]", "names=p1 p2"}},
                     {&kGetPolicyNames,
                      key(M::ISRPolicy_getName),
                      kPolicyGetNameLabel,
                      Returns::AsItComes,
                      {"result=-", "names=p1 p2"},
                      {"result=[p1|]", "names=p1 p2"},
                      1},
                 });
    return rows;
}

namespace detail {

// The BTD operations that a policy operation of the BTD type hands over to.
struct BTDOperations {
    const Operation* create;
    const Operation* update;
    const Operation* exists;
    const Operation* get;
    const Operation* remove;
    const Operation* names;
};

inline std::vector<CallPoint> btdRows(const BTDOperations& ops) {
    const Strings oldUri = {"uri=uri-in"};
    const Strings neither = {"content=content-in", "uri=uri-in"};
    std::vector<CallPoint> rows;
    rows.push_back({ops.create, key(M::BTDDocument_init), "NewObject", Returns::NoObject, oldUri});
    rows.push_back(
        every({ops.create, key(M::ISRAdapter_createBTD), kCreateBTDLabel, Returns::NoObject, oldUri}));
    rows.push_back({ops.create, key(M::BTDDocument_getUri), kBTDGetUriLabel, Returns::Tested, oldUri});
    rows.push_back({ops.update, key(M::BTDDocument_init), "NewObject", Returns::NoObject, oldUri});
    rows.push_back({ops.update, key(M::ISRAdapter_updateBTD), kUpdateBTDLabel, Returns::NoObject, oldUri});
    rows.push_back({ops.update, key(M::BTDDocument_getUri), kBTDGetUriLabel, Returns::Tested, oldUri});
    append(rows, {
                     every({ops.exists,
                            key(M::ISRAdapter_btdExists),
                            "PolicyRespositoryManager_btdExists",
                            Returns::NoObject,
                            {"result=-"}}),
                     {ops.get, key(M::BTDDocument_init), "NewObject", Returns::NoObject, neither},
                     {ops.get, key(M::ISRAdapter_getBTD), "method_com_quarn_broker_isr_ISRAdapter_getBTD",
                      Returns::NoObject, neither},
                     {ops.get, key(M::BTDDocument_getUri), kBTDGetUriLabel, Returns::Tested, neither},
                     {ops.get,
                      key(M::BTDDocument_getContent),
                      "method_com_quarn_broker_isr_BTDDocument_getContent",
                      Returns::Tested,
                      {"content=content-in", "uri=" + kBTDUri + "b1"}},
                     {ops.remove,
                      key(M::ISRAdapter_deleteBTD),
                      "method_com_quarn_broker_isr_ISRAdapter_deleteBTD",
                      Returns::NoObject,
                      {}},
                     // names is cleared once getBTDs has passed, and holds the names joined so far.
                     {ops.names,
                      key(M::ISRAdapter_getBTDs),
                      kGetBTDsLabel,
                      Returns::Listing,
                      {"result=-", "names=names-in"},
                      {"result=-", "names=b1"}},
                     every({ops.names,
                            key(M::BTDDocument_getName),
                            kBTDGetNameLabel,
                            Returns::Tested,
                            {"result=-", "names="}}),
                     {ops.names,
                      key(M::BTDDocument_getName),
                      kBTDGetNameLabel,
                      Returns::Tested,
                      {"result=-", "names=b1"},
                      {},
                      1},
                 });
    return rows;
}

}  // namespace detail

inline std::vector<CallPoint> btdPoints() {
    using namespace detail;
    std::vector<CallPoint> rows =
        btdRows({&kCreateBTD, &kUpdateBTD, &kBtdExists, &kGetBTD, &kDeleteBTD, &kGetBTDNames});
    // listBTDs appends: what it appended before the failure stays in the caller's vector.
    append(rows,
           {
               {&kListBTDs,
                key(M::ISRAdapter_getBTDs),
                kGetBTDsLabel,
                Returns::Listing,
                {"uris=[kept]"},
                {"uris=[kept|" + kBTDUri + "b1]"}},
               {&kListBTDs, key(M::BTDDocument_getUri), kBTDGetUriLabel, Returns::Tested, {"uris=[kept]"}},
               {&kListBTDs,
                key(M::BTDDocument_getUri),
                kBTDGetUriLabel,
                Returns::Tested,
                {"uris=[kept|" + kBTDUri + "b1]"},
                {},
                1},
           });
    return rows;
}

inline std::vector<CallPoint> policyOfBTDTypePoints() {
    using namespace detail;
    return btdRows({&kCreatePolicyOfBTD, &kUpdatePolicyOfBTD, &kPolicyExistsOfBTD, &kGetPolicyOfBTD,
                    &kDeletePolicyOfBTD, &kGetPolicyNamesOfBTD});
}

inline std::vector<CallPoint> settingsPoints() {
    using namespace detail;
    return {
        {&kSetRepositoryDetails,
         key(M::ISRAdapter_setRepositoryDetails),
         "ISRAdapter_setRepositoryDetails",
         Returns::NoObject,
         {}},
        every({&kMigrate, key(M::ISRMigration_getInstance), "ISRMigration_getInstance", Returns::Tested, {}}),
        {&kMigrate,
         key(M::ISRMigration_migrateISR),
         "method_com_quarn_broker_isr_migration_ISRMigration_migrateISR",
         Returns::NoObject,
         {}},
        every({&kStopMessageFlow,
               key(M::MessageFlowProxy_stopMessageFlow),
               "MessageFlowProxy_stopMessageFlow",
               Returns::NoObject,
               {}}),
    };
}

// ---- long listings ----

namespace detail {

inline constexpr int kListed = 50;  // records listed
inline constexpr int kLate = 40;    // the element whose call fails, or that is null

inline std::string nameAt(int index) {
    return (index < 10 ? "n0" : "n") + std::to_string(index);
}
// f(name) of the records before `count`, joined by separator.
inline std::string joined(int count, const std::function<std::string(const std::string&)>& f,
                          const char* separator) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i == 0 ? "" : separator) + f(nameAt(i));
    return text;
}
inline std::string same(const std::string& name) {
    return name;
}
inline std::string uriOf(const std::string& name) {
    return kBTDUri + name;
}
// Once a rule fires it holds for every later call: from the late element on, a null is returned.
inline bool late(const std::string& name) {
    return name >= nameAt(kLate);
}
inline std::string policyNameOf(const std::string& name) {
    return late(name) ? "" : name;
}
inline std::string serviceNamedOf(const std::string& name) {
    return (late(name) ? "" : name) + "/ns/";
}
inline std::string serviceSpacedOf(const std::string& name) {
    return name + (late(name) ? "//" : "/ns/");
}

inline void manyServices(ZelISRAdapter& a) {
    for (int i = 0; i < kListed; ++i) a.createService(ZelWstring::fromUtf8(nameAt(i)), L"ns", L"<d/>");
}
inline void manyPolicies(ZelISRAdapter& a) {
    ZelWstring uri;
    for (int i = 0; i < kListed; ++i) a.createPolicy(L"t", ZelWstring::fromUtf8(nameAt(i)), L"<a/>", uri);
}
inline void manyBTDs(ZelISRAdapter& a) {
    ZelWstring uri;
    for (int i = 0; i < kListed; ++i) a.createBTD(ZelWstring::fromUtf8(nameAt(i)), L"c", uri);
}

inline const Operation kGetManyServices{"getServices of 50", "ZelISRAdapterImpl::getServices", manyServices,
                                        kGetServices.run, outResult};
inline const Operation kGetManyPolicyNames{"getPolicyNames of 50", "ZelISRAdapterImpl::getPolicyNames",
                                           manyPolicies, kGetPolicyNames.run, outResultAndNames};
inline const Operation kListManyBTDs{"listBTDs of 50", "ZelISRAdapterImpl::listBTDs", manyBTDs, kListBTDs.run,
                                     outUris};
inline const Operation kGetManyBTDNames{"getBTDNames of 50", "ZelISRAdapterImpl::getBTDNames", manyBTDs,
                                        kGetBTDNames.run, outResultAndNames};

}  // namespace detail

inline std::vector<CallPoint> longListingPoints() {
    using namespace detail;
    const std::string allNames = joined(kListed, same, " ");
    const std::string earlyNames = joined(kLate, same, " ");
    const std::string earlyUris = "uris=[kept|" + joined(kLate, uriOf, "|") + "]";
    const std::string blankNames = "result=[" + joined(kListed, serviceNamedOf, "|") + "]";
    const std::string blankNamespaces = "result=[" + joined(kListed, serviceSpacedOf, "|") + "]";
    const std::string policies = "result=[" + joined(kListed, policyNameOf, "|") + "]";
    const std::vector<Fault> nullElement = {Fault::NullElement};
    return {
        {&kGetManyServices,
         key(M::ISRAdapter_getServicesWithoutDoc),
         "method_com_quarn_broker_isr_ISRAdapter_getServicesWithoutDoc",
         Returns::Listing,
         {},
         {"result=-"},
         0,
         nullElement,
         kLate},
        {&kGetManyServices,
         key(M::ISRService_getName),
         kServiceGetNameLabel,
         Returns::AsItComes,
         {"result=-"},
         {blankNames},
         kLate},
        {&kGetManyServices,
         key(M::ISRService_getNamespace),
         kServiceGetNamespaceLabel,
         Returns::AsItComes,
         {"result=-"},
         {blankNamespaces},
         kLate},
        {&kGetManyPolicyNames,
         key(M::ISRAdapter_getPoliciesWithoutDoc),
         "method_com_quarn_broker_isr_ISRAdapter_getPoliciesWithoutDoc",
         Returns::Listing,
         {},
         {"result=-", "names=" + allNames},
         0,
         nullElement,
         kLate},
        {&kGetManyPolicyNames,
         key(M::ISRPolicy_getName),
         kPolicyGetNameLabel,
         Returns::AsItComes,
         {"result=-", "names=" + allNames},
         {policies, "names=" + allNames},
         kLate},
        {&kListManyBTDs,
         key(M::ISRAdapter_getBTDs),
         kGetBTDsLabel,
         Returns::Listing,
         {},
         {earlyUris},
         0,
         nullElement,
         kLate},
        {&kListManyBTDs,
         key(M::BTDDocument_getUri),
         kBTDGetUriLabel,
         Returns::Tested,
         {earlyUris},
         {},
         kLate},
        {&kGetManyBTDNames,
         key(M::ISRAdapter_getBTDs),
         kGetBTDsLabel,
         Returns::Listing,
         {},
         {"result=-", "names=" + earlyNames},
         0,
         nullElement,
         kLate},
        {&kGetManyBTDNames,
         key(M::BTDDocument_getName),
         kBTDGetNameLabel,
         Returns::Tested,
         {"result=-", "names=" + earlyNames},
         {},
         kLate},
    };
}

inline const std::vector<CallPoint>& allPoints() {
    using namespace detail;
    static const std::vector<CallPoint> points = [] {
        std::vector<CallPoint> rows;
        for (const auto& group : {servicePoints(), policyPoints(), btdPoints(), policyOfBTDTypePoints(),
                                  settingsPoints(), longListingPoints()}) {
            append(rows, group);
        }
        return rows;
    }();
    return points;
}

inline const CallPoint* findPoint(const std::string& operation, const std::string& key, int element) {
    for (const CallPoint& point : allPoints()) {
        if (point.op->name == operation && point.key == key && point.element == element) return &point;
    }
    ADD_FAILURE() << "no call point " << operation << ": " << key << " of element " << element;
    return nullptr;
}

inline const CallPoint& constructionPoint() {
    using namespace detail;
    static const CallPoint point{
        &kConstruction, key(M::ISRAdapter_getInstance), "ISRAdapter_getInstance", Returns::Tested, {}};
    return point;
}

}  // namespace zelcall
