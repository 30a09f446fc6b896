// The raise procedure: the one way in which a failure that the registry detects leaves it.
//
//   1. a "Throwing exception" trace record (when asked for and tracing is on),
//   2. exception details with the raise site, function, default log source, message number and
//      trace id, 3. the inserts, 4. a recoverable (item type 4) or fatal (item type 3) exception,
//   5. its raise(), and 6. ZelUnreachable should raise() come back.
#pragma once

#include <cstdint>
#include <string>

#include "ZelException.hpp"
#include "ZelLog.hpp"
#include "ZelRaising.hpp"

namespace zel {

struct RaiseRequest {
    const char* function;  // "ZelISRAdapterStub::createPolicy"
    ZelTraceId traceId;    // the function's own, for the "Throwing exception" record
    const char* file;      // raise site: "registry/ZelISRAdapterStub"
    int line;              // raise site: the raising statement
    std::uint32_t messageNumber;
    std::string messageText;    // text of the "Throwing exception" record
    ZelTraceId detailsTraceId;  // trace id given to the details
    bool throwingRecord;        // write the "Throwing exception" record
    ExceptionKind kind;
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
