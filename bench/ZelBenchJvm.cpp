// The JVM-backed registry against bare JNI. One JVM runs in this process (zelStartJvm), with the
// reference registry on its class path. The adapter is the process-wide one
// (ZelISRAdapter::isrAdapter() with container kind 2); the baseline ("bare") makes the same Java
// calls on the same Java registry with method identifiers cached once, a plain ExceptionCheck
// after each call and the same UTF-16 string copies, and nothing else.
//
//   zelisr_bench_jvm [--jvm=PATH] [benchmark flags]   the benchmarks
//   zelisr_bench_jvm [--jvm=PATH] --memory-probe N    memory of each listing over N records, as JSON lines
// --jvm names the JVM (its library or its Java home; default: JAVA_HOME, else the JDK of the
// build); the JSON context says which library ran ("jvm_library").
#include <benchmark/benchmark.h>
#include <jni.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ZelBenchAlloc.hpp"
#include "ZelBenchCommon.hpp"
#include "ZelCommonStartParameters.hpp"
#include "ZelISRAdapter.hpp"
#include "ZelJvmLauncher.hpp"
#include "ZelLog.hpp"
#include "ZelWstring.hpp"
#include "jni/ZelJVM.hpp"
#include "jni/ZelJniManager.hpp"
#include "jni/ZelJniReturn.hpp"

namespace {

// Set once by startJvm, before bareEnv is first called; BareThread attaches and detaches threads
// through it.
JavaVM* gVm = nullptr;
ZelISRAdapter* gAdapter = nullptr;

// ---- the JVM --------------------------------------------------------------------------------

JNIEnv* startJvm(const std::vector<std::string>& options, const std::string& jvm, std::string& library) {
    const ZelStartedJvm started = zelStartJvm(ZELISR_BENCH_CLASSPATH, options, {}, jvm);
    if (started.vm == nullptr) {
        std::fprintf(stderr, "zelisr_bench_jvm: %s\n", started.error.c_str());
        std::exit(2);  // NOLINT(concurrency-mt-unsafe): no JVM, no other thread has started
    }
    gVm = started.vm;
    library = started.library;
    return started.env;
}

// The value of --jvm=PATH, taken out of the arguments; empty when not given.
std::string takeJvm(int& argc, char** argv) {
    // The arguments that stay are moved down over the removed one in their old order: with {prog,
    // --jvm=/x, --memory-probe, 5}, argc goes from 4 to 3 and /x is returned. sizeof counts the
    // terminating zero, hence the minus 1, which leaves the 6 characters of the flag. If the flag
    // is given twice, the last one wins.
    static const char kFlag[] = "--jvm=";
    std::string jvm;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kFlag, sizeof kFlag - 1) == 0) {
            jvm = argv[i] + sizeof kFlag - 1;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return jvm;
}

// ---- the baseline: bare JNI ---------------------------------------------------------------

[[noreturn]] void javaFailed(JNIEnv* env, const char* what) {
    // Prints the pending Java exception with its stack trace, and nothing when none is pending.
    // The process then aborts, so callers need no error path: a Java failure ends the run instead
    // of distorting a measurement.
    env->ExceptionDescribe();
    std::fprintf(stderr, "zelisr_bench_jvm: Java call failed: %s\n", what);
    std::abort();
}

// Belongs after a Java call, before its result is used or another call is made: with an exception
// pending, the result is undefined and most JNI functions may not be called.
inline void check(JNIEnv* env, const char* what) {
    if (env->ExceptionCheck()) javaFailed(env, what);
}

// Passes a reference through unless it is null, so that it can wrap a JNI call inside an
// expression. Lookups such as FindClass and GetMethodID return null with an exception pending,
// which javaFailed then prints.
template <typename T>
inline T required(JNIEnv* env, T object, const char* what) {
    if (object == nullptr) javaFailed(env, what);
    return object;
}

// The calling thread's environment, cached per thread. A thread that the benchmark library
// started is attached once, as a daemon, and detached when it ends.
class BareThread {
public:
    // GetEnv succeeds on a thread that the JVM already knows, such as the one that started it.
    // iAttached then stays false and the destructor leaves that thread attached; only an
    // attachment made here is undone here.
    BareThread() {
        if (gVm->GetEnv(reinterpret_cast<void**>(&iEnv), JNI_VERSION_1_8) != JNI_OK) {
            if (gVm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&iEnv), nullptr) != JNI_OK)
                std::abort();
            iAttached = true;
        }
    }
    ~BareThread() {
        if (iAttached) gVm->DetachCurrentThread();
    }
    BareThread(const BareThread&) = delete;
    BareThread& operator=(const BareThread&) = delete;
    JNIEnv* env() const noexcept { return iEnv; }

private:
    JNIEnv* iEnv = nullptr;
    bool iAttached = false;
};

inline JNIEnv* bareEnv() {
    // Built on a thread's first call and destroyed when the thread ends; later calls only read the
    // cached pointer. gVm must be set before.
    thread_local BareThread thread;
    return thread.env();
}

// Classes (global references) and method identifiers, resolved once.
struct BareCatalogue {
    // A global reference to the registry object that getInstance returned. It also keeps that
    // object's class loaded, and the method identifiers below stay valid only as long as their
    // classes are loaded.
    jobject adapter;
    // Global, because a local reference works only in the thread that made it, and the benchmarks
    // build Java objects on several threads.
    jclass policyClass, btdClass, serviceClass;
    jmethodID createPolicy, getPolicy, deletePolicy, getPoliciesWithoutDoc, getPolicyNames;
    jmethodID createBTD, deleteBTD, getBTD, getBTDs, btdExists;
    jmethodID createService, deleteService, getServicesWithoutDoc;
    jmethodID policyInit, policyGetName, policyGetUri, policyGetDocument;
    jmethodID btdInit, btdGetName, btdGetUri, btdGetContent;
    jmethodID serviceInit, serviceGetName, serviceGetNamespace;
    jclass systemClass;
    jmethodID gc;
};
// Filled by resolveBare on the main thread before the benchmarks start and only read afterwards,
// so threads share it without a lock.
BareCatalogue gBare;

