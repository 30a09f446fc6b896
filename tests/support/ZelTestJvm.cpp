/*
 * Gives the JVM suites their JNI helpers: conversion of text, boxed values and arrays, calls to
 * the scripted Java class, capture of System.err, and a JavaVM whose functions fail. Most JNI
 * calls are followed by zelNoJavaException, which turns a pending Java exception into a test
 * failure and clears it, so that the next JNI call is allowed. The ZelScript setters convert their
 * arguments and go through callVoid to method IDs that are looked up once and kept for the
 * process. The environment comes from ZelJVM and not from the VM pointer stored here.
 */
#include "ZelTestJvm.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <utility>

#include "jni/ZelJVM.hpp"

namespace {

// Both values keep their initial state until zelTestSetJvm runs. No lock guards them, so they have
// to be set before other threads read them.
JavaVM* gJvm = nullptr;
std::string gClassPath;

// Owns one JNI local reference and deletes it at the end of the scope, which keeps loops from
// filling the local frame. It is valid only on the thread of its env. A reference that goes back
// to the caller must stay outside it, or it would be deleted on return.
class LocalRef {
public:
    LocalRef(JNIEnv* env, jobject ref) noexcept : iEnv(env), iRef(ref) {}
    ~LocalRef() {
        // DeleteLocalRef is one of the few JNI functions allowed while an exception is pending, so
        // an early return after a failed call needs no extra care.
        if (iRef != nullptr) iEnv->DeleteLocalRef(iRef);
    }
    // Two owners would delete the same reference twice.
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;
    jobject get() const noexcept { return iRef; }
    // The cast is unchecked: use it only where the reference is a Java string or null.
    jstring str() const noexcept { return static_cast<jstring>(iRef); }

private:
    JNIEnv* iEnv;
    jobject iRef;
};

// Expects a code point up to 0x10FFFF that is no surrogate; zelUtf8 replaces lone surrogates
// before calling. Each byte after the first carries six bits. For example 0x20AC takes the
// three-byte branch: 0xE0 | 0x2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC.
void appendUtf8(std::string& out, char32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// Uses the static valueOf of the box class, so small values may come back as Java's shared cached
// objects rather than new ones. The caller must fill the jvalue member that matches the parameter
// in signature. The result is a local reference for the caller, or null after a reported failure.
jobject box(JNIEnv* env, const char* className, const char* signature, jvalue value) {
    LocalRef type(env, zelFindClass(env, className));
    if (type.get() == nullptr) return nullptr;
    jmethodID valueOf = env->GetStaticMethodID(static_cast<jclass>(type.get()), "valueOf", signature);
    if (!zelNoJavaException(env, std::string(className) + ".valueOf")) return nullptr;
    jobject boxed = env->CallStaticObjectMethodA(static_cast<jclass>(type.get()), valueOf, &value);
    if (!zelNoJavaException(env, std::string(className) + ".valueOf")) return nullptr;
    return boxed;
}

// zelisr.script.Script, resolved on first use.
struct ScriptMethods {
    // Null marks the whole table as unusable, which the callers test before they use an ID.
    // Holding the class also keeps it from being unloaded, which would invalidate the method IDs.
    jclass iClass = nullptr;  // global reference
    jmethodID iReset = nullptr;
    jmethodID iFailKnown = nullptr;
    jmethodID iFailKnownSubclass = nullptr;
    jmethodID iFailRz = nullptr;
    jmethodID iFailRuntime = nullptr;
    jmethodID iFailError = nullptr;
    jmethodID iReturnNull = nullptr;
    jmethodID iReturnValue = nullptr;
    jmethodID iReturnNames = nullptr;
    jmethodID iNullElement = nullptr;
    jmethodID iSkip = nullptr;
    jmethodID iFailRandomly = nullptr;
    jmethodID iInjected = nullptr;
    jmethodID iBadInsert = nullptr;
    jmethodID iCalls = nullptr;
    jmethodID iClearCalls = nullptr;
    jmethodID iRecord = nullptr;
    jmethodID iCallNative = nullptr;
    jmethodID iFailWith = nullptr;
    jmethodID iBadTrace = nullptr;
};

ScriptMethods loadScript() {
    JNIEnv* env = zelTestEnv();
    ScriptMethods m;
    LocalRef type(env, zelFindClass(env, "zelisr/script/Script"));
    if (type.get() == nullptr) return m;
    const auto cls = static_cast<jclass>(type.get());
    // A missing method leaves NoSuchMethodError pending. It is reported and cleared here so that
    // the next lookup may run, and the null ID stays in the table for the callers to test.
    const auto find = [&](const char* name, const char* signature) {
        jmethodID id = env->GetStaticMethodID(cls, name, signature);
        zelNoJavaException(env, std::string("zelisr.script.Script.") + name + signature);
        return id;
    };
    // Key, message number, trace text and inserts, in the order in which failKnownWith passes
    // them.
    constexpr const char* kKnown = "(Ljava/lang/String;JLjava/lang/String;[Ljava/lang/Object;)V";
    m.iReset = find("reset", "()V");
    m.iFailKnown = find("failKnown", kKnown);
    m.iFailKnownSubclass = find("failKnownSubclass", kKnown);
    m.iFailRz = find("failRz", "(Ljava/lang/String;JLjava/lang/String;)V");
    m.iFailRuntime = find("failRuntime", "(Ljava/lang/String;Ljava/lang/String;)V");
    m.iFailError = find("failError", "(Ljava/lang/String;Ljava/lang/String;)V");
    m.iReturnNull = find("returnNull", "(Ljava/lang/String;)V");
    m.iReturnValue = find("returnValue", "(Ljava/lang/String;Ljava/lang/Object;)V");
    m.iReturnNames = find("returnNames", "(Ljava/lang/String;[Ljava/lang/String;)V");
    m.iNullElement = find("nullElement", "(Ljava/lang/String;I)V");
    m.iSkip = find("skip", "(Ljava/lang/String;I)V");
    m.iFailRandomly = find("failRandomly", "(DJ)V");
    m.iInjected = find("injected", "()J");
    m.iBadInsert = find("badInsert", "(Ljava/lang/String;)Ljava/lang/Object;");
    m.iCalls = find("calls", "()[Ljava/lang/String;");
    m.iClearCalls = find("clearCalls", "()V");
    m.iRecord = find("record", "(Z)V");
    m.iCallNative = find("callNative", "(Ljava/lang/String;)V");
    m.iFailWith = find("failWith", "(Ljava/lang/String;Ljava/lang/Throwable;)V");
    m.iBadTrace = find("badTrace", "(Ljava/lang/String;)Ljava/lang/RuntimeException;");
    // The local reference in type ends with this function, while the table lives on in a static,
    // so the class needs a global reference.
    m.iClass = static_cast<jclass>(env->NewGlobalRef(cls));
    return m;
}

const ScriptMethods& script() {
    // Initialised once, also when several threads arrive together, and a failed load is not tried
    // again. The check below runs on each call, so every test that needs Script fails and not just
    // the first one.
    static const ScriptMethods methods = loadScript();
    if (methods.iClass == nullptr) ADD_FAILURE() << "zelisr.script.Script is not on the class path";
    return methods;
}

// One static call of Script with the given arguments; fails the test when Java throws.
void callVoid(jmethodID ScriptMethods::*method, const char* name, std::initializer_list<jvalue> args) {
    const ScriptMethods& m = script();
    // A missing class has just failed the test in script(); a missing method was reported when the
    // table was loaded.
    if (m.iClass == nullptr || m.*method == nullptr) return;
    JNIEnv* env = zelTestEnv();
    // JNI reads as many values as the method's signature has parameters, so an empty list is fine
    // for a method without any. It does not compare count or types, so the caller's list has to
    // match the signature in loadScript.
    const std::vector<jvalue> values(args);
    env->CallStaticVoidMethodA(m.iClass, m.*method, values.data());
    zelNoJavaException(env, std::string("Script.") + name);
}

// A jvalue is a union without a type tag, so the helper must match the signature: objectValue for
// L and [ parameters, longValue for J, intValue for I. A wrong choice would be read as another
// type without an error.
jvalue objectValue(jobject object) {
    jvalue v;
    v.l = object;
    return v;
}
jvalue longValue(std::int64_t value) {
    jvalue v;
    v.j = static_cast<jlong>(value);
    return v;
}
jvalue intValue(std::int32_t value) {
    jvalue v;
    v.i = static_cast<jint>(value);
    return v;
}

// Common part of failKnown, failKnownObjects and failKnownSubclass, which differ in the Java
// method and in how the inserts are made. The inserts reference stays the caller's; the two
// strings made here are released after the Java call has returned.
void failKnownWith(jmethodID ScriptMethods::*method, const char* name, const std::string& key,
                   std::int64_t messageNumber, const std::string& traceText, jobjectArray inserts) {
    JNIEnv* env = zelTestEnv();
    LocalRef jkey(env, zelJavaString(env, key));
    LocalRef jtrace(env, zelJavaString(env, traceText));
    callVoid(
        method, name,
        {objectValue(jkey.get()), longValue(messageNumber), objectValue(jtrace.get()), objectValue(inserts)});
}

// Each text becomes an optional that holds a value, so zelStringArray leaves no element null. The
// Java parameter is Object[], which accepts the String[] because Java arrays are covariant.
jobjectArray stringInserts(JNIEnv* env, const std::vector<std::string>& inserts) {
    std::vector<std::optional<std::string>> values(inserts.begin(), inserts.end());
    return zelStringArray(env, values);
}

// The test's handler of Script.nativeCallback. A C++ exception must not cross into Java: one that
// escapes the handler fails the running test.
std::mutex gCallbackLock;
// Read and replaced under gCallbackLock. It stays set after ZelScript::callNative returns, until
// the next callNative replaces it.
std::function<void(const std::string&)> gCallback;

// Java may enter here on a thread other than the test's, so it works with the env it is given.
void JNICALL nativeCallback(JNIEnv* env, jclass, jstring key) {
    try {
        // The handler is copied under the lock and run after its release, so it may itself use
        // ZelScript::callNative, which takes the same lock, without a deadlock.
        std::function<void(const std::string&)> callback;
        {
            std::lock_guard<std::mutex> lock(gCallbackLock);
            callback = gCallback;
        }
        if (!callback) return;
        callback(zelUtf8(env, key));
    } catch (const std::exception& escaped) {
        ADD_FAILURE() << "the native callback raised: " << escaped.what();
    } catch (...) {
        ADD_FAILURE() << "the native callback raised an exception of a foreign type";
    }
}

}  // namespace

JavaVM* zelTestJvm() {
    return gJvm;
}
const std::string& zelTestClassPath() {
    return gClassPath;
}
// Asked for anew on each call and not cached, because a JNIEnv is valid on one thread only.
JNIEnv* zelTestEnv() {
    return ZelJVM::getEnvironment();
}

void zelTestSetJvm(JavaVM* vm, std::string classPath) {
    gJvm = vm;
    gClassPath = std::move(classPath);
}

// Returns an empty text only when nothing was pending: an exception whose toString() is empty or
// throws gets a fixed text instead. Callers can therefore use the result as a test for an
// exception.
std::string zelTakeJavaException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return "";
    jthrowable thrown = env->ExceptionOccurred();
    // Has to come before the lookups and the toString() call, which JNI does not allow while an
    // exception is pending.
    env->ExceptionClear();
    LocalRef exception(env, thrown);
    // The ID is taken from Object, but CallObjectMethod dispatches on the thrown object's class,
    // so an override there is the one that runs.
    LocalRef type(env, env->FindClass("java/lang/Object"));
    jmethodID toString =
        env->GetMethodID(static_cast<jclass>(type.get()), "toString", "()Ljava/lang/String;");
    LocalRef text(env, env->CallObjectMethod(thrown, toString));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return "<exception whose toString() throws>";
    }
    const std::string result = zelUtf8(env, text.str());
    return result.empty() ? "<exception>" : result;
}

