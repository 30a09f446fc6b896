// ZelJniReturn: the checker run after a Java call. Takes and clears a pending Java exception,
// describes it (fatal or not, class name, message) and offers it to the catalogue's hook, which
// may record it as a known exception. It prints nothing: what it cannot read it clears silently.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>

#include "ZelJniScope.hpp"
#include "ZelPlatformExport.hpp"
#include "ZelWstring.hpp"

class ZelJniManager;
class ZelExceptionDetails;

class ZEL_PLATFORM_API ZelJniReturn {
public:
    // The flag is part of the bridge's interface and unused: callers pass false.
    ZelJniReturn(JNIEnv* env, const ZelJniManager& manager, bool /*flag*/) noexcept
        : iEnv(env), iManager(manager) {}
    ZelJniReturn(const ZelJniReturn&) = delete;
    ZelJniReturn& operator=(const ZelJniReturn&) = delete;

    // True when the preceding Java call left an exception. The exception is cleared and offered
    // to the manager's checkForKnownExceptions; fatal() and the two texts are set. No Java
    // exception is pending when this returns.
    bool exceptionThrown() {
        if (!iEnv->ExceptionCheck()) return false;  // the common case, answered inline
        return takeException();
    }

    // Fills the details from the recorded known exception through the manager's
    // processKnownException: its inserts in order, and its trace text as the details' trace
    // text. An exception raised by the hook passes through. Then sets addContext() from the
    // bridge setting (ZelJNI::setAddContext).
    void processRootKnownException(ZelExceptionDetails& details);

    // Recorded by checkForKnownExceptions: takes ownership of a global reference (made with
    // ZelJNI::newGlobalRef, which counts it) to an array of length 1 holding the exception, and
    // sets the known flag to 1.
    void recordKnownException(jobject exceptionHolder, std::uint32_t messageNumber) noexcept;

    bool fatal() const noexcept { return iFatal; }                   // an instance of java.lang.Error
    std::int32_t known() const noexcept { return iKnown; }            // 1 once recorded, else 0
    std::uint32_t messageNumber() const noexcept { return iMessageNumber; }
    jobject exceptionHolder() const noexcept { return iExceptionHolder.get(); }
    bool addContext() const noexcept { return iAddContext; }
    const ZelWstring& firstText() const noexcept { return iFirstText; }  // the exception's class name
    // Its message, empty when null; a longer message than iStackTraceLimit characters is cut
    // there and followed by " ... (cut at N characters)". Only what is kept is read from Java.
    const ZelWstring& secondText() const noexcept { return iSecondText; }
    // The exception's stack trace as Throwable.printStackTrace prints it, causes included, cut at
    // iStackTraceLimit characters (a line saying so follows); empty for a known exception, and
    // when the trace cannot be read.
    const ZelWstring& stackTrace() const noexcept { return iStackTrace; }

    // The most UTF-16 units kept of a message or a stack trace. A cut never splits a surrogate
    // pair: it comes one unit early instead, and its note gives the number kept.
    static constexpr std::size_t iStackTraceLimit = 16384;

private:
    // exceptionThrown once an exception is pending.
    bool takeException();

    JNIEnv* iEnv;
    const ZelJniManager& iManager;
    bool iFatal = false;
    std::int32_t iKnown = 0;
    std::uint32_t iMessageNumber = 0;
    zel::GlobalRef<jobject> iExceptionHolder;  // released with the checker
    bool iAddContext = false;
    ZelWstring iFirstText;
    ZelWstring iSecondText;
    ZelWstring iStackTrace;
};
