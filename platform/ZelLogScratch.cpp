#include "ZelLogScratch.hpp"

#include <atomic>
#include <cstdint>
#include <utility>

#include "ZelFork.hpp"
#include "ZelInlining.hpp"

// addInsert for a record with more inserts than this one had before.
ZEL_NOINLINE std::string& ZelLogScratchRecord::growInsert() {
    if (spare.empty()) {
        inserts.emplace_back();
        inserts.back().reserve(kMinCapacity);
    } else {
        inserts.push_back(std::move(spare.back()));
        spare.pop_back();
    }
    ++used;
    return inserts.back();
}

ZEL_NOINLINE void ZelLogScratchRecord::parkUnused() noexcept {
    try {
        if (spare.capacity() < kMaxKept) spare.reserve(kMaxKept);
        while (inserts.size() > used) {
            if (spare.size() < kMaxKept && inserts.back().capacity() <= kMaxKeptCapacity) {
                spare.push_back(std::move(inserts.back()));
            }
            inserts.pop_back();
        }
    } catch (...) {
        // Without room to park them the strings are simply freed.
        inserts.erase(inserts.begin() + static_cast<std::ptrdiff_t>(used), inserts.end());
    }
}

std::atomic<ZelLogSink*> gZelLogSink{nullptr};
thread_local ZelLogScratchView tZelLogScratchView = {nullptr, false, nullptr};

namespace {

// In the child of fork only the forking thread exists: no other thread is inside a write, and
// setSink there must not wait for one. Registered at load, so that every fork finds it.
void forgetOtherWriters() {
    zelSinkMarksForgetOthers(tZelLogScratchView.marks);
}
[[maybe_unused]] const bool kForkHandled = (zelAtFork(nullptr, nullptr, forgetOtherWriters), true);

struct ScratchStack {
    ZelLogScratchSlot slots[kZelLogScratchDepth];
    ScratchStack() noexcept {
        ZelSinkMarks* marks = zelSinkMarksTake();
        if (marks != nullptr) {
            for (std::size_t i = 0; i < kZelLogScratchDepth; ++i) {
                for (ZelLogScratchRecord& record : slots[i].records) {
                    record.mark = &marks->iMarks[i];
                    record.fence = marks->iFence;
                }
            }
        }
        tZelLogScratchView.slots = slots;
        tZelLogScratchView.marks = marks;
    }
    ScratchStack(const ScratchStack&) = delete;
    ScratchStack& operator=(const ScratchStack&) = delete;
    ~ScratchStack() {
        tZelLogScratchView.slots = nullptr;
        tZelLogScratchView.gone = true;
        if (tZelLogScratchView.marks != nullptr) zelSinkMarksGiveBack(tZelLogScratchView.marks);
        tZelLogScratchView.marks = nullptr;
    }
};

}  // namespace

// The thread's slots, created on its first record; null once they are destroyed.
ZEL_NOINLINE ZelLogScratchSlot* zelLogScratchCreate() {
    thread_local ScratchStack stack;
    return tZelLogScratchView.slots;
}

// A record for an item beyond the thread's slots.
ZEL_NOINLINE ZelLogScratchRecord* zelLogScratchHeapRecord() {
    return new ZelLogScratchRecord();
}

// A record of no slot (nested beyond the slots, or written once the thread's slots are gone):
// marked by the thread's mark for such records, in its own marks or in marks taken for as long as
// this write lasts. Without memory for them the record is lost: its write could not be waited for.
void zelLogWriteBeyondSlots(const ZelLogRecord& record) noexcept {
    ZelLogScratchView& view = tZelLogScratchView;
    ZelSinkMarks* marks = view.marks;
    const bool taken = marks == nullptr;
    if (taken) {
        marks = zelSinkMarksTake();
        if (marks == nullptr) return;
        view.marks = marks;  // records that this write writes in turn find them
    }
    ZelSinkMark& mark = marks->iMarks[ZelSinkMarks::kSlots];
    if (marks->iBeyond++ == 0) {
        zelLogWriteToSink(record, mark, marks->iFence);
    } else {
        // Nested in a record beyond the slots, whose mark already covers it.
        try {
            zelLogCurrentSink().write(record);
        } catch (...) {
        }
    }
    --marks->iBeyond;
    if (taken) {
        view.marks = nullptr;
        zelSinkMarksGiveBack(marks);
    }
}

void ZelLog::setSink(ZelLogSink* sink) noexcept {
    gZelLogSink.exchange(sink, std::memory_order_seq_cst);
    // Inside a write of its own thread (a sink that replaces itself), waiting could deadlock: with
    // a write on another thread that waits for a lock of the sink, or with another such setSink.
    const ZelSinkMarks* self = tZelLogScratchView.marks;
    if (self != nullptr && zelSinkMarksInside(*self)) return;
    zelSinkMarksWait();
}

ZelLogSink* ZelLog::sink() noexcept {
    try {
        return &zelLogCurrentSink();
    } catch (...) {
        return nullptr;  // the default sink could not be created
    }
}
