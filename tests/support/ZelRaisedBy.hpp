// A native exception caught with what it carries, for every suite: raisedBy runs a call that must
// raise a ZelRecoverableException or a ZelFatalException (or, asked for one kind, that kind) and
// hands back its class, item type, details and inserts.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "ZelException.hpp"
#include "ZelWstring.hpp"

namespace zeltest {

// The inserts of details in UTF-8.
inline std::vector<std::string> insertsOf(const ZelExceptionDetails& details) {
    std::vector<std::string> result;
    for (const ZelWstring& insert : details.inserts()) result.push_back(insert.toUtf8());
    return result;
}

// A native exception of the support layer as a test sees it.
struct Raised {
    bool fatal = false;  // a ZelFatalException (else a ZelRecoverableException)
    int itemType = 0;
    ZelExceptionDetails details;
    std::vector<std::string> inserts;  // details.inserts() in UTF-8
};

// What call raised. Kind is ZelException (either class) or the one class the call must raise.
// Nothing raised, anything else raised, or the other class: a test failure and nullopt.
template <typename Kind = ZelException, typename Call>
std::optional<Raised> raisedBy(Call&& call) {
    static_assert(std::is_same_v<Kind, ZelException> || std::is_same_v<Kind, ZelRecoverableException> ||
                      std::is_same_v<Kind, ZelFatalException>,
                  "Kind is ZelException, ZelRecoverableException or ZelFatalException");
    constexpr bool kAnyKind = std::is_same_v<Kind, ZelException>;
    try {
        call();
    } catch (const ZelFatalException& raised) {
        if constexpr (!kAnyKind && !std::is_same_v<Kind, ZelFatalException>) {
            ADD_FAILURE() << "a ZelFatalException where a ZelRecoverableException was expected: "
                          << raised.what();
            return std::nullopt;
        }
        return Raised{true, raised.itemType(), raised.details(), insertsOf(raised.details())};
    } catch (const ZelRecoverableException& raised) {
        if constexpr (!kAnyKind && !std::is_same_v<Kind, ZelRecoverableException>) {
            ADD_FAILURE() << "a ZelRecoverableException where a ZelFatalException was expected: "
                          << raised.what();
            return std::nullopt;
        }
        return Raised{false, raised.itemType(), raised.details(), insertsOf(raised.details())};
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

}  // namespace zeltest
