// Helpers of the fault-injection tests of the JVM-backed registry, which link the shipped shared
// library and reach it only through its exported interface: the process-wide adapter, a native
// exception caught with its details, the faults that the scripted Java side can inject, and what
// each fault is expected to raise.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ZelException.hpp"
#include "ZelISRAdapter.hpp"
#include "ZelLog.hpp"
#include "ZelTestJvm.hpp"
#include "ZelWstring.hpp"

namespace zelfault {

using Strings = std::vector<std::string>;

constexpr std::uint32_t kCallFailure = 0xC0000E75;
constexpr std::uint32_t kFatalCallFailure = 0xC0000E76;
constexpr std::uint32_t kUnexpectedNull = 0xC0000E77;
constexpr std::uint32_t kInsertReadFailure = 0xC0001116;
// The message number that known faults carry.
constexpr std::uint32_t kJavaNumber = 0x7A00F001;
constexpr const char* kKnownClass = "com.quarn.broker.plugin.RzRecoverableException";
constexpr const char* kRaiseFile = "registry/ZelISRAdapterImpl";

// The process-wide adapter with container kind 2 (broker "broker"); a test failure and null when
// it is not the JVM-backed one.
ZelISRAdapter* jvmAdapter();

// What a Java call can be made to do.
enum class Fault {
    Known,        // throw RzRecoverableException(kJavaNumber, "scripted trace", "first", "second")
    Runtime,      // throw RuntimeException("runtime failure")
    Error,        // throw Error("error failure")
    Null,         // return null (for a listing: a null array)
    NullElement,  // a listing only: the normal array with one element (1 unless said) set to null
};
const char* faultName(Fault fault);

// Sets the Script rule for the fault on key; with skip, the first `skip` matching calls run
// normally. A null element is put at nullIndex.
void inject(Fault fault, const std::string& key, int skip = 0, int nullIndex = 1);

// A native exception as the test saw it.
struct Raised {
    bool fatal = false;
    int itemType = 0;
    ZelExceptionDetails details;
    Strings inserts;  // details.inserts() in UTF-8
};
Strings utf8(const std::vector<ZelWstring>& texts);

// What call raised; nullopt (and a test failure) when it raised nothing or something else.
template <typename Call>
std::optional<Raised> raisedBy(Call&& call) {
    try {
        call();
    } catch (const ZelFatalException& raised) {
        return Raised{true, raised.itemType(), raised.details(), utf8(raised.details().inserts())};
    } catch (const ZelRecoverableException& raised) {
        return Raised{false, raised.itemType(), raised.details(), utf8(raised.details().inserts())};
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

// The native exception that a fault of a Java call under label raises.
struct Expected {
    bool fatal = false;
    std::uint32_t number = 0;
    Strings inserts = {};
    bool known = false;  // trace id 0 and one nested add-context item
    // A known exception's trace text, where it is read, and its message, in the nested item.
    std::optional<std::string> traceText = std::nullopt;
    std::string javaMessage = {};
    std::string file = kRaiseFile;  // the raise site
};
Expected expectedFor(Fault fault, const std::string& label);
// The inserts of the ordinary call failure, also those of the known exception's nested item.
Strings ordinaryInserts(const std::string& label, const std::string& javaClass, const std::string& message);

// Checks raised against expected: class, item type, message number, inserts, raising function,
// raise site, and, for a known exception, trace id 0, its trace text and its nested add-context
// item (of the call under label); traceId is the trace id the details must carry otherwise.
void expectRaised(const Raised& raised, const Expected& expected, const std::string& function,
                  ZelTraceId traceId, const std::string& label);

// The trace id of the first record of that kind and function; 0 when there is none.
ZelTraceId traceIdOf(const std::vector<ZelLogRecord>& records, ZelLogKind kind, const std::string& function);

// After a fault: Script.reset(), and the same adapter is still the process-wide one, creates a
// BTD and answers btdExists for it and for a name it does not hold; no Java exception pending.
void expectAdapterStillWorks(ZelISRAdapter& adapter);

// A test against the scripted jar: rules and store cleared, add-context on, the process-wide
// JVM-backed adapter; a Java exception left pending fails the test.
class FaultTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ZelISRAdapter& adapter() { return *iAdapter; }

private:
    ZelISRAdapter* iAdapter = nullptr;
};

}  // namespace zelfault
