// ZelMutex: a plain mutex with a scoped lock that survives fork without exec.
//
// A child of fork() is a copy of the process with only the thread that called fork: a mutex that
// another thread held at that moment would stay locked in the child for ever, and the child's
// first use of it would hang. So fork waits until no other thread holds a ZelMutex, and keeps
// threads from taking one until the process is copied; a ZelMutex that the forking thread holds
// itself stays held by it in parent and child. In the child every other ZelMutex is free. The
// library's own locks are ZelMutexes: the default log sink's, the start parameters', the adapter's
// creation lock and the Java catalogue's. A thread that holds a ZelMutex must not wait for the
// thread that forks. Windows has no fork; there it is a plain mutex.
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
