// The service record (copying and assignment beside its log-source base) and the shared
// reference count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "ZelISRService.hpp"
#include "ZelRegistryTestSupport.hpp"
#include "ZelShared.hpp"

namespace {

// Pins down what is copied and what stays separate when service records and reference counts are
// duplicated. Copying a service takes its fields and its log source, whereas assigning one takes
// the fields alone. The count returns its new value from each change, may go below zero, and must
// lose no update when two threads share it.
TEST(registryService, CopyHasTheFieldsAndLogSourceOfItsSourceAndStaysApart) {
    ZelISRService source(L"name", L"namespace", L"document");
    EXPECT_EQ(source.name(), ZelWstring(L"ZelISRService"));
    source.setName(L"renamed source");

    const ZelISRService copy(source);
    EXPECT_EQ(copy.name(), ZelWstring(L"renamed source"));
    source.iName = L"changed";
    source.iNamespace = L"changed";
    source.iDocument.clear();
    EXPECT_EQ(copy.iName, ZelWstring(L"name"));
    EXPECT_EQ(copy.iNamespace, ZelWstring(L"namespace"));
    EXPECT_EQ(copy.iDocument, ZelWstring(L"document"));
}

// A listing of many services makes no copy of the log-source name per record.
TEST(registryService, RecordsShareTheirLogSourceNameUntilOneIsRenamed) {
    const ZelISRService first(L"a", L"", L"");
    ZelISRService second(L"b", L"", L"");
    // Compares addresses, not text: two equal strings would not show that the name is shared.
    EXPECT_EQ(&first.name(), &second.name());
    // Has to give this record a name of its own; writing into the shared string would rename the
    // first one too.
    second.setName(L"own");
    EXPECT_EQ(first.name(), ZelWstring(L"ZelISRService"));
    EXPECT_EQ(second.name(), ZelWstring(L"own"));
}

TEST(registryService, AssignmentTakesTheFieldsButNotTheLogSource) {
    ZelISRService source(L"listed", L"ns", L"");
    source.setName(L"source log name");
    source.setTraceLevel(1);
    ZelISRService target(L"old name", L"old ns", L"old document");
    target.setName(L"target log name");
    target.setTraceLevel(5);

    // The target keeps its own log name and its level 5; taking over the source's level would give
    // 1.
    EXPECT_EQ(&(target = source), &target);
    EXPECT_EQ(target.iName, ZelWstring(L"listed"));
    EXPECT_EQ(target.iNamespace, ZelWstring(L"ns"));
    EXPECT_TRUE(target.iDocument.empty());
    EXPECT_EQ(target.name(), ZelWstring(L"target log name"));
    EXPECT_EQ(target.traceLevel(), 5);
}

TEST(registryShared, ShareAndReleaseReturnTheCountAfterTheirChange) {
    ZelShared shared;
    EXPECT_EQ(shared.share(), 1);
    EXPECT_EQ(shared.release(), 0);
    // The count does not stop at zero: from here it runs -1, -2 and back to -1.
    EXPECT_EQ(shared.release(), -1);
    EXPECT_EQ(shared.release(), -2);
    EXPECT_EQ(shared.share(), -1);

    ZelShared fresh;
    EXPECT_EQ(fresh.release(), -1);
}

TEST(registryShared, TwoThreadsSharingSeeDistinctCountsAndLeaveTheSum) {
    constexpr int kShares = 200000;
    ZelShared shared;
    // One vector per thread, so the threads share nothing but the counter and need no lock for
    // their results.
    std::vector<std::int32_t> seen[2];
    std::vector<std::thread> threads;
    for (auto& mine : seen) {
        mine.reserve(kShares);
        threads.emplace_back([&shared, &mine] {
            for (int i = 0; i < kShares; ++i) mine.push_back(shared.share());
        });
    }
    for (std::thread& thread : threads) thread.join();

    std::vector<std::int32_t> all = seen[0];
    all.insert(all.end(), seen[1].begin(), seen[1].end());
    std::sort(all.begin(), all.end());
    // Every value from 1 to 400000 must occur exactly once; a lost update would make two threads
    // see the same count.
    std::vector<std::int32_t> expected(static_cast<std::size_t>(2 * kShares));
    for (int i = 0; i < 2 * kShares; ++i) expected[static_cast<std::size_t>(i)] = i + 1;
    EXPECT_TRUE(all == expected) << "the results are not exactly 1 .. 2n";
    EXPECT_EQ(shared.release(), 2 * kShares - 1);
}

TEST(registryShared, CopyAndAssignmentStartAtTheSourceCountAndThenMoveApart) {
    ZelShared source;
    for (int i = 0; i < 3; ++i) source.share();

    // The source stands at 3. The copy goes to 4 while the source drops to 2, and the copy's
    // release then gives 3, so neither follows the other.
    ZelShared copy(source);
    EXPECT_EQ(copy.share(), 4);
    EXPECT_EQ(source.release(), 2);
    EXPECT_EQ(copy.release(), 3);

    ZelShared assigned;
    assigned.share();
    // The source's count of 2 replaces the target's own 1 and is not added to it; each side then
    // reaches 3 by itself.
    EXPECT_EQ(&(assigned = source), &assigned);
    EXPECT_EQ(assigned.share(), 3);
    EXPECT_EQ(source.share(), 3);
}

}  // namespace
