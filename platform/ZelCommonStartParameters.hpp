// Start parameters that the host sets before it asks for the adapter.
#pragma once

#include <atomic>
#include <cstdint>

#include "ZelMutex.hpp"
#include "ZelPlatformExport.hpp"
#include "ZelWstring.hpp"

class ZEL_PLATFORM_API ZelContainerInfo {
public:
    // The kind of container the process runs in; 0 until the host sets it.
    std::int32_t containerKind() const noexcept { return iContainerKind.load(); }
    void setContainerKind(std::int32_t kind) noexcept { iContainerKind.store(kind); }

private:
    std::atomic<std::int32_t> iContainerKind{0};
};

class ZEL_PLATFORM_API ZelCommonStartParameters {
public:
    static ZelCommonStartParameters& commonStartParameters();
    static ZelContainerInfo& containerInfo();

    ZelWstring brokerName() const;
    void setBrokerName(const ZelWstring& name);

private:
    ZelCommonStartParameters() = default;
    mutable ZelMutex iLock;
    ZelWstring iBrokerName;
};
