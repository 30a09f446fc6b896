#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <utility>

#include "ZelWstring.hpp"
#include "jni/ZelJNI.hpp"
#include "jni/ZelJVM.hpp"
#include "jni/ZelJniScope.hpp"
#include "jni/ZelJniText.hpp"

namespace {

// The class loader named by setISRClassLoader (a global reference), and the system class loader
// once it has been looked up. Guarded by gLoaderLock, which is never held while Java code runs.
std::mutex gLoaderLock;
struct Loaders {
    zel::GlobalRef<jobject> iNamed;
    zel::GlobalRef<jobject> iSystem;
};
// Kept for the process, never destroyed: released at exit, the references would be handed to a
// JVM that may be gone by then.
Loaders& loaders() {
    static Loaders* const held = new Loaders();
    return *held;
}
// ClassLoader.loadClass: a method of a bootstrap class, valid for the life of the JVM.
std::atomic<jmethodID> gLoadClass{nullptr};

// Clears a pending Java exception (printing it first in verbose mode); true when there was one.
bool clearException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    if (ZelJNI::verbose()) env->ExceptionDescribe();
    env->ExceptionClear();
    return true;
}

// ClassLoader.loadClass, looked up once.
jmethodID loadClassMethod(JNIEnv* env, jclass classLoaderClass) {
    jmethodID method = gLoadClass.load(std::memory_order_acquire);
    if (method != nullptr) return method;
    method = env->GetMethodID(classLoaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
    if (clearException(env)) return nullptr;
    gLoadClass.store(method, std::memory_order_release);
    return method;
}

// A local reference to the loader to use: the named one, else the system class loader (looked
// up now on first use). Null when neither can be had.
jobject currentLoader(JNIEnv* env, jclass classLoaderClass) {
    {
        std::lock_guard<std::mutex> lock(gLoaderLock);
        const Loaders& held = loaders();
        jobject loader = held.iNamed ? held.iNamed.get() : held.iSystem.get();
        if (loader != nullptr) return env->NewLocalRef(loader);
    }
    // getSystemClassLoader runs Java code: outside the lock.
    jmethodID getSystem =
        env->GetStaticMethodID(classLoaderClass, "getSystemClassLoader", "()Ljava/lang/ClassLoader;");
    if (clearException(env) || getSystem == nullptr) return nullptr;
    jobject system = env->CallStaticObjectMethod(classLoaderClass, getSystem);
    if (clearException(env) || system == nullptr) return nullptr;
    zel::GlobalRef<jobject> global(env, system);
    if (clearException(env) || !global) return system;
    jobject named = nullptr;
    {
        std::lock_guard<std::mutex> lock(gLoaderLock);
        Loaders& held = loaders();
        if (!held.iSystem) held.iSystem = std::move(global);
        // Named meanwhile: that one wins.
        if (held.iNamed) named = env->NewLocalRef(held.iNamed.get());
    }
    // NOLINTNEXTLINE(bugprone-use-after-move): a moved-from GlobalRef is empty, so reset is then a no-op
    global.reset(env);  // another thread was first
    if (named != nullptr) {
        env->DeleteLocalRef(system);
        return named;
    }
    return system;
}

// A class name (UTF-8, JNI path) as a Java string in the dotted form loadClass wants; null when
// it cannot be made, with nothing pending.
jstring binaryName(JNIEnv* env, const char* path) {
    std::string dotted(path);
    for (char& c : dotted) {
        if (c == '/') c = '.';
    }
    const ZelWstring wide = ZelWstring::fromUtf8(dotted);
    zel::JavaStringError error = zel::JavaStringError::None;
    jstring name = zel::toJavaString(env, wide.data(), wide.length(), error);
    clearException(env);
    return name;
}

// Loads one class through the loader, or FindClass when there is no loader. Null when it
// cannot be found; no exception is left pending.
jclass loadClass(JNIEnv* env, jobject loader, jmethodID loadClassId, const char* path) {
    if (loader == nullptr || loadClassId == nullptr) {
        jclass found = env->FindClass(path);
        if (clearException(env)) return nullptr;
        return found;
    }
    zel::LocalRef name(env, binaryName(env, path));
    if (name.get() == nullptr) return nullptr;
    jobject found = env->CallObjectMethod(loader, loadClassId, name.get());
    if (clearException(env)) return nullptr;
    return static_cast<jclass>(found);
}

}  // namespace

