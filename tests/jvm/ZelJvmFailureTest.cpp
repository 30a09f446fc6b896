// How a failed Java call leaves the JVM-backed registry: the shared table of call points
// (ZelCallPoints.hpp: every Java call of every operation, with its label) crossed with the ways a
// call can fail, each checked at the debug level with add-context on and at the trace level with
// add-context off; then what the out-parameters hold at each failure point.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ZelAllocationCounter.hpp"
#include "ZelCallPoints.hpp"
#include "ZelCaptureSink.hpp"
#include "ZelJvmRegistrySupport.hpp"
#include "ZelLog.hpp"
#include "ZelMessageNumbers.hpp"
#include "jni/ZelJNI.hpp"

namespace {

using zelcall::CallPoint;
using zelcall::Fault;
using zelcall::faultName;
using zelcall::kCallFailure;
using zelcall::kJavaNumber;
using zelcall::twoBTDs;
using zelcall::twoPolicies;
using zelcall::twoServices;
using zeljvm::JvmAdapterTest;
using zeljvm::newThrowable;
using zeljvm::raisedBy;
using zeljvm::utf8;
using zeltest::Strings;

// updatePolicy with this type works on BTD documents: it calls ISRAdapter.updateBTD where other
// types lead to ISRAdapter.updatePolicy.
const wchar_t* const kBTDType = L"BusinessTransactionDefinition";
const std::string kBTDUri = "/apiv1/business/businesstransactions/";
const std::string kRaiseFile = "registry/ZelISRAdapterImpl";

using Step = std::function<void(ZelISRAdapter&)>;

// The ordinary call failure under label for a fault that throws.
Strings ordinaryInserts(const std::string& label, Fault fault) {
    // For faults that throw; a null result has no class or message to report.
    const zelcall::JavaThrown thrown = zelcall::javaThrown(fault);
    return zelcall::ordinaryInserts(label, thrown.javaClass, thrown.message);
}

// The operation of point run once, its out-parameters not looked at.
void runOnce(ZelISRAdapter& adapter, const CallPoint& point) {
    // Thrown away on return, so the tests of out-parameters call the adapter directly.
    zelcall::Outs outs;
    point.op->run(adapter, outs);
}

// The result points into records and holds no longer than that vector; it is null when nothing
// matches.
const ZelLogRecord* firstRecord(const std::vector<ZelLogRecord>& records, ZelLogKind kind,
                                const std::string& function) {
    for (const ZelLogRecord& record : records) {
        if (record.kind == kind && record.function == function) return &record;
    }
    return nullptr;
}

std::vector<ZelLogRecord> throwingRecords(const std::vector<ZelLogRecord>& records) {
    std::vector<ZelLogRecord> result;
    for (const ZelLogRecord& record : records) {
        // The test for empty inserts must come first, since the next condition reads element 0.
        if (record.kind == ZelLogKind::Trace && !record.inserts.empty() &&
            record.inserts[0] == "Throwing exception") {
            result.push_back(record);
        }
    }
    return result;
}

// True for any of the three debug kinds, which are expected at level 4 and not at level 3.
bool anyDebugRecord(const std::vector<ZelLogRecord>& records) {
    for (const ZelLogRecord& record : records) {
        if (record.kind == ZelLogKind::DebugEntry || record.kind == ZelLogKind::DebugExit ||
            record.kind == ZelLogKind::DebugTrace) {
            return true;
        }
    }
    return false;
}

// One failing call at one trace level, and the check of everything the caller and the log see.
void checkFailure(ZelISRAdapter& adapter, const CallPoint& point, Fault fault, int level, bool addContext) {
    const std::string function = point.op->function;
    const zelcall::Outcome expected = zelcall::outcomeOf(fault, point.label);

    ZelScript::reset();
    // Changes a setting that outlives this call; the calling test turns it back on.
    ZelJNI::setAddContext(addContext);
    point.op->prepare(adapter);
    // Injected after prepare, so the fault hits the operation and not its setup.
    zelcall::inject(fault, point.key, point.element, point.nullIndex);

    // Opened after the setup, so setup calls leave no records in it.
    ZelCaptureSink sink(level);
    const std::optional<zeljvm::Raised> raised = raisedBy([&] { runOnce(adapter, point); });
    const std::vector<ZelLogRecord> records = sink.records();
    // Leaves checkFailure alone, and with it the remaining checks of this combination; the test
    // moves on to the next step.
    ASSERT_TRUE(raised.has_value());
    const ZelExceptionDetails& details = raised->details;

    EXPECT_EQ(raised->fatal, expected.fatal);
    EXPECT_EQ(raised->itemType, expected.fatal ? 3 : 4);
    EXPECT_EQ(details.messageNumber(), expected.number) << ZelLog::messageNumberText(details.messageNumber());
    EXPECT_EQ(raised->inserts, expected.inserts);
    EXPECT_EQ(details.functionName(), function);
    EXPECT_EQ(details.sourceFile(), kRaiseFile);
    EXPECT_EQ(details.logSource(), ZelLog::iDefaultLogSource);
    // The line number itself is not fixed here, just that one is given; it is compared below with
    // the nested item and the log record.
    EXPECT_GT(details.line(), 0);

    // The operation's trace id: handed back by its debug entry record, written only at 4.
    ZelTraceId operationId = 0;
    if (level >= 4) {
        const ZelLogRecord* entry = firstRecord(records, ZelLogKind::DebugEntry, function);
        ASSERT_NE(entry, nullptr);
        operationId = entry->traceId;
        EXPECT_NE(operationId, 0u);
        // The operation is left by the exception, so its debug exit must not appear.
        EXPECT_EQ(firstRecord(records, ZelLogKind::DebugExit, function), nullptr)
            << "exit record after a failure";
    } else {
        EXPECT_FALSE(anyDebugRecord(records));
    }
    // A known exception carries 0 even at level 4, where the operation does have an id.
    EXPECT_EQ(details.traceId(), zelcall::isKnown(fault) ? 0u : operationId);

    const std::vector<ZelLogRecord> throwing = throwingRecords(records);
    if (zelcall::isKnown(fault)) {
        EXPECT_TRUE(throwing.empty())
            << "a known Java exception is raised without a \"Throwing exception\" record";
        EXPECT_EQ(details.traceText().toUtf8(), zelcall::kJavaTrace);
        // The nested item exists just when add-context is on; the outer exception is the same
        // either way.
        if (addContext) {
            ASSERT_EQ(details.nested().size(), 1u);
            const ZelException& nested = *details.nested()[0];
            EXPECT_NE(dynamic_cast<const ZelRecoverableException*>(&nested), nullptr);
            EXPECT_EQ(nested.itemType(), 4);
            EXPECT_EQ(nested.details().messageNumber(), kCallFailure);
            EXPECT_EQ(nested.details().traceId(), 0u);
            EXPECT_EQ(nested.details().functionName(), function);
            EXPECT_EQ(nested.details().sourceFile(), kRaiseFile);
            // Both must give one and the same raise line, as they describe one failed call.
            EXPECT_EQ(nested.details().line(), details.line());
            EXPECT_EQ(nested.details().logSource(), ZelLog::iDefaultLogSource);
            EXPECT_EQ(zeljvm::insertsOf(nested.details()), ordinaryInserts(point.label, fault));
        } else {
            EXPECT_TRUE(details.nested().empty());
        }
    } else {
        EXPECT_TRUE(details.nested().empty());
        // A Java exception that is not the registry's own is located by its stack trace: the
        // throwable's first line, then its frames down through the call that failed.
        const std::string trace = details.traceText().toUtf8();
        // With a null there is no throwable, hence no stack trace to carry.
        if (fault == Fault::Null || fault == Fault::NullElement) {
            EXPECT_EQ(trace, "");
        } else {
            // Inserts 2 and 3 are the Java class and message. They join as
            // "java.lang.RuntimeException: outer", or as the class alone when the message is
            // empty, which is how Java prints a throwable's first line.
            const std::string firstLine =
                expected.inserts[2] + (expected.inserts[3].empty() ? "" : ": " + expected.inserts[3]);
            EXPECT_EQ(trace.substr(0, trace.find('\n')), firstLine);
            EXPECT_NE(trace.find("\tat "), std::string::npos) << trace;
            // The key has the form of a stack frame, so "ISRAdapter.btdExists(" must occur in the
            // trace; this ties it to the call that failed.
            EXPECT_NE(trace.find(std::string(point.key) + "("), std::string::npos) << trace;
        }
        // Exactly one, so that a failure is not logged again on its way out; the assertion also
        // guards element 0.
        ASSERT_EQ(throwing.size(), 1u);
        EXPECT_EQ(throwing[0].function, function);
        EXPECT_EQ(throwing[0].traceId, operationId);
        // The record repeats the raise file, line, number and first insert of the exception, which
        // lets a reader match the log with what the caller caught.
        EXPECT_EQ(throwing[0].inserts,
                  (Strings{"Throwing exception", kRaiseFile, std::to_string(details.line()),
                           ZelLog::messageNumberText(expected.number), expected.inserts[0]}));
    }
    EXPECT_FALSE(zelTestEnv()->ExceptionCheck());
}

// A null that the operation uses as it comes raises nothing: what the operation makes of it is
// checked by the fault walk (tests/faults).
TEST_F(JvmAdapterTest, EveryFailedJavaCallRaisesItsOutcomeUnderItsLabel) {
    for (const CallPoint& point : zelcall::allPoints()) {
        for (const Fault fault : zelcall::faultsOf(point)) {
            // Some operations accept a null from certain calls; such pairs have no exception to
            // check.
            if (!zelcall::raises(point, fault)) continue;
            SCOPED_TRACE(zelcall::describe(point) + ", " + faultName(fault));
            {
                SCOPED_TRACE("level 4, add-context on");
                checkFailure(adapter(), point, fault, 4, true);
            }
            {
                SCOPED_TRACE("level 3, add-context off");
                // At level 3 the debug records disappear, but an ordinary failure still writes its
                // "Throwing exception" record.
                checkFailure(adapter(), point, fault, 3, false);
            }
            // checkFailure has just turned it off; without this the calls below and later tests
            // would run without nested items.
            ZelJNI::setAddContext(true);
            // The adapter serves the next call as if nothing had happened.
            ZelScript::reset();
            // The same operation runs again without the fault, on data prepared afresh after the
            // reset.
            point.op->prepare(adapter());
            EXPECT_NO_THROW(runOnce(adapter(), point));
        }
    }
}

// Below the trace level nothing is written, and the details are the same but for trace id 0.
TEST_F(JvmAdapterTest, BelowTheTraceLevelAFailureWritesNothing) {
    // One fault of each kind: the first becomes an ordinary call failure, the second the known
    // exception.
    for (const Fault fault : {Fault::Runtime, Fault::Known}) {
        SCOPED_TRACE(faultName(fault));
        ZelScript::reset();
        zelcall::inject(fault, "ISRAdapter.btdExists");
        ZelCaptureSink sink(2);
        const auto raised = raisedBy([&] { adapter().btdExists(L"b"); });
        ASSERT_TRUE(raised.has_value());
        EXPECT_EQ(raised->details.traceId(), 0u);
        // The inserts match those expected at higher levels, so they do not depend on logging.
        EXPECT_EQ(raised->inserts, zelcall::outcomeOf(fault, "PolicyRespositoryManager_btdExists").inserts);
        EXPECT_TRUE(sink.records().empty());
    }
}

// The Java stack trace of a call failure: with its causes, cut at its limit, and empty when the
// throwable cannot print it, none of which changes the message number or the inserts.
TEST_F(JvmAdapterTest, ACallFailureCarriesTheJavaStackTraceWithItsCauses) {
    JNIEnv* env = zelTestEnv();
    const std::string label = "PolicyRespositoryManager_btdExists";
    // Takes over the local reference: it is released once the rule is set, and the caller must not
    // use it again.
    const auto failing = [&](jobject thrown) {
        ZelScript::reset();
        ZelScript::failWith("ISRAdapter.btdExists", thrown);
        env->DeleteLocalRef(thrown);
        return raisedBy([&] { adapter().btdExists(L"b"); });
    };

    jobject cause = newThrowable(env, "java/lang/IllegalStateException", "root cause");
    const auto caused = failing(newThrowable(env, "java/lang/RuntimeException", "outer", cause));
    // Released after the call, since the outer throwable is built from it and by then refers to it
    // itself.
    env->DeleteLocalRef(cause);
    ASSERT_TRUE(caused.has_value());
    const std::string trace = caused->details.traceText().toUtf8();
    // A search from position 0 tests that the trace starts with the outer throwable.
    EXPECT_EQ(trace.rfind("java.lang.RuntimeException: outer\n", 0), 0u) << trace;
    EXPECT_NE(trace.find("Caused by: java.lang.IllegalStateException: root cause"), std::string::npos)
        << trace;
    // Just the outer throwable reaches the inserts; the cause appears in the trace text alone.
    EXPECT_EQ(caused->inserts,
              (Strings{"Error Making JNI Call: " + label, label, "java.lang.RuntimeException", "outer"}));

    // Well over the limit of 16384, so both the trace and the message must be cut.
    const std::string longMessage(40000, 'm');
    const auto cut = failing(newThrowable(env, "java/lang/RuntimeException", longMessage));
    ASSERT_TRUE(cut.has_value());
    const std::string cutTrace = cut->details.traceText().toUtf8();
    const std::string marker = "\n\t... (cut at 16384 characters)";
    // The limit counts the whole trace: "java.lang.RuntimeException: " takes 28 characters, which
    // leaves 16356 of the message before the marker. The frames and any cause after it are lost.
    EXPECT_EQ(cutTrace, "java.lang.RuntimeException: " + std::string(16384 - 28, 'm') + marker);
    ASSERT_EQ(cut->inserts.size(), 4u);
    // The message insert has its own limit without the class name in front, so it keeps the full
    // 16384 characters. Its marker follows a space, not a new line.
    EXPECT_TRUE(cut->inserts[3] == std::string(16384, 'm') + " ... (cut at 16384 characters)")
        << cut->inserts[3].size() << " characters";

    // This throwable fails while its trace is printed. That second failure must not replace the
    // first: class, message and number are as usual, and the trace is empty.
    const auto unreadable = failing(ZelScript::badTrace("cannot print"));
    ASSERT_TRUE(unreadable.has_value());
    EXPECT_FALSE(unreadable->fatal);
    EXPECT_EQ(unreadable->details.messageNumber(), kCallFailure);
    EXPECT_EQ(unreadable->details.traceText().toUtf8(), "");
    EXPECT_EQ(unreadable->inserts, (Strings{"Error Making JNI Call: " + label, label,
                                            "zelisr.script.Engine$BadTraceException", "cannot print"}));
    // Also covers the exception thrown while printing, which has to be cleared.
    EXPECT_FALSE(env->ExceptionCheck());
}

// A Java message without bound costs a failed call no more than its limit: the message insert,
// the trace text and what() stay short, and no native copy of the whole message is made.
TEST_F(JvmAdapterTest, AGiantJavaMessageIsReadOnlyUpToTheLimit) {
    constexpr std::size_t kLength = std::size_t{4} << 20;  // a whole native copy: 16 MiB
    const std::string label = "PolicyRespositoryManager_btdExists";
    // Set before the counting starts, so the test's own 4 MiB string is not counted.
    ZelScript::failRuntime("ISRAdapter.btdExists", std::string(kLength, 'g'));
    // Counts allocations from 1 MiB upwards. A copy of the whole message would be at least four
    // times that, while text cut at the limit stays far below.
    zeltest::startCountingLargeAllocations(std::size_t{1} << 20);
    const auto raised = raisedBy([&] { adapter().btdExists(L"b"); });
    // Stops before the assertions, whose own strings would otherwise be counted.
    EXPECT_EQ(zeltest::stopCountingAllocations(), 0) << "native allocations of 1 MiB or more";
    ASSERT_TRUE(raised.has_value());
    ASSERT_EQ(raised->inserts.size(), 4u);
    EXPECT_EQ(raised->inserts[2], "java.lang.RuntimeException");
    // Compared without printing: the message is 4 Mi characters when it is not cut.
    EXPECT_TRUE(raised->inserts[3] == std::string(16384, 'g') + " ... (cut at 16384 characters)")
        << raised->inserts[3].size() << " characters";
    // The marker is 31 characters long, so 16384 + 31 fits within the 40 allowed.
    EXPECT_LE(raised->details.traceText().length(), 16384u + 40u);
    // what() gets about 600 characters beyond the limit for its other text, which is enough for
    // one cut message but not for a second one.
    EXPECT_LT(std::strlen(ZelRecoverableException(raised->details, 4).what()), 17000u);
}

// A failure while the known exception is read replaces it, and leaves nothing behind.
TEST_F(JvmAdapterTest, AFailureReadingAKnownExceptionPassesThroughTheOperation) {
    JNIEnv* env = zelTestEnv();
    jobject badInsert = ZelScript::badInsert("throw");
    // deleteBTD returns nothing, so the failure is found without a result value to look at.
    ZelScript::failKnownObjects("ISRAdapter.deleteBTD", kJavaNumber, "scripted failure", {badInsert});
    env->DeleteLocalRef(badInsert);
    const auto raised = raisedBy([&] { adapter().deleteBTD(L"b"); });
    ASSERT_TRUE(raised.has_value());
    EXPECT_TRUE(raised->fatal);
    // The number of the insert failure takes the place of kJavaNumber; the known exception does
    // not come through as a nested cause.
    EXPECT_EQ(raised->details.messageNumber(), ZelMessageNumbers::iInsertReadFailure);
    EXPECT_EQ(raised->inserts, Strings{"CallObjectMethod() failed"});
    EXPECT_FALSE(env->ExceptionCheck());
    ZelScript::reset();
    // After the reset the call must answer normally; b was not stored, so the answer is false.
    EXPECT_FALSE(adapter().btdExists(L"b"));
}

// Nothing keeps a raised known Java exception alive: once the rule that made it is gone, a
// collection takes it and its inserts.
TEST_F(JvmAdapterTest, ARaisedKnownJavaExceptionIsNotKeptAlive) {
    JNIEnv* env = zelTestEnv();
    jobject insert = zelJavaString(env, std::string("held by the exception only"));
    // A weak reference does not keep the insert alive, and it compares equal to null once the
    // object has been collected.
    jweak watched = env->NewWeakGlobalRef(insert);
    ZelScript::failKnownObjects("ISRAdapter.btdExists", kJavaNumber, "scripted failure", {insert});
    // Must go before the collection below, because a local reference in this frame would keep the
    // insert reachable by itself.
    env->DeleteLocalRef(insert);
    // Raised three times from one rule, so a reference left behind by any round would show up
    // below.
    for (int i = 0; i < 3; ++i) {
        const auto raised = raisedBy([&] { adapter().btdExists(L"b"); });
        ASSERT_TRUE(raised.has_value());
        EXPECT_EQ(raised->inserts, Strings{"held by the exception only"});
    }
    // Drops the rule, the last thing that should still hold the exception.
    ZelScript::reset();

    jclass system = zelFindClass(env, "java/lang/System");
    jmethodID gc = env->GetStaticMethodID(system, "gc", "()V");
    // System.gc is a request and may not free the object at once, so it is tried up to five times
    // and stops as soon as the weak reference is cleared.
    for (int i = 0; i < 5 && !env->IsSameObject(watched, nullptr); ++i) {
        env->CallStaticVoidMethod(system, gc);
        ASSERT_TRUE(zelNoJavaException(env, "System.gc"));
    }
    EXPECT_TRUE(env->IsSameObject(watched, nullptr)) << "the exception is still reachable";
    // A weak global reference lives until it is deleted, even after its object is gone.
    env->DeleteWeakGlobalRef(watched);
    env->DeleteLocalRef(system);
}

// ---- out-parameters at the failure points ----

TEST_F(JvmAdapterTest, GetPolicyWritesTheUriBeforeTheDocumentIsRead) {
    twoPolicies(adapter());
    ZelScript::failRuntime("ISRPolicy.getDocument", "x");
    // content goes in as well as out: "caller" is passed to the ISRPolicy constructor, as the call
    // list below shows.
    ZelWstring content(L"caller"), uri(L"old");
    ASSERT_TRUE(raisedBy([&] { adapter().getPolicy(L"t", L"p1", content, uri); }));
    EXPECT_EQ(uri.toUtf8(), "/apiv1/policy/t/p1");
    // The URI has already been replaced, so after a failure the caller may hold a new URI next to
    // the old content.
    EXPECT_EQ(content.toUtf8(), "caller");

    ZelScript::reset();
    twoPolicies(adapter());
    ZelScript::returnNull("ISRPolicy.getUri");
    // Drops the setup's calls, so the list below holds those of getPolicy alone.
    ZelScript::clearCalls();
    // The first half has overwritten uri, so it is set again to make an unwanted write visible.
    uri = L"old";
    ASSERT_TRUE(raisedBy([&] { adapter().getPolicy(L"t", L"p1", content, uri); }));
    EXPECT_EQ(uri.toUtf8(), "old");
    EXPECT_EQ(content.toUtf8(), "caller");
    // The list ends with getUri: a null there stops the operation before the document is
    // requested.
    EXPECT_EQ(ZelScript::calls(),
              (Strings{R"(ISRPolicy.<init>("t", "p1", "caller"))",
                       R"(ISRAdapter.getPolicy(ISRPolicy("t", "p1", "caller")))", "ISRPolicy.getUri()"}))
        << "getDocument is not called after a null URI";
}

TEST_F(JvmAdapterTest, GetBTDWritesTheUriBeforeTheContentIsRead) {
    twoBTDs(adapter());
    ZelScript::failRuntime("BTDDocument.getContent", "x");
    ZelWstring content(L"caller"), uri(L"old");
    ASSERT_TRUE(raisedBy([&] { adapter().getBTD(L"b1", content, uri); }));
    // As in getPolicy, the URI is written first and stays written when reading the content fails.
    EXPECT_EQ(uri.toUtf8(), kBTDUri + "b1");
    EXPECT_EQ(content.toUtf8(), "caller");
}

// The Java create or update has completed when its URI cannot be read; uri stays as it was.
TEST_F(JvmAdapterTest, AWriteWhoseUriIsNullLeavesUriAsItWas) {
    struct Case {
        const char* name;
        const char* key;
        std::function<void(ZelISRAdapter&, ZelWstring&)> write;
        // The complete call list in order. The create or update stands before getUri, which shows
        // that the Java side has already done the write.
        Strings calls;
        // The label under which the null is reported. For policies it names the operation and for
        // BTD documents the getter, although getUri fails in both.
        const char* label;
    };
    const std::vector<Case> cases = {
        {"createBTD",
         "BTDDocument.getUri",
         [](ZelISRAdapter& a, ZelWstring& uri) { a.createBTD(L"b", L"c", uri); },
         {R"(BTDDocument.<init>("b", "c"))", R"(ISRAdapter.createBTD(BTDDocument("b", "c")))",
          "BTDDocument.getUri()"},
         "method_com_quarn_broker_isr_BTDDocument_getUri"},
        {"createPolicy",
         "ISRPolicy.getUri",
         [](ZelISRAdapter& a, ZelWstring& uri) { a.createPolicy(L"t", L"n", L"<a/>", uri); },
         {R"(ISRPolicy.<init>("t", "n", "<a/>"))", "ISRPolicy.validateContent()",
          R"(ISRAdapter.createPolicy(ISRPolicy("t", "n", "<a/>")))", "ISRPolicy.getUri()"},
         "PolicyRespositoryManager_createPolicy"},
        {"updatePolicy",
         "ISRPolicy.getUri",
         [](ZelISRAdapter& a, ZelWstring& uri) { a.updatePolicy(L"t", L"p1", L"<new/>", uri); },
         {R"(ISRPolicy.<init>("t", "p1", "<new/>"))", "ISRPolicy.validateContent()",
          R"(ISRAdapter.updatePolicy(ISRPolicy("t", "p1", "<new/>")))", "ISRPolicy.getUri()"},
         "PolicyRespositoryManager_updatePolicy"},
        {"updatePolicy of the BTD type",
         "BTDDocument.getUri",
         [](ZelISRAdapter& a, ZelWstring& uri) { a.updatePolicy(kBTDType, L"b1", L"c", uri); },
         {R"(BTDDocument.<init>("b1", "c"))", R"(ISRAdapter.updateBTD(BTDDocument("b1", "c")))",
          "BTDDocument.getUri()"},
         "method_com_quarn_broker_isr_BTDDocument_getUri"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZelScript::reset();
        // The data is stored before the null rule exists, so the rule cannot hit the setup; the
        // calls are cleared afterwards for the same reason.
        twoPolicies(adapter());
        twoBTDs(adapter());
        ZelScript::returnNull(c.key);
        ZelScript::clearCalls();
        ZelWstring uri(L"old");
        const auto raised = raisedBy([&] { c.write(adapter(), uri); });
        ASSERT_TRUE(raised.has_value());
        EXPECT_EQ(raised->inserts, zelcall::outcomeOf(Fault::Null, c.label).inserts);
        // A caller that sees the old URI must not conclude that nothing was stored.
        EXPECT_EQ(uri.toUtf8(), "old");
        EXPECT_EQ(ZelScript::calls(), c.calls);
    }
}

// The caller's record is assigned once, after all three fields have been read.
TEST_F(JvmAdapterTest, GetServiceLeavesTheRecordAloneUntilAllFieldsAreRead) {
    // Fails each of the three reads in turn; with getDocument the name and namespace have already
    // been read, yet neither may reach the caller.
    for (const char* key : {"ISRService.getName", "ISRService.getNamespace", "ISRService.getDocument"}) {
        SCOPED_TRACE(key);
        ZelScript::reset();
        twoServices(adapter());
        ZelScript::failRuntime(key, "x");
        // Values unlike those of the stored service, so that a single field assigned too early
        // would be noticed.
        ZelISRService service(L"x", L"y", L"z");
        ASSERT_TRUE(raisedBy([&] { adapter().getService(L"s1", service); }));
        EXPECT_EQ(service.iName.toUtf8(), "x");
        EXPECT_EQ(service.iNamespace.toUtf8(), "y");
        EXPECT_EQ(service.iDocument.toUtf8(), "z");
    }
}

TEST_F(JvmAdapterTest, GetPolicyNamesWritesNamesBeforeTheListing) {
    twoPolicies(adapter());
    // Both calls come after getPolicyNames has delivered its result, so names is already "p1 p2"
    // when they fail.
    for (const char* key : {"ISRAdapter.getPoliciesWithoutDoc", "ISRPolicy.getName"}) {
        SCOPED_TRACE(key);
        ZelScript::failRuntime(key, "x");
        ZelWstring names(L"old");
        ASSERT_TRUE(raisedBy([&] { adapter().getPolicyNames(L"t", names); }));
        EXPECT_EQ(names.toUtf8(), "p1 p2");
        // Clears this round's rule and restores the two policies, for the next key and for the
        // null case after the loop.
        ZelScript::reset();
        twoPolicies(adapter());
    }

    // When the first call itself gives null, names is left untouched and the listing is not
    // started.
    ZelScript::returnNull("ISRAdapter.getPolicyNames");
    ZelScript::clearCalls();
    ZelWstring names(L"old");
    const auto raised = raisedBy([&] { adapter().getPolicyNames(L"t", names); });
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(raised->inserts,
              zelcall::outcomeOf(Fault::Null, "PolicyRespositoryManager_getPolicyNames").inserts);
    EXPECT_EQ(names.toUtf8(), "old");
    EXPECT_EQ(ZelScript::calls(), (Strings{R"(ISRAdapter.getPolicyNames("t"))"}));
}

TEST_F(JvmAdapterTest, ListBTDsKeepsTheUrisAppendedBeforeAFailure) {
    // Supplies four documents without storing any, so the later elements show that the loop ends
    // at the failing one.
    ZelScript::returnNames("ISRAdapter.getBTDs", {"a", "b", "c", "d"});
    for (const Fault fault : {Fault::Runtime, Fault::Null}) {
        SCOPED_TRACE(faultName(fault));
        zelcall::inject(fault, "BTDDocument.getUri");
        ZelScript::skip("BTDDocument.getUri", 2);  // the element at index 2 fails
        // The entry already present must survive, because listBTDs appends to the vector and does
        // not clear it.
        std::vector<ZelWstring> uris{ZelWstring(L"kept")};
        ASSERT_TRUE(raisedBy([&] { adapter().listBTDs(uris); }));
        // Index 2 fails, so the URIs of a and b stay appended while c and d are not reached.
        EXPECT_EQ(utf8(uris), (Strings{"kept", kBTDUri + "a", kBTDUri + "b"}));
    }
    ZelScript::reset();
    twoBTDs(adapter());
    ZelWstring uri;
    // A third document, so that the listing has an element at index 2 to be replaced by null.
    adapter().createBTD(L"b3", L"c", uri);
    ZelScript::nullElement("ISRAdapter.getBTDs", 2);
    std::vector<ZelWstring> uris;
    const auto raised = raisedBy([&] { adapter().listBTDs(uris); });
    ASSERT_TRUE(raised.has_value());
    // A null element is reported under the label of the getBTDs call that returned the array, not
    // under that of a getter.
    EXPECT_EQ(
        raised->inserts,
        zelcall::outcomeOf(Fault::NullElement, "method_com_quarn_broker_isr_ISRAdapter_getBTDs").inserts);
    EXPECT_EQ(utf8(uris), (Strings{kBTDUri + "b1", kBTDUri + "b2"}));
}

TEST_F(JvmAdapterTest, GetBTDNamesKeepsNamesUntilTheListingPasses) {
    ZelScript::returnNames("ISRAdapter.getBTDs", {"a", "b", "c"});
    ZelScript::failRuntime("BTDDocument.getName", "x");
    // Two names are read and the third read throws, so "old" has already been replaced by "a b"
    // when the exception leaves.
    ZelScript::skip("BTDDocument.getName", 2);
    ZelWstring names(L"old");
    ASSERT_TRUE(raisedBy([&] { adapter().getBTDNames(names); }));
    EXPECT_EQ(names.toUtf8(), "a b") << "the names joined so far";

    for (const Fault fault : {Fault::Runtime, Fault::Known, Fault::Null}) {
        SCOPED_TRACE(faultName(fault));
        ZelScript::reset();
        zelcall::inject(fault, "ISRAdapter.getBTDs");
        // Set again in each round, since the part above has changed it; here the listing itself
        // fails and names must stay as it was.
        names = L"old";
        ASSERT_TRUE(raisedBy([&] { adapter().getBTDNames(names); }));
        EXPECT_EQ(names.toUtf8(), "old");
    }
}

// A call that fails before the adapter instance is reached makes no later Java call.
TEST_F(JvmAdapterTest, AFailedCallIsTheLastJavaCallOfItsOperation) {
    struct Case {
        const char* name;
        const char* key;
        Fault fault;
        Step run;
        // The exact list of calls, the failing one last; an extra entry would mean the operation
        // went on after its failure.
        Strings calls;
    };
    const std::vector<Case> cases = {
        {"createBTD: the document cannot be made",
         "BTDDocument.<init>",
         Fault::Runtime,
         [](ZelISRAdapter& a) {
             ZelWstring uri;
             a.createBTD(L"b", L"c", uri);
         },
         {R"(BTDDocument.<init>("b", "c"))"}},
        {"createService: the service cannot be made",
         "ISRService.<init>",
         Fault::Error,
         [](ZelISRAdapter& a) { a.createService(L"s", L"ns", L"d"); },
         {R"(ISRService.<init>("s", "ns", "d"))"}},
        {"createPolicy: validateContent rejects",
         "ISRPolicy.validateContent",
         Fault::Known,
         [](ZelISRAdapter& a) {
             // A local target for the URI; this test looks at the calls and not at what is
             // written.
             ZelWstring uri;
             a.createPolicy(L"t", L"n", L"<a/>", uri);
         },
         {R"(ISRPolicy.<init>("t", "n", "<a/>"))", "ISRPolicy.validateContent()"}},
        {"migratePoliciesFromISR: no migration object",
         "ISRMigration.getInstance",
         Fault::Null,
         [](ZelISRAdapter& a) { a.migratePoliciesFromISR(); },
         {"ISRMigration.getInstance()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZelScript::reset();
        // Nothing is stored beforehand, so the recorded calls are those of the operation alone.
        zelcall::inject(c.fault, c.key);
        ASSERT_TRUE(raisedBy([&] { c.run(adapter()); }));
        // Without the reads of the known exception's accessors.
        Strings calls;
        for (const std::string& call : ZelScript::calls()) {
            // The accessor reads come after the failing call but belong to handling the exception,
            // so they are left out.
            if (call.rfind("RzException.", 0) != 0) calls.push_back(call);
        }
        EXPECT_EQ(calls, c.calls);
    }
    // Nothing was stored by the rejected policy.
    ZelScript::reset();
    // Validation fails this time with an ordinary exception; the policy must not be stored for
    // that kind of failure either.
    ZelScript::failRuntime("ISRPolicy.validateContent", "x");
    ZelWstring uri;
    ASSERT_TRUE(raisedBy([&] { adapter().createPolicy(L"t", L"n", L"<a/>", uri); }));
    // Asks the store itself, which confirms what the call list suggests: createPolicy on the Java
    // side was not reached.
    EXPECT_FALSE(adapter().policyExists(L"t", L"n"));
}

}  // namespace