void resolveBare(JNIEnv* env) {
    // Returns a global reference owned by the caller. The local one is dropped at once, since the
    // main thread does not return to Java, which would otherwise free it.
    auto findClass = [env](const char* path) {
        jclass local = required(env, env->FindClass(path), path);
        auto global = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
        return global;
    };
    // The signature must match the Java declaration exactly, return type included; a mismatch ends
    // the run here instead of in a benchmark.
    auto method = [env](jclass type, const char* name, const char* signature) {
        return required(env, env->GetMethodID(type, name, signature), name);
    };
    jclass adapterClass = findClass("com/quarn/broker/isr/ISRAdapter");
    gBare.policyClass = findClass("com/quarn/broker/isr/ISRPolicy");
    gBare.btdClass = findClass("com/quarn/broker/isr/BTDDocument");
    gBare.serviceClass = findClass("com/quarn/broker/isr/ISRService");

    jmethodID getInstance = required(
        env, env->GetStaticMethodID(adapterClass, "getInstance", "()Lcom/quarn/broker/isr/ISRAdapter;"),
        "getInstance");
    jobject instance = env->CallStaticObjectMethod(adapterClass, getInstance);
    check(env, "getInstance");
    gBare.adapter = env->NewGlobalRef(required(env, instance, "getInstance"));
    env->DeleteLocalRef(instance);

    const char* policyArg = "(Lcom/quarn/broker/isr/ISRPolicy;)V";
    const char* btdArg = "(Lcom/quarn/broker/isr/BTDDocument;)V";
    const char* text = "()Ljava/lang/String;";
    gBare.createPolicy = method(adapterClass, "createPolicy", policyArg);
    // getPolicy, like getBTD, returns void: the registry fills in the object it is given, and the
    // caller then reads it with the getters.
    gBare.getPolicy = method(adapterClass, "getPolicy", policyArg);
    gBare.deletePolicy = method(adapterClass, "deletePolicy", policyArg);
    gBare.getPoliciesWithoutDoc = method(adapterClass, "getPoliciesWithoutDoc",
                                         "(Ljava/lang/String;)[Lcom/quarn/broker/isr/ISRPolicy;");
    gBare.getPolicyNames = method(adapterClass, "getPolicyNames", "(Ljava/lang/String;)Ljava/lang/String;");
    gBare.createBTD = method(adapterClass, "createBTD", btdArg);
    gBare.deleteBTD = method(adapterClass, "deleteBTD", "(Ljava/lang/String;)V");
    gBare.getBTD = method(adapterClass, "getBTD", btdArg);
    gBare.getBTDs = method(adapterClass, "getBTDs", "()[Lcom/quarn/broker/isr/BTDDocument;");
    gBare.btdExists = method(adapterClass, "btdExists", "(Ljava/lang/String;)Z");
    gBare.createService = method(adapterClass, "createService", "(Lcom/quarn/broker/isr/ISRService;)V");
    gBare.deleteService = method(adapterClass, "deleteService", "(Ljava/lang/String;)V");
    gBare.getServicesWithoutDoc =
        method(adapterClass, "getServicesWithoutDoc", "()[Lcom/quarn/broker/isr/ISRService;");
    gBare.policyInit =
        method(gBare.policyClass, "<init>", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
    gBare.policyGetName = method(gBare.policyClass, "getName", text);
    gBare.policyGetUri = method(gBare.policyClass, "getUri", text);
    gBare.policyGetDocument = method(gBare.policyClass, "getDocument", text);
    gBare.btdInit = method(gBare.btdClass, "<init>", "(Ljava/lang/String;Ljava/lang/String;)V");
    gBare.btdGetName = method(gBare.btdClass, "getName", text);
    gBare.btdGetUri = method(gBare.btdClass, "getUri", text);
    gBare.btdGetContent = method(gBare.btdClass, "getContent", text);
    gBare.serviceInit =
        method(gBare.serviceClass, "<init>", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
    gBare.serviceGetName = method(gBare.serviceClass, "getName", text);
    gBare.serviceGetNamespace = method(gBare.serviceClass, "getNamespace", text);
    gBare.systemClass = findClass("java/lang/System");
    gBare.gc = required(env, env->GetStaticMethodID(gBare.systemClass, "gc", "()V"), "gc");
    // A global reference, as findClass gives them: DeleteLocalRef would free a handle that is not
    // a local one (HotSpot 25 crashes on it later; 17 let it pass).
    env->DeleteGlobalRef(adapterClass);
}

// The calling thread's UTF-16 buffer, grown on demand and kept.
jchar* utf16Buffer(std::size_t units) {
    // The pointer is valid until the same thread's next call, which may resize the vector. That is
    // enough for toJava and toNative, because NewString and GetStringRegion copy. The buffer does
    // not shrink, so repeated calls with the same text cause no further allocation in it.
    thread_local std::vector<jchar> buffer;
    if (buffer.size() < units) buffer.resize(units);
    return buffer.data();
}

// wchar_t is UTF-32 here: characters above U+FFFF become surrogate pairs on the way to Java and
// are paired again on the way back.
jstring toJava(JNIEnv* env, const std::wstring& text) {
    // Two units per character is the worst case. The extra one keeps the buffer from being empty,
    // so NewString gets a valid pointer even for an empty text.
    jchar* const start = utf16Buffer(text.size() * 2 + 1);
    jchar* out = start;
    for (const wchar_t unit : text) {
        // NOLINTNEXTLINE(bugprone-signed-char-misuse): wchar_t is a 32-bit code unit, not a char
        auto code = static_cast<std::uint32_t>(unit);
        // For U+1F600: 0x1F600 - 0x10000 = 0xF600; the upper ten bits, 0x3D, give 0xD83D and the
        // lower ten, 0x200, give 0xDE00. Smaller values, lone surrogates included, are copied as
        // they are.
        if (code >= 0x10000) {
            code -= 0x10000;
            *out++ = static_cast<jchar>(0xD800 + (code >> 10));
            *out++ = static_cast<jchar>(0xDC00 + (code & 0x3FF));
        } else {
            *out++ = static_cast<jchar>(code);
        }
    }
    jstring result = env->NewString(start, static_cast<jsize>(out - start));
    check(env, "NewString");
    return result;
}

void toNative(JNIEnv* env, jstring text, std::wstring& out) {
    const jsize length = env->GetStringLength(text);
    jchar* const in = utf16Buffer(static_cast<std::size_t>(length) + 1);
    env->GetStringRegion(text, 0, length, in);
    // The UTF-16 length is the upper limit, as a pair turns into one character; the last line cuts
    // the string to what was written. Neither step gives up capacity, so a caller that reuses out
    // allocates only when a longer text arrives.
    out.resize(static_cast<std::size_t>(length));
    wchar_t* const begin = out.data();
    wchar_t* target = begin;
    for (jsize i = 0; i < length; ++i) {
        std::uint32_t code = in[i];
        // Unsigned subtraction wraps, so one comparison tests both ends of a range: 0xD7FF -
        // 0xD800 becomes a huge number and fails. The length test keeps a high surrogate at the
        // end from being paired with a stale unit behind the text. An unpaired surrogate is kept
        // as it stands.
        if (code - 0xD800u < 0x400u && i + 1 < length &&
            static_cast<std::uint32_t>(in[i + 1]) - 0xDC00u < 0x400u) {
            // 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The ++i consumes
            // the low surrogate.
            code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<std::uint32_t>(in[++i]) - 0xDC00);
        }
        *target++ = static_cast<wchar_t>(code);
    }
    out.resize(static_cast<std::size_t>(target - begin));
}

namespace bare {

bool btdExists(const std::wstring& name) {
    JNIEnv* env = bareEnv();
    jstring n = toJava(env, name);
    const jboolean exists = env->CallBooleanMethod(gBare.adapter, gBare.btdExists, n);
    check(env, "btdExists");
    // These threads stay in native code, so Java does not free local references for them; in a
    // loop of many thousand calls, each reference left behind would add up.
    env->DeleteLocalRef(n);
    return exists != JNI_FALSE;
}

// The registry is given a document object and the URI is read from that same object after the
// call, so the order of the two calls matters. uri is overwritten.
void createBTD(const std::wstring& name, const std::wstring& content, std::wstring& uri) {
    JNIEnv* env = bareEnv();
    jstring n = toJava(env, name);
    jstring c = toJava(env, content);
    jobject document = required(env, env->NewObject(gBare.btdClass, gBare.btdInit, n, c), "BTDDocument");
    check(env, "BTDDocument");
    env->CallVoidMethod(gBare.adapter, gBare.createBTD, document);
    check(env, "createBTD");
    auto u = static_cast<jstring>(env->CallObjectMethod(document, gBare.btdGetUri));
    check(env, "getUri");
    toNative(env, required(env, u, "getUri"), uri);
    env->DeleteLocalRef(u);
    env->DeleteLocalRef(document);
    env->DeleteLocalRef(c);
    env->DeleteLocalRef(n);
}

void deleteBTD(const std::wstring& name) {
    JNIEnv* env = bareEnv();
    jstring n = toJava(env, name);
    env->CallVoidMethod(gBare.adapter, gBare.deleteBTD, n);
    check(env, "deleteBTD");
    env->DeleteLocalRef(n);
}

// content is both input and output: its old value goes into the new document, and the text that
// the registry leaves there replaces it. In a loop, each call therefore sends the content that the
// one before fetched.
void getBTD(const std::wstring& name, std::wstring& content, std::wstring& uri) {
    JNIEnv* env = bareEnv();
    jstring n = toJava(env, name);
    jstring c = toJava(env, content);
    jobject document = env->NewObject(gBare.btdClass, gBare.btdInit, n, c);
    check(env, "BTDDocument");
    env->CallVoidMethod(gBare.adapter, gBare.getBTD, required(env, document, "BTDDocument"));
    check(env, "getBTD");
    auto u = static_cast<jstring>(env->CallObjectMethod(document, gBare.btdGetUri));
    check(env, "getUri");
    toNative(env, required(env, u, "getUri"), uri);
    auto text = static_cast<jstring>(env->CallObjectMethod(document, gBare.btdGetContent));
    check(env, "getContent");
    toNative(env, required(env, text, "getContent"), content);
    env->DeleteLocalRef(text);
    env->DeleteLocalRef(u);
    env->DeleteLocalRef(document);
    env->DeleteLocalRef(c);
    env->DeleteLocalRef(n);
}

// Gives the caller a local reference to delete; the three strings stay the caller's to delete as
// well.
jobject newPolicy(JNIEnv* env, jstring t, jstring n, jstring c) {
    jobject policy = env->NewObject(gBare.policyClass, gBare.policyInit, t, n, c);
    check(env, "ISRPolicy");
    return required(env, policy, "ISRPolicy");
}

void createPolicy(const std::wstring& type, const std::wstring& name, const std::wstring& content) {
    JNIEnv* env = bareEnv();
    jstring t = toJava(env, type);
    jstring n = toJava(env, name);
    jstring c = toJava(env, content);
    jobject policy = newPolicy(env, t, n, c);
    env->CallVoidMethod(gBare.adapter, gBare.createPolicy, policy);
    check(env, "createPolicy");
    env->DeleteLocalRef(policy);
    env->DeleteLocalRef(c);
    env->DeleteLocalRef(n);
    env->DeleteLocalRef(t);
}

void deletePolicy(const std::wstring& type, const std::wstring& name) {
    JNIEnv* env = bareEnv();
    jstring t = toJava(env, type);
    jstring n = toJava(env, name);
    // Deletion is asked for with a policy object, whose constructor wants three strings, so an
    // empty document fills the third place.
    jstring c = toJava(env, std::wstring());
    jobject policy = newPolicy(env, t, n, c);
    env->CallVoidMethod(gBare.adapter, gBare.deletePolicy, policy);
    check(env, "deletePolicy");
    env->DeleteLocalRef(policy);
    env->DeleteLocalRef(c);
    env->DeleteLocalRef(n);
    env->DeleteLocalRef(t);
}

// Works like getBTD, with the type as an additional key: content is sent, then replaced by the
// document read back, and uri is overwritten.
void getPolicy(const std::wstring& type, const std::wstring& name, std::wstring& content, std::wstring& uri) {
    JNIEnv* env = bareEnv();
    jstring t = toJava(env, type);
    jstring n = toJava(env, name);
    jstring c = toJava(env, content);
    jobject policy = newPolicy(env, t, n, c);
    env->CallVoidMethod(gBare.adapter, gBare.getPolicy, policy);
    check(env, "getPolicy");
    auto u = static_cast<jstring>(env->CallObjectMethod(policy, gBare.policyGetUri));
    check(env, "getUri");
    toNative(env, required(env, u, "getUri"), uri);
    auto document = static_cast<jstring>(env->CallObjectMethod(policy, gBare.policyGetDocument));
    check(env, "getDocument");
    toNative(env, required(env, document, "getDocument"), content);
    env->DeleteLocalRef(document);
    env->DeleteLocalRef(u);
    env->DeleteLocalRef(policy);
    env->DeleteLocalRef(c);
    env->DeleteLocalRef(n);
    env->DeleteLocalRef(t);
}

void createService(const std::wstring& name, const std::wstring& nameSpace, const std::wstring& document) {
    JNIEnv* env = bareEnv();
    jstring n = toJava(env, name);
    jstring s = toJava(env, nameSpace);
    jstring d = toJava(env, document);
    jobject service = env->NewObject(gBare.serviceClass, gBare.serviceInit, n, s, d);
    check(env, "ISRService");
    env->CallVoidMethod(gBare.adapter, gBare.createService, required(env, service, "ISRService"));
    check(env, "createService");
    env->DeleteLocalRef(service);
    env->DeleteLocalRef(d);
    env->DeleteLocalRef(s);
    env->DeleteLocalRef(n);
}

void deleteService(const std::wstring& name) {
    JNIEnv* env = bareEnv();
    jstring n = toJava(env, name);
    env->CallVoidMethod(gBare.adapter, gBare.deleteService, n);
    check(env, "deleteService");
    env->DeleteLocalRef(n);
}

// A full collection, so that a listing starts without the garbage of the one before.
void collectGarbage() {
    JNIEnv* env = bareEnv();
    env->CallStaticVoidMethod(gBare.systemClass, gBare.gc);
    check(env, "System.gc");
}

void appendName(std::wstring& names, const std::wstring& name) {
    if (!names.empty()) names += L' ';
    names += name;
}

// The strings that one method of each element of a Java array yields, appended to out.
template <typename Each>
void walk(JNIEnv* env, jobjectArray array, Each&& each) {
    const jsize count = env->GetArrayLength(array);
    for (jsize index = 0; index < count; ++index) {
        jobject element = env->GetObjectArrayElement(array, index);
        check(env, "element");
        each(required(env, element, "element"));
        // Without this, an array of 1000000 elements would leave as many local references behind.
        // The callable has to delete the references it makes for the same reason.
        env->DeleteLocalRef(element);
    }
}

// One Java call fetches the BTD objects; the joined string in names is put together on this side,
// after clearing what the caller had in it.
std::vector<std::wstring> getBTDNames(std::wstring& names) {
    JNIEnv* env = bareEnv();
    auto array = static_cast<jobjectArray>(env->CallObjectMethod(gBare.adapter, gBare.getBTDs));
    check(env, "getBTDs");
    std::vector<std::wstring> result;
    // Reserved in full, so the vector allocates once and the strings are not moved while it grows.
    result.reserve(static_cast<std::size_t>(env->GetArrayLength(array)));
    names.clear();
    walk(env, array, [&](jobject element) {
        auto name = static_cast<jstring>(env->CallObjectMethod(element, gBare.btdGetName));
        check(env, "getName");
        result.emplace_back();
        toNative(env, required(env, name, "getName"), result.back());
        appendName(names, result.back());
        env->DeleteLocalRef(name);
    });
    env->DeleteLocalRef(array);
    return result;
}

// Appends to uris and keeps what is already there, which is why the reservation adds the present
// size.
void listBTDs(std::vector<std::wstring>& uris) {
    JNIEnv* env = bareEnv();
    auto array = static_cast<jobjectArray>(env->CallObjectMethod(gBare.adapter, gBare.getBTDs));
    check(env, "getBTDs");
    uris.reserve(uris.size() + static_cast<std::size_t>(env->GetArrayLength(array)));
    walk(env, array, [&](jobject element) {
        auto uri = static_cast<jstring>(env->CallObjectMethod(element, gBare.btdGetUri));
        check(env, "getUri");
        uris.emplace_back();
        toNative(env, required(env, uri, "getUri"), uris.back());
        env->DeleteLocalRef(uri);
    });
    env->DeleteLocalRef(array);
}

// Makes two Java calls where getBTDNames makes one: the first yields the joined names, which
// replace names, and the second the policy objects whose names fill the result.
std::vector<std::wstring> getPolicyNames(const std::wstring& type, std::wstring& names) {
    JNIEnv* env = bareEnv();
    jstring t = toJava(env, type);
    auto joined = static_cast<jstring>(env->CallObjectMethod(gBare.adapter, gBare.getPolicyNames, t));
    check(env, "getPolicyNames");
    toNative(env, required(env, joined, "getPolicyNames"), names);
    env->DeleteLocalRef(joined);
    auto array =
        static_cast<jobjectArray>(env->CallObjectMethod(gBare.adapter, gBare.getPoliciesWithoutDoc, t));
    check(env, "getPoliciesWithoutDoc");
    std::vector<std::wstring> result;
    result.reserve(static_cast<std::size_t>(env->GetArrayLength(array)));
    walk(env, array, [&](jobject element) {
        auto name = static_cast<jstring>(env->CallObjectMethod(element, gBare.policyGetName));
        check(env, "getName");
        result.emplace_back();
        // A null name leaves its entry empty, so the result still has one entry for each array
        // element. DeleteLocalRef does nothing on null.
        if (name != nullptr) toNative(env, name, result.back());
        env->DeleteLocalRef(name);
    });
    env->DeleteLocalRef(array);
    env->DeleteLocalRef(t);
    return result;
}

struct Service {
    std::wstring name;
    std::wstring nameSpace;
    // getServices does not fill this one, but the empty string still takes its place in each
    // vector element.
    std::wstring document;
};

std::vector<Service> getServices() {
    JNIEnv* env = bareEnv();
    auto array = static_cast<jobjectArray>(env->CallObjectMethod(gBare.adapter, gBare.getServicesWithoutDoc));
    check(env, "getServicesWithoutDoc");
    std::vector<Service> result;
    result.reserve(static_cast<std::size_t>(env->GetArrayLength(array)));
    walk(env, array, [&](jobject element) {
        result.emplace_back();
        Service& service = result.back();
        auto name = static_cast<jstring>(env->CallObjectMethod(element, gBare.serviceGetName));
        check(env, "getName");
        if (name != nullptr) toNative(env, name, service.name);
        auto nameSpace = static_cast<jstring>(env->CallObjectMethod(element, gBare.serviceGetNamespace));
        check(env, "getNamespace");
        if (nameSpace != nullptr) toNative(env, nameSpace, service.nameSpace);
        env->DeleteLocalRef(nameSpace);
        env->DeleteLocalRef(name);
    });
    env->DeleteLocalRef(array);
    return result;
}

}  // namespace bare

// ---- records ------------------------------------------------------------------------------

const std::wstring kShortContent = L"<btd>short</btd>";
const std::wstring kPolicyType = L"BenchType";
// A type of its own, so that policies made under kPolicyType do not turn up in the policy listings
// and change their count.
const std::wstring kListType = L"BenchList";

const ZelWstring& zelListType() {
    // Converted on the first call only, so that later listings do not pay for building the type
    // again.
    static const ZelWstring type(kListType);
    return type;
}

// A BTD or policy that exists for the life of the scope (created and deleted through bare JNI).
class ScopedBTD {
public:
    ScopedBTD(std::wstring name, const std::wstring& content) : iName(std::move(name)) {
        std::wstring uri;
        bare::createBTD(iName, content, uri);
    }
    ~ScopedBTD() { bare::deleteBTD(iName); }
    ScopedBTD(const ScopedBTD&) = delete;
    ScopedBTD& operator=(const ScopedBTD&) = delete;

private:
    std::wstring iName;
};

class ScopedPolicy {
public:
    ScopedPolicy(std::wstring type, std::wstring name, const std::wstring& content)
        : iType(std::move(type)), iName(std::move(name)) {
        bare::createPolicy(iType, iName, content);
    }
    ~ScopedPolicy() { bare::deletePolicy(iType, iName); }
    ScopedPolicy(const ScopedPolicy&) = delete;
    ScopedPolicy& operator=(const ScopedPolicy&) = delete;

private:
    std::wstring iType;
    std::wstring iName;
};

// The listed records: exactly count BTDs, policies of kListType and services are kept in the
// Java registry, named "list-0000000" upwards; growing or shrinking goes through bare JNI.
std::wstring listName(std::size_t index) {
    // Seven digits with leading zeros, so index 42 becomes list-0000042 and names up to index
    // 9999999 all have 12 characters. The buffer also has room for the longest 64-bit index: 5
    // characters, 20 digits and the terminator make 26.
    wchar_t text[32];
    std::swprintf(text, 32, L"list-%07zu", index);
    return text;
}

// The values 0 to 2 are indexes into present in ensureRecords; another kind needs another element
// there.
enum class Kind { BTD, Policy, Service };

void ensureRecords(Kind kind, std::size_t count) {
    // Counts what this function itself has created, by kind, and survives between calls; it does
    // not ask the registry. Records have to be added and removed through here only, and from one
    // thread at a time.
    static std::size_t present[3] = {0, 0, 0};
    std::size_t& have = present[static_cast<int>(kind)];
    std::wstring uri;
    // have is both the number present and the next free index. Going from 1000 to 10000 creates
    // list-0001000 to list-0009999; a call with the count already reached does nothing.
    for (; have < count; ++have) {
        const std::wstring name = listName(have);
        switch (kind) {
            case Kind::BTD:
                bare::createBTD(name, L"<btd/>", uri);
                break;
            case Kind::Policy:
                bare::createPolicy(kListType, name, L"<policy/>");
                break;
            case Kind::Service:
                bare::createService(name, L"urn:bench", L"<service/>");
                break;
        }
    }
    // The highest index goes first, so that the remaining names still run from 0 without a gap:
    // going from 3 to 1 deletes list-0000002, then list-0000001.
    for (; have > count; --have) {
        const std::wstring name = listName(have - 1);
        switch (kind) {
            case Kind::BTD:
                bare::deleteBTD(name);
                break;
            case Kind::Policy:
                bare::deletePolicy(kListType, name);
                break;
            case Kind::Service:
                bare::deleteService(name);
                break;
        }
    }
}

// Content of n characters: ASCII, or only characters above U+FFFF (two UTF-16 units each).
std::wstring content(std::size_t characters, bool astral) {
    // The tags take 5 and 6 characters and the letters fill the rest, so 1024 gives exactly 1024:
    // the loop stops at 1018. Below 11 the result is still the 11 characters of the two tags.
    if (!astral) {
        std::wstring text = L"<btd>";
        while (text.size() + 6 < characters) text += static_cast<wchar_t>(L'a' + text.size() % 26);
        text += L"</btd>";
        return text;
    }
    return std::wstring(characters, static_cast<wchar_t>(0x1F600));
}

// ---- benchmarks ---------------------------------------------------------------------------

using benchmark::State;
using zelbench::OperationCounters;

void opBtdExists(State& state, bool adapter) {
    ScopedBTD btd(L"bench-short", kShortContent);
    // Declared after btd, so destroyed before it: the allocations of creating and deleting the
    // record stay out of allocs_per_op. The other benchmarks with a scoped record keep the same
    // order.
    OperationCounters counters(state);
    if (adapter) {
        // Built ahead of the loop, so that the timed part is the call alone and not the making of
        // its argument.
        const ZelWstring name(L"bench-short");
        for (auto _ : state) benchmark::DoNotOptimize(gAdapter->btdExists(name));
    } else {
        const std::wstring name(L"bench-short");
        for (auto _ : state) benchmark::DoNotOptimize(bare::btdExists(name));
    }
}

void opCreateDeleteBTD(State& state, bool adapter) {
    OperationCounters counters(state);
    if (adapter) {
        const ZelWstring name(L"bench-create");
        const ZelWstring text(kShortContent);
        ZelWstring uri;
        // Creating and deleting in one iteration leaves the registry as it was, so each iteration
        // starts from the same state. The counters per iteration cover both calls.
        for (auto _ : state) {
            gAdapter->createBTD(name, text, uri);
            gAdapter->deleteBTD(name);
        }
    } else {
        const std::wstring name(L"bench-create");
        std::wstring uri;
        for (auto _ : state) {
            bare::createBTD(name, kShortContent, uri);
            bare::deleteBTD(name);
        }
    }
}

// getBTD of a BTD whose content has the given length; the caller's content goes to Java as the
// document's second constructor argument, so a large content crosses both ways.
void opGetBTD(State& state, bool adapter, const std::wstring& text) {
    ScopedBTD btd(L"bench-get", text);
    OperationCounters counters(state);
    if (adapter) {
        const ZelWstring name(L"bench-get");
        // Starts out with the expected text, so the first iteration already sends content of full
        // length, as the later ones do.
        ZelWstring out(text);
        ZelWstring uri;
        for (auto _ : state) gAdapter->getBTD(name, out, uri);
        // Checked once after the loop, on the last result, so the comparison is not timed. A
        // mismatch marks the run as failed.
        if (out.str() != text) state.SkipWithError("getBTD returned other content");
    } else {
        const std::wstring name(L"bench-get");
        std::wstring out(text);
        std::wstring uri;
        for (auto _ : state) bare::getBTD(name, out, uri);
        if (out != text) state.SkipWithError("getBTD returned other content");
    }
    // Bytes on the native side, counted for both directions: 1024 characters of 4 bytes make 8192
    // per iteration, however many UTF-16 units they take in Java.
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * text.size() * 2 * sizeof(wchar_t)));
}

