/*
 * Runs host commands against the JVM-backed registry and checks the JSON record of each, then
 * checks the report on the Java classes and methods directly. Both tests need a running JVM, which
 * the program's main starts before any test runs. The JSON cases share one process-wide adapter
 * and run as a script, so what one command creates or deletes decides what later ones return.
 * Message numbers are matched as hexadecimal text, just as the records carry them.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ZelCommonStartParameters.hpp"
#include "ZelHostCheck.hpp"
#include "ZelHostJsonSupport.hpp"
#include "ZelISRAdapter.hpp"
#include "jni/ZelJVM.hpp"
#include "jvm/ZelISRCatalogueTable.hpp"

namespace {

using nlohmann::json;

// The reference registry's message numbers.
constexpr const char* kBtdExists = "0xC0002A03";
constexpr const char* kBtdNotFound = "0xC0002A04";
constexpr const char* kServiceExists = "0xC0002A05";
constexpr const char* kServiceNotFound = "0xC0002A06";

// Kind 2 selects the JVM-backed registry and is set before the adapter is asked for; keep that
// order. Callers get a reference to the process-wide adapter and do not own it.
ZelISRAdapter& jvmAdapter() {
    ZelCommonStartParameters::containerInfo().setContainerKind(2);
    return *ZelISRAdapter::isrAdapter();
}

TEST(ZelHostJvmJsonTest, JsonRecordsOfEveryResultKindOnTheJvmBackedRegistry) {
    // Each case names either a result kind or an error kind and leaves the other null; a message
    // number goes with the recoverable errors only. Order matters: the first createBTD makes
    // orders, so its repeat fails with 0xC0002A03 and getBTDNames later gives just orders. The
    // registry therefore has to start without BTDs or services.
    const std::vector<ZelHostJsonCase> cases = {
        // string
        {"createBTD orders \"<btd/>\"", "string", nullptr, nullptr,
         [](const json& r) { EXPECT_TRUE(r.at("result").at("uri").is_string()); }},
        {"createBTD orders \"<btd/>\"", nullptr, "recoverable", kBtdExists,
         [](const json& r) {
             // The record names the adapter method that failed. The inserts are searched as dumped
             // text, so the position of the BTD name among them does not matter.
             EXPECT_EQ(r.at("error").at("function"), "ZelISRAdapterImpl::createBTD");
             EXPECT_NE(r.at("error").at("inserts").dump().find("orders"), std::string::npos);
         }},
        {"getBTD orders", "string", nullptr, nullptr,
         [](const json& r) { EXPECT_EQ(r.at("result").at("content"), "<btd/>"); }},
        {"getBTD nope", nullptr, "recoverable", kBtdNotFound, {}},
        // bool
        {"btdExists orders", "bool", nullptr, nullptr,
         [](const json& r) { EXPECT_EQ(r.at("result").at("value"), true); }},
        {"serviceExists billing urn:b", "bool", nullptr, nullptr,
         [](const json& r) { EXPECT_EQ(r.at("result").at("value"), false); }},
        {"btdExists a b", nullptr, "usage", nullptr, {}},
        // list
        {"getBTDNames", "list", nullptr, nullptr,
         [](const json& r) { EXPECT_EQ(r.at("result").at("items"), json({"orders"})); }},
        {"listBTDs", "list", nullptr, nullptr,
         [](const json& r) { EXPECT_EQ(r.at("result").at("items").size(), 1U); }},
        {"getPolicyNames", nullptr, "usage", nullptr, {}},
        // services
        {"createService billing urn:b \"<s/>\"", "none", nullptr, nullptr, {}},
        {"createService billing urn:b \"<s/>\"", nullptr, "recoverable", kServiceExists, {}},
        {"getService billing", "services", nullptr, nullptr,
         [](const json& r) {
             EXPECT_EQ(r.at("result").at("found"), true);
             EXPECT_EQ(r.at("result").at("services"),
                       json::array({{{"name", "billing"}, {"namespace", "urn:b"}, {"document", "<s/>"}}}));
         }},
        {"getServices", "services", nullptr, nullptr,
         [](const json& r) {
             // Unlike getService, which reports found beside its services, getServices must leave
             // that key out altogether.
             EXPECT_FALSE(r.at("result").contains("found"));
             EXPECT_EQ(r.at("result").at("services").size(), 1U);
         }},
        {"getServices now", nullptr, "usage", nullptr, {}},
        // none
        {"deleteService billing", "none", nullptr, nullptr, {}},
        {"deleteService billing", nullptr, "recoverable", kServiceNotFound, {}},
        {"setRepositoryDetails https://repo user secret false store main 30", "none", nullptr, nullptr,
         [](const json& r) { EXPECT_EQ(r.dump().find("secret"), std::string::npos); }},
        {"reset", nullptr, "host", nullptr, {}},
        // check: the reference registry is all there
        {"check", "check", nullptr, nullptr,
         [](const json& r) {
             const json& check = r.at("result").at("check");
             EXPECT_EQ(check.at("complete"), true);
             EXPECT_EQ(check.at("classes").size(), 9U);
             EXPECT_EQ(check.at("missingMethods"), 0);
             EXPECT_EQ(check.at("adapter").at("class"), "com.quarn.broker.isr.ISRAdapter");
             EXPECT_NE(check.at("classPath").get<std::string>().find("zelisr-reference.jar"),
                       std::string::npos);
         }},
    };
    // The expected value is 1 although eight of the cases are meant to fail, so it is not a count
    // of errors.
    EXPECT_EQ(zelHostExpectJsonRecords(jvmAdapter(), cases), 1);
}

TEST(ZelHostJvmJsonTest, CheckFindsEveryClassAndMethodOfTheReferenceRegistry) {
    const ZelHostCheckReport report = zelHostCheckJavaSide(ZelJVM::getEnvironment());
    EXPECT_TRUE(report.complete()) << report.summary();
    EXPECT_EQ(report.methodCount(), 52U);
    // The summary is built from kJavaMethodCount while the check above uses a literal 52, so a
    // change in the number of methods needs that literal edited by hand.
    EXPECT_EQ(report.summary(), "all 9 classes and " + std::to_string(zel::kJavaMethodCount) +
                                    " methods found, getInstance gives an adapter");
    // Just the first three characters are compared, so 17.0.x passes whatever its update number
    // and 21.0.x fails.
    EXPECT_EQ(report.javaVersion.compare(0, 3, "17."), 0) << report.javaVersion;
    std::ostringstream text;
    zelHostWriteCheckReport(text, report);
    // The newlines at both ends make this match a whole report line, including the descriptor: no
    // parameters, and the adapter class as return type.
    EXPECT_NE(text.str().find("\nfound      static getInstance()Lcom/quarn/broker/isr/ISRAdapter;\n"),
              std::string::npos)
        << text.str();
    EXPECT_EQ(text.str().find("MISSING"), std::string::npos);
}

}  // namespace
