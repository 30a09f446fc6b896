#include "ZelLogScratch.hpp"

#include <atomic>
#include <cstdint>
#include <utility>

#include "ZelFork.hpp"
#include "ZelLogDefaultSink.hpp"

// addInsert for a record with more inserts than this one had before.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
std::string& ZelLogScratchRecord::growInsert() {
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

#if defined(__GNUC__)
__attribute__((noinline))
#endif
void ZelLogScratchRecord::parkUnused() noexcept {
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

namespace {

std::atomic<ZelLogSink*> gSink{nullptr};

// Sequentially consistent, after the writer's mark is set (see ZelSinkMarks.hpp).
ZelLogSink& currentSink() {
    ZelLogSink* sink = gSink.load(std::memory_order_seq_cst);
    return sink != nullptr ? *sink : zelDefaultLogSink();
}

// Records of the items alive on this thread. Items written while another is alive (a sink that
// traces, an insert computed by a traced function) each take their own slot; beyond the last slot,
// or once the thread's storage is destroyed, records come from the heap. A slot holds one record
// per kind, so that a trace point's entry and exit records, which differ in shape, each find their
// strings as they left them.
constexpr std::size_t kScratchDepth = ZelSinkMarks::kSlots;
constexpr std::size_t kKinds = static_cast<std::size_t>(ZelLogKind::Error) + 1;

struct ScratchSlot {
    ZelLogScratchRecord records[kKinds];
    bool inUse = false;
};

// The thread's view of its slots and of its sink marks: constant-initialised, so that reaching it
// costs one thread-local access and no initialisation check. slots is null before the thread's
// first record and again once its slots are destroyed (gone); so is marks, except while a record
// written after that (or without memory for the marks at first) is in the sink.
struct ScratchView {
    ScratchSlot* slots;
    bool gone;
    ZelSinkMarks* marks;
};
thread_local ScratchView tScratchView = {nullptr, false, nullptr};

// In the child of fork only the forking thread exists: no other thread is inside a write, and
// setSink there must not wait for one. Registered at load, so that every fork finds it.
void forgetOtherWriters() {
    zelSinkMarksForgetOthers(tScratchView.marks);
}
[[maybe_unused]] const bool kForkHandled = (zelAtFork(nullptr, nullptr, forgetOtherWriters), true);

struct ScratchStack {
    ScratchSlot slots[kScratchDepth];
    ScratchStack() noexcept {
        ZelSinkMarks* marks = zelSinkMarksTake();
        if (marks != nullptr) {
            for (std::size_t i = 0; i < kScratchDepth; ++i) {
                for (ZelLogScratchRecord& record : slots[i].records) {
                    record.mark = &marks->iMarks[i];
                    record.fence = marks->iFence;
                }
            }
        }
        tScratchView.slots = slots;
        tScratchView.marks = marks;
    }
    ScratchStack(const ScratchStack&) = delete;
    ScratchStack& operator=(const ScratchStack&) = delete;
    ~ScratchStack() {
        tScratchView.slots = nullptr;
        tScratchView.gone = true;
        if (tScratchView.marks != nullptr) zelSinkMarksGiveBack(tScratchView.marks);
        tScratchView.marks = nullptr;
    }
};

// The thread's slots, created on its first record; null once they are destroyed.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
ScratchSlot* createScratch() {
    thread_local ScratchStack stack;
    return tScratchView.slots;
}

// A record for an item beyond the thread's slots.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
ZelLogScratchRecord* heapRecord() {
    return new ZelLogScratchRecord();
}

void releaseRecord(ZelLogScratchRecord* record) noexcept {
    if (record->slotInUse == nullptr) {
        delete record;
        return;
    }
    record->reset();
    *record->slotInUse = false;
}

// Hands the record to the sink while its mark says so to setSink.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void writeToSink(const ZelLogRecord& record, ZelSinkMark& mark, bool fence) noexcept {
    const std::uint64_t count = zelSinkEnter(mark, fence);
    try {
        currentSink().write(record);
    } catch (...) {
        // A failing sink loses this record; the caller's work goes on.
    }
    zelSinkLeave(mark, count);
}

// A record of no slot (nested beyond the slots, or written once the thread's slots are gone):
// marked by the thread's mark for such records, in its own marks or in marks taken for as long as
// this write lasts. Without memory for them the record is lost: its write could not be waited for.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void writeBeyondSlots(const ZelLogRecord& record) noexcept {
    ScratchView& view = tScratchView;
    ZelSinkMarks* marks = view.marks;
    const bool taken = marks == nullptr;
    if (taken) {
        marks = zelSinkMarksTake();
        if (marks == nullptr) return;
        view.marks = marks;  // records that this write writes in turn find them
    }
    ZelSinkMark& mark = marks->iMarks[ZelSinkMarks::kSlots];
    if (marks->iBeyond++ == 0) {
        writeToSink(record, mark, marks->iFence);
    } else {
        // Nested in a record beyond the slots, whose mark already covers it.
        try {
            currentSink().write(record);
        } catch (...) {
        }
    }
    --marks->iBeyond;
    if (taken) {
        view.marks = nullptr;
        zelSinkMarksGiveBack(marks);
    }
}

}  // namespace

ZelLogScratchRecord* zelLogScratchAcquire(ZelLogKind kind) {
    ScratchView& view = tScratchView;
    ScratchSlot* slots = view.slots;
    if (slots == nullptr && !view.gone) slots = createScratch();
    if (slots != nullptr) {
        for (std::size_t i = 0; i < kScratchDepth; ++i) {
            if (!slots[i].inUse) {
                slots[i].inUse = true;
                const auto index = static_cast<std::size_t>(kind);
                ZelLogScratchRecord& record = slots[i].records[index < kKinds ? index : kKinds - 1];
                record.slotInUse = &slots[i].inUse;
                return &record;
            }
        }
    }
    return heapRecord();
}

void zelLogScratchWrite(ZelLogScratchRecord* record) noexcept {
    record->trim();
    if (record->mark != nullptr) {
        writeToSink(*record, *record->mark, record->fence);
    } else {
        writeBeyondSlots(*record);
    }
    releaseRecord(record);
}

void ZelLog::setSink(ZelLogSink* sink) noexcept {
    gSink.exchange(sink, std::memory_order_seq_cst);
    // Inside a write of its own thread (a sink that replaces itself), waiting could deadlock: with
    // a write on another thread that waits for a lock of the sink, or with another such setSink.
    const ZelSinkMarks* self = tScratchView.marks;
    if (self != nullptr && zelSinkMarksInside(*self)) return;
    zelSinkMarksWait();
}

ZelLogSink* ZelLog::sink() noexcept {
    try {
        return &currentSink();
    } catch (...) {
        return nullptr;  // the default sink could not be created
    }
}
