/*
 * Carries out the registry operations by calling a Java adapter object through JNI. An operation
 * writes its trace entry, builds a JavaCall on the stack, turns its string arguments into Java
 * strings, makes the Java calls and copies the results into native values before the local frame
 * is popped. JavaCall looks up the class and method, makes the call and checks for a pending
 * exception; a failure leaves as a native exception, so the exit record after it is skipped. The
 * operations share one piece of state, the global reference iJavaAdapter, which the constructor
 * obtains and the destructor releases. Policy operations given the BTD type hand over to the
 * matching BTD operation.
 */
#include "ZelISRAdapterImpl.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "ZelException.hpp"
#include "ZelISRAdapterJniManager.hpp"
#include "ZelJNI.hpp"
#include "ZelJVM.hpp"
#include "ZelJniReturn.hpp"
#include "ZelJniScope.hpp"
#include "ZelLog.hpp"
#include "ZelNameList.hpp"
#include "ZelRaise.hpp"
#include "ZelTrace.hpp"

using zel::JavaClass;
using zel::JavaMethod;

namespace {

// Paired with __LINE__ in the raise requests and error records. The raises sit in shared helpers,
// so the line tells which helper raised, while the function name and the call label tell which
// operation and which Java call failed.
constexpr const char* kRaiseFile = "registry/ZelISRAdapterImpl";
// Used for recoverable call failures, for missing classes or methods, and for the context nested
// in a known exception. The destructor logs it as well when the global reference cannot be
// released.
constexpr std::uint32_t kCallFailure = 0xC0000E75;
constexpr std::uint32_t kFatalCallFailure = 0xC0000E76;
// Raised when a call came back without a pending exception but returned null where its caller
// asked for Null::Tested.
constexpr std::uint32_t kUnexpectedNull = 0xC0000E77;
// Local references that the frame of one operation asks JNI to provide for. The straight-line
// operations stay below it: getPolicy, for example, holds six of its own, namely three strings,
// the policy, its URI and its document. Loops over arrays have no such bound and therefore drop
// their references in each pass.
constexpr jint kFrameCapacity = 10;

// The policy type that createPolicy, updatePolicy, policyExists, getPolicy, deletePolicy and
// getPolicyNames compare with first, to hand the request to the BTD operation instead of building
// an ISRPolicy.
constexpr const wchar_t* kBTDType = L"BusinessTransactionDefinition";

// Call labels shared by several operations.
constexpr const char* kNewObject = "NewObject";
// Covers the listing call and also each element fetched from its array, so a null element is
// reported under the same label as a null array.
constexpr const char* kGetBTDs = "method_com_quarn_broker_isr_ISRAdapter_getBTDs";
constexpr const char* kBTDGetUri = "method_com_quarn_broker_isr_BTDDocument_getUri";
constexpr const char* kServiceGetName = "method_com_quarn_broker_isr_ISRService_getName";
// Failures carry this text as an insert, and the interface documents it letter for letter, so the
// two have to stay equal.
constexpr const char* kServiceGetNamespace = "method_com_quarn_broker_isr_ISRSerivce_getNamespace";

// Says what a null object result means to the caller: Allowed passes it on as a valid answer,
// Tested turns it into a kUnexpectedNull failure. It has no effect on boolean and void calls.
enum class Null { Allowed, Tested };

// The table of Java classes and method IDs, together with the string converters. An entry can be
// null when its lookup did not succeed, which is why the call helpers fetch entries through
// require().
const ZelISRAdapterJniManager& catalogue() {
    return *ZelISRAdapterJniManager::isrAdapterJniManager();
}

// A jvalue is a union, and JNI reads the member that the method's signature calls for, so the C++
// type of each argument selects the overload that fills the right one. A jstring lands here as
// well, because overload resolution prefers the conversion to its base pointer over a conversion
// to bool.
jvalue javaValue(jobject object) noexcept {
    jvalue value;
    value.l = object;
    return value;
}
// Fills the member for a Java boolean. A bool argument matches this overload exactly, so it is not
// promoted to the int one, which would fill a different member.
jvalue javaValue(bool flag) noexcept {
    jvalue value;
    value.z = flag ? JNI_TRUE : JNI_FALSE;
    return value;
}
// Fills the member for a Java int. The cast matters where jint is not int: the Windows JNI types
// define it as long, also 32 bits wide.
jvalue javaValue(int number) noexcept {
    jvalue value;
    value.i = static_cast<jint>(number);
    return value;
}

// The frame of one JVM-backed operation: the calling thread's environment and a local frame
// that is popped on every way out. Every Java call goes through make(): the call, the post-call
// check under the call's label and, where asked, the null test; every failure is raised from
// here through the raise procedure.
class JavaCall {
public:
    JavaCall(const char* function, ZelTraceId traceId)
        : iFunction(function),
          iTraceId(traceId),
          iEnv(iEnvironment.get()),
          iFrame(iEnv, kFrameCapacity) {
        // A failed push leaves a Java OutOfMemoryError pending, and check() raises it before any
        // further JNI work. The constructor is then left by an exception, so the members built so
        // far are destroyed in reverse order, the environment scope last.
        if (!iFrame.pushed()) check("PushLocalFrame");
    }
    // An object stands for one pushed frame, which has to be popped exactly once; a copy would
    // stand for the same frame again.
    JavaCall(const JavaCall&) = delete;
    JavaCall& operator=(const JavaCall&) = delete;

    // Lets the listing loops wrap their references in LocalRef, which needs the environment to
    // release them.
    JNIEnv* env() const noexcept { return iEnv; }

    // Callers pass the result on as an argument and do not release it; it goes when the
    // operation's frame is popped.
    jstring java(const ZelWstring& text) const { return catalogue().ZelWstringTojavaString(iEnv, text); }
    // Returns a native value that callers go on using after the Java reference is gone. It is also
    // reached with null where the getter was called with Null::Allowed; the interface promises an
    // empty field for that case.
    ZelWstring native(jobject text) const {
        return catalogue().javaStringToZelWstring(iEnv, static_cast<jstring>(text), false);
    }

