/*
 * Carries out registry operations by calling Java over JNI, in the main on the adapter object held
 * in iJavaAdapter from construction to destruction. An operation runs as a lambda inside
 * zel::counted: it opens a trace, builds a JavaCall on that trace, turns string arguments into
 * Java strings, calls Java and copies the answer back to native strings. The trace must be
 * declared before the JavaCall that uses it, and so outlives it. Policy operations hand one
 * special type over to the BTD operations. Output arguments are written after the calls that
 * supply them, so a failure can leave them unchanged or partly updated.
 */
#include "ZelISRAdapterImpl.hpp"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <utility>

#include "ZelException.hpp"
#include "ZelLog.hpp"
#include "ZelMessageNumbers.hpp"
#include "ZelNameList.hpp"
#include "ZelOperationStats.hpp"
#include "ZelOperationTrace.hpp"
#include "ZelTrace.hpp"
#include "jni/ZelJniReturn.hpp"
#include "jvm/ZelISRAdapterJniManager.hpp"
#include "jvm/ZelJavaCall.hpp"
#include "jvm/ZelSettingsMask.hpp"

using zel::JavaCall;
using zel::JavaClass;
using zel::JavaMethod;
using zel::JavaTrace;
using zel::Null;

namespace {

// The destructor's error records give this as their source file, next to the line.
constexpr const char* kRaiseFile = zel::kOperationRaiseFile;
using ZelMessageNumbers::iCallFailure;
using ZelMessageNumbers::iFatalCallFailure;

// The policy operations compare their type with this text before they make a Java call. A match
// goes to the matching BTD operation; other types take the policy path.
constexpr const wchar_t* kBTDType = L"BusinessTransactionDefinition";

// Counts the construction as failed when it unwinds.
struct ConstructionFailureCount {
    // Taken when the guard is built, so only a failure that starts later is counted. An adapter
    // built while another exception is unwinding starts with 1: leaving normally finds 1 again and
    // counts nothing, while a failure finds 2.
    int iUncaught = std::uncaught_exceptions();
    ConstructionFailureCount() = default;
    // A copy would count the same failure a second time when it is destroyed.
    ConstructionFailureCount(const ConstructionFailureCount&) = delete;
    ConstructionFailureCount& operator=(const ConstructionFailureCount&) = delete;
    ~ConstructionFailureCount() {
        if (std::uncaught_exceptions() > iUncaught) zel::noteJvmConstruction(true);
    }
};

// Call labels shared by several operations. The labels are the system's own texts, spelling
// included ("ISRSerivce", "PolicyRespositoryManager"): hosts and their log analysis match them,
// so they are never corrected.
constexpr const char* kGetBTDs = "method_com_quarn_broker_isr_ISRAdapter_getBTDs";
// Shared by writeBTD, getBTD and listBTDs, so a failing getUri is reported under one text from all
// three.
constexpr const char* kBTDGetUri = "method_com_quarn_broker_isr_BTDDocument_getUri";
constexpr const char* kServiceGetName = "method_com_quarn_broker_isr_ISRService_getName";
constexpr const char* kServiceGetNamespace = "method_com_quarn_broker_isr_ISRSerivce_getNamespace";

}  // namespace

// ---- lifetime ----

ZelISRAdapterImpl::ZelISRAdapterImpl(const ZelWstring& brokerName)
    : ZelNamedLogSource(ZelWstring(L"ZelISRAdapterImpl")), iBrokerName(brokerName) {
    // Noted with false before anything in the body can fail. If the body then unwinds, the guard
    // below makes a second call with true, so such a construction is noted twice.
    zel::noteJvmConstruction(false);
    // Declared before the trace and the JavaCall, so it also sees a failure while either of them
    // is being built.
    const ConstructionFailureCount failureCount;
    // The log-source form keeps a pointer to this object and reads it again for the exit record.
    // The base class part is complete by now, so *this can already serve as the source.
    const zel::LifecycleTrace trace(*this, "ZelISRAdapterImpl::ZelISRAdapterImpl");
    JavaCall call(trace);
    jobject instance = call.callStaticObject("ISRAdapter_getInstance", Null::Tested, JavaClass::ISRAdapter,
                                             JavaMethod::ISRAdapter_getInstance);
    // A JNI local reference is valid only in its own thread and frame, while later operations need
    // the adapter from other calls, so a global reference is kept. If a step above throws, the
    // destructor below does not run, and no reference has been stored yet.
    iJavaAdapter = call.globalRef(instance);
}

