// JavaCall: the frame of one JVM-backed operation, and the one way its Java calls are made.
//
// A JavaCall holds the calling thread's JNI environment for the operation (ZelJVM::Environment)
// and a local frame of capacity 10 that is popped on every way out, so no local reference of the
// operation outlives it. Every Java call goes through one body, invoke(): the catalogue entries,
// the call, the post-call check under the call's label and, where asked, the null test; every
// failure is raised from here through the raise procedure, as one of four outcomes: a fatal call
// failure (a java.lang.Error), a known Java exception (the registry's RzRecoverableException), an
// ordinary call failure, or an unexpected null result. A catalogue entry that the lookup could
// not fill is never called. CONTRIBUTING.md follows one failure through these steps.
#pragma once

#include <jni.h>

#include <string>
#include <type_traits>

#include "ZelOperationTrace.hpp"
#include "ZelRaise.hpp"
#include "ZelRaising.hpp"
#include "ZelWstring.hpp"
#include "jni/ZelJVM.hpp"
#include "jni/ZelJniScope.hpp"
#include "jvm/ZelISRAdapterJniManager.hpp"

class ZelJniReturn;

namespace zel {

enum class Null { Allowed, Tested };

inline const ZelISRAdapterJniManager& catalogue() {
    return *ZelISRAdapterJniManager::isrAdapterJniManager();
}

// The line of the calling statement, for the raise site of the failures that a call helper raises
// on its caller's behalf.
#if defined(__GNUC__) || defined(__clang__) || (defined(_MSC_VER) && _MSC_VER >= 1926)
#define ZEL_CALLER_LINE() __builtin_LINE()
#else
#define ZEL_CALLER_LINE() 0
#endif

// A call label, with the line of the operation's statement that makes the call: a failure of the
// call names that statement, in registry/ZelISRAdapterImpl, as its raise site.
struct Label {
    // Implicit: operations pass the label's text, and the line is taken where they do.
    Label(const char* text, int line = ZEL_CALLER_LINE()) noexcept : iText(text), iLine(line) {}
    const char* iText;
    int iLine;
};

// A class of the catalogue, with the line of the statement that creates an object of it.
struct NewOf {
    NewOf(JavaClass javaClass, int line = ZEL_CALLER_LINE()) noexcept : iClass(javaClass), iLine(line) {}
    JavaClass iClass;
    int iLine;
};

// The raise site file of every failure that a JVM-backed operation raises: the operation's own
// statement in the registry's implementation.
constexpr const char* kOperationRaiseFile = "registry/ZelISRAdapterImpl";

class JavaCall {
public:
    // The frame of the operation that trace names: its function name and trace id go into every
    // failure raised here.
    template <OperationLevel Level>
    explicit JavaCall(const OperationTrace<Level>& trace, int line = ZEL_CALLER_LINE())
        : JavaCall(trace.function(), trace.id(), line) {}
    JavaCall(const JavaCall&) = delete;
    JavaCall& operator=(const JavaCall&) = delete;

    JNIEnv* env() const noexcept { return iEnv; }

    // String conversions through the catalogue (exact UTF-16 both ways).
    jstring java(const ZelWstring& text) const { return catalogue().ZelWstringTojavaString(iEnv, text); }
    ZelWstring native(jstring text) const { return catalogue().javaStringToZelWstring(iEnv, text, false); }

    // The six kinds of call, each one invoke() with its target.
    // A new object of javaClass through its constructor; checked and null-tested under "NewObject".
    template <typename... Args>
    jobject newObject(NewOf javaClass, JavaMethod constructor, Args... args) {
        return invoke<jobject>(Label(kNewObject, javaClass.iLine), Null::Tested,
                               Constructor{javaClass.iClass}, constructor, args...);
    }
    // An instance method returning an object, as R (jobject, jstring, jobjectArray).
    template <typename R = jobject, typename... Args>
    R callObject(Label at, Null null, jobject target, JavaMethod method, Args... args) {
        return invoke<R>(at, null, Instance{target}, method, args...);
    }
    template <typename... Args>
    bool callBoolean(Label at, jobject target, JavaMethod method, Args... args) {
        return invoke<jboolean>(at, Null::Allowed, Instance{target}, method, args...) != JNI_FALSE;
    }
    template <typename... Args>
    void callVoid(Label at, jobject target, JavaMethod method, Args... args) {
        invoke<void>(at, Null::Allowed, Instance{target}, method, args...);
    }
    template <typename R = jobject, typename... Args>
    R callStaticObject(Label at, Null null, JavaClass javaClass, JavaMethod method, Args... args) {
        return invoke<R>(at, null, Static{javaClass}, method, args...);
    }
    template <typename... Args>
    void callStaticVoid(Label at, JavaClass javaClass, JavaMethod method, Args... args) {
        invoke<void>(at, Null::Allowed, Static{javaClass}, method, args...);
    }

