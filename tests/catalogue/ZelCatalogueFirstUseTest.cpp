// The catalogue's creation. The catalogue exists once per process, so its first creation can be
// watched only once: the first tests of this file (listed first in the executable, so they run
// before any other test) make the first accessor calls: one that fails before the lookup, then
// eight native threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "ZelCaptureSink.hpp"
#include "ZelCatalogueTestSupport.hpp"
#include "ZelException.hpp"
#include "ZelMessageNumbers.hpp"
#include "ZelTestJvm.hpp"
#include "jni/ZelJNI.hpp"
#include "jni/ZelJVM.hpp"
#include "jni/ZelJniScope.hpp"
#include "jvm/ZelISRAdapterJniManager.hpp"

namespace {

constexpr const char* kConfirmation = "ZelISRAdapterJniManager::initialise : findClassesAndMethods OK\n";

std::size_t occurrences(const std::string& haystack, const std::string& needle) {
    std::size_t count = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
        ++count;
    return count;
}

// Calls the accessor from `threads` new native threads, released together; what each got.
std::vector<ZelISRAdapterJniManager*> accessorFromThreads(int threads) {
    std::vector<ZelISRAdapterJniManager*> seen(static_cast<std::size_t>(threads), nullptr);
    std::vector<std::string> failures(static_cast<std::size_t>(threads));
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i) {
        pool.emplace_back([&, i] {
            ready.fetch_add(1);
            while (!go.load()) std::this_thread::yield();
            try {
                seen[static_cast<std::size_t>(i)] = ZelISRAdapterJniManager::isrAdapterJniManager();
            } catch (const std::exception& failure) {
                failures[static_cast<std::size_t>(i)] = failure.what();
            } catch (...) {
                failures[static_cast<std::size_t>(i)] = "an exception of a foreign type";
            }
        });
    }
    while (ready.load() < threads) std::this_thread::yield();
    go.store(true);
    for (std::thread& thread : pool) thread.join();
    for (const std::string& failure : failures) EXPECT_EQ(failure, "");
    return seen;
}

// Runs call with standard output captured; echoes what it printed, so that a JNI warning that
// the JVM printed meanwhile still reaches the test's output.
template <typename Call>
std::string printedBy(Call&& call) {
    testing::internal::CaptureStdout();
    call();
    std::string printed = testing::internal::GetCapturedStdout();
    std::cout << printed << std::flush;
    return printed;
}

// A first accessor call that fails before the lookup (the bridge cannot set itself up: here the
// JVM refuses the thread) passes the failure on and publishes nothing. The next test then makes
// the first successful call, which finds the mutex free and builds the catalogue.
TEST(ZelCatalogueFirstUseTest, AFirstCallThatFailsBeforeTheLookupPublishesNothing) {
    ZelCaptureSink sink(3);
    ZelJVM::setJavaVM(zelRefusingJvm());
    bool raised = false;
    try {
        ZelISRAdapterJniManager::isrAdapterJniManager();
    } catch (const ZelFatalException& failure) {
        raised = true;
        EXPECT_EQ(failure.details().messageNumber(), ZelMessageNumbers::iNoJvm);
    }
    ZelJVM::setJavaVM(zelTestJvm());
    EXPECT_TRUE(raised) << "the accessor did not pass the setup failure on";
    EXPECT_TRUE(sink.recordsOf(zelcat::kInitialise).empty()) << "the lookup ran without a JVM";
}

TEST(ZelCatalogueFirstUseTest, ConcurrentFirstCallsCreateOneCatalogueAndLookUpOnce) {
    ZelCaptureSink sink(3);
    ZelJNI::setVerbose(true);
    std::vector<ZelISRAdapterJniManager*> seen;
    const std::string printed = printedBy([&] { seen = accessorFromThreads(8); });
    ZelJNI::setVerbose(false);

    ASSERT_NE(seen[0], nullptr);
    for (ZelISRAdapterJniManager* catalogue : seen) EXPECT_EQ(catalogue, seen[0]);

    // One lookup: one entry and one exit record, of the same call, and nothing between them.
    const std::vector<ZelLogRecord> records = sink.recordsOf(zelcat::kInitialise);
    EXPECT_EQ(zelcat::shapes(records), (std::vector<std::string>{"entry", "exit"}))
        << "no records: the catalogue existed before; this test must be the process's first";
    if (records.size() == 2) {
        EXPECT_NE(records[0].traceId, 0u);
        EXPECT_EQ(records[1].traceId, records[0].traceId);
    }
    EXPECT_EQ(occurrences(printed, kConfirmation), 1u) << "standard output was:\n" << printed;

    // The lookup ran on a native thread that has ended since; every entry is filled and usable
    // here. Each class reference is a global reference to the class of its path, and each method
    // identifier the one the JVM gives for the method's name, signature and kind.
    JNIEnv* env = zelTestEnv();
    zel::LocalFrame frame(env, 16);
    const ZelISRAdapterJniManager& catalogue = *seen[0];
    for (std::size_t c = 0; c < zel::kJavaClassCount; ++c) {
        const auto javaClass = static_cast<zel::JavaClass>(c);
        SCOPED_TRACE(zel::javaClassPath(javaClass));
        jclass held = catalogue.javaClass(javaClass);
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(env->GetObjectRefType(held), JNIGlobalRefType);
        jclass found = zelFindClass(env, zel::javaClassPath(javaClass));
        EXPECT_TRUE(env->IsSameObject(held, found));
        env->DeleteLocalRef(found);
    }
    for (std::size_t m = 0; m < zel::kJavaMethodCount; ++m) {
        const auto method = static_cast<zel::JavaMethod>(m);
        const zel::JavaMethodEntry& entry = zel::javaMethodEntry(method);
        SCOPED_TRACE(std::string(zel::javaClassPath(entry.owner)) + "." + entry.name + entry.signature);
        jclass owner = catalogue.javaClass(entry.owner);
        jmethodID expected = entry.isStatic ? env->GetStaticMethodID(owner, entry.name, entry.signature)
                                            : env->GetMethodID(owner, entry.name, entry.signature);
        zelNoJavaException(env, "method lookup");
        EXPECT_NE(catalogue.method(method), nullptr);
        EXPECT_EQ(catalogue.method(method), expected);
    }
}

TEST(ZelCatalogueFirstUseTest, LaterCallsReturnTheSameCatalogueWithoutLookup) {
    ZelISRAdapterJniManager* first = ZelISRAdapterJniManager::isrAdapterJniManager();
    ZelCaptureSink sink(4);
    ZelJNI::setVerbose(true);
    std::vector<ZelISRAdapterJniManager*> later;
    const std::string printed = printedBy([&] {
        later = accessorFromThreads(4);
        later.push_back(ZelISRAdapterJniManager::isrAdapterJniManager());
    });
    ZelJNI::setVerbose(false);

    for (ZelISRAdapterJniManager* catalogue : later) EXPECT_EQ(catalogue, first);
    EXPECT_TRUE(sink.recordsOf(zelcat::kInitialise).empty());
    EXPECT_EQ(occurrences(printed, kConfirmation), 0u);
}

}  // namespace