// Gives the global reference back and logs a JNI failure instead of raising it. A destructor is
// noexcept by default, so an exception that got out would end the process.
ZelISRAdapterImpl::~ZelISRAdapterImpl() {
    // Runs first, while the Java adapter is still held.
    clearRegistration();
    // Stands outside the try block because the handler also needs its function name and trace id.
    // Below level 3 no entry record is written, the id stays 0, and the error records carry that
    // 0.
    const zel::LifecycleTrace trace("ZelISRAdapterImpl::~ZelISRAdapterImpl");
    try {
        // A JNIEnv belongs to one thread, and the destroying thread need not be the constructing
        // one, so the environment is obtained here and not stored in the object.
        const ZelJVM::Environment environment;
        JNIEnv* env = environment.get();
        // Declared after the environment, so the frame is closed while the environment still
        // exists.
        const zel::LocalFrame frame(env, zel::kFrameCapacity);
        // With no reference held there is nothing to delete and no outcome to check.
        if (iJavaAdapter) {
            iJavaAdapter.reset(env);
            ZelJniReturn checker(env, zel::catalogue(), false);
            // The exception test comes first and is made whatever the filter says; the filter
            // decides only whether the record is written. A negative filter suppresses even this
            // error record.
            if (checker.exceptionThrown() &&
                ZelLog::iEffectiveLogFilter.load(std::memory_order_relaxed) >= 0) {
                // Read once, so that the message number and the text below agree on how severe the
                // failure is.
                const bool fatal = checker.fatal();
                ZelLog::ErrorItem(kRaiseFile, __LINE__, trace.function(), ZelLog::iDefaultLogSource,
                                  fatal ? iFatalCallFailure : iCallFailure, trace.id())
                    << (fatal ? "Fatal Error Making JNI Call: DeleteGlobalRef"
                              : "Error Making JNI Call: DeleteGlobalRef")
                    << checker.firstText() << checker.secondText();
            }
        }
    } catch (const std::exception& failure) {
        // Destruction always completes; a thread that cannot reach the JVM leaves the reference.
        ZelLog::ErrorItem(kRaiseFile, __LINE__, trace.function(), ZelLog::iDefaultLogSource, iCallFailure,
                          trace.id())
            << "Error Making JNI Call: DeleteGlobalRef" << failure.what();
    }
}

// ---- services ----

void ZelISRAdapterImpl::createService(const ZelWstring& name, const ZelWstring& nameSpace,
                                      const ZelWstring& document) {
    return zel::counted(ZelISRRegistry::JvmBacked, ZelISROperation::createService, [&] {
        JavaTrace trace("ZelISRAdapterImpl::createService", name, nameSpace, document);
        JavaCall call(trace);
        jstring n = call.java(name);
        jstring ns = call.java(nameSpace);
        jstring d = call.java(document);
        // The adapter takes one service object, not three strings. A failure while building it
        // leaves before createService is called, so the adapter never sees a half-made service.
        jobject service = call.newObject(JavaClass::ISRService, JavaMethod::ISRService_init3, n, ns, d);
        call.callVoid("method_com_quarn_broker_isr_ISRAdapter_createService", iJavaAdapter.get(),
                      JavaMethod::ISRAdapter_createService, service);
    });
}

// Lists services by name and namespace. The Java call used here leaves the documents out, so each
// entry gets an empty document; getService fetches the document of a single service.
std::vector<ZelISRService> ZelISRAdapterImpl::getServices() {
    return zel::counted(ZelISRRegistry::JvmBacked, ZelISROperation::getServices, [&] {
        // Used for the array call and for fetching each element, so a failure of either is
        // reported under the list call's label.
        static constexpr const char* kList = "method_com_quarn_broker_isr_ISRAdapter_getServicesWithoutDoc";
        JavaTrace trace("ZelISRAdapterImpl::getServices");
        JavaCall call(trace);
        auto array = call.callObject<jobjectArray>(kList, Null::Tested, iJavaAdapter.get(),
                                                   JavaMethod::ISRAdapter_getServicesWithoutDoc);
        const jsize count = call.length(array);
        std::vector<ZelISRService> services;
        // jsize is signed: a negative length cast to size_t would ask for an enormous reservation.
        // It reserves nothing instead, and the loop below then makes no pass.
        services.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
        for (jsize index = 0; index < count; ++index) {
            // Held for one pass only, so the references of a long list do not pile up in the JNI
            // frame.
            const zel::LocalRef element = call.element(kList, array, index);
            ZelWstring name = call.elementString(kServiceGetName, Null::Allowed, element.get(),
                                                 JavaMethod::ISRService_getName);
            // Traced before the string is moved into the vector; after the move its content could
            // no longer be relied on.
            trace.trace("serviceName=", name);
            ZelWstring nameSpace = call.elementString(kServiceGetNamespace, Null::Allowed, element.get(),
                                                      JavaMethod::ISRService_getNamespace);
            trace.trace("serviceNamespace=", nameSpace);
            services.emplace_back(std::move(name), std::move(nameSpace), ZelWstring());
        }
        return services;
    });
}