    // An element of an array that the listing call under label returned, deleted when the holder
    // goes (a long listing keeps no more than one element alive); a failed fetch or a null element
    // is reported under that label.
    LocalRef<jobject> element(Label at, jobjectArray array, jsize index) {
        iLine = at.iLine;
        const char* label = at.iText;
        return LocalRef<jobject>(
            iEnv, make(label, Null::Tested, [&] { return iEnv->GetObjectArrayElement(array, index); }));
    }
    jsize length(jobjectArray array) const { return iEnv->GetArrayLength(array); }
    // The string that an element's method returns, converted; its local reference goes at once.
    ZelWstring elementString(Label at, Null null, jobject element, JavaMethod method) {
        const LocalRef text(iEnv, callObject<jstring>(at, null, element, method));
        return native(text.get());
    }

    // A global reference to a Java object, checked and null-tested under "NewGlobalRef".
    GlobalRef<jobject> globalRef(jobject object, int line = ZEL_CALLER_LINE());

private:
    static constexpr const char* kNewObject = "NewObject";

    JavaCall(const char* function, ZelTraceId traceId, int line)
        : iFunction(function),
          iTraceId(traceId),
          iLine(line),
          iEnv(iEnvironment.get()),
          iFrame(iEnv, kFrameCapacity) {
        if (!iFrame.pushed()) check("PushLocalFrame");
    }

    // What a call is made on: an object (an instance method), a class (a static method), or a
    // class to create an object of (a constructor).
    struct Instance {
        jobject object;
    };
    struct Static {
        JavaClass javaClass;
    };
    struct Constructor {
        JavaClass javaClass;
    };
    // The same, resolved through the catalogue.
    struct OnObject {
        jobject object;
        jmethodID id;
    };
    struct OnClass {
        jclass type;
        jmethodID id;
    };
    struct OnNewObject {
        jclass type;
        jmethodID id;
    };

    // The one body of every call: the raise site, the catalogue entries, the arguments, the JNI
    // call, the post-call check under the label and, where asked, the null test.
    template <typename R, typename Target, typename... Args>
    R invoke(Label at, Null null, Target target, JavaMethod method, Args... args) {
        iLine = at.iLine;
        const auto resolved = resolve(at.iText, target, method);
        jvalue values[] = {javaValue(args)..., jvalue{}};
        return make(at.iText, null, [&] { return jni<R>(resolved, values); });
    }

    OnObject resolve(const char* label, Instance target, JavaMethod method) const {
        return {target.object, instanceMethod(label, target.object, method)};
    }
    OnClass resolve(const char* label, Static target, JavaMethod method) const {
        return classMethod<OnClass>(label, target.javaClass, method);
    }
    OnNewObject resolve(const char* label, Constructor target, JavaMethod method) const {
        return classMethod<OnNewObject>(label, target.javaClass, method);
    }
    template <typename On>
    On classMethod(const char* label, JavaClass javaClass, JavaMethod method) const {
        const ZelISRAdapterJniManager& entries = catalogue();
        jclass type = require(entries, label, javaClass);
        return {type, require(entries, label, method)};
    }

