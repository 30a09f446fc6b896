// The catalogue's exception hooks with real Java exceptions: which exceptions are known, what is
// read from them, and how a misbehaving accessor or insert ends the reading. Also the bridge's
// checker driving the hooks, as an operation's post-call check does.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ZelCaptureSink.hpp"
#include "ZelCatalogueTestSupport.hpp"
#include "ZelException.hpp"
#include "ZelJvmFixture.hpp"
#include "ZelMessageNumbers.hpp"
#include "ZelTestJvm.hpp"
#include "jni/ZelJNI.hpp"
#include "jni/ZelJniReturn.hpp"
#include "jni/ZelJniScope.hpp"
#include "jvm/ZelISRAdapterJniManager.hpp"

namespace {

using zelcat::utf8;

// Upper 32 bits set, so that only a correct truncation gives kNumber.
constexpr jlong kWideNumber = static_cast<jlong>(0x7A5B3C1DC0002A01ULL);
constexpr std::uint32_t kNumber = 0xC0002A01u;
// Values the out-parameters start with, to see which ones a failed read wrote.
constexpr std::uint32_t kUnsetNumber = 0xDEADBEEFu;
// Not empty on purpose: a null Java trace text is read as the empty string, so an empty start
// value could not show whether the read wrote anything.
const char* const kUnsetTrace = "unset";

// Each test in a local frame, with the rules cleared before and after; neither hook may leave a
// Java exception behind, whatever happened.
class ZelKnownExceptionTest : public ZelJvmFixture {
protected:
    ZelKnownExceptionTest() : ZelJvmFixture({64, true}) {}
    void SetUp() override {
        ZelJvmFixture::SetUp();
        // The base SetUp must have run before iEnv is copied, and the accessor call comes after it
        // too.
        env = iEnv;
        catalogue = ZelISRAdapterJniManager::isrAdapterJniManager();
    }

    // The three helpers below create Java objects in whichever local frame is open when they are
    // called, so their results must not be used once that frame is popped.
    jobject str(const char* value) { return zelJavaString(env, std::string(value)); }
    jobject integer(std::int32_t value) { return zelBoxInteger(env, value); }
    jobjectArray objects(const std::vector<jobject>& elements) { return zelObjectArray(env, elements); }

