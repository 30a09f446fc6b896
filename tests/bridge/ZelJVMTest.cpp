// ZelJVM: the environment of the calling thread, attaching native threads once as daemons and
// detaching them when they end.
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "ZelBridgeTestSupport.hpp"
#include "jni/ZelJVM.hpp"

namespace {

using zelbridge::BridgeTest;
using zelbridge::LocalFrame;
using zelbridge::onNewThread;

// Checks which JNIEnv a thread gets from ZelJVM::getEnvironment and how the count of attached
// threads rises and falls as native threads come and go. JavaThreadApi puts the same questions to
// java.lang.Thread, so that the JVM's own view stands beside ZelJVM's count. Tests read the count
// first and compare with that value, so threads attached earlier do not matter. The fall back to
// it is checked only once the native threads have ended, because detaching belongs to the end of a
// thread.
class JavaThreadApi {
public:
    explicit JavaThreadApi(JNIEnv* env) {
        jclass type = zelFindClass(env, "java/lang/Thread");
        iCurrentThread = env->GetStaticMethodID(type, "currentThread", "()Ljava/lang/Thread;");
        iIsDaemon = env->GetMethodID(type, "isDaemon", "()Z");
        iIsAlive = env->GetMethodID(type, "isAlive", "()Z");
        iGetName = env->GetMethodID(type, "getName", "()Ljava/lang/String;");
        // The local reference is valid only on the constructing thread, while the tests use this
        // object from native threads too, so the class is held by a global one.
        iType = static_cast<jclass>(env->NewGlobalRef(type));
        env->DeleteLocalRef(type);
        zelNoJavaException(env, "java.lang.Thread lookups");
    }
    // Asks for an environment here instead of keeping the constructor's, since a JNIEnv may be
    // used only on its own thread.
    ~JavaThreadApi() { zelTestEnv()->DeleteGlobalRef(iType); }

    // The env passed in decides which thread answers. The result is a local reference that the
    // caller deletes or leaves to its frame.
    jobject current(JNIEnv* env) const {
        jobject thread = env->CallStaticObjectMethod(iType, iCurrentThread);
        zelNoJavaException(env, "Thread.currentThread");
        return thread;
    }
    bool flag(JNIEnv* env, jobject thread, jmethodID method) const {
        const jboolean value = env->CallBooleanMethod(thread, method);
        zelNoJavaException(env, "Thread flag");
        return value == JNI_TRUE;
    }
    bool isDaemon(JNIEnv* env, jobject thread) const { return flag(env, thread, iIsDaemon); }
    bool isAlive(JNIEnv* env, jobject thread) const { return flag(env, thread, iIsAlive); }
    std::string name(JNIEnv* env, jobject thread) const {
        auto text = static_cast<jstring>(env->CallObjectMethod(thread, iGetName));
        zelNoJavaException(env, "Thread.getName");
        std::string result = zelUtf8(env, text);
        env->DeleteLocalRef(text);
        return result;
    }

private:
    jclass iType = nullptr;
    jmethodID iCurrentThread = nullptr;
    jmethodID iIsDaemon = nullptr;
    jmethodID iIsAlive = nullptr;
    jmethodID iGetName = nullptr;
};

using JVMTest = BridgeTest;

TEST_F(JVMTest, TheThreadThatCreatedTheJvmKeepsItsOwnEnvironmentAndIsNotCounted) {
    const std::size_t before = ZelJVM::attachedThreadCount();
    JNIEnv* own = nullptr;
    ASSERT_EQ(zelTestJvm()->GetEnv(reinterpret_cast<void**>(&own), JNI_VERSION_1_6), JNI_OK);
    EXPECT_EQ(ZelJVM::getEnvironment(), own);
    EXPECT_EQ(ZelJVM::getEnvironment(), own);
    EXPECT_EQ(ZelJVM::javaVM(), zelTestJvm());
    EXPECT_EQ(ZelJVM::attachedThreadCount(), before);
}

// A native thread calling in many times: attached once (one Java thread object throughout), as
// a daemon, and detached when it ends.
TEST_F(JVMTest, NativeThreadIsAttachedOnceAsDaemonAndDetachedAtItsEnd) {
    const JavaThreadApi api(iEnv);
    const std::size_t before = ZelJVM::attachedThreadCount();
    jobject javaThread = nullptr;  // global reference, outlives the native thread

    onNewThread([&] {
        JNIEnv* env = ZelJVM::getEnvironment();
        // A failed ASSERT leaves only the lambda; javaThread then stays null and the check after
        // the thread stops the test.
        ASSERT_NE(env, nullptr);
        EXPECT_EQ(ZelJVM::attachedThreadCount(), before + 1);
        LocalFrame frame(env, 16);
        jobject first = api.current(env);
        for (int i = 0; i < 200; ++i) {
            EXPECT_EQ(ZelJVM::getEnvironment(), env);
            jobject again = api.current(env);
            // Two local references to one object may differ as pointers, so identity is asked of
            // the JVM. Detaching and attaching again in between would show up as a different
            // Thread object.
            EXPECT_TRUE(env->IsSameObject(first, again));
            // The frame is made for 16 references and the loop creates 200, so each goes in its
            // own round.
            env->DeleteLocalRef(again);
        }
        EXPECT_EQ(ZelJVM::attachedThreadCount(), before + 1);
        EXPECT_TRUE(api.isDaemon(env, first));
        EXPECT_EQ(api.name(env, first), "zelisr-native");
        EXPECT_TRUE(api.isAlive(env, first));
        javaThread = env->NewGlobalRef(first);
    });

    EXPECT_EQ(ZelJVM::attachedThreadCount(), before);
    ASSERT_NE(javaThread, nullptr);
    // The global reference keeps the Thread object readable after its thread is gone. The JVM
    // counts an attached thread as alive until it detaches.
    EXPECT_FALSE(api.isAlive(iEnv, javaThread)) << "the native thread ended without being detached";
    iEnv->DeleteGlobalRef(javaThread);
}

TEST_F(JVMTest, ConcurrentNativeThreadsAreEachAttachedAndCounted) {
    constexpr std::size_t kThreads = 8;
    const std::size_t before = ZelJVM::attachedThreadCount();
    std::mutex lock;
    std::condition_variable changed;
    std::size_t attached = 0;
    bool release = false;
    std::vector<JNIEnv*> envs(kThreads, nullptr);

    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop goes on changing t. Each thread writes
        // only its own slot of envs, which are read after the joins.
        threads.emplace_back([&, t] {
            envs[t] = ZelJVM::getEnvironment();
            std::unique_lock<std::mutex> guard(lock);
            ++attached;
            changed.notify_all();
            // Holds all eight threads attached at the same time. If one could end early, the count
            // might never reach before + 8, and a later thread might be given the freed
            // environment's address.
            changed.wait(guard, [&] { return release; });
        });
    }
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return attached == kThreads; });
        EXPECT_EQ(ZelJVM::attachedThreadCount(), before + kThreads);
        release = true;
        changed.notify_all();
    }
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(ZelJVM::attachedThreadCount(), before);
    for (std::size_t a = 0; a < kThreads; ++a) {
        ASSERT_NE(envs[a], nullptr);
        // Only the pointer values are compared, since the environments ended with their threads:
        // 28 pairs for 8 threads.
        for (std::size_t b = a + 1; b < kThreads; ++b) EXPECT_NE(envs[a], envs[b]) << a << " and " << b;
    }
}

