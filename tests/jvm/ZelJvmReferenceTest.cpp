// The JVM-backed adapter end to end against the reference registry (the jar the broker ships):
// records go in, come back and go away, the registry's own failures arrive as known Java
// exceptions, and the BTD type reaches the BTD store. The store lives for the whole run, so
// each test uses names of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ZelJvmRegistrySupport.hpp"
#include "ZelMessageNumbers.hpp"
#include "jni/ZelJNI.hpp"

namespace {

using zeljvm::raisedBy;
using zeljvm::utf8;
using zeltest::Strings;

// Runs create, read, update, list and delete sequences through the adapter and checks them against
// the Java registry's own store. One test reads the Java side's state directly through JNI, with
// javaStrings turning Java arrays into comparable text. The failure tests use raisedBy to catch
// what an operation raises and examine its number, inserts and nested failure. Records left by one
// test stay visible to the next, so BTD and service listings are searched for a name, and a fixed
// list is expected only for a policy type that a single test fills.
const wchar_t* const kBTDType = L"BusinessTransactionDefinition";
const std::string kBTDUri = "/apiv1/business/businesstransactions/";

// An object array as String.valueOf renders each element.
Strings javaStrings(JNIEnv* env, jobjectArray array) {
    Strings result;
    jclass string = zelFindClass(env, "java/lang/String");
    jmethodID valueOf = env->GetStaticMethodID(string, "valueOf", "(Ljava/lang/Object;)Ljava/lang/String;");
    // The check comes before going on because JNI allows very few calls while an exception is
    // pending. On failure the texts gathered so far are returned, and the caller's comparison then
    // fails on the shorter list.
    if (!zelNoJavaException(env, "GetStaticMethodID String.valueOf")) return result;
    for (jsize i = 0; i < env->GetArrayLength(array); ++i) {
        jobject element = env->GetObjectArrayElement(array, i);
        if (!zelNoJavaException(env, "GetObjectArrayElement")) break;
        // The static valueOf for Object also renders a boxed flag or integer, as true or -1, and a
        // null element as the text null, so the elements need not be strings.
        auto text = static_cast<jstring>(env->CallStaticObjectMethod(string, valueOf, element));
        if (!zelNoJavaException(env, "String.valueOf")) break;
        result.push_back(zelUtf8(env, text));
        // Both references are freed in each round, so the number of live local references does not
        // grow with the length of the array.
        env->DeleteLocalRef(text);
        env->DeleteLocalRef(element);
    }
    env->DeleteLocalRef(string);
    return result;
}

// The reference jar has no Script to reset.
class ReferenceRegistryTest : public ZelJvmAdapterFixture {};

TEST_F(ReferenceRegistryTest, PoliciesAreCreatedReadUpdatedListedAndDeleted) {
    ZelISRAdapter& a = adapter();
    ZelWstring uri, content, names;
    a.createPolicy(L"ref.type", L"beta", L"<beta/>", uri);
    EXPECT_EQ(uri.toUtf8(), "/apiv1/policy/ref.type/beta");
    a.createPolicy(L"ref.type", L"alpha", L"<alpha/>", uri);
    a.createPolicy(L"ref.other", L"gamma", L"<gamma/>", uri);
    EXPECT_TRUE(a.policyExists(L"ref.type", L"alpha"));
    EXPECT_FALSE(a.policyExists(L"ref.type", L"gamma"));

    a.getPolicy(L"ref.type", L"beta", content, uri);
    EXPECT_EQ(content.toUtf8(), "<beta/>");
    EXPECT_EQ(uri.toUtf8(), "/apiv1/policy/ref.type/beta");

    a.updatePolicy(L"ref.type", L"beta", L"<beta version=\"2\"/>", uri);
    EXPECT_EQ(uri.toUtf8(), "/apiv1/policy/ref.type/beta");
    a.getPolicy(L"ref.type", L"beta", content, uri);
    EXPECT_EQ(content.toUtf8(), "<beta version=\"2\"/>");

    // The exact list is possible because no other test creates policies of type ref.type, and
    // gamma is left out as it has another type. beta stays in the store after this test, so other
    // tests must not reuse the type.
    EXPECT_EQ(utf8(a.getPolicyNames(L"ref.type", names)), (Strings{"alpha", "beta"}));
    EXPECT_EQ(names.toUtf8(), "alpha beta");

    a.deletePolicy(L"ref.type", L"alpha");
    EXPECT_FALSE(a.policyExists(L"ref.type", L"alpha"));
    EXPECT_EQ(utf8(a.getPolicyNames(L"ref.type", names)), (Strings{"beta"}));
    EXPECT_EQ(names.toUtf8(), "beta");
}

TEST_F(ReferenceRegistryTest, BTDsAreCreatedReadUpdatedListedAndDeleted) {
    ZelISRAdapter& a = adapter();
    ZelWstring uri, content, names;
    a.createBTD(L"ref-b2", L"second", uri);
    EXPECT_EQ(uri.toUtf8(), kBTDUri + "ref-b2");
    a.createBTD(L"ref-b1", L"first", uri);
    EXPECT_TRUE(a.btdExists(L"ref-b1"));

    content = L"ignored";
    a.getBTD(L"ref-b1", content, uri);
    EXPECT_EQ(content.toUtf8(), "first");
    EXPECT_EQ(uri.toUtf8(), kBTDUri + "ref-b1");
    a.updateBTD(L"ref-b1", L"first, again", uri);
    a.getBTD(L"ref-b1", content, uri);
    EXPECT_EQ(content.toUtf8(), "first, again");

    std::vector<ZelWstring> uris{ZelWstring(L"kept")};
    a.listBTDs(uris);
    // At least three: kept, ref-b1 and ref-b2. Other tests may leave BTDs such as ref-dup in the
    // same store, so the exact number is not fixed and the names are searched for.
    ASSERT_GE(uris.size(), 3u);
    EXPECT_EQ(uris[0].toUtf8(), "kept");
    const Strings listed = utf8(a.getBTDNames(names));
    EXPECT_NE(std::find(listed.begin(), listed.end(), "ref-b1"), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), "ref-b2"), listed.end());
    EXPECT_EQ(listed.size() + 1, uris.size());

    a.deleteBTD(L"ref-b1");
    EXPECT_FALSE(a.btdExists(L"ref-b1"));
    EXPECT_TRUE(a.btdExists(L"ref-b2"));
}

