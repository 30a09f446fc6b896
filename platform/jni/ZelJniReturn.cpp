#include "ZelJniReturn.hpp"

#include <utility>
#include <vector>

#include "ZelException.hpp"
#include "ZelJNI.hpp"
#include "ZelJniManager.hpp"
#include "ZelJniScope.hpp"
#include "ZelJniThrowable.hpp"

#if defined(_WIN32)
// Defined here, so that zelplatform.dll exports it (see ZelJVM.cpp).
constexpr std::size_t ZelJniReturn::iStackTraceLimit;
#endif

// Described first, then offered to the catalogue: the hook may record it as a known exception.
bool ZelJniReturn::takeException() {
    zel::JavaThrowable thrown = zel::takePendingThrowable(iEnv);
    // A checker asked again starts afresh.
    iExceptionHolder.reset(iEnv);
    iKnown = 0;
    iMessageNumber = 0;
    iAddContext = false;
    iFatal = thrown.fatal;
    iFirstText = std::move(thrown.className);
    iSecondText = std::move(thrown.message);
    iStackTrace = std::move(thrown.stackTrace);
    if (thrown.reference.get() != nullptr) {
        iManager.checkForKnownExceptions(iEnv, thrown.reference.get(), *this);
        zel::clearPending(iEnv);  // a hook is to clear what it causes; nothing stays pending
    }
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
