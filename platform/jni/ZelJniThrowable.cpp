#include "jni/ZelJniThrowable.hpp"

#include <atomic>
#include <new>
#include <string>
#include <utility>

#include "ZelUtf16.hpp"
#include "jni/ZelJniReturn.hpp"
#include "jni/ZelJniText.hpp"

namespace {

// Stands in for a text that could not be read from the Java exception.
constexpr const wchar_t* kUnknown = L"<unknown>";
// Local references of a stack trace's reading: the writer, the printer, the text and room.
constexpr jint kStackTraceFrame = 8;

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
    zel::LocalFrame frame(env, kStackTraceFrame);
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

namespace zel {

JavaThrowable takePendingThrowable(JNIEnv* env, const std::function<bool(jthrowable)>& isKnown) {
    JavaThrowable thrown;
    thrown.reference = LocalRef<jthrowable>(env, env->ExceptionOccurred());
    env->ExceptionClear();
    thrown.className = ZelWstring(kUnknown);
    thrown.message = ZelWstring(kUnknown);
    jthrowable exception = thrown.reference.get();
    if (exception == nullptr) return thrown;

    const JavaRefs* refs = javaRefs(env);
    if (refs != nullptr) {
        thrown.fatal = env->IsInstanceOf(exception, refs->iError.get()) == JNI_TRUE;
        const LocalRef type(env, env->GetObjectClass(exception));
        if (type.get() != nullptr) thrown.className = javaText(env, type.get(), refs->iGetName, false);
        thrown.message = javaText(env, exception, refs->iGetMessage, true);
    }
    thrown.known = isKnown(exception);
    clearPending(env);
    if (!thrown.known && refs != nullptr) thrown.stackTrace = readStackTrace(env, *refs, exception);
    return thrown;
}

}  // namespace zel
