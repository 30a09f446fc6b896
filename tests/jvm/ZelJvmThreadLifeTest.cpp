// The JVM-backed registry on threads whose life other components of the process shape: a thread
// that another component detaches between two calls, and calls made from a thread's exit code
// (a host object with thread storage duration, a POSIX thread-specific value's destructor),
// before or after the bridge's own per-thread clean-up. Every call must work, touch no destroyed
// state (AddressSanitizer runs this suite too) and leave no Java thread behind.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <thread>
#include <vector>

#include "ZelJvmRegistrySupport.hpp"
#include "jni/ZelJVM.hpp"

namespace {

using zeljvm::JvmAdapterTest;

bool attached() {
    JNIEnv* env = nullptr;
    return zelTestJvm()->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_OK;
}

TEST_F(JvmAdapterTest, AThreadThatAnotherComponentDetachesIsAttachedAgainOnItsNextCall) {
    ZelISRAdapter& a = adapter();
    const int javaThreads = zelLiveJavaThreads();
    const std::size_t counted = ZelJVM::attachedThreadCount();
    std::string failure;
    std::thread worker([&] {
        try {
            ZelWstring uri, content;
            a.createBTD(L"detached", L"content", uri);  // attaches the thread
            for (int round = 0; round < 3; ++round) {
                // Another component's usual pair around its own Java work: the attach is a no-op,
                // the detach is real.
                JNIEnv* env = nullptr;
                if (zelTestJvm()->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK)
                    failure += "AttachCurrentThread failed\n";
                if (zelTestJvm()->DetachCurrentThread() != JNI_OK) failure += "DetachCurrentThread failed\n";
                if (attached()) failure += "still attached after the other component's detach\n";

                if (!a.btdExists(L"detached")) failure += "btdExists after the detach\n";
                a.getBTD(L"detached", content, uri);
                if (content != ZelWstring(L"content")) failure += "getBTD after the detach\n";
                if (!attached()) failure += "not attached again\n";
            }
        } catch (const std::exception& raised) {
            failure += std::string("raised: ") + raised.what();
        }
    });
    worker.join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(ZelJVM::attachedThreadCount(), counted);
    EXPECT_EQ(zelLiveJavaThreads(), javaThreads) << "a Java thread outlived its native thread";
}

// Lengths on both sides of each conversion buffer: the stack buffer (128 characters), the
// thread's kept buffer (16 Ki characters at two units each, 32 Ki units when measured first).
const std::vector<std::size_t> kLengths = {0,    1,     127,   128,   129,   256,   257,
                                           1000, 16383, 16384, 16385, 32768, 32769, 40000};

// A text of length characters, mostly ASCII with a character above U+FFFF every so often, so
// that both the plain and the surrogate paths of the conversions run.
ZelWstring textOf(std::size_t length, int thread) {
    std::wstring text;
    text.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        text += i % 97 == 5 ? static_cast<wchar_t>(0x1F4A9) : static_cast<wchar_t>(L'a' + (i + thread) % 26);
    }
    return ZelWstring(text.c_str());
}

// The calls a thread makes from its exit code; what went wrong goes to failures.
void farewellCalls(ZelISRAdapter& a, int thread, std::string& failures) {
    try {
        for (const std::size_t length : kLengths) {
            const ZelWstring name(
                ZelWstring::fromUtf8("exit-" + std::to_string(thread) + "-" + std::to_string(length)));
            const ZelWstring content = textOf(length, thread);
            ZelWstring uri, back;
            a.createBTD(name, content, uri);
            a.getBTD(name, back, uri);
            if (back != content) failures += "content of length " + std::to_string(length) + " changed\n";
            a.deleteBTD(name);
        }
    } catch (const std::exception& raised) {
        failures += std::string("raised: ") + raised.what() + "\n";
    }
}

enum class ExitCode { ThreadLocalObject, ThreadSpecificValue };

struct Farewell {
    ZelISRAdapter* iAdapter;
    int iThread;
    std::string* iFailures;
};

// A host object with thread storage duration that says goodbye from its destructor.
struct ThreadLocalFarewell {
    Farewell iFarewell{nullptr, 0, nullptr};
    ~ThreadLocalFarewell() {
        if (iFarewell.iAdapter != nullptr)
            farewellCalls(*iFarewell.iAdapter, iFarewell.iThread, *iFarewell.iFailures);
    }
};

extern "C" void farewellFromKey(void* value) {
    const auto* farewell = static_cast<const Farewell*>(value);
    farewellCalls(*farewell->iAdapter, farewell->iThread, *farewell->iFailures);
}

// A thread-specific value created after the bridge's own: glibc destroys values in creation order,
// so this destructor runs after the bridge's clean-up of the same thread.
pthread_key_t hostKey() {
    static const pthread_key_t key = [] {
        pthread_key_t made{};
        EXPECT_EQ(pthread_key_create(&made, &farewellFromKey), 0);
        return made;
    }();
    return key;
}

TEST_F(JvmAdapterTest, CallsFromThreadExitCodeUseNoDestroyedStateAndLeaveNoJavaThread) {
    constexpr int kThreadsPerCase = 24;
    ZelScript::record(false);
    ZelISRAdapter& a = adapter();
    // One native thread's call first, so that the bridge's per-thread clean-up exists before the
    // host's thread-specific value.
    std::thread([&] { a.btdExists(L"warm-up"); }).join();
    hostKey();

    const int javaThreads = zelLiveJavaThreads();
    const std::size_t counted = ZelJVM::attachedThreadCount();
    for (const ExitCode exitCode : {ExitCode::ThreadLocalObject, ExitCode::ThreadSpecificValue}) {
        for (const bool callsBefore : {false, true}) {
            SCOPED_TRACE(std::string(exitCode == ExitCode::ThreadLocalObject ? "thread-local object"
                                                                             : "thread-specific value") +
                         (callsBefore ? ", after calls of its own" : ", the thread's first call"));
            std::vector<std::string> failures(kThreadsPerCase);
            std::vector<Farewell> farewells(kThreadsPerCase);
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreadsPerCase; ++t) {
                farewells[t] = Farewell{&a, t, &failures[t]};
                threads.emplace_back([&, t] {
                    if (exitCode == ExitCode::ThreadLocalObject) {
                        // Constructed before the thread's first adapter call.
                        static thread_local ThreadLocalFarewell farewell;
                        farewell.iFarewell = farewells[t];
                    } else {
                        pthread_setspecific(hostKey(), &farewells[t]);
                    }
                    if (callsBefore) farewellCalls(a, t + 1000, failures[t]);
                });
            }
            for (std::thread& thread : threads) thread.join();
            for (int t = 0; t < kThreadsPerCase; ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
            EXPECT_EQ(ZelJVM::attachedThreadCount(), counted);
            EXPECT_EQ(zelLiveJavaThreads(), javaThreads) << "exited threads left Java threads behind";
        }
    }
}

}  // namespace
