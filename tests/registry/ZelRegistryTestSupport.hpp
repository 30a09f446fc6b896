// Helpers shared by the registry tests (readable output for wide strings and the UTF-8 helpers
// come from ZelTestText.hpp). Catching a native exception with its details is zeltest::raisedBy<Kind>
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
#include "ZelTestText.hpp"
#include "ZelWstring.hpp"

namespace zeltest {

// The inserts of a "Throwing exception" record for a raise site; numberText as "0xC0000841L".
inline std::vector<std::string> throwingInserts(const std::string& file, int line,
                                                const std::string& numberText, const std::string& text) {
    return {"Throwing exception", file, std::to_string(line), numberText, text};
}

}  // namespace zeltest