TEST_F(ReferenceRegistryTest, ServicesAreCreatedFoundListedAndDeleted) {
    ZelISRAdapter& a = adapter();
    a.createService(L"ref-svc", L"ref-ns", L"<service/>");
    EXPECT_TRUE(a.serviceExists(L"ref-svc", L"ref-ns"));
    EXPECT_FALSE(a.serviceExists(L"ref-svc", L"elsewhere"));

    ZelISRService service(L"", L"", L"");
    EXPECT_TRUE(a.getService(L"ref-svc", service));
    EXPECT_EQ(service.iName.toUtf8(), "ref-svc");
    EXPECT_EQ(service.iNamespace.toUtf8(), "ref-ns");
    EXPECT_EQ(service.iDocument.toUtf8(), "<service/>");

    // The list may also hold services of other tests, so the wanted one is looked up by name and
    // its absence is reported after the loop.
    bool listed = false;
    for (const ZelISRService& each : a.getServices()) {
        if (each.iName.toUtf8() == "ref-svc") {
            listed = true;
            EXPECT_EQ(each.iNamespace.toUtf8(), "ref-ns");
            EXPECT_TRUE(each.iDocument.empty());
        }
    }
    EXPECT_TRUE(listed);

    a.deleteService(L"ref-svc");
    EXPECT_FALSE(a.serviceExists(L"ref-svc", L"ref-ns"));
    ZelISRService untouched(L"x", L"y", L"z");
    EXPECT_FALSE(a.getService(L"ref-svc", untouched));
    EXPECT_EQ(untouched.iName.toUtf8(), "x");
}

