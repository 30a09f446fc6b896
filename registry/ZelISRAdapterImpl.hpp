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
#include "ZelLogSource.hpp"
#include "ZelWstring.hpp"
#include "jni/ZelJniScope.hpp"

/// \file
/// The JVM-backed registry.

/// The JVM-backed registry (any container kind but 1): each operation carries the call into the
/// Java registry classes of the same process through JNI (`com.quarn.broker.isr.ISRAdapter` and
/// its companions, reached through the class loader that ZelJNI::setISRClassLoader names), turns
/// the Java results into native ones and Java exceptions into ZelException; see the \ref
/// jvm_failures "failures common to Java calls".
///
/// Thread-safe: any thread may call, several at once. Each call uses the calling thread's JNI
/// environment (ZelJVM::Environment) and its own local frame, and shares only the class and
/// method catalogue and the Java adapter instance, both read-only after construction. No native
/// lock is held while Java runs, and calls are not serialised natively.
class ZEL_ISR_API ZelISRAdapterImpl : public ZelISRAdapter, public ZelNamedLogSource {
public:
    /// Obtains the Java adapter instance (`ISRAdapter.getInstance()`, label
    /// "ISRAdapter_getInstance") and keeps a global reference to it ("NewGlobalRef"); the first
    /// construction in the process also looks up every Java class and method once. Runs Java
    /// code on the calling thread (static initialisers, `getInstance`), which may call back into
    /// native code: an isrAdapter() call there returns this adapter at once, and an operation
    /// called before construction completes raises ZelMessageNumbers::iCallFailure.
    /// Hosts get one through ZelISRAdapter::isrAdapter().
    /// \param[in] brokerName the broker's name, kept; no operation reads it.
    /// \throws ZelException the \ref jvm_failures "failures common to Java calls" under those two
    ///         labels (a null instance: ZelMessageNumbers::iUnexpectedNull), among them
    ///         ZelMessageNumbers::iNoJvm and ZelMessageNumbers::iSetupFailure; nothing is
    ///         registered then.
    explicit ZelISRAdapterImpl(const ZelWstring& brokerName);
    /// Releases the Java adapter instance. Never fails: a Java exception pending then, or a
    /// thread that cannot reach the JVM, is written as an error record
    /// (ZelMessageNumbers::iCallFailure, or ZelMessageNumbers::iFatalCallFailure for an Error).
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
    void createService(const ZelWstring& name, const ZelWstring& nameSpace,
                       const ZelWstring& document) override;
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