    // All constructors report under the one label "NewObject". A missing class or constructor is
    // then told apart by the second text of the failure, which names the class or the method.
    template <typename... Args>
    jobject newObject(JavaClass javaClass, JavaMethod constructor, Args... args) {
        const ZelISRAdapterJniManager& entries = catalogue();
        jclass type = require(entries, kNewObject, javaClass);
        jmethodID id = require(entries, kNewObject, constructor);
        // The extra empty jvalue keeps the array from having zero elements, which C++ does not
        // allow, when a call takes no arguments. Three strings give four elements here, and a
        // getter without arguments gives one. JNI reads as many as the signature has and ignores
        // the last.
        jvalue values[] = {javaValue(args)..., jvalue{}};
        return make(kNewObject, Null::Tested, [&] { return iEnv->NewObjectA(type, id, values); });
    }
    // The result is a local reference. In straight-line code it can wait for the frame to be
    // popped; in a loop it belongs in a LocalRef.
    template <typename... Args>
    jobject callObject(const char* label, Null null, jobject target, JavaMethod method, Args... args) {
        jmethodID id = instanceMethod(label, target, method);
        jvalue values[] = {javaValue(args)..., jvalue{}};
        return make(label, null, [&] { return iEnv->CallObjectMethodA(target, id, values); });
    }
    // Returns the raw jboolean, which callers compare with JNI_FALSE, so that any non-zero value
    // counts as true.
    template <typename... Args>
    jboolean callBoolean(const char* label, jobject target, JavaMethod method, Args... args) {
        jmethodID id = instanceMethod(label, target, method);
        jvalue values[] = {javaValue(args)..., jvalue{}};
        return make(label, Null::Allowed, [&] { return iEnv->CallBooleanMethodA(target, id, values); });
    }
    template <typename... Args>
    void callVoid(const char* label, jobject target, JavaMethod method, Args... args) {
        jmethodID id = instanceMethod(label, target, method);
        jvalue values[] = {javaValue(args)..., jvalue{}};
        make(label, Null::Allowed, [&] {
            iEnv->CallVoidMethodA(target, id, values);
            // make() stores the result of the call in a variable, which cannot be of type void, so
            // the lambda returns a dummy that is then dropped.
            return 0;
        });
    }
    // Static calls need the class as well as the method ID, so both are looked up first. Nothing
    // here tests a target object, so this works while iJavaAdapter is still null; the constructor
    // relies on that to obtain the instance.
    template <typename... Args>
    jobject callStaticObject(const char* label, Null null, JavaClass javaClass, JavaMethod method,
                             Args... args) {
        const ZelISRAdapterJniManager& entries = catalogue();
        jclass type = require(entries, label, javaClass);
        jmethodID id = require(entries, label, method);
        jvalue values[] = {javaValue(args)..., jvalue{}};
        return make(label, null, [&] { return iEnv->CallStaticObjectMethodA(type, id, values); });
    }
    // The static counterpart of callVoid. It does not touch the Java adapter instance, so the null
    // test in instanceMethod() plays no part.
    template <typename... Args>
    void callStaticVoid(const char* label, JavaClass javaClass, JavaMethod method, Args... args) {
        const ZelISRAdapterJniManager& entries = catalogue();
        jclass type = require(entries, label, javaClass);
        jmethodID id = require(entries, label, method);
        jvalue values[] = {javaValue(args)..., jvalue{}};
        make(label, Null::Allowed, [&] {
            iEnv->CallStaticVoidMethodA(type, id, values);
            return 0;
        });
    }
    // An element of an array that the listing call under label returned; a failed fetch or a
    // null element is reported under that label.
    jobject element(const char* label, jobject array, jsize index) {
        return make(label, Null::Tested,
                    [&] { return iEnv->GetObjectArrayElement(static_cast<jobjectArray>(array), index); });
    }
    // GetArrayLength raises no Java exception, so no check follows. The array must not be null;
    // callers get it from a call made with Null::Tested.
    jsize length(jobject array) const { return iEnv->GetArrayLength(static_cast<jobjectArray>(array)); }

    // The global reference to a Java object, checked under "NewGlobalRef".
    jobject globalRef(jobject object) {
        // A local reference ends with the frame and belongs to one thread, whereas a global one
        // stays valid across calls and threads until it is deleted. NewGlobalRef answers null when
        // memory runs out, hence the null test.
        return make("NewGlobalRef", Null::Tested, [&] { return ZelJNI::newGlobalRef(iEnv, object); });
    }

private:
    // The order of the steps matters. A Java method that throws usually yields null too, so
    // testing for null first would report an unexpected null and hide the real exception. The
    // check also has to come before the next JNI call, since most JNI functions must not be called
    // while an exception is pending.
    template <typename Call>
    auto make(const char* label, Null null, Call&& call) -> decltype(call()) {
        auto result = call();
        check(label);
        // The null test is compiled for object results alone: a jboolean of 0 is the answer false,
        // and the 0 from a void call is a dummy.
        if constexpr (std::is_pointer_v<decltype(result)>) {
            if (null == Null::Tested && result == nullptr) raiseUnexpectedNull(label);
        }
        return result;
    }

    // The post-call check: a pending Java exception becomes a fatal call failure, a known Java
    // exception or an ordinary call failure, in that order of precedence.
    void check(const char* label) {
        if (!iEnv->ExceptionCheck()) return;  // the common case: no checker to build
        ZelJniReturn checker(iEnv, catalogue(), false);
        if (!checker.exceptionThrown()) return;
        // The raise functions do not return, so these tests form an ordered choice without else: a
        // fatal exception is reported as fatal even if it is also a known one, and whatever
        // remains becomes an ordinary recoverable failure.
        if (checker.fatal()) {
            raiseCallFailure(label, zel::ExceptionKind::Fatal, checker.firstText(), checker.secondText(),
                             checker.stackTrace());
        }
        if (checker.known() != 0) raiseKnownException(label, checker);
        raiseCallFailure(label, zel::ExceptionKind::Recoverable, checker.firstText(), checker.secondText(),
                         checker.stackTrace());
    }

    // The method of an instance call. Every target but the Java adapter instance has passed its
    // null test; that one is null only while the adapter is being constructed, when Java code
    // that the construction runs calls back into an operation on the same thread.
    jmethodID instanceMethod(const char* label, jobject target, JavaMethod method) const {
        // Calling a method on a null object is undefined in JNI and can bring down the process.
        // The case is therefore turned into a recoverable failure before the method is even looked
        // up, in the form a Java NullPointerException would take.
        if (target == nullptr) {
            raiseCallFailure(label, zel::ExceptionKind::Recoverable, ZelWstring(L"java.lang.NullPointerException"),
                             ZelWstring(L"The Java adapter instance is not set: the adapter is being constructed"));
        }
        return require(catalogue(), label, method);
    }

