// ZelHostJson: the JSON format of the host program (--format json): one JSON object a line per
// command, with the command, its arguments, and its typed result or its error.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ZelHostResult.hpp"

class ZelException;

// What one command did, as the JSON object shows it.
struct ZelHostCommandRecord {
    std::size_t line = 0;                   // its line number; 0 for none (--check)
    std::string command;                    // empty when no command name could be read (null in the object)
    std::vector<std::string> arguments;     // as written (an @file as "@path"), masked where secret
    const ZelHostResult* result = nullptr;  // the result, when the command gave one
    bool failed = false;
    // When it failed: the error line's text and what kind of failure it is: "recoverable" or
    // "fatal" (the registry's native exceptions), "usage" (a line that cannot run as written),
    // "input" (a line or @file that is not UTF-8 or cannot be read), "check" (check found
    // something missing) or "host" (any other failure of the host).
    std::string message;
    std::string kind;
    // The registry's exception, for its message number, function, inserts and nested items.
    const ZelException* exception = nullptr;
    bool withTraceText = false;  // --verbose: the exception's trace text too
};

// The object on one line, without the line end:
//   {"line":3,"command":"getBTD","arguments":["b1"],"ok":true,
//    "result":{"type":"string","content":"<b/>","uri":"/apiv1/..."}}
//   {"line":4,"command":"getBTD","arguments":["b2"],"ok":false,"error":{"kind":"recoverable",
//    "message":"...","messageNumber":"0xC0000840","function":"ZelISRAdapter::getBTD",
//    "inserts":["b2"]}}
// Text that is not UTF-8 is written with U+FFFD in place of the bad bytes.
std::string zelHostJsonRecord(const ZelHostCommandRecord& record);
