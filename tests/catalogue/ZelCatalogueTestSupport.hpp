// Helpers of the catalogue tests, on top of the JVM harness: registry exceptions made through
// JNI, a known exception thrown by a real scripted registry call, a check of which catalogue
// entries were filled, and raisedBy (ZelRaisedBy.hpp) for catching a native exception.
//
// Every helper that calls Java checks for a Java exception right after the call, so that
// -Xcheck:jni has nothing to report, and turns an unexpected one into a test failure.
#pragma once

#include <gtest/gtest.h>
#include <jni.h>

#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ZelCaptureSink.hpp"
#include "ZelException.hpp"
#include "ZelLog.hpp"
#include "ZelRaisedBy.hpp"
#include "ZelTestJvm.hpp"
#include "ZelTestText.hpp"
#include "ZelWstring.hpp"
#include "jni/ZelJNI.hpp"
#include "jvm/ZelISRAdapterJniManager.hpp"

namespace zelcat {

constexpr const char* kRecoverable = "com/quarn/broker/plugin/RzRecoverableException";
constexpr const char* kScriptedRecoverable = "zelisr/script/ScriptedRecoverableException";
constexpr const char* kRz = "com/quarn/broker/plugin/RzException";
constexpr const char* kInitialise = "ZelISRAdapterJniManager::initialise";
constexpr const char* kCheck = "ZelISRAdapterJniManager::checkForKnownExceptions";
constexpr const char* kProcess = "ZelISRAdapterJniManager::processKnownException";

// new <classPath>(number, traceText, inserts) for RzException and its subclasses; a null
// traceText or inserts stays null.
inline jthrowable newRz(JNIEnv* env, const char* classPath, jlong number, const char* traceText,
                        jobjectArray inserts) {
    jclass type = zelFindClass(env, classPath);
    jmethodID init = env->GetMethodID(type, "<init>", "(JLjava/lang/String;[Ljava/lang/Object;)V");
    jstring text = traceText != nullptr ? zelJavaString(env, std::string(traceText)) : nullptr;
    jobject result = env->NewObject(type, init, number, text, inserts);
    zelNoJavaException(env, std::string("new ") + classPath);
    env->DeleteLocalRef(text);
    env->DeleteLocalRef(type);
    return static_cast<jthrowable>(result);
}

inline jthrowable newRuntime(JNIEnv* env, const char* message) {
    jclass type = zelFindClass(env, "java/lang/RuntimeException");
    jmethodID init = env->GetMethodID(type, "<init>", "(Ljava/lang/String;)V");
    jstring text = zelJavaString(env, std::string(message));
    jobject result = env->NewObject(type, init, text);
    zelNoJavaException(env, "new RuntimeException");
    env->DeleteLocalRef(text);
    env->DeleteLocalRef(type);
    return static_cast<jthrowable>(result);
}

inline void systemGc(JNIEnv* env) {
    jclass system = zelFindClass(env, "java/lang/System");
    env->CallStaticVoidMethod(system, env->GetStaticMethodID(system, "gc", "()V"));
    zelNoJavaException(env, "System.gc");
    env->DeleteLocalRef(system);
}

// Has the Java ISRAdapter.btdExists throw (per the rule just set) and returns what it threw,
// cleared. Only exceptions thrown by a scripted rule consult the RzException.* rules.
inline jthrowable thrownByBtdExists(JNIEnv* env) {
    jclass adapter = zelFindClass(env, "com/quarn/broker/isr/ISRAdapter");
    jmethodID getInstance =
        env->GetStaticMethodID(adapter, "getInstance", "()Lcom/quarn/broker/isr/ISRAdapter;");
    jobject instance = env->CallStaticObjectMethod(adapter, getInstance);
    if (!zelNoJavaException(env, "ISRAdapter.getInstance")) return nullptr;
    jmethodID btdExists = env->GetMethodID(adapter, "btdExists", "(Ljava/lang/String;)Z");
    jstring name = zelJavaString(env, std::string("any"));
    env->CallBooleanMethod(instance, btdExists, name);
    jthrowable thrown = env->ExceptionOccurred();
    env->ExceptionClear();
    env->DeleteLocalRef(name);
    env->DeleteLocalRef(instance);
    env->DeleteLocalRef(adapter);
    if (thrown == nullptr) ADD_FAILURE() << "the scripted btdExists did not throw";
    return thrown;
}

// A known exception thrown by a scripted registry call; with failingAccessor (an
// "RzException.*" key) that accessor of it throws a RuntimeException.
inline jthrowable scriptedKnown(JNIEnv* env, jlong number, const std::string& traceText,
                                const std::vector<jobject>& inserts, const char* failingAccessor = nullptr) {
    ZelScript::reset();
    ZelScript::failKnownObjects("ISRAdapter.btdExists", number, traceText, inserts);
    if (failingAccessor != nullptr) ZelScript::failRuntime(failingAccessor, std::string("accessor failed"));
    return thrownByBtdExists(env);
}

// ---- native side ----

using zeltest::utf8;

// A native exception caught with its details (ZelRaisedBy.hpp).
using zeltest::raisedBy;

// Every class reference and method identifier of the catalogue is set, except the given ones,
// which are null.
inline void expectFilledExcept(const ZelISRAdapterJniManager& catalogue,
                               const std::set<zel::JavaClass>& noClass,
                               const std::set<zel::JavaMethod>& noMethod) {
    for (std::size_t c = 0; c < zel::kJavaClassCount; ++c) {
        const auto javaClass = static_cast<zel::JavaClass>(c);
        SCOPED_TRACE(zel::javaClassPath(javaClass));
        EXPECT_EQ(catalogue.javaClass(javaClass) == nullptr, noClass.count(javaClass) == 1);
    }
    for (std::size_t m = 0; m < zel::kJavaMethodCount; ++m) {
        const auto method = static_cast<zel::JavaMethod>(m);
        const zel::JavaMethodEntry& entry = zel::javaMethodEntry(method);
        SCOPED_TRACE(std::string(zel::javaClassPath(entry.owner)) + "." + entry.name + entry.signature);
        EXPECT_EQ(catalogue.method(method) == nullptr, noMethod.count(method) == 1);
    }
}

// The records of function, each as "<kind>|insert|insert..." (trace ids left out).
inline std::vector<std::string> shapes(const std::vector<ZelLogRecord>& records) {
    std::vector<std::string> result;
    for (const ZelLogRecord& record : records) {
        std::string line = zelLogKindName(record.kind);
        for (const std::string& insert : record.inserts) line += "|" + insert;
        result.push_back(line);
    }
    return result;
}

// The catalogue's first creation on a class path that lacks an entry, with the verbose setting on
// and the sink installed: the lookup writes its entry record, the one debug record of the failure
// and its exit record, all of one call, and prints no confirmation. What it printed is echoed.
inline ZelISRAdapterJniManager* createWithFailedLookup(JNIEnv* env, ZelCaptureSink& sink,
                                                       const std::string& failureRecord) {
    ZelJNI::setVerbose(true);
    testing::internal::CaptureStdout();
    ZelISRAdapterJniManager* catalogue = ZelISRAdapterJniManager::isrAdapterJniManager();
    const std::string printed = testing::internal::GetCapturedStdout();
    ZelJNI::setVerbose(false);
    std::cout << printed << std::flush;

    EXPECT_NE(catalogue, nullptr);
    EXPECT_FALSE(env->ExceptionCheck());
    const std::vector<ZelLogRecord> records = sink.recordsOf(kInitialise);
    EXPECT_EQ(shapes(records), (std::vector<std::string>{"entry", "debug trace|" + failureRecord, "exit"}));
    for (const ZelLogRecord& record : records) EXPECT_EQ(record.traceId, records[0].traceId);
    EXPECT_EQ(printed.find("findClassesAndMethods OK"), std::string::npos);
    return catalogue;
}

// A later accessor call returns the same catalogue and runs no second lookup.
inline void expectNoSecondLookup(ZelCaptureSink& sink, const ZelISRAdapterJniManager* catalogue) {
    sink.clear();
    EXPECT_EQ(ZelISRAdapterJniManager::isrAdapterJniManager(), catalogue);
    EXPECT_TRUE(sink.recordsOf(kInitialise).empty());
}

}  // namespace zelcat
