// ZelJniReturn, the checker after a Java call: describing the exception, offering it to the
// manager's hooks, holding a known exception and filling exception details from it.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "ZelBridgeTestSupport.hpp"
#include "jni/ZelJNI.hpp"

namespace {

using zelbridge::BridgeTest;
using zelbridge::collected;
using zelbridge::collectGarbage;
using zelbridge::KnownManager;
using zelbridge::LocalFrame;
using zelbridge::newJarClassLoader;
using zelbridge::newKnownException;
using zelbridge::newThrowable;
using zelbridge::onNewThread;
using zelbridge::PlainManager;

// Leaves a Java exception pending, builds a ZelJniReturn and calls exceptionThrown(), which takes
// the exception, describes it and offers it to the manager's hook; the tests then compare what the
// checker reports. Where a known exception was recorded, processRootKnownException has the hook
// copy its contents into exception details, so it comes after exceptionThrown(). The details made
// here already hold the insert "before" and the number 0xC0002A99, which lets a test see that new
// inserts go behind old ones and that the number is left alone.
ZelExceptionDetails freshDetails() {
    ZelExceptionDetails details("tests/bridge", 1, "ZelJniReturnTest", ZelLog::iDefaultLogSource, 0xC0002A99,
                                0);
    details << "before";
    return details;
}

// Makes the setting what a test needs and puts the default back afterwards.
struct AddContextSetting {
    explicit AddContextSetting(bool on) { ZelJNI::setAddContext(on); }
    // Sets true outright instead of the earlier value, so one of these inside another would end
    // the outer one's setting early.
    ~AddContextSetting() { ZelJNI::setAddContext(true); }
};

class CheckerTest : public BridgeTest {
protected:
    // Leaves the exception pending, as a failed Java call does.
    void throwPending(jthrowable exception) {
        // These assertions leave only this helper, not the test that calls it, so callers check
        // afterwards that an exception is pending or was seen.
        ASSERT_NE(exception, nullptr);
        ASSERT_EQ(iEnv->Throw(exception), JNI_OK);
        // The JVM holds the pending exception itself, and DeleteLocalRef is among the JNI
        // functions allowed while one is pending. The caller's reference is used up: whoever needs
        // the object later takes another reference first.
        iEnv->DeleteLocalRef(exception);
    }
};

TEST_F(CheckerTest, NoExceptionIsNoFailureAndLeavesTheCheckerEmpty) {
    const KnownManager manager;
    ZelJniReturn checker(iEnv, manager, false);
    EXPECT_FALSE(checker.exceptionThrown());
    // With nothing pending the hook is not consulted at all.
    EXPECT_EQ(manager.checks(), 0);
    EXPECT_FALSE(checker.fatal());
    EXPECT_EQ(checker.known(), 0);
    EXPECT_EQ(checker.exceptionHolder(), nullptr);
    EXPECT_TRUE(checker.firstText().empty());
    EXPECT_TRUE(checker.secondText().empty());
}

// One exception and the description expected for it. A case sets either make, whose result the
// test throws, or call, which ends with an exception already pending. The first text is the class
// name and the second the message.
struct DescribeCase {
    const char* name;
    std::function<jthrowable(JNIEnv*)> make;  // the exception to leave pending; null: a Java call throws
    std::function<void(JNIEnv*)> call;
    bool fatal;
    ZelWstring first;
    ZelWstring second;
};

std::vector<DescribeCase> describeCases() {
    // Static because the lambdas below use these texts without capturing them and run after this
    // function has returned.
    static const std::u16string boom = u"boom";
    static const std::u16string grave = u"grave";
    static const std::u16string overflow = u"deep";
    // The NUL is appended as a single character, since building the string from a literal would
    // stop at it. The "!" behind it shows whether text after a NUL survives, and the character
    // before it takes a surrogate pair in Java.
    static const std::u16string unicode =
        std::u16string(u"Gr\u00FC\u00DFe \u263A \U0001F4A9 ") + u'\0' + u"!";
    const auto parseInt = [](JNIEnv* env) {
        jclass integer = zelFindClass(env, "java/lang/Integer");
        jmethodID parse = env->GetStaticMethodID(integer, "parseInt", "(Ljava/lang/String;)I");
        jstring text = zelJavaString(env, std::string("zz"));
        // The int result means nothing once the call has thrown, so it is dropped. The local
        // references made here are left to the caller's frame.
        env->CallStaticIntMethod(integer, parse, text);  // throws NumberFormatException
    };
    const auto badMessage = [](JNIEnv* env) {
        // Probe's jar is off the class path: reached through a loader of its own.
        jobject loader = newJarClassLoader(env, ZELBRIDGE_PROBE_JAR, nullptr);
        if (loader == nullptr) return;
        jclass loaderClass = zelFindClass(env, "java/lang/ClassLoader");
        jmethodID loadClass =
            env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
        // FindClass would not see a class that only this loader knows. loadClass takes the binary
        // name with dots, where FindClass wants slashes.
        auto probe = static_cast<jclass>(
            env->CallObjectMethod(loader, loadClass, zelJavaString(env, std::string("zelisr.bridge.Probe"))));
        if (!zelNoJavaException(env, "loadClass(zelisr.bridge.Probe)")) return;
        env->CallStaticVoidMethod(probe, env->GetStaticMethodID(probe, "throwBadMessage", "()V"));
    };
    // Class names are expected as Class.getName gives them, with dots and with $ before a nested
    // class. Error and its subclass are the fatal ones. An exception without a message gives an
    // empty second text, whereas one whose getMessage throws gives "<unknown>", so the two can be
    // told apart.
    return {
        {"RuntimeException with message",
         [](JNIEnv* env) { return newThrowable(env, "java/lang/RuntimeException", &boom); }, nullptr, false,
         L"java.lang.RuntimeException", L"boom"},
        {"RuntimeException without message",
         [](JNIEnv* env) { return newThrowable(env, "java/lang/RuntimeException", nullptr); }, nullptr, false,
         L"java.lang.RuntimeException", L""},
        {"Error", [](JNIEnv* env) { return newThrowable(env, "java/lang/Error", &grave); }, nullptr, true,
         L"java.lang.Error", L"grave"},
        {"subclass of Error",
         [](JNIEnv* env) { return newThrowable(env, "java/lang/StackOverflowError", &overflow); }, nullptr,
         true, L"java.lang.StackOverflowError", L"deep"},
        {"message beyond ASCII",
         [](JNIEnv* env) { return newThrowable(env, "java/lang/IllegalStateException", &unicode); }, nullptr,
         false, L"java.lang.IllegalStateException",
         ZelWstring(std::wstring(L"Gr\u00FC\u00DFe \u263A \U0001F4A9 ") + L'\0' + L"!")},
        {"thrown by a Java call", nullptr, parseInt, false, L"java.lang.NumberFormatException",
         L"For input string: \"zz\""},
        {"getMessage itself throws", nullptr, badMessage, false, L"zelisr.bridge.Probe$BadMessageException",
         L"<unknown>"},
    };
}

TEST_F(CheckerTest, DescribesTheExceptionAndClearsIt) {
    const PlainManager manager;
    for (const DescribeCase& c : describeCases()) {
        SCOPED_TRACE(c.name);
        // A frame for each case collects the references that the case's make or call leaves
        // behind.
        LocalFrame frame(iEnv, 16);
        if (c.make) {
            throwPending(c.make(iEnv));
        } else {
            c.call(iEnv);
        }
        // Without this check a case that failed to throw would be blamed on the checker.
        ASSERT_TRUE(iEnv->ExceptionCheck());

        ZelJniReturn checker(iEnv, manager, false);
        EXPECT_TRUE(checker.exceptionThrown());
        EXPECT_FALSE(iEnv->ExceptionCheck());
        EXPECT_EQ(checker.fatal(), c.fatal);
        EXPECT_EQ(checker.firstText(), c.first);
        EXPECT_EQ(checker.secondText(), c.second);
        EXPECT_EQ(checker.known(), 0);
        EXPECT_EQ(checker.exceptionHolder(), nullptr);
        zelTakeJavaException(iEnv);
    }
}

// What the checker cannot read it clears without a word: a Java exception's message may repeat
// what the caller passed in, so none of it goes to the JVM's error stream.
TEST_F(CheckerTest, PrintsNothingOnTheJvmErrorStream) {
    struct Case {
        const char* name;
        KnownManager::Mode mode;
        std::function<void()> fail;  // leaves a Java exception pending
    };
    std::vector<Case> cases;
    for (const DescribeCase& c : describeCases()) {
        // Captures c by value: the vector returned by describeCases() ends with this loop, while
        // the lambdas run in the next one.
        cases.push_back({c.name, KnownManager::Mode::Read, [this, c] {
                             if (c.make) {
                                 throwPending(c.make(iEnv));
                             } else {
                                 c.call(iEnv);
                             }
                         }});
    }
    // The message has a text of its own, so that any leak to the error stream would be
    // recognisable in the failure output.
    cases.push_back({"the stack trace cannot be printed", KnownManager::Mode::Read, [this] {
                         throwPending(static_cast<jthrowable>(ZelScript::badTrace("secret-in-message")));
                     }});
    cases.push_back({"the hook leaves an exception pending", KnownManager::Mode::LeaveJavaPending,
                     [this] { throwPending(newThrowable(iEnv, "java/lang/RuntimeException", nullptr)); }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalFrame frame(iEnv, 16);
        KnownManager manager;
        manager.setMode(c.mode);
        // Starts before the exception is made, so output from raising it would be caught as well.
        const ZelJavaErrCapture err;
        c.fail();
        ASSERT_TRUE(iEnv->ExceptionCheck());
        {
            // The inner block destroys the checker before the captured text is read, so anything
            // printed by its destructor counts too.
            ZelJniReturn checker(iEnv, manager, false);
            EXPECT_TRUE(checker.exceptionThrown());
        }
        EXPECT_FALSE(iEnv->ExceptionCheck());
        EXPECT_EQ(err.text(), "");
    }
}

// UTF-16 units as wide text, surrogate pairs joined (wchar_t has 32 bits where the JVM tests run).
std::wstring wide(const std::u16string& units) {
    std::wstring text;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        // Only a high surrogate followed directly by a low one is joined. The size is tested
        // before units[i + 1] is read, so a high surrogate at the very end falls to the other
        // branch and stays a single unit.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // The pair D83D DCA9 gives 0x10000 + (0x3D << 10) + 0xA9 = 0x1F4A9. The ++i consumes
            // the low unit, so the loop does not add it a second time.
            text += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00));
        } else {
            text += static_cast<wchar_t>(unit);
        }
    }
    return text;
}

