// Replacing the sink while threads write: setSink returns only once the writes into the sink it
// replaced have finished, so that the host may then delete that sink.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "ZelLog.hpp"

namespace {

constexpr int kWriters = 4;

// Threads that write records until stopped.
class Writers {
public:
    Writers() {
        for (int t = 0; t < kWriters; ++t) {
            iThreads.emplace_back([this, t] {
                while (!iStop.load())
                    ZelLog::TraceItem("ZelLogSinkTest::writer", static_cast<ZelTraceId>(t)) << t;
            });
        }
    }
    ~Writers() { stop(); }
    Writers(const Writers&) = delete;
    Writers& operator=(const Writers&) = delete;

    void stop() {
        iStop.store(true);
        for (std::thread& thread : iThreads) {
            if (thread.joinable()) thread.join();
        }
    }

private:
    std::atomic<bool> iStop{false};
    std::vector<std::thread> iThreads;
};

enum class WriteKind { Plain, Traces, Locks };

// A sink that the test retires and deletes once setSink has replaced it. Each write takes a moment,
// so that setSink usually finds writes inside, and counts itself late when its sink was retired
// while it ran: once deleted, that write would have run in freed memory.
class RetiredSink : public ZelLogSink {
public:
    RetiredSink(WriteKind kind, std::atomic<int>& late, std::atomic<long>& written)
        : iKind(kind), iLate(late), iWritten(written) {}

    void write(const ZelLogRecord& record) override {
        std::unique_lock<std::mutex> lock(iLock, std::defer_lock);
        if (iKind == WriteKind::Locks) lock.lock();
        if (iKind == WriteKind::Traces && record.function != "nested") {
            ZelLog::TraceItem("nested", record.traceId) << "written from inside a write";
        }
        for (int i = 0; i < 3; ++i) std::this_thread::yield();
        iBytes.fetch_add(record.function.size(), std::memory_order_relaxed);
        if (iRetired.load()) iLate.fetch_add(1);
        iWritten.fetch_add(1);
        iReached.store(true);
    }

    void retire() { iRetired.store(true); }
    // Until a write has reached this sink.
    void awaitWrite() const {
        while (!iReached.load()) std::this_thread::yield();
    }

private:
    const WriteKind iKind;
    std::atomic<int>& iLate;
    std::atomic<long>& iWritten;
    std::atomic<bool> iRetired{false};
    std::atomic<bool> iReached{false};
    std::mutex iLock;
    std::atomic<std::size_t> iBytes{0};  // the sink's memory, touched by every write
};

TEST(ZelLogSinkTest, ReplacingTheSinkWaitsForTheWritesInsideIt) {
    struct Case {
        const char* name;
        WriteKind kind;
    };
    const Case cases[] = {
        {"plain writes", WriteKind::Plain},
        {"writes that write a record themselves", WriteKind::Traces},
        {"writes under a lock of the sink", WriteKind::Locks},
    };
    constexpr int kRounds = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> late{0};
        std::atomic<long> written{0};
        auto* current = new RetiredSink(c.kind, late, written);
        ZelLog::setSink(current);
        Writers writers;
        for (int round = 0; round < kRounds; ++round) {
            current->awaitWrite();  // writes are under way in the sink that is replaced
            auto* next = new RetiredSink(c.kind, late, written);
            ZelLog::setSink(next);
            current->retire();
            delete current;
            current = next;
        }
        writers.stop();
        ZelLog::setSink(nullptr);
        delete current;
        EXPECT_EQ(late.load(), 0);
        EXPECT_GT(written.load(), 0);
    }
}

// Sinks that replace the sink, or write a record, from inside their own write, while other
// threads write and the test replaces the sink from outside: nothing waits for itself or for a
// write that waits for it, and every thread gets through.
class SwappingSink : public ZelLogSink {
public:
    void write(const ZelLogRecord& record) override {
        if (record.function == "nested") return;
        std::lock_guard<std::mutex> lock(iLock);
        ZelLog::setSink(iOther);
        ZelLog::TraceItem("nested", record.traceId) << "after replacing the sink";
        iWritten.fetch_add(1);
    }

    ZelLogSink* iOther = nullptr;
    std::atomic<long> iWritten{0};

private:
    std::mutex iLock;
};

TEST(ZelLogSinkTest, ASinkMayReplaceTheSinkFromItsOwnWrite) {
    SwappingSink first;
    SwappingSink second;
    first.iOther = &second;
    second.iOther = &first;
    ZelLog::setSink(&first);
    {
        Writers writers;
        for (int round = 0; round < 2000; ++round) {
            const long before = first.iWritten.load() + second.iWritten.load();
            while (first.iWritten.load() + second.iWritten.load() == before) std::this_thread::yield();
            ZelLog::setSink(round % 2 == 0 ? &second : &first);
        }
        writers.stop();
    }
    ZelLog::setSink(nullptr);
    EXPECT_GT(first.iWritten.load() + second.iWritten.load(), 0);
}

}  // namespace
