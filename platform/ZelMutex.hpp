// ZelMutex: a plain mutex with a scoped lock.
#pragma once

#include <mutex>

#include "ZelPlatformExport.hpp"

class ZEL_PLATFORM_API ZelMutex {
public:
    ZelMutex();
    // NOLINTNEXTLINE(performance-trivially-destructible): an exported symbol, recorded in abi/
    ~ZelMutex();
    ZelMutex(const ZelMutex&) = delete;
    ZelMutex& operator=(const ZelMutex&) = delete;

    // Holds the mutex from construction until destruction. The state argument is kept for
    // callers that pass one; only 0 is used.
    class ZEL_PLATFORM_API Mutex {
    public:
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
