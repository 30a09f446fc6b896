// The space-separated name lists that getPolicyNames and getBTDNames hand back beside their
// vectors.
#pragma once

#include "ZelWstring.hpp"

namespace zel {

// Appends a name to the list. The test is on the list built so far, not on the position: an
// empty first name leaves the list empty and the next one starts it without a space, while an
// empty name later adds a lone space.
inline void joinName(ZelWstring& names, const ZelWstring& name) {
    if (names.empty()) {
        names = name;
    } else {
        names += L' ';
        names += name;
    }
}

}  // namespace zel
