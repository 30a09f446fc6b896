#include "ZelSinkMarks.hpp"

#include <thread>

#include "ZelThreadBlocks.hpp"

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

ZelThreadBlocks<ZelSinkMarks> gBlocks;

#if defined(__linux__)
long membarrier(int command) noexcept {
    return syscall(__NR_membarrier, command, 0, 0);
}
#endif

// Whether processBarrier can make every thread pass a full barrier.
bool processBarrierWorks() noexcept {
#if defined(_WIN32)
    return true;
#elif defined(__linux__)
    return membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
#else
    return false;
#endif
}

// A full memory barrier on every thread of the process that runs now; the others pass one when
// they are next scheduled.
void processBarrier() noexcept {
#if defined(_WIN32)
    FlushProcessWriteBuffers();
#elif defined(__linux__)
    if (membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0) return;
    // A child of fork may have to register again; failing that, the barrier over every process.
    if (membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0 &&
        membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0) {
        return;
    }
    membarrier(MEMBARRIER_CMD_GLOBAL);
#endif
}

// 0 until asked; then 1 when each writer passes the barrier itself, 2 when setSink does it for
// all. Asked as each block is made (and answered once), so that every block carries the same
// answer; without a static's guard, which a child of fork could find held for ever.
std::atomic<int> gFence{0};

bool inside(const ZelSinkMark& mark, std::memory_order order) noexcept {
    return mark.load(order) % 2 != 0;
}

}  // namespace

bool zelSinkMarksWritersFence() noexcept {
    int answer = gFence.load(std::memory_order_acquire);
    if (answer == 0) {
        int expected = 0;
        answer = processBarrierWorks() ? 2 : 1;
        if (!gFence.compare_exchange_strong(expected, answer)) answer = expected;
    }
    return answer == 1;
}

ZelSinkMarks* zelSinkMarksTake() noexcept {
    return gBlocks.take();
}

void zelSinkMarksGiveBack(ZelSinkMarks* marks) noexcept {
    ZelThreadBlocks<ZelSinkMarks>::giveBack(marks);
}

bool zelSinkMarksInside(const ZelSinkMarks& marks) noexcept {
    for (const ZelSinkMark& mark : marks.iMarks) {
        if (inside(mark, std::memory_order_relaxed)) return true;
    }
    return false;
}

void zelSinkMarksWait() noexcept {
    // A block made from here on reads the new sink: its thread made it, then entered.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // Every block carries the same answer (none made yet: 0, and no writer to wait for).
    if (gFence.load(std::memory_order_acquire) == 2) processBarrier();
    gBlocks.forEach([](const ZelSinkMarks& marks) {
        for (const ZelSinkMark& mark : marks.iMarks) {
            const std::uint64_t count = mark.load(std::memory_order_acquire);
            if (count % 2 == 0) continue;
            while (mark.load(std::memory_order_acquire) == count) std::this_thread::yield();
        }
    });
}

void zelSinkMarksForgetOthers(const ZelSinkMarks* self) noexcept {
    gBlocks.forEach([self](ZelSinkMarks& marks) {
        if (&marks == self) return;
        for (ZelSinkMark& mark : marks.iMarks) {
            if (inside(mark, std::memory_order_relaxed)) mark.fetch_add(1, std::memory_order_relaxed);
        }
        marks.iBeyond = 0;
        marks.iTaken.store(false, std::memory_order_relaxed);
    });
}