    // A catalogue entry that the lookup could not fill: no Java call is made with it.
    jclass require(const ZelISRAdapterJniManager& entries, const char* label, JavaClass javaClass) const {
        jclass type = entries.javaClass(javaClass);
        if (type == nullptr) raiseNoClass(label, javaClass);
        return type;
    }
    // A method together with its class: both filled is the common case, tested at once.
    jmethodID require(const ZelISRAdapterJniManager& entries, const char* label, JavaMethod method) const {
        // A non-null ID is not enough: the entry counts as missing too when the class that owns
        // the method was not filled.
        jmethodID id = entries.method(method);
        if (id == nullptr || !entries.ownerFilled(method)) raiseNoMethod(entries, label, method);
        return id;
    }
    // Reported in the shape of a Java failure, with the name of the Java error as the first text
    // and the class path as the second. There is no stack trace, since no Java code ran.
    [[noreturn]] void raiseNoClass(const char* label, JavaClass javaClass) const {
        raiseCallFailure(label, zel::ExceptionKind::Recoverable,
                         ZelWstring(L"java.lang.NoClassDefFoundError"),
                         ZelWstring::fromUtf8(zel::javaClassPath(javaClass)));
    }
    [[noreturn]] void raiseNoMethod(const ZelISRAdapterJniManager& entries, const char* label,
                                    JavaMethod method) const {
        const zel::JavaMethodEntry& entry = zel::javaMethodEntry(method);
        // A missing class explains the missing method, so the class is reported first. Otherwise
        // the second text joins the owner's path, a dot, the name and the signature: a path P, a
        // name n and a signature ()V give "P.n()V", which tells overloads apart.
        if (entries.javaClass(entry.owner) == nullptr) raiseNoClass(label, entry.owner);
        raiseCallFailure(label, zel::ExceptionKind::Recoverable, ZelWstring(L"java.lang.NoSuchMethodError"),
                         ZelWstring::fromUtf8(std::string(zel::javaClassPath(entry.owner)) + "." +
                                              entry.name + entry.signature));
    }

    // The Java stack trace, where there is one, becomes the details' trace text.
    [[noreturn]] void raiseCallFailure(const char* label, zel::ExceptionKind kind, const ZelWstring& firstText,
                                       const ZelWstring& secondText,
                                       const ZelWstring& stackTrace = ZelWstring()) const {
        const bool fatal = kind == zel::ExceptionKind::Fatal;
        // For the label "NewObject" this gives "Error Making JNI Call: NewObject", or the same
        // with "Fatal " in front. The text serves both as the request's text and as the first
        // insert.
        const std::string text =
            std::string(fatal ? "Fatal Error Making JNI Call: " : "Error Making JNI Call: ") + label;
        const zel::RaiseRequest request{iFunction, iTraceId, kRaiseFile, __LINE__, fatal ? kFatalCallFailure : kCallFailure,
                                        text,      iTraceId, true,       kind};
        ZelExceptionDetails details = zel::beginRaise(request);
        // The inserts go in a fixed order: the full text, the label, then the two texts that
        // describe the Java failure. They have to be in place before finishRaise, which ends this
        // function by raising.
        details << text << label << firstText << secondText;
        // Failures found natively, such as a missing class, come without a stack trace; the trace
        // text is then left unset instead of being set to an empty string.
        if (!stackTrace.empty()) details.setTraceText(stackTrace);
        zel::finishRaise(request, details);
    }

    // The Java side's own message number and inserts, without a "Throwing exception" record and
    // with trace id 0; with add-context on, the ordinary failure of the same call nested in it.
    [[noreturn]] void raiseKnownException(const char* label, ZelJniReturn& checker) const {
        const std::string context = std::string("Error Making JNI Call: ") + label;
        const zel::RaiseRequest request{iFunction,
                                        iTraceId,
                                        kRaiseFile,
                                        __LINE__,
                                        checker.messageNumber(),
                                        context,
                                        0,
                                        false,
                                        zel::ExceptionKind::Recoverable};
        ZelExceptionDetails details = zel::beginRaise(request);
        checker.processRootKnownException(details);
        if (checker.addContext()) {
            // The nested failure takes request.line instead of its own __LINE__, so both levels
            // point to the same raise site. It carries kCallFailure and the label, so the Java
            // call can still be identified although the outer exception has the Java side's
            // number.
            ZelExceptionDetails nested(kRaiseFile, request.line, iFunction, ZelLog::iDefaultLogSource,
                                       kCallFailure, 0);
            nested << context << label << checker.firstText() << checker.secondText();
            details << ZelRecoverableException(nested, zel::kRecoverableItemType);
        }
        zel::finishRaise(request, details);
    }

    // No Java exception is pending here, so the Java method itself returned normally. Whatever it
    // did before that stays done: a create or update may have taken effect although the caller
    // gets this failure.
    [[noreturn]] void raiseUnexpectedNull(const char* label) const {
        const std::string text = std::string("Unexpected NULL returned from JNI Call in: ") + label;
        zel::raise({iFunction, iTraceId, kRaiseFile, __LINE__, kUnexpectedNull, text, iTraceId, true,
                    zel::ExceptionKind::Recoverable},
                   text, label);
    }

    // The pointer is kept, not the text, so it must outlive the object; operations pass a static
    // constexpr name.
    const char* iFunction;
    ZelTraceId iTraceId;
    // Declared in this order: the frame is popped before the environment scope ends.
    ZelJVM::Environment iEnvironment;
    // Initialised from iEnvironment and used to initialise iFrame, so its place between them
    // matters. A JNIEnv is valid on its own thread alone, so a JavaCall must stay with the thread
    // that built it.
    JNIEnv* iEnv;
    zel::LocalFrame iFrame;
};

// Repository settings can carry credentials: the trace shows only whether each was empty and
// how long it was.
std::string masked(const ZelWstring& value) {
    // An empty value gives "<empty>" and one of eight characters gives "<8 characters>", so a
    // trace still shows whether a setting was supplied.
    return value.empty() ? std::string("<empty>") : "<" + std::to_string(value.length()) + " characters>";
}

}  // namespace

// ---- lifetime ----

ZelISRAdapterImpl::ZelISRAdapterImpl(const ZelWstring& brokerName)
    : ZelISRAdapter(),
      ZelNamedLogSource(ZelWstring(L"ZelISRAdapterImpl")),
      iBrokerName(brokerName),
      iJavaAdapter(nullptr) {
    // The base constructor has already registered this object, while iJavaAdapter stays null until
    // getInstance has returned. Java code that calls back on this thread therefore reaches an
    // object whose instance calls fail in instanceMethod(). If this body throws, the derived
    // destructor does not run and the base destructor withdraws the registration.
    static constexpr const char* kFunction = "ZelISRAdapterImpl::ZelISRAdapterImpl";
    ZelTraceId traceId = 0;
    if (zel::tracing()) traceId = ZelLog::writeEntry(*this, kFunction);
    JavaCall call(kFunction, traceId);
    jobject instance = call.callStaticObject("ISRAdapter_getInstance", Null::Tested, JavaClass::ISRAdapter,
                                             JavaMethod::ISRAdapter_getInstance);
    // The instance from getInstance is a local reference that ends with this constructor's frame.
    // Later operations, on whatever thread, need the global one.
    iJavaAdapter = call.globalRef(instance);
    if (zel::tracing()) ZelLog::writeExit(*this, kFunction, traceId);
}