// To be called right after a JNI call that can throw. The failure it adds does not end the test
// function, so the caller has to act on false; the exception is cleared by then, and further JNI
// calls are allowed.
bool zelNoJavaException(JNIEnv* env, const std::string& what) {
    if (!env->ExceptionCheck()) return true;
    ADD_FAILURE() << "Java exception from " << what << ": " << zelTakeJavaException(env);
    return false;
}

// Copies the UTF-16 units unchanged, so zero units and unpaired surrogates survive for the test to
// see. Null gives an empty result, the same as an empty Java string.
std::u16string zelJavaUnits(JNIEnv* env, jstring text) {
    if (text == nullptr) return {};
    const jsize length = env->GetStringLength(text);
    std::u16string units(static_cast<std::size_t>(length), u'\0');
    if (length > 0) env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(units.data()));
    zelNoJavaException(env, "GetStringRegion");
    return units;
}

// The length is passed along, so a zero unit inside the text does not end it. Returns a local
// reference for the caller, or null after a reported failure.
jstring zelJavaString(JNIEnv* env, const std::u16string& units) {
    jstring text =
        env->NewString(reinterpret_cast<const jchar*>(units.c_str()), static_cast<jsize>(units.size()));
    zelNoJavaException(env, "NewString");
    return text;
}