void opGetPolicy(State& state, bool adapter) {
    ScopedPolicy policy(kPolicyType, L"bench-short", L"<policy>short</policy>");
    OperationCounters counters(state);
    if (adapter) {
        const ZelWstring type(kPolicyType);
        const ZelWstring name(L"bench-short");
        ZelWstring text;
        ZelWstring uri;
        for (auto _ : state) gAdapter->getPolicy(type, name, text, uri);
    } else {
        const std::wstring name(L"bench-short");
        // Empty at first; from the second iteration on, the bare call sends the document that the
        // one before fetched.
        std::wstring text;
        std::wstring uri;
        for (auto _ : state) bare::getPolicy(kPolicyType, name, text, uri);
    }
}

enum class Listing { GetBTDNames, ListBTDs, GetPolicyNames, GetServices };

Kind kindOf(Listing listing) {
    switch (listing) {
        case Listing::GetBTDNames:
        case Listing::ListBTDs:
            return Kind::BTD;
        case Listing::GetPolicyNames:
            return Kind::Policy;
        case Listing::GetServices:
            return Kind::Service;
    }
    return Kind::BTD;
}

// One listing call; returns the number of elements.
std::size_t listOnce(Listing listing, bool adapter) {
    // Strings and vectors are made anew for each call and freed on return, so both allocating and
    // freeing the result belong to the measured time. The two branches differ only in the string
    // type and in whose functions they call.
    if (adapter) {
        switch (listing) {
            case Listing::GetBTDNames: {
                ZelWstring names;
                return gAdapter->getBTDNames(names).size();
            }
            case Listing::ListBTDs: {
                std::vector<ZelWstring> uris;
                gAdapter->listBTDs(uris);
                return uris.size();
            }
            case Listing::GetPolicyNames: {
                ZelWstring names;
                return gAdapter->getPolicyNames(zelListType(), names).size();
            }
            case Listing::GetServices:
                return gAdapter->getServices().size();
        }
    } else {
        switch (listing) {
            case Listing::GetBTDNames: {
                std::wstring names;
                return bare::getBTDNames(names).size();
            }
            case Listing::ListBTDs: {
                std::vector<std::wstring> uris;
                bare::listBTDs(uris);
                return uris.size();
            }
            case Listing::GetPolicyNames: {
                std::wstring names;
                return bare::getPolicyNames(kListType, names).size();
            }
            case Listing::GetServices:
                return bare::getServices().size();
        }
    }
    return 0;
}

