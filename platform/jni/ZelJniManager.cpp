/*
 * Gives a catalogue its diagnostic name, a global reference to java.lang.Throwable and string
 * conversion both ways. The constructor raises a fatal exception unless it obtains the reference.
 * Conversions use the caller's environment and change no member; their failures raise recoverable
 * exceptions that carry the catalogue's name. ZelJniReturn calls the two exception hooks, whose
 * defaults here recognise nothing.
 */
#include "jni/ZelJniManager.hpp"

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "ZelException.hpp"
#include "ZelLog.hpp"
#include "ZelRaising.hpp"
#include "jni/ZelJNI.hpp"
#include "jni/ZelJVM.hpp"
#include "jni/ZelJniScope.hpp"
#include "jni/ZelJniText.hpp"

#if defined(_WIN32)
// Defined here, so that zelplatform.dll exports them: a program that binds them to a reference
// (as EXPECT_EQ does) imports them from the DLL, and C++17 emits an inline constant only where
// it is used.
constexpr std::uint32_t ZelJniManager::iConversionMessage;
constexpr std::uint32_t ZelJniManager::iSetupMessage;
#endif

namespace {

constexpr const char* kSourceFile = "platform/ZelJniManager";

// The cause is the first insert and the catalogue's name the second; an unnamed catalogue adds
// only the first.
[[noreturn]] void raise(int line, const char* function, std::uint32_t messageNumber, zel::ExceptionKind kind,
                        const std::string& name, const char* what) {
    ZelExceptionDetails details(kSourceFile, line, function, ZelLog::iDefaultLogSource, messageNumber, 0);
    details << what;
    if (!name.empty()) details << name;
    zel::raiseAs(kind, details);
    std::terminate();  // not reached: raise() throws
}

}  // namespace

ZelJniManager::ZelJniManager(const char* name, const std::string* description) {
    if (name != nullptr) iName = name;
    if (description != nullptr && !description->empty()) {
        // With name "Core" and description "v2" the result is "Core (v2)"; with a null or empty
        // name it is just "v2".
        iName += iName.empty() ? *description : " (" + *description + ")";
    }

    // Declared before the local reference so that it is destroyed after it: the scope may detach
    // the thread, and the reference has to be deleted before that.
    const ZelJVM::Environment environment;
    JNIEnv* env = environment.get();
    const zel::LocalRef throwable(env, env->FindClass("java/lang/Throwable"));
    if (zel::clearPending(env) || throwable.get() == nullptr) {
        raise(__LINE__, "ZelJniManager::ZelJniManager", iSetupMessage, zel::ExceptionKind::Fatal, iName,
              "FindClass(java/lang/Throwable) failed");
    }
    // FindClass gives a local reference, usable only on this thread and until throwable goes out
    // of scope; the global one serves later calls on other threads.
    iExceptionHolderClass = zel::GlobalRef<jclass>(env, throwable.get());
    if (zel::clearPending(env) || !iExceptionHolderClass) {
        raise(__LINE__, "ZelJniManager::ZelJniManager", iSetupMessage, zel::ExceptionKind::Fatal, iName,
              "NewGlobalRef(java/lang/Throwable) failed");
    }
}

// The exception holder class is released by its GlobalRef (ZelJniScope.hpp), on whichever thread
// destroys the catalogue.
ZelJniManager::~ZelJniManager() = default;

bool ZelJniManager::processKnownException(JNIEnv*, jobject, std::uint32_t&, ZelWstring&,
                                          std::vector<ZelWstring>&) const {
    return false;
}

bool ZelJniManager::checkForKnownExceptions(JNIEnv*, jobject, ZelJniReturn&) const {
    return false;
}

jstring ZelJniManager::ZelWstringTojavaString(JNIEnv* env, const ZelWstring& text) const {
    static constexpr const char* kFunction = "ZelJniManager::ZelWstringTojavaString";
    zel::JavaStringError error = zel::JavaStringError::None;
    jstring result = zel::toJavaString(env, text.data(), text.length(), error);
    switch (error) {
        case zel::JavaStringError::None:
            break;
        case zel::JavaStringError::NoUtf16Form:
            raise(__LINE__, kFunction, iConversionMessage, zel::ExceptionKind::Recoverable, iName,
                  "String has no UTF-16 form");
        case zel::JavaStringError::TooLong:
            raise(__LINE__, kFunction, iConversionMessage, zel::ExceptionKind::Recoverable, iName,
                  "String too long for Java");
        case zel::JavaStringError::JvmFailed:
            // The JVM may have left an exception such as OutOfMemoryError; it is cleared first, so
            // that the caller gets only the C++ one.
            zel::clearPending(env);
            raise(__LINE__, kFunction, iConversionMessage, zel::ExceptionKind::Recoverable, iName,
                  "NewString failed");
    }
    return result;
}

ZelWstring ZelJniManager::javaStringToZelWstring(JNIEnv* env, jstring text, bool releaseLocalRef) const {
    // The destructor deletes the reference on both ways out, after the copy or when the conversion
    // raises; a null iText means the caller keeps it.
    struct Release {
        JNIEnv* iEnv;
        jstring iText;
        ~Release() {
            if (iText != nullptr) iEnv->DeleteLocalRef(iText);
        }
    } release{env, releaseLocalRef ? text : nullptr};
    return javaStringToZelWstringInternal(env, text);
}

ZelWstring ZelJniManager::javaStringToZelWstringInternal(JNIEnv* env, jstring text) const {
    std::wstring out;
    if (!zel::fromJavaString(env, text, out)) {
        // Reported under the public method's name, also when a derived class calls this one
        // directly.
        raise(__LINE__, "ZelJniManager::javaStringToZelWstring", iConversionMessage,
              zel::ExceptionKind::Recoverable, iName, "GetStringLength failed");
    }
    return ZelWstring(std::move(out));
}

bool ZelJniManager::verbose() const noexcept {
    return ZelJNI::verbose();
}
