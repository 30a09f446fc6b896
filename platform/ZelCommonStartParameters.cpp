#include "ZelCommonStartParameters.hpp"

ZelCommonStartParameters& ZelCommonStartParameters::commonStartParameters() {
    static ZelCommonStartParameters parameters;
    return parameters;
}

ZelContainerInfo& ZelCommonStartParameters::containerInfo() {
    static ZelContainerInfo info;
    return info;
}

ZelWstring ZelCommonStartParameters::brokerName() const {
    std::lock_guard<std::mutex> lock(iLock);
    return iBrokerName;
}

void ZelCommonStartParameters::setBrokerName(const ZelWstring& name) {
    std::lock_guard<std::mutex> lock(iLock);
    iBrokerName = name;
}
