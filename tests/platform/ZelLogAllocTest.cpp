// Writing records allocates nothing once a thread's scratch records have grown to fit. Counted by
// replacing the global operator new (zelisr_allocation_counter), which is why this test has an
// executable of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ZelAllocationCounter.hpp"
#include "ZelLog.hpp"

namespace {

// Allocations made while body runs.
template <typename Body>
int allocationsDuring(Body&& body) {
    zeltest::startCountingLargeAllocations(0);
    body();
    return zeltest::stopCountingAllocations();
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

    const int allocations = allocationsDuring([&] {
        for (int i = 0; i < 1000; ++i) writeRecords();
    });
    ZelLog::setSink(nullptr);
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(sink.iBytes, 0u);
}

}  // namespace
