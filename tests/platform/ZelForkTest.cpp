// fork without exec while other threads trace and hold the library's locks: each child finds every
// lock free and its marks of writes in progress cleared, writes its records and exits at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "ZelCaptureSink.hpp"
#include "ZelCommonStartParameters.hpp"
#include "ZelForkChildren.hpp"
#include "ZelLog.hpp"
#include "ZelMutex.hpp"
#include "ZelTempDirectory.hpp"

namespace {

constexpr int kThreads = 4;
constexpr int kChildren = 40;

// Each of kThreads threads runs work over and over until the scope ends.
class Traffic {
public:
    explicit Traffic(const std::function<void()>& work) {
        for (int t = 0; t < kThreads; ++t) {
            iThreads.emplace_back([this, work] {
                while (!iStop.load()) work();
            });
        }
    }
    ~Traffic() {
        iStop.store(true);
        for (std::thread& thread : iThreads) thread.join();
    }
    Traffic(const Traffic&) = delete;
    Traffic& operator=(const Traffic&) = delete;

private:
    std::atomic<bool> iStop{false};
    std::vector<std::thread> iThreads;
};

// A host sink whose writes take a while, so that a fork usually finds threads inside one.
class SlowSink : public ZelLogSink {
public:
    void write(const ZelLogRecord& /*record*/) override {
        for (int i = 0; i < 20; ++i) std::this_thread::yield();
    }
};

TEST(ZelForkTest, AChildForkedWhileThreadsHoldTheLocksFindsThemFree) {
    if (const char* why = zelForkUnjudgedReason()) GTEST_SKIP() << why;
    const ZelTempDirectory directory("zelplatform-fork");
    const std::filesystem::path path = directory.path() / "trace.log";
    ASSERT_TRUE(ZelLog::setLogFile(path.string()));
    ZelMutex shared;
    SlowSink slow;
    ZelCommonStartParameters::commonStartParameters().setBrokerName(L"broker-under-fork");

    struct Case {
        const char* name;
        ZelLogSink* sink;            // the parent's sink; null: the default sink, to the file
        std::function<void()> work;  // what the parent's threads do
        std::function<int()> child;  // 0: sound
    };
    const Case cases[] = {
        {"records to the default sink's file", nullptr,
         [] { ZelLog::TraceItem("ZelForkTest::parent", 1) << "parent record"; },
         [&path] {
             // Only this thread writes in the child: the file grows by its line.
             const std::uintmax_t size = std::filesystem::file_size(path);
             const std::uint64_t lost = ZelLog::lostRecords().records;
             ZelLog::TraceItem("ZelForkTest::child", 2) << "child record";
             if (ZelLog::lostRecords().records != lost) return 1;
             return std::filesystem::file_size(path) > size ? 0 : 2;
         }},
        {"a ZelMutex that the threads take in turn", nullptr,
         [&shared] {
             ZelMutex::Mutex lock(shared, 0);
             std::this_thread::yield();
         },
         [&shared] {
             ZelMutex::Mutex lock(shared, 0);
             return 0;
         }},
        {"the start parameters", nullptr,
         [] {
             ZelCommonStartParameters& parameters = ZelCommonStartParameters::commonStartParameters();
             parameters.setBrokerName(L"broker-under-fork");
             (void)parameters.brokerName();
         },
         [] {
             return ZelCommonStartParameters::commonStartParameters().brokerName() == L"broker-under-fork"
                        ? 0
                        : 1;
         }},
        {"a host sink with writes inside it, replaced in the child", &slow,
         [] { ZelLog::TraceItem("ZelForkTest::parent", 1) << "parent record"; },
         [] {
             int written = 0;
             {
                 ZelCaptureSink capture(0);  // setSink: waits for no write of the parent's threads
                 ZelLog::TraceItem("ZelForkTest::child", 2) << "child record";
                 written = static_cast<int>(capture.records().size());
             }
             return written == 1 ? 0 : 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZelLog::setSink(c.sink);
        ZelForkOutcome outcome;
        {
            Traffic traffic(c.work);
            outcome = zelForkChildren(kChildren, c.child);
        }
        ZelLog::setSink(nullptr);
        EXPECT_EQ(outcome.stuck, 0);
        EXPECT_EQ(outcome.failed, 0);
        EXPECT_EQ(outcome.succeeded, kChildren);
    }
    ZelLog::setLogFile("");
}

}  // namespace
