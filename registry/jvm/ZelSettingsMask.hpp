// Repository settings (setRepositoryDetails) can carry credentials. This keeps them out of the
// operation's trace records and out of the failures its call raises: either way a setting gives
// way to one fixed mask, which says nothing of its length.
#pragma once

#include <cstddef>
#include <vector>

#include "ZelException.hpp"
#include "ZelLog.hpp"
#include "ZelWstring.hpp"

namespace zel {

// What stands in for a setting.
inline constexpr const char* kSettingMask = "<masked>";

// A setting as a trace insert: "<empty>" or the mask.
struct Masked {
    const ZelWstring& value;
};
inline ZelLog::Item& operator<<(ZelLog::Item& item, const Masked& masked) {
    return item << (masked.value.empty() ? "<empty>" : kSettingMask);
}

// Settings shorter than this are left in the texts of a failure: taking out every occurrence of
// one or a few characters would garble the text and betray the setting by what is missing, and so
// short a setting hides nothing.
constexpr std::size_t kShortestScrubbed = 4;

using SettingList = std::vector<const ZelWstring*>;

// The text with each stretch that occurrences of the settings cover (overlapping or adjacent ones
// together) replaced by one mask.
ZelWstring scrubSettings(const ZelWstring& text, const SettingList& settings);

// Raises failure again, scrubbed: the same kind of exception with the same item type and details,
// but with the settings scrubbed from its inserts and trace text and from those of its nested
// items (and so from what()). Never returns.
[[noreturn]] void raiseScrubbed(const ZelException& failure, const SettingList& settings);

}  // namespace zel
