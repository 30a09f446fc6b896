// Log sources, the mutex and the start parameters.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ZelCommonStartParameters.hpp"
#include "ZelLog.hpp"
#include "ZelLogSource.hpp"
#include "ZelMutex.hpp"
#include "ZelTestText.hpp"

namespace {

using ::testing::ElementsAre;

// Restores the process-wide effective filter after each test, because the level test overwrites it
// and later tests in the same process would otherwise see the last row's value.
class ZelLogSourceTest : public ::testing::Test {
protected:
    void TearDown() override { ZelLog::iEffectiveLogFilter.store(iSaved); }
    // Loaded while the fixture is constructed, so before any test body can store a new value.
    int iSaved = ZelLog::iEffectiveLogFilter.load();
};

TEST_F(ZelLogSourceTest, NamedSourceNamesItself) {
    const ZelNamedLogSource named(ZelWstring(L"broker \u263A"));
    const ZelLogSource& source = named;
    EXPECT_TRUE(source.isNamed());
    EXPECT_STREQ(source.logType(), "ZelNamedLogSource");
    EXPECT_EQ(source.logName(), "broker \xE2\x98\xBA");
    EXPECT_EQ(source.logLabel(), "broker \xE2\x98\xBA");
    std::vector<ZelWstring> inserts{ZelWstring(L"first")};
    // The source adds its name behind the inserts already there; the earlier ones keep their
    // positions.
    source.addLogInserts(inserts);
    EXPECT_THAT(inserts, ElementsAre(ZelWstring(L"first"), ZelWstring(L"broker \u263A")));

    // A copy owns its name: renaming it must leave the source it was copied from unchanged.
    ZelNamedLogSource copy(named);
    copy.setName(ZelWstring(L"other"));
    EXPECT_EQ(copy.name(), ZelWstring(L"other"));
    EXPECT_EQ(named.name(), ZelWstring(L"broker \u263A"));
}

// -1 leaves a level unset, so the effective filter decides; 3 turns a trace on and 4 its debug
// form too. In "filter over level" the trace filter 1 beats the trace level 4, so trace is off,
// while the user trace still follows the effective 4 and keeps the calculated log filter at 4.
TEST_F(ZelLogSourceTest, LevelsFollowTheEffectiveFilterUntilSet) {
    struct Case {
        const char* name;
        int effective;
        int traceLevel;
        int traceFilter;
        int userLevel;
        bool trace;
        bool debug;
        bool user;
        bool userDebug;
        int logFilter;
    };
    const Case cases[] = {
        {"effective 2", 2, -1, -1, -1, false, false, false, false, 2},
        {"effective 3", 3, -1, -1, -1, true, false, true, false, 3},
        {"effective 4", 4, -1, -1, -1, true, true, true, true, 4},
        {"own level over effective", 0, 4, -1, -1, true, true, false, false, 4},
        {"filter over level", 4, 4, 1, -1, false, false, true, true, 4},
        {"user level alone", 0, -1, -1, 3, false, false, true, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZelLog::iEffectiveLogFilter.store(c.effective);
        // A new source for each row, so no level set by an earlier row carries over.
        ZelNamedLogSource source(ZelWstring(L"s"));
        source.setTraceLevel(c.traceLevel);
        source.setTraceFilter(c.traceFilter);
        source.setUserTraceLevel(c.userLevel);
        // The getters return the value that was set, -1 included, and not the level that results
        // from filter and fallback.
        EXPECT_EQ(source.traceLevel(), c.traceLevel);
        EXPECT_EQ(source.userTraceLevel(), c.userLevel);
        EXPECT_EQ(source.isTraceActive(), c.trace);
        EXPECT_EQ(source.isDebugTraceActive(), c.debug);
        EXPECT_EQ(source.isUserTraceActive(), c.user);
        EXPECT_EQ(source.isUserDebugTraceActive(), c.userDebug);
        EXPECT_EQ(source.calculateLogFilter(), c.logFilter);
    }
}

TEST(ZelMutexTest, ScopedLockExcludesOtherThreads) {
    ZelMutex mutex;
    long counter = 0;  // deliberately not atomic: only the lock protects it
    constexpr int kThreads = 4;
    constexpr int kIncrements = 20000;
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kIncrements; ++i) {
                // Held for one increment and released at the end of the iteration, so the threads
                // contend 80000 times in all.
                ZelMutex::Mutex lock(mutex, 0);
                ++counter;
            }
        });
    }
    // Joining first makes the unlocked read of the counter below free of a race.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(counter, static_cast<long>(kThreads) * kIncrements);

    { ZelMutex::Mutex lock(mutex, 0); }  // released at the end of its scope: locking again works
    ZelMutex::Mutex again(mutex, 0);
}

TEST(ZelCommonStartParametersTest, AreProcessWideAndHoldWhatTheHostSets) {
    ZelCommonStartParameters& parameters = ZelCommonStartParameters::commonStartParameters();
    EXPECT_EQ(&parameters, &ZelCommonStartParameters::commonStartParameters());
    ZelContainerInfo& container = ZelCommonStartParameters::containerInfo();
    EXPECT_EQ(&container, &ZelCommonStartParameters::containerInfo());

    // The parameters outlive this test, so their values are kept here and put back at the end. The
    // checks in between are all EXPECTs, which do not return early, so a failed one does not skip
    // the restore.
    const ZelWstring savedName = parameters.brokerName();
    const std::int32_t savedKind = container.containerKind();

    // Readers and a writer at once: each read sees one whole name.
    const ZelWstring first(L"broker-one"), second(L"broker-two \u263A");
    // The two names differ in length (10 and 12 units) as well as in content, so a read that mixed
    // them would match neither.
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) parameters.setBrokerName(i % 2 == 0 ? first : second);
    });
    int torn = 0;
    for (int i = 0; i < 2000; ++i) {
        const ZelWstring name = parameters.brokerName();
        // The saved name counts as whole too, since the reader may get there before the writer's
        // first store.
        if (!(name == first || name == second || name == savedName)) ++torn;
    }
    // The writer must be done before the next name is set, or it could overwrite "broker1".
    writer.join();
    EXPECT_EQ(torn, 0);
    parameters.setBrokerName(ZelWstring(L"broker1"));
    EXPECT_EQ(ZelCommonStartParameters::commonStartParameters().brokerName(), ZelWstring(L"broker1"));

    container.setContainerKind(1);
    EXPECT_EQ(ZelCommonStartParameters::containerInfo().containerKind(), 1);

    parameters.setBrokerName(savedName);
    container.setContainerKind(savedKind);
}

}  // namespace
