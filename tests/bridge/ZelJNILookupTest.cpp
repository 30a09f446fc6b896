// ZelJNI: finding a table of classes and methods through the ISR class loader, and the bridge's
// settings.
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ZelBridgeTestSupport.hpp"
#include "jni/ZelJNI.hpp"

namespace {

using zelbridge::BridgeTest;
using zelbridge::classLoaderOf;
using zelbridge::LocalFrame;
using zelbridge::newJarClassLoader;
using zelbridge::onNewThread;
using zelbridge::PlainManager;
using zelbridge::systemClassLoader;

template <typename Lookup>
std::optional<ZelJNI::Failure> failureOf(Lookup&& lookup) {
    // Catches this one type only, so another exception escapes to the test framework and fails the
    // test. The failure is returned by value because the caught object does not outlive its
    // handler.
    try {
        lookup();
    } catch (const ZelJNI::Failure& failure) {
        return failure;
    }
    return std::nullopt;
}

// Releases the class references a lookup stored.
void release(JNIEnv* env, std::initializer_list<jclass> classes) {
    // Takes class references only: method identifiers are not JNI references and have nothing to
    // delete. Null entries are skipped, so a test may pass a class whose lookup failed.
    for (jclass type : classes) {
        if (type != nullptr) env->DeleteGlobalRef(type);
    }
}

// Puts the default class loader back after a test that names one.
struct LoaderReset {
    // Being a destructor, this also runs when an ASSERT leaves the test early. The loader setting
    // is shared between threads and tests, so a leftover one would change what later lookups find.
    ~LoaderReset() { ZelJNI::setISRClassLoader(zelTestEnv(), nullptr); }
};

// The text a String-returning call just gave, after checking that it did not throw.
std::string javaString(JNIEnv* env, jobject text) {
    // The pending exception has to be dealt with before the string is read, since most JNI
    // functions may not be called while one is pending. The placeholder then makes the caller's
    // comparison fail with readable text.
    if (!zelNoJavaException(env, "the call")) return "<exception>";
    return zelUtf8(env, static_cast<jstring>(text));
}

using LookupTest = BridgeTest;

// A missing class, a missing method and a method asked for with the wrong kind: everything else
// is filled, also after the failures, and the first failure is raised.
TEST_F(LookupTest, FillsWhatItFindsAndRaisesTheFirstFailure) {
    // Starting from null is what lets the checks below tell an entry that was filled from one that
    // was skipped.
    jclass string = nullptr, missing = nullptr, integer = nullptr, object = nullptr;
    jmethodID length = nullptr, valueOf = nullptr, foo = nullptr, integerValueOf = nullptr, noSuch = nullptr,
              wrongKind = nullptr, parseInt = nullptr, toString = nullptr;
    // The second field separates static methods (1) from instance methods (0): valueOf is static,
    // length is not. An empty entry ends the list, for methods and classes alike.
    ZelJNI::MethodInfo stringMethods[] = {
        {&length, 0, "length", "()I"}, {&valueOf, 1, "valueOf", "(I)Ljava/lang/String;"}, {}};
    ZelJNI::MethodInfo missingMethods[] = {{&foo, 0, "foo", "()V"}, {}};
    // Two entries fail in different ways: noSuchMethod does not exist, while wrongKind asks for
    // the static valueOf as an instance method. The parseInt and toString entries come after them
    // to show that a failed method does not stop the rest of its class.
    ZelJNI::MethodInfo integerMethods[] = {{&integerValueOf, 1, "valueOf", "(I)Ljava/lang/Integer;"},
                                           {&noSuch, 0, "noSuchMethod", "()V"},
                                           {&wrongKind, 0, "valueOf", "(I)Ljava/lang/Integer;"},
                                           {&parseInt, 1, "parseInt", "(Ljava/lang/String;)I"},
                                           {&toString, 0, "toString", "()Ljava/lang/String;"},
                                           {}};
    // The missing class sits second, between classes that exist, so Integer and Object prove that
    // the lookup continues past it. Object has a null method list, so for it the class alone is
    // wanted.
    ZelJNI::ClassInfo table[] = {{&string, "java/lang/String", stringMethods, nullptr, nullptr, 0},
                                 {&missing, "zelisr/NoSuchClass", missingMethods, nullptr, nullptr, 0},
                                 {&integer, "java/lang/Integer", integerMethods, nullptr, nullptr, 0},
                                 {&object, "java/lang/Object", nullptr, nullptr, nullptr, 0},
                                 {}};

    const auto failure = failureOf([&] { ZelJNI::findClassesAndMethodsUsingISRClassLoader(table, iEnv); });
    ASSERT_TRUE(failure.has_value());
    // Three things go wrong in this table, and the missing class comes before the two bad Integer
    // methods, so it is the one reported. Its own method foo must not turn this into a method
    // failure.
    EXPECT_EQ(failure->iKind, ZelJNI::Failure::Class);
    EXPECT_EQ(failure->iClassName, "zelisr/NoSuchClass");
    EXPECT_EQ(failure->iMemberName, "");
    EXPECT_STREQ(failure->what(), "Java class not found: zelisr/NoSuchClass");
    // A failed JNI lookup leaves a Java exception pending, and the lookup must have cleared it
    // before raising the C++ one. Otherwise the JNI calls that follow would be invalid.
    EXPECT_FALSE(iEnv->ExceptionCheck());

    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(foo, nullptr);
    EXPECT_EQ(noSuch, nullptr);
    EXPECT_EQ(wrongKind, nullptr);
    ASSERT_NE(string, nullptr);
    ASSERT_NE(integer, nullptr);
    ASSERT_NE(object, nullptr);
    // Local references would end with the frame and be tied to this thread, so the stored classes
    // have to be global.
    for (jclass found : {string, integer, object}) EXPECT_EQ(iEnv->GetObjectRefType(found), JNIGlobalRefType);
    // Has to stop the test here, because calling through a null method identifier can bring down
    // the whole JVM instead of failing one test.
    ASSERT_TRUE(length && valueOf && integerValueOf && parseInt && toString);

    // The identifiers are the right ones, static and instance alike.
    jobject text = iEnv->CallStaticObjectMethod(string, valueOf, 42);
    // String.valueOf(42) gives "42", and length on that object gives 2, so one static and one
    // instance identifier are tried on the same value.
    EXPECT_EQ(javaString(iEnv, text), "42");
    EXPECT_EQ(iEnv->CallIntMethod(text, length), 2);
    ASSERT_TRUE(zelNoJavaException(iEnv, "String.length"));
    EXPECT_EQ(iEnv->CallStaticIntMethod(integer, parseInt, zelJavaString(iEnv, std::string("17"))), 17);
    ASSERT_TRUE(zelNoJavaException(iEnv, "Integer.parseInt"));
    jobject boxed = iEnv->CallStaticObjectMethod(integer, integerValueOf, 9);
    ASSERT_TRUE(zelNoJavaException(iEnv, "Integer.valueOf"));
    EXPECT_EQ(javaString(iEnv, iEnv->CallObjectMethod(boxed, toString)), "9");

    // The missing class is left out since nothing was stored for it.
    release(iEnv, {string, integer, object});
}

TEST_F(LookupTest, MethodFailuresAreReportedWithClassAndMethod) {
    jclass string = nullptr, integer = nullptr, missing = nullptr;
    jmethodID length = nullptr, bogus = nullptr, valueOf = nullptr;
    // The bad method comes first, so finding length after it shows that the class is worked
    // through to its end.
    ZelJNI::MethodInfo stringMethods[] = {
        {&bogus, 0, "noSuchMethod", "()V"}, {&length, 0, "length", "()I"}, {}};
    ZelJNI::MethodInfo integerMethods[] = {{&valueOf, 1, "valueOf", "(I)Ljava/lang/Integer;"}, {}};
    // The order is the point of this table: the method failure in String comes before the missing
    // class, the reverse of the previous test.
    ZelJNI::ClassInfo table[] = {{&string, "java/lang/String", stringMethods, nullptr, nullptr, 0},
                                 {&missing, "zelisr/NoSuchClass", nullptr, nullptr, nullptr, 0},
                                 {&integer, "java/lang/Integer", integerMethods, nullptr, nullptr, 0},
                                 {}};

    // Expects the String method to be reported even though a whole class is missing further on, so
    // the first failure is chosen by table position and not by kind.
    const auto failure = failureOf([&] { ZelJNI::findClassesAndMethodsUsingISRClassLoader(table, iEnv); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->iKind, ZelJNI::Failure::Method) << "the first failure, not the later missing class";
    EXPECT_EQ(failure->iClassName, "java/lang/String");
    EXPECT_EQ(failure->iMemberName, "noSuchMethod");
    EXPECT_STREQ(failure->what(), "Java method not found: noSuchMethod in class java/lang/String");
    EXPECT_FALSE(iEnv->ExceptionCheck());
    EXPECT_EQ(bogus, nullptr);
    EXPECT_NE(length, nullptr);
    // Integer follows both failures and must still be complete.
    EXPECT_NE(valueOf, nullptr);
    release(iEnv, {string, integer});
}

TEST_F(LookupTest, ACompleteTableRaisesNothing) {
    jclass string = nullptr;
    jmethodID length = nullptr;
    ZelJNI::MethodInfo methods[] = {{&length, 0, "length", "()I"}, {}};
    ZelJNI::ClassInfo table[] = {{&string, "java/lang/String", methods, nullptr, nullptr, 0}, {}};
    EXPECT_NO_THROW(ZelJNI::findClassesAndMethodsUsingISRClassLoader(table, iEnv));
    EXPECT_NE(string, nullptr);
    EXPECT_NE(length, nullptr);

    // The class reference serves every thread.
    onNewThread([&] {
        // A JNIEnv belongs to one thread, so the new thread needs its own and cannot use iEnv. The
        // class reference, being global, may cross over.
        JNIEnv* env = zelTestEnv();
        jclass again = zelFindClass(env, "java/lang/String");
        // Two references to one class can be different handles, so they are compared with
        // IsSameObject and not with ==.
        EXPECT_TRUE(env->IsSameObject(again, string));
        env->DeleteLocalRef(again);
    });
    release(iEnv, {string});
}

// Without a named loader, the system class loader: from a fresh native thread, application
// classes of the class path are found too, and defined by that loader.
TEST_F(LookupTest, DefaultLoaderFindsApplicationClassesFromANativeThread) {
    // Declared outside the lambda because the class is released on the main thread after the new
    // one has ended.
    jclass script = nullptr;
    jmethodID reset = nullptr;
    onNewThread([&] {
        JNIEnv* env = zelTestEnv();
        // Frees the local references returned by classLoaderOf and systemClassLoader, which are
        // passed on below without being kept.
        LocalFrame frame(env, 16);
        ZelJNI::MethodInfo methods[] = {{&reset, 1, "reset", "()V"}, {}};
        ZelJNI::ClassInfo table[] = {{&script, "zelisr/script/Script", methods, nullptr, nullptr, 0}, {}};
        EXPECT_NO_THROW(ZelJNI::findClassesAndMethodsUsingISRClassLoader(table, env));
        // An ASSERT inside the lambda returns from the lambda only. The test goes on to the
        // release after it, which copes with a null class.
        ASSERT_NE(script, nullptr);
        EXPECT_NE(reset, nullptr);
        EXPECT_TRUE(env->IsSameObject(classLoaderOf(env, script), systemClassLoader(env)));
    });
    release(iEnv, {script});
}

// A named loader that sees a jar the class path lacks: the lookup goes through it (FindClass
// cannot see the class), on any thread; naming another loader or none switches back.
TEST_F(LookupTest, NamedLoaderIsUsedUntilReplaced) {
    // Declared before the loader is named, so the default comes back however the test ends.
    const LoaderReset reset;
    // The system class loader is the parent, so the jar loader finds Probe itself and reaches
    // Script by delegation.
    jobject loader = newJarClassLoader(iEnv, ZELBRIDGE_PROBE_JAR, systemClassLoader(iEnv));
    ASSERT_NE(loader, nullptr);
    // Shows that the probe class cannot be found the ordinary way, without which the rest would
    // prove nothing about the named loader. The failed call leaves an exception pending, which the
    // next line takes.
    EXPECT_EQ(iEnv->FindClass("zelisr/bridge/Probe"), nullptr);
    EXPECT_NE(zelTakeJavaException(iEnv), "") << "the probe jar must not be on the class path";

    ZelJNI::setISRClassLoader(iEnv, loader);
    iEnv->DeleteLocalRef(loader);  // the bridge keeps its own reference
    onNewThread([&] {
        JNIEnv* env = zelTestEnv();
        LocalFrame frame(env, 16);
        jclass probe = nullptr, script = nullptr;
        jmethodID init = nullptr, value = nullptr, greeting = nullptr, scriptReset = nullptr;
        ZelJNI::MethodInfo probeMethods[] = {{&init, 0, "<init>", "(I)V"},
                                             {&value, 0, "value", "()I"},
                                             {&greeting, 1, "greeting", "()Ljava/lang/String;"},
                                             {}};
        ZelJNI::MethodInfo scriptMethods[] = {{&scriptReset, 1, "reset", "()V"}, {}};
        // One table mixes a class from the jar with one from the class path, so a single lookup
        // has to serve both through the named loader.
        ZelJNI::ClassInfo table[] = {{&probe, "zelisr/bridge/Probe", probeMethods, nullptr, nullptr, 0},
                                     {&script, "zelisr/script/Script", scriptMethods, nullptr, nullptr, 0},
                                     {}};
        ASSERT_NO_THROW(ZelJNI::findClassesAndMethodsUsingISRClassLoader(table, env));
        ASSERT_TRUE(probe && script && init && value && greeting && scriptReset);

        jobject named = classLoaderOf(env, probe);
        // Probe must be defined by the jar loader. If the system loader had defined it, the lookup
        // could have succeeded without using the named one.
        EXPECT_FALSE(env->IsSameObject(named, systemClassLoader(env)));
        EXPECT_TRUE(env->IsSameObject(classLoaderOf(env, script), systemClassLoader(env)))
            << "a class of the parent loader is defined by the parent";
        EXPECT_EQ(javaString(env, env->CallStaticObjectMethod(probe, greeting)), "probe");
        // Passing 7 to the constructor and reading 7 back through value() tries both identifiers
        // on a real object.
        jobject instance = env->NewObject(probe, init, 7);
        ASSERT_TRUE(zelNoJavaException(env, "new Probe"));
        EXPECT_EQ(env->CallIntMethod(instance, value), 7);
        ASSERT_TRUE(zelNoJavaException(env, "Probe.value"));
        release(env, {probe, script});
    });

    // The first pass replaces the jar loader with the system loader, the second names none. Both
    // must end the same way: Probe is no longer found, Script still is.
    for (const bool explicitSystemLoader : {true, false}) {
        SCOPED_TRACE(explicitSystemLoader ? "system loader named" : "no loader named");
        // Opened inside the loop so that the local references of a pass are dropped before the
        // next one.
        LocalFrame frame(iEnv, 16);
        ZelJNI::setISRClassLoader(iEnv, explicitSystemLoader ? systemClassLoader(iEnv) : nullptr);
        jclass probe = nullptr, script = nullptr;
        ZelJNI::ClassInfo table[] = {{&probe, "zelisr/bridge/Probe", nullptr, nullptr, nullptr, 0},
                                     {&script, "zelisr/script/Script", nullptr, nullptr, nullptr, 0},
                                     {}};
        const auto failure =
            failureOf([&] { ZelJNI::findClassesAndMethodsUsingISRClassLoader(table, iEnv); });
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->iKind, ZelJNI::Failure::Class);
        EXPECT_EQ(failure->iClassName, "zelisr/bridge/Probe");
        EXPECT_EQ(probe, nullptr);
        EXPECT_NE(script, nullptr);
        EXPECT_FALSE(iEnv->ExceptionCheck());
        release(iEnv, {script});
    }
}

TEST_F(LookupTest, ConcurrentLookupsFromNativeThreads) {
    constexpr int kThreads = 8;
    // Sized before the threads start, so the addresses handed to the lookups stay valid. Each
    // thread writes its own element, which needs no lock.
    std::vector<jclass> found(kThreads, nullptr);
    std::vector<jmethodID> methods(kThreads, nullptr);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop changes t while the threads are running.
        threads.emplace_back([&, t] {
            JNIEnv* env = zelTestEnv();
            ZelJNI::MethodInfo table[] = {{&methods[t], 1, "calls", "()[Ljava/lang/String;"}, {}};
            ZelJNI::ClassInfo classes[] = {{&found[t], "zelisr/script/Script", table, nullptr, nullptr, 0},
                                           {}};
            EXPECT_NO_THROW(ZelJNI::findClassesAndMethodsUsingISRClassLoader(classes, env));
            EXPECT_FALSE(env->ExceptionCheck());
        });
    }
    // Joining first makes the threads' writes visible here, so the checks below can read both
    // vectors without further synchronisation.
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_NE(found[t], nullptr) << t;
        // The references must name the same class, and for one class the same method has the same
        // identifier, so slot 0 serves as the reference value for the others.
        EXPECT_TRUE(iEnv->IsSameObject(found[t], found[0]));
        EXPECT_EQ(methods[t], methods[0]);
    }
    // Each lookup stored a global reference of its own, so all of them are deleted although they
    // name one class.
    for (jclass type : found) {
        if (type != nullptr) iEnv->DeleteGlobalRef(type);
    }
}

TEST_F(LookupTest, SettingsStartVerboseOffAndAddContextOn) {
    // Holds only while no earlier test in the process has left these settings changed, which is
    // why verbose is switched off again at the end.
    EXPECT_FALSE(ZelJNI::verbose());
    EXPECT_TRUE(ZelJNI::addContext());
    const PlainManager manager;
    ZelJNI::setVerbose(true);
    // The manager was built before the switch, so this shows that it follows the current setting
    // and does not keep the value from its construction.
    EXPECT_TRUE(manager.verbose());
    ZelJNI::setVerbose(false);
    EXPECT_FALSE(manager.verbose());
}

}  // namespace
