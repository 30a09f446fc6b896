/*
 * Rebuilds a failure with the settings masked and raises the copy, leaving the original unchanged.
 * The copy is made recursively: each exception's inserts and trace text pass through the text
 * scrubber, then its nested items are copied the same way. Source file, function name, log source
 * and item type are carried over unscrubbed.
 */
#include "jvm/ZelSettingsMask.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "ZelRaise.hpp"

namespace zel {
namespace {

// Wide twin of kSettingMask; the two literals must be changed together.
constexpr const wchar_t* kWideMask = L"<masked>";

std::unique_ptr<ZelException> scrubbed(const ZelException& failure, const SettingList& settings) {
    const ZelExceptionDetails& from = failure.details();
    ZelExceptionDetails details(from.sourceFile().c_str(), from.line(), from.functionName().c_str(),
                                from.logSource().c_str(), from.messageNumber(), from.traceId());
    for (const ZelWstring& insert : from.inserts()) details << scrubSettings(insert, settings);
    details.setTraceText(scrubSettings(from.traceText(), settings));
    for (const auto& nested : from.nested()) details << *scrubbed(*nested, settings);
    // Anything that is not a ZelFatalException comes back as a ZelRecoverableException.
    if (dynamic_cast<const ZelFatalException*>(&failure) != nullptr) {
        return std::make_unique<ZelFatalException>(details, failure.itemType());
    }
    return std::make_unique<ZelRecoverableException>(details, failure.itemType());
}

}  // namespace

// Marks matches against the unmodified input before replacing any, so the order of the settings
// cannot affect the result.
ZelWstring scrubSettings(const ZelWstring& text, const SettingList& settings) {
    const std::wstring& in = text.str();
    std::vector<bool> covered;  // made on the first occurrence
    for (const ZelWstring* setting : settings) {
        const std::wstring& value = setting->str();
        if (value.size() < kShortestScrubbed) continue;
        // Advancing by one finds overlapping matches: "abab" in "ababab" matches at 0 and 2,
        // covering all six characters with one mask.
        for (std::size_t at = in.find(value); at != std::wstring::npos; at = in.find(value, at + 1)) {
            if (covered.empty()) covered.assign(in.size(), false);
            const auto from = covered.begin() + static_cast<std::ptrdiff_t>(at);
            std::fill(from, from + static_cast<std::ptrdiff_t>(value.size()), true);
        }
    }
    if (covered.empty()) return text;
    std::wstring out;
    for (std::size_t i = 0; i < in.size();) {
        if (!covered[i]) {
            out += in[i++];
            continue;
        }
        out += kWideMask;
        while (i < in.size() && covered[i]) ++i;
    }
    return ZelWstring(std::move(out));
}

void raiseScrubbed(const ZelException& failure, const SettingList& settings) {
    const std::unique_ptr<ZelException> exception = scrubbed(failure, settings);
    raiseOrUnreachable(*exception, failure.details().sourceFile().c_str(), failure.details().line());
}

}  // namespace zel
