// The JVM-backed registry on native threads: several at once, and one thread making thousands
// of calls and long listings. -Xcheck:jni reports any local reference that outlives its frame
// (the test run fails on that report).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ZelCaptureSink.hpp"
#include "ZelJvmRegistrySupport.hpp"

namespace {

using zeljvm::JvmAdapterTest;
using zeljvm::utf8;
using zeljvm::wide;

// Used where a listing may hold other threads' entries too, so neither its size nor its order can
// be checked.
bool contains(const std::vector<ZelWstring>& values, const ZelWstring& value) {
    for (const ZelWstring& candidate : values) {
        if (candidate == value) return true;
    }
    return false;
}

// One thread's round of mixed operations on names of its own; returns what went wrong.
std::string round(ZelISRAdapter& a, int thread, int iteration) {
    // Thread 3 in iteration 7 gets "3_7". The separator keeps thread 1, iteration 11 apart from
    // thread 11, iteration 1.
    const std::string tag = std::to_string(thread) + "_" + std::to_string(iteration);
    // The type depends on the thread alone. Each round deletes its policy, so the next round's
    // listing of this type again holds exactly one name.
    const ZelWstring type = wide("type" + std::to_string(thread));
    const ZelWstring name = wide("n" + tag);
    const ZelWstring policyDoc = wide("<p" + tag + "/>");
    const ZelWstring btdDoc = wide("c" + tag);
    std::string errors;
    // Failures are gathered as text, and the round goes on after one, so a single run shows each
    // step that went wrong.
    const auto expect = [&errors, &tag](bool ok, const char* what) {
        if (!ok) errors += tag + ": " + what + "\n";
    };

    ZelWstring uri, content, names;
    a.createPolicy(type, name, policyDoc, uri);
    expect(uri.toUtf8() == "/apiv1/policy/" + type.toUtf8() + "/" + name.toUtf8(), "policy uri");
    expect(a.policyExists(type, name), "policyExists");
    a.getPolicy(type, name, content, uri);
    expect(content == policyDoc, "policy content");
    const std::vector<ZelWstring> policyNames = a.getPolicyNames(type, names);
    // With a single policy, the text written to names is that name itself.
    expect(policyNames.size() == 1 && policyNames[0] == name && names == name, "getPolicyNames");
    a.deletePolicy(type, name);
    expect(!a.policyExists(type, name), "policy deleted");

    a.createBTD(name, btdDoc, uri);
    expect(uri.toUtf8() == "/apiv1/business/businesstransactions/" + name.toUtf8(), "BTD uri");
    // The variable still holds the policy document; emptying it means the check below sees only
    // what getBTD wrote.
    content = ZelWstring();
    a.getBTD(name, content, uri);
    expect(content == btdDoc, "BTD content");
    expect(a.btdExists(name), "btdExists");
    // BTDs have no type to narrow the listing, so those of other threads can appear here.
    expect(contains(a.getBTDNames(names), name), "getBTDNames");
    a.deleteBTD(name);
    expect(!a.btdExists(name), "BTD deleted");

    const ZelWstring nameSpace = wide("ns" + tag);
    a.createService(name, nameSpace, btdDoc);
    ZelISRService service(L"", L"", L"");
    // getService must run first, as it fills the service that the later operands read.
    expect(a.getService(name, service) && service.iNamespace == nameSpace && service.iDocument == btdDoc,
           "getService");
    expect(a.serviceExists(name, nameSpace), "serviceExists");
    a.deleteService(name);
    expect(!a.serviceExists(name, nameSpace), "service deleted");
    return errors;
}

TEST_F(JvmAdapterTest, EightNativeThreadsAtOnceEachGetTheirOwnResults) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 25;
    ZelScript::record(false);
    ZelISRAdapter& a = adapter();
    std::atomic<int> ready{0};
    // Each thread writes only its own element of a vector that never changes size, so no lock is
    // needed; the elements are read after the joins.
    std::vector<std::string> errors(kThreads);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread reports in and then spins until all eight have, so that their first
            // calls overlap instead of following thread start-up.
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            // An exception that left the thread's function would end the whole process, so it
            // becomes text here.
            try {
                for (int i = 0; i < kRounds; ++i) errors[t] += round(a, t, i);
            } catch (const std::exception& failure) {
                errors[t] += std::string("raised: ") + failure.what();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(errors[t], "") << "thread " << t;
}

// On one native thread: 2000 failing and 2000 succeeding calls, then 5000-element listings,
// leave the thread's local references as they were.
TEST_F(JvmAdapterTest, ManyCallsOnOneNativeThreadLeaveNoLocalReferences) {
    ZelISRAdapter& a = adapter();
    std::string failure;
    // JNI local references belong to a thread, so all calls and the closing checks run on this one
    // worker.
    std::thread worker([&] {
        try {
            ZelCaptureSink quiet(0);
            ZelScript::record(false);
            // One rule answers all 2000 calls; it stands until the reset below.
            ZelScript::failRuntime("ISRAdapter.btdExists", "x");
            int raised = 0;
            for (int i = 0; i < 2000; ++i) {
                try {
                    a.btdExists(L"b");
                } catch (const ZelRecoverableException&) {
                    // Only this type is counted. Another exception would leave the loop and, if a
                    // std::exception, be reported by the outer handler.
                    ++raised;
                }
            }
            if (raised != 2000) failure += "failing calls raised " + std::to_string(raised) + " times\n";

            // Drops the failing rule and empties the store, but also turns recording back on,
            // hence the next line. The BTD must be created after it.
            ZelScript::reset();
            ZelScript::record(false);
            ZelWstring uri;
            a.createBTD(L"b", L"c", uri);
            int found = 0;
            for (int i = 0; i < 2000; ++i) found += a.btdExists(L"b") ? 1 : 0;
            if (found != 2000) failure += "btdExists found " + std::to_string(found) + " times\n";

            std::vector<std::string> many;
            many.reserve(5000);
            for (int i = 0; i < 5000; ++i) many.push_back("e" + std::to_string(i));
            // The store holds just "b", so the long listings below can only come from these rules.
            // The one for getBTDs serves both getBTDNames and listBTDs.
            ZelScript::returnNames("ISRAdapter.getBTDs", zeljvm::optionals(many));
            ZelScript::returnNames("ISRAdapter.getPoliciesWithoutDoc", zeljvm::optionals(many));
            ZelScript::returnNames("ISRAdapter.getServicesWithoutDoc", zeljvm::optionals(many));
            ZelWstring names;
            const std::vector<ZelWstring> btdNames = a.getBTDNames(names);
            if (utf8(btdNames) != many) failure += "getBTDNames\n";
            std::vector<ZelWstring> uris;
            a.listBTDs(uris);
            // The size is tested first, so a short list is reported and never indexed at 4999.
            if (uris.size() != 5000 || uris[4999].toUtf8() != "/apiv1/business/businesstransactions/e4999") {
                failure += "listBTDs\n";
            }
            if (utf8(a.getPolicyNames(L"t", names)) != many) failure += "getPolicyNames\n";
            const std::vector<ZelISRService> services = a.getServices();
            if (services.size() != 5000 || services[4999].iNamespace.toUtf8() != "ns-e4999") {
                failure += "getServices\n";
            }

            // Fetched on the worker, since a JNIEnv is valid only on its own thread.
            JNIEnv* env = zelTestEnv();
            if (env->EnsureLocalCapacity(16) != JNI_OK) failure += "EnsureLocalCapacity failed\n";
            if (env->PushLocalFrame(16) != JNI_OK) {
                failure += "PushLocalFrame failed\n";
            } else {
                // Only a frame that was really pushed may be popped; otherwise the pop would hit
                // an outer frame.
                env->PopLocalFrame(nullptr);
            }
            // Comes last to catch an exception left by the adapter calls as well as the
            // OutOfMemoryError that either capacity request throws on failure.
            if (env->ExceptionCheck()) failure += "a Java exception is pending\n";
        } catch (const std::exception& raised) {
            failure += std::string("raised: ") + raised.what();
        }
    });
    worker.join();
    EXPECT_EQ(failure, "");
}

}  // namespace
