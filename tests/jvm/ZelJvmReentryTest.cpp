// The first creation of the JVM-backed adapter re-entered from Java. Creating the adapter runs
// Java code on the creating thread: the static initialiser of ISRAdapter (while the catalogue is
// looked up) and ISRAdapter.getInstance. Here both call back into native code that asks for the
// adapter and calls operations on it. The creating thread gets the registered adapter back (an
// operation on it fails cleanly while what it needs is incomplete, saying what is missing);
// another thread waits until the adapter is complete. Its own executable: the catalogue must
// not exist before the test.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ZelCommonStartParameters.hpp"
#include "ZelException.hpp"
#include "ZelISRAdapter.hpp"
#include "ZelISRAdapterImpl.hpp"
#include "ZelTestJvm.hpp"

namespace {

// What one operation did: "passed", or its message number and inserts.
template <typename Operation>
std::string outcomeOf(Operation&& operation) {
    try {
        operation();
        return "passed";
    } catch (const ZelException& failure) {
        std::ostringstream text;
        text << std::hex << failure.details().messageNumber() << ":";
        for (const ZelWstring& insert : failure.details().inserts()) text << insert.toUtf8() << "|";
        return text.str();
    }
}

struct Callback {
    std::string key;
    ZelISRAdapter* adapter = nullptr;
    std::string btdExists;        // needs the Java adapter instance first
    std::string createBTD;        // needs the BTDDocument class first
    std::string stopMessageFlow;  // needs MessageFlowProxy only, never the instance
};

TEST(ZelJvmReentryTest, CreationReenteredFromJavaGetsTheRegisteredAdapterAndOthersWait) {
    ZelCommonStartParameters::containerInfo().setContainerKind(2);
    ZelScript::reset();

    std::vector<Callback> callbacks;
    std::thread other;
    std::atomic<bool> otherDone{false};
    ZelISRAdapter* otherGot = nullptr;
    std::string otherFailure;
    const auto callback = [&](const std::string& key) {
        Callback seen;
        seen.key = key;
        seen.adapter = ZelISRAdapter::isrAdapter(L"broker");
        ZelWstring uri;
        seen.btdExists = outcomeOf([&] { seen.adapter->btdExists(L"b"); });
        seen.createBTD = outcomeOf([&] { seen.adapter->createBTD(L"b", L"c", uri); });
        seen.stopMessageFlow = outcomeOf([&] { seen.adapter->stopMessageFlow(L"1", L"2", L"3", L"4"); });
        callbacks.push_back(seen);
        if (key == "ISRAdapter.getInstance") {
            // Another thread asks meanwhile: it waits for the complete adapter.
            other = std::thread([&] {
                try {
                    otherGot = ZelISRAdapter::isrAdapter(L"broker");
                    otherGot->btdExists(L"b");
                } catch (const std::exception& failure) {
                    otherFailure = failure.what();
                }
                otherDone.store(true);
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (otherDone.load()) otherFailure += "the other thread did not wait for the creation";
        }
    };
    ZelScript::callNative("ISRAdapter.<clinit>", callback);
    ZelScript::callNative("ISRAdapter.getInstance", callback);

    ZelISRAdapter* created = ZelISRAdapter::isrAdapter(L"broker");
    ASSERT_NE(dynamic_cast<ZelISRAdapterImpl*>(created), nullptr);
    ASSERT_TRUE(other.joinable());
    other.join();
    EXPECT_EQ(otherFailure, "");
    EXPECT_EQ(otherGot, created);

    ASSERT_EQ(callbacks.size(), 2u);
    EXPECT_EQ(callbacks[0].key, "ISRAdapter.<clinit>");
    EXPECT_EQ(callbacks[1].key, "ISRAdapter.getInstance");
    const std::string noInstance =
        "java.lang.NullPointerException|"
        "The Java adapter instance is not set: the adapter is being constructed|";
    for (const Callback& seen : callbacks) {
        SCOPED_TRACE(seen.key);
        EXPECT_EQ(seen.adapter, created) << "the creating thread did not get the registered adapter";
        // The adapter had no Java instance yet: an operation that calls it failed as a call failure.
        EXPECT_EQ(seen.btdExists,
                  "c0000e75:Error Making JNI Call: PolicyRespositoryManager_btdExists|"
                  "PolicyRespositoryManager_btdExists|" +
                      noInstance);
    }
    // From the static initialiser, while the catalogue is looked up: an entry that the lookup has
    // not reached yet fails the operation, saying so.
    EXPECT_EQ(
        callbacks[0].createBTD,
        "c0000e75:Error Making JNI Call: NewObject|NewObject|java.lang.IllegalStateException|"
        "The catalogue is being built on this thread: com/quarn/broker/isr/BTDDocument is not filled yet|");
    EXPECT_EQ(
        callbacks[0].stopMessageFlow,
        "c0000e75:Error Making JNI Call: MessageFlowProxy_stopMessageFlow|MessageFlowProxy_stopMessageFlow|"
        "java.lang.IllegalStateException|The catalogue is being built on this thread: "
        "com/quarn/broker/config/proxy/MessageFlowProxy is not filled yet|");
    // From getInstance, with the catalogue complete: the BTD is built, its Java call needs the
    // instance; stopMessageFlow never uses the instance and goes through.
    EXPECT_EQ(callbacks[1].createBTD,
              "c0000e75:Error Making JNI Call: method_com_quarn_broker_isr_ISRAdapter_createBTD|"
              "method_com_quarn_broker_isr_ISRAdapter_createBTD|" +
                  noInstance);
    EXPECT_EQ(callbacks[1].stopMessageFlow, "passed");
    ZelScript::reset();
    EXPECT_FALSE(created->btdExists(L"b"));
    delete created;
}

}  // namespace
