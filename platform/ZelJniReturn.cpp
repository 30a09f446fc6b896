#include "ZelJniReturn.hpp"

#include <atomic>
#include <new>
#include <vector>

#include "ZelException.hpp"
#include "ZelJNI.hpp"
#include "ZelJniManager.hpp"
#include "ZelJniScope.hpp"

namespace {

// Stands in for a text that could not be read from the Java exception.
constexpr const wchar_t* kUnknown = L"<unknown>";

// What describing an exception needs, looked up once for the process. The method identifiers
// belong to bootstrap classes, which are never unloaded.
struct JavaRefs {
    jclass iError;          // global reference to java.lang.Error
    jmethodID iGetName;     // Class.getName
    jmethodID iGetMessage;  // Throwable.getMessage
};

// Published once complete; a failed lookup (the JVM out of memory) is tried again next time.
std::atomic<const JavaRefs*> gJavaRefs{nullptr};

const JavaRefs* javaRefs(JNIEnv* env) {
    const JavaRefs* refs = gJavaRefs.load(std::memory_order_acquire);
    if (refs != nullptr) return refs;

    zel::LocalRef error(env, env->FindClass("java/lang/Error"));
    if (zel::describeAndClear(env)) return nullptr;
    zel::LocalRef classClass(env, env->FindClass("java/lang/Class"));
    if (zel::describeAndClear(env)) return nullptr;
    zel::LocalRef throwable(env, env->FindClass("java/lang/Throwable"));
    if (zel::describeAndClear(env)) return nullptr;
    jmethodID getName =
        env->GetMethodID(static_cast<jclass>(classClass.get()), "getName", "()Ljava/lang/String;");
    if (zel::describeAndClear(env)) return nullptr;
    jmethodID getMessage =
        env->GetMethodID(static_cast<jclass>(throwable.get()), "getMessage", "()Ljava/lang/String;");
    if (zel::describeAndClear(env)) return nullptr;
    auto globalError = static_cast<jclass>(ZelJNI::newGlobalRef(env, error.get()));
    if (zel::describeAndClear(env) || globalError == nullptr) return nullptr;

    auto* made = new (std::nothrow) JavaRefs{globalError, getName, getMessage};
    if (made == nullptr) {
        ZelJNI::deleteGlobalRef(env, globalError);
        return nullptr;
    }
    const JavaRefs* expected = nullptr;
    if (!gJavaRefs.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
        // Another thread published first.
        ZelJNI::deleteGlobalRef(env, globalError);
        delete made;
        return expected;
    }
    return made;
}

// The text that a String-returning method gives for target; a failed call gives kUnknown, a
// null result the empty text (or kUnknown when null is not a plausible answer).
ZelWstring javaText(JNIEnv* env, const ZelJniManager& manager, jobject target, jmethodID method,
                    bool nullIsEmpty) {
    jobject value = env->CallObjectMethod(target, method);
    if (zel::describeAndClear(env)) return ZelWstring(kUnknown);
    zel::LocalRef text(env, value);
    if (value == nullptr) return nullIsEmpty ? ZelWstring() : ZelWstring(kUnknown);
    try {
        return manager.javaStringToZelWstring(env, static_cast<jstring>(value), false);
    } catch (const ZelException&) {
        return ZelWstring(kUnknown);  // the conversion has cleared what it met
    }
}

}  // namespace

void ZelJniReturn::releaseHolder() noexcept {
    ZelJNI::deleteGlobalRef(iEnv, iExceptionHolder);
}

bool ZelJniReturn::takeException() {
    jthrowable thrown = iEnv->ExceptionOccurred();
    iEnv->ExceptionClear();
    zel::LocalRef exception(iEnv, thrown);

    // A checker asked again starts afresh.
    ZelJNI::deleteGlobalRef(iEnv, iExceptionHolder);
    iExceptionHolder = nullptr;
    iKnown = 0;
    iMessageNumber = 0;
    iAddContext = false;
    iFatal = false;
    iFirstText = ZelWstring(kUnknown);
    iSecondText = ZelWstring(kUnknown);
    if (thrown == nullptr) return true;

    if (const JavaRefs* refs = javaRefs(iEnv)) {
        iFatal = iEnv->IsInstanceOf(thrown, refs->iError) == JNI_TRUE;
        zel::LocalRef type(iEnv, iEnv->GetObjectClass(thrown));
        if (type.get() != nullptr) iFirstText = javaText(iEnv, iManager, type.get(), refs->iGetName, false);
        iSecondText = javaText(iEnv, iManager, thrown, refs->iGetMessage, true);
    }

    iManager.checkForKnownExceptions(iEnv, thrown, *this);
    zel::describeAndClear(iEnv);  // a hook is to clear what it causes; nothing stays pending
    return true;
}

void ZelJniReturn::processRootKnownException(ZelExceptionDetails& details) {
    if (iExceptionHolder == nullptr) return;

    jobject element = iEnv->GetObjectArrayElement(static_cast<jobjectArray>(iExceptionHolder), 0);
    if (zel::describeAndClear(iEnv)) element = nullptr;
    zel::LocalRef exception(iEnv, element);

    std::uint32_t messageNumber = iMessageNumber;
    ZelWstring traceText;
    std::vector<ZelWstring> inserts;
    if (iManager.processKnownException(iEnv, exception.get(), messageNumber, traceText, inserts)) {
        for (const ZelWstring& insert : inserts) details << insert;
        details.setTraceText(traceText);
    }
    iAddContext = ZelJNI::addContext();
}

void ZelJniReturn::recordKnownException(jobject exceptionHolder, std::uint32_t messageNumber) noexcept {
    if (iExceptionHolder != nullptr && iExceptionHolder != exceptionHolder)
        ZelJNI::deleteGlobalRef(iEnv, iExceptionHolder);
    iExceptionHolder = exceptionHolder;
    iMessageNumber = messageNumber;
    iKnown = 1;
}