    JNIEnv* env = nullptr;
    ZelISRAdapterJniManager* catalogue = nullptr;
};

// ---- checkForKnownExceptions ----

TEST_F(ZelKnownExceptionTest, CheckRecordsRecoverableExceptionsAndTheirSubclassesOnly) {
    struct Case {
        const char* name;
        // A factory instead of a ready exception, so that the Java objects are created inside the
        // frame of their own case and released with it.
        std::function<jthrowable()> make;
        bool known;
    };
    const std::vector<Case> cases = {
        {"RzRecoverableException",
         [&] { return zelcat::newRz(env, zelcat::kRecoverable, kWideNumber, "t", nullptr); }, true},
        {"subclass of RzRecoverableException",
         [&] { return zelcat::newRz(env, zelcat::kScriptedRecoverable, kWideNumber, "t", nullptr); }, true},
        {"RzException that is not recoverable",
         [&] { return zelcat::newRz(env, zelcat::kRz, kWideNumber, "t", nullptr); }, false},
        {"RuntimeException", [&] { return zelcat::newRuntime(env, "plain"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zel::LocalFrame caseFrame(env, 32);
        jthrowable exception = c.make();
        ASSERT_NE(exception, nullptr);
        ZelCaptureSink sink(3);
        // A new checker for each case, so the zero and null values expected for unknown exceptions
        // cannot be hidden by what an earlier case recorded.
        ZelJniReturn checker(env, *catalogue, false);

        // The hook is handed the exception directly; it is not pending in the JVM at this point.
        // The tests at the end of the file take the route through a thrown exception.
        EXPECT_EQ(catalogue->checkForKnownExceptions(env, exception, checker), c.known);

        // An entry record and, either way, no exit record.
        EXPECT_EQ(zelcat::shapes(sink.recordsOf(zelcat::kCheck)), (std::vector<std::string>{"entry"}));
        if (c.known) {
            EXPECT_EQ(checker.known(), 1);
            EXPECT_EQ(checker.messageNumber(), kNumber);
            // The holder: a global reference to a one-element array holding the exception.
            jobject holder = checker.exceptionHolder();
            ASSERT_NE(holder, nullptr);
            // A global reference stays valid when the local frame the exception was made in is
            // popped, so the checker can still read the exception later.
            EXPECT_EQ(env->GetObjectRefType(holder), JNIGlobalRefType);
            auto array = static_cast<jobjectArray>(holder);
            ASSERT_EQ(env->GetArrayLength(array), 1);
            zel::LocalRef element(env, env->GetObjectArrayElement(array, 0));
            EXPECT_TRUE(env->IsSameObject(element.get(), exception));
        } else {
            // An exception that is not known must leave the checker exactly as constructed: no
            // flag, number zero and no holder.
            EXPECT_EQ(checker.known(), 0);
            EXPECT_EQ(checker.messageNumber(), 0u);
            EXPECT_EQ(checker.exceptionHolder(), nullptr);
        }
    }
}

// Both hooks read the number on their own, so each case goes through both. The values rule out
// other conversions: 0xFFFFFFFF00000007 must give 7, and 0x0000000180000000 must give 0x80000000,
// where clamping to 32 bits would give 0xFFFFFFFF.
TEST_F(ZelKnownExceptionTest, MessageNumberIsTheLow32BitsOfTheJavaLong) {
    struct Case {
        jlong wide;
        std::uint32_t number;
    };
    const std::vector<Case> cases = {
        {kWideNumber, kNumber},
        {-1, 0xFFFFFFFFu},
        {static_cast<jlong>(0xFFFFFFFF00000007ULL), 7u},
        {static_cast<jlong>(0x0000000180000000ULL), 0x80000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.wide);
        zel::LocalFrame caseFrame(env, 16);
        jthrowable exception = zelcat::newRz(env, zelcat::kRecoverable, c.wide, "t", nullptr);
        {
            // The inner block destroys the checker, and with it the holder it owns, before the
            // second hook runs on the same exception.
            ZelJniReturn checker(env, *catalogue, false);
            EXPECT_TRUE(catalogue->checkForKnownExceptions(env, exception, checker));
            EXPECT_EQ(checker.messageNumber(), c.number);
        }
        std::uint32_t number = kUnsetNumber;
        ZelWstring trace;
        std::vector<ZelWstring> inserts;
        EXPECT_TRUE(catalogue->processKnownException(env, exception, number, trace, inserts));
        EXPECT_EQ(number, c.number);
    }
}

TEST_F(ZelKnownExceptionTest, CheckLeavesTheExceptionUnknownWhenItsMessageNumberCannotBeRead) {
    // The exception has to come from a scripted call: one built with newRz ignores the RzException
    // rules, so its accessor would succeed.
    jthrowable exception =
        zelcat::scriptedKnown(env, kWideNumber, "t", {}, "RzException.getNativeMessageNumber");
    ASSERT_NE(exception, nullptr);
    ZelCaptureSink sink(3);
    ZelJniReturn checker(env, *catalogue, false);

    EXPECT_FALSE(catalogue->checkForKnownExceptions(env, exception, checker));

    // The trailing bar stands for one empty insert: "exit" plus "|" plus "". This failure path
    // does write an exit record, unlike the known and unknown outcomes, which write only the
    // entry.
    EXPECT_EQ(zelcat::shapes(sink.recordsOf(zelcat::kCheck)), (std::vector<std::string>{"entry", "exit|"}));
    EXPECT_EQ(checker.known(), 0);
    EXPECT_EQ(checker.messageNumber(), 0u);
    EXPECT_EQ(checker.exceptionHolder(), nullptr);
}

// ---- processKnownException ----

TEST_F(ZelKnownExceptionTest, ProcessReadsNumberTraceTextAndInsertsOrEndsAtTheFirstFailedRead) {
    // Besides the result, each case gives the state of all three out-parameters afterwards. They
    // are filled in the order number, trace text, inserts, so the values that keep their start
    // value show at which step the reading ended.
    struct Case {
        const char* name;
        std::function<jthrowable()> make;
        bool result;
        std::vector<std::string> exit;  // the exit record's inserts
        std::uint32_t number;
        std::string trace;
        std::vector<std::string> inserts;  // the inserts vector afterwards; it starts as {"before"}
    };
    // The cases as a table, laid out by hand.
    // clang-format off
    const std::vector<Case> cases = {
        {"string, null and Integer inserts: appended in order, the null one skipped",
         [&] {
             // Three elements give two inserts: the null is dropped without leaving a gap and the
             // Integer 5 is read as "5". The "before" already in the vector stays, because the
             // hook appends and does not clear.
             return zelcat::newRz(env, zelcat::kRecoverable, kWideNumber, "developer text",
                                  objects({str("a"), nullptr, integer(5)}));
         },
         true, {}, kNumber, "developer text", {"before", "a", "5"}},
        {"null inserts array: no inserts",
         [&] { return zelcat::newRz(env, zelcat::kRecoverable, kWideNumber, "developer text", nullptr); }, true, {},
         kNumber, "developer text", {"before"}},
        // The bridge turns a null Java string into the empty string; the catalogue keeps that
        // choice for a null trace text and for an insert whose toString returns null.
        {"null trace text: empty",
         [&] { return zelcat::newRz(env, zelcat::kRecoverable, kWideNumber, nullptr, nullptr); }, true, {}, kNumber,
         "", {"before"}},
        {"insert whose toString returns null: an empty insert in its place",
         [&] {
             // Differs from a null element: here the object exists and only its text is null, so
             // it keeps its position as an empty insert and "b" still comes after it.
             return zelcat::newRz(env, zelcat::kRecoverable, kWideNumber, "t",
                                  objects({str("a"), ZelScript::badInsert("null"), str("b")}));
         },
         true, {}, kNumber, "t", {"before", "a", "", "b"}},
        {"scripted exception: the same reading through the accessors",
         [&] {
             return zelcat::scriptedKnown(env, kWideNumber, "scripted text",
                                          {str("x"), integer(-3)});
         },
         true, {}, kNumber, "scripted text", {"before", "x", "-3"}},
        {"null exception", [&] { return nullptr; }, false, {"Known Exception was NULL"}, kUnsetNumber, kUnsetTrace,
         {"before"}},
        {"getNativeMessageNumber throws",
         [&] {
             // The number is read first, so when this accessor fails nothing has been written and
             // all three out-parameters keep their start values.
             return zelcat::scriptedKnown(env, kWideNumber, "t", {str("a")},
                                          "RzException.getNativeMessageNumber");
         },
         false, {"Failed to get MessageNumber"}, kUnsetNumber, kUnsetTrace, {"before"}},
        {"getTraceText throws: the message number is already set",
         [&] {
             return zelcat::scriptedKnown(env, kWideNumber, "t", {str("a")},
                                          "RzException.getTraceText");
         },
         false, {"Failed to getDeveloperText"}, kNumber, kUnsetTrace, {"before"}},
        {"getInserts throws: number and trace text are already set",
         [&] {
             // The last of the three accessors fails, so the function returns false although
             // number and trace text hold real values. A caller must not take false to mean that
             // the out-parameters are untouched.
             return zelcat::scriptedKnown(env, kWideNumber, "t", {str("a")},
                                          "RzException.getInserts");
         },
         false, {"Failed to get Insert Count"}, kNumber, "t", {"before"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zel::LocalFrame caseFrame(env, 32);
        jthrowable exception = c.make();
        ZelCaptureSink sink(3);
        std::uint32_t number = kUnsetNumber;
        ZelWstring trace = ZelWstring::fromUtf8(kUnsetTrace);
        std::vector<ZelWstring> inserts = {ZelWstring(L"before")};

        {
            // A failed step is described on the JVM's error stream, as the hook's steps ask;
            // nothing else is.
            const ZelJavaErrCapture err;
            EXPECT_EQ(catalogue->processKnownException(env, exception, number, trace, inserts), c.result);
            // True for the three exit texts that begin with "Failed", which are the cases where an
            // accessor threw. "Known Exception was NULL" does not match: no Java call failed
            // there, so nothing may be printed. Successful cases have no exit insert at all, hence
            // the check for empty before index 0 is read.
            const bool failedStep = !c.exit.empty() && c.exit[0].rfind("Failed", 0) == 0;
            EXPECT_EQ(err.text().find("java.lang.RuntimeException: accessor failed") != std::string::npos,
                      failedStep)
                << err.text();
        }

        EXPECT_EQ(number, c.number);
        EXPECT_EQ(trace.toUtf8(), c.trace);
        EXPECT_EQ(utf8(inserts), c.inserts);
        const std::vector<ZelLogRecord> records = sink.recordsOf(zelcat::kProcess);
        // Exactly one entry and one exit, whether the reading succeeded or not. On success the
        // exit record has no inserts, and on failure its single insert names the step.
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].kind, ZelLogKind::Entry);
        EXPECT_EQ(records[1].kind, ZelLogKind::Exit);
        EXPECT_EQ(records[1].inserts, c.exit);
        EXPECT_EQ(records[1].traceId, records[0].traceId);
    }
}

// A failing insert is treated differently from a failing accessor: the hook raises a fatal native
// exception instead of returning false, so callers have to expect both ways out.
TEST_F(ZelKnownExceptionTest, InsertWhoseToStringThrowsRaisesTheElementFailure) {
    jthrowable exception =
        zelcat::newRz(env, zelcat::kRecoverable, kWideNumber, "t",
                      objects({str("a"), nullptr, ZelScript::badInsert("throw"), str("after")}));
    ZelCaptureSink sink(3);
    std::uint32_t number = kUnsetNumber;
    ZelWstring trace;
    std::vector<ZelWstring> inserts = {ZelWstring(L"before")};

    const auto caught =
        zelcat::raisedBy([&] { catalogue->processKnownException(env, exception, number, trace, inserts); });

    ASSERT_TRUE(caught.has_value());
    const ZelExceptionDetails& details = caught->details;
    EXPECT_TRUE(caught->fatal);
    EXPECT_EQ(caught->itemType, 3);
    EXPECT_EQ(details.messageNumber(), ZelMessageNumbers::iInsertReadFailure);
    EXPECT_EQ(utf8(details.inserts()), (std::vector<std::string>{"CallObjectMethod() failed"}));
    EXPECT_EQ(details.sourceFile(), "registry/ZelISRAdapterJniManager");
    EXPECT_EQ(details.functionName(), zelcat::kProcess);
    EXPECT_EQ(details.logSource(), ZelLog::iDefaultLogSource);
    // What was read before the failing insert stays read.
    EXPECT_EQ(number, kNumber);
    EXPECT_EQ(trace.toUtf8(), "t");
    // From "a", null, bad insert, "after" only "a" is added: the null is skipped, the bad one
    // raises, and "after" is never reached.
    EXPECT_EQ(utf8(inserts), (std::vector<std::string>{"before", "a"}));

    // Entry, then the "Throwing exception" record of the raise, and no exit record.
    const std::vector<ZelLogRecord> records = sink.recordsOf(zelcat::kProcess);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, ZelLogKind::Entry);
    EXPECT_EQ(details.traceId(), records[0].traceId);
    EXPECT_EQ(records[1].kind, ZelLogKind::Trace);
    EXPECT_EQ(records[1].traceId, records[0].traceId);
    // The line is taken from the caught details instead of being written out, so the test survives
    // edits to the source while still proving that record and exception describe the same raise.
    EXPECT_EQ(records[1].inserts,
              (std::vector<std::string>{"Throwing exception", "registry/ZelISRAdapterJniManager",
                                        std::to_string(details.line()), "0xC0001116L",
                                        "CallObjectMethod() failed"}));
}

// ---- the checker end to end ----

TEST_F(ZelKnownExceptionTest, CheckerRecordsAKnownExceptionAndFillsDetailsFromIt) {
    // Follows the order of a real operation: make the JNI call, let the checker detect and record
    // the exception, then have it copy the Java exception's contents into the native details.
    ZelScript::reset();
    ZelScript::failKnownObjects("ISRAdapter.btdExists", kWideNumber, "scripted trace",
                                {str("n1"), nullptr, integer(7)});
    jclass adapter = zelFindClass(env, "com/quarn/broker/isr/ISRAdapter");
    jobject instance = env->CallStaticObjectMethod(
        adapter, env->GetStaticMethodID(adapter, "getInstance", "()Lcom/quarn/broker/isr/ISRAdapter;"));
    ASSERT_TRUE(zelNoJavaException(env, "ISRAdapter.getInstance"));
    ZelJniReturn checker(env, *catalogue, false);
    env->CallBooleanMethod(instance, env->GetMethodID(adapter, "btdExists", "(Ljava/lang/String;)Z"),
                           str("n1"));

    // This call drives checkForKnownExceptions and also clears the pending exception, as the next
    // check shows. The known flag, number and holder read below are set by it.
    ASSERT_TRUE(checker.exceptionThrown());

    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_FALSE(checker.fatal());
    EXPECT_EQ(checker.known(), 1);
    EXPECT_EQ(checker.messageNumber(), kNumber);
    EXPECT_NE(checker.exceptionHolder(), nullptr);

    ZelExceptionDetails details("registry/ZelISRAdapterImpl", 1, "ZelISRAdapterImpl::btdExists",
                                ZelLog::iDefaultLogSource, checker.messageNumber(), 0);
    // An insert added beforehand, to show that processRootKnownException appends to the details
    // and does not replace what the operation has put there.
    details << "kept";
    checker.processRootKnownException(details);

    // The null between "n1" and 7 is skipped here as well, so three Java inserts add only two to
    // the one already present.
    EXPECT_EQ(utf8(details.inserts()), (std::vector<std::string>{"kept", "n1", "7"}));
    EXPECT_EQ(details.traceText().toUtf8(), "scripted trace");
    EXPECT_EQ(details.messageNumber(), kNumber);
    EXPECT_EQ(checker.addContext(), ZelJNI::addContext());
}

TEST_F(ZelKnownExceptionTest, CheckerLetsTheElementFailurePass) {
    jthrowable exception = zelcat::newRz(env, zelcat::kRecoverable, kWideNumber, "t",
                                         objects({str("a"), ZelScript::badInsert("throw")}));
    ZelJniReturn checker(env, *catalogue, false);
    // Throwing through JNI makes the exception pending without any registry call, which is all the
    // checker needs to find it.
    ASSERT_EQ(env->Throw(exception), JNI_OK);
    ASSERT_TRUE(checker.exceptionThrown());
    // The bad insert does not show yet: recording the exception reads its message number, while
    // the inserts are read only in processRootKnownException below.
    ASSERT_EQ(checker.known(), 1);
    ZelExceptionDetails details("registry/ZelISRAdapterImpl", 1, "ZelISRAdapterImpl::btdExists",
                                ZelLog::iDefaultLogSource, checker.messageNumber(), 0);

    const auto caught = zelcat::raisedBy([&] { checker.processRootKnownException(details); });

    ASSERT_TRUE(caught.has_value());
    EXPECT_TRUE(caught->fatal);
    EXPECT_EQ(caught->details.messageNumber(), ZelMessageNumbers::iInsertReadFailure);
    EXPECT_EQ(utf8(caught->details.inserts()), (std::vector<std::string>{"CallObjectMethod() failed"}));
}

// The checker owns the holder: once it is gone (and the local frames with it), nothing keeps the
// Java exception alive.
TEST_F(ZelKnownExceptionTest, CheckerReleasesTheHolderOfAKnownException) {
    // The frame is pushed by hand so that it can be popped in the middle of the test. The local
    // reference to the exception would otherwise keep it alive until the fixture's frame ends.
    ASSERT_EQ(env->PushLocalFrame(16), JNI_OK);
    jthrowable exception = zelcat::newRz(env, zelcat::kRecoverable, kWideNumber, "t", nullptr);
    // A weak reference lets the test watch the exception without keeping it alive. It is global,
    // so it outlives the frame popped below.
    jweak watch = env->NewWeakGlobalRef(exception);
    {
        ZelJniReturn checker(env, *catalogue, false);
        env->Throw(exception);
        EXPECT_TRUE(checker.exceptionThrown());
        EXPECT_EQ(checker.known(), 1);
        // Makes sure a holder existed, as otherwise the exception becoming collectable would say
        // nothing about its release.
        EXPECT_NE(checker.exceptionHolder(), nullptr);
    }
    env->PopLocalFrame(nullptr);

    // System.gc is only a request, so it is repeated up to ten times. A weak reference compares
    // equal to null once its object has been collected, which ends the loop early.
    for (int attempt = 0; attempt < 10 && !env->IsSameObject(watch, nullptr); ++attempt)
        zelcat::systemGc(env);
    EXPECT_TRUE(env->IsSameObject(watch, nullptr)) << "the known exception is still reachable";
    // Weak global references are not released with a local frame, so this one has to be deleted
    // explicitly.
    env->DeleteWeakGlobalRef(watch);
}

}  // namespace