// The benchmark library may call this several times for one result while it looks for the
// iteration count; ensureRecords then finds the records in place. Creating records and collecting
// garbage come before the counters and the loop, so neither is measured.
void opListing(State& state, Listing listing, bool adapter, std::size_t count) {
    ensureRecords(kindOf(listing), count);
    bare::collectGarbage();
    OperationCounters counters(state);
    std::size_t listed = 0;
    for (auto _ : state) listed = listOnce(listing, adapter);
    // Also catches stray records, since the BTD listings are not limited to the names that
    // ensureRecords gives.
    if (listed != count) state.SkipWithError("the listing returned another number of elements");
    state.counters["elements"] = static_cast<double>(count);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

// The same getBTD at a given trace level, with the discarding sink.
void opTracedGetBTD(State& state, int level) {
    ScopedBTD btd(L"bench-trace", kShortContent);
    // Changes the process-wide filter, so no other benchmark may run beside this one; the
    // destructor puts the former level back before btd is deleted.
    zelbench::TraceLevel trace(level);
    OperationCounters counters(state);
    const ZelWstring name(L"bench-trace");
    ZelWstring text;
    ZelWstring uri;
    for (auto _ : state) gAdapter->getBTD(name, text, uri);
}

// Throughput from several threads at once: every thread runs the same operation on the same BTD.
void opThreads(State& state, bool adapter, bool get) {
    // Static because each thread runs this function and one record serves them all. Only thread 0
    // touches the pointer. The library holds the threads at the start of the loop until all have
    // arrived and lets none leave it before all are done, so the record exists for the whole of
    // every loop.
    static ScopedBTD* btd = nullptr;
    if (state.thread_index() == 0) btd = new ScopedBTD(L"bench-threads", kShortContent);
    {
        // The inner block ends before btd is deleted, so that thread 0 does not count the
        // allocations of the deletion.
        OperationCounters counters(state);
        if (adapter) {
            const ZelWstring name(L"bench-threads");
            ZelWstring text;
            ZelWstring uri;
            if (get) {
                for (auto _ : state) gAdapter->getBTD(name, text, uri);
            } else {
                for (auto _ : state) benchmark::DoNotOptimize(gAdapter->btdExists(name));
            }
        } else {
            const std::wstring name(L"bench-threads");
            std::wstring text;
            std::wstring uri;
            if (get) {
                for (auto _ : state) bare::getBTD(name, text, uri);
            } else {
                for (auto _ : state) benchmark::DoNotOptimize(bare::btdExists(name));
            }
        }
    }
    // Each thread reports its own iterations; the library sums them into the total throughput.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    if (state.thread_index() == 0) {
        delete btd;
        btd = nullptr;
    }
}

