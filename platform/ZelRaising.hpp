// The two kinds of the support layer's exceptions, their item types, and the one way in which
// code of this layer and of the registry throws one of them from finished details.
#pragma once

#include "ZelException.hpp"

namespace zel {

enum class ExceptionKind { Recoverable, Fatal };

// Item types: a recoverable exception is item type 4, a fatal one item type 3.
constexpr int kRecoverableItemType = 4;
constexpr int kFatalItemType = 3;

// Builds the exception of kind from details and raises it. Returns only if its raise() comes
// back, which the support layer's own exceptions never do; each caller says what happens then.
inline void raiseAs(ExceptionKind kind, const ZelExceptionDetails& details) {
    if (kind == ExceptionKind::Fatal) {
        ZelFatalException(details, kFatalItemType).raise();
    } else {
        ZelRecoverableException(details, kRecoverableItemType).raise();
    }
}

}  // namespace zel