// Releases the global reference. JavaCall raises its failures as exceptions, which is no use
// during destruction, so the environment and the frame are set up by hand and a failed release is
// logged instead.
ZelISRAdapterImpl::~ZelISRAdapterImpl() {
    static constexpr const char* kFunction = "ZelISRAdapterImpl::~ZelISRAdapterImpl";
    ZelTraceId traceId = 0;
    if (zel::tracing()) traceId = ZelLog::writeEntry(kFunction);
    try {
        const ZelJVM::Environment environment;
        JNIEnv* env = environment.get();
        zel::LocalFrame frame(env, kFrameCapacity);
        if (iJavaAdapter != nullptr) {
            ZelJNI::deleteGlobalRef(env, iJavaAdapter);
            ZelJniReturn checker(env, catalogue(), false);
            // The record needs both a pending Java exception and an effective log filter of zero
            // or more; with a negative filter the failure passes without a record.
            if (checker.exceptionThrown() &&
                ZelLog::iEffectiveLogFilter.load(std::memory_order_relaxed) >= 0) {
                const bool fatal = checker.fatal();
                ZelLog::ErrorItem(kRaiseFile, __LINE__, kFunction, ZelLog::iDefaultLogSource,
                                  fatal ? kFatalCallFailure : kCallFailure, traceId)
                    << (fatal ? "Fatal Error Making JNI Call: DeleteGlobalRef"
                              : "Error Making JNI Call: DeleteGlobalRef")
                    << checker.firstText() << checker.secondText();
            }
            iJavaAdapter = nullptr;
        }
    } catch (const std::exception& failure) {
        // Destruction always completes; a thread that cannot reach the JVM leaves the reference.
        ZelLog::ErrorItem(kRaiseFile, __LINE__, kFunction, ZelLog::iDefaultLogSource, kCallFailure, traceId)
            << "Error Making JNI Call: DeleteGlobalRef" << failure.what();
    }
    if (zel::tracing()) ZelLog::writeExit(kFunction, traceId);
}

// ---- services ----

void ZelISRAdapterImpl::createService(const ZelWstring& first, const ZelWstring& second,
                                      const ZelWstring& third) {
    static constexpr const char* kFunction = "ZelISRAdapterImpl::createService";
    // Stays 0 when debug tracing is off; otherwise the entry record fills it in. JavaCall takes it
    // over by value, so the entry record has to be written before the JavaCall is built for
    // failures to carry the same id.
    ZelTraceId traceId = 0;
    if (zel::debugTracing()) {
        ZelLog::FastDebugEntryItem(kFunction, &traceId, true) << first << second << third << ZelLog::iEnd;
    }
    JavaCall call(kFunction, traceId);
    jstring a = call.java(first);
    jstring b = call.java(second);
    jstring c = call.java(third);
    // The strings are matched to the Java constructor by position: name, namespace, document.
    jobject service = call.newObject(JavaClass::ISRService, JavaMethod::ISRService_init3, a, b, c);
    call.callVoid("method_com_quarn_broker_isr_ISRAdapter_createService", iJavaAdapter,
                  JavaMethod::ISRAdapter_createService, service);
    if (zel::debugTracing()) ZelLog::writeDebugExit(kFunction, traceId);
}

// Walks the Java array and builds one record per element. The vector is local until the return, so
// a failure part-way gives the caller nothing.
std::vector<ZelISRService> ZelISRAdapterImpl::getServices() {
    static constexpr const char* kFunction = "ZelISRAdapterImpl::getServices";
    static constexpr const char* kList = "method_com_quarn_broker_isr_ISRAdapter_getServicesWithoutDoc";
    ZelTraceId traceId = 0;
    if (zel::debugTracing()) traceId = ZelLog::writeDebugEntry(kFunction);
    JavaCall call(kFunction, traceId);
    jobject array =
        call.callObject(kList, Null::Tested, iJavaAdapter, JavaMethod::ISRAdapter_getServicesWithoutDoc);
    const jsize count = call.length(array);
    std::vector<ZelISRService> services;
    // The count is signed; a negative one cast to size_t would turn into an enormous reservation,
    // so it counts as 0.
    services.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (jsize index = 0; index < count; ++index) {
        // One pass creates three references: the element, its name and its namespace. Left to the
        // frame, 100 services would pile up 300 of them against a capacity of ten; LocalRef
        // releases them at the end of the pass.
        zel::LocalRef element(call.env(), call.element(kList, array, index));
        zel::LocalRef name(call.env(), call.callObject(kServiceGetName, Null::Allowed, element.get(),
                                                       JavaMethod::ISRService_getName));
        ZelWstring serviceName = call.native(name.get());
        if (zel::debugTracing()) {
            ZelLog::FastDebugTraceItem(kFunction, traceId, true)
                << "serviceName=" << serviceName << ZelLog::iEnd;
        }
        zel::LocalRef nameSpace(call.env(),
                                call.callObject(kServiceGetNamespace, Null::Allowed, element.get(),
                                                JavaMethod::ISRService_getNamespace));
        ZelWstring serviceNamespace = call.native(nameSpace.get());
        if (zel::debugTracing()) {
            ZelLog::FastDebugTraceItem(kFunction, traceId, true)
                << "serviceNamespace=" << serviceNamespace << ZelLog::iEnd;
        }
        // The listing call returns services without their documents, so the third field is left
        // empty instead of being asked for.
        services.emplace_back(std::move(serviceName), std::move(serviceNamespace), ZelWstring());
    }
    if (zel::debugTracing()) ZelLog::writeDebugExit(kFunction, traceId);
    return services;
}

