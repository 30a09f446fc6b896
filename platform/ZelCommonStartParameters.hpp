// Start parameters that the host sets before it asks for the adapter.
#pragma once

#include <atomic>
#include <cstdint>

#include "ZelMutex.hpp"
#include "ZelPlatformExport.hpp"
#include "ZelWstring.hpp"

/// \file
/// The start parameters the host sets before it asks for the adapter.

/// The container the process runs in. Thread-safe.
class ZEL_PLATFORM_API ZelContainerInfo {
public:
    /// \return the kind of container the process runs in (1: the in-memory registry, any other:
    ///         the JVM-backed one); 0 until the host sets it.
    std::int32_t containerKind() const noexcept { return iContainerKind.load(); }
    /// Sets the container kind; read when an adapter is created.
    /// \param[in] kind the kind.
    void setContainerKind(std::int32_t kind) noexcept { iContainerKind.store(kind); }

private:
    std::atomic<std::int32_t> iContainerKind{0};
};

/// The process's start parameters. Thread-safe.
class ZEL_PLATFORM_API ZelCommonStartParameters {
public:
    /// \return the process-wide start parameters.
    static ZelCommonStartParameters& commonStartParameters();
    /// \return the process-wide container information.
    static ZelContainerInfo& containerInfo();

    /// \return a copy of the broker's name; empty until the host sets it.
    ZelWstring brokerName() const;
    /// Sets the broker's name, which ZelISRAdapter::isrAdapter() passes to a new JVM-backed adapter.
    /// \param[in] name the name.
    void setBrokerName(const ZelWstring& name);

private:
    ZelCommonStartParameters() = default;
    mutable ZelMutex iLock;
    ZelWstring iBrokerName;
};
