// The Script keys of the catalogue's methods, taken from the library's own table
// (ZelISRCatalogueTable): "SimpleClassName.method", a constructor "SimpleClassName.<init>" (both
// ISRService constructors share one key), as the scripted Java side (tests/java) names its calls.
#pragma once

#include <cstddef>

#include "jvm/ZelISRCatalogueTable.hpp"

namespace zelcall {

namespace detail {

constexpr const char* kScriptKeys[zel::kJavaMethodCount] = {
#define ZELCALL_METHOD_KEY(owner, name, signature, kind) #owner "." #name,
#define ZELCALL_NEW_KEY(owner, role, signature) #owner ".<init>",
    ZEL_JAVA_METHODS(ZELCALL_METHOD_KEY, ZELCALL_NEW_KEY)
#undef ZELCALL_METHOD_KEY
#undef ZELCALL_NEW_KEY
};

}  // namespace detail

// The Script key of a method: key(zel::JavaMethod::ISRAdapter_createBTD) is "ISRAdapter.createBTD".
constexpr const char* key(zel::JavaMethod method) noexcept {
    return detail::kScriptKeys[static_cast<std::size_t>(method)];
}

}  // namespace zelcall