bool ZelISRAdapterImpl::getService(const ZelWstring& identifier, ZelISRService& service) {
    static constexpr const char* kFunction = "ZelISRAdapterImpl::getService";
    ZelTraceId traceId = 0;
    if (zel::debugTracing())
        ZelLog::FastDebugEntryItem(kFunction, &traceId, true) << identifier << ZelLog::iEnd;
    JavaCall call(kFunction, traceId);
    jstring id = call.java(identifier);
    // Null is a regular answer here, meaning that there is no such service, so it must not be
    // tested as a failure.
    jobject found = call.callObject("method_com_quarn_broker_isr_ISRAdapter_getService", Null::Allowed,
                                    iJavaAdapter, JavaMethod::ISRAdapter_getService, id);
    if (found == nullptr) {
        if (zel::debugTracing())
            ZelLog::FastDebugExitItem(kFunction, traceId, true) << "false" << ZelLog::iEnd;
        return false;
    }
    if (zel::debugTracing()) ZelLog::writeDebugTrace(kFunction, "got service", traceId);

    const ZelWstring name =
        call.native(call.callObject(kServiceGetName, Null::Allowed, found, JavaMethod::ISRService_getName));
    if (zel::debugTracing()) {
        ZelLog::FastDebugTraceItem(kFunction, traceId, true) << "serviceName=" << name << ZelLog::iEnd;
    }
    const ZelWstring nameSpace = call.native(
        call.callObject(kServiceGetNamespace, Null::Allowed, found, JavaMethod::ISRService_getNamespace));
    if (zel::debugTracing()) {
        ZelLog::FastDebugTraceItem(kFunction, traceId, true)
            << "serviceNamespace=" << nameSpace << ZelLog::iEnd;
    }
    const ZelWstring document =
        call.native(call.callObject("method_com_quarn_broker_isr_ISRService_getDocument", Null::Allowed,
                                    found, JavaMethod::ISRService_getDocument));
    if (zel::debugTracing()) {
        ZelLog::FastDebugTraceItem(kFunction, traceId, true) << "serviceContent=" << document << ZelLog::iEnd;
    }
    // Assigned once all three getters have succeeded. If getDocument throws, the caller's record
    // still has its old fields, not a mix of old and new.
    service = ZelISRService(name, nameSpace, document);
    if (zel::debugTracing()) ZelLog::FastDebugExitItem(kFunction, traceId, true) << "true" << ZelLog::iEnd;
    return true;
}

bool ZelISRAdapterImpl::serviceExists(const ZelWstring& first, const ZelWstring& second) {
    static constexpr const char* kFunction = "ZelISRAdapterImpl::serviceExists";
    ZelTraceId traceId = 0;
    if (zel::debugTracing()) {
        ZelLog::FastDebugEntryItem(kFunction, &traceId, true) << first << second << ZelLog::iEnd;
    }
    JavaCall call(kFunction, traceId);
    jstring a = call.java(first);
    jstring b = call.java(second);
    // Uses the two-argument constructor, since the question needs the name and the namespace but
    // no document.
    jobject service = call.newObject(JavaClass::ISRService, JavaMethod::ISRService_init2, a, b);
    const bool exists = call.callBoolean("method_com_quarn_broker_isr_ISRAdapter_serviceExists", iJavaAdapter,
                                         JavaMethod::ISRAdapter_serviceExists, service) != JNI_FALSE;
    if (zel::debugTracing()) ZelLog::FastDebugExitItem(kFunction, traceId, true) << exists << ZelLog::iEnd;
    return exists;
}

void ZelISRAdapterImpl::deleteService(const ZelWstring& identifier) {
    static constexpr const char* kFunction = "ZelISRAdapterImpl::deleteService";
    ZelTraceId traceId = 0;
    if (zel::debugTracing())
        ZelLog::FastDebugEntryItem(kFunction, &traceId, true) << identifier << ZelLog::iEnd;
    JavaCall call(kFunction, traceId);
    jstring id = call.java(identifier);
    call.callVoid("method_com_quarn_broker_isr_ISRAdapter_deleteService", iJavaAdapter,
                  JavaMethod::ISRAdapter_deleteService, id);
    if (zel::debugTracing()) ZelLog::writeDebugExit(kFunction, traceId);
}

// ---- policies ----

namespace {

// createPolicy and updatePolicy: build the policy, let it validate its content, hand it to the
// Java adapter instance and read back its URI.
void writePolicy(const char* function, ZelTraceId traceId, jobject javaAdapter, JavaMethod adapterMethod,
                 const char* label, const ZelWstring& type, const ZelWstring& name, const ZelWstring& content,
                 ZelWstring& uri) {
    // The frame opened here belongs to this helper and is popped on return. The caller opens none
    // of its own, but its function name and trace id are passed in so that failures carry them.
    JavaCall call(function, traceId);
    jstring t = call.java(type);
    jstring n = call.java(name);
    jstring c = call.java(content);
    jobject policy = call.newObject(JavaClass::ISRPolicy, JavaMethod::ISRPolicy_init, t, n, c);
    // Validation comes before the adapter call: content that the Java side rejects raises here,
    // and nothing has been handed to the repository yet.
    call.callVoid("ISRPolicy_validateContent", policy, JavaMethod::ISRPolicy_validateContent);
    // The adapter gets the same policy object that getUri is called on next, so the URI has to be
    // read after this call. The caller's uri is assigned last, so it keeps its old value if any
    // step fails.
    call.callVoid(label, javaAdapter, adapterMethod, policy);
    // getUri has no label of its own: it reports under the adapter call's.
    uri = call.native(call.callObject(label, Null::Tested, policy, JavaMethod::ISRPolicy_getUri));
}

}  // namespace

void ZelISRAdapterImpl::createPolicy(const ZelWstring& type, const ZelWstring& name,
                                     const ZelWstring& content, ZelWstring& uri) {
    static constexpr const char* kFunction = "ZelISRAdapterImpl::createPolicy";
    ZelTraceId traceId = 0;
    if (zel::debugTracing()) {
        ZelLog::FastDebugEntryItem(kFunction, &traceId, true) << type << name << content << ZelLog::iEnd;
    }
    if (type.equals(kBTDType)) {
        // A call through the base reference is still virtual, so it ends in the overriding
        // createBTD. That operation writes its own trace records and opens its own frame, and its
        // failures name createBTD, not createPolicy.
        static_cast<ZelISRAdapter&>(*this).createBTD(name, content, uri);
    } else {
        writePolicy(kFunction, traceId, iJavaAdapter, JavaMethod::ISRAdapter_createPolicy,
                    "PolicyRespositoryManager_createPolicy", type, name, content, uri);
    }
    if (zel::debugTracing()) ZelLog::writeDebugExit(kFunction, traceId);
}

void ZelISRAdapterImpl::updatePolicy(const ZelWstring& type, const ZelWstring& name,
                                     const ZelWstring& content, ZelWstring& uri) {
    static constexpr const char* kFunction = "ZelISRAdapterImpl::updatePolicy";
    ZelTraceId traceId = 0;
    if (zel::debugTracing()) {
        ZelLog::FastDebugEntryItem(kFunction, &traceId, true) << type << name << content << ZelLog::iEnd;
    }
    if (type.equals(kBTDType)) {
        static_cast<ZelISRAdapter&>(*this).updateBTD(name, content, uri);
    } else {
        // Shares writePolicy with createPolicy; just the Java method and the label differ, so a
        // change to the helper affects both.
        writePolicy(kFunction, traceId, iJavaAdapter, JavaMethod::ISRAdapter_updatePolicy,
                    "PolicyRespositoryManager_updatePolicy", type, name, content, uri);
    }
    if (zel::debugTracing()) ZelLog::writeDebugExit(kFunction, traceId);
}