// The parts of one operation, each against what the least caller does in its place.
class PartsManager : public ZelJniManager {
public:
    PartsManager() : ZelJniManager(nullptr, nullptr) {}
};

void partEnvironment(State& state, bool adapter) {
    if (adapter) {
        for (auto _ : state) benchmark::DoNotOptimize(ZelJVM::getEnvironment());
    } else {
        // After a thread's first call, bareEnv costs a thread-local lookup and no JNI call.
        for (auto _ : state) benchmark::DoNotOptimize(bareEnv());
    }
}

// Adapter: the local frame of an operation; bare: nothing in its place.
void partFrame(State& state, bool adapter) {
    JNIEnv* env = bareEnv();
    if (adapter) {
        for (auto _ : state) {
            // Asks for room for at least 10 local references; the pop frees those made inside the
            // frame. Nothing is made here, so the pair of calls is measured with an empty frame.
            env->PushLocalFrame(10);
            env->PopLocalFrame(nullptr);
        }
    } else {
        // Keeps the compiler from removing the empty loop, so this side shows the cost of the loop
        // itself.
        for (auto _ : state) benchmark::ClobberMemory();
    }
}

// Adapter: the post-call check with the bridge's checker; bare: ExceptionCheck.
void partCheck(State& state, bool adapter) {
    JNIEnv* env = bareEnv();
    PartsManager manager;
    if (adapter) {
        for (auto _ : state) {
            // Made anew in each iteration, so its construction and destruction are part of the
            // time. No exception is pending on either side: this is the cost of the usual,
            // successful case.
            ZelJniReturn checker(env, manager, false);
            benchmark::DoNotOptimize(checker.exceptionThrown());
        }
    } else {
        for (auto _ : state) benchmark::DoNotOptimize(env->ExceptionCheck());
    }
}

