#include "ZelJniReturn.hpp"

#include <atomic>
#include <string>
#include <new>
#include <vector>

#include "ZelException.hpp"
#include "ZelJNI.hpp"
#include "ZelJniManager.hpp"
#include "ZelJniScope.hpp"
#include "ZelJniText.hpp"
#include "ZelUtf16.hpp"

#if defined(_WIN32)
// Defined here, so that zelplatform.dll exports it (see ZelJVM.cpp).
constexpr std::size_t ZelJniReturn::iStackTraceLimit;
#endif

namespace {

// Stands in for a text that could not be read from the Java exception.
constexpr const wchar_t* kUnknown = L"<unknown>";

// What describing an exception needs, looked up once for the process. The method identifiers
// belong to bootstrap classes, which are never unloaded.
struct JavaRefs {
    zel::GlobalRef<jclass> iError;         // java.lang.Error
    jmethodID iGetName;                    // Class.getName
    jmethodID iGetMessage;                 // Throwable.getMessage
    zel::GlobalRef<jclass> iStringWriter;  // java.io.StringWriter
    jmethodID iStringWriterNew;            // StringWriter()
    zel::GlobalRef<jclass> iPrintWriter;   // java.io.PrintWriter
    jmethodID iPrintWriterNew;             // PrintWriter(Writer)
    jmethodID iPrintStackTrace;            // Throwable.printStackTrace(PrintWriter)
    jmethodID iToString;                   // Object.toString
};

// Published once complete; a failed lookup (the JVM out of memory) is tried again next time.
std::atomic<const JavaRefs*> gJavaRefs{nullptr};

// The class of path as a global reference, or empty (nothing pending).
zel::GlobalRef<jclass> globalClass(JNIEnv* env, const char* path) {
    zel::LocalRef local(env, env->FindClass(path));
    if (zel::clearPending(env) || local.get() == nullptr) return {};
    zel::GlobalRef<jclass> global(env, local.get());
    zel::clearPending(env);
    return global;
}

const JavaRefs* javaRefs(JNIEnv* env) {
    const JavaRefs* refs = gJavaRefs.load(std::memory_order_acquire);
    if (refs != nullptr) return refs;

    JavaRefs found{};
    found.iError = globalClass(env, "java/lang/Error");
    found.iStringWriter = globalClass(env, "java/io/StringWriter");
    found.iPrintWriter = globalClass(env, "java/io/PrintWriter");
    const auto local = [env](const char* path) {
        zel::LocalRef type(env, env->FindClass(path));
        zel::clearPending(env);
        return type;
    };
    const zel::LocalRef classClass = local("java/lang/Class");
    const zel::LocalRef throwable = local("java/lang/Throwable");
    const zel::LocalRef object = local("java/lang/Object");
    const auto method = [env](jclass type, const char* name, const char* signature) -> jmethodID {
        if (type == nullptr) return nullptr;
        jmethodID id = env->GetMethodID(type, name, signature);
        return zel::clearPending(env) ? nullptr : id;
    };
    found.iGetName = method(classClass.get(), "getName", "()Ljava/lang/String;");
    found.iGetMessage = method(throwable.get(), "getMessage", "()Ljava/lang/String;");
    found.iStringWriterNew = method(found.iStringWriter.get(), "<init>", "()V");
    found.iPrintWriterNew = method(found.iPrintWriter.get(), "<init>", "(Ljava/io/Writer;)V");
    found.iPrintStackTrace = method(throwable.get(), "printStackTrace", "(Ljava/io/PrintWriter;)V");
    found.iToString = method(object.get(), "toString", "()Ljava/lang/String;");
    if (!found.iError || !found.iStringWriter || !found.iPrintWriter || found.iGetName == nullptr ||
        found.iGetMessage == nullptr || found.iStringWriterNew == nullptr ||
        found.iPrintWriterNew == nullptr || found.iPrintStackTrace == nullptr || found.iToString == nullptr) {
        return nullptr;
    }

    auto* made = new (std::nothrow) JavaRefs(std::move(found));
    if (made == nullptr) return nullptr;
    const JavaRefs* expected = nullptr;
    if (!gJavaRefs.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
        delete made;  // another thread published first
        return expected;
    }
    return made;
}

// The first units of a Java string, at most ZelJniReturn::iStackTraceLimit of them: a string
// beyond the limit is cut there (before a surrogate pair that the limit would split), followed by
// lead, the number of units kept and " characters)". Only the units kept are read. False when the
// JVM fails a read; nothing stays pending.
bool readCut(JNIEnv* env, jstring text, const wchar_t* lead, ZelWstring& out) {
    constexpr std::size_t kLimit = ZelJniReturn::iStackTraceLimit;
    const jsize length = env->GetStringLength(text);
    if (zel::clearPending(env) || length < 0) return false;
    std::size_t kept = static_cast<std::size_t>(length);
    const bool cut = kept > kLimit;
    if (cut) {
        kept = kLimit;
        jchar across[2];  // the units on either side of the cut
        env->GetStringRegion(text, static_cast<jsize>(kLimit - 1), 2, across);
        if (zel::clearPending(env)) return false;
        if (zel::utf16::isHighSurrogate(across[0]) && zel::utf16::isLowSurrogate(across[1])) --kept;
    }
    std::wstring units;
    zel::readJavaUnits(env, text, kept, units);
    if (zel::clearPending(env)) return false;
    if (cut) {
        units += lead;
        units += std::to_wstring(kept);
        units += L" characters)";
    }
    out = ZelWstring(std::move(units));
    return true;
}

// The text that a String-returning method gives for target, cut as readCut cuts; a failed call
// gives kUnknown, a null result the empty text (or kUnknown when null is not a plausible answer).
// A failure is cleared without a word.
ZelWstring javaText(JNIEnv* env, jobject target, jmethodID method, bool nullIsEmpty) {
    jobject value = env->CallObjectMethod(target, method);
    if (zel::clearPending(env)) return ZelWstring(kUnknown);
    const zel::LocalRef text(env, static_cast<jstring>(value));
    if (value == nullptr) return nullIsEmpty ? ZelWstring() : ZelWstring(kUnknown);
    ZelWstring result;
    return readCut(env, text.get(), L" ... (cut at ", result) ? result : ZelWstring(kUnknown);
}

// The stack trace as the throwable prints it (Throwable.printStackTrace, causes included), cut as
// readCut cuts, the note on a line of its own; empty when it cannot be read. Leaves nothing
// pending.
ZelWstring readStackTrace(JNIEnv* env, const JavaRefs& refs, jobject thrown) {
    zel::LocalFrame frame(env, 8);
    if (!frame.pushed()) {
        zel::clearPending(env);
        return ZelWstring();
    }
    jobject writer = env->NewObject(refs.iStringWriter.get(), refs.iStringWriterNew);
    if (zel::clearPending(env) || writer == nullptr) return ZelWstring();
    jobject printer = env->NewObject(refs.iPrintWriter.get(), refs.iPrintWriterNew, writer);
    if (zel::clearPending(env) || printer == nullptr) return ZelWstring();
    env->CallVoidMethod(thrown, refs.iPrintStackTrace, printer);
    if (zel::clearPending(env)) return ZelWstring();
    auto text = static_cast<jstring>(env->CallObjectMethod(writer, refs.iToString));
    if (zel::clearPending(env) || text == nullptr) return ZelWstring();
    ZelWstring trace;
    return readCut(env, text, L"\n\t... (cut at ", trace) ? trace : ZelWstring();
}

}  // namespace