// The message and the stack trace are each kept up to the limit (in UTF-16 units), never with
// half of a surrogate pair, and a note says where they were cut. The message is read no further
// than that.
TEST_F(CheckerTest, CutsTheMessageAndTheStackTraceAtTheLimit) {
    constexpr std::size_t kLimit = ZelJniReturn::iStackTraceLimit;
    constexpr std::size_t kWhole = std::u16string::npos;
    // The trace opens with the class name, a colon and a space before the message, 28 units in
    // all, so it reaches the limit 28 units of message earlier than the message itself does.
    const std::u16string header = u"java.lang.RuntimeException: ";
    const std::u16string pair = u"\U0001F4A9";
    struct Case {
        const char* name;
        std::u16string message;
        std::size_t messageKept;  // units of the message kept, kWhole when not cut
        std::size_t traceKept;    // units of the stack trace kept, kWhole when not cut
    };
    // A message of exactly kLimit units stays whole, yet its trace is cut because of the 28 units
    // in front. With kLimit - 1 letters before a pair, a cut at kLimit would split the pair, so
    // only kLimit - 1 units are kept. For the trace, 28 + (kLimit - 29) letters also make kLimit -
    // 1 units before the pair, and that message, at kLimit - 26 units, is whole. A lone high
    // surrogate followed by "b" has no partner to lose and is kept.
    const std::vector<Case> cases = {
        {"short", u"boom", kWhole, kWhole},
        {"the limit exactly", std::u16string(kLimit, u'a'), kWhole, kLimit},
        {"one unit over", std::u16string(kLimit + 1, u'a'), kLimit, kLimit},
        {"a pair across the message's limit", std::u16string(kLimit - 1, u'a') + pair + u"b", kLimit - 1,
         kLimit},
        {"a pair across the trace's limit", std::u16string(kLimit - header.size() - 1, u'a') + pair + u"b",
         kWhole, kLimit - 1},
        {"a lone high surrogate at the limit", std::u16string(kLimit - 1, u'a') + u'\xD800' + u"b", kLimit,
         kLimit},
        {"far over", std::u16string(10 * kLimit, u'z'), kLimit, kLimit},
    };
    // The number in the note is what was kept, not the limit: it reads kLimit - 1 where a pair was
    // left out. It counts UTF-16 units, although the text says characters.
    const auto note = [](const wchar_t* lead, std::size_t kept) {
        return lead + std::to_wstring(kept) + L" characters)";
    };
    const PlainManager manager;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalFrame frame(iEnv, 16);
        throwPending(newThrowable(iEnv, "java/lang/RuntimeException", &c.message));
        ZelJniReturn checker(iEnv, manager, false);
        ASSERT_TRUE(checker.exceptionThrown());

        // The cut is made on UTF-16 units before widening. Cutting the wide text instead would
        // count a joined pair as one and keep too much.
        const std::wstring message = c.messageKept == kWhole ? wide(c.message)
                                                             : wide(c.message.substr(0, c.messageKept)) +
                                                                   note(L" ... (cut at ", c.messageKept);
        EXPECT_EQ(checker.secondText(), ZelWstring(message));

        const std::wstring trace = checker.stackTrace().str();
        const std::u16string firstLine = header + c.message;
        if (c.traceKept == kWhole) {
            // Only the first line and its line break are compared; the rest of an uncut trace is
            // left open.
            EXPECT_EQ(trace.substr(0, wide(firstLine).size() + 1), wide(firstLine) + L"\n");
        } else {
            // In every cut case the first line alone is longer than the limit, so the cut falls
            // inside it and the whole trace can be predicted.
            EXPECT_EQ(trace, wide(firstLine.substr(0, c.traceKept)) + note(L"\n\t... (cut at ", c.traceKept));
        }
    }
}

