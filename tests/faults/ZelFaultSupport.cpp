#include "ZelFaultSupport.hpp"

#include "ZelCommonStartParameters.hpp"
#include "ZelISRAdapterImpl.hpp"
#include "ZelJNI.hpp"

namespace zelfault {

ZelISRAdapter* jvmAdapter() {
    ZelCommonStartParameters::containerInfo().setContainerKind(2);
    ZelISRAdapter* adapter = ZelISRAdapter::isrAdapter(ZelWstring(L"broker"));
    if (dynamic_cast<ZelISRAdapterImpl*>(adapter) == nullptr) {
        ADD_FAILURE() << "isrAdapter did not hand out the JVM-backed adapter";
        return nullptr;
    }
    return adapter;
}

const char* faultName(Fault fault) {
    switch (fault) {
        case Fault::Known:
            return "known exception";
        case Fault::Runtime:
            return "RuntimeException";
        case Fault::Error:
            return "Error";
        case Fault::Null:
            return "null";
        case Fault::NullElement:
            return "null element";
    }
    return "?";
}

void inject(Fault fault, const std::string& key, int skip, int nullIndex) {
    switch (fault) {
        case Fault::Known:
            ZelScript::failKnown(key, kJavaNumber, "scripted trace", {"first", "second"});
            break;
        case Fault::Runtime:
            ZelScript::failRuntime(key, std::string("runtime failure"));
            break;
        case Fault::Error:
            ZelScript::failError(key, "error failure");
            break;
        case Fault::Null:
            ZelScript::returnNull(key);
            break;
        case Fault::NullElement:
            ZelScript::nullElement(key, nullIndex);
            break;
    }
    if (skip > 0) ZelScript::skip(key, skip);
}

Strings utf8(const std::vector<ZelWstring>& texts) {
    Strings result;
    for (const ZelWstring& text : texts) result.push_back(text.toUtf8());
    return result;
}

Strings ordinaryInserts(const std::string& label, const std::string& javaClass, const std::string& message) {
    return {"Error Making JNI Call: " + label, label, javaClass, message};
}

Expected expectedFor(Fault fault, const std::string& label) {
    switch (fault) {
        case Fault::Known:
            return {false, kJavaNumber,      {"first", "second"},
                    true,  "scripted trace", "scripted trace [first, second]"};
        case Fault::Runtime:
            return {false, kCallFailure,
                    ordinaryInserts(label, "java.lang.RuntimeException", "runtime failure")};
        case Fault::Error:
            return {true,
                    kFatalCallFailure,
                    {"Fatal Error Making JNI Call: " + label, label, "java.lang.Error", "error failure"}};
        case Fault::Null:
        case Fault::NullElement:
            return {false, kUnexpectedNull, {"Unexpected NULL returned from JNI Call in: " + label, label}};
    }
    return {};
}

void expectRaised(const Raised& raised, const Expected& expected, const std::string& function,
                  ZelTraceId traceId, const std::string& label) {
    const ZelExceptionDetails& details = raised.details;
    EXPECT_EQ(raised.fatal, expected.fatal);
    EXPECT_EQ(raised.itemType, expected.fatal ? 3 : 4);
    EXPECT_EQ(ZelLog::messageNumberText(details.messageNumber()), ZelLog::messageNumberText(expected.number));
    EXPECT_EQ(raised.inserts, expected.inserts);
    EXPECT_EQ(details.functionName(), function);
    EXPECT_EQ(details.sourceFile(), expected.file);
    EXPECT_EQ(details.logSource(), ZelLog::iDefaultLogSource);
    if (!expected.known) {
        EXPECT_EQ(details.traceId(), traceId);
        EXPECT_TRUE(details.nested().empty());
        return;
    }
    EXPECT_EQ(details.traceId(), 0u);
    if (expected.traceText) {
        EXPECT_EQ(details.traceText().toUtf8(), *expected.traceText);
    }
    ASSERT_EQ(details.nested().size(), 1u) << "the add-context item";
    const ZelException& nested = *details.nested()[0];
    EXPECT_NE(dynamic_cast<const ZelRecoverableException*>(&nested), nullptr);
    EXPECT_EQ(nested.itemType(), 4);
    EXPECT_EQ(ZelLog::messageNumberText(nested.details().messageNumber()),
              ZelLog::messageNumberText(kCallFailure));
    EXPECT_EQ(nested.details().traceId(), 0u);
    EXPECT_EQ(nested.details().functionName(), function);
    EXPECT_EQ(nested.details().sourceFile(), kRaiseFile);
    EXPECT_EQ(utf8(nested.details().inserts()), ordinaryInserts(label, kKnownClass, expected.javaMessage));
}

ZelTraceId traceIdOf(const std::vector<ZelLogRecord>& records, ZelLogKind kind, const std::string& function) {
    for (const ZelLogRecord& record : records) {
        if (record.kind == kind && record.function == function) return record.traceId;
    }
    return 0;
}

void expectAdapterStillWorks(ZelISRAdapter& adapter) {
    JNIEnv* env = zelTestEnv();
    EXPECT_FALSE(env->ExceptionCheck()) << "a Java exception was left pending";
    ZelScript::reset();
    EXPECT_EQ(jvmAdapter(), &adapter) << "the process-wide adapter changed";
    try {
        ZelWstring uri(L"before");
        adapter.createBTD(L"probe", L"<p/>", uri);
        EXPECT_EQ(uri.toUtf8(), "/apiv1/business/businesstransactions/probe");
        EXPECT_TRUE(adapter.btdExists(L"probe"));
        EXPECT_FALSE(adapter.btdExists(L"absent"));
    } catch (const std::exception& failure) {
        ADD_FAILURE() << "the adapter no longer works: " << failure.what();
    }
    EXPECT_FALSE(env->ExceptionCheck()) << "a Java exception was left pending";
    ZelScript::reset();
}

void FaultTest::SetUp() {
    ZelScript::reset();
    ZelJNI::setAddContext(true);
    iAdapter = jvmAdapter();
    ASSERT_NE(iAdapter, nullptr);
    ZelScript::clearCalls();
}

void FaultTest::TearDown() {
    ZelJNI::setAddContext(true);
    EXPECT_FALSE(zelTestEnv()->ExceptionCheck()) << "a Java exception was left pending";
    zelNoJavaException(zelTestEnv(), "the test");
    ZelScript::reset();
}

}  // namespace zelfault