// Looks a service up by name alone. The argument service is assigned in one step after all three
// strings have been read, so it keeps its old value when the name is not found or when a call
// fails.
bool ZelISRAdapterImpl::getService(const ZelWstring& name, ZelISRService& service) {
    return zel::counted(ZelISRRegistry::JvmBacked, ZelISROperation::getService, [&] {
        JavaTrace trace("ZelISRAdapterImpl::getService", name);
        JavaCall call(trace);
        jstring n = call.java(name);
        jobject found = call.callObject("method_com_quarn_broker_isr_ISRAdapter_getService", Null::Allowed,
                                        iJavaAdapter.get(), JavaMethod::ISRAdapter_getService, n);
        // A null answer is the normal result for an unknown name, not a failure, which is why the
        // call above allows it.
        if (found == nullptr) {
            // This picks the text overload, so the exit record carries a word here, where
            // serviceExists gives it a bool.
            trace.result("false");
            return false;
        }
        // writeDebugTrace is called directly and not through trace.trace, which tests the level
        // itself, so the test has to be made here.
        if (JavaTrace::enabled()) ZelLog::writeDebugTrace(trace.function(), "got service", trace.id());

        const ZelWstring serviceName = call.native(
            call.callObject<jstring>(kServiceGetName, Null::Allowed, found, JavaMethod::ISRService_getName));
        trace.trace("serviceName=", serviceName);
        const ZelWstring serviceNamespace = call.native(call.callObject<jstring>(
            kServiceGetNamespace, Null::Allowed, found, JavaMethod::ISRService_getNamespace));
        trace.trace("serviceNamespace=", serviceNamespace);
        const ZelWstring document =
            call.native(call.callObject<jstring>("method_com_quarn_broker_isr_ISRService_getDocument",
                                                 Null::Allowed, found, JavaMethod::ISRService_getDocument));
        trace.trace("serviceContent=", document);
        service = ZelISRService(serviceName, serviceNamespace, document);
        trace.result("true");
        return true;
    });
}

bool ZelISRAdapterImpl::serviceExists(const ZelWstring& name, const ZelWstring& nameSpace) {
    return zel::counted(ZelISRRegistry::JvmBacked, ZelISROperation::serviceExists, [&] {
        JavaTrace trace("ZelISRAdapterImpl::serviceExists", name, nameSpace);
        JavaCall call(trace);
        jstring n = call.java(name);
        jstring ns = call.java(nameSpace);
        // The question is put with a service object built from name and namespace by the
        // two-string constructor, so no document is needed. getService and deleteService, by
        // contrast, go by name only.
        jobject service = call.newObject(JavaClass::ISRService, JavaMethod::ISRService_init2, n, ns);
        const bool exists =
            call.callBoolean("method_com_quarn_broker_isr_ISRAdapter_serviceExists", iJavaAdapter.get(),
                             JavaMethod::ISRAdapter_serviceExists, service);
        trace.result(exists);
        return exists;
    });
}

void ZelISRAdapterImpl::deleteService(const ZelWstring& name) {
    return zel::counted(ZelISRRegistry::JvmBacked, ZelISROperation::deleteService, [&] {
        JavaTrace trace("ZelISRAdapterImpl::deleteService", name);
        JavaCall call(trace);
        jstring n = call.java(name);
        // There is no existence test before the call: what an unknown name leads to is decided on
        // the Java side, and a failure comes back as an exception.
        call.callVoid("method_com_quarn_broker_isr_ISRAdapter_deleteService", iJavaAdapter.get(),
                      JavaMethod::ISRAdapter_deleteService, n);
    });
}