bool ZelISRAdapterImpl::policyExists(const ZelWstring& type, const ZelWstring& name) {
    static constexpr const char* kFunction = "ZelISRAdapterImpl::policyExists";
    ZelTraceId traceId = 0;
    if (zel::debugTracing())
        ZelLog::FastDebugEntryItem(kFunction, &traceId, true) << type << name << ZelLog::iEnd;
    // This test comes before the JavaCall is built, so a BTD request opens a single frame, the one
    // in btdExists.
    if (type.equals(kBTDType)) {
        const bool exists = static_cast<ZelISRAdapter&>(*this).btdExists(name);
        if (zel::debugTracing())
            ZelLog::FastDebugExitItem(kFunction, traceId, true) << exists << ZelLog::iEnd;
        return exists;
    }
    JavaCall call(kFunction, traceId);
    jstring t = call.java(type);
    jstring n = call.java(name);
    // The policy constructor takes three strings, so an empty one stands in for the content. The
    // policy merely carries the type and the name here and is not validated.
    jstring empty = call.java(ZelWstring());
    jobject policy = call.newObject(JavaClass::ISRPolicy, JavaMethod::ISRPolicy_init, t, n, empty);
    const jboolean answer = call.callBoolean("PolicyRespositoryManager_policyExists", iJavaAdapter,
                                             JavaMethod::ISRAdapter_policyExists, policy);
    if (zel::debugTracing()) {
        // A jboolean is an unsigned 8-bit value; the cast hands the trace a number instead of a
        // character-sized type.
        ZelLog::FastDebugExitItem(kFunction, traceId, true) << static_cast<int>(answer) << ZelLog::iEnd;
    }
    return answer != JNI_FALSE;
}

void ZelISRAdapterImpl::getPolicy(const ZelWstring& type, const ZelWstring& name, ZelWstring& content,
                                  ZelWstring& uri) {
    static constexpr const char* kFunction = "ZelISRAdapterImpl::getPolicy";
    static constexpr const char* kLabel = "PolicyRespositoryManager_getPolicy";
    ZelTraceId traceId = 0;
    if (zel::debugTracing())
        ZelLog::FastDebugEntryItem(kFunction, &traceId, true) << type << name << ZelLog::iEnd;
    if (type.equals(kBTDType)) {
        static_cast<ZelISRAdapter&>(*this).getBTD(name, content, uri);
    } else {
        JavaCall call(kFunction, traceId);
        jstring t = call.java(type);
        jstring n = call.java(name);
        jstring c = call.java(content);
        jobject policy = call.newObject(JavaClass::ISRPolicy, JavaMethod::ISRPolicy_init, t, n, c);
        // The Java method returns nothing: the results are read back from the policy object that
        // was passed in, so both getters must come after this call.
        call.callVoid(kLabel, iJavaAdapter, JavaMethod::ISRAdapter_getPolicy, policy);
        // The URI is written before the document is fetched. If the document turns out to be null,
        // the caller has the new uri next to its old content, which is the outcome the interface
        // describes.
        uri = call.native(call.callObject(kLabel, Null::Tested, policy, JavaMethod::ISRPolicy_getUri));
        content =
            call.native(call.callObject(kLabel, Null::Tested, policy, JavaMethod::ISRPolicy_getDocument));
    }
    if (zel::debugTracing()) ZelLog::writeDebugExit(kFunction, traceId);
}

void ZelISRAdapterImpl::deletePolicy(const ZelWstring& type, const ZelWstring& name) {
    static constexpr const char* kFunction = "ZelISRAdapterImpl::deletePolicy";
    ZelTraceId traceId = 0;
    if (zel::debugTracing())
        ZelLog::FastDebugEntryItem(kFunction, &traceId, true) << type << name << ZelLog::iEnd;
    if (type.equals(kBTDType)) {
        static_cast<ZelISRAdapter&>(*this).deleteBTD(name);
    } else {
        JavaCall call(kFunction, traceId);
        jstring t = call.java(type);
        jstring n = call.java(name);
        // Deletion identifies the policy by type and name; the content argument is filled with an
        // empty string because the constructor requires one.
        jstring empty = call.java(ZelWstring());
        jobject policy = call.newObject(JavaClass::ISRPolicy, JavaMethod::ISRPolicy_init, t, n, empty);
        call.callVoid("PolicyRespositoryManager_deletePolicy", iJavaAdapter,
                      JavaMethod::ISRAdapter_deletePolicy, policy);
    }
    if (zel::debugTracing()) ZelLog::writeDebugExit(kFunction, traceId);
}

std::vector<ZelWstring> ZelISRAdapterImpl::getPolicyNames(const ZelWstring& type, ZelWstring& names) {
    static constexpr const char* kFunction = "ZelISRAdapterImpl::getPolicyNames";
    static constexpr const char* kList = "method_com_quarn_broker_isr_ISRAdapter_getPoliciesWithoutDoc";
    ZelTraceId traceId = 0;
    if (zel::debugTracing()) ZelLog::FastDebugEntryItem(kFunction, &traceId, true) << type << ZelLog::iEnd;
    if (type.equals(kBTDType)) {
        // The BTD path differs for names: it clears the string and joins the names natively,
        // whereas the path below takes a string that the Java side has already formatted.
        std::vector<ZelWstring> result = static_cast<ZelISRAdapter&>(*this).getBTDNames(names);
        if (zel::debugTracing()) ZelLog::writeDebugExit(kFunction, traceId);
        return result;
    }
    JavaCall call(kFunction, traceId);
    jstring t = call.java(type);
    // The string and the vector come from two separate Java calls. If policies change between the
    // two, names and the returned list can disagree.
    names = call.native(call.callObject("PolicyRespositoryManager_getPolicyNames", Null::Tested, iJavaAdapter,
                                        JavaMethod::ISRAdapter_getPolicyNames, t));
    jobject array =
        call.callObject(kList, Null::Tested, iJavaAdapter, JavaMethod::ISRAdapter_getPoliciesWithoutDoc, t);
    const jsize count = call.length(array);
    std::vector<ZelWstring> result;
    result.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (jsize index = 0; index < count; ++index) {
        zel::LocalRef element(call.env(), call.element(kList, array, index));
        // A null name is allowed and still adds an entry, an empty one, so the result keeps one
        // entry per array element, in order.
        zel::LocalRef name(call.env(),
                           call.callObject("method_com_quarn_broker_isr_ISRPolicy_getName", Null::Allowed,
                                           element.get(), JavaMethod::ISRPolicy_getName));
        ZelWstring policyName = call.native(name.get());
        if (zel::debugTracing()) {
            ZelLog::FastDebugTraceItem(kFunction, traceId, true)
                << "policyName=" << policyName << ZelLog::iEnd;
        }
        result.push_back(std::move(policyName));
    }
    if (zel::debugTracing()) ZelLog::writeDebugExit(kFunction, traceId);
    return result;
}

