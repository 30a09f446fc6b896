// ZelUnreachable: thrown when an exception's raise() came back instead of throwing.
#pragma once

#include <cstdint>
#include <string>

#include "ZelISRExport.hpp"

struct ZEL_ISR_API ZelUnreachable {
    // Writes an error record (message 0xC0000840, "ZelUnreachable thrown") whatever the level.
    ZelUnreachable(int line, const std::string& file);

    std::int64_t iLine;
    std::string iFile;
};
