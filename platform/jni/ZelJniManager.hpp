// ZelJniManager: base of a catalogue of Java classes and methods. Converts strings between
// ZelWstring and Java, and declares the two hooks through which the checker recognises and reads
// a catalogue's known Java exceptions.
#pragma once

#include <jni.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ZelMessageNumbers.hpp"
#include "ZelPlatformExport.hpp"
#include "ZelWstring.hpp"
#include "jni/ZelJniScope.hpp"

class ZelJniReturn;

/// \file
/// The base of a catalogue of Java classes and methods.

/// Base of a catalogue of Java classes and methods: converts strings between ZelWstring and Java,
/// and declares the two hooks through which the checker (ZelJniReturn) recognises and reads the
/// catalogue's known Java exceptions. Its members are safe on any thread.
class ZEL_PLATFORM_API ZelJniManager {
public:
    ZelJniManager(const ZelJniManager&) = delete;
    ZelJniManager& operator=(const ZelJniManager&) = delete;
    virtual ~ZelJniManager();

    /// Reads the message number, trace text and inserts of a known Java exception. The base
    /// knows no exceptions and returns false.
    /// \param[in] env the calling thread's environment.
    /// \param[in] exception the exception.
    /// \param[out] messageNumber its message number.
    /// \param[out] traceText its trace text.
    /// \param[in,out] inserts its inserts, appended.
    /// \return true when all three were read.
    virtual bool processKnownException(JNIEnv* env, jobject exception, std::uint32_t& messageNumber,
                                       ZelWstring& traceText, std::vector<ZelWstring>& inserts) const;
    /// Recognises a known Java exception and records it in the checker
    /// (ZelJniReturn::recordKnownException()). The base returns false.
    /// \param[in] env the calling thread's environment.
    /// \param[in] exception the exception, no longer pending.
    /// \param[in,out] checker the checker that took it.
    /// \return true when it was recorded as known.
    virtual bool checkForKnownExceptions(JNIEnv* env, jobject exception, ZelJniReturn& checker) const;

    /// Exact conversion through UTF-16: characters above U+FFFF become surrogate pairs, U+0000
    /// and unpaired surrogates are kept. A text that has no such form (a code unit above
    /// U+10FFFF, or a lone high surrogate unit directly followed by a lone low one, which UTF-16
    /// would read back as one character) is refused, as is a failure of the JVM (out of memory).
    /// \param[in] env the calling thread's environment.
    /// \param[in] text the text.
    /// \return a new local reference.
    /// \throws ZelRecoverableException ZelMessageNumbers::iConversionFailure; no Java exception is
    ///         left pending.
    jstring ZelWstringTojavaString(JNIEnv* env, const ZelWstring& text) const;
    /// Exact conversion back: surrogate pairs become one character (on Linux), U+0000 and
    /// unpaired surrogates are kept.
    /// \param[in] env the calling thread's environment.
    /// \param[in] text the Java string; null gives the empty string.
    /// \param[in] releaseLocalRef delete the string's local reference after the copy.
    /// \return the text.
    /// \throws ZelRecoverableException ZelMessageNumbers::iConversionFailure when the JVM fails.
    ZelWstring javaStringToZelWstring(JNIEnv* env, jstring text, bool releaseLocalRef) const;

    /// \return the element class of a known-exception holder array: java.lang.Throwable.
    jclass exceptionHolderClass() const noexcept { return iExceptionHolderClass.get(); }

    /// Message number of a failed conversion: ZelMessageNumbers::iConversionFailure, kept under
    /// this name too.
    static constexpr std::uint32_t iConversionMessage = ZelMessageNumbers::iConversionFailure;
    /// Message number of the fatal exception raised when the constructor cannot make its global
    /// reference to java.lang.Throwable: ZelMessageNumbers::iSetupFailure, kept under this name
    /// too.
    static constexpr std::uint32_t iSetupMessage = ZelMessageNumbers::iSetupFailure;

protected:
    /// Sets the catalogue up in the JVM of the calling thread.
    /// \param[in] name names the catalogue in diagnostics; may be null.
    /// \param[in] description added to the name in diagnostics; may be null.
    /// \throws ZelFatalException ZelMessageNumbers::iSetupFailure; ZelMessageNumbers::iNoJvm.
    ZelJniManager(const char* name, const std::string* description);

    /// javaStringToZelWstring() without releasing the reference.
    /// \param[in] env the calling thread's environment.
    /// \param[in] text the Java string; null gives the empty string.
    /// \return the text.
    ZelWstring javaStringToZelWstringInternal(JNIEnv* env, jstring text) const;

    /// \return the bridge's verbose setting (ZelJNI::setVerbose) as this catalogue sees it.
    bool verbose() const noexcept;

    zel::GlobalRef<jclass> iExceptionHolderClass;  ///< java.lang.Throwable
    std::string iName;                             ///< the catalogue's name in diagnostics
};
