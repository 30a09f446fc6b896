// ZelShared: a base class with a thread-safe reference count, offered to hosts.
#pragma once

#include <atomic>
#include <cstdint>

#include "ZelISRExport.hpp"

class ZEL_ISR_API ZelShared {
public:
    ZelShared() noexcept : iCount(0) {}
    // Copying reads and writes the count plainly: no other thread may change either object then.
    ZelShared(const ZelShared& other) noexcept : iCount(other.iCount.load(std::memory_order_relaxed)) {}
    ZelShared& operator=(const ZelShared& other) noexcept {
        iCount.store(other.iCount.load(std::memory_order_relaxed), std::memory_order_relaxed);
        return *this;
    }
    virtual ~ZelShared();

    // Adds 1 and returns the count after the addition.
    std::int32_t share() noexcept { return iCount.fetch_add(1, std::memory_order_seq_cst) + 1; }
    // Subtracts 1 and returns the count after the subtraction; never destroys the object and has
    // no lower bound (release of a new object returns -1).
    std::int32_t release() noexcept { return iCount.fetch_sub(1, std::memory_order_seq_cst) - 1; }

private:
    std::atomic<std::int32_t> iCount;
};