void partToJava(State& state, bool adapter, const std::wstring& text) {
    JNIEnv* env = bareEnv();
    PartsManager manager;
    const ZelWstring zelText(text);
    OperationCounters counters(state);
    for (auto _ : state) {
        // Testing adapter and deleting the reference cost both sides the same. Without the
        // deletion the loop would pile up local references.
        jstring result = adapter ? manager.ZelWstringTojavaString(env, zelText) : toJava(env, text);
        env->DeleteLocalRef(result);
    }
}

void partToNative(State& state, bool adapter, const std::wstring& native) {
    JNIEnv* env = bareEnv();
    PartsManager manager;
    // Made before the counters start. It also grows this thread's UTF-16 buffer to at least what
    // toNative needs, so the bare loop allocates at most once, when out first grows.
    jstring text = toJava(env, native);
    OperationCounters counters(state);
    if (adapter) {
        ZelWstring out;
        for (auto _ : state) out = manager.javaStringToZelWstring(env, text, false);
    } else {
        std::wstring out;
        for (auto _ : state) toNative(env, text, out);
    }
    env->DeleteLocalRef(text);
}

// Registers name/adapter and name/bare, in that order, for one round.
template <typename Fn>
void registerPair(const std::string& name, int round, Fn fn,
                  const std::function<void(benchmark::internal::Benchmark*)>& tune = {}) {
    // The name gets the side and then the round: BM_jvm_getBTD/adapter/round:0 comes directly
    // before BM_jvm_getBTD/bare/round:0.
    for (const bool adapter : {true, false}) {
        // The lambda copies fn and adapter, because it runs long after this function has returned.
        auto* b = benchmark::RegisterBenchmark(
            zelbench::inRound(name + (adapter ? "/adapter" : "/bare"), round).c_str(),
            [fn, adapter](State& state) { fn(state, adapter); });
        if (tune) tune(b);
    }
}

std::vector<int> threadCounts() {
    // hardware_concurrency may return 0 when the number is unknown; that counts as one core.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<int> counts;
    // Powers of two below the number of cores, then that number itself, without a duplicate: 6
    // cores give 1, 2, 4, 6 and 8 give 1, 2, 4, 8.
    for (int n = 1; n < cores; n *= 2) counts.push_back(n);
    counts.push_back(cores);
    return counts;
}

