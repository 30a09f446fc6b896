/*
 * Keeps two process-wide objects, each built on its first request, and guards the broker name with
 * a lock held while the name is copied in or out.
 */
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
    ZelMutex::Mutex lock(iLock, 0);
    return iBrokerName;
}

void ZelCommonStartParameters::setBrokerName(const ZelWstring& name) {
    ZelMutex::Mutex lock(iLock, 0);
    iBrokerName = name;
}
