/*
 * Turns an injected fault into the native exception it should raise, compares a caught exception
 * with that, and proves the adapter usable afterwards. A test gets an Expected from expectedFor or
 * fills one itself, takes the trace id from the captured log records with traceIdOf, and passes
 * both to expectRaised. expectAdapterStillWorks comes last in a round, because it resets the
 * script and so wipes the rules and stored data the round set up.
 */
#include "ZelFaultSupport.hpp"

#include "ZelCommonStartParameters.hpp"
#include "ZelISRAdapterImpl.hpp"
#include "jni/ZelJNI.hpp"

namespace zelfault {

Expected expectedFor(Fault fault, const std::string& label) {
    const zelcall::Outcome outcome = zelcall::outcomeOf(fault, label);
    // Known starts out false and the raise file keeps its default; a caller that expects another
    // raise site changes it afterwards.
    Expected expected{outcome.fatal, outcome.number, outcome.inserts};
    if (zelcall::isKnown(fault)) {
        expected.known = true;
        expected.traceText = zelcall::kJavaTrace;
        expected.javaMessage = zelcall::kJavaMessage;
        // Taken from the fault, as known faults may throw different classes; the nested item must
        // name the one thrown.
        expected.javaClass = zelcall::javaThrown(fault).javaClass;
    }
    return expected;
}

void expectRaised(const Raised& raised, const Expected& expected, const std::string& function,
                  ZelTraceId traceId, const std::string& label) {
    const ZelExceptionDetails& details = raised.details;
    EXPECT_EQ(raised.fatal, expected.fatal);
    // Item type 3 goes with the fatal exception and 4 with the recoverable one.
    EXPECT_EQ(raised.itemType, expected.fatal ? 3 : 4);
    // Compared as text, so that a mismatch prints both numbers in the log's own form.
    EXPECT_EQ(ZelLog::messageNumberText(details.messageNumber()), ZelLog::messageNumberText(expected.number));
    EXPECT_EQ(raised.inserts, expected.inserts);
    EXPECT_EQ(details.functionName(), function);
    EXPECT_EQ(details.sourceFile(), expected.file);
    EXPECT_EQ(details.logSource(), ZelLog::iDefaultLogSource);
    if (!expected.known) {
        // A caller below the trace level passes 0 here, since no entry record handed out an id.
        EXPECT_EQ(details.traceId(), traceId);
        EXPECT_TRUE(details.nested().empty());
        return;
    }
    EXPECT_EQ(details.traceId(), 0u);
    // Unset means unchecked, while an empty string is still compared: a null Java trace must
    // arrive as empty text.
    if (expected.traceText) {
        EXPECT_EQ(details.traceText().toUtf8(), *expected.traceText);
    }
    // An assertion and not an expectation, because the next line takes element 0. It leaves this
    // function alone; the calling test goes on.
    ASSERT_EQ(details.nested().size(), 1u) << "the add-context item";
    const ZelException& nested = *details.nested()[0];
    EXPECT_NE(dynamic_cast<const ZelRecoverableException*>(&nested), nullptr);
    EXPECT_EQ(nested.itemType(), 4);
    EXPECT_EQ(ZelLog::messageNumberText(nested.details().messageNumber()),
              ZelLog::messageNumberText(zelcall::kCallFailure));
    EXPECT_EQ(nested.details().traceId(), 0u);
    EXPECT_EQ(nested.details().functionName(), function);
    EXPECT_EQ(nested.details().sourceFile(), kRaiseFile);
    // The nested item repeats what an ordinary failure of the same call would say: the label, the
    // Java class and the Java message.
    EXPECT_EQ(zeltest::insertsOf(nested.details()),
              zelcall::ordinaryInserts(label, expected.javaClass, expected.javaMessage));
}

ZelTraceId traceIdOf(const std::vector<ZelLogRecord>& records, ZelLogKind kind, const std::string& function) {
    for (const ZelLogRecord& record : records) {
        if (record.kind == kind && record.function == function) return record.traceId;
    }
    // 0 stands for no record, but a record that itself carries id 0 looks the same to the caller.
    return 0;
}

void expectAdapterStillWorks(ZelISRAdapter& adapter) {
    JNIEnv* env = zelTestEnv();
    // Tested before any other Java work, which must not be done with an exception pending.
    EXPECT_FALSE(env->ExceptionCheck()) << "a Java exception was left pending";
    // Removes rules that are still active, so a leftover fault cannot fail the calls below.
    ZelScript::reset();
    EXPECT_EQ(&zelJvmAdapter(), &adapter) << "the process-wide adapter changed";
    try {
        // The starting text differs from the expected URI, so the comparison shows that createBTD
        // wrote it.
        ZelWstring uri(L"before");
        adapter.createBTD(L"probe", L"<p/>", uri);
        EXPECT_EQ(uri.toUtf8(), "/apiv1/business/businesstransactions/probe");
        EXPECT_TRUE(adapter.btdExists(L"probe"));
        EXPECT_FALSE(adapter.btdExists(L"absent"));
    } catch (const std::exception& failure) {
        ADD_FAILURE() << "the adapter no longer works: " << failure.what();
    }
    EXPECT_FALSE(env->ExceptionCheck()) << "a Java exception was left pending";
    // Removes the probe document again, leaving the store empty for the next round.
    ZelScript::reset();
}

}  // namespace zelfault
