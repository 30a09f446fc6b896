#include "ZelISRAdapter.hpp"

std::atomic<ZelISRAdapter*> ZelISRAdapter::iISRAdapter{nullptr};
std::atomic<ZelISRAdapter*> ZelISRAdapter::iPublishedAdapter{nullptr};

ZelISRAdapter::ZelISRAdapter() {
    // A newly registered adapter replaces whatever isrAdapter handed out before; the next
    // isrAdapter call publishes it once it is complete.
    iPublishedAdapter.store(nullptr, std::memory_order_release);
    iISRAdapter.store(this, std::memory_order_release);
}

// Once the most-derived destructor has run this, the base destructor's call finds nothing to
// clear; it clears only an adapter whose construction failed.
ZelISRAdapter::~ZelISRAdapter() {
    clearRegistration();
}

void ZelISRAdapter::clearRegistration() noexcept {
    // Only the registered adapter unregisters: destroying a copy leaves the live one in place.
    ZelISRAdapter* self = this;
    iPublishedAdapter.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    self = this;
    iISRAdapter.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}
