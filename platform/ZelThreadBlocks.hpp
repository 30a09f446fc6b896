// A list of per-thread blocks that outlive their thread: a thread takes a free block or a new
// one, writes only its own, and gives it back when it ends; the next thread to take it carries
// on from what it holds. Blocks are never freed, so a reader walks the list without a lock while
// threads come and go. The sink's marks of writes in progress and the operation statistics keep
// their per-thread blocks so.
//
// Block needs: std::atomic<bool> iTaken (true when made) and Block* iNext.
#pragma once

#include <atomic>
#include <new>

template <typename Block>
class ZelThreadBlocks {
public:
    // A free block, or a new one; null only when memory is out.
    Block* take() noexcept {
        for (Block* block = iHead.load(std::memory_order_acquire); block != nullptr; block = block->iNext) {
            bool taken = false;
            if (!block->iTaken.load(std::memory_order_relaxed) &&
                block->iTaken.compare_exchange_strong(taken, true, std::memory_order_acquire)) {
                return block;
            }
        }
        auto* block = new (std::nothrow) Block();
        if (block == nullptr) return nullptr;
        Block* head = iHead.load(std::memory_order_relaxed);
        do {
            block->iNext = head;
        } while (
            !iHead.compare_exchange_weak(head, block, std::memory_order_release, std::memory_order_relaxed));
        return block;
    }

    // The block's writes so far are seen by the thread that takes it next.
    static void giveBack(Block* block) noexcept { block->iTaken.store(false, std::memory_order_release); }

    // Every block made so far, newest first.
    template <typename Visit>
    void forEach(Visit&& visit) const {
        for (Block* block = iHead.load(std::memory_order_acquire); block != nullptr; block = block->iNext) {
            visit(*block);
        }
    }

private:
    std::atomic<Block*> iHead{nullptr};
};