// Every exception is offered to the hook; a known one comes back recorded with the low 32 bits
// of its number and a holder whose element is the very exception.
TEST_F(CheckerTest, OffersTheExceptionToTheHookWhichRecordsAKnownOne) {
    KnownManager manager;
    {
        throwPending(newThrowable(iEnv, "java/lang/RuntimeException", nullptr));
        ZelJniReturn checker(iEnv, manager, false);
        EXPECT_TRUE(checker.exceptionThrown());
        // An exception the hook does not know is still offered to it: the check is counted, but
        // nothing is recorded.
        EXPECT_EQ(manager.checks(), 1);
        EXPECT_EQ(checker.known(), 0);
    }
    {
        jthrowable exception = newKnownException(iEnv, 0x12345678C0000841LL, "trace", {});
        // throwPending deletes the local reference, so a weak one is taken first. It identifies
        // the object later without keeping it alive.
        jweak weak = iEnv->NewWeakGlobalRef(exception);
        throwPending(exception);
        ZelJniReturn checker(iEnv, manager, false);
        EXPECT_TRUE(checker.exceptionThrown());
        EXPECT_FALSE(iEnv->ExceptionCheck());
        // Two, because the manager is shared with the block above.
        EXPECT_EQ(manager.checks(), 2);
        EXPECT_EQ(checker.known(), 1);
        // 0x12345678C0000841 keeps only its low half, 0xC0000841.
        EXPECT_EQ(checker.messageNumber(), 0xC0000841u);
        EXPECT_FALSE(checker.fatal());
        EXPECT_EQ(checker.firstText(), ZelWstring(L"com.quarn.broker.plugin.RzRecoverableException"));
        ASSERT_NE(checker.exceptionHolder(), nullptr);
        // A global reference lets the holder outlast the local references of the check that made
        // it.
        EXPECT_EQ(iEnv->GetObjectRefType(checker.exceptionHolder()), JNIGlobalRefType);
        jobject element =
            iEnv->GetObjectArrayElement(static_cast<jobjectArray>(checker.exceptionHolder()), 0);
        EXPECT_TRUE(iEnv->IsSameObject(element, weak));
        iEnv->DeleteLocalRef(element);
        iEnv->DeleteWeakGlobalRef(weak);
    }
}