TEST_F(ReferenceRegistryTest, SettingsMigrationAndStopRequestsReachTheJavaSide) {
    ZelISRAdapter& a = adapter();
    a.setRepositoryDetails(L"one", L"two", L"three", true, L"four", L"five", -1);
    a.migratePoliciesFromISR();
    a.stopMessageFlow(L"eg", L"app", L"flow", L"why");

    // What the Java side kept, read through JNI.
    JNIEnv* env = zelTestEnv();
    // Opens a frame that owns the local references made below, so that they are released together.
    // It is asserted before pop exists, because a frame that was not pushed must not be popped.
    ASSERT_EQ(env->PushLocalFrame(16), JNI_OK);
    // A failing ASSERT leaves the test with a return, so the frame is popped by a destructor,
    // which runs on those paths as well as at the end.
    struct PopOnExit {
        JNIEnv* env;
        ~PopOnExit() { env->PopLocalFrame(nullptr); }
    } pop{env};
    jclass adapterClass = zelFindClass(env, "com/quarn/broker/isr/ISRAdapter");
    ASSERT_NE(adapterClass, nullptr);
    jmethodID getInstance =
        env->GetStaticMethodID(adapterClass, "getInstance", "()Lcom/quarn/broker/isr/ISRAdapter;");
    ASSERT_TRUE(zelNoJavaException(env, "GetStaticMethodID getInstance"));
    jmethodID getDetails = env->GetMethodID(adapterClass, "getRepositoryDetails", "()[Ljava/lang/Object;");
    ASSERT_TRUE(zelNoJavaException(env, "GetMethodID getRepositoryDetails"));
    // The details are read from the object that getInstance returns, so the check holds only if
    // the adapter passed them to that same instance.
    jobject instance = env->CallStaticObjectMethod(adapterClass, getInstance);
    ASSERT_TRUE(zelNoJavaException(env, "ISRAdapter.getInstance"));
    auto details = static_cast<jobjectArray>(env->CallObjectMethod(instance, getDetails));
    ASSERT_TRUE(zelNoJavaException(env, "ISRAdapter.getRepositoryDetails"));
    EXPECT_EQ(javaStrings(env, details), (Strings{"one", "two", "three", "true", "four", "five", "-1"}));

    jclass proxy = zelFindClass(env, "com/quarn/broker/config/proxy/MessageFlowProxy");
    ASSERT_NE(proxy, nullptr);
    jmethodID getStops = env->GetStaticMethodID(proxy, "getStopRequests", "()[[Ljava/lang/String;");
    ASSERT_TRUE(zelNoJavaException(env, "GetStaticMethodID getStopRequests"));
    auto stops = static_cast<jobjectArray>(env->CallStaticObjectMethod(proxy, getStops));
    ASSERT_TRUE(zelNoJavaException(env, "MessageFlowProxy.getStopRequests"));
    const jsize count = env->GetArrayLength(stops);
    ASSERT_GT(count, 0);
    // The proxy keeps one string array per stop request. Earlier requests may be in the list, so
    // the latest is taken; the assertion above keeps the index from becoming -1.
    auto last = static_cast<jobjectArray>(env->GetObjectArrayElement(stops, count - 1));
    ASSERT_TRUE(zelNoJavaException(env, "GetObjectArrayElement"));
    EXPECT_EQ(javaStrings(env, last), (Strings{"eg", "app", "flow", "why"}));
}