// Goes through UTF-16 because NewStringUTF expects modified UTF-8, in which a character above
// U+FFFF is written as two three-byte surrogates and not in the four-byte form of standard UTF-8.
jstring zelJavaString(JNIEnv* env, const std::string& utf8) {
    return zelJavaString(env, zelUtf16(utf8));
}

std::string zelUtf8(JNIEnv* env, jstring text) {
    return zelUtf8(zelJavaUnits(env, text));
}

// Decodes with replacement: a byte that begins no complete sequence becomes U+FFFD, and decoding
// resumes at the very next byte. For example C3 28 gives U+FFFD and then "(", since 28 is no
// continuation byte and is read again as a lead.
std::u16string zelUtf16(const std::string& utf8) {
    std::u16string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The number of continuation bytes, from the top bits of the lead: 110 means one, 1110
        // two, 11110 three. A continuation byte in lead position, or a byte from 0xF8 up, gives -1
        // and is rejected below.
        const int extra = lead < 0x80           ? 0
                          : (lead >> 5) == 0x6  ? 1
                          : (lead >> 4) == 0xE  ? 2
                          : (lead >> 3) == 0x1E ? 3
                                                : -1;
        char32_t point = extra == 0   ? lead
                         : extra == 1 ? (lead & 0x1F)
                         : extra == 2 ? (lead & 0x0F)
                                      : (lead & 0x07);
        // Makes sure that the last byte of the sequence lies inside the text before the loop reads
        // it, so a sequence cut off at the end is replaced too.
        bool valid = extra >= 0 && i + static_cast<std::size_t>(extra) < utf8.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            point = (point << 6) | (next & 0x3F);
        }
        // Four-byte sequences carry 21 bits and can reach 0x1FFFFF, beyond the last code point.
        if (!valid || point > 0x10FFFF) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(extra) + 1;
        if (point > 0xFFFF) {
            // Splits the 20 bits above 0x10000 into two halves of ten. For 0x1F600 the rest is
            // 0xF600: the upper half 0x3D gives D83D and the lower half 0x200 gives DE00.
            out += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(point);
        }
    }
    return out;
}