TEST_F(CheckerTest, AHookThatLeavesAJavaExceptionPendingIsCleanedUpAfter) {
    KnownManager manager;
    manager.setMode(KnownManager::Mode::LeaveJavaPending);
    throwPending(newThrowable(iEnv, "java/lang/RuntimeException", nullptr));
    ZelJniReturn checker(iEnv, manager, false);
    EXPECT_TRUE(checker.exceptionThrown());
    EXPECT_FALSE(iEnv->ExceptionCheck());
    // The text is that of the exception thrown by the test; what the hook left pending does not
    // replace it.
    EXPECT_EQ(checker.firstText(), ZelWstring(L"java.lang.RuntimeException"));
}

// The holder is the only thing keeping a known exception alive: a replaced holder is released at
// once, the last one when the checker is destroyed.
TEST_F(CheckerTest, ReleasesReplacedHoldersAndTheLastOneAtDestruction) {
    const KnownManager manager;
    jweak first = nullptr;
    jweak second = nullptr;
    // Builds a holder as the hook would: an array of one element, filled with the exception. The
    // frame drops the local references to both on return, so the global reference handed back is
    // all that keeps the exception alive, and the checker that records it takes over releasing it.
    const auto holderOf = [&](jweak* weak) {
        LocalFrame frame(iEnv, 8);
        jthrowable exception = newKnownException(iEnv, 1, "held", {});
        *weak = iEnv->NewWeakGlobalRef(exception);
        jobjectArray array = iEnv->NewObjectArray(1, manager.exceptionHolderClass(), exception);
        return ZelJNI::newGlobalRef(iEnv, array);
    };
    {
        ZelJniReturn checker(iEnv, manager, false);
        checker.recordKnownException(holderOf(&first), 7);
        checker.recordKnownException(holderOf(&second), 8);
        EXPECT_EQ(checker.messageNumber(), 8u);
        // Recording twice replaces the first exception instead of adding to it, so known() stays 1
        // and the number is the later one, 8.
        EXPECT_EQ(checker.known(), 1);
        // Collected while the checker still lives, to tell the replaced holder, already released,
        // from the current one, which must still hold its exception.
        collectGarbage(iEnv);
        EXPECT_TRUE(collected(iEnv, first)) << "the replaced holder was not released";
        EXPECT_FALSE(collected(iEnv, second));
    }
    collectGarbage(iEnv);
    EXPECT_TRUE(collected(iEnv, second)) << "the checker's destructor did not release its holder";
    iEnv->DeleteWeakGlobalRef(first);
    iEnv->DeleteWeakGlobalRef(second);
}

