// Helpers shared by the registry tests: readable output for wide strings, catching a native
// exception with its details, and a stub filled with a few records.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ZelException.hpp"
#include "ZelLog.hpp"
#include "ZelWstring.hpp"

// Printed as quoted UTF-8.
inline void PrintTo(const ZelWstring& text, std::ostream* out) { *out << "L\"" << text.toUtf8() << '"'; }

namespace zeltest {

inline std::vector<std::string> utf8(const std::vector<ZelWstring>& texts) {
    std::vector<std::string> result;
    for (const ZelWstring& text : texts) result.push_back(text.toUtf8());
    return result;
}

inline std::vector<ZelWstring> wide(const std::vector<std::string>& texts) {
    std::vector<ZelWstring> result;
    for (const std::string& text : texts) result.push_back(ZelWstring::fromUtf8(text));
    return result;
}

// What a caught native exception carried.
struct Caught {
    ZelExceptionDetails details;
    int itemType;
};

// Runs call and returns what it raised as an Exception; any other outcome is a test failure and
// gives an empty result.
template <typename Exception, typename Call>
std::optional<Caught> raisedBy(Call&& call) {
    try {
        call();
    } catch (const Exception& raised) {
        return Caught{raised.details(), raised.itemType()};
    } catch (const std::exception& other) {
        ADD_FAILURE() << "unexpected exception: " << other.what();
        return std::nullopt;
    } catch (...) {
        ADD_FAILURE() << "unexpected exception of a foreign type";
        return std::nullopt;
    }
    ADD_FAILURE() << "nothing was raised";
    return std::nullopt;
}

// The inserts of a "Throwing exception" record for a raise site; numberText as "0xC0000841L".
inline std::vector<std::string> throwingInserts(const std::string& file, int line, const std::string& numberText,
                                                const std::string& text) {
    return {"Throwing exception", file, std::to_string(line), numberText, text};
}

}  // namespace zeltest
