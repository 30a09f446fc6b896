// The named message numbers keep their values: hosts and their log analysis match the numbers,
// so a name that changed its number would break them silently.
#include <gtest/gtest.h>

#include <cstdint>

#include "ZelLog.hpp"
#include "ZelMessageNumbers.hpp"

namespace {

TEST(platformMessageNumbers, EveryNameKeepsItsNumber) {
    struct Case {
        const char* name;
        std::uint32_t number;
        const char* text;
    };
    for (const Case& c : {
             Case{"iPolicyOrBTDUpdateFailure", ZelMessageNumbers::iPolicyOrBTDUpdateFailure, "0xC0000841L"},
             Case{"iBTDReadFailure", ZelMessageNumbers::iBTDReadFailure, "0xC0000840L"},
             Case{"iUnreachable", ZelMessageNumbers::iUnreachable, "0xC0000840L"},
             Case{"iCallFailure", ZelMessageNumbers::iCallFailure, "0xC0000E75L"},
             Case{"iFatalCallFailure", ZelMessageNumbers::iFatalCallFailure, "0xC0000E76L"},
             Case{"iUnexpectedNull", ZelMessageNumbers::iUnexpectedNull, "0xC0000E77L"},
             Case{"iInsertReadFailure", ZelMessageNumbers::iInsertReadFailure, "0xC0001116L"},
             Case{"iNoJvm", ZelMessageNumbers::iNoJvm, "0xC0000E80L"},
             Case{"iConversionFailure", ZelMessageNumbers::iConversionFailure, "0xC0000E81L"},
             Case{"iSetupFailure", ZelMessageNumbers::iSetupFailure, "0xC0000E82L"},
         }) {
        EXPECT_EQ(ZelLog::messageNumberText(c.number), c.text) << c.name;
    }
}

}  // namespace
