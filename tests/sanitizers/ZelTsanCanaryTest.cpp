// Under ThreadSanitizer, with tests/sanitizers/tsan.supp and the options of the tsan test preset:
// a data race in our own code is still reported when the racing threads spend their time in the
// JVM around it, loading classes (the JDK's module image, the jar) and calling the JVM-backed
// registry. The race here is deliberate: two native threads write gUnguarded with nothing
// ordering them. CTest passes this executable only on ThreadSanitizer's report of that race in
// this file; a suppression that hid races outside the JDK's own libraries (by a function, file or
// library of ours, or by libstdc++, where every native thread starts) fails it.
#include <gtest/gtest.h>
#include <jni.h>

#include <atomic>
#include <string>
#include <thread>

#include "ZelCommonStartParameters.hpp"
#include "ZelISRAdapter.hpp"
#include "ZelISRAdapterImpl.hpp"
#include "ZelTestJvm.hpp"
#include "ZelWstring.hpp"

namespace {

int gUnguarded = 0;

// Classes of the JDK that nothing else here loads: the first FindClass of each reads the module
// image on this thread.
constexpr const char* kClasses[][2] = {
    {"java/util/concurrent/Exchanger", "java/time/chrono/HijrahDate"},
    {"java/util/concurrent/Phaser", "java/time/chrono/ThaiBuddhistDate"},
};

// Both threads arrive here before either writes gUnguarded. Relaxed operations order nothing
// for ThreadSanitizer, and neither thread takes a lock between this and its write, so the two
// writes are unordered on every run: whatever locks the work before synchronized (the registry's,
// or the JVM's if they were tracked) cannot make the race go unseen.
void meet(std::atomic<int>& arrived) {
    arrived.fetch_add(1, std::memory_order_relaxed);
    while (arrived.load(std::memory_order_relaxed) < 2) std::this_thread::yield();
}

void work(ZelISRAdapter& adapter, int thread, std::atomic<int>& arrived) {
    JNIEnv* env = zelTestEnv();
    for (const char* path : kClasses[thread]) {
        jclass type = zelFindClass(env, path);
        if (type != nullptr) env->DeleteLocalRef(type);
    }
    const ZelWstring name = ZelWstring::fromUtf8("canary" + std::to_string(thread));
    ZelWstring uri;
    adapter.createBTD(name, L"content", uri);
    meet(arrived);
    ++gUnguarded;
    EXPECT_TRUE(adapter.btdExists(name));
    adapter.deleteBTD(name);
}

TEST(ZelTsanCanaryTest, ARaceOfOurOwnBetweenJvmCallsIsReported) {
    ZelScript::reset();
    ZelScript::record(false);
    ZelCommonStartParameters::containerInfo().setContainerKind(2);
    ZelISRAdapter* adapter = ZelISRAdapter::isrAdapter(L"broker");
    ASSERT_NE(dynamic_cast<ZelISRAdapterImpl*>(adapter), nullptr);
    std::atomic<int> arrived{0};
    std::thread first([adapter, &arrived] { work(*adapter, 0, arrived); });
    std::thread second([adapter, &arrived] { work(*adapter, 1, arrived); });
    first.join();
    second.join();
    // Reached only when ThreadSanitizer did not stop the process at the race (halt_on_error=1);
    // the run then fails on CTest's pass expression.
    EXPECT_EQ(gUnguarded, 2);
}

}  // namespace