// ---- policies ----

namespace {

// createPolicy and updatePolicy: build the policy, let it validate its content, hand it to the
// Java adapter instance and read back its URI.
void writePolicy(const JavaTrace& trace, jobject javaAdapter, JavaMethod adapterMethod, const char* label,
                 const ZelWstring& type, const ZelWstring& name, const ZelWstring& content, ZelWstring& uri) {
    // Built on the caller's trace, so records and failures carry the function name and trace id of
    // createPolicy or updatePolicy and not those of this helper.
    JavaCall call(trace);
    jstring t = call.java(type);
    jstring n = call.java(name);
    jstring c = call.java(content);
    jobject policy = call.newObject(JavaClass::ISRPolicy, JavaMethod::ISRPolicy_init, t, n, c);
    // Must stay ahead of the adapter call: content that fails validation leaves by exception here,
    // with nothing handed to the adapter and uri unchanged.
    call.callVoid("ISRPolicy_validateContent", policy, JavaMethod::ISRPolicy_validateContent);
    // adapterMethod selects the Java method and label is the text it reports under, so callers
    // must pass a matching pair. The URI is read from the same policy object afterwards, so uri
    // changes only when the whole sequence has succeeded.
    call.callVoid(label, javaAdapter, adapterMethod, policy);
    // getUri has no label of its own: it reports under the adapter call's.
    uri = call.native(call.callObject<jstring>(label, Null::Tested, policy, JavaMethod::ISRPolicy_getUri));
}

}  // namespace

void ZelISRAdapterImpl::createPolicy(const ZelWstring& type, const ZelWstring& name,
                                     const ZelWstring& content, ZelWstring& uri) {
    return zel::counted(ZelISRRegistry::JvmBacked, ZelISROperation::createPolicy, [&] {
        JavaTrace trace("ZelISRAdapterImpl::createPolicy", type, name, content);
        if (type.equals(kBTDType)) {
            // Calling through ZelISRAdapter makes name lookup and access follow that base class.
            // The type is dropped because the BTD operation implies it; name, content and uri are
            // passed on as they are.
            static_cast<ZelISRAdapter&>(*this).createBTD(name, content, uri);
        } else {
            // No JavaCall is built in this function, as writePolicy builds its own. The BTD branch
            // therefore does not set one up for nothing.
            writePolicy(trace, iJavaAdapter.get(), JavaMethod::ISRAdapter_createPolicy,
                        "PolicyRespositoryManager_createPolicy", type, name, content, uri);
        }
    });
}

// Follows the same path as createPolicy with another adapter method and label. The caller's uri is
// an output only: its old value is not sent to Java and is replaced by the URI read back.
void ZelISRAdapterImpl::updatePolicy(const ZelWstring& type, const ZelWstring& name,
                                     const ZelWstring& content, ZelWstring& uri) {
    return zel::counted(ZelISRRegistry::JvmBacked, ZelISROperation::updatePolicy, [&] {
        JavaTrace trace("ZelISRAdapterImpl::updatePolicy", type, name, content);
        if (type.equals(kBTDType)) {
            static_cast<ZelISRAdapter&>(*this).updateBTD(name, content, uri);
        } else {
            writePolicy(trace, iJavaAdapter.get(), JavaMethod::ISRAdapter_updatePolicy,
                        "PolicyRespositoryManager_updatePolicy", type, name, content, uri);
        }
    });
}

bool ZelISRAdapterImpl::policyExists(const ZelWstring& type, const ZelWstring& name) {
    return zel::counted(ZelISRRegistry::JvmBacked, ZelISROperation::policyExists, [&] {
        JavaTrace trace("ZelISRAdapterImpl::policyExists", type, name);
        if (type.equals(kBTDType)) {
            const bool exists = static_cast<ZelISRAdapter&>(*this).btdExists(name);
            // The bool overload is used for a BTD and the int overload for other types, so the
            // exit record carries a bool here and the number 1 or 0 at the end.
            trace.result(exists);
            return exists;
        }
        JavaCall call(trace);
        jstring t = call.java(type);
        jstring n = call.java(name);
        // The ISRPolicy constructor takes three strings and a check has no content to give, so an
        // empty Java string fills the third place.
        jstring empty = call.java(ZelWstring());
        jobject policy = call.newObject(JavaClass::ISRPolicy, JavaMethod::ISRPolicy_init, t, n, empty);
        const bool exists = call.callBoolean("PolicyRespositoryManager_policyExists", iJavaAdapter.get(),
                                             JavaMethod::ISRAdapter_policyExists, policy);
        trace.result(exists ? 1 : 0);
        return exists;
    });
}