// With no JVM named, the one created in the process is found.
TEST_F(JVMTest, WithoutANamedJvmTheCreatedOneIsFound) {
    struct Restore {
        ~Restore() { ZelJVM::setJavaVM(zelTestJvm()); }
    } restore;
    ZelJVM::setJavaVM(nullptr);
    EXPECT_EQ(ZelJVM::javaVM(), zelTestJvm());
    const std::size_t before = ZelJVM::attachedThreadCount();
    onNewThread([&] {
        JNIEnv* env = ZelJVM::getEnvironment();
        JNIEnv* own = nullptr;
        ASSERT_EQ(zelTestJvm()->GetEnv(reinterpret_cast<void**>(&own), JNI_VERSION_1_6), JNI_OK);
        EXPECT_EQ(env, own);
        EXPECT_EQ(ZelJVM::attachedThreadCount(), before + 1);
    });
    EXPECT_EQ(ZelJVM::attachedThreadCount(), before);
}

// A thread attached by someone else is used as it is: not attached again, not detached.
TEST_F(JVMTest, ThreadAttachedByTheHostIsLeftToTheHost) {
    const std::size_t before = ZelJVM::attachedThreadCount();
    onNewThread([&] {
        JNIEnv* hostEnv = nullptr;
        ASSERT_EQ(zelTestJvm()->AttachCurrentThread(reinterpret_cast<void**>(&hostEnv), nullptr), JNI_OK);
        EXPECT_EQ(ZelJVM::getEnvironment(), hostEnv);
        EXPECT_EQ(ZelJVM::attachedThreadCount(), before);
        // From here hostEnv is no longer valid, so an environment remembered from the earlier call
        // would be wrong.
        ASSERT_EQ(zelTestJvm()->DetachCurrentThread(), JNI_OK);

        // Detached by the host: the next call attaches the thread itself.
        JNIEnv* env = ZelJVM::getEnvironment();
        JNIEnv* now = nullptr;
        ASSERT_EQ(zelTestJvm()->GetEnv(reinterpret_cast<void**>(&now), JNI_VERSION_1_6), JNI_OK);
        EXPECT_EQ(env, now);
        EXPECT_EQ(ZelJVM::attachedThreadCount(), before + 1);
    });
    // The second attachment was ZelJVM's own, so this one is undone at the thread's end.
    EXPECT_EQ(ZelJVM::attachedThreadCount(), before);
}

}  // namespace
