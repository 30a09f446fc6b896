// The registry as the host program's tests script it: a GoogleMock adapter with every operation,
// for tests that check which calls a command makes, what its results print as and how a failure
// is told. Wrap it in StrictMock where any call not expected is a fault. Tests that only need a
// working registry use the in-memory one (ZelISRAdapterStub) instead.
//
// Like every adapter, a MockAdapter registers itself as the process-wide adapter while it lives
// (ZelISRAdapter's constructor): tests of the fixture ZelHostMockRegistryTest construct theirs
// once the process-wide one is gone, so that nothing is left behind unregistered.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "ZelCommonStartParameters.hpp"
#include "ZelISRAdapter.hpp"
#include "ZelISRService.hpp"
#include "ZelTestText.hpp"
#include "ZelWstring.hpp"

class MockAdapter : public ZelISRAdapter {
public:
    MOCK_METHOD(void, migratePoliciesFromISR, (), (override));
    MOCK_METHOD(void, createPolicy, (const ZelWstring&, const ZelWstring&, const ZelWstring&, ZelWstring&),
                (override));
    MOCK_METHOD(void, updatePolicy, (const ZelWstring&, const ZelWstring&, const ZelWstring&, ZelWstring&),
                (override));
    MOCK_METHOD(bool, policyExists, (const ZelWstring&, const ZelWstring&), (override));
    MOCK_METHOD(void, getPolicy, (const ZelWstring&, const ZelWstring&, ZelWstring&, ZelWstring&),
                (override));
    MOCK_METHOD(void, deletePolicy, (const ZelWstring&, const ZelWstring&), (override));
    MOCK_METHOD(void, createBTD, (const ZelWstring&, const ZelWstring&, ZelWstring&), (override));
    MOCK_METHOD(void, updateBTD, (const ZelWstring&, const ZelWstring&, ZelWstring&), (override));
    MOCK_METHOD(bool, btdExists, (const ZelWstring&), (override));
    MOCK_METHOD(void, getBTD, (const ZelWstring&, ZelWstring&, ZelWstring&), (override));
    MOCK_METHOD(void, deleteBTD, (const ZelWstring&), (override));
    MOCK_METHOD(void, listBTDs, (std::vector<ZelWstring>&), (override));
    MOCK_METHOD(std::vector<ZelWstring>, getBTDNames, (ZelWstring&), (override));
    MOCK_METHOD(std::vector<ZelWstring>, getPolicyNames, (const ZelWstring&, ZelWstring&), (override));
    MOCK_METHOD(void, setRepositoryDetails,
                (const ZelWstring&, const ZelWstring&, const ZelWstring&, bool, const ZelWstring&,
                 const ZelWstring&, int),
                (override));
    MOCK_METHOD(void, createService, (const ZelWstring&, const ZelWstring&, const ZelWstring&), (override));
    MOCK_METHOD(std::vector<ZelISRService>, getServices, (), (override));
    MOCK_METHOD(bool, getService, (const ZelWstring&, ZelISRService&), (override));
    MOCK_METHOD(bool, serviceExists, (const ZelWstring&, const ZelWstring&), (override));
    MOCK_METHOD(void, deleteService, (const ZelWstring&), (override));
    MOCK_METHOD(void, stopMessageFlow,
                (const ZelWstring&, const ZelWstring&, const ZelWstring&, const ZelWstring&), (override));
};

// Deletes the process-wide adapter before each test, which then constructs its MockAdapter.
class ZelHostMockRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZelCommonStartParameters::containerInfo().setContainerKind(1);
        delete ZelISRAdapter::isrAdapter();
    }
};
