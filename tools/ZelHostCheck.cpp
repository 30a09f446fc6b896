/*
 * Compares the running JVM with the bridge's tables of Java classes and methods and reports what
 * is present, what is missing and why. zelHostCheckJavaSide drives it: for each class in the table
 * it loads the class by reflection, looks up that class's methods with the JNI calls hasMethod
 * makes, and calls getInstance once on the adapter class. A gap on the Java side becomes an entry
 * in the report and the check goes on, while a failure of the JVM's own classes ends it with an
 * exception. The finished report is then written as text or wrapped into a host result. Everything
 * runs on the thread that owns the JNIEnv, because the environment and the local references are
 * valid only there.
 */
#include "ZelHostCheck.hpp"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

#include "ZelWstring.hpp"
#include "jni/ZelJniManager.hpp"
#include "jni/ZelJniScope.hpp"
#include "jvm/ZelISRCatalogueTable.hpp"

namespace {

using zel::LocalFrame;
using zel::LocalRef;

// The number of local references a frame is sure to have room for. The loops below open a new
// frame on each turn, so this has to cover one turn and not a whole table or array.
constexpr jint kFrameCapacity = 16;
constexpr jint kStaticModifier = 0x0008;  // java.lang.reflect.Modifier.STATIC

// The bridge's exact string conversions (UTF-16 both ways), through a JNI manager of the check's
// own.
class Strings : public ZelJniManager {
public:
    Strings() : ZelJniManager("zelisr-host check", nullptr) {}
    std::string text(JNIEnv* env, jstring value) const {
        return javaStringToZelWstring(env, value, false).toUtf8();
    }
    LocalRef<jstring> java(JNIEnv* env, const std::string& value) const {
        return LocalRef(env, ZelWstringTojavaString(env, ZelWstring::fromUtf8(value)));
    }
};

// Ends the whole check, for failures that say nothing about the class path. A missing class or
// method of the bridge must not come here: it belongs in the report.
[[noreturn]] void brokenJvm(JNIEnv* env, const std::string& what) {
    zel::describeAndClear(env);
    throw std::runtime_error("the JVM cannot run the check: " + what);
}

// The bootstrap classes and methods of the reflection the check uses, found once per check.
class Reflection {
public:
    // Classes come first because the method lookups need them, and the loader comes last because
    // getting it already calls a method found here. A constructed object therefore has every ID
    // set, and the other methods use them without testing for null.
    Reflection(JNIEnv* env, const Strings& strings) : iEnv(env), iStrings(strings) {
        iClass = findClass("java/lang/Class");
        iSystem = findClass("java/lang/System");
        iLoaderClass = findClass("java/lang/ClassLoader");
        iMethodClass = findClass("java/lang/reflect/Method");
        iConstructorClass = findClass("java/lang/reflect/Constructor");
        iObject = findClass("java/lang/Object");
        iThrowable = findClass("java/lang/Throwable");
        iGetProperty = staticMethod(iSystem.get(), "getProperty", "(Ljava/lang/String;)Ljava/lang/String;");
        iSystemLoader = staticMethod(iLoaderClass.get(), "getSystemClassLoader", "()Ljava/lang/ClassLoader;");
        iLoadClass = method(iLoaderClass.get(), "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
        iDeclaredMethods = method(iClass.get(), "getDeclaredMethods", "()[Ljava/lang/reflect/Method;");
        iPublicMethods = method(iClass.get(), "getMethods", "()[Ljava/lang/reflect/Method;");
        iDeclaredConstructors =
            method(iClass.get(), "getDeclaredConstructors", "()[Ljava/lang/reflect/Constructor;");
        iClassName = method(iClass.get(), "getName", "()Ljava/lang/String;");
        iIsPrimitive = method(iClass.get(), "isPrimitive", "()Z");
        iIsArray = method(iClass.get(), "isArray", "()Z");
        iMethodName = method(iMethodClass.get(), "getName", "()Ljava/lang/String;");
        iMethodParameters = method(iMethodClass.get(), "getParameterTypes", "()[Ljava/lang/Class;");
        iMethodReturn = method(iMethodClass.get(), "getReturnType", "()Ljava/lang/Class;");
        iMethodModifiers = method(iMethodClass.get(), "getModifiers", "()I");
        iConstructorParameters = method(iConstructorClass.get(), "getParameterTypes", "()[Ljava/lang/Class;");
        iToString = method(iObject.get(), "toString", "()Ljava/lang/String;");
        iGetCause = method(iThrowable.get(), "getCause", "()Ljava/lang/Throwable;");
        iGetClass = method(iObject.get(), "getClass", "()Ljava/lang/Class;");
        iLoader = LocalRef(env, env->CallStaticObjectMethod(iLoaderClass.get(), iSystemLoader));
        if (env->ExceptionCheck() || iLoader.get() == nullptr) brokenJvm(env, "no system class loader");
    }

    // A system property; empty when it is not set.
    std::string property(const char* key) const {
        LocalRef name = iStrings.java(iEnv, key);
        LocalRef value(iEnv, static_cast<jstring>(
                                 iEnv->CallStaticObjectMethod(iSystem.get(), iGetProperty, name.get())));
        // A failure is returned in parentheses in place of the value, so the check still produces
        // a report when one property cannot be read.
        if (iEnv->ExceptionCheck()) return "(" + takeException() + ")";
        return iStrings.text(iEnv, value.get());
    }

    // The class through the system class loader, as the catalogue finds it; null with the reason.
    LocalRef<jclass> loadClass(const std::string& path, std::string& reason) const {
        // ClassLoader.loadClass wants the dotted name where the table has the JNI path:
        // java/lang/String becomes java.lang.String. It does not run the class's static
        // initialiser; that happens at the first method lookup, which is why hasMethod has to
        // expect an initialiser's failure.
        std::string dotted = path;
        std::replace(dotted.begin(), dotted.end(), '/', '.');
        LocalRef name = iStrings.java(iEnv, dotted);
        LocalRef found(iEnv,
                       static_cast<jclass>(iEnv->CallObjectMethod(iLoader.get(), iLoadClass, name.get())));
        if (iEnv->ExceptionCheck()) {
            reason = takeException();
            return {};
        }
        return found;
    }

    // The pending exception as its toString() gives it, with its cause's (a static initialiser's
    // exception under ExceptionInInitializerError), cleared.
    std::string takeException() const {
        // An exception must be pending here, since its getCause is called without a null test. It
        // is cleared before toString and getCause run, because JNI does not allow such calls while
        // an exception is pending.
        LocalRef thrown(iEnv, iEnv->ExceptionOccurred());
        iEnv->ExceptionClear();
        std::string text = throwableText(thrown.get());
        LocalRef cause(iEnv, iEnv->CallObjectMethod(thrown.get(), iGetCause));
        // getCause can be overridden and throw. That second exception is dropped and the text of
        // the first one stands alone.
        if (iEnv->ExceptionCheck()) {
            iEnv->ExceptionClear();
        } else if (cause.get() != nullptr && !iEnv->IsSameObject(cause.get(), thrown.get())) {
            // Only one level of cause is added, and not when an exception names itself as its
            // cause. A failed initialiser reads like "java.lang.ExceptionInInitializerError
            // (caused by java.lang.IllegalStateException: no config)".
            text += " (caused by " + throwableText(cause.get()) + ")";
        }
        return text;
    }

    // The class's methods called name ("<init>": its constructors), each as "name(JNI signature)",
    // static ones with "static " before it; or why they cannot be listed.
    std::vector<std::string> methodsNamed(jclass javaClass, const std::string& name) const {
        std::vector<std::string> found;
        const bool constructors = name == "<init>";
        // Two lists are needed for methods: getDeclaredMethods gives the class's own ones of any
        // visibility, getMethods adds the inherited public ones. Constructors are not inherited,
        // so their second list is null and is skipped.
        const jmethodID lists[] = {constructors ? iDeclaredConstructors : iDeclaredMethods,
                                   constructors ? nullptr : iPublicMethods};
        for (jmethodID list : lists) {
            if (list == nullptr) continue;
            LocalFrame frame(iEnv, kFrameCapacity);
            if (!frame.pushed()) brokenJvm(iEnv, "no local frame");
            auto* members = static_cast<jobjectArray>(iEnv->CallObjectMethod(javaClass, list));
            // Listing fails, for example, with a NoClassDefFoundError when a type used in some
            // method's signature is not on the class path. The reason then replaces the entries
            // gathered so far, so the result is either methods or one text in parentheses.
            if (iEnv->ExceptionCheck()) return {"(its methods cannot be listed: " + takeException() + ")"};
            const jsize count = iEnv->GetArrayLength(members);
            for (jsize i = 0; i < count; ++i) {
                // One frame for each member, popped on every way out of the turn, including the
                // continue below. Without it a class with 200 methods would hold at least 400
                // references, a member and its name each time, in a frame sized for 16.
                LocalFrame memberFrame(iEnv, kFrameCapacity);
                if (!memberFrame.pushed()) brokenJvm(iEnv, "no local frame");
                jobject member = iEnv->GetObjectArrayElement(members, i);
                expectNoException("a reflection array cannot be read");
                if (!constructors) {
                    auto* memberName = static_cast<jstring>(iEnv->CallObjectMethod(member, iMethodName));
                    if (iEnv->ExceptionCheck()) brokenJvm(iEnv, "Method.getName failed");
                    if (iStrings.text(iEnv, memberName) != name) continue;
                }
                std::string entry = describe(member, constructors);
                // The entry is built from the back: describe gives "(I)V", the name makes it
                // "open(I)V", and the modifier makes it "static open(I)V". A public static method
                // has modifiers 0x0009, and 0x0009 & 0x0008 is not zero.
                entry.insert(0, name);
                if (!constructors) {
                    const jint modifiers = iEnv->CallIntMethod(member, iMethodModifiers);
                    expectNoException("Method.getModifiers failed");
                    if ((modifiers & kStaticModifier) != 0) entry.insert(0, "static ");
                }
                // A public method declared by the class itself is in both lists and is kept once.
                // Methods that differ only in their return type stay separate, because the return
                // type is part of the entry.
                if (std::find(found.begin(), found.end(), entry) == found.end()) found.push_back(entry);
            }
        }
        return found;
    }

    // The class name of an object.
    std::string className(jobject object) const {
        // Asks the object and not the declared return type of getInstance, so the report names the
        // implementation that is really in use.
        LocalRef javaClass(iEnv, static_cast<jclass>(iEnv->CallObjectMethod(object, iGetClass)));
        expectNoException("Object.getClass failed");
        LocalRef name(iEnv, static_cast<jstring>(iEnv->CallObjectMethod(javaClass.get(), iClassName)));
        if (iEnv->ExceptionCheck()) return "(" + takeException() + ")";
        return iStrings.text(iEnv, name.get());
    }

private:
    // An exception's toString(); a fixed text when that throws too.
    std::string throwableText(jobject thrown) const {
        LocalRef text(iEnv, static_cast<jstring>(iEnv->CallObjectMethod(thrown, iToString)));
        // toString can return null as well as throw. ExceptionClear does nothing when no exception
        // is pending, so one branch serves both cases.
        if (iEnv->ExceptionCheck() || text.get() == nullptr) {
            iEnv->ExceptionClear();
            return "a Java exception whose toString failed";
        }
        return iStrings.text(iEnv, text.get());
    }

    // After a call that only a broken JVM fails.
    void expectNoException(const char* what) const {
        if (iEnv->ExceptionCheck()) brokenJvm(iEnv, what);
    }
    // The classes asked for here belong to the Java runtime and are found whatever the class path
    // holds. A null therefore points at the JVM and not at a wrong class path.
    LocalRef<jclass> findClass(const char* path) const {
        LocalRef found(iEnv, iEnv->FindClass(path));
        if (found.get() == nullptr) brokenJvm(iEnv, std::string("no class ") + path);
        return found;
    }
    jmethodID method(jclass javaClass, const char* name, const char* signature) const {
        jmethodID id = iEnv->GetMethodID(javaClass, name, signature);
        if (id == nullptr) brokenJvm(iEnv, std::string("no method ") + name);
        return id;
    }
    jmethodID staticMethod(jclass javaClass, const char* name, const char* signature) const {
        jmethodID id = iEnv->GetStaticMethodID(javaClass, name, signature);
        if (id == nullptr) brokenJvm(iEnv, std::string("no method ") + name);
        return id;
    }

    // The JNI signature of a method or constructor: "(Ljava/lang/String;I)V".
    std::string describe(jobject member, bool constructor) const {
        // The array is a plain local reference that goes when the caller's memberFrame is popped,
        // so describe must run inside such a frame. The parameters are held one at a time.
        auto* parameters = static_cast<jobjectArray>(
            iEnv->CallObjectMethod(member, constructor ? iConstructorParameters : iMethodParameters));
        if (iEnv->ExceptionCheck()) return "(" + takeException() + ")";
        std::string signature = "(";
        const jsize count = iEnv->GetArrayLength(parameters);
        for (jsize i = 0; i < count; ++i) {
            LocalRef parameter(iEnv, static_cast<jclass>(iEnv->GetObjectArrayElement(parameters, i)));
            expectNoException("a reflection array cannot be read");
            signature += descriptor(parameter.get());
        }
        signature += ')';
        // A constructor has no return type to ask for; JNI writes its signature with V, as in
        // "(I)V".
        if (constructor) return signature + 'V';
        LocalRef result(iEnv, static_cast<jclass>(iEnv->CallObjectMethod(member, iMethodReturn)));
        if (iEnv->ExceptionCheck()) return signature + "(" + takeException() + ")";
        return signature + descriptor(result.get());
    }

    // The JNI type descriptor of a class: I, [Ljava/lang/String;, Lcom/quarn/broker/isr/ISRPolicy;.
    std::string descriptor(jclass type) const {
        LocalRef javaName(iEnv, static_cast<jstring>(iEnv->CallObjectMethod(type, iClassName)));
        if (iEnv->ExceptionCheck()) return "(" + takeException() + ")";
        std::string name = iStrings.text(iEnv, javaName.get());
        // Primitive types need the table below, since their names are plain words such as "int"
        // and their descriptors are single letters. void counts as primitive too, which covers the
        // return type of void methods.
        const bool primitive = iEnv->CallBooleanMethod(type, iIsPrimitive) == JNI_TRUE;
        expectNoException("Class.isPrimitive failed");
        if (primitive) {
            static const std::pair<const char*, const char*> kPrimitives[] = {
                {"boolean", "Z"}, {"byte", "B"},  {"char", "C"},   {"short", "S"}, {"int", "I"},
                {"long", "J"},    {"float", "F"}, {"double", "D"}, {"void", "V"}};
            for (const auto& [javaType, code] : kPrimitives) {
                if (name == javaType) return code;
            }
            return name;
        }
        // Done for arrays as well: "[Ljava.lang.String;" becomes "[Ljava/lang/String;" and "[I"
        // stays as it is. Any other class still needs its wrapping: java.lang.String becomes
        // java/lang/String and then "Ljava/lang/String;".
        std::replace(name.begin(), name.end(), '.', '/');
        // An array's name is its descriptor already ("[Ljava.lang.String;", "[I").
        const bool array = iEnv->CallBooleanMethod(type, iIsArray) == JNI_TRUE;
        expectNoException("Class.isArray failed");
        return array ? name : "L" + name + ";";
    }

    JNIEnv* iEnv;
    // Held by reference, so the Strings object must outlive this one.
    const Strings& iStrings;
    LocalRef<jclass> iClass, iSystem, iLoaderClass, iMethodClass, iConstructorClass, iObject, iThrowable;
    LocalRef<jobject> iLoader;
    // Method IDs are not references and need no release. They stay valid while their class is
    // loaded.
    jmethodID iGetProperty = nullptr, iSystemLoader = nullptr, iLoadClass = nullptr;
    jmethodID iDeclaredMethods = nullptr, iPublicMethods = nullptr, iDeclaredConstructors = nullptr;
    jmethodID iClassName = nullptr, iIsPrimitive = nullptr, iIsArray = nullptr;
    jmethodID iMethodName = nullptr, iMethodParameters = nullptr, iMethodReturn = nullptr;
    jmethodID iMethodModifiers = nullptr, iConstructorParameters = nullptr;
    jmethodID iToString = nullptr, iGetClass = nullptr, iGetCause = nullptr;
};

// Looks the method up as the catalogue does, by its kind and JNI signature. When it is not found,
// says why in candidates: the class's methods of that name, or, when the lookup failed for another
// reason than a NoSuchMethodError (the class's static initialiser threw), that reason.
bool hasMethod(JNIEnv* env, const Reflection& reflection, jclass javaClass, const zel::JavaMethodEntry& entry,
               std::vector<std::string>& candidates) {
    // Both calls initialise the class if that has not happened yet. JNI keeps the two kinds apart,
    // so a method of the right name and signature but the wrong kind is not found; the "static "
    // in the candidate list then shows the difference.
    jmethodID id = entry.isStatic ? env->GetStaticMethodID(javaClass, entry.name, entry.signature)
                                  : env->GetMethodID(javaClass, entry.name, entry.signature);
    if (id != nullptr) return true;
    const std::string reason = env->ExceptionCheck() ? reflection.takeException() : std::string();
    // The prefix is 27 characters long, and the text after it varies. A null ID with no exception
    // pending is also taken as not found. When an initialiser has thrown, the first lookup reports
    // that error, and later lookups in the same class usually get a NoClassDefFoundError, which
    // also ends in the other branch.
    if (reason.empty() || reason.compare(0, 27, "java.lang.NoSuchMethodError") == 0) {
        candidates = reflection.methodsNamed(javaClass, entry.name);
    } else {
        candidates = {"(the lookup failed: " + reason + ")"};
    }
    return false;
}

// Really runs the Java side's getInstance, with whatever that does, and records one of three
// outcomes: it threw, it returned null, or it gave an object.
void checkAdapter(JNIEnv* env, const Reflection& reflection, jclass adapterClass,
                  ZelHostCheckReport& report) {
    const zel::JavaMethodEntry& entry = zel::javaMethodEntry(zel::JavaMethod::ISRAdapter_getInstance);
    jmethodID getInstance = env->GetStaticMethodID(adapterClass, entry.name, entry.signature);
    if (getInstance == nullptr) {
        // hasMethod has already put the missing method into the report. Here the exception only
        // has to go, because the JNI calls that follow must not run with one pending.
        env->ExceptionClear();
        return;
    }
    // Set before the call, so a getInstance that throws or returns null still counts as called,
    // and the summary says it gives no adapter.
    report.adapterChecked = true;
    LocalRef adapter(env, env->CallStaticObjectMethod(adapterClass, getInstance));
    if (env->ExceptionCheck()) {
        report.adapter = "getInstance threw " + reflection.takeException();
    } else if (adapter.get() == nullptr) {
        report.adapter = "getInstance returned null";
    } else {
        report.adapterGiven = true;
        report.adapter = reflection.className(adapter.get());
    }
}

std::string plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

}  // namespace

std::size_t ZelHostCheckReport::methodCount() const {
    std::size_t count = 0;
    for (const ZelHostCheckClass& checked : classes) count += checked.methods.size();
    return count;
}

std::size_t ZelHostCheckReport::missingClasses() const {
    return static_cast<std::size_t>(
        std::count_if(classes.begin(), classes.end(), [](const ZelHostCheckClass& c) { return !c.found; }));
}

// Methods of a missing class count as missing too, since they are never looked up and keep found
// at false.
std::size_t ZelHostCheckReport::missingMethods() const {
    std::size_t count = 0;
    for (const ZelHostCheckClass& checked : classes) {
        for (const ZelHostCheckMethod& method : checked.methods) count += method.found ? 0 : 1;
    }
    return count;
}

std::string ZelHostCheckReport::summary() const {
    std::string text;
    if (missingClasses() == 0 && missingMethods() == 0) {
        text = "all " + plural(classes.size(), "class", "classes") + " and " +
               plural(methodCount(), "method", "methods") + " found";
    } else {
        // The noun follows the missing number and not the total. With 2 classes and 5 methods,
        // where one class with 3 methods is missing, this gives "1 class of 2 and 3 methods of 5
        // missing".
        text = plural(missingClasses(), "class", "classes") + " of " + std::to_string(classes.size()) +
               " and " + plural(missingMethods(), "method", "methods") + " of " +
               std::to_string(methodCount()) + " missing";
    }
    if (!adapterChecked) return text + ", getInstance not called";
    return text + (adapterGiven ? ", getInstance gives an adapter" : ", getInstance gives no adapter");
}

ZelHostCheckReport zelHostCheckJavaSide(JNIEnv* env) {
    if (env == nullptr) throw std::runtime_error("no JVM to check");
    // The order of these three matters: strings must outlive reflection, which refers to it, and
    // the frame must be popped only after reflection has let go of its local references.
    const Strings strings;
    LocalFrame frame(env, kFrameCapacity);
    if (!frame.pushed()) brokenJvm(env, "no local frame");
    const Reflection reflection(env, strings);

    ZelHostCheckReport report;
    report.classPath = reflection.property("java.class.path");
    report.javaVersion = reflection.property("java.version");
    report.javaHome = reflection.property("java.home");
    // The index is cast straight to the enum, so the enumerators of JavaClass must run from 0
    // without gaps up to the count. The same holds for JavaMethod in the inner loop.
    for (std::size_t c = 0; c < zel::kJavaClassCount; ++c) {
        const auto javaClass = static_cast<zel::JavaClass>(c);
        ZelHostCheckClass checked;
        checked.path = zel::javaClassPath(javaClass);
        // Drops whatever the checks of one class leave behind, so references do not pile up over
        // the table. Only C++ strings and flags go into the report, and nothing in it depends on
        // the frame.
        LocalFrame classFrame(env, kFrameCapacity);
        if (!classFrame.pushed()) brokenJvm(env, "no local frame");
        LocalRef found = reflection.loadClass(checked.path, checked.reason);
        checked.found = found.get() != nullptr;
        // Goes through the whole method table for each class and picks out its own entries, so the
        // table need not be grouped by class.
        for (std::size_t m = 0; m < zel::kJavaMethodCount; ++m) {
            const zel::JavaMethodEntry& entry = zel::javaMethodEntry(static_cast<zel::JavaMethod>(m));
            if (entry.owner != javaClass) continue;
            // Starts as not found and without candidates. For a missing class it stays so, and the
            // report still lists every method that was expected of it.
            ZelHostCheckMethod method{entry.name, entry.signature, entry.isStatic, false, {}};
            if (checked.found) {
                method.found = hasMethod(env, reflection, found.get(), entry, method.candidates);
            }
            checked.methods.push_back(std::move(method));
        }
        // Comes after the method lookups, so the class is already initialised or its failure is
        // already recorded. It must stay inside this turn, because the class reference ends with
        // it.
        if (javaClass == zel::JavaClass::ISRAdapter && checked.found) {
            checkAdapter(env, reflection, found.get(), report);
        }
        report.classes.push_back(std::move(checked));
    }
    return report;
}

void zelHostWriteCheckReport(std::ostream& out, const ZelHostCheckReport& report) {
    out << "class path: " << report.classPath << '\n'
        << "Java: " << report.javaVersion << " (" << report.javaHome << ")\n";
    for (const ZelHostCheckClass& checked : report.classes) {
        out << (checked.found ? "found    " : "MISSING  ") << checked.path;
        if (!checked.found) out << ": " << checked.reason;
        out << '\n';
        for (const ZelHostCheckMethod& method : checked.methods) {
            out << (method.found ? "found      " : "MISSING    ") << (method.isStatic ? "static " : "")
                << method.name << method.signature << '\n';
            // For a missing class the reason is already on the class's line, and "no method of
            // that name" would be misleading under each of its methods.
            if (!checked.found || method.found) continue;
            if (method.candidates.empty()) out << "             the class has no method of that name\n";
            // A reason in parentheses, else a method the class has.
            for (const std::string& candidate : method.candidates) {
                // The leading parenthesis is the mark hasMethod and methodsNamed put on a reason;
                // a method entry starts with its name or with "static ". A new kind of reason must
                // keep the parenthesis, or it would be printed as a method the class has.
                out << "             " << (candidate.front() == '(' ? "" : "the class has ") << candidate
                    << '\n';
            }
        }
    }
    out << "adapter: "
        << (report.adapterChecked
                ? report.adapter
                : std::string("getInstance not called (ISRAdapter or its getInstance is missing)"))
        << '\n'
        << "check: " << report.summary() << '\n';
}

ZelHostResult zelHostCheckResult(ZelHostCheckReport report) {
    ZelHostResult result;
    result.type = ZelHostResult::Type::Check;
    // The summary has to be taken before the next statement moves the report away. The report is
    // attached whether or not the check passed, so the details behind a failure stay available.
    if (!report.complete()) result.failure = "check: " + report.summary();
    result.check = std::make_shared<const ZelHostCheckReport>(std::move(report));
    return result;
}