// ---- business transaction definitions ----

namespace {

// createBTD and updateBTD: build the document, hand it to the Java adapter instance and read back
// its URI.
void writeBTD(const char* function, ZelTraceId traceId, jobject javaAdapter, JavaMethod adapterMethod,
              const char* label, const ZelWstring& name, const ZelWstring& content, ZelWstring& uri) {
    // Follows the same steps as writePolicy but without a validation call: the content goes to the
    // Java adapter as given, and any objection to it comes from that call.
    JavaCall call(function, traceId);
    jstring n = call.java(name);
    jstring c = call.java(content);
    jobject document = call.newObject(JavaClass::BTDDocument, JavaMethod::BTDDocument_init, n, c);
    call.callVoid(label, javaAdapter, adapterMethod, document);
    // Read from the document that the adapter has just been given. A null URI raises after the
    // adapter call has returned, so the BTD may have been written although the operation fails and
    // uri keeps its old value.
    uri = call.native(call.callObject(kBTDGetUri, Null::Tested, document, JavaMethod::BTDDocument_getUri));
}

}  // namespace

void ZelISRAdapterImpl::createBTD(const ZelWstring& name, const ZelWstring& content, ZelWstring& uri) {
    static constexpr const char* kFunction = "ZelISRAdapterImpl::createBTD";
    ZelTraceId traceId = 0;
    if (zel::debugTracing())
        ZelLog::FastDebugEntryItem(kFunction, &traceId, true) << name << content << ZelLog::iEnd;
    // The adapter method and its label must be changed together, since the label is what a failure
    // shows to say which Java call went wrong.
    writeBTD(kFunction, traceId, iJavaAdapter, JavaMethod::ISRAdapter_createBTD,
             "method_com_quarn_broker_isr_ISRAdapter_createBTD", name, content, uri);
    if (zel::debugTracing()) ZelLog::writeDebugExit(kFunction, traceId);
}

void ZelISRAdapterImpl::updateBTD(const ZelWstring& name, const ZelWstring& content, ZelWstring& uri) {
    static constexpr const char* kFunction = "ZelISRAdapterImpl::updateBTD";
    ZelTraceId traceId = 0;
    if (zel::debugTracing())
        ZelLog::FastDebugEntryItem(kFunction, &traceId, true) << name << content << ZelLog::iEnd;
    writeBTD(kFunction, traceId, iJavaAdapter, JavaMethod::ISRAdapter_updateBTD,
             "method_com_quarn_broker_isr_ISRAdapter_updateBTD", name, content, uri);
    if (zel::debugTracing()) ZelLog::writeDebugExit(kFunction, traceId);
}

bool ZelISRAdapterImpl::btdExists(const ZelWstring& name) {
    static constexpr const char* kFunction = "ZelISRAdapterImpl::btdExists";
    ZelTraceId traceId = 0;
    if (zel::debugTracing()) ZelLog::FastDebugEntryItem(kFunction, &traceId, true) << name << ZelLog::iEnd;
    JavaCall call(kFunction, traceId);
    jstring n = call.java(name);
    // Passes the name straight to the adapter; unlike policyExists, it builds no Java object to
    // ask the question.
    const bool exists = call.callBoolean("PolicyRespositoryManager_btdExists", iJavaAdapter,
                                         JavaMethod::ISRAdapter_btdExists, n) != JNI_FALSE;
    if (zel::debugTracing())
        ZelLog::FastDebugExitItem(kFunction, traceId, true) << (exists ? 1 : 0) << ZelLog::iEnd;
    return exists;
}

void ZelISRAdapterImpl::getBTD(const ZelWstring& name, ZelWstring& content, ZelWstring& uri) {
    static constexpr const char* kFunction = "ZelISRAdapterImpl::getBTD";
    ZelTraceId traceId = 0;
    if (zel::debugTracing()) ZelLog::FastDebugEntryItem(kFunction, &traceId, true) << name << ZelLog::iEnd;
    JavaCall call(kFunction, traceId);
    jstring n = call.java(name);
    // The entry value of content travels to Java inside the new document, so what the caller
    // leaves in that variable is part of the request.
    jstring c = call.java(content);
    jobject document = call.newObject(JavaClass::BTDDocument, JavaMethod::BTDDocument_init, n, c);
    call.callVoid("method_com_quarn_broker_isr_ISRAdapter_getBTD", iJavaAdapter,
                  JavaMethod::ISRAdapter_getBTD, document);
    // As in getPolicy, the URI is assigned before the content is fetched, so a failure in the
    // second getter leaves uri new and content old.
    uri = call.native(call.callObject(kBTDGetUri, Null::Tested, document, JavaMethod::BTDDocument_getUri));
    content = call.native(call.callObject("method_com_quarn_broker_isr_BTDDocument_getContent", Null::Tested,
                                          document, JavaMethod::BTDDocument_getContent));
    if (zel::debugTracing()) ZelLog::writeDebugExit(kFunction, traceId);
}

void ZelISRAdapterImpl::deleteBTD(const ZelWstring& name) {
    static constexpr const char* kFunction = "ZelISRAdapterImpl::deleteBTD";
    ZelTraceId traceId = 0;
    if (zel::debugTracing()) ZelLog::FastDebugEntryItem(kFunction, &traceId, true) << name << ZelLog::iEnd;
    JavaCall call(kFunction, traceId);
    jstring n = call.java(name);
    call.callVoid("method_com_quarn_broker_isr_ISRAdapter_deleteBTD", iJavaAdapter,
                  JavaMethod::ISRAdapter_deleteBTD, n);
    if (zel::debugTracing()) ZelLog::writeDebugExit(kFunction, traceId);
}

