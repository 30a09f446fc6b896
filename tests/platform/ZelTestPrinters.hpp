// Readable GoogleTest output for platform values.
#pragma once

#include <ostream>

#include "ZelWstring.hpp"

// Printed as quoted UTF-8 (invalid code units show as U+FFFD).
inline void PrintTo(const ZelWstring& text, std::ostream* out) {
    *out << "L\"" << text.toUtf8() << '"';
}
