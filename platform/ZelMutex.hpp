// ZelMutex: a plain mutex with a scoped lock.
#pragma once

#include <mutex>

#include "ZelPlatformExport.hpp"

/// \file
/// A mutex with a scoped lock.

/// A plain, non-recursive mutex, locked through ZelMutex::Mutex.
class ZEL_PLATFORM_API ZelMutex {
public:
    ZelMutex();
    // NOLINTNEXTLINE(performance-trivially-destructible): an exported symbol, recorded in abi/
    ~ZelMutex();
    ZelMutex(const ZelMutex&) = delete;
    ZelMutex& operator=(const ZelMutex&) = delete;

    /// Holds the mutex from construction until destruction.
    class ZEL_PLATFORM_API Mutex {
    public:
        /// Locks mutex.
        /// \param[in,out] mutex the mutex.
        /// \param[in] state kept for callers that pass one; only 0 is used.
        Mutex(ZelMutex& mutex, int state);
        ~Mutex();
        Mutex(const Mutex&) = delete;
        Mutex& operator=(const Mutex&) = delete;

    private:
        ZelMutex& iMutex;
    };

private:
    std::mutex iMutex;
};