// A known exception read by the hook: its inserts behind those already in the details, in
// order, null elements left out; its trace text as the details' trace text; the add-context
// flag as the bridge setting says.
TEST_F(CheckerTest, ProcessRootKnownExceptionFillsTheDetailsFromTheHook) {
    for (const bool addContext : {true, false}) {
        SCOPED_TRACE(addContext ? "add-context on" : "add-context off");
        const AddContextSetting setting(addContext);
        KnownManager manager;
        LocalFrame frame(iEnv, 16);
        // Of the four inserts the null one is skipped and the boxed 5 becomes the text "5". Behind
        // "before" that leaves first, 5 and last.
        throwPending(newKnownException(iEnv, 0xC0002A01, "the trace text \u263A",
                                       {zelJavaString(iEnv, std::string("first")), nullptr,
                                        zelBoxInteger(iEnv, 5), zelJavaString(iEnv, std::string("last"))}));

        ZelJniReturn checker(iEnv, manager, false);
        ASSERT_TRUE(checker.exceptionThrown());
        // processRootKnownException does nothing without a known exception, so the checks below
        // would mean little if this did not hold.
        ASSERT_EQ(checker.known(), 1);
        ZelExceptionDetails details = freshDetails();
        checker.processRootKnownException(details);

        EXPECT_EQ(manager.processed(), 1);
        EXPECT_TRUE(manager.processedOffered()) << "the hook did not get the held exception";
        EXPECT_EQ(details.inserts(), (std::vector<ZelWstring>{L"before", L"first", L"5", L"last"}));
        EXPECT_EQ(details.traceText(), ZelWstring(L"the trace text \u263A"));
        // Still the number given by freshDetails, not the exception's 0xC0002A01.
        EXPECT_EQ(details.messageNumber(), 0xC0002A99u);
        EXPECT_EQ(checker.addContext(), addContext);
        EXPECT_FALSE(iEnv->ExceptionCheck());
    }
}

