/*
 * Checks what the logging calls hand to a sink, record by record, with sinks that collect, nest or
 * throw in place of the default one. A test installs its sink, writes through items or write
 * functions, then compares the records or their one-line texts. An item gathers inserts and
 * delivers its record at the end marker or, without one, in its destructor, so it must have ended
 * before the records are read. The installed sink is shared by the whole process: the capturing
 * and nesting sinks take themselves out when destroyed, while the throwing one is replaced by an
 * explicit call.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ZelCaptureSink.hpp"
#include "ZelLog.hpp"
#include "ZelLogSource.hpp"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr ZelTraceId kId = 42;

// Every kind of record, written at level 0: items and write functions never test the level.
TEST(ZelLogTest, EachItemWritesOneRecordOfItsKind) {
    // One row for each way to write a record. The function name is "F" in all of them and the id
    // is either made by the call or kId, so a single set of checks serves every row.
    struct Case {
        const char* name;
        std::function<ZelTraceId()> write;  // returns the id an entry form handed back, else 0
        ZelLogKind kind;
        std::vector<std::string> inserts;
    };
    const Case cases[] = {
        {"FastEntryItem",
         [] {
             // Starts at zero, so that the check for a nonzero id below proves that the item
             // filled it in.
             ZelTraceId id = 0;
             ZelLog::FastEntryItem("F", &id, true) << "v" << ZelLog::iEnd;
             return id;
         },
         ZelLogKind::Entry,
         {"v"}},
        {"FastDebugEntryItem",
         [] {
             ZelTraceId id = 0;
             ZelLog::FastDebugEntryItem("F", &id, true) << "v" << ZelLog::iEnd;
             return id;
         },
         ZelLogKind::DebugEntry,
         {"v"}},
        {"FastExitItem",
         [] {
             ZelLog::FastExitItem("F", kId, true) << "v" << ZelLog::iEnd;
             return ZelTraceId{0};
         },
         ZelLogKind::Exit,
         {"v"}},
        {"FastTraceItem",
         [] {
             ZelLog::FastTraceItem("F", kId, true) << "v" << ZelLog::iEnd;
             return ZelTraceId{0};
         },
         ZelLogKind::Trace,
         {"v"}},
        {"FastDebugExitItem",
         [] {
             ZelLog::FastDebugExitItem("F", kId, true) << "v" << ZelLog::iEnd;
             return ZelTraceId{0};
         },
         ZelLogKind::DebugExit,
         {"v"}},
        {"FastDebugTraceItem",
         [] {
             ZelLog::FastDebugTraceItem("F", kId, true) << "v" << ZelLog::iEnd;
             return ZelTraceId{0};
         },
         ZelLogKind::DebugTrace,
         {"v"}},
        {"TraceItem",
         [] {
             // No end marker: the record is written when the temporary is destroyed at the
             // semicolon.
             ZelLog::TraceItem("F", kId) << "v";
             return ZelTraceId{0};
         },
         ZelLogKind::Trace,
         {"v"}},
        {"writeEntry", [] { return ZelLog::writeEntry("F"); }, ZelLogKind::Entry, {}},
        {"writeDebugEntry", [] { return ZelLog::writeDebugEntry("F"); }, ZelLogKind::DebugEntry, {}},
        {"writeExit",
         [] {
             ZelLog::writeExit("F", kId);
             return ZelTraceId{0};
         },
         ZelLogKind::Exit,
         {}},
        {"writeDebugExit",
         [] {
             ZelLog::writeDebugExit("F", kId);
             return ZelTraceId{0};
         },
         ZelLogKind::DebugExit,
         {}},
        {"writeDebugTrace",
         [] {
             // The text argument becomes the record's only insert.
             ZelLog::writeDebugTrace("F", "text", kId);
             return ZelTraceId{0};
         },
         ZelLogKind::DebugTrace,
         {"text"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row, so that it holds the records of that row alone.
        ZelCaptureSink sink(0);
        const ZelTraceId returned = c.write();
        const std::vector<ZelLogRecord> records = sink.records();
        ASSERT_EQ(records.size(), 1u);
        const ZelLogRecord& record = records[0];
        EXPECT_EQ(record.kind, c.kind);
        EXPECT_EQ(record.function, "F");
        EXPECT_EQ(record.inserts, c.inserts);
        // Entry forms make a new id and hand it back, and the record must carry that same id. The
        // other forms are given an id and must pass it on unchanged.
        if (c.kind == ZelLogKind::Entry || c.kind == ZelLogKind::DebugEntry) {
            EXPECT_NE(returned, 0u);
            EXPECT_EQ(record.traceId, returned);
        } else {
            EXPECT_EQ(record.traceId, kId);
        }
        // None of these calls names a site, source or message, so those fields must keep their
        // empty values.
        EXPECT_EQ(record.file, "");
        EXPECT_EQ(record.line, 0);
        EXPECT_EQ(record.logSource, "");
        EXPECT_EQ(record.messageNumber, 0u);
    }
}

// The third argument, the error's name, ends up in the field that holds the function name for
// other kinds. The integer insert arrives as the decimal text "123".
TEST(ZelLogTest, ErrorItemCarriesItsSiteAndMessage) {
    ZelCaptureSink sink(0);
    ZelLog::ErrorItem("registry/ZelISRAdapterStub", 123, "ZelUnreachable", ZelLog::iDefaultLogSource,
                      0xC0000840, kId)
        << "ZelUnreachable thrown" << std::uint64_t{123};
    const std::vector<ZelLogRecord> records = sink.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, ZelLogKind::Error);
    EXPECT_EQ(records[0].function, "ZelUnreachable");
    EXPECT_EQ(records[0].traceId, kId);
    EXPECT_EQ(records[0].file, "registry/ZelISRAdapterStub");
    EXPECT_EQ(records[0].line, 123);
    EXPECT_EQ(records[0].logSource, "ZelISR");
    EXPECT_EQ(records[0].messageNumber, 0xC0000840u);
    EXPECT_THAT(records[0].inserts, ElementsAre("ZelUnreachable thrown", "123"));
}

TEST(ZelLogTest, WritesWithALogSourceNameTheSource) {
    ZelCaptureSink sink(0);
    // The source name is wide text with a character outside ASCII. Records carry UTF-8, so U+263A
    // is expected as the three bytes E2 98 BA.
    const ZelNamedLogSource source(ZelWstring(L"broker\u263A"));
    // The id returned by the entry is passed to the exit, which is what ties the two records
    // together.
    const ZelTraceId id = ZelLog::writeEntry(source, "ZelISRAdapterImpl::ZelISRAdapterImpl");
    ZelLog::writeExit(source, "ZelISRAdapterImpl::ZelISRAdapterImpl", id);
    const std::vector<ZelLogRecord> records = sink.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_NE(id, 0u);
    for (const ZelLogRecord& record : records) {
        EXPECT_EQ(record.traceId, id);
        EXPECT_EQ(record.function, "ZelISRAdapterImpl::ZelISRAdapterImpl");
        EXPECT_EQ(record.logSource, "broker\xE2\x98\xBA");
        EXPECT_THAT(record.inserts, IsEmpty());
    }
    EXPECT_EQ(records[0].kind, ZelLogKind::Entry);
    EXPECT_EQ(records[1].kind, ZelLogKind::Exit);
}

TEST(ZelLogTest, FormatsEachInsertType) {
    ZelCaptureSink sink(0);
    // An array that is not const must be taken as text; the wrong overload could print its address
    // or a truth value.
    char mutableText[] = "mutable";
    // NOLINTBEGIN(performance-no-int-to-ptr): a made-up address, printed and never dereferenced
    ZelLog::TraceItem("F", 1) << "text" << std::string("narrow") << L"wide \u263A"
                              << ZelWstring(L"\U0001F4A9") << ZelWstring(L"lone \xD800") << true << false
                              << -42 << INT_MIN << 4000000000u << -7L << 7UL << LLONG_MIN << ULLONG_MAX
                              << std::uint64_t{5} << reinterpret_cast<const void*>(std::uintptr_t{0xabc0})
                              << static_cast<const void*>(nullptr) << static_cast<const char*>(nullptr)
                              << static_cast<const wchar_t*>(nullptr) << mutableText
                              << std::string("a\0b", 3);
    // NOLINTEND(performance-no-int-to-ptr)
    const std::vector<ZelLogRecord> records = sink.records();
    // The less obvious results: U+1F4A9 becomes one sequence of four bytes, even where wchar_t has
    // 16 bits and holds it as two units. The lone surrogate becomes U+FFFD, bytes EF BF BD. Null
    // text pointers give empty inserts but a null void pointer gives "0x0", and the string with a
    // zero byte inside keeps all three of its bytes.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_THAT(
        records[0].inserts,
        ElementsAre("text", "narrow", "wide \xE2\x98\xBA", "\xF0\x9F\x92\xA9", "lone \xEF\xBF\xBD", "true",
                    "false", "-42", std::to_string(INT_MIN), "4000000000", "-7", "7", "-9223372036854775808",
                    "18446744073709551615", "5", "0xabc0", "0x0", "", "", "mutable", std::string("a\0b", 3)));
}

TEST(ZelLogTest, EndMarkerClosesTheItem) {
    ZelCaptureSink sink(0);
    ZelTraceId id = 0;
    // The first end marker delivers the record, so "after", 5 and the second marker must neither
    // add to it nor write another.
    ZelLog::FastEntryItem("F", &id, true) << "before" << ZelLog::iEnd << "after" << 5 << ZelLog::iEnd;
    // An end marker with no inserts before it still writes a record.
    ZelLog::FastExitItem("F", id, true) << ZelLog::iEnd;
    EXPECT_THAT(sink.lines(), ElementsAre("entry F before", "exit F"));
}

// Records come from reused storage: nothing of an earlier record may show in a later one.
TEST(ZelLogTest, ReusedRecordsStartEmpty) {
    ZelCaptureSink sink(0);
    // Fills every field and three inserts, one of them long, so that anything left over would show
    // in the two sparser records that follow.
    ZelLog::ErrorItem("file", 9, "first", "source", 0xC0000841, 7)
        << "a long insert that does not fit in a small string buffer"
        << "b"
        << "c";
    ZelLog::TraceItem("second", 8) << "x";
    ZelLog::writeExit("third", 9);
    const std::vector<ZelLogRecord> records = sink.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].kind, ZelLogKind::Trace);
    EXPECT_THAT(records[1].inserts, ElementsAre("x"));
    EXPECT_EQ(records[1].file, "");
    EXPECT_EQ(records[1].line, 0);
    EXPECT_EQ(records[1].logSource, "");
    EXPECT_EQ(records[1].messageNumber, 0u);
    EXPECT_EQ(records[2].function, "third");
    EXPECT_THAT(records[2].inserts, IsEmpty());
}

// One trace point written again and again: each record shows exactly its own inserts and function
// name, whatever the texts, lengths and number of inserts of the records before it.
TEST(ZelLogTest, RepeatedTracePointsShowOnlyTheirOwnValues) {
    ZelCaptureSink sink(0);
    const ZelWstring longWide(L"/apiv1/business/businesstransactions/rec-0000500");
    // A writable buffer lets one pointer stand for different names. An item that recognised a
    // repeated trace point by its pointer alone would report an old name.
    char name[] = "alpha::op";
    // The item is a named local without an end marker, so its record is written when this lambda
    // returns, after the inserts have been added.
    const auto entry = [&](const std::function<void(ZelLog::Item&)>& add) {
        ZelTraceId id = 0;
        ZelLog::FastEntryItem item(name, &id, true);
        add(item);
    };
    // The inserts change in type, length and number from one call to the next: four, four, two,
    // five and none. A value left from a longer or fuller record would therefore stand out.
    entry([&](ZelLog::Item& i) { i << longWide << std::string(70, 'n') << 123456789 << L"caf\u00E9 wide"; });
    entry([&](ZelLog::Item& i) {
        i << ZelWstring(L"short") << "" << 7 << static_cast<const wchar_t*>(nullptr);
    });
    name[5] = '\0';  // the same pointer, now "alpha"
    entry([&](ZelLog::Item& i) { i << ZelWstring(L"\u263A") << longWide; });
    // The new name is the old one cut short, so a comparison over the new length alone would take
    // "alph" for "alpha".
    std::strcpy(name, "alph");  // a prefix of the text before
    entry([&](ZelLog::Item& i) {
        i << longWide << longWide << true << static_cast<const char*>(nullptr) << -1;
    });
    entry([](ZelLog::Item&) {});
    const std::vector<ZelLogRecord> records = sink.records();
    ASSERT_EQ(records.size(), 5u);
    const std::string longUtf8 = "/apiv1/business/businesstransactions/rec-0000500";
    // The buffer has changed since this record was written, so the old name survives only if the
    // record has its own copy.
    EXPECT_EQ(records[0].function, "alpha::op");
    EXPECT_THAT(records[0].inserts,
                ElementsAre(longUtf8, std::string(70, 'n'), "123456789", "caf\xC3\xA9 wide"));
    EXPECT_EQ(records[1].function, "alpha::op");
    EXPECT_THAT(records[1].inserts, ElementsAre("short", "", "7", ""));
    EXPECT_EQ(records[2].function, "alpha");
    EXPECT_THAT(records[2].inserts, ElementsAre("\xE2\x98\xBA", longUtf8));
    EXPECT_EQ(records[3].function, "alph");
    EXPECT_THAT(records[3].inserts, ElementsAre(longUtf8, longUtf8, "true", "", "-1"));
    EXPECT_EQ(records[4].function, "alph");
    EXPECT_THAT(records[4].inserts, IsEmpty());
}

// A sink that traces while it writes: each record it receives writes the next deeper one before
// it is kept, so every level of nesting is alive at once, beyond any fixed number of levels.
class RecursiveSink : public ZelLogSink {
public:
    // Installs itself, and the destructor restores the default, so no record can be sent to the
    // sink once it is gone.
    explicit RecursiveSink(int depth) : iDepth(depth) { ZelLog::setSink(this); }
    ~RecursiveSink() override { ZelLog::setSink(nullptr); }
    void write(const ZelLogRecord& record) override {
        // The function name carries the nesting level as a decimal number, starting from "0" in
        // the test below.
        const int level = std::stoi(record.function);
        // Ends the recursion: the record at level iDepth writes no further one.
        if (level < iDepth) {
            const std::string next = std::to_string(level + 1);
            // The nested item is a temporary, so its record is delivered, and this method entered
            // again, before the statement is over. The string behind the name outlives it.
            ZelLog::TraceItem(next.c_str(), static_cast<ZelTraceId>(level + 1))
                << "value of " + next << level + 1 << std::string(40, static_cast<char>('a' + level + 1));
        }
        iSeen.push_back(record);  // after the nested write: the record must still be intact
    }
    std::vector<ZelLogRecord> iSeen;

private:
    int iDepth;
};

TEST(ZelLogTest, NestedItemsOnOneThreadKeepTheirOwnRecords) {
    constexpr int kDepth = 12;
    RecursiveSink sink(kDepth);
    ZelLog::TraceItem("0", 0) << "value of 0" << 0 << std::string(40, 'a');
    // Levels 0 to 12 make 13 records.
    ASSERT_EQ(sink.iSeen.size(), static_cast<std::size_t>(kDepth + 1));
    for (int i = 0; i <= kDepth; ++i) {
        // Each record is kept only after the deeper ones, so the deepest comes first: level 12 is
        // at index 0 and level 0 at index 12.
        const ZelLogRecord& record = sink.iSeen[static_cast<std::size_t>(kDepth - i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(record.function, std::to_string(i));
        EXPECT_EQ(record.traceId, static_cast<ZelTraceId>(i));
        // The fill letter follows the level, from 'a' at 0 to 'm' at 12, so text taken from
        // another level would be noticed.
        EXPECT_THAT(record.inserts, ElementsAre("value of " + std::to_string(i), std::to_string(i),
                                                std::string(40, static_cast<char>('a' + i))));
    }
}

TEST(ZelLogTest, ItemsMayEndInAnyOrder) {
    ZelCaptureSink sink(0);
    // Held by pointer so that the test, not the scope, decides when the item ends.
    auto first = std::make_unique<ZelLog::TraceItem>("first", 1);
    *first << "1a";
    {
        auto second = std::make_unique<ZelLog::TraceItem>("second", 2);
        *second << "2a";
        *first << "1b";
        // Delivers "1a|1b" while the second item is still open, although the last insert of the
        // first came after the second was made.
        first.reset();  // ends before the item made after it
        // Starts and ends while the second item is open, and could be given the storage the first
        // has just released. The insert "2b" that follows must still reach the second item.
        ZelLog::TraceItem("third", 3) << "3a";
        *second << "2b";
    }
    // Records appear in the order in which their items ended, not the order in which they began.
    EXPECT_THAT(sink.lines(), ElementsAre("trace first 1a|1b", "trace third 3a", "trace second 2a|2b"));
}

class ThrowingSink : public ZelLogSink {
public:
    void write(const ZelLogRecord& /*record*/) override { throw std::runtime_error("sink failed"); }
};

