// The life of the JVM-backed adapter: selection by container kind, the Java adapter instance
// obtained at construction (and a construction that fails), and destruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZelCaptureSink.hpp"
#include "ZelCommonStartParameters.hpp"
#include "ZelISRAdapter.hpp"
#include "ZelISRAdapterStub.hpp"
#include "ZelJvmRegistrySupport.hpp"
#include "ZelLog.hpp"
#include "ZelMessageNumbers.hpp"
#include "jni/ZelJVM.hpp"

namespace {

using zeljvm::JvmAdapterTest;
using zeljvm::raisedBy;
using zeltest::Strings;

// Matches whole lines only: "entry X" is not found in a list whose only line is "entry X::Y". An
// empty list gives false.
bool contains(const Strings& lines, const std::string& line) {
    for (const std::string& candidate : lines) {
        if (candidate == line) return true;
    }
    return false;
}

// The one kind that differs is 1, which yields the stub; 2, 0, 7 and -1 all yield the JVM-backed
// adapter. The kind is process-wide state, so the test puts it back to 2 before it ends.
TEST_F(JvmAdapterTest, EveryContainerKindButOneSelectsTheJvmBackedAdapterOnce) {
    ZelISRAdapter* first = &adapter();
    // While an adapter is registered the broker name plays no part in the lookup: a different name
    // gets the same pointer.
    EXPECT_EQ(ZelISRAdapter::isrAdapter(L"another broker"), first);
    // The kind is read only when an adapter is created.
    ZelCommonStartParameters::containerInfo().setContainerKind(1);
    EXPECT_EQ(ZelISRAdapter::isrAdapter(L"broker"), first);
    ZelCommonStartParameters::containerInfo().setContainerKind(2);

    // Holds the adapter registered at the moment. Each round must delete it before asking again,
    // or isrAdapter would return it and never read the new kind.
    ZelISRAdapter* current = first;
    for (const int kind : {1, 0, 7, -1}) {
        SCOPED_TRACE(kind);
        delete current;
        ZelCommonStartParameters::containerInfo().setContainerKind(kind);
        current = ZelISRAdapter::isrAdapter(L"broker");
        if (kind == 1) {
            EXPECT_NE(dynamic_cast<ZelISRAdapterStub*>(current), nullptr);
        } else {
            EXPECT_NE(dynamic_cast<ZelISRAdapterImpl*>(current), nullptr);
            // The cast proves only the type; this call shows that the new adapter also reaches its
            // Java instance. The answer is false because this test creates no BTD named "b".
            EXPECT_FALSE(current->btdExists(L"b"));
        }
    }
    ZelCommonStartParameters::containerInfo().setContainerKind(2);
}

TEST_F(JvmAdapterTest, ConstructionWithoutAJavaInstanceRaisesAndRegistersNothing) {
    // With the fixture's adapter still registered, isrAdapter would return it and the constructor
    // under test would not run.
    delete &adapter();
    ZelScript::returnNull("ISRAdapter.getInstance");
    // The second attempt is what shows that the first left nothing registered: a leftover adapter
    // would be returned without raising, and getInstance would appear once in the calls instead of
    // twice.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const auto raised = raisedBy([] { ZelISRAdapter::isrAdapter(L"broker"); });
        ASSERT_TRUE(raised.has_value());
        EXPECT_FALSE(raised->fatal);
        EXPECT_EQ(raised->details.messageNumber(), ZelMessageNumbers::iUnexpectedNull);
        EXPECT_EQ(raised->details.functionName(), "ZelISRAdapterImpl::ZelISRAdapterImpl");
        EXPECT_EQ(raised->details.sourceFile(), "registry/ZelISRAdapterImpl");
        EXPECT_EQ(raised->inserts,
                  (Strings{"Unexpected NULL returned from JNI Call in: ISRAdapter_getInstance",
                           "ISRAdapter_getInstance"}));
    }
    // Each request tried again.
    EXPECT_EQ(ZelScript::calls(), (Strings{"ISRAdapter.getInstance()", "ISRAdapter.getInstance()"}));

    // Lifts the scripted null, so that the same request can now succeed.
    ZelScript::reset();
    ZelISRAdapter* created = nullptr;
    {
        ZelCaptureSink sink(3);
        created = ZelISRAdapter::isrAdapter(L"broker");
        const Strings lines = sink.lines();
        // The entry and exit records prove that the constructor ran for this request; handing out
        // an existing adapter would write neither.
        EXPECT_TRUE(contains(lines, "entry ZelISRAdapterImpl::ZelISRAdapterImpl"))
            << "no adapter was left registered";
        EXPECT_TRUE(contains(lines, "exit ZelISRAdapterImpl::ZelISRAdapterImpl"));
    }
    ASSERT_NE(dynamic_cast<ZelISRAdapterImpl*>(created), nullptr);
    ZelWstring uri;
    // Creating a BTD and then finding it takes two Java calls that agree, so the adapter holds a
    // working instance. The returned uri is not checked.
    created->createBTD(L"b", L"c", uri);
    EXPECT_TRUE(created->btdExists(L"b"));
}

