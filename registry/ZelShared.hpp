// ZelShared: a base class with a thread-safe reference count, offered to hosts.
#pragma once

#include <atomic>
#include <cstdint>

#include "ZelISRExport.hpp"

/// \file
/// The reference-counted base class.

/// A base class with a thread-safe reference count, offered to hosts; the library itself neither
/// derives from it nor calls it. share() and release() are atomic and fully ordered: any number
/// of threads may call them on one object at once.
class ZEL_ISR_API ZelShared {
public:
    /// A count of 0.
    ZelShared() noexcept : iCount(0) {}
    /// Copying reads and writes the count plainly: no other thread may change either object then.
    /// The copy starts at the source's count.
    ///@{
    ZelShared(const ZelShared& other) noexcept : iCount(other.iCount.load(std::memory_order_relaxed)) {}
    ZelShared& operator=(const ZelShared& other) noexcept {
        iCount.store(other.iCount.load(std::memory_order_relaxed), std::memory_order_relaxed);
        return *this;
    }
    ///@}
    virtual ~ZelShared();

    /// Adds 1.
    /// \return the count after the addition.
    std::int32_t share() noexcept { return iCount.fetch_add(1, std::memory_order_seq_cst) + 1; }
    /// Subtracts 1; never destroys the object and has no lower bound (release of a new object
    /// returns -1). The caller that sees 0 decides what happens to the object.
    /// \return the count after the subtraction.
    std::int32_t release() noexcept { return iCount.fetch_sub(1, std::memory_order_seq_cst) - 1; }

private:
    std::atomic<std::int32_t> iCount;
};
