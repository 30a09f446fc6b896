// The round trips against the JVM-backed registry (container kind 2) and the scripted Java side,
// plus what only this registry has: integration services, strings that Java itself makes, and the
// Java strings that native texts become.
#include <gtest/gtest.h>
#include <jni.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ZelCommonStartParameters.hpp"
#include "ZelISRAdapterImpl.hpp"
#include "ZelISRService.hpp"
#include "ZelRoundTrip.hpp"
#include "ZelTestJvm.hpp"

namespace zelrt {

ZelISRAdapter& roundTripAdapter() {
    ZelCommonStartParameters::containerInfo().setContainerKind(2);
    auto* adapter = dynamic_cast<ZelISRAdapterImpl*>(ZelISRAdapter::isrAdapter(ZelWstring(L"b")));
    if (adapter == nullptr) throw std::runtime_error("isrAdapter did not return the JVM-backed registry");
    ZelScript::reset();  // no rules, empty store
    // The call log would keep a copy of every long text; nothing here reads it.
    ZelScript::record(false);
    return *adapter;
}

bool roundTripThroughJava() {
    return true;
}

void roundTripAfterTest() {
    EXPECT_FALSE(zelTestEnv()->ExceptionCheck()) << "a Java exception was left pending";
    ZelScript::reset();
}

}  // namespace zelrt

