#include "jvm/ZelISRAdapterJniManager.hpp"

#include <cstdio>

#include "ZelLog.hpp"
#include "ZelMessageNumbers.hpp"
#include "ZelOperationTrace.hpp"
#include "ZelRaise.hpp"
#include "ZelTrace.hpp"
#include "jni/ZelJNI.hpp"
#include "jni/ZelJniReturn.hpp"
#include "jni/ZelJniScope.hpp"

namespace zel {
namespace {

constexpr const char* kRaiseFile = "registry/ZelISRAdapterJniManager";
constexpr const char* kInitialise = "ZelISRAdapterJniManager::initialise";
constexpr const char* kCheckForKnownExceptions = "ZelISRAdapterJniManager::checkForKnownExceptions";
constexpr const char* kProcessKnownException = "ZelISRAdapterJniManager::processKnownException";
using ZelMessageNumbers::iInsertReadFailure;

// A Java long message number as the native 32-bit one: its low 32 bits.
std::uint32_t nativeMessageNumber(jlong number) noexcept {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(number) & 0xFFFFFFFFu);
}

// Reading an insert failed: a fatal exception (iInsertReadFailure) with the text as insert.
[[noreturn]] void raiseInsertFailure(const LifecycleTrace& trace, int line, const char* text) {
    raise(RaiseRequest::traced(ExceptionKind::Fatal, trace.function(), trace.id(), {kRaiseFile, line},
                               iInsertReadFailure, text),
          text);
}

}  // namespace
}  // namespace zel

using zel::JavaClass;
using zel::JavaMethod;

std::atomic<ZelISRAdapterJniManager*> ZelISRAdapterJniManager::iISRAdapterJniManager{nullptr};
ZelMutex ZelISRAdapterJniManager::iISRAdapterJniManagerMutex;

namespace {

// The catalogue this thread is building. Its lookup runs the Java classes' static initialisers,
// which may call back into native code and so into an operation on the same thread: that call
// gets the catalogue as far as it is filled (an entry not filled yet fails the operation)
// instead of waiting for the mutex this thread holds.
thread_local ZelISRAdapterJniManager* tBuilding = nullptr;

}  // namespace

bool ZelISRAdapterJniManager::buildingOnThisThread() const noexcept {
    return tBuilding == this;
}

// Not created yet, as isrAdapterJniManager() saw it.
ZelISRAdapterJniManager* ZelISRAdapterJniManager::firstUse() {
    if (tBuilding != nullptr) return tBuilding;
    ZelMutex::Mutex guard(iISRAdapterJniManagerMutex, 0);
    ZelISRAdapterJniManager* catalogue = iISRAdapterJniManager.load(std::memory_order_relaxed);
    if (catalogue == nullptr) {
        catalogue = new ZelISRAdapterJniManager();
        iISRAdapterJniManager.store(catalogue, std::memory_order_release);
    }
    return catalogue;
}

ZelISRAdapterJniManager::ZelISRAdapterJniManager() : ZelJniManager(nullptr, nullptr) {
    struct Building {
        explicit Building(ZelISRAdapterJniManager* catalogue) noexcept { tBuilding = catalogue; }
        ~Building() { tBuilding = nullptr; }
    } building(this);
    initialise();
}

ZelISRAdapterJniManager::~ZelISRAdapterJniManager() = default;

void ZelISRAdapterJniManager::initialise() {
    ZelTraceId traceId = 0;
    if (zel::tracing()) traceId = ZelLog::writeEntry(zel::kInitialise);

    // The lookup table: one class record per class, each pointing at its method records, each
    // method table and the class table ended by an all-zero record.
    std::vector<ZelJNI::MethodInfo> methods;
    methods.reserve(zel::kJavaMethodCount + zel::kJavaClassCount);
    std::vector<ZelJNI::ClassInfo> classes;
    classes.reserve(zel::kJavaClassCount + 1);
    for (std::size_t c = 0; c < zel::kJavaClassCount; ++c) {
        const std::size_t first = methods.size();
        for (std::size_t m = 0; m < zel::kJavaMethodCount; ++m) {
            const zel::JavaMethodEntry& entry = zel::javaMethodEntry(static_cast<JavaMethod>(m));
            if (static_cast<std::size_t>(entry.owner) != c) continue;
            methods.push_back({&iMethods[m], entry.isStatic ? 1 : 0, entry.name, entry.signature});
        }
        ZelJNI::MethodInfo* table = nullptr;
        if (methods.size() != first) {
            methods.push_back({nullptr, 0, nullptr, nullptr});
            table = &methods[first];
        }
        classes.push_back(
            {iClasses[c].slot(), zel::javaClassPath(static_cast<JavaClass>(c)), table, nullptr, nullptr, 0});
    }
    classes.push_back({nullptr, nullptr, nullptr, nullptr, nullptr, 0});

    try {
        // Null: the lookup takes the environment through the environment scope, the one place that
        // attaches.
        ZelJNI::findClassesAndMethodsUsingISRClassLoader(classes.data(), nullptr);
        if (verbose()) {
            std::fputs("ZelISRAdapterJniManager::initialise : findClassesAndMethods OK\n", stdout);
            std::fflush(stdout);
        }
    } catch (const ZelJNI::Failure& failure) {
        // The catalogue keeps what the lookup filled; operations needing a missing entry fail.
        if (zel::debugTracing()) {
            if (failure.iKind == ZelJNI::Failure::Class) {
                ZelLog::FastDebugTraceItem(zel::kInitialise, traceId, true)
                    << "Unable to locate Java class" << failure.iClassName << ZelLog::iEnd;
            } else {
                ZelLog::FastDebugTraceItem(zel::kInitialise, traceId, true)
                    << "Unable to locate Java method or field" << failure.iMemberName << failure.iClassName
                    << ZelLog::iEnd;
            }
        }
    }
    for (std::size_t m = 0; m < zel::kJavaMethodCount; ++m)
        iOwnerFilled[m] = static_cast<bool>(
            iClasses[static_cast<std::size_t>(zel::javaMethodEntry(static_cast<JavaMethod>(m)).owner)]);

    if (zel::tracing()) ZelLog::writeExit(zel::kInitialise, traceId);
}