void ZelISRAdapterImpl::listBTDs(std::vector<ZelWstring>& uris) {
    static constexpr const char* kFunction = "ZelISRAdapterImpl::listBTDs";
    ZelTraceId traceId = 0;
    if (zel::debugTracing()) traceId = ZelLog::writeDebugEntry(kFunction);
    JavaCall call(kFunction, traceId);
    jobject array = call.callObject(kGetBTDs, Null::Tested, iJavaAdapter, JavaMethod::ISRAdapter_getBTDs);
    // The length of a Java array is fixed, so asking again in each pass gives the same bound. An
    // empty array skips the loop and leaves uris as it was.
    for (jsize index = 0; index < call.length(array); ++index) {
        zel::LocalRef element(call.env(), call.element(kGetBTDs, array, index));
        zel::LocalRef uri(call.env(), call.callObject(kBTDGetUri, Null::Tested, element.get(),
                                                      JavaMethod::BTDDocument_getUri));
        ZelWstring value = call.native(uri.get());
        if (zel::debugTracing()) {
            ZelLog::FastDebugTraceItem(kFunction, traceId, true)
                << "Adding URI to result" << value << ZelLog::iEnd;
        }
        // Goes straight into the caller's vector. With three BTDs of which the second has a null
        // URI, uris gains one entry and then the failure is raised; there is no rollback.
        uris.push_back(std::move(value));
    }
    if (zel::debugTracing()) ZelLog::writeDebugExit(kFunction, traceId);
}

std::vector<ZelWstring> ZelISRAdapterImpl::getBTDNames(ZelWstring& names) {
    static constexpr const char* kFunction = "ZelISRAdapterImpl::getBTDNames";
    ZelTraceId traceId = 0;
    if (zel::debugTracing()) traceId = ZelLog::writeDebugEntry(kFunction);
    JavaCall call(kFunction, traceId);
    jobject array = call.callObject(kGetBTDs, Null::Tested, iJavaAdapter, JavaMethod::ISRAdapter_getBTDs);
    std::vector<ZelWstring> result;
    result.reserve(static_cast<std::size_t>(std::max<jsize>(call.length(array), 0)));
    // Comes after getBTDs has succeeded, so a failure of that call leaves names as it was. The
    // join below appends, so without this an entry value "X" would end up in front of the list, as
    // in "X A B".
    names.clear();
    // The names are joined once the walk is over, or as far as it got when a call fails.
    try {
        for (jsize index = 0; index < call.length(array); ++index) {
            zel::LocalRef element(call.env(), call.element(kGetBTDs, array, index));
            zel::LocalRef name(
                call.env(), call.callObject("method_com_quarn_broker_isr_BTDDocument_getName", Null::Tested,
                                            element.get(), JavaMethod::BTDDocument_getName));
            ZelWstring value = call.native(name.get());
            if (zel::debugTracing()) {
                ZelLog::FastDebugTraceItem(kFunction, traceId, true)
                    << "Adding name to result" << value << ZelLog::iEnd;
            }
            result.push_back(std::move(value));
        }
    } catch (...) {
        // If the third of three names fails after "A" and "B", names becomes "A B" and the
        // exception goes on to the caller. The vector itself is lost, so names is all the caller
        // gets from the partial walk.
        zel::joinNames(names, result);
        throw;
    }
    zel::joinNames(names, result);
    if (zel::debugTracing()) ZelLog::writeDebugExit(kFunction, traceId);
    return result;
}

// ---- repository settings, migration, message flows ----

void ZelISRAdapterImpl::setRepositoryDetails(const ZelWstring& first, const ZelWstring& second,
                                             const ZelWstring& third, bool flag, const ZelWstring& fourth,
                                             const ZelWstring& fifth, int number) {
    static constexpr const char* kFunction = "ZelISRAdapterImpl::setRepositoryDetails";
    ZelTraceId traceId = 0;
    if (zel::debugTracing()) {
        // Five strings are traced in masked form; the flag and the number are left out of the
        // record.
        ZelLog::FastDebugEntryItem(kFunction, &traceId, true)
            << masked(first) << masked(second) << masked(third) << masked(fourth) << masked(fifth)
            << ZelLog::iEnd;
    }
    JavaCall call(kFunction, traceId);
    jstring a = call.java(first);
    jstring b = call.java(second);
    jstring c = call.java(third);
    jstring d = call.java(fourth);
    jstring e = call.java(fifth);
    // The arguments must keep the order of the Java signature, with the flag fourth and the number
    // last. Their C++ types choose the jvalue member, so passing the flag as an int would fill the
    // wrong one.
    call.callVoid("ISRAdapter_setRepositoryDetails", iJavaAdapter,
                  JavaMethod::ISRAdapter_setRepositoryDetails, a, b, c, flag, d, e, number);
    if (zel::debugTracing()) ZelLog::writeDebugExit(kFunction, traceId);
}

void ZelISRAdapterImpl::migratePoliciesFromISR() {
    static constexpr const char* kFunction = "ZelISRAdapterImpl::migratePoliciesFromISR";
    ZelTraceId traceId = 0;
    if (zel::debugTracing()) traceId = ZelLog::writeDebugEntry(kFunction);
    JavaCall call(kFunction, traceId);
    // The null test matters for what follows: without it a null migration object would reach
    // instanceMethod(), which would report a missing Java adapter instance instead.
    jobject migration = call.callStaticObject("ISRMigration_getInstance", Null::Tested,
                                              JavaClass::ISRMigration, JavaMethod::ISRMigration_getInstance);
    // Only the call's exceptions matter; whether anything was migrated changes nothing here.
    call.callBoolean("method_com_quarn_broker_isr_migration_ISRMigration_migrateISR", migration,
                     JavaMethod::ISRMigration_migrateISR);
    if (zel::debugTracing()) ZelLog::writeDebugExit(kFunction, traceId);
}

void ZelISRAdapterImpl::stopMessageFlow(const ZelWstring& first, const ZelWstring& second,
                                        const ZelWstring& third, const ZelWstring& fourth) {
    static constexpr const char* kFunction = "ZelISRAdapterImpl::stopMessageFlow";
    ZelTraceId traceId = 0;
    if (zel::debugTracing()) {
        ZelLog::FastDebugEntryItem(kFunction, &traceId, true)
            << first << second << third << fourth << ZelLog::iEnd;
    }
    JavaCall call(kFunction, traceId);
    jstring a = call.java(first);
    jstring b = call.java(second);
    jstring c = call.java(third);
    jstring d = call.java(fourth);
    // A static Java method, so iJavaAdapter is not involved. The four strings go over by position,
    // and their meaning is settled on the Java side.
    call.callStaticVoid("MessageFlowProxy_stopMessageFlow", JavaClass::MessageFlowProxy,
                        JavaMethod::MessageFlowProxy_stopMessageFlow, a, b, c, d);
    if (zel::debugTracing()) ZelLog::writeDebugExit(kFunction, traceId);
}
