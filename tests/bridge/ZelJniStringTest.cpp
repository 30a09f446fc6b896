// ZelJniManager's string conversions, both ways, checked against what Java itself sees.
#include <string>
#include <vector>

#include "ZelBridgeTestSupport.hpp"
#include "ZelMessageNumbers.hpp"

namespace {

using zelbridge::BridgeTest;
using zelbridge::LocalFrame;
using zelbridge::onNewThread;
using zelbridge::PlainManager;

// The native form of a text given as code points (lone surrogates included as they are): one
// wchar_t per code point where wchar_t has 32 bits, UTF-16 where it has 16.
ZelWstring wide(const std::u32string& points) {
    std::wstring text;
    for (const char32_t point : points) {
        if constexpr (sizeof(wchar_t) == 2) {
            if (point > 0xFFFF) {
                text += static_cast<wchar_t>(0xD800 + ((point - 0x10000) >> 10));
                text += static_cast<wchar_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
                continue;
            }
        }
        text += static_cast<wchar_t>(point);
    }
    return ZelWstring(text);
}

// Where two long texts first differ, for a readable failure.
template <typename Text>
std::string firstDifference(const Text& a, const Text& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    if (i == a.size() && i == b.size()) return "equal";
    return "lengths " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
           ", first difference at " + std::to_string(i);
}

struct JavaStringApi {
    explicit JavaStringApi(JNIEnv* env) {
        jclass type = zelFindClass(env, "java/lang/String");
        iLength = env->GetMethodID(type, "length", "()I");
        iCodePointCount = env->GetMethodID(type, "codePointCount", "(II)I");
        env->DeleteLocalRef(type);
        zelNoJavaException(env, "java.lang.String lookups");
    }
    jint length(JNIEnv* env, jstring text) const {
        const jint result = env->CallIntMethod(text, iLength);
        zelNoJavaException(env, "String.length");
        return result;
    }
    jint codePoints(JNIEnv* env, jstring text) const {
        const jint result = env->CallIntMethod(text, iCodePointCount, 0, length(env, text));
        zelNoJavaException(env, "String.codePointCount");
        return result;
    }
    jmethodID iLength;
    jmethodID iCodePointCount;
};

struct ConversionCase {
    const char* name;
    std::u32string native;  // code points (lone surrogates as they are)
    std::u16string java;    // the UTF-16 units Java holds
};

std::vector<ConversionCase> conversionCases() {
    return {
        {"empty", U"", u""},
        {"ASCII", U"hello, world", u"hello, world"},
        {"Latin-1 and BMP", U"Gr\u00FC\u00DFe \u263A", u"Gr\u00FC\u00DFe \u263A"},
        {"last BMP unit", {0xFFFF}, {0xFFFF}},
        {"first supplementary", {0x10000}, {0xD800, 0xDC00}},
        {"U+1F4A9 between text", {'a', 0x1F4A9, 'b'}, {'a', 0xD83D, 0xDCA9, 'b'}},
        {"last code point U+10FFFF", {0x10FFFF}, {0xDBFF, 0xDFFF}},
        {"U+0000 inside", {'a', 0, 'b', 0}, {'a', 0, 'b', 0}},
        {"lone high surrogate", {'a', 0xD800, 'b'}, {'a', 0xD800, 'b'}},
        {"lone high surrogate at the end", {'a', 0xD83D}, {'a', 0xD83D}},
        {"lone low surrogate", {0xDC00, 'x'}, {0xDC00, 'x'}},
        {"low before high is no pair", {0xDCA9, 0xD83D}, {0xDCA9, 0xD83D}},
        {"two highs then a low", {0xD83D, 0x1F4A9}, {0xD83D, 0xD83D, 0xDCA9}},
    };
}

using StringTest = BridgeTest;

TEST_F(StringTest, ConvertsEachCaseBothWaysExactly) {
    const PlainManager manager;
    const JavaStringApi api(iEnv);
    for (const ConversionCase& c : conversionCases()) {
        SCOPED_TRACE(c.name);
        LocalFrame frame(iEnv, 8);
        const ZelWstring native = wide(c.native);

        jstring toJava = manager.ZelWstringTojavaString(iEnv, native);
        ASSERT_NE(toJava, nullptr);
        EXPECT_EQ(zelJavaUnits(iEnv, toJava), c.java);
        EXPECT_EQ(api.length(iEnv, toJava), static_cast<jint>(c.java.size()));
        if constexpr (sizeof(wchar_t) == 4) {
            // Java counts a pair as one code point and an unpaired surrogate as one too.
            EXPECT_EQ(api.codePoints(iEnv, toJava), static_cast<jint>(native.length()));
        }

        jstring fromJava = zelJavaString(iEnv, c.java);
        EXPECT_EQ(manager.javaStringToZelWstring(iEnv, fromJava, false), native);
        EXPECT_EQ(manager.javaStringToZelWstringInternal(iEnv, fromJava), native);
    }
}

// Texts whose UTF-16 form would read back as other units are refused, not changed: a unit above
// U+10FFFF, and a lone high surrogate unit directly before a lone low one (UTF-16 would make one
// character of the two).
TEST_F(StringTest, TextsWithoutAnExactUtf16FormAreRefused) {
    if constexpr (sizeof(wchar_t) == 2) GTEST_SKIP() << "16-bit wchar_t is UTF-16 already";
    const PlainManager manager;
    std::vector<std::wstring> refused = {
        {L'a', static_cast<wchar_t>(0x110000), L'b'},
        {L'a', static_cast<wchar_t>(0x7FFFFFFF)},
        {L'a', static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00), L'b'},
    };
    // Long texts are measured in pieces: the same refusals far in, and across a piece border.
    for (const std::size_t before : {std::size_t{20479}, std::size_t{20480}, std::size_t{65535}}) {
        std::wstring pair(before, L'a');
        pair += {static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00), L'b'};
        refused.push_back(pair);
        std::wstring above(before, L'a');
        above += static_cast<wchar_t>(0x110000);
        refused.push_back(above);
    }
    for (const std::wstring& text : refused) {
        try {
            manager.ZelWstringTojavaString(iEnv, ZelWstring(text));
            ADD_FAILURE() << "converted a text without an exact UTF-16 form";
        } catch (const ZelRecoverableException& e) {
            EXPECT_EQ(e.details().messageNumber(), ZelMessageNumbers::iConversionFailure);
        }
        EXPECT_FALSE(iEnv->ExceptionCheck());
    }
}

