// Helpers shared by the registry tests: readable output for wide strings, and a stub filled with
// a few records. Catching a native exception with its details is zeltest::raisedBy<Kind>
// (ZelRaisedBy.hpp).
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ZelException.hpp"
#include "ZelLog.hpp"
#include "ZelRaisedBy.hpp"
#include "ZelWstring.hpp"

// Printed as quoted UTF-8.
inline void PrintTo(const ZelWstring& text, std::ostream* out) { *out << "L\"" << text.toUtf8() << '"'; }

namespace zeltest {

inline std::vector<std::string> utf8(const std::vector<ZelWstring>& texts) {
    std::vector<std::string> result;
    result.reserve(texts.size());
    for (const ZelWstring& text : texts) result.push_back(text.toUtf8());
    return result;
}

inline std::vector<ZelWstring> wide(const std::vector<std::string>& texts) {
    std::vector<ZelWstring> result;
    result.reserve(texts.size());
    for (const std::string& text : texts) result.push_back(ZelWstring::fromUtf8(text));
    return result;
}

// The inserts of a "Throwing exception" record for a raise site; numberText as "0xC0000841L".
inline std::vector<std::string> throwingInserts(const std::string& file, int line, const std::string& numberText,
                                                const std::string& text) {
    return {"Throwing exception", file, std::to_string(line), numberText, text};
}

}  // namespace zeltest
