// Tests of the host program on the real in-memory registry: the process-wide adapter, emptied
// before each test.
#pragma once

#include <gtest/gtest.h>

#include "ZelCommonStartParameters.hpp"
#include "ZelISRAdapter.hpp"
#include "ZelISRAdapterStub.hpp"

class ZelHostInMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZelCommonStartParameters::containerInfo().setContainerKind(1);
        iStub = dynamic_cast<ZelISRAdapterStub*>(ZelISRAdapter::isrAdapter());
        ASSERT_NE(iStub, nullptr);
        iStub->reset();
    }

    ZelISRAdapterStub* iStub = nullptr;
};
