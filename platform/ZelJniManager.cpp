#include "ZelJniManager.hpp"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "ZelException.hpp"
#include "ZelJNI.hpp"
#include "ZelJVM.hpp"
#include "ZelJniScope.hpp"
#include "ZelLog.hpp"

#if defined(_WIN32)
// Defined here, so that zelplatform.dll exports them: a program that binds them to a reference
// (as EXPECT_EQ does) imports them from the DLL, and C++17 emits an inline constant only where
// it is used.
constexpr std::uint32_t ZelJniManager::iConversionMessage;
constexpr std::uint32_t ZelJniManager::iSetupMessage;
#endif

namespace {

constexpr const char* kSourceFile = "platform/ZelJniManager";
constexpr int kRecoverableItemType = 4;
constexpr int kFatalItemType = 3;
// Strings up to this many UTF-16 units convert through a buffer on the stack; Java strings are
// read in pieces of this size.
constexpr std::size_t kStackUnits = 256;
constexpr auto kMaxUnits = static_cast<std::size_t>(std::numeric_limits<jsize>::max());

[[noreturn]] void raise(int line, const char* function, std::uint32_t messageNumber, int itemType,
                        const std::string& name, const char* what) {
    ZelExceptionDetails details(kSourceFile, line, function, ZelLog::iDefaultLogSource, messageNumber, 0);
    details << what;
    if (!name.empty()) details << name;
    if (itemType == kFatalItemType) {
        ZelFatalException(details, itemType).raise();
    } else {
        ZelRecoverableException(details, itemType).raise();
    }
    std::terminate();  // not reached: raise() throws
}

constexpr bool isHighSurrogate(std::uint32_t unit) noexcept {
    return unit >= 0xD800u && unit <= 0xDBFFu;
}
constexpr bool isLowSurrogate(std::uint32_t unit) noexcept {
    return unit >= 0xDC00u && unit <= 0xDFFFu;
}
constexpr bool isSupplementary(std::uint32_t value) noexcept {
    return value > 0xFFFFu && value <= 0x10FFFFu;
}

// The calling thread's UTF-16 buffer, grown on demand and kept up to 64 KiB; a longer text gets a
// buffer of its own for the one call.
jchar* threadBuffer(std::size_t units, std::unique_ptr<jchar[]>& oneOff) {
    constexpr std::size_t kKeptUnits = std::size_t{1} << 15;
    if (units > kKeptUnits) {
        oneOff.reset(new jchar[units]);
        return oneOff.get();
    }
    thread_local std::vector<jchar> buffer;
    if (buffer.size() < units) buffer.resize(units);
    return buffer.data();
}

}  // namespace

ZelJniManager::ZelJniManager(const char* name, const std::string* description) {
    if (name != nullptr) iName = name;
    if (description != nullptr && !description->empty()) {
        iName += iName.empty() ? *description : " (" + *description + ")";
    }

    JNIEnv* env = ZelJVM::getEnvironment();
    jclass throwable = env->FindClass("java/lang/Throwable");
    if (zel::describeAndClear(env) || throwable == nullptr) {
        raise(__LINE__, "ZelJniManager::ZelJniManager", iSetupMessage, kFatalItemType, iName,
              "FindClass(java/lang/Throwable) failed");
    }
    iExceptionHolderClass = static_cast<jclass>(ZelJNI::newGlobalRef(env, throwable));
    env->DeleteLocalRef(throwable);
    if (zel::describeAndClear(env) || iExceptionHolderClass == nullptr) {
        iExceptionHolderClass = nullptr;
        raise(__LINE__, "ZelJniManager::ZelJniManager", iSetupMessage, kFatalItemType, iName,
              "NewGlobalRef(java/lang/Throwable) failed");
    }
}