// A surrogate without its partner becomes U+FFFD, as UTF-8 has no form for it, so such text does
// not survive a round trip through zelUtf16.
std::string zelUtf8(const std::u16string& units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // The reverse of the split in zelUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The low half is consumed here too, hence the extra step of i.
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

jobject zelBoxInteger(JNIEnv* env, std::int32_t value) {
    jvalue v;
    v.i = value;
    return box(env, "java/lang/Integer", "(I)Ljava/lang/Integer;", v);
}

jobject zelBoxLong(JNIEnv* env, std::int64_t value) {
    jvalue v;
    v.j = value;
    return box(env, "java/lang/Long", "(J)Ljava/lang/Long;", v);
}

jobject zelBoxBoolean(JNIEnv* env, bool value) {
    jvalue v;
    v.z = value ? JNI_TRUE : JNI_FALSE;
    return box(env, "java/lang/Boolean", "(Z)Ljava/lang/Boolean;", v);
}

// Stores the given references as they are; they remain the caller's to release. An element that is
// no instance of elementClass raises ArrayStoreException, which fails the test and ends the
// filling, and the array comes back with the rest null.
jobjectArray zelObjectArray(JNIEnv* env, const std::vector<jobject>& elements, const char* elementClass) {
    LocalRef type(env, zelFindClass(env, elementClass));
    if (type.get() == nullptr) return nullptr;
    jobjectArray array =
        env->NewObjectArray(static_cast<jsize>(elements.size()), static_cast<jclass>(type.get()), nullptr);
    if (!zelNoJavaException(env, "NewObjectArray")) return nullptr;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        env->SetObjectArrayElement(array, static_cast<jsize>(i), elements[i]);
        if (!zelNoJavaException(env, "SetObjectArrayElement")) break;
    }
    return array;
}