TEST_F(CheckerTest, ProcessRootKnownExceptionWhenTheHookCannotReadIt) {
    KnownManager manager;
    manager.setMode(KnownManager::Mode::Refuse);
    throwPending(newKnownException(iEnv, 0xC0002A01, "unread", {zelJavaString(iEnv, std::string("x"))}));
    ZelJniReturn checker(iEnv, manager, false);
    ASSERT_TRUE(checker.exceptionThrown());
    ZelExceptionDetails details = freshDetails();
    checker.processRootKnownException(details);
    // The hook was asked, and its refusal leaves the details exactly as they were.
    EXPECT_EQ(manager.processed(), 1);
    EXPECT_EQ(details.inserts(), (std::vector<ZelWstring>{L"before"}));
    EXPECT_TRUE(details.traceText().empty());
    // On although the hook read nothing; with no known exception at all, as in the next test, it
    // stays off.
    EXPECT_TRUE(checker.addContext());
}

TEST_F(CheckerTest, ProcessRootKnownExceptionWithoutAKnownExceptionDoesNothing) {
    KnownManager manager;
    throwPending(newThrowable(iEnv, "java/lang/RuntimeException", nullptr));
    ZelJniReturn checker(iEnv, manager, false);
    ASSERT_TRUE(checker.exceptionThrown());
    ZelExceptionDetails details = freshDetails();
    checker.processRootKnownException(details);
    // Nothing was recorded, so there is nothing to hand to the hook and it is not called.
    EXPECT_EQ(manager.processed(), 0);
    EXPECT_EQ(details.inserts(), (std::vector<ZelWstring>{L"before"}));
    EXPECT_FALSE(checker.addContext());
}

// An exception raised by the hook passes through unchanged. Repeated in one small frame: the
// reference to the held exception is released on that way out too.
TEST_F(CheckerTest, ProcessRootKnownExceptionLetsTheHooksExceptionThrough) {
    KnownManager manager;
    manager.setMode(KnownManager::Mode::Raise);
    LocalFrame frame(iEnv, 16);
    for (int i = 0; i < 100; ++i) {
        throwPending(newKnownException(iEnv, 0xC0002A01, "raised", {}));
        // A new checker in each round, so its holder is released even when the round ends through
        // the hook's exception.
        ZelJniReturn checker(iEnv, manager, false);
        ASSERT_TRUE(checker.exceptionThrown());
        ZelExceptionDetails details = freshDetails();
        try {
            checker.processRootKnownException(details);
            // Reached only if the call returns normally, which would mean the hook's exception was
            // swallowed.
            ADD_FAILURE() << "the hook's exception did not come through";
        } catch (const ZelRecoverableException& raised) {
            EXPECT_EQ(raised.details().messageNumber(), KnownManager::kRaisedMessage);
        }
        EXPECT_FALSE(iEnv->ExceptionCheck());
        // A hook that raises leaves no partly filled details behind.
        EXPECT_EQ(details.inserts(), (std::vector<ZelWstring>{L"before"}));
    }
    EXPECT_EQ(manager.processed(), 100);
}

