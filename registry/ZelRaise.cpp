/*
 * Splits raising into a part before the inserts are added and a part after them, so the raise
 * template can stream inserts into the details in between.
 */
#include "ZelRaise.hpp"

#include "ZelOperationStats.hpp"
#include "ZelTrace.hpp"
#include "ZelUnreachable.hpp"

namespace zel {

ZelExceptionDetails beginRaise(const RaiseRequest& request) {
    const RaiseSite site = request.site();
    if (request.throwingRecord() && tracing()) {
        ZelLog::TraceItem(request.function(), request.traceId())
            << "Throwing exception" << site.file << site.line
            << ZelLog::messageNumberText(request.messageNumber()) << request.messageText();
    }
    return ZelExceptionDetails(site.file, site.line, request.function(), ZelLog::iDefaultLogSource,
                               request.messageNumber(), request.traceId());
}

void finishRaise(const RaiseRequest& request, const ZelExceptionDetails& details) {
    // Noted before raiseAs, because nothing after a raise that throws would run.
    noteRaised(request.messageNumber(), request.kind() == ExceptionKind::Fatal);
    raiseAs(request.kind(), details);
    // Reached only if raiseAs returns; it keeps the noreturn promise.
    throw ZelUnreachable(request.site().line, request.site().file);
}

void raiseOrUnreachable(const ZelException& exception, const char* file, int line) {
    exception.raise();
    throw ZelUnreachable(line, file);
}

}  // namespace zel
