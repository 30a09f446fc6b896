// Which threads are inside a sink's write, so that ZelLog::setSink can return only once every write
// into the sink it replaced has finished.
//
// Each writing thread holds a block of marks of its own, on a cache line of its own: a record
// writes no line that another thread writes. There is one mark per record slot of the thread (a
// sink's write that writes a record uses the next slot), odd while that slot's record is in the
// sink, and one for the records beyond the slots, odd while any of them is. A writer makes its mark odd, then
// reads the sink; setSink stores the new sink, then reads every mark, and waits for each odd one to move on.
// Between the store and the read on each side there must be a full memory barrier, so that either setSink
// sees the writer inside or the writer reads the new sink. setSink pays for both where the system can make
// every thread of the process pass one (Linux membarrier, Windows FlushProcessWriteBuffers): a writer then
// only keeps the compiler from moving its read of the sink before its store. Elsewhere each writer passes
// one.
//
// Blocks are never freed: a thread that ends gives its block back for the next thread to take, and
// setSink walks the list without a lock (ZelThreadBlocks).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

using ZelSinkMark = std::atomic<std::uint64_t>;

// Whether each writer passes the barrier itself (the system cannot make every thread pass one).
bool zelSinkMarksWritersFence() noexcept;

struct alignas(64) ZelSinkMarks {
    static constexpr std::size_t kSlots = 4;
    ZelSinkMark iMarks[kSlots + 1] = {};       // the last: records beyond the slots
    unsigned iBeyond = 0;                      // records beyond the slots in the sink (they nest)
    bool iFence = zelSinkMarksWritersFence();  // each writer passes the barrier itself
    std::atomic<bool> iTaken{true};
    ZelSinkMarks* iNext = nullptr;  // the list of every block, newest first
};

// A free block, or a new one; null only when memory is out.
ZelSinkMarks* zelSinkMarksTake() noexcept;
// Gives back a block none of whose records is in the sink.
void zelSinkMarksGiveBack(ZelSinkMarks* marks) noexcept;

// Before the writer reads the sink: returns what zelSinkLeave takes.
inline std::uint64_t zelSinkEnter(ZelSinkMark& mark, bool fence) noexcept {
    const std::uint64_t count = mark.load(std::memory_order_relaxed);
    mark.store(count + 1, std::memory_order_relaxed);
    if (fence) {
        std::atomic_thread_fence(std::memory_order_seq_cst);
    } else {
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    return count;
}

// After the sink's write has returned.
inline void zelSinkLeave(ZelSinkMark& mark, std::uint64_t count) noexcept {
    mark.store(count + 2, std::memory_order_release);
}

// Whether a record of this block is in the sink (read by the block's own thread).
bool zelSinkMarksInside(const ZelSinkMarks& marks) noexcept;

// After the sink is replaced: returns once every write that was in progress has finished.
void zelSinkMarksWait() noexcept;

// In the child of fork: only the calling thread exists, so every other block is outside the sink
// and free again.
void zelSinkMarksForgetOthers(const ZelSinkMarks* self) noexcept;
