/*
 * Takes a pending Java exception apart and keeps the result in the checker's fields. While the
 * exception is being taken, the manager's hook may call back recordKnownException, which stores
 * the holder. processRootKnownException reads that holder, so it does nothing until one is
 * recorded.
 */
#include "jni/ZelJniReturn.hpp"

#include <utility>
#include <vector>

#include "ZelException.hpp"
#include "jni/ZelJNI.hpp"
#include "jni/ZelJniManager.hpp"
#include "jni/ZelJniScope.hpp"
#include "jni/ZelJniThrowable.hpp"

#if defined(_WIN32)
// Defined here, so that zelplatform.dll exports it (see ZelJVM.cpp).
constexpr std::size_t ZelJniReturn::iStackTraceLimit;
#endif

// The checker's state starts afresh; the hook may record the exception as a known one.
bool ZelJniReturn::takeException() {
    iExceptionHolder.reset(iEnv);
    iKnown = 0;
    iMessageNumber = 0;
    iAddContext = false;
    zel::JavaThrowable thrown = zel::takePendingThrowable(iEnv, [this](jthrowable exception) {
        // The hook's return value is ignored: iKnown decides, which is why it is zeroed above,
        // before an earlier exception's 1 could count.
        iManager.checkForKnownExceptions(iEnv, exception, *this);
        return iKnown != 0;
    });
    iFatal = thrown.fatal;
    iFirstText = std::move(thrown.className);
    iSecondText = std::move(thrown.message);
    iStackTrace = std::move(thrown.stackTrace);
    return true;
}

void ZelJniReturn::processRootKnownException(ZelExceptionDetails& details) {
    if (!iExceptionHolder) return;

    jobject element = iEnv->GetObjectArrayElement(static_cast<jobjectArray>(iExceptionHolder.get()), 0);
    if (zel::clearPending(iEnv)) element = nullptr;
    zel::LocalRef exception(iEnv, element);

    // A copy: a number the hook writes here does not reach messageNumber().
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
    // Recording the same reference again must not reset it, as that would delete the reference
    // about to be adopted.
    if (exceptionHolder != iExceptionHolder.get()) {
        iExceptionHolder.reset(iEnv);
        iExceptionHolder = zel::GlobalRef<jobject>::adopt(exceptionHolder);
    }
    iMessageNumber = messageNumber;
    iKnown = 1;
}