TEST(ZelLogTest, AFailingSinkLosesTheRecordButNothingElse) {
    ThrowingSink throwing;
    ZelLog::setSink(&throwing);
    // Destructors are noexcept by default, so an exception that left this one would end the
    // process through std::terminate.
    ZelLog::TraceItem("F", 1) << "lost";  // the item's destructor must swallow the failure
    ZelLog::setSink(nullptr);
    ZelCaptureSink sink(0);
    // Shows that the failure left nothing behind: the next item works as usual, and the lost
    // insert does not turn up in its record.
    ZelLog::TraceItem("F", 2) << "kept";
    EXPECT_THAT(sink.lines(), ElementsAre("trace F kept"));
}

TEST(ZelLogTest, SetSinkInstallsAndNullRestoresTheDefault) {
    // Remembered as a pointer, because the last check asks for this very object and not just for
    // some sink that is not null.
    ZelLogSink* defaultSink = ZelLog::sink();
    ASSERT_NE(defaultSink, nullptr);
    {
        ZelCaptureSink sink(0);
        EXPECT_EQ(ZelLog::sink(), &sink);
    }
    EXPECT_EQ(ZelLog::sink(), defaultSink);
}

TEST(ZelLogTest, TraceIdsAreNonZeroAndDistinctAcrossThreads) {
    constexpr int kThreads = 8;
    constexpr int kIds = 5000;
    // Sized before the threads start and not resized afterwards. Each thread appends to its own
    // inner vector, so no lock is needed.
    std::vector<std::vector<ZelTraceId>> ids(kThreads);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&ids, t] {
            for (int i = 0; i < kIds; ++i) ids[static_cast<std::size_t>(t)].push_back(ZelLog::nextTraceId());
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::set<ZelTraceId> all;
    for (const auto& perThread : ids) all.insert(perThread.begin(), perThread.end());
    // A set drops duplicates, so two equal ids anywhere among the 40000 would make it smaller.
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kIds));
    EXPECT_EQ(all.count(0), 0u);

    ZelCaptureSink sink(0);
    const ZelTraceId a = ZelLog::writeEntry("F");
    const ZelTraceId b = ZelLog::writeDebugEntry("F");
    // The set is ordered, so its last element is the largest id handed to any thread. Ids made
    // later by the entry functions must be larger still, which shows that they continue the same
    // rising sequence.
    EXPECT_GT(a, *all.rbegin());
    EXPECT_GT(b, a);
}

TEST(ZelLogTest, MessageNumberAndKindTexts) {
    // The number is padded to eight upper-case hexadecimal digits and given an L, so 0x1A becomes
    // "0x0000001AL".
    EXPECT_EQ(ZelLog::messageNumberText(0xC0000841), "0xC0000841L");
    EXPECT_EQ(ZelLog::messageNumberText(0xC0000E7F), "0xC0000E7FL");
    EXPECT_EQ(ZelLog::messageNumberText(0x1A), "0x0000001AL");
    EXPECT_STREQ(ZelLog::iDefaultLogSource, "ZelISR");

    // These words also appear in the lines of the log file, so changing one changes that format.
    const std::pair<ZelLogKind, const char*> kinds[] = {
        {ZelLogKind::Entry, "entry"},          {ZelLogKind::Exit, "exit"},
        {ZelLogKind::Trace, "trace"},          {ZelLogKind::DebugEntry, "debug entry"},
        {ZelLogKind::DebugExit, "debug exit"}, {ZelLogKind::DebugTrace, "debug trace"},
        {ZelLogKind::Error, "error"},
    };
    for (const auto& kind : kinds) EXPECT_STREQ(zelLogKindName(kind.first), kind.second);
}

}  // namespace
