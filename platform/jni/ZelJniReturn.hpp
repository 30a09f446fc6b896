// ZelJniReturn: the checker run after a Java call. Takes and clears a pending Java exception,
// describes it (fatal or not, class name, message) and offers it to the catalogue's hook, which
// may record it as a known exception. It prints nothing: what it cannot read it clears silently.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>

#include "ZelPlatformExport.hpp"
#include "ZelWstring.hpp"
#include "jni/ZelJniScope.hpp"

class ZelJniManager;
class ZelExceptionDetails;

/// \file
/// The checker run after a Java call.

/// The checker run after a Java call: takes and clears a pending Java exception, describes it
/// (fatal or not, class name, message, stack trace) and offers it to the catalogue's hook, which
/// may record it as a known exception. One checker per call, on the calling thread.
class ZEL_PLATFORM_API ZelJniReturn {
public:
    /// A checker for the calling thread. The bool is part of the bridge's interface and unused:
    /// callers pass false.
    /// \param[in] env the calling thread's environment.
    /// \param[in] manager the catalogue whose hooks recognise known exceptions; must outlive the
    ///        checker.
    ZelJniReturn(JNIEnv* env, const ZelJniManager& manager, bool /*flag*/) noexcept
        : iEnv(env), iManager(manager) {}
    ZelJniReturn(const ZelJniReturn&) = delete;
    ZelJniReturn& operator=(const ZelJniReturn&) = delete;

    /// Whether the preceding Java call left an exception. The exception is cleared and offered to
    /// the manager's checkForKnownExceptions; fatal() and the two texts are set. No Java
    /// exception is pending when this returns.
    /// \return true when there was one.
    bool exceptionThrown() {
        if (!iEnv->ExceptionCheck()) return false;  // the common case, answered inline
        return takeException();
    }

    /// Fills the details from the recorded known exception through the manager's
    /// processKnownException: its inserts in order, and its trace text as the details' trace
    /// text. An exception raised by the hook passes through. Then sets addContext() from the
    /// bridge setting (ZelJNI::setAddContext).
    /// \param[in,out] details the details to fill.
    void processRootKnownException(ZelExceptionDetails& details);

    /// Recorded by checkForKnownExceptions: sets the known flag to 1.
    /// \param[in] exceptionHolder a global reference (made with ZelJNI::newGlobalRef, which counts
    ///        it) to an array of length 1 holding the exception; the checker takes ownership.
    /// \param[in] messageNumber the exception's message number.
    void recordKnownException(jobject exceptionHolder, std::uint32_t messageNumber) noexcept;

    /// \return true for an instance of java.lang.Error.
    bool fatal() const noexcept { return iFatal; }
    /// \return 1 once a known exception is recorded, else 0.
    std::int32_t known() const noexcept { return iKnown; }
    /// \return the known exception's message number.
    std::uint32_t messageNumber() const noexcept { return iMessageNumber; }
    /// \return the holder of the known exception; null when none.
    jobject exceptionHolder() const noexcept { return iExceptionHolder.get(); }
    /// \return whether the ordinary call failure is nested in the known exception (set by
    ///         processRootKnownException()).
    bool addContext() const noexcept { return iAddContext; }
    /// \return the exception's class name.
    const ZelWstring& firstText() const noexcept { return iFirstText; }
    /// \return its message, empty when null; a longer message than iStackTraceLimit characters
    ///         is cut there and followed by " ... (cut at N characters)". Only what is kept is
    ///         read from Java.
    const ZelWstring& secondText() const noexcept { return iSecondText; }
    /// \return the exception's stack trace as Throwable.printStackTrace prints it, causes
    ///         included, cut at iStackTraceLimit characters (a line saying so follows); empty for a
    ///         known exception, and when the trace cannot be read.
    const ZelWstring& stackTrace() const noexcept { return iStackTrace; }

    /// The most UTF-16 units kept of a message or a stack trace. A cut never splits a surrogate
    /// pair: it comes one unit early instead, and its note gives the number kept.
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