jobjectArray zelStringArray(JNIEnv* env, const std::vector<std::optional<std::string>>& elements) {
    LocalRef type(env, zelFindClass(env, "java/lang/String"));
    if (type.get() == nullptr) return nullptr;
    jobjectArray array =
        env->NewObjectArray(static_cast<jsize>(elements.size()), static_cast<jclass>(type.get()), nullptr);
    if (!zelNoJavaException(env, "NewObjectArray")) return nullptr;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // NewObjectArray has filled the array with null, so nullopt needs no store.
        if (!elements[i]) continue;
        // Released in each round, since the array itself keeps the string alive; a long list would
        // otherwise pile up local references.
        LocalRef element(env, zelJavaString(env, *elements[i]));
        env->SetObjectArrayElement(array, static_cast<jsize>(i), element.get());
        if (!zelNoJavaException(env, "SetObjectArrayElement")) break;
    }
    return array;
}

// The path is written with slashes, as in java/lang/String. A class that is not found fails the
// test and gives null, which callers must check before using the class.
jclass zelFindClass(JNIEnv* env, const char* path) {
    jclass type = env->FindClass(path);
    if (!zelNoJavaException(env, std::string("FindClass(") + path + ")")) return nullptr;
    return type;
}

void ZelScript::reset() {
    callVoid(&ScriptMethods::iReset, "reset", {});
}

void ZelScript::failKnown(const std::string& key, std::int64_t messageNumber, const std::string& traceText,
                          const std::vector<std::string>& inserts) {
    JNIEnv* env = zelTestEnv();
    LocalRef array(env, stringInserts(env, inserts));
    failKnownWith(&ScriptMethods::iFailKnown, "failKnown", key, messageNumber, traceText,
                  static_cast<jobjectArray>(array.get()));
}

// Uses the same Java method as failKnown, but with inserts that are Java objects supplied by the
// test, where failKnown makes strings only.
void ZelScript::failKnownObjects(const std::string& key, std::int64_t messageNumber,
                                 const std::string& traceText, const std::vector<jobject>& inserts) {
    JNIEnv* env = zelTestEnv();
    LocalRef array(env, zelObjectArray(env, inserts));
    failKnownWith(&ScriptMethods::iFailKnown, "failKnown", key, messageNumber, traceText,
                  static_cast<jobjectArray>(array.get()));
}

void ZelScript::failKnownSubclass(const std::string& key, std::int64_t messageNumber,
                                  const std::string& traceText, const std::vector<std::string>& inserts) {
    JNIEnv* env = zelTestEnv();
    LocalRef array(env, stringInserts(env, inserts));
    failKnownWith(&ScriptMethods::iFailKnownSubclass, "failKnownSubclass", key, messageNumber, traceText,
                  static_cast<jobjectArray>(array.get()));
}

void ZelScript::failRz(const std::string& key, std::int64_t messageNumber, const std::string& traceText) {
    JNIEnv* env = zelTestEnv();
    LocalRef jkey(env, zelJavaString(env, key));
    LocalRef jtrace(env, zelJavaString(env, traceText));
    callVoid(&ScriptMethods::iFailRz, "failRz",
             {objectValue(jkey.get()), longValue(messageNumber), objectValue(jtrace.get())});
}

void ZelScript::failRuntime(const std::string& key, const std::optional<std::string>& message) {
    JNIEnv* env = zelTestEnv();
    LocalRef jkey(env, zelJavaString(env, key));
    // Without a message Java receives null, which is distinct from an empty string.
    LocalRef jmessage(env, message ? zelJavaString(env, *message) : nullptr);
    callVoid(&ScriptMethods::iFailRuntime, "failRuntime",
             {objectValue(jkey.get()), objectValue(jmessage.get())});
}

void ZelScript::failError(const std::string& key, const std::string& message) {
    JNIEnv* env = zelTestEnv();
    LocalRef jkey(env, zelJavaString(env, key));
    LocalRef jmessage(env, zelJavaString(env, message));
    callVoid(&ScriptMethods::iFailError, "failError", {objectValue(jkey.get()), objectValue(jmessage.get())});
}

void ZelScript::failWith(const std::string& key, jobject thrown) {
    JNIEnv* env = zelTestEnv();
    LocalRef jkey(env, zelJavaString(env, key));
    callVoid(&ScriptMethods::iFailWith, "failWith", {objectValue(jkey.get()), objectValue(thrown)});
}

