// ZelISRVersion: the version of the registry adapter library, as the running library reports it.
#pragma once

#include "ZelISRExport.hpp"

/// \file
/// The library's version.

/// The version of the registry adapter library that is loaded, "MAJOR.MINOR.PATCH" (the
/// project's version, "1.0.0"); a host prints it or compares it with the version it was built
/// against.
/// \return a static, null-terminated text, valid for the life of the process.
ZEL_ISR_API const char* zelIsrVersion() noexcept;
