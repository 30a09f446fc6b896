// Helpers of the real-JVM tests of the JVM-backed registry: their fixture (ZelJvmAdapterFixture.hpp
// around the process-wide JVM-backed adapter, zelJvmAdapter()), a native exception caught with
// its details, and two Script rules in a shorter form. The JVM and Script itself come from
// ZelTestJvm.hpp.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ZelException.hpp"
#include "ZelISRAdapterImpl.hpp"
#include "ZelJvmAdapterFixture.hpp"
#include "ZelRaisedBy.hpp"
#include "ZelTestJvm.hpp"
#include "ZelTestText.hpp"
#include "ZelWstring.hpp"

namespace zeljvm {

using zeltest::Strings;
using zeltest::utf8;
using zeltest::wide;
std::vector<std::optional<std::string>> optionals(const std::vector<std::string>& texts);

// A native exception caught with its details (ZelRaisedBy.hpp).
using zeltest::insertsOf;
using zeltest::Raised;
using zeltest::raisedBy;

// A Java throwable: new <javaClass>(message[, cause]), javaClass a JNI path; a local reference.
jobject newThrowable(JNIEnv* env, const char* javaClass, const std::string& message, jobject cause = nullptr);

// Script.returnValue with a Boolean or a String, leaving no local reference behind.
void returnBoolean(const std::string& key, bool value);
void returnString(const std::string& key, const std::string& value);

// A test against the scripted jar: Script.reset() (no rules, empty store, recording on) before
// and after, add-context on, and the process-wide JVM-backed adapter.
class JvmAdapterTest : public ZelJvmAdapterFixture {
protected:
    JvmAdapterTest() : ZelJvmAdapterFixture({0, true}) {}
};

}  // namespace zeljvm