// Returns the exception object without raising it, so it can be handed on, for instance to
// failWith. It is a local reference for the caller, or null on failure.
jobject ZelScript::badTrace(const std::string& message) {
    const ScriptMethods& m = script();
    if (m.iClass == nullptr || m.iBadTrace == nullptr) return nullptr;
    JNIEnv* env = zelTestEnv();
    LocalRef jmessage(env, zelJavaString(env, message));
    jobject thrown = env->CallStaticObjectMethod(m.iClass, m.iBadTrace, jmessage.get());
    if (!zelNoJavaException(env, "Script.badTrace")) return nullptr;
    return thrown;
}

void ZelScript::returnNull(const std::string& key) {
    JNIEnv* env = zelTestEnv();
    LocalRef jkey(env, zelJavaString(env, key));
    callVoid(&ScriptMethods::iReturnNull, "returnNull", {objectValue(jkey.get())});
}

void ZelScript::returnValue(const std::string& key, jobject value) {
    JNIEnv* env = zelTestEnv();
    LocalRef jkey(env, zelJavaString(env, key));
    callVoid(&ScriptMethods::iReturnValue, "returnValue", {objectValue(jkey.get()), objectValue(value)});
}

// A nullopt among the names arrives in Java as a null element.
void ZelScript::returnNames(const std::string& key, const std::vector<std::optional<std::string>>& names) {
    JNIEnv* env = zelTestEnv();
    LocalRef jkey(env, zelJavaString(env, key));
    LocalRef array(env, zelStringArray(env, names));
    callVoid(&ScriptMethods::iReturnNames, "returnNames",
             {objectValue(jkey.get()), objectValue(array.get())});
}

void ZelScript::nullElement(const std::string& key, std::int32_t index) {
    JNIEnv* env = zelTestEnv();
    LocalRef jkey(env, zelJavaString(env, key));
    callVoid(&ScriptMethods::iNullElement, "nullElement", {objectValue(jkey.get()), intValue(index)});
}

void ZelScript::skip(const std::string& key, std::int32_t n) {
    JNIEnv* env = zelTestEnv();
    LocalRef jkey(env, zelJavaString(env, key));
    callVoid(&ScriptMethods::iSkip, "skip", {objectValue(jkey.get()), intValue(n)});
}

void ZelScript::failRandomly(double probability, std::int64_t seed) {
    // The D parameter reads the d member, for which there is no helper above.
    jvalue p;
    p.d = probability;
    callVoid(&ScriptMethods::iFailRandomly, "failRandomly", {p, longValue(seed)});
}

// -1 means that the count could not be read, which keeps a failure apart from a count of zero.
std::int64_t ZelScript::injected() {
    const ScriptMethods& m = script();
    if (m.iClass == nullptr || m.iInjected == nullptr) return -1;
    JNIEnv* env = zelTestEnv();
    const jlong count = env->CallStaticLongMethod(m.iClass, m.iInjected);
    if (!zelNoJavaException(env, "Script.injected")) return -1;
    return count;
}

jobject ZelScript::badInsert(const std::string& mode) {
    const ScriptMethods& m = script();
    if (m.iClass == nullptr || m.iBadInsert == nullptr) return nullptr;
    JNIEnv* env = zelTestEnv();
    LocalRef jmode(env, zelJavaString(env, mode));
    // Kept out of a LocalRef because the reference goes back to the caller.
    jobject insert = env->CallStaticObjectMethod(m.iClass, m.iBadInsert, jmode.get());
    if (!zelNoJavaException(env, "Script.badInsert")) return nullptr;
    return insert;
}

// Copies the Java array into native strings, so the result stays valid after clearCalls or the end
// of the local frame. An empty result can also mean that the calls could not be read.
std::vector<std::string> ZelScript::calls() {
    std::vector<std::string> result;
    const ScriptMethods& m = script();
    if (m.iClass == nullptr || m.iCalls == nullptr) return result;
    JNIEnv* env = zelTestEnv();
    LocalRef array(env, env->CallStaticObjectMethod(m.iClass, m.iCalls));
    if (!zelNoJavaException(env, "Script.calls") || array.get() == nullptr) return result;
    const auto calls = static_cast<jobjectArray>(array.get());
    const jsize count = env->GetArrayLength(calls);
    result.reserve(static_cast<std::size_t>(count));
    for (jsize i = 0; i < count; ++i) {
        // Released in each round, so a long record does not fill the local frame.
        LocalRef element(env, env->GetObjectArrayElement(calls, i));
        if (!zelNoJavaException(env, "Script.calls element")) break;
        result.push_back(zelUtf8(env, element.str()));
    }
    return result;
}

