// Writing records allocates nothing once a thread's scratch records have grown to fit. Counted by
// replacing the global operator new, which is why this test has an executable of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "ZelLog.hpp"

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
}  // namespace

// Clang's ThreadSanitizer runtime defines operator new itself, statically; there the test skips.
#define ZEL_REPLACE_NEW 1
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#undef ZEL_REPLACE_NEW
#endif
#endif

#if defined(ZEL_REPLACE_NEW)
// GCC takes the free() below for a mismatch once it inlines the pair; here malloc and free do match.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t /*size*/) noexcept {
    ::operator delete(memory);
}
void operator delete[](void* memory) noexcept {
    ::operator delete(memory);
}
void operator delete[](void* memory, std::size_t /*size*/) noexcept {
    ::operator delete(memory);
}
#endif

namespace {

// Allocations made while body runs.
template <typename Body>
long allocationsDuring(Body&& body) {
    gAllocations.store(0);
    gCounting.store(true);
    body();
    gCounting.store(false);
    return gAllocations.load();
}

// Discards every record; a record of "outer" writes one nested record while it is received.
class DiscardingSink : public ZelLogSink {
public:
    void write(const ZelLogRecord& record) override {
        iBytes += record.function.size();
        for (const std::string& insert : record.inserts) iBytes += insert.size();
        if (record.function == "outer") ZelLog::TraceItem("inner", record.traceId) << "nested insert" << 1;
    }
    std::size_t iBytes = 0;
};

TEST(ZelLogAllocTest, RecordsCostNoAllocationInSteadyState) {
    const std::string narrow = "a narrow insert well beyond any small-string buffer";
    const ZelWstring wide(L"a wide insert with \u263A and \U0001F4A9, long enough to need the heap");
    const std::string utf8(200, 'u');

    // The count must see allocations made inside the library, or a zero below proves nothing.
    if (allocationsDuring([&] { (void)ZelWstring::fromUtf8(utf8); }) == 0) {
        GTEST_SKIP() << "the replaced operator new does not see the library's allocations on this platform";
    }

    DiscardingSink sink;
    ZelLog::setSink(&sink);
    const auto writeRecords = [&] {
        ZelTraceId id = 0;
        ZelLog::FastEntryItem("ZelLogAllocTest::operation", &id, true)
            << narrow << wide << L"wide literal text" << 42 << std::uint64_t{7} << true
            << static_cast<const void*>(&id) << ZelLog::iEnd;
        ZelLog::FastTraceItem("ZelLogAllocTest::operation", id, true)
            << "Created new business transaction definition" << wide << ZelLog::iEnd;
        ZelLog::TraceItem("outer", id) << narrow;
        ZelLog::ErrorItem("registry/ZelISRAdapterStub", 123, "ZelUnreachable", ZelLog::iDefaultLogSource,
                          0xC0000840, 0)
            << "ZelUnreachable thrown" << narrow << -5;
        ZelLog::writeDebugTrace("ZelLogAllocTest::operation", "debug text", id);
        ZelLog::writeExit("ZelLogAllocTest::operation", id);
        ZelLog::writeDebugExit("ZelLogAllocTest::operation",
                               ZelLog::writeDebugEntry("ZelLogAllocTest::operation"));
    };
    for (int i = 0; i < 3; ++i) writeRecords();  // grows the scratch records to fit

    const long allocations = allocationsDuring([&] {
        for (int i = 0; i < 1000; ++i) writeRecords();
    });
    ZelLog::setSink(nullptr);
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(sink.iBytes, 0u);
}

}  // namespace
