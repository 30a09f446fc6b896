// ZelUnreachable: thrown when an exception's raise() came back instead of throwing.
#pragma once

#include <cstdint>
#include <string>

#include "ZelISRExport.hpp"

/// \file
/// The guard thrown when a raise comes back.

/// Thrown, by value, when an exception's raise() came back instead of throwing, which the
/// library's own exceptions never do. Not a std::exception; nothing in the library catches it.
struct ZEL_ISR_API ZelUnreachable {
    /// Writes an error record (ZelMessageNumbers::iUnreachable, "ZelUnreachable thrown") whatever
    /// the level.
    /// \param[in] line the raise site's line.
    /// \param[in] file the raise site's file.
    ZelUnreachable(int line, const std::string& file);

    std::int64_t iLine;  ///< the raise site's line
    std::string iFile;   ///< the raise site's file
};
