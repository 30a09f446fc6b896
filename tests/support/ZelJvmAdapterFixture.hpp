// The JVM fixture with the process-wide JVM-backed adapter (container kind 2, broker "broker",
// created on first use) and add-context on. For executables that link the registry.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>

#include "ZelCommonStartParameters.hpp"
#include "ZelISRAdapter.hpp"
#include "ZelISRAdapterImpl.hpp"
#include "ZelJvmFixture.hpp"
#include "ZelWstring.hpp"
#include "jni/ZelJNI.hpp"

// The JVM-backed adapter of the process. Raises what isrAdapter raises; a std::runtime_error when
// the process-wide adapter is another kind.
inline ZelISRAdapterImpl& zelJvmAdapter() {
    ZelCommonStartParameters::containerInfo().setContainerKind(2);
    auto* adapter = dynamic_cast<ZelISRAdapterImpl*>(ZelISRAdapter::isrAdapter(ZelWstring(L"broker")));
    if (adapter == nullptr) throw std::runtime_error("isrAdapter did not return the JVM-backed adapter");
    return *adapter;
}

class ZelJvmAdapterFixture : public ZelJvmFixture {
protected:
    explicit ZelJvmAdapterFixture(Options options = {}) : ZelJvmFixture(options) {}

    void SetUp() override {
        ZelJvmFixture::SetUp();
        ZelJNI::setAddContext(true);
        iAdapter = &zelJvmAdapter();
        // An adapter created just now has called ISRAdapter.getInstance.
        if (options().script) ZelScript::clearCalls();
    }
    void TearDown() override {
        ZelJNI::setAddContext(true);
        ZelJvmFixture::TearDown();
    }

    ZelISRAdapterImpl& adapter() { return *iAdapter; }

private:
    ZelISRAdapterImpl* iAdapter = nullptr;
};
