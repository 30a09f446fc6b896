// A known Java exception that misbehaves while it is recognised or read: an accessor that throws
// or returns null, null inserts, and inserts whose toString throws or returns null. Each case is
// raised from a void call on the adapter instance, from a call on the second element of a
// listing, and from a static call.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ZelCallPoints.hpp"
#include "ZelCaptureSink.hpp"
#include "ZelFaultSupport.hpp"

namespace {

using zelcall::kJavaNumber;
using zelcall::kKnownClass;
using zelfault::FaultTest;
using zelfault::Strings;

// Expected as the raising function when an insert cannot be read; its entry record also supplies
// the trace id for that case.
const char* const kProcessKnownException = "ZelISRAdapterJniManager::processKnownException";
const char* const kTrace = zelcall::kJavaTrace;
const char* const kMessage = zelcall::kJavaMessage;

// Where the known exception is thrown: call points of the shared table.
struct Host {
    const char* name;
    const char* operation;
    // With operation and element this selects the call point in findPoint; name serves the trace
    // text alone.
    const char* key;
    // Counted from 0, and also the number of calls to let pass before the fault: 1 lets the first
    // BTDDocument.getName succeed and makes the second throw.
    int element;
};

const std::vector<Host> kHosts = {
    {"deleteBTD", "deleteBTD", "ISRAdapter.deleteBTD", 0},
    {"getBTDNames, second element", "getBTDNames", "BTDDocument.getName", 1},
    {"stopMessageFlow", "stopMessageFlow", "MessageFlowProxy.stopMessageFlow", 0},
};

// The known exception with Java objects as inserts, the local references released.
void failKnownWith(const zelcall::CallPoint& host, const std::vector<jobject>& inserts) {
    // The rule is set before the loop below deletes the references, because it needs them live.
    // The function takes over the callers' local references: they pass fresh ones and must not use
    // them afterwards.
    ZelScript::failKnownObjects(host.key, kJavaNumber, kTrace, inserts);
    for (jobject insert : inserts) {
        if (insert != nullptr) zelTestEnv()->DeleteLocalRef(insert);
    }
}

// For cases where an accessor misbehaves and the inserts themselves are plain: read in full, they
// come out as "first" and "second".
void failKnown(const zelcall::CallPoint& host) {
    ZelScript::failKnown(host.key, kJavaNumber, kTrace, zelcall::javaInserts());
}

// Returns a new local reference, which failKnownWith releases.
jobject text(const char* value) {
    return zelJavaString(zelTestEnv(), std::string(value));
}

enum class Outcome {
    Known,          // raised as the known exception, with what could be read of it
    Ordinary,       // not recognised: the ordinary call failure of the host call
    InsertFailure,  // reading an insert failed: a fatal exception in place of the known one
};

struct Case {
    const char* name;
    // Sets the script rules for one call point. It runs after the operation's prepare step, so its
    // rules cannot hit the calls that step makes.
    std::function<void(const zelcall::CallPoint&)> arrange;
    Outcome outcome;
    std::uint32_t number = kJavaNumber;
    // The defaults describe a known exception of which no more than the number could be read: no
    // inserts, and the trace text left unchecked.
    Strings inserts = {};
    std::optional<std::string> traceText = std::nullopt;  // unchecked where the reading stopped early
    // Expected in the nested add-context item for Known and as the message of the ordinary failure
    // for Ordinary; InsertFailure does not use it.
    std::string javaMessage = kMessage;
};

// Built anew for each host. A case that leaves out the trailing fields gets the defaults of Case,
// so the early-stop cases give just the outcome.
std::vector<Case> cases() {
    return {
        {"getNativeMessageNumber throws while the exception is recognised",
         [](const zelcall::CallPoint& h) {
             failKnown(h);
             // The fault hits the first read of the number, the one that decides whether the
             // exception is known. The host call therefore reports an ordinary call failure that
             // names the Java class and message.
             ZelScript::failRuntime("RzException.getNativeMessageNumber", std::string("number failure"));
         },
         Outcome::Ordinary},
        {"getNativeMessageNumber throws while the exception is read",
         [](const zelcall::CallPoint& h) {
             failKnown(h);
             ZelScript::failRuntime("RzException.getNativeMessageNumber", std::string("number failure"));
             // Lets the first read through, so recognition succeeds and the second read throws.
             // The number already obtained is kept, while the inserts stay empty.
             ZelScript::skip("RzException.getNativeMessageNumber", 1);
         },
         Outcome::Known},
        {"getNativeMessageNumber wider than 32 bits",
         [](const zelcall::CallPoint& h) {
             failKnown(h);
             JNIEnv* env = zelTestEnv();
             // The low 32 bits are what must arrive: 0x7A5B3C1DC0002A01 gives 0xC0002A01, and the
             // upper half is dropped without failing the read.
             jobject number = zelBoxLong(env, static_cast<std::int64_t>(0x7A5B3C1DC0002A01ULL));
             ZelScript::returnValue("RzException.getNativeMessageNumber", number);
             env->DeleteLocalRef(number);
         },
         Outcome::Known,
         0xC0002A01u,
         {"first", "second"},
         kTrace},
        {"getTraceText throws",
         [](const zelcall::CallPoint& h) {
             failKnown(h);
             // A throw here ends the reading before the inserts are taken, so the expected list is
             // empty although the Java exception carries two.
             ZelScript::failRuntime("RzException.getTraceText", std::string("trace failure"));
         },
         Outcome::Known},
        {"getTraceText returns null",
         [](const zelcall::CallPoint& h) {
             failKnown(h);
             // A null trace, unlike a throwing one, reads as empty text and the reading goes on:
             // both inserts are still expected.
             ZelScript::returnNull("RzException.getTraceText");
         },
         Outcome::Known,
         kJavaNumber,
         {"first", "second"},
         ""},
        {"getInserts throws",
         [](const zelcall::CallPoint& h) {
             failKnown(h);
             // An Error here, where the other accessors throw a runtime exception. It too leaves
             // the exception known, with its number and no inserts.
             ZelScript::failError("RzException.getInserts", "inserts failure");
         },
         Outcome::Known},
        {"getInserts returns null",
         [](const zelcall::CallPoint& h) {
             failKnown(h);
             // A null array counts as no inserts, and the trace text is still expected.
             ZelScript::returnNull("RzException.getInserts");
         },
         Outcome::Known,
         kJavaNumber,
         {},
         kTrace},
        {"null inserts among the others leave no gap",
         [](const zelcall::CallPoint& h) {
             // Null elements are dropped and the rest close up, so four inserts give {"a", "5"};
             // the Integer arrives as its text. The Java message is made on the Java side and
             // still lists all four.
             failKnownWith(h, {nullptr, text("a"), nullptr, zelBoxInteger(zelTestEnv(), 5)});
         },
         Outcome::Known,
         kJavaNumber,
         {"a", "5"},
         kTrace,
         "scripted trace [null, a, null, 5]"},
        {"an insert whose toString throws",
         [](const zelcall::CallPoint& h) {
             // One unreadable insert discards the known exception as a whole: "a", read before it,
             // is not reported either, and the single insert of the fatal exception names the JNI
             // call that failed.
             failKnownWith(h, {text("a"), ZelScript::badInsert("throw"), text("c")});
         },
         Outcome::InsertFailure,
         zelfault::kInsertReadFailure,
         {"CallObjectMethod() failed"}},
        {"an insert whose toString returns null",
         [](const zelcall::CallPoint& h) {
             // The insert object exists, so it keeps its place as an empty string, unlike a null
             // insert, which is dropped.
             failKnownWith(h, {text("a"), ZelScript::badInsert("null"), text("c")});
         },
         Outcome::Known,
         kJavaNumber,
         {"a", "", "c"},
         kTrace,
         "scripted trace [a, null, c]"},
    };
}

// Crosses the hosts with the cases. Each round starts from a reset script and ends with a check
// that the adapter still works.
TEST_F(FaultTest, AKnownExceptionThatMisbehavesWhileItIsRead) {
    for (const Host& where : kHosts) {
        const zelcall::CallPoint* found = zelcall::findPoint(where.operation, where.key, where.element);
        ASSERT_NE(found, nullptr);
        const zelcall::CallPoint& host = *found;
        const std::string function = host.op->function;
        for (const Case& c : cases()) {
            SCOPED_TRACE(std::string(where.name) + ": " + c.name);
            // The order matters: reset clears earlier rules and stored data, prepare sets up what
            // the operation needs, and the fault comes last.
            ZelScript::reset();
            host.op->prepare(adapter());
            c.arrange(host);
            // Moves the fault to the wanted element: for getBTDNames with element 1, the first
            // name is read normally and the second read throws.
            if (host.element > 0) ZelScript::skip(host.key, host.element);

            zelcall::Outs outs;
            // Created after prepare, so its records start with the operation under test; level 4
            // is needed for the debug entry record read below.
            ZelCaptureSink sink(4);
            const auto raised = zeltest::raisedBy([&] { host.op->run(adapter(), outs); });
            // A copy, taken before the adapter is used again at the end of the round.
            const std::vector<ZelLogRecord> records = sink.records();
            ASSERT_TRUE(raised.has_value());
            const ZelTraceId operationId = zelfault::traceIdOf(records, ZelLogKind::DebugEntry, function);
            EXPECT_NE(operationId, 0u);

            zelfault::Expected expected;
            std::string raising = function;
            ZelTraceId traceId = operationId;
            switch (c.outcome) {
                case Outcome::Known:
                    // Positional: fatal, number, inserts, known, trace text, message. The raise
                    // file and Java class keep their defaults.
                    expected = {false, c.number, c.inserts, true, c.traceText, c.javaMessage};
                    break;
                case Outcome::Ordinary:
                    // known stays false, so expectRaised demands the operation's own trace id and
                    // no nested item.
                    expected = {false, zelcall::kCallFailure,
                                zelcall::ordinaryInserts(host.label, kKnownClass, c.javaMessage)};
                    break;
                case Outcome::InsertFailure:
                    expected = {true, c.number, c.inserts};
                    // The exception leaves through the operation but is raised in another function
                    // and source file, so the expected file, function and trace id all change
                    // together.
                    expected.file = "registry/ZelISRAdapterJniManager";
                    raising = kProcessKnownException;
                    // This function writes an Entry record, not the DebugEntry record that the
                    // operations write.
                    traceId = zelfault::traceIdOf(records, ZelLogKind::Entry, kProcessKnownException);
                    EXPECT_NE(traceId, 0u);
                    break;
            }
            zelfault::expectRaised(*raised, expected, raising, traceId, host.label);
            zelfault::expectAdapterStillWorks(adapter());
        }
    }
}

}  // namespace
