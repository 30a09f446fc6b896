#include "jvm/ZelJavaCall.hpp"

#include <cstdint>
#include <string>

#include "ZelException.hpp"
#include "ZelLog.hpp"
#include "ZelMessageNumbers.hpp"
#include "ZelRaise.hpp"
#include "jni/ZelJNI.hpp"
#include "jni/ZelJniReturn.hpp"

namespace zel {
namespace {

using ZelMessageNumbers::iCallFailure;
using ZelMessageNumbers::iFatalCallFailure;
using ZelMessageNumbers::iUnexpectedNull;

}  // namespace

GlobalRef<jobject> JavaCall::globalRef(jobject object, int line) {
    iLine = line;
    return GlobalRef<jobject>::adopt(
        make("NewGlobalRef", Null::Tested, [&] { return ZelJNI::newGlobalRef(iEnv, object); }));
}

// A pending Java exception becomes a fatal call failure, a known Java exception or an ordinary
// call failure, in that order of precedence.
void JavaCall::raiseFailedCall(const char* label) {
    ZelJniReturn checker(iEnv, catalogue(), false);
    if (checker.exceptionThrown() && checker.fatal()) {
        raiseCallFailure(label, ExceptionKind::Fatal, checker.firstText(), checker.secondText(),
                         checker.stackTrace());
    }
    if (checker.known() != 0) raiseKnownException(label, checker);
    raiseCallFailure(label, ExceptionKind::Recoverable, checker.firstText(), checker.secondText(),
                     checker.stackTrace());
}

void JavaCall::raiseNoTarget(const char* label) const {
    raiseCallFailure(label, ExceptionKind::Recoverable, ZelWstring(L"java.lang.NullPointerException"),
                     ZelWstring(L"The Java adapter instance is not set: the adapter is being constructed"));
}

void JavaCall::raiseNoClass(const ZelISRAdapterJniManager& entries, const char* label,
                            JavaClass javaClass) const {
    if (entries.buildingOnThisThread()) raiseNotFilledYet(label, javaClassPath(javaClass));
    raiseCallFailure(label, ExceptionKind::Recoverable, ZelWstring(L"java.lang.NoClassDefFoundError"),
                     ZelWstring::fromUtf8(javaClassPath(javaClass)));
}

void JavaCall::raiseNoMethod(const ZelISRAdapterJniManager& entries, const char* label,
                             JavaMethod method) const {
    const JavaMethodEntry& entry = javaMethodEntry(method);
    const std::string member = std::string(javaClassPath(entry.owner)) + "." + entry.name + entry.signature;
    if (entries.buildingOnThisThread()) raiseNotFilledYet(label, member);
    if (entries.javaClass(entry.owner) == nullptr) raiseNoClass(entries, label, entry.owner);
    raiseCallFailure(label, ExceptionKind::Recoverable, ZelWstring(L"java.lang.NoSuchMethodError"),
                     ZelWstring::fromUtf8(member));
}

// Java code that the catalogue's lookup runs (a static initialiser) has called an operation on
// the same thread: the entry may exist, but the lookup has not reached it yet.
void JavaCall::raiseNotFilledYet(const char* label, const std::string& entry) const {
    raiseCallFailure(
        label, ExceptionKind::Recoverable, ZelWstring(L"java.lang.IllegalStateException"),
        ZelWstring::fromUtf8("The catalogue is being built on this thread: " + entry + " is not filled yet"));
}

// The Java stack trace, where there is one, becomes the details' trace text.
void JavaCall::raiseCallFailure(const char* label, ExceptionKind kind, const ZelWstring& firstText,
                                const ZelWstring& secondText, const ZelWstring& stackTrace) const {
    const bool fatal = kind == ExceptionKind::Fatal;
    const std::string text =
        std::string(fatal ? "Fatal Error Making JNI Call: " : "Error Making JNI Call: ") + label;
    const RaiseRequest request = RaiseRequest::traced(kind, iFunction, iTraceId, site(),
                                                      fatal ? iFatalCallFailure : iCallFailure, text);
    ZelExceptionDetails details = beginRaise(request);
    details << text << label << firstText << secondText;
    if (!stackTrace.empty()) details.setTraceText(stackTrace);
    finishRaise(request, details);
}

// The Java side's own message number and inserts, without a "Throwing exception" record and with
// trace id 0; with add-context on, the ordinary failure of the same call nested in it.
void JavaCall::raiseKnownException(const char* label, ZelJniReturn& checker) const {
    const RaiseRequest request =
        RaiseRequest::untraced(ExceptionKind::Recoverable, iFunction, 0, site(), checker.messageNumber());
    ZelExceptionDetails details = beginRaise(request);
    checker.processRootKnownException(details);
    if (checker.addContext()) {
        ZelExceptionDetails nested(kOperationRaiseFile, iLine, iFunction, ZelLog::iDefaultLogSource,
                                   iCallFailure, 0);
        nested << std::string("Error Making JNI Call: ") + label << label << checker.firstText()
               << checker.secondText();
        details << ZelRecoverableException(nested, kRecoverableItemType);
    }
    finishRaise(request, details);
}

void JavaCall::raiseUnexpectedNull(const char* label) const {
    const std::string text = std::string("Unexpected NULL returned from JNI Call in: ") + label;
    raise(
        RaiseRequest::traced(ExceptionKind::Recoverable, iFunction, iTraceId, site(), iUnexpectedNull, text),
        text, label);
}

}  // namespace zel
