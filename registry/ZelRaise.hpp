// The raise procedure: the one way in which a failure that the registry detects leaves it.
//
//   1. a "Throwing exception" trace record (when asked for and tracing is on),
//   2. exception details with the raise site, function, default log source, message number and
//      trace id, 3. the inserts, 4. a recoverable (item type 4) or fatal (item type 3) exception,
//   5. its raise(), and 6. ZelUnreachable should raise() come back.
//
// What is raised is described by a RaiseRequest, built by one of its two factories: traced()
// for a failure that the "Throwing exception" record announces, untraced() for one raised
// without it (a known Java exception).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "ZelException.hpp"
#include "ZelLog.hpp"
#include "ZelRaising.hpp"

namespace zel {

// The source file ("registry/ZelISRAdapterStub") and the line of the raising statement.
struct RaiseSite {
    const char* file;
    int line;
};

class RaiseRequest {
public:
    // A failure of function announced by the "Throwing exception" record, which carries the
    // function's trace id and messageText; the details carry the same trace id.
    static RaiseRequest traced(ExceptionKind kind, const char* function, ZelTraceId traceId, RaiseSite site,
                               std::uint32_t messageNumber, std::string messageText) {
        return RaiseRequest(kind, function, traceId, site, messageNumber, std::move(messageText), true);
    }
    // A failure of function raised without the record; the details carry detailsTraceId.
    static RaiseRequest untraced(ExceptionKind kind, const char* function, ZelTraceId detailsTraceId,
                                 RaiseSite site, std::uint32_t messageNumber) {
        return RaiseRequest(kind, function, detailsTraceId, site, messageNumber, std::string(), false);
    }

    ExceptionKind kind() const noexcept { return iKind; }
    const char* function() const noexcept { return iFunction; }
    ZelTraceId traceId() const noexcept { return iTraceId; }
    RaiseSite site() const noexcept { return iSite; }
    std::uint32_t messageNumber() const noexcept { return iMessageNumber; }
    const std::string& messageText() const noexcept { return iMessageText; }
    bool throwingRecord() const noexcept { return iThrowingRecord; }

private:
    RaiseRequest(ExceptionKind kind, const char* function, ZelTraceId traceId, RaiseSite site,
                 std::uint32_t messageNumber, std::string messageText, bool throwingRecord)
        : iKind(kind),
          iFunction(function),
          iTraceId(traceId),
          iSite(site),
          iMessageNumber(messageNumber),
          iMessageText(std::move(messageText)),
          iThrowingRecord(throwingRecord) {}

    ExceptionKind iKind;
    const char* iFunction;  // "ZelISRAdapterStub::createPolicy"
    ZelTraceId iTraceId;    // of the record and of the details
    RaiseSite iSite;
    std::uint32_t iMessageNumber;
    std::string iMessageText;  // text of the "Throwing exception" record
    bool iThrowingRecord;
};

// Steps 1 and 2: the record and the details without inserts.
ZelExceptionDetails beginRaise(const RaiseRequest& request);

// Steps 4 to 6 with completed details. Never returns.
[[noreturn]] void finishRaise(const RaiseRequest& request, const ZelExceptionDetails& details);

// Step 5 and 6 for an exception already built: raise() it, and throw ZelUnreachable with the
// raise site if raise() returns.
[[noreturn]] void raiseOrUnreachable(const ZelException& exception, const char* file, int line);

// The whole procedure, with the inserts in order.
template <typename... Inserts>
[[noreturn]] void raise(const RaiseRequest& request, const Inserts&... inserts) {
    ZelExceptionDetails details = beginRaise(request);
    (void)(details << ... << inserts);
    finishRaise(request, details);
}

}  // namespace zel