// The argument content is both input and output. Its incoming value goes into a new Java policy,
// the adapter call is given that policy and returns nothing itself, and uri and content are then
// read back from the same object.
void ZelISRAdapterImpl::getPolicy(const ZelWstring& type, const ZelWstring& name, ZelWstring& content,
                                  ZelWstring& uri) {
    return zel::counted(ZelISRRegistry::JvmBacked, ZelISROperation::getPolicy, [&] {
        // The adapter call and both reads of the policy share this label, so a failing getUri or
        // getDocument is reported under it too.
        static constexpr const char* kLabel = "PolicyRespositoryManager_getPolicy";
        JavaTrace trace("ZelISRAdapterImpl::getPolicy", type, name);
        if (type.equals(kBTDType)) {
            static_cast<ZelISRAdapter&>(*this).getBTD(name, content, uri);
            // Leaves only the lambda, and does so normally, so the trace still writes its exit
            // record.
            return;
        }
        JavaCall call(trace);
        jstring t = call.java(type);
        jstring n = call.java(name);
        jstring c = call.java(content);
        jobject policy = call.newObject(JavaClass::ISRPolicy, JavaMethod::ISRPolicy_init, t, n, c);
        call.callVoid(kLabel, iJavaAdapter.get(), JavaMethod::ISRAdapter_getPolicy, policy);
        // Assigned before the document is read: if that second read fails, uri already holds the
        // new value while content still holds what the caller passed in.
        uri =
            call.native(call.callObject<jstring>(kLabel, Null::Tested, policy, JavaMethod::ISRPolicy_getUri));
        content = call.native(
            call.callObject<jstring>(kLabel, Null::Tested, policy, JavaMethod::ISRPolicy_getDocument));
    });
}

void ZelISRAdapterImpl::deletePolicy(const ZelWstring& type, const ZelWstring& name) {
    return zel::counted(ZelISRRegistry::JvmBacked, ZelISROperation::deletePolicy, [&] {
        JavaTrace trace("ZelISRAdapterImpl::deletePolicy", type, name);
        if (type.equals(kBTDType)) {
            static_cast<ZelISRAdapter&>(*this).deleteBTD(name);
            return;
        }
        JavaCall call(trace);
        jstring t = call.java(type);
        jstring n = call.java(name);
        jstring empty = call.java(ZelWstring());
        // Only type and name are given; the content place is filled with an empty string, as in
        // policyExists.
        jobject policy = call.newObject(JavaClass::ISRPolicy, JavaMethod::ISRPolicy_init, t, n, empty);
        call.callVoid("PolicyRespositoryManager_deletePolicy", iJavaAdapter.get(),
                      JavaMethod::ISRAdapter_deletePolicy, policy);
    });
}

// Returns the names as a list and also sets names to a single string. For types other than BTD the
// two come from separate Java calls, first the string and then the list, and they are not compared
// with each other.
std::vector<ZelWstring> ZelISRAdapterImpl::getPolicyNames(const ZelWstring& type, ZelWstring& names) {
    return zel::counted(ZelISRRegistry::JvmBacked, ZelISROperation::getPolicyNames, [&] {
        static constexpr const char* kList = "method_com_quarn_broker_isr_ISRAdapter_getPoliciesWithoutDoc";
        JavaTrace trace("ZelISRAdapterImpl::getPolicyNames", type);
        // Returns before names is touched here, since the BTD operation receives it and fills it.
        if (type.equals(kBTDType)) return static_cast<ZelISRAdapter&>(*this).getBTDNames(names);
        JavaCall call(trace);
        jstring t = call.java(type);
        // Replaced at once, so a failure in the list call or in the loop leaves names changed
        // although no list is returned.
        names = call.native(call.callObject<jstring>("PolicyRespositoryManager_getPolicyNames", Null::Tested,
                                                     iJavaAdapter.get(),
                                                     JavaMethod::ISRAdapter_getPolicyNames, t));
        auto array = call.callObject<jobjectArray>(kList, Null::Tested, iJavaAdapter.get(),
                                                   JavaMethod::ISRAdapter_getPoliciesWithoutDoc, t);
        const jsize count = call.length(array);
        std::vector<ZelWstring> result;
        result.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
        for (jsize index = 0; index < count; ++index) {
            const zel::LocalRef element = call.element(kList, array, index);
            ZelWstring policyName =
                call.elementString("method_com_quarn_broker_isr_ISRPolicy_getName", Null::Allowed,
                                   element.get(), JavaMethod::ISRPolicy_getName);
            trace.trace("policyName=", policyName);
            // Each pass adds one entry in array order and keeps duplicates, so a complete walk
            // returns as many names as the array has elements.
            result.push_back(std::move(policyName));
        }
        return result;
    });
}

