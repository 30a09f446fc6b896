// The trace's records and their way into the sink: each thread writes its records into scratch
// records of its own (slots), reused from one record to the next, and hands them to the sink
// under its sink marks (ZelSinkMarks.hpp), which ZelLog::setSink waits for. Internal to
// zelplatform.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ZelInlining.hpp"
#include "ZelLog.hpp"
#include "ZelLogDefaultSink.hpp"
#include "ZelSinkMarks.hpp"

// A record that keeps its strings and their capacity between uses. The insert strings of one
// record stay in place for the next: an insert overwrites the whole text of the string at its
// position, which for a trace point written again (same number of inserts, texts of the same
// length) neither moves, grows nor fills a string. Strings beyond a record's inserts are parked in
// spare before the sink sees the record and handed out again, each to the same position it had, so
// a thread that writes records of a steady shape allocates nothing after its first few records.
struct ZelLogScratchRecord : ZelLogRecord {
    static constexpr std::size_t kMaxKept = 32;                // strings kept, in place or spare
    static constexpr std::size_t kMinCapacity = 64;            // most inserts fit from the start
    static constexpr std::size_t kMaxKeptCapacity = 16 << 10;  // 16 KiB; larger buffers are released

    std::vector<std::string> spare;  // the next string to hand out is at the back
    std::size_t used = 0;            // inserts of the record under construction
    bool* slotInUse = nullptr;       // the flag of the slot it was taken from; null: on the heap
    ZelSinkMark* mark = nullptr;     // in the thread's marks, for the records of its slots
    bool fence = true;               // the writer passes the memory barrier itself

    // The string of the next insert, holding any text; the caller replaces all of it.
    std::string& addInsert() {
        if (used < inserts.size()) return inserts[used++];
        return growInsert();
    }

    // addInsert for a record with more inserts than this one had before.
    std::string& growInsert();

    // Before the record is written: the strings beyond its inserts go to spare.
    void trim() noexcept {
        if (used != inserts.size()) parkUnused();
    }

    void parkUnused() noexcept;

    // The function name is kept from the previous record of this slot when it is the same text,
    // which for a slot that serves the same trace points over and over is nearly always.
    void setFunction(const char* name) {
        if (name == nullptr) name = "";
        // function came from a null-terminated text, so it holds no U+0000 and strcmp decides.
        if (std::strcmp(function.c_str(), name) != 0) function.assign(name);
    }

    // After the record is written. The inserts keep their texts (see above); function stays for
    // the next record of this slot to compare with (see setFunction).
    void reset() noexcept {
        if (inserts.size() > kMaxKept) {
            inserts.erase(inserts.begin() + static_cast<std::ptrdiff_t>(kMaxKept), inserts.end());
        }
        for (std::string& insert : inserts) {
            if (insert.capacity() > kMaxKeptCapacity) std::string().swap(insert);
        }
        used = 0;
        if (!file.empty()) file.clear();
        if (!logSource.empty()) logSource.clear();
        traceId = 0;
        line = 0;
        messageNumber = 0;
        kind = ZelLogKind::Trace;
    }
};

// Records of the items alive on this thread. Items written while another is alive (a sink that
// traces, an insert computed by a traced function) each take their own slot; beyond the last slot,
// or once the thread's storage is destroyed, records come from the heap. A slot holds one record
// per kind, so that a trace point's entry and exit records, which differ in shape, each find their
// strings as they left them.
constexpr std::size_t kZelLogScratchDepth = ZelSinkMarks::kSlots;
constexpr std::size_t kZelLogKinds = static_cast<std::size_t>(ZelLogKind::Error) + 1;

struct ZelLogScratchSlot {
    ZelLogScratchRecord records[kZelLogKinds];
    bool inUse = false;
};

// The thread's view of its slots and of its sink marks: constant-initialised (ZelLogScratch.cpp),
// so that reaching it costs one thread-local access and runs no initialisation. slots is null before the
// thread's first record and again once its slots are destroyed (gone); so is marks, except while a record
// written after that (or without memory for the marks at first) is in the sink.
struct ZelLogScratchView {
    ZelLogScratchSlot* slots;
    bool gone;
    ZelSinkMarks* marks;
};
extern thread_local ZelLogScratchView tZelLogScratchView;

// The thread's slots, created on its first record; null once they are destroyed.
ZelLogScratchSlot* zelLogScratchCreate();
// A record for an item beyond the thread's slots.
ZelLogScratchRecord* zelLogScratchHeapRecord();

// A record for an item of that kind: from the thread's slots, else (nested beyond them, or once
// the thread's slots are destroyed) from the heap. Throws only when a heap record is needed and
// memory is out. This and zelLogScratchWrite are inline: every item runs them, and a call each
// would cost a traced operation a few percent.
inline ZelLogScratchRecord* zelLogScratchAcquire(ZelLogKind kind) {
    ZelLogScratchView& view = tZelLogScratchView;
    ZelLogScratchSlot* slots = view.slots;
    if (slots == nullptr && !view.gone) slots = zelLogScratchCreate();
    if (slots != nullptr) {
        for (std::size_t i = 0; i < kZelLogScratchDepth; ++i) {
            if (!slots[i].inUse) {
                slots[i].inUse = true;
                const auto index = static_cast<std::size_t>(kind);
                ZelLogScratchRecord& record =
                    slots[i].records[index < kZelLogKinds ? index : kZelLogKinds - 1];
                record.slotInUse = &slots[i].inUse;
                return &record;
            }
        }
    }
    return zelLogScratchHeapRecord();
}

// The sink installed by ZelLog::setSink; null: the default sink.
extern std::atomic<ZelLogSink*> gZelLogSink;

// Sequentially consistent, after the writer's mark is set (see ZelSinkMarks.hpp).
inline ZelLogSink& zelLogCurrentSink() {
    ZelLogSink* sink = gZelLogSink.load(std::memory_order_seq_cst);
    return sink != nullptr ? *sink : zelDefaultLogSink();
}

// Hands the record to the sink while its mark says so to setSink.
ZEL_ALWAYS_INLINE inline void zelLogWriteToSink(const ZelLogRecord& record, ZelSinkMark& mark,
                                                bool fence) noexcept {
    const std::uint64_t count = zelSinkEnter(mark, fence);
    try {
        zelLogCurrentSink().write(record);
    } catch (...) {
        // A failing sink loses this record; the caller's work goes on.
    }
    zelSinkLeave(mark, count);
}

// A record of no slot (nested beyond the slots, or written once the thread's slots are gone).
void zelLogWriteBeyondSlots(const ZelLogRecord& record) noexcept;

// Hands the record to the sink installed now, then gives it back for the thread's next record. A
// failing sink loses the record; the caller's work goes on.
inline void zelLogScratchWrite(ZelLogScratchRecord* record) noexcept {
    record->trim();
    if (record->mark != nullptr) {
        zelLogWriteToSink(*record, *record->mark, record->fence);
    } else {
        zelLogWriteBeyondSlots(*record);
    }
    if (record->slotInUse == nullptr) {
        delete record;
        return;
    }
    record->reset();
    *record->slotInUse = false;
}