void ZelScript::clearCalls() {
    callVoid(&ScriptMethods::iClearCalls, "clearCalls", {});
}

void ZelScript::record(bool on) {
    jvalue v;
    v.z = on ? JNI_TRUE : JNI_FALSE;
    callVoid(&ScriptMethods::iRecord, "record", {v});
}

void ZelScript::callNative(const std::string& key, std::function<void(const std::string&)> callback) {
    const ScriptMethods& m = script();
    if (m.iClass == nullptr) return;
    JNIEnv* env = zelTestEnv();
    {
        // The handler has to be in place before Java is entered below. The lock is held for the
        // store alone, because nativeCallback takes it as well.
        std::lock_guard<std::mutex> lock(gCallbackLock);
        gCallback = std::move(callback);
    }
    // The binding lasts as long as the class, so it is made once; later handlers only replace
    // gCallback. The outcome is kept too, and a failed registration is not repeated.
    static const bool registered = [&] {
        JNINativeMethod method{const_cast<char*>("nativeCallback"),
                               const_cast<char*>("(Ljava/lang/String;)V"),
                               reinterpret_cast<void*>(&nativeCallback)};
        env->RegisterNatives(m.iClass, &method, 1);
        return zelNoJavaException(env, "RegisterNatives(Script.nativeCallback)");
    }();
    if (!registered) return;
    LocalRef jkey(env, zelJavaString(env, key));
    callVoid(&ScriptMethods::iCallNative, "callNative", {objectValue(jkey.get())});
}

// Counts the entries of Thread.getAllStackTraces(), which include the calling thread and the JVM's
// own Java threads. Compare two counts rather than expecting a fixed number. Returns -1 when a
// step fails.
int zelLiveJavaThreads() {
    JNIEnv* env = zelTestEnv();
    LocalRef type(env, zelFindClass(env, "java/lang/Thread"));
    if (type.get() == nullptr) return -1;
    const auto cls = static_cast<jclass>(type.get());
    jmethodID all = env->GetStaticMethodID(cls, "getAllStackTraces", "()Ljava/util/Map;");
    if (!zelNoJavaException(env, "Thread.getAllStackTraces lookup")) return -1;
    LocalRef traces(env, env->CallStaticObjectMethod(cls, all));
    if (!zelNoJavaException(env, "Thread.getAllStackTraces") || traces.get() == nullptr) return -1;
    // The lookup uses the Map interface, so it does not depend on which class of map Java returns.
    LocalRef mapType(env, zelFindClass(env, "java/util/Map"));
    if (mapType.get() == nullptr) return -1;
    jmethodID size = env->GetMethodID(static_cast<jclass>(mapType.get()), "size", "()I");
    if (!zelNoJavaException(env, "Map.size lookup")) return -1;
    const jint count = env->CallIntMethod(traces.get(), size);
    if (!zelNoJavaException(env, "Map.size")) return -1;
    return count;
}

namespace {
// System.setErr(stream).
void setJavaErr(JNIEnv* env, jobject stream) {
    LocalRef system(env, zelFindClass(env, "java/lang/System"));
    if (system.get() == nullptr) return;
    // System.err is a final field, so it is replaced through setErr and not by a field write.
    jmethodID setErr =
        env->GetStaticMethodID(static_cast<jclass>(system.get()), "setErr", "(Ljava/io/PrintStream;)V");
    if (!zelNoJavaException(env, "System.setErr lookup")) return;
    env->CallStaticVoidMethod(static_cast<jclass>(system.get()), setErr, stream);
    zelNoJavaException(env, "System.setErr");
}
}  // namespace

