#include "ZelJniManager.hpp"

#include <cstddef>
#include <exception>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "ZelException.hpp"
#include "ZelJNI.hpp"
#include "ZelJVM.hpp"
#include "ZelJniScope.hpp"
#include "ZelJniText.hpp"
#include "ZelJniThread.hpp"
#include "ZelLog.hpp"
#include "ZelRaising.hpp"
#include "ZelUtf16.hpp"

// The codec's UTF-16 units are the JVM's.
static_assert(std::is_same_v<jchar, zel::utf16::Unit>, "jchar must be a 16-bit unsigned integer");

#if defined(_WIN32)
// Defined here, so that zelplatform.dll exports them: a program that binds them to a reference
// (as EXPECT_EQ does) imports them from the DLL, and C++17 emits an inline constant only where
// it is used.
constexpr std::uint32_t ZelJniManager::iConversionMessage;
constexpr std::uint32_t ZelJniManager::iSetupMessage;
#endif

namespace {

constexpr const char* kSourceFile = "platform/ZelJniManager";
// Strings up to half this many characters convert through a buffer on the stack.
constexpr std::size_t kStackUnits = 256;
constexpr auto kMaxUnits = static_cast<std::size_t>(std::numeric_limits<jsize>::max());
using zel::utf16::kNoUtf16Form;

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
        iName += iName.empty() ? *description : " (" + *description + ")";
    }

    const ZelJVM::Environment environment;
    JNIEnv* env = environment.get();
    const zel::LocalRef throwable(env, env->FindClass("java/lang/Throwable"));
    if (zel::clearPending(env) || throwable.get() == nullptr) {
        raise(__LINE__, "ZelJniManager::ZelJniManager", iSetupMessage, zel::ExceptionKind::Fatal, iName,
              "FindClass(java/lang/Throwable) failed");
    }
    iExceptionHolderClass = zel::GlobalRef<jclass>(env, throwable.get());
    if (zel::clearPending(env) || !iExceptionHolderClass) {
        raise(__LINE__, "ZelJniManager::ZelJniManager", iSetupMessage, zel::ExceptionKind::Fatal, iName,
              "NewGlobalRef(java/lang/Throwable) failed");
    }
}

// The exception holder class is released by its GlobalRef, with the destroying thread's
// environment; a thread that cannot reach the JVM leaves it to the JVM.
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
    jstring result = nullptr;
    if constexpr (sizeof(wchar_t) == 2) {
        // UTF-16 already: handed over as it is.
        if (text.length() > kMaxUnits)
            raise(__LINE__, kFunction, iConversionMessage, zel::ExceptionKind::Recoverable, iName,
                  "String too long for Java");
        result =
            env->NewString(reinterpret_cast<const jchar*>(text.data()), static_cast<jsize>(text.length()));
    } else {
        const wchar_t* data = text.data();
        const std::size_t length = text.length();
        jchar stackBuffer[kStackUnits];
        std::unique_ptr<jchar[]> oneOff;
        jchar* buffer = stackBuffer;
        std::size_t units = 0;
        if (length <= kStackUnits / 2) {
            // At most two units per character: written in one pass, checked on the way.
            units = zel::utf16::toUtf16(data, length, length, buffer);
        } else if (length <= zel::kKeptBufferUnits / 2) {
            buffer = zel::conversionBuffer(2 * length, oneOff);
            units = zel::utf16::toUtf16(data, length, length, buffer);
        } else {
            // A long text is measured (and checked) first, so that its buffer is no larger than
            // needed.
            units = zel::utf16::utf16Length(data, length);
            if (units <= kMaxUnits) {
                buffer = zel::conversionBuffer(units, oneOff);
                zel::utf16::toUtf16(data, length, length, buffer);
            }
        }
        if (units == kNoUtf16Form)
            raise(__LINE__, kFunction, iConversionMessage, zel::ExceptionKind::Recoverable, iName,
                  "String has no UTF-16 form");
        if (units > kMaxUnits)
            raise(__LINE__, kFunction, iConversionMessage, zel::ExceptionKind::Recoverable, iName,
                  "String too long for Java");
        result = env->NewString(buffer, static_cast<jsize>(units));
    }
    // NewString answers null exactly when it fails (an OutOfMemoryError is then pending).
    if (result == nullptr) {
        zel::clearPending(env);
        raise(__LINE__, kFunction, iConversionMessage, zel::ExceptionKind::Recoverable, iName,
              "NewString failed");
    }
    return result;
}

ZelWstring ZelJniManager::javaStringToZelWstring(JNIEnv* env, jstring text, bool releaseLocalRef) const {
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
    static constexpr const char* kFunction = "ZelJniManager::javaStringToZelWstring";
    if (text == nullptr) return ZelWstring();
    const jsize length = env->GetStringLength(text);
    if (length <= 0) {
        if (zel::clearPending(env) || length < 0) {
            raise(__LINE__, kFunction, iConversionMessage, zel::ExceptionKind::Recoverable, iName,
                  "GetStringLength failed");
        }
        return ZelWstring();
    }

    // GetStringRegion fails only for a range outside the string, and a Java string's length is
    // fixed: a read of the units that GetStringLength has just counted cannot fail, so it is not
    // followed by an exception check (a JVM transition, as dear as the read of a short string).
    std::wstring out;
    zel::readJavaUnits(env, text, static_cast<std::size_t>(length), out);
    return ZelWstring(std::move(out));
}

bool ZelJniManager::verbose() const noexcept {
    return ZelJNI::verbose();
}