// The whole cycle many times on a native thread in one small frame: no local reference stays.
TEST_F(CheckerTest, RepeatedChecksKeepNoLocalReferences) {
    const KnownManager manager;
    onNewThread([&] {
        // The fixture's iEnv belongs to the test's own thread and may not be used on this one.
        JNIEnv* env = zelTestEnv();
        LocalFrame frame(env, 16);
        for (int i = 0; i < 300; ++i) {
            // Even rounds take the path of a known exception and odd rounds that of an unknown
            // one, 150 of each, so both have to clean up after themselves.
            jthrowable exception = i % 2 == 0
                                       ? newKnownException(env, 0xC0002A01, "cycle", {nullptr})
                                       : newThrowable(env, "java/lang/IllegalArgumentException", nullptr);
            // Thrown directly because throwPending works on the fixture's iEnv.
            env->Throw(exception);
            env->DeleteLocalRef(exception);
            ZelJniReturn checker(env, manager, false);
            ASSERT_TRUE(checker.exceptionThrown());
            ZelExceptionDetails details = freshDetails();
            // Called in odd rounds too, where it has no known exception to process.
            checker.processRootKnownException(details);
            EXPECT_EQ(checker.known(), i % 2 == 0 ? 1 : 0);
        }
        EXPECT_FALSE(env->ExceptionCheck());
    });
}

// Through the scripted Java side: the same checker after real registry calls.
TEST_F(CheckerTest, ScriptedRegistryFailuresAreDescribedAndRecognised) {
    struct ScriptedCase {
        const char* name;
        std::function<void()> rule;
        bool fatal;
        std::int32_t known;
        ZelWstring first;
        ZelWstring second;
    };
    // An RzRecoverableException is known and so is a subclass of it, with the subclass's own name
    // as first text. A plain RzException is not known, although it is made with a number as well.
    // Only the Error is fatal.
    const std::vector<ScriptedCase> cases = {
        {"known",
         [] {
             ZelScript::failKnown("ISRAdapter.getInstance", 0xC0002A05, "scripted", {"a", "b"});
         },
         false, 1, L"com.quarn.broker.plugin.RzRecoverableException", L"scripted [a, b]"},
        {"known subclass",
         [] { ZelScript::failKnownSubclass("ISRAdapter.getInstance", 0xC0002A06, "sub", {}); }, false, 1,
         L"zelisr.script.ScriptedRecoverableException", L"sub"},
        {"plain RzException", [] { ZelScript::failRz("ISRAdapter.getInstance", 0xC0002A07, "rz"); }, false, 0,
         L"com.quarn.broker.plugin.RzException", L"rz"},
        {"runtime, no message", [] { ZelScript::failRuntime("ISRAdapter.getInstance", std::nullopt); }, false,
         0, L"java.lang.RuntimeException", L""},
        {"error", [] { ZelScript::failError("ISRAdapter.getInstance", "fatal"); }, true, 0,
         L"java.lang.Error", L"fatal"},
    };
    jclass adapter = zelFindClass(iEnv, "com/quarn/broker/isr/ISRAdapter");
    jmethodID getInstance =
        iEnv->GetStaticMethodID(adapter, "getInstance", "()Lcom/quarn/broker/isr/ISRAdapter;");
    ASSERT_TRUE(zelNoJavaException(iEnv, "ISRAdapter.getInstance lookup"));
    const KnownManager manager;
    for (const ScriptedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the script before each rule is set, so that the cases do not build on one
        // another.
        ZelScript::reset();
        c.rule();
        EXPECT_EQ(iEnv->CallStaticObjectMethod(adapter, getInstance), nullptr);
        ZelJniReturn checker(iEnv, manager, false);
        ASSERT_TRUE(checker.exceptionThrown());
        EXPECT_EQ(checker.fatal(), c.fatal);
        EXPECT_EQ(checker.known(), c.known);
        EXPECT_EQ(checker.firstText(), c.first);
        EXPECT_EQ(checker.secondText(), c.second);
        const std::vector<std::string> calls = ZelScript::calls();
        // Stops here on an empty list, since front() on an empty vector is undefined.
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), "ISRAdapter.getInstance()");
    }
    // Keeps the last case's rule from reaching later tests.
    ZelScript::reset();
}

}  // namespace