// A known Java exception carries the Java side's number, its inserts and trace text, trace id 0,
// and (add-context being on by default) the ordinary failure of the same call nested in it.
TEST_F(ReferenceRegistryTest, RegistryFailuresArriveAsKnownJavaExceptions) {
    ZelISRAdapter& a = adapter();
    ZelWstring uri, content;
    // One record of each kind is stored first, so that creating it again fails as a duplicate. The
    // name ref-none must stay unused by the tests, since it stands for a missing record.
    a.createBTD(L"ref-dup", L"c", uri);
    a.createService(L"ref-dup", L"ns", L"d");
    a.createPolicy(L"ref.dup", L"p", L"<p/>", uri);

    // call captures the adapter and the strings by reference, so the cases may only run inside
    // this test. number and inserts describe the outer failure, label the JNI call named in the
    // nested one.
    struct Case {
        const char* name;
        std::function<void()> call;
        std::uint32_t number;
        Strings inserts;
        const char* label;
    };
    // The last case calls the policy operation with the BTD type. Its inserts hold only the name
    // and its label is that of getBTD, because the failure comes from the BTD operation.
    const std::vector<Case> cases = {
        {"createBTD of an existing name",
         [&] { a.createBTD(L"ref-dup", L"c", uri); },
         0xC0002A03,
         {"ref-dup"},
         "method_com_quarn_broker_isr_ISRAdapter_createBTD"},
        {"getBTD of a missing name",
         [&] { a.getBTD(L"ref-none", content, uri); },
         0xC0002A04,
         {"ref-none"},
         "method_com_quarn_broker_isr_ISRAdapter_getBTD"},
        {"deleteBTD of a missing name",
         [&] { a.deleteBTD(L"ref-none"); },
         0xC0002A04,
         {"ref-none"},
         "method_com_quarn_broker_isr_ISRAdapter_deleteBTD"},
        {"createPolicy of an existing policy",
         [&] { a.createPolicy(L"ref.dup", L"p", L"<p/>", uri); },
         0xC0002A01,
         {"ref.dup", "p"},
         "PolicyRespositoryManager_createPolicy"},
        {"getPolicy of a missing policy",
         [&] { a.getPolicy(L"ref.dup", L"none", content, uri); },
         0xC0002A02,
         {"ref.dup", "none"},
         "PolicyRespositoryManager_getPolicy"},
        {"createService of an existing service",
         [&] { a.createService(L"ref-dup", L"ns", L"d"); },
         0xC0002A05,
         {"ref-dup", "ns"},
         "method_com_quarn_broker_isr_ISRAdapter_createService"},
        {"deleteService of a missing service",
         [&] { a.deleteService(L"ref-none"); },
         0xC0002A06,
         {"ref-none"},
         "method_com_quarn_broker_isr_ISRAdapter_deleteService"},
        {"getBTD of the BTD type through getPolicy",
         [&] { a.getPolicy(kBTDType, L"ref-none", content, uri); },
         0xC0002A04,
         {"ref-none"},
         "method_com_quarn_broker_isr_ISRAdapter_getBTD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case: a failed operation must leave uri alone, which the last check of
        // the loop confirms.
        uri = L"old";
        const auto raised = raisedBy(c.call);
        ASSERT_TRUE(raised.has_value());
        EXPECT_FALSE(raised->fatal);
        EXPECT_EQ(raised->itemType, 4);
        EXPECT_EQ(raised->details.messageNumber(), c.number);
        EXPECT_EQ(raised->inserts, c.inserts);
        EXPECT_EQ(raised->details.traceId(), 0u);
        EXPECT_FALSE(raised->details.traceText().empty());
        ASSERT_EQ(raised->details.nested().size(), 1u);
        const ZelExceptionDetails& nested = raised->details.nested()[0]->details();
        EXPECT_EQ(nested.messageNumber(), ZelMessageNumbers::iCallFailure);
        // The four inserts are a sentence ending in the label, the label alone, the Java exception
        // class and a fourth that is not compared.
        const Strings context = zeljvm::insertsOf(nested);
        ASSERT_EQ(context.size(), 4u);
        EXPECT_EQ(context[0], std::string("Error Making JNI Call: ") + c.label);
        EXPECT_EQ(context[1], c.label);
        EXPECT_EQ(context[2], "com.quarn.broker.plugin.RzRecoverableException");
        EXPECT_EQ(uri.toUtf8(), "old");
    }
}

TEST_F(ReferenceRegistryTest, ValidateContentRejectsWhatIsNotXml) {
    ZelISRAdapter& a = adapter();
    // Plain text, an empty string and an unclosed element are not well-formed. The fourth input is
    // well-formed XML, but it has a document type declaration with an entity and must be refused
    // as well.
    for (const wchar_t* content :
         {L"not xml", L"", L"<open>", L"<!DOCTYPE x [<!ENTITY e \"e\">]><x>&e;</x>"}) {
        SCOPED_TRACE(ZelWstring(content).toUtf8());
        ZelWstring uri(L"old");
        const auto raised = raisedBy([&] { a.createPolicy(L"ref.invalid", L"p", content, uri); });
        ASSERT_TRUE(raised.has_value());
        EXPECT_EQ(raised->details.messageNumber(), 0xC0002A07u);
        ASSERT_EQ(raised->inserts.size(), 3u);
        EXPECT_EQ(raised->inserts[0], "ref.invalid");
        EXPECT_EQ(raised->inserts[1], "p");
        ASSERT_EQ(raised->details.nested().size(), 1u);
        // The label shows that the validation step failed. It comes before the create call, so the
        // policy never reaches the store.
        EXPECT_EQ(zeljvm::insertsOf(raised->details.nested()[0]->details())[1], "ISRPolicy_validateContent");
        EXPECT_EQ(uri.toUtf8(), "old");
        EXPECT_FALSE(a.policyExists(L"ref.invalid", L"p")) << "nothing stored";
    }
    // An update is validated the same way and leaves the stored content.
    ZelWstring uri, content;
    a.createPolicy(L"ref.invalid", L"kept", L"<kept/>", uri);
    // Validation fails before the Java update is reached, so the read below still gives the text
    // stored by createPolicy.
    const auto raised = raisedBy([&] { a.updatePolicy(L"ref.invalid", L"kept", L"<broken", uri); });
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(raised->details.messageNumber(), 0xC0002A07u);
    a.getPolicy(L"ref.invalid", L"kept", content, uri);
    EXPECT_EQ(content.toUtf8(), "<kept/>");
}

TEST_F(ReferenceRegistryTest, TheBTDTypeReachesTheBTDStore) {
    ZelISRAdapter& a = adapter();
    ZelWstring uri, content, names;
    a.createPolicy(kBTDType, L"ref-routed", L"not xml is fine for a BTD", uri);
    EXPECT_EQ(uri.toUtf8(), kBTDUri + "ref-routed");
    EXPECT_TRUE(a.btdExists(L"ref-routed"));
    EXPECT_TRUE(a.policyExists(kBTDType, L"ref-routed"));
    // The name exists only as a BTD; asking with an ordinary type looks among the policies and
    // finds nothing.
    EXPECT_FALSE(a.policyExists(L"ref.type", L"ref-routed"));

    a.updatePolicy(kBTDType, L"ref-routed", L"updated", uri);
    a.getPolicy(kBTDType, L"ref-routed", content, uri);
    EXPECT_EQ(content.toUtf8(), "updated");
    EXPECT_EQ(uri.toUtf8(), kBTDUri + "ref-routed");

    const Strings routed = utf8(a.getPolicyNames(kBTDType, names));
    // content is borrowed for the second joined text, so that the next line can compare the
    // strings of both routes as well as the lists.
    EXPECT_EQ(routed, utf8(a.getBTDNames(content)));
    EXPECT_EQ(names.toUtf8(), content.toUtf8());
    EXPECT_NE(std::find(routed.begin(), routed.end(), "ref-routed"), routed.end());

    a.deletePolicy(kBTDType, L"ref-routed");
    EXPECT_FALSE(a.btdExists(L"ref-routed"));
}

}  // namespace