    // The JNI function for the result type R and the target.
    template <typename R>
    R jni(OnObject on, const jvalue* values) const {
        if constexpr (std::is_void_v<R>) {
            iEnv->CallVoidMethodA(on.object, on.id, values);
        } else if constexpr (std::is_same_v<R, jboolean>) {
            return iEnv->CallBooleanMethodA(on.object, on.id, values);
        } else {
            return static_cast<R>(iEnv->CallObjectMethodA(on.object, on.id, values));
        }
    }
    template <typename R>
    R jni(OnClass on, const jvalue* values) const {
        if constexpr (std::is_void_v<R>) {
            iEnv->CallStaticVoidMethodA(on.type, on.id, values);
        } else {
            return static_cast<R>(iEnv->CallStaticObjectMethodA(on.type, on.id, values));
        }
    }
    template <typename R>
    R jni(OnNewObject on, const jvalue* values) const {
        return iEnv->NewObjectA(on.type, on.id, values);
    }

    static jvalue javaValue(jobject object) noexcept {
        jvalue value;
        value.l = object;
        return value;
    }
    static jvalue javaValue(bool flag) noexcept {
        jvalue value;
        value.z = flag ? JNI_TRUE : JNI_FALSE;
        return value;
    }
    static jvalue javaValue(int number) noexcept {
        jvalue value;
        value.i = static_cast<jint>(number);
        return value;
    }

    template <typename Call>
    auto make(const char* label, Null null, Call&& call) -> decltype(call()) {
        using Result = decltype(call());
        if constexpr (std::is_void_v<Result>) {
            call();
            check(label);
        } else {
            Result result = call();
            check(label);
            if constexpr (std::is_pointer_v<Result>) {
                if (null == Null::Tested && result == nullptr) raiseUnexpectedNull(label);
            }
            return result;
        }
    }

    // The post-call check: no exception pending is the common case, answered inline.
    void check(const char* label) {
        if (iEnv->ExceptionCheck()) raiseFailedCall(label);
    }
    [[noreturn]] void raiseFailedCall(const char* label);

    // Every target but the Java adapter instance has passed its null test; that one is null only
    // while the adapter is being constructed, when Java code that the construction runs calls
    // back into an operation on the same thread.
    jmethodID instanceMethod(const char* label, jobject target, JavaMethod method) const {
        if (target == nullptr) raiseNoTarget(label);
        return require(catalogue(), label, method);
    }
    [[noreturn]] void raiseNoTarget(const char* label) const;
    // A catalogue entry that the lookup could not fill raises; both filled is the common case.
    jclass require(const ZelISRAdapterJniManager& entries, const char* label, JavaClass javaClass) const {
        jclass type = entries.javaClass(javaClass);
        if (type == nullptr) raiseNoClass(entries, label, javaClass);
        return type;
    }
    jmethodID require(const ZelISRAdapterJniManager& entries, const char* label, JavaMethod method) const {
        jmethodID id = entries.method(method);
        if (id == nullptr || !entries.ownerFilled(method)) raiseNoMethod(entries, label, method);
        return id;
    }
    // A missing entry: the lookup did not find it, or (on a thread that runs the lookup) it is
    // not filled yet.
    [[noreturn]] void raiseNoClass(const ZelISRAdapterJniManager& entries, const char* label,
                                   JavaClass javaClass) const;
    [[noreturn]] void raiseNoMethod(const ZelISRAdapterJniManager& entries, const char* label,
                                    JavaMethod method) const;
    [[noreturn]] void raiseNotFilledYet(const char* label, const std::string& entry) const;
    // The four outcomes of a failed call.
    [[noreturn]] void raiseCallFailure(const char* label, ExceptionKind kind, const ZelWstring& firstText,
                                       const ZelWstring& secondText,
                                       const ZelWstring& stackTrace = ZelWstring()) const;
    [[noreturn]] void raiseKnownException(const char* label, ZelJniReturn& checker) const;
    [[noreturn]] void raiseUnexpectedNull(const char* label) const;
    RaiseSite site() const noexcept { return {kOperationRaiseFile, iLine}; }

    const char* iFunction;
    ZelTraceId iTraceId;
    int iLine;  // the operation's statement whose call runs now: the raise site of its failures
    // Declared in this order: the frame is popped before the environment scope ends.
    ZelJVM::Environment iEnvironment;
    JNIEnv* iEnv;
    LocalFrame iFrame;
};

}  // namespace zel