// ---- business transaction definitions ----

namespace {

// createBTD and updateBTD: build the document, hand it to the Java adapter instance and read back
// its URI.
void writeBTD(const JavaTrace& trace, jobject javaAdapter, JavaMethod adapterMethod, const char* label,
              const ZelWstring& name, const ZelWstring& content, ZelWstring& uri) {
    // Like writePolicy, works on the caller's trace. It makes no validation call of its own, and
    // it reads the URI under a separate label, so a failing getUri can be told from a failing
    // adapter call.
    JavaCall call(trace);
    jstring n = call.java(name);
    jstring c = call.java(content);
    jobject document = call.newObject(JavaClass::BTDDocument, JavaMethod::BTDDocument_init, n, c);
    // The document must reach the adapter before its URI is read, because uri is to reflect what
    // the adapter call left in that object.
    call.callVoid(label, javaAdapter, adapterMethod, document);
    uri = call.native(
        call.callObject<jstring>(kBTDGetUri, Null::Tested, document, JavaMethod::BTDDocument_getUri));
}

}  // namespace

void ZelISRAdapterImpl::createBTD(const ZelWstring& name, const ZelWstring& content, ZelWstring& uri) {
    return zel::counted(ZelISRRegistry::JvmBacked, ZelISROperation::createBTD, [&] {
        JavaTrace trace("ZelISRAdapterImpl::createBTD", name, content);
        // get() only lends the raw reference for the length of the call; the member goes on owning
        // it.
        writeBTD(trace, iJavaAdapter.get(), JavaMethod::ISRAdapter_createBTD,
                 "method_com_quarn_broker_isr_ISRAdapter_createBTD", name, content, uri);
    });
}

void ZelISRAdapterImpl::updateBTD(const ZelWstring& name, const ZelWstring& content, ZelWstring& uri) {
    return zel::counted(ZelISRRegistry::JvmBacked, ZelISROperation::updateBTD, [&] {
        JavaTrace trace("ZelISRAdapterImpl::updateBTD", name, content);
        // The adapter method and its label are what differ from createBTD. They have to be changed
        // together, or a failure would be reported under the wrong operation.
        writeBTD(trace, iJavaAdapter.get(), JavaMethod::ISRAdapter_updateBTD,
                 "method_com_quarn_broker_isr_ISRAdapter_updateBTD", name, content, uri);
    });
}

bool ZelISRAdapterImpl::btdExists(const ZelWstring& name) {
    return zel::counted(ZelISRRegistry::JvmBacked, ZelISROperation::btdExists, [&] {
        JavaTrace trace("ZelISRAdapterImpl::btdExists", name);
        JavaCall call(trace);
        jstring n = call.java(name);
        // The name is passed as a plain string, without building a document object, whereas
        // policyExists has to wrap type and name in a policy.
        const bool exists = call.callBoolean("PolicyRespositoryManager_btdExists", iJavaAdapter.get(),
                                             JavaMethod::ISRAdapter_btdExists, n);
        // Chooses the int overload, so the exit record shows 1 or 0.
        trace.result(exists ? 1 : 0);
        return exists;
    });
}

