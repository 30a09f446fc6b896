// fork without exec while other threads create and destroy the in-memory adapter with tracing on:
// a child finds the creation lock and the trace free, and obtains an adapter at once.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "ZelCommonStartParameters.hpp"
#include "ZelForkChildren.hpp"
#include "ZelISRAdapter.hpp"
#include "ZelLog.hpp"
#include "ZelTempDirectory.hpp"

namespace {

TEST(registryAdapterFork, AChildForkedWhileTheAdapterIsCreatedObtainsOne) {
    if (const char* why = zelForkUnjudgedReason()) GTEST_SKIP() << why;
    const ZelTempDirectory directory("zelisr-fork");
    const std::filesystem::path path = directory.path() / "trace.log";
    ASSERT_TRUE(ZelLog::setLogFile(path.string()));
    ZelCommonStartParameters::containerInfo().setContainerKind(1);
    struct Case {
        const char* name;
        int level;    // the trace level: 3 traces isrAdapter
        int tracers;  // threads that write records besides
    };
    const Case cases[] = {
        {"the creation lock alone", 0, 0},
        {"the creation lock and the trace", 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int level = ZelLog::iEffectiveLogFilter.exchange(c.level);
        std::atomic<bool> stop{false};
        // One thread creates the adapter (under the creation lock) and destroys it, over and over.
        std::vector<std::thread> threads;
        threads.emplace_back([&stop] {
            while (!stop.load()) delete ZelISRAdapter::isrAdapter(L"broker-under-fork");
        });
        for (int t = 0; t < c.tracers; ++t) {
            threads.emplace_back([&stop] {
                while (!stop.load()) ZelLog::TraceItem("registryAdapterFork::parent", 1) << "parent record";
            });
        }
        // The child does not use the adapter it gets: the parent's thread may have been destroying
        // that one when the process was copied.
        const ZelForkOutcome outcome =
            zelForkChildren(40, [] { return ZelISRAdapter::isrAdapter(L"child") != nullptr ? 0 : 1; });
        stop.store(true);
        for (std::thread& thread : threads) thread.join();
        ZelLog::iEffectiveLogFilter.store(level);
        EXPECT_EQ(outcome.stuck, 0);
        EXPECT_EQ(outcome.failed, 0);
        EXPECT_EQ(outcome.succeeded, 40);
    }
    delete ZelISRAdapter::isrAdapter(L"cleanup");
    ZelCommonStartParameters::containerInfo().setContainerKind(0);
    ZelLog::setLogFile("");
}

}  // namespace
