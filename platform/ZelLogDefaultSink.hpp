// The default sink: one line per record on standard error, or in the file ZelLog::setLogFile
// names. Internal to zelplatform.
#pragma once

#include <cstdint>
#include <string>

#include "ZelLog.hpp"

// The default sink, made on the first use and never destroyed; throws only when memory is out.
ZelLogSink& zelDefaultLogSink();

// A message number as the trace writes it: "0x", eight upper-case hex digits and "L".
void zelAppendMessageNumber(std::string& out, std::uint32_t messageNumber);
