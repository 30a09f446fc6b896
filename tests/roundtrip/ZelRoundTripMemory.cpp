// The round trips against the in-memory registry: the process-wide adapter of container kind 1.
#include <stdexcept>

#include "ZelCommonStartParameters.hpp"
#include "ZelISRAdapterStub.hpp"
#include "ZelRoundTrip.hpp"

namespace zelrt {

ZelISRAdapter& roundTripAdapter() {
    ZelCommonStartParameters::containerInfo().setContainerKind(1);
    auto* stub = dynamic_cast<ZelISRAdapterStub*>(ZelISRAdapter::isrAdapter(ZelWstring(L"b")));
    if (stub == nullptr) throw std::runtime_error("isrAdapter did not return the in-memory registry");
    stub->reset();
    return *stub;
}

bool roundTripThroughJava() {
    return false;
}

void roundTripAfterTest() {}

}  // namespace zelrt