TEST_F(JvmAdapterTest, ConstructionFailingInJavaRaisesTheCallFailure) {
    // As above, only an unregistered adapter makes the next request construct one.
    delete &adapter();
    ZelScript::failRuntime("ISRAdapter.getInstance", "no registry");
    const auto raised = raisedBy([] { ZelISRAdapter::isrAdapter(L"broker"); });
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(raised->details.messageNumber(), ZelMessageNumbers::iCallFailure);
    EXPECT_EQ(raised->inserts,
              (Strings{"Error Making JNI Call: ISRAdapter_getInstance", "ISRAdapter_getInstance",
                       "java.lang.RuntimeException", "no registry"}));
    ZelScript::reset();
    EXPECT_FALSE(zelJvmAdapter().btdExists(L"b"));
}

TEST_F(JvmAdapterTest, DestructionReleasesTheInstanceAndUnregisters) {
    ZelISRAdapterImpl* old = &adapter();
    {
        // The sink lives only in this block, so the destructor's records stay apart from those of
        // the next construction. Comparing the full list also rules out an error record between
        // entry and exit.
        ZelCaptureSink sink(3);
        delete old;
        EXPECT_EQ(sink.lines(), (Strings{"entry ZelISRAdapterImpl::~ZelISRAdapterImpl",
                                         "exit ZelISRAdapterImpl::~ZelISRAdapterImpl"}));
    }
    // A later request builds a new adapter that works; its construction records name the
    // adapter as their log source.
    ZelCaptureSink sink(3);
    ZelISRAdapterImpl& created = zelJvmAdapter();
    const std::vector<ZelLogRecord> records = sink.recordsOf("ZelISRAdapterImpl::ZelISRAdapterImpl");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, ZelLogKind::Entry);
    EXPECT_EQ(records[1].kind, ZelLogKind::Exit);
    EXPECT_NE(records[0].traceId, 0u);
    // Entry and exit share one nonzero trace id, which ties the two records to the same call.
    EXPECT_EQ(records[1].traceId, records[0].traceId);
    EXPECT_EQ(records[0].logSource, "ZelISRAdapterImpl");
    EXPECT_EQ(records[1].logSource, "ZelISRAdapterImpl");
    ZelWstring uri;
    created.createBTD(L"b", L"c", uri);
    EXPECT_TRUE(created.btdExists(L"b"));
}

// A trace sink that asks for the adapter while the adapter's destructor writes its entry record
// gets a new adapter (built there and then), never the one being destroyed.
TEST_F(JvmAdapterTest, AdapterRequestedDuringItsDestructionIsANewOne) {
    struct AskingSink : ZelLogSink {
        bool asked = false;
        ZelISRAdapter* seen = nullptr;
        void write(const ZelLogRecord& record) override {
            if (asked || record.kind != ZelLogKind::Entry ||
                record.function != "ZelISRAdapterImpl::~ZelISRAdapterImpl")
                return;
            // Set before the request, because building the new adapter writes its own records to
            // this same sink and so re-enters write while isrAdapter is still running.
            asked = true;
            seen = ZelISRAdapter::isrAdapter(L"broker");
        }
    } sink;
    ZelISRAdapterImpl* dying = &adapter();
    // The filter level is process-wide, so it is saved here and restored after the delete. The
    // sink is a local object and must be detached before the test returns.
    const int level = ZelLog::iEffectiveLogFilter.load();
    ZelLog::setSink(&sink);
    ZelLog::iEffectiveLogFilter.store(3);
    delete dying;
    ZelLog::iEffectiveLogFilter.store(level);
    ZelLog::setSink(nullptr);

    ASSERT_NE(sink.seen, nullptr) << "the destructor wrote no entry record";
    // The addresses can be compared reliably because the new adapter was built while the old one's
    // storage was still in use. The old pointer is only compared here, not followed.
    ASSERT_NE(sink.seen, dying) << "isrAdapter handed out the adapter being destroyed";
    // The rest of the old destructor must not unregister its successor; if it did, this call would
    // build a third adapter.
    EXPECT_EQ(&zelJvmAdapter(), sink.seen);
    ZelWstring uri;
    sink.seen->createBTD(L"b", L"c", uri);
    EXPECT_TRUE(sink.seen->btdExists(L"b"));
}

