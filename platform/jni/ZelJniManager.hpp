// ZelJniManager: base of a catalogue of Java classes and methods. Converts strings between
// ZelWstring and Java, and declares the two hooks through which the checker recognises and reads
// a catalogue's known Java exceptions.
#pragma once

#include <jni.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ZelJniScope.hpp"
#include "ZelMessageNumbers.hpp"
#include "ZelPlatformExport.hpp"
#include "ZelWstring.hpp"

class ZelJniReturn;

class ZEL_PLATFORM_API ZelJniManager {
public:
    ZelJniManager(const ZelJniManager&) = delete;
    ZelJniManager& operator=(const ZelJniManager&) = delete;
    virtual ~ZelJniManager();

    // Reads the message number, trace text and inserts (appended) of a known Java exception.
    // Returns true when all three were read. The base knows no exceptions and returns false.
    virtual bool processKnownException(JNIEnv* env, jobject exception, std::uint32_t& messageNumber,
                                       ZelWstring& traceText, std::vector<ZelWstring>& inserts) const;
    // Recognises a known Java exception and records it in the checker. The base returns false.
    virtual bool checkForKnownExceptions(JNIEnv* env, jobject exception, ZelJniReturn& checker) const;

    // Exact conversions through UTF-16: characters above U+FFFF become surrogate pairs and
    // back, U+0000 and unpaired surrogates are kept. A text that has no such form (a code unit
    // above U+10FFFF, or a lone high surrogate unit directly followed by a lone low one, which
    // UTF-16 would read back as one character) is refused, as is a failure of the JVM (out of
    // memory): a ZelRecoverableException with iConversionMessage, no Java exception pending.
    jstring ZelWstringTojavaString(JNIEnv* env, const ZelWstring& text) const;
    // A null jstring gives the empty string. With releaseLocalRef the string's local reference is
    // deleted after the copy.
    ZelWstring javaStringToZelWstring(JNIEnv* env, jstring text, bool releaseLocalRef) const;

    // The element class of a known-exception holder array: java.lang.Throwable.
    jclass exceptionHolderClass() const noexcept { return iExceptionHolderClass.get(); }

    static constexpr std::uint32_t iConversionMessage = ZelMessageNumbers::iConversionFailure;
    // Message number of the fatal exception raised when the constructor cannot make its global
    // reference to java.lang.Throwable.
    static constexpr std::uint32_t iSetupMessage = ZelMessageNumbers::iSetupFailure;

protected:
    // Both arguments may be null; they name the catalogue in diagnostics when given.
    ZelJniManager(const char* name, const std::string* description);

    ZelWstring javaStringToZelWstringInternal(JNIEnv* env, jstring text) const;

    // The bridge's verbose setting (ZelJNI::setVerbose) as this catalogue sees it.
    bool verbose() const noexcept;

    zel::GlobalRef<jclass> iExceptionHolderClass;
    std::string iName;
};
