// ZelISRAdapterImpl: the JVM-backed registry. Each operation carries the call into the Java-side
// registry of the same process through JNI, converts the results back and turns Java exceptions
// into native ones. Operations may run on several threads at once; no native lock is held while
// Java runs.
#pragma once

#include <jni.h>

#include <vector>

#include "ZelISRAdapter.hpp"
#include "ZelISRExport.hpp"
#include "ZelISRService.hpp"
#include "ZelJniScope.hpp"
#include "ZelLogSource.hpp"
#include "ZelWstring.hpp"

class ZEL_ISR_API ZelISRAdapterImpl : public ZelISRAdapter, public ZelNamedLogSource {
public:
    // Obtains the Java adapter instance (ISRAdapter.getInstance) and keeps a global reference to
    // it. The calling thread needs a JVM in the process.
    explicit ZelISRAdapterImpl(const ZelWstring& brokerName);
    // Releases the Java adapter instance; a failure there is written as an error record.
    ~ZelISRAdapterImpl() override;
    // Owns a global reference: not copyable.
    ZelISRAdapterImpl(const ZelISRAdapterImpl&) = delete;
    ZelISRAdapterImpl& operator=(const ZelISRAdapterImpl&) = delete;

    void migratePoliciesFromISR() override;
    void createPolicy(const ZelWstring& type, const ZelWstring& name, const ZelWstring& content,
                      ZelWstring& uri) override;
    void updatePolicy(const ZelWstring& type, const ZelWstring& name, const ZelWstring& content,
                      ZelWstring& uri) override;
    bool policyExists(const ZelWstring& type, const ZelWstring& name) override;
    void getPolicy(const ZelWstring& type, const ZelWstring& name, ZelWstring& content,
                   ZelWstring& uri) override;
    void deletePolicy(const ZelWstring& type, const ZelWstring& name) override;
    void createBTD(const ZelWstring& name, const ZelWstring& content, ZelWstring& uri) override;
    void updateBTD(const ZelWstring& name, const ZelWstring& content, ZelWstring& uri) override;
    bool btdExists(const ZelWstring& name) override;
    void getBTD(const ZelWstring& name, ZelWstring& content, ZelWstring& uri) override;
    void deleteBTD(const ZelWstring& name) override;
    void listBTDs(std::vector<ZelWstring>& uris) override;
    std::vector<ZelWstring> getBTDNames(ZelWstring& names) override;
    std::vector<ZelWstring> getPolicyNames(const ZelWstring& type, ZelWstring& names) override;
    void setRepositoryDetails(const ZelWstring& first, const ZelWstring& second, const ZelWstring& third,
                              bool flag, const ZelWstring& fourth, const ZelWstring& fifth,
                              int number) override;
    void createService(const ZelWstring& name, const ZelWstring& nameSpace, const ZelWstring& document) override;
    std::vector<ZelISRService> getServices() override;
    bool getService(const ZelWstring& name, ZelISRService& service) override;
    bool serviceExists(const ZelWstring& name, const ZelWstring& nameSpace) override;
    void deleteService(const ZelWstring& name) override;
    void stopMessageFlow(const ZelWstring& first, const ZelWstring& second, const ZelWstring& third,
                         const ZelWstring& fourth) override;

private:
    ZelWstring iBrokerName;
    zel::GlobalRef<jobject> iJavaAdapter;  // the Java ISRAdapter instance
};
