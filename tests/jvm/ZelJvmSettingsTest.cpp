// The repository settings in the failures of setRepositoryDetails: whatever the Java side repeats
// of them (in its message, a cause, its trace text or its inserts), the native exception carries
// the mask in their place, in its inserts, trace text and nested item, and so in what().
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ZelJvmRegistrySupport.hpp"

namespace {

using zeljvm::JvmAdapterTest;
using zeljvm::newThrowable;
using zeltest::Strings;

// Script's rules are keyed with a dot, while the exception's inserts name the same call with an
// underscore.
constexpr const char* kKey = "ISRAdapter.setRepositoryDetails";
const std::string kLabel = "ISRAdapter_setRepositoryDetails";
const std::string kContext = "Error Making JNI Call: " + kLabel;
constexpr std::int64_t kNumber = 0xC0002A10;

// The fields follow the order of the text arguments of setRepositoryDetails; the flag between the
// third and fourth and the closing number are fixed in the test.
struct Settings {
    ZelWstring first, second, third, fourth, fifth;
};
// The first four are long enough to be masked. The fifth, one character long, is expected to stay
// readable.
const Settings kSettings{L"registry.example.com", L"zelisr-admin", L"s3cr3t-passw0rd", L"/registry", L"x"};

// Every text a caller can read of a native exception, its nested items' too.
void collectTexts(const ZelException& exception, Strings& texts) {
    // Appends to texts and calls itself for each nested item, so a setting left at any depth is
    // found.
    texts.emplace_back(exception.what());
    for (const ZelWstring& insert : exception.details().inserts()) texts.push_back(insert.toUtf8());
    texts.push_back(exception.details().traceText().toUtf8());
    for (const auto& nested : exception.details().nested()) collectTexts(*nested, texts);
}

// Makes the next setRepositoryDetails call fail with a throwable that has a cause. The cause must
// exist first because it is a constructor argument, and both local references are dropped only
// after the rule is set.
void throwWith(const char* javaClass, const std::string& message, const char* causeClass,
               const std::string& causeMessage) {
    JNIEnv* env = zelTestEnv();
    jobject cause = newThrowable(env, causeClass, causeMessage);
    jobject thrown = newThrowable(env, javaClass, message, cause);
    ZelScript::failWith(kKey, thrown);
    env->DeleteLocalRef(thrown);
    env->DeleteLocalRef(cause);
}

// One row of the table. An empty traceHas is found in every text, so that check then passes by
// itself.
struct Case {
    const char* name;
    Settings settings;
    std::function<void()> fail;  // the Java side's failure
    bool fatal;
    Strings inserts;
    std::string traceStart;  // the trace text starts so
    std::string traceHas;    // and holds this
    Strings nestedInserts;   // of the one nested item; empty: none
};

// Builds the table; no rule is set until the test runs a row's fail. In the overlap row,
// "admin-pass" covers positions 1 to 10 of "xadmin-pass-wordy" and "pass-word" 7 to 15, so
// positions 1 to 15 become one mask between x and y.
std::vector<Case> cases() {
    const std::string runtime = "java.lang.RuntimeException";
    return {
        {"a message that repeats two settings",
         kSettings,
         [] { ZelScript::failRuntime(kKey, "login of zelisr-admin with s3cr3t-passw0rd refused"); },
         false,
         {kContext, kLabel, runtime, "login of <masked> with <masked> refused"},
         runtime + ": login of <masked> with <masked> refused\n",
         "\tat ",
         {}},
        {"an Error whose cause repeats them",
         kSettings,
         [] {
             // The settings are only in the cause, so the inserts show the plain outer message and
             // the trace text alone has masks. The port after the host is no setting and stays.
             throwWith("java/lang/Error", "no connection", "java/lang/IllegalStateException",
                       "registry.example.com:9443 refused s3cr3t-passw0rd");
         },
         true,
         {"Fatal Error Making JNI Call: " + kLabel, kLabel, "java.lang.Error", "no connection"},
         "java.lang.Error: no connection\n",
         "Caused by: java.lang.IllegalStateException: <masked>:9443 refused <masked>\n",
         {}},
        {"a known exception: its inserts, its trace text and the nested item",
         kSettings,
         [] {
             // The exception's own inserts replace the usual context, label, class and message,
             // which move to the nested item. There the message repeats the inserts in brackets,
             // so they must be masked a second time.
             ZelScript::failKnown(kKey, kNumber, "rejected for zelisr-admin",
                                  {"s3cr3t-passw0rd", "/registry", "x"});
         },
         false,
         {"<masked>", "<masked>", "x"},
         "rejected for <masked>",
         "",
         {kContext, kLabel, "com.quarn.broker.plugin.RzRecoverableException",
          "rejected for <masked> [<masked>, <masked>, x]"}},
        {"overlapping and contained settings: one mask for the stretch they cover",
         {L"admin-pass", L"pass-word", L"admin", L"", L"ab"},
         [] { ZelScript::failRuntime(kKey, "xadmin-pass-wordy admin ab"); },
         false,
         {kContext, kLabel, runtime, "x<masked>y <masked> ab"},
         runtime + ": x<masked>y <masked> ab\n",
         "",
         {}},
        // Removing every "x" would garble the text and betray the setting by what is missing.
        {"settings shorter than four characters are left as they are",
         {L"abc", L"x", L"", L"abcd", L"zz"},
         [] { ZelScript::failRuntime(kKey, "abc x abcd zz"); },
         false,
         {kContext, kLabel, runtime, "abc x <masked> zz"},
         runtime + ": abc x <masked> zz\n",
         "",
         {}},
    };
}

TEST_F(JvmAdapterTest, RepositorySettingsAreMaskedInTheFailuresTheyCause) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // The fixture resets only around the whole test, so without this a rule of one row would
        // still stand in the next.
        ZelScript::reset();
        c.fail();
        const Settings& s = c.settings;
        Strings texts;
        bool fatal = false;
        try {
            adapter().setRepositoryDetails(s.first, s.second, s.third, true, s.fourth, s.fifth, 30);
            ADD_FAILURE() << "nothing was raised";
            // Without an exception there is nothing to compare, so the row ends here and the next
            // one still runs.
            continue;
        } catch (const ZelException& raised) {
            fatal = dynamic_cast<const ZelFatalException*>(&raised) != nullptr;
            EXPECT_EQ(raised.itemType(), fatal ? 3 : 4);
            EXPECT_EQ(zeljvm::insertsOf(raised.details()), c.inserts);
            const std::string trace = raised.details().traceText().toUtf8();
            // If the trace is shorter than traceStart, substr returns what there is and the
            // comparison fails without throwing.
            EXPECT_EQ(trace.substr(0, c.traceStart.size()), c.traceStart) << trace;
            EXPECT_NE(trace.find(c.traceHas), std::string::npos) << trace;
            if (c.nestedInserts.empty()) {
                EXPECT_TRUE(raised.details().nested().empty());
            } else {
                // A wrong count leaves the whole test, later rows included, since indexing the
                // first nested item would be invalid.
                ASSERT_EQ(raised.details().nested().size(), 1u);
                EXPECT_EQ(zeljvm::insertsOf(raised.details().nested()[0]->details()), c.nestedInserts);
            }
            collectTexts(raised, texts);
        }
        EXPECT_EQ(fatal, c.fatal);
        for (const ZelWstring* setting : {&s.first, &s.second, &s.third, &s.fourth, &s.fifth}) {
            // Settings under four characters are expected to remain. This also skips empty ones,
            // which find would report at position 0 of every text.
            if (setting->length() < 4) continue;
            const std::string clear = setting->toUtf8();
            for (const std::string& text : texts) EXPECT_EQ(text.find(clear), std::string::npos) << text;
        }
    }
}

}  // namespace