// Each group runs all its rounds before the next group; the listings go by size, so that the
// records are created once per size.
void registerBenchmarks(int rounds) {
    struct Text {
        const char* name;
        std::wstring text;
    };
    // The sizes are characters, not bytes: with a 4-byte wchar_t, 1MiB is 4 MiB of native memory
    // for either text, but in UTF-16 the astral one is twice as long as the ASCII one.
    const std::vector<Text> texts = {{"1KiB_ascii", content(1024, false)},
                                     {"1KiB_astral", content(1024, true)},
                                     {"1MiB_ascii", content(std::size_t{1024} * 1024, false)},
                                     {"1MiB_astral", content(std::size_t{1024} * 1024, true)}};
    // texts[2] is the 1MiB_ascii entry; changing the order above changes what is measured under
    // that name.
    const std::vector<Text> parts = {{"short", L"/apiv1/business/businesstransactions/bench-short"},
                                     {"1MiB_ascii", texts[2].text}};
    for (int r = 0; r < rounds; ++r) {
        registerPair("BM_jvm_btdExists", r, opBtdExists);
        registerPair("BM_jvm_createBTD+deleteBTD", r, opCreateDeleteBTD);
        registerPair("BM_jvm_getBTD", r, [](State& s, bool a) { opGetBTD(s, a, kShortContent); });
        registerPair("BM_jvm_getPolicy", r, opGetPolicy);
    }
    for (int r = 0; r < rounds; ++r) {
        for (const Text& t : texts) {
            // Copied into the lambda by value: texts is gone by the time the benchmarks run.
            const std::wstring text = t.text;
            registerPair(std::string("BM_jvm_str_getBTD/") + t.name, r,
                         [text](State& s, bool a) { opGetBTD(s, a, text); });
        }
    }
    for (int r = 0; r < rounds; ++r) {
        registerPair("BM_jvm_part_environment", r, partEnvironment);
        registerPair("BM_jvm_part_frame", r, partFrame);
        registerPair("BM_jvm_part_check", r, partCheck);
        for (const Text& t : parts) {
            const std::wstring text = t.text;
            registerPair(std::string("BM_jvm_part_toJava/") + t.name, r,
                         [text](State& s, bool a) { partToJava(s, a, text); });
            registerPair(std::string("BM_jvm_part_toNative/") + t.name, r,
                         [text](State& s, bool a) { partToNative(s, a, text); });
        }
    }
    for (int r = 0; r < rounds; ++r) {
        // Registered for the adapter alone, without a bare partner. Level 2 is the filter that
        // main sets for the other benchmarks, so it serves as the reference point for 3 and 4.
        for (const int level : {2, 3, 4}) {
            benchmark::RegisterBenchmark(
                zelbench::inRound("BM_trace_jvm_getBTD/level:" + std::to_string(level), r).c_str(),
                [level](State& s) { opTracedGetBTD(s, level); });
        }
    }
    for (int r = 0; r < rounds; ++r) {
        for (const bool get : {false, true}) {
            registerPair(
                get ? "BM_jvm_threads_getBTD" : "BM_jvm_threads_btdExists", r,
                [get](State& s, bool a) { opThreads(s, a, get); },
                [](benchmark::internal::Benchmark* b) {
                    for (const int n : threadCounts()) b->Threads(n);
                    // Wall-clock time, because the CPU times of threads that overlap add up;
                    // throughput is items over elapsed time.
                    b->UseRealTime();
                });
        }
    }
    struct Op {
        const char* name;
        Listing listing;
    };
    // Ascending sizes let ensureRecords add only the difference, 9000 records for the second size
    // and 900000 for the last. The listings come last: their records stay in the registry until
    // the process exits, and the groups above would otherwise run against up to a million of them.
    for (const std::size_t count : {1000u, 10000u, 100000u, 1000000u}) {
        for (int r = 0; r < rounds; ++r) {
            for (const Op& op :
                 {Op{"getBTDNames", Listing::GetBTDNames}, Op{"listBTDs", Listing::ListBTDs},
                  Op{"getPolicyNames", Listing::GetPolicyNames}, Op{"getServices", Listing::GetServices}}) {
                // Copied, because op refers to a list that ends with this loop.
                const Listing listing = op.listing;
                registerPair(
                    std::string("BM_jvm_list_") + op.name + "/" + std::to_string(count), r,
                    [listing, count](State& s, bool a) { opListing(s, listing, a, count); },
                    [count](benchmark::internal::Benchmark* b) {
                        b->Unit(benchmark::kMicrosecond);
                        // A call over 10^6 records takes most of a second; over 10^5 a
                        // tenth: a handful of calls each, whatever the minimum time.
                        if (count >= 1000000) {
                            // A fixed count also spares the trial runs with which the library
                            // looks for one.
                            b->Iterations(2);
                        } else if (count >= 100000) {
                            b->MinTime(0.5);
                        }
                    });
            }
        }
    }
}

// Runs each operation of both sides often enough for the JIT to compile the Java side before
// anything is measured.
void warmUp() {
    ScopedBTD btd(L"bench-warm", kShortContent);
    ScopedPolicy policy(kPolicyType, L"bench-warm", L"<policy/>");
    const ZelWstring zelName(L"bench-warm");
    const ZelWstring zelType(kPolicyType);
    const std::wstring name(L"bench-warm");
    ZelWstring zelText;
    ZelWstring zelUri;
    std::wstring text;
    std::wstring uri;
    // The three reads of both sides alternate, so the Java methods they share are compiled under
    // the calls of both.
    for (int i = 0; i < 20000; ++i) {
        gAdapter->btdExists(zelName);
        gAdapter->getBTD(zelName, zelText, zelUri);
        gAdapter->getPolicy(zelType, zelName, zelText, zelUri);
        bare::btdExists(name);
        bare::getBTD(name, text, uri);
        bare::getPolicy(kPolicyType, name, text, uri);
    }
}

// ---- memory of a listing --------------------------------------------------------------------

long statusKiB(const char* field) {
#ifdef __linux__
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        // The colon test rejects longer field names that begin with the same letters. For "VmRSS:
        // 5120 kB", strtol skips the blanks, stops before the unit and returns 5120.
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':') {
            return std::strtol(line.c_str() + length + 1, nullptr, 10);
        }
    }
#else
    (void)field;
#endif
    // Also the result when the field is missing.
    return -1;
}

// Resets the peak resident set (VmHWM) to the current one.
bool resetPeakResident() {
#ifdef __linux__
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    // The flush before makes the write happen now, so the stream state shows whether the kernel
    // accepted it; the result is also false when the file could not be opened.
    return static_cast<bool>(clear);
#else
    return false;
#endif
}

// Heap bytes of a block: its usable size and its size word, as the counting allocator counts them.
std::int64_t blockBytes(const void* block) {
    // For a usable size of 24, an 8-byte size word makes 32. Null, as from a vector without
    // storage, counts as 0.
    return block == nullptr ? 0
                            : static_cast<std::int64_t>(malloc_usable_size(const_cast<void*>(block)) +
                                                        sizeof(std::size_t));
}
std::int64_t stringBytes(const std::wstring& text) {
    // A short text lies inside the string object and has no block of its own; its address must not
    // go to malloc_usable_size. An empty string's capacity is that inner room, so only a larger
    // capacity means a heap block.
    return text.capacity() > std::wstring().capacity() ? blockBytes(text.data()) : 0;
}