namespace {

using zelrt::kSentinel;
using zelrt::kSentinelType;
using zelrt::refused;
using zelrt::sameText;
using zelrt::sameTexts;
using zelrt::show;

const wchar_t* const kSentinelNamespace = L"sentinel.ns";

// UTF-16 units, one native unit each (no pairing), for comparing Java strings with sameText.
ZelWstring unitsOf(const std::u16string& units) {
    std::wstring out;
    for (char16_t unit : units) out.push_back(static_cast<wchar_t>(unit));
    return ZelWstring(std::move(out));
}

// Name and content of every BTD that the Java store holds, read through JNI directly.
std::vector<std::pair<std::u16string, std::u16string>> javaBTDs() {
    std::vector<std::pair<std::u16string, std::u16string>> result;
    JNIEnv* env = zelTestEnv();
    if (env->PushLocalFrame(16) != JNI_OK) {
        ADD_FAILURE() << "PushLocalFrame failed: " << zelTakeJavaException(env);
        return result;
    }
    jclass adapterClass = zelFindClass(env, "com/quarn/broker/isr/ISRAdapter");
    jclass documentClass = zelFindClass(env, "com/quarn/broker/isr/BTDDocument");
    jmethodID getInstance =
        env->GetStaticMethodID(adapterClass, "getInstance", "()Lcom/quarn/broker/isr/ISRAdapter;");
    jmethodID getBTDs = env->GetMethodID(adapterClass, "getBTDs", "()[Lcom/quarn/broker/isr/BTDDocument;");
    jmethodID getName = env->GetMethodID(documentClass, "getName", "()Ljava/lang/String;");
    jmethodID getContent = env->GetMethodID(documentClass, "getContent", "()Ljava/lang/String;");
    if (zelNoJavaException(env, "method lookup")) {
        jobject instance = env->CallStaticObjectMethod(adapterClass, getInstance);
        auto array = zelNoJavaException(env, "ISRAdapter.getInstance")
                         ? static_cast<jobjectArray>(env->CallObjectMethod(instance, getBTDs))
                         : nullptr;
        if (array != nullptr && zelNoJavaException(env, "ISRAdapter.getBTDs")) {
            const jsize length = env->GetArrayLength(array);
            for (jsize i = 0; i < length; ++i) {
                jobject document = env->GetObjectArrayElement(array, i);
                if (!zelNoJavaException(env, "GetObjectArrayElement")) break;
                auto name = static_cast<jstring>(env->CallObjectMethod(document, getName));
                if (!zelNoJavaException(env, "BTDDocument.getName")) break;
                auto content = static_cast<jstring>(env->CallObjectMethod(document, getContent));
                if (!zelNoJavaException(env, "BTDDocument.getContent")) break;
                result.emplace_back(zelJavaUnits(env, name), zelJavaUnits(env, content));
                env->DeleteLocalRef(content);
                env->DeleteLocalRef(name);
                env->DeleteLocalRef(document);
            }
        }
    }
    env->PopLocalFrame(nullptr);
    return result;
}

// ---- integration services ----

using ServiceRoundTrip = zelrt::RoundTripTest;

// A service whose name, namespace and document are the text: created, found, read, listed and
// deleted; keys close to it are not found, and the BTDs and policies stay as they were.
TEST_P(ServiceRoundTrip, FieldsComeBackExactly) {
    ZelISRAdapter& a = adapter();
    const ZelWstring& text = GetParam().value;
    a.createService(kSentinel, kSentinelNamespace, L"<sentinel/>");
    auto expectServices = [&](const std::vector<ZelWstring>& names) {
        const std::vector<ZelISRService> services = a.getServices();
        std::vector<ZelWstring> listed;
        for (const ZelISRService& service : services) {
            listed.push_back(service.iName);
            const ZelWstring nameSpace =
                service.iName.equals(kSentinel) ? ZelWstring(kSentinelNamespace) : text;
            EXPECT_TRUE(sameText(nameSpace, service.iNamespace)) << "namespace of " << show(service.iName);
            EXPECT_TRUE(sameText(L"", service.iDocument)) << "getServices lists no documents";
        }
        EXPECT_TRUE(sameTexts(names, listed)) << "getServices";
    };

    if (!zelrt::outcome(zelrt::Role::Key, text).exact) {
        EXPECT_TRUE(refused([&] { a.createService(text, text, text); }));
        expectServices({kSentinel});
        zelrt::expectStore(a, iStore);
        return;
    }
    a.createService(text, text, text);
    EXPECT_TRUE(a.serviceExists(text, text));
    ZelISRService service(L"stale", L"stale", L"stale");
    ASSERT_TRUE(a.getService(text, service));
    EXPECT_TRUE(sameText(text, service.iName));
    EXPECT_TRUE(sameText(text, service.iNamespace));
    EXPECT_TRUE(sameText(text, service.iDocument));
    expectServices({kSentinel, text});
    for (const ZelWstring& near : zelrt::nearMisses(text)) {
        EXPECT_FALSE(a.serviceExists(near, text)) << show(near);
        EXPECT_FALSE(a.serviceExists(text, near)) << show(near);
        ZelISRService untouched(L"untouched", L"untouched", L"untouched");
        EXPECT_FALSE(a.getService(near, untouched)) << show(near);
    }

    a.deleteService(text);
    EXPECT_FALSE(a.serviceExists(text, text));
    expectServices({kSentinel});
    zelrt::expectStore(a, iStore);
}

INSTANTIATE_TEST_SUITE_P(Texts, ServiceRoundTrip, ::testing::ValuesIn(zelrt::texts()), zelrt::textName);

// ---- what Java holds ----

using JavaSideForm = zelrt::RoundTripTest;

// Java holds the UTF-16 form of what the caller gave. A mistake made the same way in both
// conversions would still round-trip, so the Java strings themselves are read here.
TEST_P(JavaSideForm, JavaHoldsTheUtf16FormOfNameAndContent) {
    const ZelWstring& text = GetParam().value;
    ZelWstring uri;
    adapter().createBTD(text, text, uri);
    const ZelWstring expected = unitsOf(zelrt::utf16(text));
    bool found = false;
    for (const auto& [name, content] : javaBTDs()) {
        if (name == u"sentinel") continue;
        EXPECT_FALSE(found) << "more than one BTD besides the sentinel";
        found = true;
        EXPECT_TRUE(sameText(expected, unitsOf(name))) << "name";
        EXPECT_TRUE(sameText(expected, unitsOf(content))) << "content";
    }
    EXPECT_TRUE(found) << "the Java store holds no BTD besides the sentinel";
}

INSTANTIATE_TEST_SUITE_P(Texts, JavaSideForm, ::testing::ValuesIn(zelrt::utf16Texts()), zelrt::textName);

// ---- strings that Java makes ----

struct JavaText {
    const char* label;
    std::u16string units;  // the Java string
    ZelWstring expected;   // what the caller must get
};
void PrintTo(const JavaText& text, std::ostream* out) {
    *out << text.label;
}

std::u16string javaUnits(std::initializer_list<char16_t> units) {
    return std::u16string(units);
}

std::vector<JavaText> javaTexts() {
    using zelrt::units;
    // The bridge reads a Java string 256 units at a time: a pair or a lone high surrogate at the
    // end of a piece must come out as it would anywhere else.
    const std::u16string pad16(255, u'a');
    const ZelWstring pad32(std::wstring(255, L'a'));

    std::u16string everyUnit;
    std::wstring everyUnitBack;
    for (std::uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
        everyUnit.push_back(static_cast<char16_t>(unit));
        // U+DBFF and U+DC00 stand next to each other: in UTF-16 they are the pair of U+10FC00,
        // one unit where wchar_t holds UTF-32.
        if (sizeof(wchar_t) == 4 && (unit == 0xDBFF || unit == 0xDC00)) continue;
        everyUnitBack.push_back(static_cast<wchar_t>(unit));
        if (sizeof(wchar_t) == 4 && unit == 0xDBFE) everyUnitBack.push_back(static_cast<wchar_t>(0x10FC00));
    }

    return {
        {"Empty", u"", ZelWstring()},
        {"LoneHighInside", javaUnits({u'a', 0xD800, u'b'}), units({'a', 0xD800, 'b'})},
        {"LoneLowInside", javaUnits({u'a', 0xDFFF, u'b'}), units({'a', 0xDFFF, 'b'})},
        {"LoneHighAtEnd", javaUnits({u'a', 0xDBFF}), units({'a', 0xDBFF})},
        {"LoneLowAtStart", javaUnits({0xDC00, u'a'}), units({0xDC00, 'a'})},
        {"LowThenHigh", javaUnits({0xDC00, 0xD800}), units({0xDC00, 0xD800})},
        {"HighBeforePair", javaUnits({0xD800, 0xD83D, 0xDE00}), units({0xD800, 0x1F600})},
        {"NulInside", javaUnits({u'a', 0, u'b'}), units({'a', 0, 'b'})},
        {"NulOnly", javaUnits({0}), units({0})},
        {"PairAcrossPieces", pad16 + javaUnits({0xD83D, 0xDE00}), zelrt::cat(pad32, units({0x1F600}))},
        {"LoneHighEndingPiece", pad16 + javaUnits({0xD800, u'b'}), zelrt::cat(pad32, units({0xD800, 'b'}))},
        {"LoneHighEndingPieceBeforePair", pad16 + javaUnits({0xD800, 0xD800, 0xDC00}),
         zelrt::cat(pad32, units({0xD800, 0x10000}))},
        {"EveryUtf16Unit", everyUnit, ZelWstring(everyUnitBack)},
    };
}

class FromJava : public zelrt::RoundTripFixture, public ::testing::WithParamInterface<JavaText> {};

// A string that Java makes reaches the caller unit for unit through every operation that reads
// one back: contents, documents, URIs, listed names and URIs, joined names, service fields.
TEST_P(FromJava, EveryReadHandsOverTheJavaUnits) {
    ZelISRAdapter& a = adapter();
    a.createService(kSentinel, kSentinelNamespace, L"<sentinel/>");
    JNIEnv* env = zelTestEnv();
    jstring value = zelJavaString(env, GetParam().units);
    for (const char* key :
         {"BTDDocument.getName", "BTDDocument.getUri", "BTDDocument.getContent", "ISRPolicy.getName",
          "ISRPolicy.getUri", "ISRPolicy.getDocument", "ISRAdapter.getPolicyNames", "ISRService.getName",
          "ISRService.getNamespace", "ISRService.getDocument"}) {
        ZelScript::returnValue(key, value);
    }
    env->DeleteLocalRef(value);
    const ZelWstring& expected = GetParam().expected;

    ZelWstring content = L"stale", uri = L"stale";
    a.getBTD(kSentinel, content, uri);
    EXPECT_TRUE(sameText(expected, content)) << "getBTD content";
    EXPECT_TRUE(sameText(expected, uri)) << "getBTD uri";
    ZelWstring names = L"stale";
    EXPECT_TRUE(sameTexts({expected}, a.getBTDNames(names))) << "getBTDNames";
    EXPECT_TRUE(sameText(expected, names)) << "getBTDNames joined";
    std::vector<ZelWstring> uris;
    a.listBTDs(uris);
    EXPECT_TRUE(sameTexts({expected}, uris)) << "listBTDs";

    content = L"<stale/>";
    uri = L"stale";
    a.getPolicy(kSentinelType, kSentinel, content, uri);
    EXPECT_TRUE(sameText(expected, content)) << "getPolicy content";
    EXPECT_TRUE(sameText(expected, uri)) << "getPolicy uri";
    names = L"stale";
    EXPECT_TRUE(sameTexts({expected}, a.getPolicyNames(kSentinelType, names))) << "getPolicyNames";
    EXPECT_TRUE(sameText(expected, names)) << "getPolicyNames joined";

    ZelISRService service(L"stale", L"stale", L"stale");
    ASSERT_TRUE(a.getService(kSentinel, service));
    EXPECT_TRUE(sameText(expected, service.iName)) << "getService name";
    EXPECT_TRUE(sameText(expected, service.iNamespace)) << "getService namespace";
    EXPECT_TRUE(sameText(expected, service.iDocument)) << "getService document";
    const std::vector<ZelISRService> services = a.getServices();
    ASSERT_EQ(1u, services.size());
    EXPECT_TRUE(sameText(expected, services[0].iName)) << "getServices name";
    EXPECT_TRUE(sameText(expected, services[0].iNamespace)) << "getServices namespace";
}

INSTANTIATE_TEST_SUITE_P(Units, FromJava, ::testing::ValuesIn(javaTexts()),
                         [](const ::testing::TestParamInfo<JavaText>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
