// isrAdapter: the choice of the registry and the creation of the one process-wide adapter.
#include "ZelCommonStartParameters.hpp"
#include "ZelISRAdapter.hpp"
#include "ZelISRAdapterImpl.hpp"
#include "ZelISRAdapterStub.hpp"
#include "ZelLog.hpp"
#include "ZelMutex.hpp"
#include "ZelOperationTrace.hpp"

namespace {

constexpr const char* kIsrAdapter = "ZelISRAdapter::isrAdapter";
constexpr std::int32_t kInMemoryContainer = 1;

// Serialises only the first creation: once an adapter is published, isrAdapter takes no lock. A
// ZelMutex, so that a child of fork finds it free.
ZelMutex& creationLock() {
    static ZelMutex lock;
    return lock;
}

// Set while this thread creates the adapter. Constructing the JVM-backed adapter runs Java code
// (static initialisers, ISRAdapter.getInstance) that may call back into native code asking for
// the adapter on the same thread; that thread gets the registered adapter, which is still being
// built, instead of waiting for the creation lock it holds itself.
thread_local bool tCreating = false;

ZelISRAdapter* createAdapter(const ZelWstring& brokerName) {
    struct Creating {
        Creating() noexcept { tCreating = true; }
        ~Creating() { tCreating = false; }
    } creating;
    if (ZelCommonStartParameters::containerInfo().containerKind() == kInMemoryContainer) {
        return new ZelISRAdapterStub();
    }
    return new ZelISRAdapterImpl(brokerName);
}

}  // namespace

ZelISRAdapter* ZelISRAdapter::isrAdapter(const ZelWstring& brokerName) {
    zel::LifecycleTrace trace(kIsrAdapter, brokerName);

    ZelISRAdapter* adapter = iPublishedAdapter.load(std::memory_order_acquire);
    if (adapter == nullptr && tCreating) {
        adapter = iISRAdapter.load(std::memory_order_acquire);
    } else if (adapter == nullptr) {
        ZelMutex::Mutex lock(creationLock(), 0);
        adapter = iISRAdapter.load(std::memory_order_acquire);
        if (adapter == nullptr) {
            adapter = createAdapter(brokerName);
            iISRAdapter.store(adapter, std::memory_order_release);
        }
        iPublishedAdapter.store(adapter, std::memory_order_release);
    }

    trace.result(static_cast<const void*>(adapter));
    return adapter;
}

ZelISRAdapter* ZelISRAdapter::isrAdapter() {
    const zel::LifecycleTrace trace(kIsrAdapter);
    return isrAdapter(ZelCommonStartParameters::commonStartParameters().brokerName());
}