bool ZelJniReturn::takeException() {
    jthrowable thrown = iEnv->ExceptionOccurred();
    iEnv->ExceptionClear();
    zel::LocalRef exception(iEnv, thrown);

    // A checker asked again starts afresh.
    iExceptionHolder.reset(iEnv);
    iKnown = 0;
    iMessageNumber = 0;
    iAddContext = false;
    iFatal = false;
    iFirstText = ZelWstring(kUnknown);
    iSecondText = ZelWstring(kUnknown);
    iStackTrace = ZelWstring();
    if (thrown == nullptr) return true;

    const JavaRefs* refs = javaRefs(iEnv);
    if (refs != nullptr) {
        iFatal = iEnv->IsInstanceOf(thrown, refs->iError.get()) == JNI_TRUE;
        zel::LocalRef type(iEnv, iEnv->GetObjectClass(thrown));
        if (type.get() != nullptr) iFirstText = javaText(iEnv, type.get(), refs->iGetName, false);
        iSecondText = javaText(iEnv, thrown, refs->iGetMessage, true);
    }

    iManager.checkForKnownExceptions(iEnv, thrown, *this);
    zel::clearPending(iEnv);  // a hook is to clear what it causes; nothing stays pending
    // A known exception brings its own trace text; any other is located by its stack trace.
    if (iKnown == 0 && refs != nullptr) iStackTrace = readStackTrace(iEnv, *refs, thrown);
    return true;
}

void ZelJniReturn::processRootKnownException(ZelExceptionDetails& details) {
    if (!iExceptionHolder) return;

    jobject element = iEnv->GetObjectArrayElement(static_cast<jobjectArray>(iExceptionHolder.get()), 0);
    if (zel::clearPending(iEnv)) element = nullptr;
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
    if (exceptionHolder != iExceptionHolder.get()) {
        iExceptionHolder.reset(iEnv);
        iExceptionHolder = zel::GlobalRef<jobject>::adopt(exceptionHolder);
    }
    iMessageNumber = messageNumber;
    iKnown = 1;
}