// ---- known Java exceptions ----
//
// A known Java exception is an instance of RzRecoverableException. The bridge's checker offers
// every exception that a Java call leaves to checkForKnownExceptions, which records a known one
// in the checker (its message number and a holder that keeps it alive); when the operation
// raises it, the checker's processRootKnownException asks processKnownException for its message
// number, trace text and inserts.

bool ZelISRAdapterJniManager::checkForKnownExceptions(JNIEnv* env, jobject exception,
                                                      ZelJniReturn& checker) const {
    zel::LifecycleTrace trace(zel::kCheckForKnownExceptions);

    jclass known = javaClass(JavaClass::RzRecoverableException);
    // An exception that is not a known one ends the hook without an exit record: trace readers
    // that pair the hook's records rely on this shape, so it is kept.
    if (known == nullptr || exception == nullptr || !env->IsInstanceOf(exception, known)) {
        trace.omitExit();
        return false;
    }

    // The holder: a one-element array that keeps the exception alive after this frame.
    jobject holder = nullptr;
    std::uint32_t messageNumber = 0;
    const zel::LocalRef array(env, env->NewObjectArray(1, exceptionHolderClass(), nullptr));
    if (!env->ExceptionCheck() && array.get() != nullptr) {
        env->SetObjectArrayElement(array.get(), 0, exception);
        jmethodID getNumber = method(JavaMethod::RzException_getNativeMessageNumber);
        if (!env->ExceptionCheck() && getNumber != nullptr) {
            const jlong number = env->CallLongMethod(exception, getNumber);
            if (!env->ExceptionCheck()) {
                messageNumber = zel::nativeMessageNumber(number);
                holder = ZelJNI::newGlobalRef(env, array.get());
            }
        }
    }
    if (holder == nullptr) {
        zel::describeAndClear(env);
        trace.result("");
        return false;
    }
    checker.recordKnownException(holder, messageNumber);
    trace.omitExit();
    return true;
}

bool ZelISRAdapterJniManager::processKnownException(JNIEnv* env, jobject exception,
                                                    std::uint32_t& messageNumber, ZelWstring& traceText,
                                                    std::vector<ZelWstring>& inserts) const {
    zel::LifecycleTrace trace(zel::kProcessKnownException);
    const zel::LocalFrame frame(env, zel::kFrameCapacity);

    if (exception == nullptr) {
        trace.result("Known Exception was NULL");
        return false;
    }

    jmethodID getNumber = method(JavaMethod::RzException_getNativeMessageNumber);
    const jlong number = getNumber != nullptr ? env->CallLongMethod(exception, getNumber) : 0;
    if (getNumber == nullptr || zel::describeAndClear(env)) {
        trace.result("Failed to get MessageNumber");
        return false;
    }
    messageNumber = zel::nativeMessageNumber(number);

    jmethodID getTraceText = method(JavaMethod::RzException_getTraceText);
    jobject text = getTraceText != nullptr ? env->CallObjectMethod(exception, getTraceText) : nullptr;
    if (getTraceText == nullptr || zel::describeAndClear(env)) {
        trace.result("Failed to getDeveloperText");
        return false;
    }
    traceText = javaStringToZelWstringInternal(env, static_cast<jstring>(text));

    jmethodID getInserts = method(JavaMethod::RzException_getInserts);
    auto array = static_cast<jobjectArray>(
        getInserts != nullptr ? env->CallObjectMethod(exception, getInserts) : nullptr);
    if (getInserts == nullptr || zel::describeAndClear(env)) {
        trace.result("Failed to get Insert Count");
        return false;
    }

    const jsize count = array != nullptr ? env->GetArrayLength(array) : 0;
    jmethodID toString = method(JavaMethod::Object_toString);
    for (jsize index = 0; index < count; ++index) {
        // Checked before the null test: a failed fetch also returns null.
        zel::LocalRef element(env, env->GetObjectArrayElement(array, index));
        if (zel::describeAndClear(env))
            zel::raiseInsertFailure(trace, __LINE__, "GetObjectArrayElement() failed");
        if (element.get() == nullptr) continue;
        zel::LocalRef insert(env,
                             toString != nullptr ? env->CallObjectMethod(element.get(), toString) : nullptr);
        if (toString == nullptr || zel::describeAndClear(env)) {
            zel::raiseInsertFailure(trace, __LINE__, "CallObjectMethod() failed");
        }
        inserts.push_back(javaStringToZelWstringInternal(env, static_cast<jstring>(insert.get())));
    }
    return true;
}
