// The first creation of the JVM-backed adapter re-entered from Java. Creating the adapter runs
// Java code on the creating thread: the static initialiser of ISRAdapter (while the catalogue is
// looked up) and ISRAdapter.getInstance. Here both call back into native code that asks for the
// adapter and calls an operation on it. The creating thread gets the registered adapter back
// (an operation on it fails cleanly while it is incomplete); another thread waits until the
// adapter is complete. Its own executable: the catalogue must not exist before the test.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ZelCommonStartParameters.hpp"
#include "ZelException.hpp"
#include "ZelISRAdapter.hpp"
#include "ZelISRAdapterImpl.hpp"
#include "ZelMessageNumbers.hpp"
#include "ZelTestJvm.hpp"

namespace {

struct Callback {
    std::string key;
    ZelISRAdapter* adapter = nullptr;
    std::uint32_t operationFailure = 0;  // message number of the failed operation, 0 if it passed
    std::string operationInserts;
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
        try {
            seen.adapter->btdExists(L"b");
        } catch (const ZelException& failure) {
            seen.operationFailure = failure.details().messageNumber();
            for (const ZelWstring& insert : failure.details().inserts()) seen.operationInserts += insert.toUtf8() + "|";
        }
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
    for (const Callback& seen : callbacks) {
        SCOPED_TRACE(seen.key);
        EXPECT_EQ(seen.adapter, created) << "the creating thread did not get the registered adapter";
        // The adapter had no Java instance yet: the operation failed as a call failure.
        EXPECT_EQ(seen.operationFailure, ZelMessageNumbers::iCallFailure);
        EXPECT_EQ(seen.operationInserts,
                  "Error Making JNI Call: PolicyRespositoryManager_btdExists|"
                  "PolicyRespositoryManager_btdExists|java.lang.NullPointerException|"
                  "The Java adapter instance is not set: the adapter is being constructed|");
    }
    ZelScript::reset();
    EXPECT_FALSE(created->btdExists(L"b"));
    delete created;
}

}  // namespace