// One listing over count records, measured above what was there before the call: the peak
// resident set during the call and the resident set right after it, while the result is still
// held (the result's resident size); the same for live heap bytes, beside the heap bytes of the
// result. Printed as one JSON object per line.
void probeOne(Listing listing, const char* name, bool adapter, std::size_t count) {
    listOnce(listing, adapter);  // warm: code compiled, buffers of the JVM grown
    // Returns free heap pages to the system, so that memory left over from earlier calls does not
    // hide what this listing adds to the resident set.
    malloc_trim(0);
    zelbench::trackBytes(true);
    // The total may start at any value, since blocks made while tracking was off are not in it;
    // only differences from here on are reported. resetPeak then starts the peak from the same
    // level.
    const std::int64_t liveBefore = zelbench::liveBytes();
    zelbench::resetPeak();
    const long residentBefore = statusKiB("VmRSS");
    // Without the reset, VmHWM would still hold the highest value of the whole run so far;
    // peak_reset in the output tells whether it worked.
    const bool peakReset = resetPeakResident();
    std::int64_t resultBytes = 0;
    std::size_t elements = 0;
    long peakResident = 0;
    long residentAfter = 0;
    std::int64_t peakLive = 0;
    std::int64_t liveAfter = 0;
    // Has to be called while the result is still alive, which is why each case calls it inside its
    // own scope instead of once at the end. The resident sizes are read first, then the heap
    // counters.
    auto measure = [&](std::int64_t bytes, std::size_t n) {
        peakResident = statusKiB("VmHWM");
        residentAfter = statusKiB("VmRSS");
        peakLive = zelbench::peakLiveBytes();
        liveAfter = zelbench::liveBytes();
        resultBytes = bytes;
        elements = n;
    };
    auto addStrings = [](const auto& strings, auto field) {
        std::int64_t bytes = 0;
        for (const auto& s : strings) bytes += stringBytes(field(s));
        return bytes;
    };
    // The return type is spelled out because a lambda would otherwise return a copy: stringBytes
    // would then measure the copy's block, and the copying itself could allocate while the heap is
    // tracked.
    const auto same = [](const auto& s) -> const std::wstring& { return s; };
    const auto zel = [](const ZelWstring& s) -> const std::wstring& { return s.str(); };
    if (adapter) {
        switch (listing) {
            case Listing::GetBTDNames:
            case Listing::GetPolicyNames: {
                ZelWstring names;
                std::vector<ZelWstring> result = listing == Listing::GetBTDNames
                                                     ? gAdapter->getBTDNames(names)
                                                     : gAdapter->getPolicyNames(zelListType(), names);
                // The whole result: the vector's own block, the block of each string in it and the
                // joined names.
                measure(blockBytes(result.data()) + addStrings(result, zel) + stringBytes(names.str()),
                        result.size());
                break;
            }
            case Listing::ListBTDs: {
                std::vector<ZelWstring> uris;
                gAdapter->listBTDs(uris);
                measure(blockBytes(uris.data()) + addStrings(uris, zel), uris.size());
                break;
            }
            case Listing::GetServices: {
                std::vector<ZelISRService> services = gAdapter->getServices();
                std::int64_t bytes = blockBytes(services.data());
                for (const ZelISRService& s : services) {
                    // The string that name() returns is counted beside the three fields.
                    bytes += stringBytes(s.iName.str()) + stringBytes(s.iNamespace.str()) +
                             stringBytes(s.iDocument.str()) + stringBytes(s.name().str());
                }
                measure(bytes, services.size());
                break;
            }
        }
    } else {
        switch (listing) {
            case Listing::GetBTDNames:
            case Listing::GetPolicyNames: {
                std::wstring names;
                std::vector<std::wstring> result = listing == Listing::GetBTDNames
                                                       ? bare::getBTDNames(names)
                                                       : bare::getPolicyNames(kListType, names);
                measure(blockBytes(result.data()) + addStrings(result, same) + stringBytes(names),
                        result.size());
                break;
            }
            case Listing::ListBTDs: {
                std::vector<std::wstring> uris;
                bare::listBTDs(uris);
                measure(blockBytes(uris.data()) + addStrings(uris, same), uris.size());
                break;
            }
            case Listing::GetServices: {
                std::vector<bare::Service> services = bare::getServices();
                std::int64_t bytes = blockBytes(services.data());
                for (const bare::Service& s : services) {
                    bytes += stringBytes(s.name) + stringBytes(s.nameSpace) + stringBytes(s.document);
                }
                measure(bytes, services.size());
                break;
            }
        }
    }
    // By now the results have gone out of scope, so their release has been counted and the live
    // total is back near where it began.
    zelbench::trackBytes(false);
    // The heap and resident figures are differences from the state before the call. Resident sizes
    // come in KiB, hence the factor 1024; where they cannot be read, both are -1 and the
    // difference is 0.
    std::printf(
        "{\"op\": \"%s\", \"variant\": \"%s\", \"records\": %zu, \"elements\": %zu, \"result_bytes\": %lld, "
        "\"peak_heap_bytes\": %lld, \"heap_after_bytes\": %lld, \"peak_rss_bytes\": %lld, "
        "\"rss_after_bytes\": %lld, "
        "\"peak_reset\": %s}\n",
        name, adapter ? "adapter" : "bare", count, elements, static_cast<long long>(resultBytes),
        static_cast<long long>(peakLive - liveBefore), static_cast<long long>(liveAfter - liveBefore),
        (peakResident - residentBefore) * 1024LL, (residentAfter - residentBefore) * 1024LL,
        peakReset ? "true" : "false");
    // stdout may be buffered in full when it goes to a file; flushing saves each finished line if
    // a later probe aborts.
    std::fflush(stdout);
}

int memoryProbe(std::size_t count) {
    struct Op {
        const char* name;
        Listing listing;
    };
    for (const Op& op :
         {Op{"getBTDNames", Listing::GetBTDNames}, Op{"listBTDs", Listing::ListBTDs},
          Op{"getPolicyNames", Listing::GetPolicyNames}, Op{"getServices", Listing::GetServices}}) {
        // Both BTD listings use the same records, so the second one creates nothing.
        ensureRecords(kindOf(op.listing), count);
        for (const bool adapter : {true, false}) probeOne(op.listing, op.name, adapter, count);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come first: the check for --memory-probe counts the arguments and expects exactly 3.
    const std::string jvm = takeJvm(argc, argv);
    // 0 stands for the benchmark run, and also results when the number given cannot be read.
    std::size_t probeCount = 0;
    if (argc == 3 && std::strcmp(argv[1], "--memory-probe") == 0)
        probeCount = std::strtoul(argv[2], nullptr, 10);

    // A fixed heap: no resizing while anything is measured. For the memory probe it is also
    // touched in full at start, so that Java-side garbage moves the resident set no further and
    // what grows is native memory.
    std::vector<std::string> heap = {"-Xms3g", "-Xmx3g"};
    if (probeCount != 0) heap.emplace_back("-XX:+AlwaysPreTouch");
    std::string library;
    JNIEnv* env = startJvm(heap, jvm, library);
    // Must precede any use of the bare functions, ScopedBTD and ensureRecords included.
    resolveBare(env);

    ZelLog::iEffectiveLogFilter.store(2);
    ZelLog::setSink(&zelbench::discardingSink());
    ZelCommonStartParameters::commonStartParameters().setBrokerName(L"bench");
    ZelCommonStartParameters::containerInfo().setContainerKind(2);
    ZelJVM::setJavaVM(gVm);
    // Asked for last, once the container kind, the broker name and the JavaVM have been set.
    gAdapter = ZelISRAdapter::isrAdapter();

    // The probe warms each listing itself, in probeOne, so it does without warmUp.
    if (probeCount != 0) return memoryProbe(probeCount);

    warmUp();
    // takeRounds removes its own flag, which ReportUnrecognizedArguments would otherwise reject
    // below.
    registerBenchmarks(zelbench::takeRounds(argc, argv));
    benchmark::AddCustomContext("jvm_library", library);
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the library's own flags, so whatever is left is a mistake in the
    // call.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The JVM and its threads stay until the process exits.
    return 0;
}