// Works like getPolicy: a document is built from the name and the incoming content, the adapter
// call is given it, and both outputs are read from that object.
void ZelISRAdapterImpl::getBTD(const ZelWstring& name, ZelWstring& content, ZelWstring& uri) {
    return zel::counted(ZelISRRegistry::JvmBacked, ZelISROperation::getBTD, [&] {
        JavaTrace trace("ZelISRAdapterImpl::getBTD", name);
        JavaCall call(trace);
        jstring n = call.java(name);
        jstring c = call.java(content);
        jobject document = call.newObject(JavaClass::BTDDocument, JavaMethod::BTDDocument_init, n, c);
        call.callVoid("method_com_quarn_broker_isr_ISRAdapter_getBTD", iJavaAdapter.get(),
                      JavaMethod::ISRAdapter_getBTD, document);
        // If reading the content fails afterwards, uri is already new and content still old. The
        // two reads have different labels, so the report tells which one failed.
        uri = call.native(
            call.callObject<jstring>(kBTDGetUri, Null::Tested, document, JavaMethod::BTDDocument_getUri));
        content =
            call.native(call.callObject<jstring>("method_com_quarn_broker_isr_BTDDocument_getContent",
                                                 Null::Tested, document, JavaMethod::BTDDocument_getContent));
    });
}

void ZelISRAdapterImpl::deleteBTD(const ZelWstring& name) {
    return zel::counted(ZelISRRegistry::JvmBacked, ZelISROperation::deleteBTD, [&] {
        JavaTrace trace("ZelISRAdapterImpl::deleteBTD", name);
        JavaCall call(trace);
        jstring n = call.java(name);
        // The call gives no answer to pass on: success shows only as a normal return.
        call.callVoid("method_com_quarn_broker_isr_ISRAdapter_deleteBTD", iJavaAdapter.get(),
                      JavaMethod::ISRAdapter_deleteBTD, n);
    });
}

// Appends to uris and never clears it, so earlier entries stay in front. If a call fails midway,
// the URIs added before the failure remain in the vector.
void ZelISRAdapterImpl::listBTDs(std::vector<ZelWstring>& uris) {
    return zel::counted(ZelISRRegistry::JvmBacked, ZelISROperation::listBTDs, [&] {
        JavaTrace trace("ZelISRAdapterImpl::listBTDs");
        JavaCall call(trace);
        auto array = call.callObject<jobjectArray>(kGetBTDs, Null::Tested, iJavaAdapter.get(),
                                                   JavaMethod::ISRAdapter_getBTDs);
        // A Java array's length is fixed: it is read once. The room is made in one step, growing
        // at least twofold, so that a caller who appends many listings to one vector still grows it
        // geometrically.
        const jsize count = call.length(array);
        // With size 10, capacity 10 and count 3, the spare room is 0, so max(13, 20) reserves 20;
        // with count 30 it reserves 40. With capacity 16 and count 3 the spare 6 is enough and
        // nothing is reserved. The count is tested first because a negative one would turn into a
        // huge size in the cast.
        if (count > 0 && uris.capacity() - uris.size() < static_cast<std::size_t>(count))
            uris.reserve(std::max(uris.size() + static_cast<std::size_t>(count), 2 * uris.capacity()));
        for (jsize index = 0; index < count; ++index) {
            const zel::LocalRef element = call.element(kGetBTDs, array, index);
            ZelWstring value =
                call.elementString(kBTDGetUri, Null::Tested, element.get(), JavaMethod::BTDDocument_getUri);
            trace.trace("Adding URI to result", value);
            uris.push_back(std::move(value));
        }
    });
}

// Returns the names as a list and also joined in one string. Both come from a single walk over the
// documents, so they hold the same entries, unlike the two separate Java answers in
// getPolicyNames.
std::vector<ZelWstring> ZelISRAdapterImpl::getBTDNames(ZelWstring& names) {
    return zel::counted(ZelISRRegistry::JvmBacked, ZelISROperation::getBTDNames, [&] {
        JavaTrace trace("ZelISRAdapterImpl::getBTDNames");
        JavaCall call(trace);
        auto array = call.callObject<jobjectArray>(kGetBTDs, Null::Tested, iJavaAdapter.get(),
                                                   JavaMethod::ISRAdapter_getBTDs);
        // A Java array's length is fixed: it is read once.
        const jsize count = call.length(array);
        std::vector<ZelWstring> result;
        // The template argument is needed because max takes two values of one type. Raising a
        // negative length to 0 keeps the cast from producing a huge size.
        result.reserve(static_cast<std::size_t>(std::max<jsize>(count, 0)));
        // Cleared only once the array is in hand, so names keeps its old text when the getBTDs
        // call itself fails.
        names.clear();
        // The names are joined once the walk is over, or as far as it got when a call fails.
        try {
            for (jsize index = 0; index < count; ++index) {
                const zel::LocalRef element = call.element(kGetBTDs, array, index);
                ZelWstring value =
                    call.elementString("method_com_quarn_broker_isr_BTDDocument_getName", Null::Tested,
                                       element.get(), JavaMethod::BTDDocument_getName);
                trace.trace("Adding name to result", value);
                result.push_back(std::move(value));
            }
        } catch (...) {
            // If the third of three documents fails, names receives the first two, while the list
            // itself is lost to the exception.
            zel::joinNames(names, result);
            // Passes on the same exception with its original type, so the caller sees the failure
            // as it was raised.
            throw;
        }
        zel::joinNames(names, result);
        return result;
    });
}