ZelJNI::Failure::Failure(std::int32_t kind, std::string className, std::string memberName)
    : iKind(kind), iClassName(std::move(className)), iMemberName(std::move(memberName)) {
    switch (iKind) {
        case Class:
            iWhat = "Java class not found: " + iClassName;
            break;
        case Method:
            iWhat = "Java method not found: " + iMemberName + " in class " + iClassName;
            break;
        case Field:
            iWhat = "Java field not found: " + iMemberName + " in class " + iClassName;
            break;
        default:
            iWhat = "Java lookup failed (kind " + std::to_string(iKind) + "): " + iClassName +
                    (iMemberName.empty() ? "" : " " + iMemberName);
    }
}

const char* ZelJNI::Failure::what() const noexcept {
    return iWhat.c_str();
}

void ZelJNI::findClassesAndMethodsUsingISRClassLoader(ClassInfo* table, JNIEnv* env) {
    if (table == nullptr) return;
    if (env == nullptr) {
        const ZelJVM::Environment environment;
        findClassesAndMethodsUsingISRClassLoader(table, environment.get());
        return;
    }

    // Cannot fail in a working JVM; should it, FindClass stands in for the loader.
    zel::LocalRef classLoaderClass(env, env->FindClass("java/lang/ClassLoader"));
    clearException(env);
    jmethodID loadClassId = nullptr;
    jobject loaderRef = nullptr;
    if (classLoaderClass.get() != nullptr) {
        const auto loaderClass = static_cast<jclass>(classLoaderClass.get());
        loadClassId = loadClassMethod(env, loaderClass);
        loaderRef = currentLoader(env, loaderClass);
    }
    zel::LocalRef loader(env, loaderRef);

    std::optional<Failure> first;
    for (ClassInfo* info = table; info->iClass != nullptr; ++info) {
        const char* className = info->iName != nullptr ? info->iName : "";
        zel::LocalRef found(env, loadClass(env, loader.get(), loadClassId, className));
        jclass global = nullptr;
        if (found.get() != nullptr) {
            global = static_cast<jclass>(newGlobalRef(env, found.get()));
            if (clearException(env)) global = nullptr;
        }
        if (global == nullptr) {
            if (!first) first.emplace(Failure::Class, className, "");
            continue;
        }
        *info->iClass = global;

        for (MethodInfo* method = info->iMethods; method != nullptr && method->iMethod != nullptr; ++method) {
            const char* name = method->iName != nullptr ? method->iName : "";
            const char* signature = method->iSignature != nullptr ? method->iSignature : "";
            jmethodID id = method->iStatic == 1 ? env->GetStaticMethodID(global, name, signature)
                                                : env->GetMethodID(global, name, signature);
            if (clearException(env) || id == nullptr) {
                if (!first) first.emplace(Failure::Method, className, name);
                continue;
            }
            *method->iMethod = id;
        }
    }
    if (first) throw Failure(*first);
}

void ZelJNI::setISRClassLoader(JNIEnv* env, jobject classLoader) {
    if (env == nullptr) {
        const ZelJVM::Environment environment;
        setISRClassLoader(environment.get(), classLoader);
        return;
    }
    zel::GlobalRef<jobject> loader;
    if (classLoader != nullptr) {
        loader = zel::GlobalRef<jobject>(env, classLoader);
        if (clearException(env)) loader.reset(env);
    }
    {
        std::lock_guard<std::mutex> lock(gLoaderLock);
        std::swap(loaders().iNamed, loader);
    }
    loader.reset(env);  // the loader named before
}