ZelJniManager::~ZelJniManager() {
    if (iExceptionHolderClass == nullptr || ZelJVM::javaVM() == nullptr) return;
    try {
        ZelJNI::deleteGlobalRef(ZelJVM::getEnvironment(), iExceptionHolderClass);
    } catch (...) {
        // No environment for this thread: the reference goes with the JVM.
    }
}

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
            raise(__LINE__, kFunction, iConversionMessage, kRecoverableItemType, iName,
                  "String too long for Java");
        result =
            env->NewString(reinterpret_cast<const jchar*>(text.data()), static_cast<jsize>(text.length()));
    } else {
        const wchar_t* data = text.data();
        const std::size_t length = text.length();
        std::size_t units = 0;
        for (std::size_t i = 0; i < length; ++i) {
            const auto value = static_cast<std::uint32_t>(data[i]);
            // Two texts have no UTF-16 form that reads back as the same units: a unit above
            // U+10FFFF, and a lone high surrogate unit followed by a lone low one (in UTF-16 they
            // make one character). They are refused rather than changed.
            if (value > 0x10FFFFu || (isHighSurrogate(value) && i + 1 < length &&
                                      isLowSurrogate(static_cast<std::uint32_t>(data[i + 1])))) {
                raise(__LINE__, kFunction, iConversionMessage, kRecoverableItemType, iName,
                      "String has no UTF-16 form");
            }
            units += isSupplementary(value) ? 2 : 1;
        }
        if (units > kMaxUnits)
            raise(__LINE__, kFunction, iConversionMessage, kRecoverableItemType, iName,
                  "String too long for Java");

        // A long text goes through the calling thread's buffer, kept between calls.
        jchar stackBuffer[kStackUnits];
        std::unique_ptr<jchar[]> oneOff;
        jchar* const buffer = units <= kStackUnits ? stackBuffer : threadBuffer(units, oneOff);
        jchar* out = buffer;
        for (std::size_t i = 0; i < length; ++i) {
            const auto value = static_cast<std::uint32_t>(data[i]);
            if (value <= 0xFFFFu) {
                *out++ = static_cast<jchar>(value);  // U+0000 and lone surrogates as they are
            } else {
                *out++ = static_cast<jchar>(0xD800u + ((value - 0x10000u) >> 10));
                *out++ = static_cast<jchar>(0xDC00u + ((value - 0x10000u) & 0x3FFu));
            }
        }
        result = env->NewString(buffer, static_cast<jsize>(units));
    }
    if (zel::describeAndClear(env) || result == nullptr) {
        raise(__LINE__, kFunction, iConversionMessage, kRecoverableItemType, iName, "NewString failed");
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
    if (zel::describeAndClear(env) || length < 0) {
        raise(__LINE__, kFunction, iConversionMessage, kRecoverableItemType, iName, "GetStringLength failed");
    }

    std::wstring out;
    if constexpr (sizeof(wchar_t) == 2) {
        out.resize(static_cast<std::size_t>(length));
        if (length > 0) env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(&out[0]));
    } else {
        // Code points never outnumber the units: sized once, cut to length.
        std::unique_ptr<jchar[]> oneOff;
        jchar* const buffer = threadBuffer(static_cast<std::size_t>(length), oneOff);
        env->GetStringRegion(text, 0, length, buffer);
        out.resize(static_cast<std::size_t>(length));
        wchar_t* const begin = length > 0 ? &out[0] : nullptr;
        wchar_t* target = begin;
        for (jsize i = 0; i < length; ++i) {
            const std::uint32_t unit = buffer[i];
            if (isHighSurrogate(unit) && i + 1 < length && isLowSurrogate(buffer[i + 1])) {
                *target++ =
                    static_cast<wchar_t>(0x10000u + ((unit - 0xD800u) << 10) + (buffer[++i] - 0xDC00u));
            } else {
                *target++ = static_cast<wchar_t>(unit);  // unpaired surrogates are kept as they are
            }
        }
        out.resize(static_cast<std::size_t>(target - begin));
    }
    if (zel::describeAndClear(env)) {
        raise(__LINE__, kFunction, iConversionMessage, kRecoverableItemType, iName, "GetStringRegion failed");
    }
    return ZelWstring(std::move(out));
}

bool ZelJniManager::verbose() const noexcept {
    return ZelJNI::verbose();
}