// ---- repository settings, migration, message flows ----

// The repository settings and the message-flow arguments are the Java side's to interpret: only
// their positions are the contract, so they are named by position.
void ZelISRAdapterImpl::setRepositoryDetails(const ZelWstring& first, const ZelWstring& second,
                                             const ZelWstring& third, bool flag, const ZelWstring& fourth,
                                             const ZelWstring& fifth, int number) {
    return zel::counted(ZelISRRegistry::JvmBacked, ZelISROperation::setRepositoryDetails, [&] {
        // The settings can carry credentials: the entry record shows them masked, and a failure that
        // repeats them (in a Java exception's message, cause, trace text or inserts) carries the mask
        // in their place. A call that succeeds pays nothing for the second.
        try {
            // The inserts leave out flag and number, so the entry record lists five values for
            // seven arguments. The trace lives inside the try block and is destroyed while the
            // failure unwinds, so no exit record is written before the handler runs.
            JavaTrace trace("ZelISRAdapterImpl::setRepositoryDetails", zel::Masked{first},
                            zel::Masked{second}, zel::Masked{third}, zel::Masked{fourth}, zel::Masked{fifth});
            JavaCall call(trace);
            jstring a = call.java(first);
            jstring b = call.java(second);
            jstring c = call.java(third);
            jstring d = call.java(fourth);
            jstring e = call.java(fifth);
            // The flag stands between the third and fourth strings and the number comes last. This
            // order has to match the Java method, as JNI itself does not check arguments against
            // the signature.
            call.callVoid("ISRAdapter_setRepositoryDetails", iJavaAdapter.get(),
                          JavaMethod::ISRAdapter_setRepositoryDetails, a, b, c, flag, d, e, number);
        } catch (const ZelException& failure) {
            // The original strings are given by address so that their text can be looked for in
            // the failure. They belong to the caller and outlive this handler.
            zel::raiseScrubbed(failure, {&first, &second, &third, &fourth, &fifth});
        }
    });
}

void ZelISRAdapterImpl::migratePoliciesFromISR() {
    return zel::counted(ZelISRRegistry::JvmBacked, ZelISROperation::migratePoliciesFromISR, [&] {
        JavaTrace trace("ZelISRAdapterImpl::migratePoliciesFromISR");
        JavaCall call(trace);
        // The migration object comes from the static getInstance of its own class, so iJavaAdapter
        // takes no part. It is fetched afresh for each migration and not kept in the adapter.
        jobject migration =
            call.callStaticObject("ISRMigration_getInstance", Null::Tested, JavaClass::ISRMigration,
                                  JavaMethod::ISRMigration_getInstance);
        // Only the call's exceptions matter; whether anything was migrated changes nothing here.
        call.callBoolean("method_com_quarn_broker_isr_migration_ISRMigration_migrateISR", migration,
                         JavaMethod::ISRMigration_migrateISR);
    });
}

void ZelISRAdapterImpl::stopMessageFlow(const ZelWstring& first, const ZelWstring& second,
                                        const ZelWstring& third, const ZelWstring& fourth) {
    return zel::counted(ZelISRRegistry::JvmBacked, ZelISROperation::stopMessageFlow, [&] {
        JavaTrace trace("ZelISRAdapterImpl::stopMessageFlow", first, second, third, fourth);
        JavaCall call(trace);
        jstring a = call.java(first);
        jstring b = call.java(second);
        jstring c = call.java(third);
        jstring d = call.java(fourth);
        // A static Java method needs a class but no object, so this operation does not use
        // iJavaAdapter. The four strings are passed in the order received, and success shows only
        // as a normal return.
        call.callStaticVoid("MessageFlowProxy_stopMessageFlow", JavaClass::MessageFlowProxy,
                            JavaMethod::MessageFlowProxy_stopMessageFlow, a, b, c, d);
    });
}
