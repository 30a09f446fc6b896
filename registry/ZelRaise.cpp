#include "ZelRaise.hpp"

#include "ZelOperationStats.hpp"
#include "ZelTrace.hpp"
#include "ZelUnreachable.hpp"

namespace zel {

ZelExceptionDetails beginRaise(const RaiseRequest& request) {
    if (request.throwingRecord && tracing()) {
        ZelLog::TraceItem(request.function, request.traceId)
            << "Throwing exception" << request.file << request.line
            << ZelLog::messageNumberText(request.messageNumber) << request.messageText;
    }
    return ZelExceptionDetails(request.file, request.line, request.function, ZelLog::iDefaultLogSource,
                               request.messageNumber, request.detailsTraceId);
}

void finishRaise(const RaiseRequest& request, const ZelExceptionDetails& details) {
    noteRaised(request.messageNumber, request.kind == ExceptionKind::Fatal);
    raiseAs(request.kind, details);
    throw ZelUnreachable(request.line, request.file);
}

void raiseOrUnreachable(const ZelException& exception, const char* file, int line) {
    exception.raise();
    throw ZelUnreachable(line, file);
}

}  // namespace zel
