// The raise procedure (record, details, inserts, exception type) and the guard thrown when an
// exception's raise() comes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZelCaptureSink.hpp"
#include "ZelException.hpp"
#include "ZelLog.hpp"
#include "ZelMessageNumbers.hpp"
#include "ZelRaise.hpp"
#include "ZelRegistryTestSupport.hpp"
#include "ZelUnreachable.hpp"

namespace {

using zeltest::raisedBy;
using zeltest::utf8;

constexpr const char* kFunction = "ZelTestSubject::operation";
constexpr const char* kFile = "registry/ZelTestSubject";

// One combination of kind, log level and request. A record is expected only when it was asked for
// and the level is at least 3.
struct RaiseCase {
    const char* label;
    zel::ExceptionKind kind;
    int level;
    bool throwingRecord;  // asked for
    bool recordWritten;
};

void PrintTo(const RaiseCase& c, std::ostream* out) {
    *out << c.label;
}

class registryRaise : public ::testing::TestWithParam<RaiseCase> {};

TEST_P(registryRaise, RaisesTheKindWithItsDetailsAndWritesTheRecordOnlyWhenTracing) {
    const RaiseCase& c = GetParam();
    // Both forms carry the same function, trace id, site and message number; only the traced one
    // takes a text, which shows up in the record and not in the exception's details.
    const zel::RaiseRequest request =
        c.throwingRecord
            ? zel::RaiseRequest::traced(c.kind, kFunction, 42, {kFile, 123}, 0x0000ABCD, "Something failed")
            : zel::RaiseRequest::untraced(c.kind, kFunction, 42, {kFile, 123}, 0x0000ABCD);
    // The four inserts have different types, a narrow literal, a wide string, a std::string and an
    // int, to show that each is converted and that their order is kept.
    const auto raiseIt = [&] {
        zel::raise(request, "narrow", ZelWstring(L"wide \u00e9"), std::string("string"), 7);
    };

    // The sink has to exist before the raise, because the record is written while raising.
    ZelCaptureSink sink(c.level);
    const bool fatal = c.kind == zel::ExceptionKind::Fatal;
    // raisedBy takes the exception type as a template argument, so the run-time kind has to choose
    // between two instantiations.
    const auto caught =
        fatal ? raisedBy<ZelFatalException>(raiseIt) : raisedBy<ZelRecoverableException>(raiseIt);
    ASSERT_TRUE(caught);
    EXPECT_EQ(caught->itemType, fatal ? 3 : 4);

    const ZelExceptionDetails& details = caught->details;
    EXPECT_EQ(details.sourceFile(), kFile);
    EXPECT_EQ(details.line(), 123);
    EXPECT_EQ(details.functionName(), kFunction);
    // The request names no log source, so the raise has to supply the default one.
    EXPECT_EQ(details.logSource(), ZelLog::iDefaultLogSource);
    EXPECT_EQ(details.messageNumber(), 0x0000ABCDu);
    EXPECT_EQ(details.traceId(), 42u);
    EXPECT_EQ(utf8(details.inserts()), (std::vector<std::string>{"narrow", "wide \xc3\xa9", "string", "7"}));

    const std::vector<ZelLogRecord> records = sink.records();
    // The details are checked before this point, so a case without a record still proves that the
    // exception itself is complete.
    if (!c.recordWritten) {
        EXPECT_TRUE(records.empty());
        return;
    }
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, ZelLogKind::Trace);
    EXPECT_EQ(records[0].function, kFunction);
    EXPECT_EQ(records[0].traceId, 42u);
    // The record's inserts are the site, the number as eight hex digits with an L suffix, and the
    // text; the four inserts given to the raise belong to the exception alone.
    EXPECT_EQ(records[0].inserts, zeltest::throwingInserts(kFile, 123, "0x0000ABCDL", "Something failed"));
}

// Levels 2 and 3 sit on either side of the threshold for a recoverable exception, and the last two
// cases show that a high level alone writes nothing when no record was requested.
INSTANTIATE_TEST_SUITE_P(
    Procedure, registryRaise,
    ::testing::Values(RaiseCase{"RecoverableAtTraceLevel", zel::ExceptionKind::Recoverable, 3, true, true},
                      RaiseCase{"FatalAtDebugLevel", zel::ExceptionKind::Fatal, 4, true, true},
                      RaiseCase{"RecoverableBelowTraceLevel", zel::ExceptionKind::Recoverable, 2, true,
                                false},
                      RaiseCase{"FatalBelowTraceLevel", zel::ExceptionKind::Fatal, 0, true, false},
                      RaiseCase{"RecoverableWithoutRecord", zel::ExceptionKind::Recoverable, 3, false, false},
                      RaiseCase{"FatalWithoutRecord", zel::ExceptionKind::Fatal, 4, false, false}),
    [](const ::testing::TestParamInfo<RaiseCase>& info) { return std::string(info.param.label); });

// A support library whose raise() comes back.
class ReturningException : public ZelRecoverableException {
public:
    using ZelRecoverableException::ZelRecoverableException;
    // Returning normally hands control back to raiseOrUnreachable, the situation its guard exists
    // for.
    void raise() const override {}
};

TEST(registryUnreachable, RaiseThatReturnsThrowsTheGuardAndWritesAnErrorRecordAtAnyLevel) {
    // Level 0 suppresses the throwing record in the cases above, so finding a record here shows
    // that the guard's error record does not depend on the level.
    for (const int level : {0, 3}) {
        SCOPED_TRACE("level " + std::to_string(level));
        const ReturningException exception(
            ZelExceptionDetails(kFile, 10, kFunction, ZelLog::iDefaultLogSource, 0xC0000E75, 0), 4);
        ZelCaptureSink sink(level);
        // If the call simply returned, neither handler would run, and only this flag would show
        // that nothing was thrown.
        bool thrown = false;
        try {
            zel::raiseOrUnreachable(exception, kFile, 321);
        } catch (const ZelUnreachable& unreachable) {
            thrown = true;
            EXPECT_EQ(unreachable.iLine, 321);
            EXPECT_EQ(unreachable.iFile, kFile);
        } catch (...) {
            ADD_FAILURE() << "not a ZelUnreachable";
        }
        EXPECT_TRUE(thrown);

        const std::vector<ZelLogRecord> records = sink.records();
        ASSERT_EQ(records.size(), 1u);
        const ZelLogRecord& error = records[0];
        EXPECT_EQ(error.kind, ZelLogKind::Error);
        EXPECT_EQ(error.function, "ZelUnreachable");
        EXPECT_EQ(error.file, kFile);
        EXPECT_EQ(error.line, 321);
        EXPECT_EQ(error.logSource, "");
        EXPECT_EQ(error.messageNumber, ZelMessageNumbers::iUnreachable);
        EXPECT_EQ(error.traceId, 0u);
        EXPECT_EQ(error.inserts, (std::vector<std::string>{"ZelUnreachable thrown", kFile, "321"}));
    }
}

}  // namespace
