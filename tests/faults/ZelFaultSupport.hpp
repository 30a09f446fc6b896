// Helpers of the fault-injection tests of the JVM-backed registry, which link the shipped shared
// library and reach it only through its exported interface: the process-wide adapter, what each
// fault of a Java call is expected to raise and the check of it, and the adapter working after a
// fault. The call points and the faults come from ZelCallPoints.hpp, raisedBy from ZelRaisedBy.hpp.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ZelCallPoints.hpp"
#include "ZelException.hpp"
#include "ZelISRAdapter.hpp"
#include "ZelJvmAdapterFixture.hpp"
#include "ZelLog.hpp"
#include "ZelMessageNumbers.hpp"
#include "ZelRaisedBy.hpp"
#include "ZelTestJvm.hpp"
#include "ZelTestText.hpp"
#include "ZelWstring.hpp"

namespace zelfault {

using zeltest::Strings;

using zelcall::Fault;
using zelcall::kKnownClass;
using zeltest::Raised;

constexpr std::uint32_t kInsertReadFailure = ZelMessageNumbers::iInsertReadFailure;
constexpr const char* kRaiseFile = "registry/ZelISRAdapterImpl";

// The process-wide adapter with container kind 2 (broker "broker"); a test failure and null when
// it is not the JVM-backed one.

// The native exception that a fault of a Java call under label raises.
struct Expected {
    bool fatal = false;
    std::uint32_t number = 0;
    Strings inserts = {};
    bool known = false;  // trace id 0 and one nested add-context item
    // A known exception's trace text, where it is read, and its message, in the nested item.
    std::optional<std::string> traceText = std::nullopt;
    std::string javaMessage = {};
    std::string file = kRaiseFile;        // the raise site
    std::string javaClass = kKnownClass;  // a known exception's class, in the nested item
};
// A known fault gives the known exception with its trace text and its message.
Expected expectedFor(Fault fault, const std::string& label);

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

// A test against the scripted jar: rules and store cleared before and after, add-context on, the
// process-wide JVM-backed adapter; a Java exception left pending fails the test.
class FaultTest : public ZelJvmAdapterFixture {
protected:
    FaultTest() : ZelJvmAdapterFixture({0, true}) {}
};

}  // namespace zelfault