// Redirects System.err into a byte buffer. The members are set and the stream is switched only
// after all the parts exist, so a failure on the way leaves System.err as it was; the destructor
// and text() tell this by iBuffer.
ZelJavaErrCapture::ZelJavaErrCapture() {
    JNIEnv* env = zelTestEnv();
    LocalRef system(env, zelFindClass(env, "java/lang/System"));
    LocalRef bufferType(env, zelFindClass(env, "java/io/ByteArrayOutputStream"));
    LocalRef printType(env, zelFindClass(env, "java/io/PrintStream"));
    if (system.get() == nullptr || bufferType.get() == nullptr || printType.get() == nullptr) return;
    jfieldID err = env->GetStaticFieldID(static_cast<jclass>(system.get()), "err", "Ljava/io/PrintStream;");
    if (!zelNoJavaException(env, "System.err lookup")) return;
    // Taken before the switch, to be put back by the destructor. Nested captures must therefore
    // end in reverse order.
    LocalRef previous(env, env->GetStaticObjectField(static_cast<jclass>(system.get()), err));
    LocalRef buffer(env,
                    env->NewObject(static_cast<jclass>(bufferType.get()),
                                   env->GetMethodID(static_cast<jclass>(bufferType.get()), "<init>", "()V")));
    if (!zelNoJavaException(env, "new ByteArrayOutputStream")) return;
    // The same charset that text() decodes with, so the captured text does not depend on the
    // platform's default encoding.
    LocalRef charset(env, zelJavaString(env, std::string("UTF-8")));
    LocalRef stream(env, env->NewObject(static_cast<jclass>(printType.get()),
                                        env->GetMethodID(static_cast<jclass>(printType.get()), "<init>",
                                                         "(Ljava/io/OutputStream;ZLjava/lang/String;)V"),
                                        buffer.get(), JNI_TRUE, charset.get()));
    if (!zelNoJavaException(env, "new PrintStream")) return;
    // The local references end with this constructor, while the destructor may run after their
    // frame is gone, so both are kept as global ones.
    iPrevious = env->NewGlobalRef(previous.get());
    iBuffer = env->NewGlobalRef(buffer.get());
    setJavaErr(env, stream.get());
}

ZelJavaErrCapture::~ZelJavaErrCapture() {
    if (iBuffer == nullptr) return;
    JNIEnv* env = zelTestEnv();
    // Has to come before the deletions, as iPrevious is the stream that is put back.
    setJavaErr(env, iPrevious);
    env->DeleteGlobalRef(iPrevious);
    env->DeleteGlobalRef(iBuffer);
}

// Returns what has reached the buffer since construction. The buffer is not emptied, so a second
// call gives the earlier text again with whatever was added.
std::string ZelJavaErrCapture::text() const {
    if (iBuffer == nullptr) {
        ADD_FAILURE() << "System.err could not be captured";
        return {};
    }
    JNIEnv* env = zelTestEnv();
    LocalRef bufferType(env, env->GetObjectClass(iBuffer));
    jmethodID toString = env->GetMethodID(static_cast<jclass>(bufferType.get()), "toString",
                                          "(Ljava/lang/String;)Ljava/lang/String;");
    if (!zelNoJavaException(env, "ByteArrayOutputStream.toString lookup")) return {};
    LocalRef charset(env, zelJavaString(env, std::string("UTF-8")));
    LocalRef text(env, env->CallObjectMethod(iBuffer, toString, charset.get()));
    if (!zelNoJavaException(env, "ByteArrayOutputStream.toString")) return {};
    return zelUtf8(env, text.str());
}

namespace {
// Fills two slots of the table below, since DestroyJavaVM and DetachCurrentThread have the same
// signature.
jint JNICALL refuse(JavaVM*) {
    return JNI_ERR;
}
jint JNICALL refuseAttach(JavaVM*, void**, void*) {
    return JNI_ERR;
}
// Answers JNI_ERR and not JNI_EDETACHED, which would tell the caller that the thread merely needs
// to be attached. The output pointer is left untouched.
jint JNICALL refuseGetEnv(JavaVM*, void**, jint) {
    return JNI_ERR;
}
// JNI calls through this table by position. After three reserved slots come DestroyJavaVM,
// AttachCurrentThread, DetachCurrentThread, GetEnv and AttachCurrentThreadAsDaemon.
const JNIInvokeInterface_ kRefusingInterface = {nullptr,       nullptr, nullptr,       &refuse,
                                                &refuseAttach, &refuse, &refuseGetEnv, &refuseAttach};
JavaVM gRefusingJvm{&kRefusingInterface};
}  // namespace

// Points to a static object, so the caller must not free it. No JVM stands behind it, which lets a
// test reach the error paths of attaching and GetEnv without disturbing the real one.
JavaVM* zelRefusingJvm() {
    return &gRefusingJvm;
}
