// Escaping for one-line texts (trace lines, exception descriptions): quotes, backslashes and
// control characters become escapes, so a value never breaks its line.
#pragma once

#include <string>

void zelAppendEscaped(std::string& out, const std::string& text);
