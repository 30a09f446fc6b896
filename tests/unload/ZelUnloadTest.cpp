// Unloading the libraries, as a host does that loads a plugin of its own at run time (dlopen),
// uses the JVM-backed registry through it and unloads it again (dlclose). The libraries are not
// unloadable: the loader keeps them when the last handle goes, so that the thread-exit hook of
// a thread that used them still finds its code when the thread ends, and a load after an unload
// is the same library again, taking no further thread-specific key.
//
// The executable links neither library; it starts the JVM itself (with -Xcheck:jni and the
// reference registry on its class path), and its main thread is attached by that start.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <jni.h>
#include <pthread.h>

#include <cstdio>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ZelJvmLauncher.hpp"

#ifndef ZELISR_UNLOAD_PLUGIN
#error "ZELISR_UNLOAD_PLUGIN must name the plugin to load"
#endif

namespace {

JavaVM* gVm = nullptr;

// The loader's last error on this thread.
const char* loaderError() {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): glibc keeps the error state per thread
    return dlerror();
}

// A text this long is converted through the calling thread's kept buffer.
constexpr int kLongText = 200;

// The plugin, loaded for the life of the object.
class Plugin {
public:
    Plugin() : iHandle(dlopen(ZELISR_UNLOAD_PLUGIN, RTLD_NOW | RTLD_LOCAL)) {
        if (iHandle == nullptr) {
            ADD_FAILURE() << "dlopen: " << loaderError();
            return;
        }
        iRoundTrip = reinterpret_cast<int (*)(int)>(dlsym(iHandle, "zelUnloadPluginRoundTrip"));
        if (iRoundTrip == nullptr) ADD_FAILURE() << "dlsym: " << loaderError();
    }
    ~Plugin() { close(); }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // The plugin's round trip of a BTD with a content of this many characters: 0 when it passed.
    int roundTrip(int characters) const { return iRoundTrip == nullptr ? -1 : iRoundTrip(characters); }

    void close() {
        if (iHandle != nullptr && dlclose(iHandle) != 0) ADD_FAILURE() << "dlclose: " << loaderError();
        iHandle = nullptr;
        iRoundTrip = nullptr;
    }

private:
    void* iHandle;
    int (*iRoundTrip)(int) = nullptr;
};

// Whether a library of this file name is loaded in the process now.
bool isLoaded(const std::string& name) {
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

// The libraries the plugin brings in, by their file names.
std::vector<std::string> libraries() {
    std::vector<std::string> names;
    std::istringstream list(ZELISR_UNLOAD_LIBRARIES);
    for (std::string name; std::getline(list, name, ':');) names.push_back(name);
    return names;
}

// How many thread-specific keys the process can still create.
int freeThreadKeys() {
    std::vector<pthread_key_t> keys;
    pthread_key_t key{};
    while (pthread_key_create(&key, nullptr) == 0) keys.push_back(key);
    for (const pthread_key_t created : keys) pthread_key_delete(created);
    return static_cast<int>(keys.size());
}

// Threads that converted a long text through the library, one attached by the host and one that
// the library attached itself, are still running when the last handle goes; they end after it.
// Their exit hooks run then, in the library's code, which must still be there.
TEST(ZelUnloadTest, ThreadsThatUsedTheLibrariesEndAfterTheirUnload) {
    Plugin plugin;
    std::promise<void> unloaded;
    const std::shared_future<void> afterUnload = unloaded.get_future().share();
    std::promise<int> hostAttachedRan;
    std::promise<int> libraryAttachedRan;

    std::thread hostAttached([&] {
        JNIEnv* env = nullptr;
        JavaVMAttachArgs args{JNI_VERSION_1_6, const_cast<char*>("host-attached"), nullptr};
        if (gVm->AttachCurrentThread(reinterpret_cast<void**>(&env), &args) != JNI_OK) {
            hostAttachedRan.set_value(-1);
            return;
        }
        hostAttachedRan.set_value(plugin.roundTrip(kLongText));
        afterUnload.wait();
        gVm->DetachCurrentThread();
    });
    // One after the other: each round trip creates and destroys the process-wide adapter.
    EXPECT_EQ(hostAttachedRan.get_future().get(), 0);
    std::thread libraryAttached([&] {
        libraryAttachedRan.set_value(plugin.roundTrip(kLongText));
        afterUnload.wait();
    });
    EXPECT_EQ(libraryAttachedRan.get_future().get(), 0);

    plugin.close();
    EXPECT_FALSE(isLoaded(ZELISR_UNLOAD_PLUGIN)) << "the plugin itself was not unloaded";
    for (const std::string& library : libraries()) {
        EXPECT_TRUE(isLoaded(library)) << library << " was unloaded";
    }
    unloaded.set_value();
    hostAttached.join();
    libraryAttached.join();

    // Loaded again, the libraries work as before.
    Plugin again;
    EXPECT_EQ(again.roundTrip(kLongText), 0);
}

// Every load arms the exit hook of this (attached) thread; loading and unloading takes no
// thread-specific key beyond the first load's.
TEST(ZelUnloadTest, LoadingAndUnloadingTwoHundredTimesTakesNoThreadKey) {
    { EXPECT_EQ(Plugin().roundTrip(kLongText), 0); }
    const int before = freeThreadKeys();
    for (int load = 0; load < 200; ++load) {
        Plugin plugin;
        ASSERT_EQ(plugin.roundTrip(kLongText), 0) << "load " << load;
    }
    EXPECT_EQ(freeThreadKeys(), before);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const ZelStartedJvm started = zelStartJvm(ZELISR_TEST_CLASSPATH, {"-Xcheck:jni"});
    if (started.vm == nullptr) {
        std::fprintf(stderr, "%s\n", started.error.c_str());
        return 1;
    }
    gVm = started.vm;
    const int result = RUN_ALL_TESTS();
    std::fflush(stdout);
    return result;
}
