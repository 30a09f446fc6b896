// The space-separated name lists that getPolicyNames and getBTDNames hand back beside their
// vectors.
#pragma once

#include <cstddef>
#include <vector>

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

// Appends every name of a list, growing the string once: a long listing never holds the old
// and the new buffer of a doubling at the same time.
inline void joinNames(ZelWstring& names, const std::vector<ZelWstring>& list) {
    std::size_t length = names.length();
    for (const ZelWstring& name : list) length += name.length() + 1;
    names.reserve(length);
    for (const ZelWstring& name : list) joinName(names, name);
}

}  // namespace zel