TEST_F(StringTest, NullJavaStringIsEmpty) {
    const PlainManager manager;
    EXPECT_TRUE(manager.javaStringToZelWstring(iEnv, nullptr, false).empty());
    EXPECT_TRUE(manager.javaStringToZelWstring(iEnv, nullptr, true).empty());
    EXPECT_TRUE(manager.javaStringToZelWstringInternal(iEnv, nullptr).empty());
}

// Texts are copied through a fixed-size buffer, in pieces: a pair or an unpaired surrogate at
// any position around the piece borders must come out the same.
TEST_F(StringTest, SurrogatesAcrossBufferBordersSurvive) {
    const PlainManager manager;
    for (const std::size_t before :
         {0, 1, 126, 127, 128, 254, 255, 256, 257, 510, 511, 512, 513, 1023, 1024}) {
        for (const bool paired : {true, false}) {
            SCOPED_TRACE(std::to_string(before) +
                         (paired ? " x then a pair" : " x then a lone high surrogate"));
            LocalFrame frame(iEnv, 8);
            std::u32string points(before, U'x');
            std::u16string units(before, u'x');
            if (paired) {
                points += {0x1F4A9, 'y'};
                units += {0xD83D, 0xDCA9, 'y'};
            } else {
                points += {0xD83D, 'y'};
                units += {0xD83D, 'y'};
            }
            EXPECT_EQ(zelJavaUnits(iEnv, manager.ZelWstringTojavaString(iEnv, wide(points))), units);
            EXPECT_EQ(manager.javaStringToZelWstring(iEnv, zelJavaString(iEnv, units), true), wide(points));
        }
    }
}

TEST_F(StringTest, OneMebibyteOfMixedTextRoundTrips) {
    const PlainManager manager;
    // An odd start puts pairs across every even border; U+0000 and a lone low surrogate ride along.
    std::u32string points{'#'};
    std::u16string units{'#'};
    while (units.size() < (std::size_t{1} << 20)) {
        points += {'a', 0x1F4A9, 0x263A, 0, 0xDC00, 0x10FFFF};
        units += {'a', 0xD83D, 0xDCA9, 0x263A, 0, 0xDC00, 0xDBFF, 0xDFFF};
    }
    const ZelWstring native = wide(points);

    jstring toJava = manager.ZelWstringTojavaString(iEnv, native);
    const std::u16string seen = zelJavaUnits(iEnv, toJava);
    EXPECT_TRUE(seen == units) << firstDifference(seen, units);

    const ZelWstring back = manager.javaStringToZelWstring(iEnv, zelJavaString(iEnv, units), true);
    EXPECT_TRUE(back == native) << firstDifference(back.str(), native.str());
}

// Converting many times in one small local frame, on a native thread: every reference the
// conversion makes is released (or handed to the caller), so -Xcheck:jni sees no growth.
TEST_F(StringTest, ConversionsKeepNoLocalReferences) {
    const PlainManager manager;
    onNewThread([&] {
        JNIEnv* env = zelTestEnv();
        LocalFrame frame(env, 16);
        for (int i = 0; i < 500; ++i) {
            jstring text = manager.ZelWstringTojavaString(env, ZelWstring(L"round trip \u263A"));
            EXPECT_EQ(manager.javaStringToZelWstring(env, text, true), ZelWstring(L"round trip \u263A"));
        }
        EXPECT_FALSE(env->ExceptionCheck());
    });
}

}  // namespace