// The destructor's error records, after DeleteGlobalRef: a Java exception is pending then (the
// host left one on the thread), and the destructor reports it and completes.
TEST_F(JvmAdapterTest, DestructionAfterWhichAJavaExceptionIsPendingWritesOneErrorRecordAndCompletes) {
    struct Case {
        const char* javaClass;
        std::uint32_t messageNumber;
        const char* text;
    };
    // The Java class decides the message: IllegalStateException is an ordinary exception and gives
    // the call failure, while InternalError is a java.lang.Error and gives the fatal one.
    for (const Case& c : {Case{"java/lang/IllegalStateException", ZelMessageNumbers::iCallFailure,
                               "Error Making JNI Call: DeleteGlobalRef"},
                          Case{"java/lang/InternalError", ZelMessageNumbers::iFatalCallFailure,
                               "Fatal Error Making JNI Call: DeleteGlobalRef"}}) {
        SCOPED_TRACE(c.javaClass);
        // Asked for anew each round, since the previous round deleted its adapter.
        ZelISRAdapterImpl* old = &zelJvmAdapter();
        JNIEnv* env = zelTestEnv();
        // The class is looked up before the throw because JNI does not allow FindClass while an
        // exception is pending.
        jclass type = zelFindClass(env, c.javaClass);
        ASSERT_NE(type, nullptr);
        ASSERT_EQ(env->ThrowNew(type, "left pending by the host"), 0);
        ZelCaptureSink sink(3);
        delete old;
        EXPECT_FALSE(env->ExceptionCheck()) << "the destructor left the exception pending";
        env->DeleteLocalRef(type);

        const std::vector<ZelLogRecord> records = sink.recordsOf("ZelISRAdapterImpl::~ZelISRAdapterImpl");
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[0].kind, ZelLogKind::Entry);
        EXPECT_EQ(records[1].kind, ZelLogKind::Error);
        EXPECT_EQ(records[1].messageNumber, c.messageNumber);
        EXPECT_EQ(records[1].traceId, records[0].traceId);
        EXPECT_EQ(records[1].file, "registry/ZelISRAdapterImpl");
        // JNI lookup takes the class name with slashes, but the record carries the dotted Java
        // name, hence the mapping.
        EXPECT_EQ(records[1].inserts, (Strings{c.text,
                                               std::string(c.javaClass) == "java/lang/InternalError"
                                                   ? "java.lang.InternalError"
                                                   : "java.lang.IllegalStateException",
                                               "left pending by the host"}));
        EXPECT_EQ(records[2].kind, ZelLogKind::Exit) << "destruction did not complete";
    }
    // Unregistered: the next request builds a working adapter.
    EXPECT_FALSE(zelJvmAdapter().btdExists(L"b"));
}

// A destroying thread that cannot reach the JVM: the error record, and destruction completes and
// unregisters the adapter.
TEST_F(JvmAdapterTest, DestructionOnAThreadThatCannotReachTheJvmWritesAnErrorRecordAndUnregisters) {
    ZelISRAdapterImpl* old = &adapter();
    {
        ZelCaptureSink sink(3);
        // The refusing JVM is in place only around the delete; the real one must be back before
        // zelJvmAdapter builds the next adapter below.
        ZelJVM::setJavaVM(zelRefusingJvm());
        delete old;
        ZelJVM::setJavaVM(zelTestJvm());
        const std::vector<ZelLogRecord> records = sink.recordsOf("ZelISRAdapterImpl::~ZelISRAdapterImpl");
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[1].kind, ZelLogKind::Error);
        EXPECT_EQ(records[1].messageNumber, ZelMessageNumbers::iCallFailure);
        // Two inserts, not the three of a pending Java exception: there is no Java class to name,
        // only the call and the reason it failed.
        ASSERT_EQ(records[1].inserts.size(), 2u);
        EXPECT_EQ(records[1].inserts[0], "Error Making JNI Call: DeleteGlobalRef");
        EXPECT_NE(records[1].inserts[1].find("GetEnv failed"), std::string::npos) << records[1].inserts[1];
        EXPECT_EQ(records[2].kind, ZelLogKind::Exit) << "destruction did not complete";
    }
    ZelCaptureSink sink(3);
    ZelISRAdapterImpl& created = zelJvmAdapter();
    EXPECT_NE(&created, nullptr);
    // Two records mean one construction, entry and exit. Comparing with the old pointer would
    // prove nothing, as the freed storage may be reused for the new adapter.
    EXPECT_EQ(sink.recordsOf("ZelISRAdapterImpl::ZelISRAdapterImpl").size(), 2u)
        << "no new adapter was built";
    EXPECT_FALSE(created.btdExists(L"b"));
}

}  // namespace
