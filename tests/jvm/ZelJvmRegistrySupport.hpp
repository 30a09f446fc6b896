// Helpers of the real-JVM tests of the JVM-backed registry: the process-wide JVM-backed adapter
// with a test fixture around it, a native exception caught with its details, and two Script
// rules in a shorter form. The JVM and Script itself come from ZelTestJvm.hpp.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ZelException.hpp"
#include "ZelISRAdapterImpl.hpp"
#include "ZelTestJvm.hpp"
#include "ZelWstring.hpp"

namespace zeljvm {

// The JVM-backed adapter of the process (container kind 2, broker "broker"), created on first
// use. Raises what isrAdapter raises; a std::runtime_error when the adapter is another kind.
ZelISRAdapterImpl& jvmAdapter();

std::vector<std::string> utf8(const std::vector<ZelWstring>& texts);
std::vector<std::optional<std::string>> optionals(const std::vector<std::string>& texts);

// A native exception of the support layer as a test sees it.
struct Raised {
    bool fatal = false;  // a ZelFatalException (else a ZelRecoverableException)
    int itemType = 0;
    ZelExceptionDetails details;
    std::vector<std::string> inserts;  // details.inserts() in UTF-8
};

std::vector<std::string> insertsOf(const ZelExceptionDetails& details);

// What call raised; a test failure, and nothing, when it raised nothing or something else.
template <typename Call>
std::optional<Raised> raisedBy(Call&& call) {
    try {
        call();
    } catch (const ZelFatalException& raised) {
        return Raised{true, raised.itemType(), raised.details(), insertsOf(raised.details())};
    } catch (const ZelRecoverableException& raised) {
        return Raised{false, raised.itemType(), raised.details(), insertsOf(raised.details())};
    } catch (const std::exception& other) {
        ADD_FAILURE() << "unexpected exception: " << other.what();
        return std::nullopt;
    } catch (...) {
        ADD_FAILURE() << "unexpected exception of a foreign type";
        return std::nullopt;
    }
    ADD_FAILURE() << "nothing was raised";
    return std::nullopt;
}

// Script.returnValue with a Boolean or a String, leaving no local reference behind.
void returnBoolean(const std::string& key, bool value);
void returnString(const std::string& key, const std::string& value);

// A test against the scripted jar: Script.reset() (no rules, empty store, recording on),
// add-context on, and the process-wide JVM-backed adapter.
class JvmAdapterTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ZelISRAdapterImpl& adapter() { return *iAdapter; }

private:
    ZelISRAdapterImpl* iAdapter = nullptr;
};

}  // namespace zeljvm
