// ZelISRAdapterJniManager: the catalogue of the Java side. One process-wide object holding a
// class reference for each of the nine Java classes and a method identifier for each of the 52
// methods the registry may call, all resolved once, when the catalogue is created. It is also the
// JNI manager of the bridge: it converts strings, and recognises and reads the registry's known
// Java exceptions (instances of RzRecoverableException).
#pragma once

#include <jni.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ZelJniManager.hpp"
#include "ZelJniScope.hpp"
#include "ZelMutex.hpp"
#include "ZelWstring.hpp"

class ZelJniReturn;

namespace zel {

// The classes, in lookup order.
enum class JavaClass : int {
    ISRAdapter,
    ISRPolicy,
    BTDDocument,
    ISRService,
    ISRMigration,
    RzException,
    RzRecoverableException,
    Object,
    MessageFlowProxy,
    Count
};

// The methods, in lookup order, named after their class and method.
enum class JavaMethod : int {
    ISRAdapter_getInstance,
    ISRAdapter_createPolicy,
    ISRAdapter_policyExists,
    ISRAdapter_getPolicy,
    ISRAdapter_getPoliciesWithoutDoc,
    ISRAdapter_deletePolicy,
    ISRAdapter_updatePolicy,
    ISRAdapter_setRepositoryDetails,
    ISRAdapter_getPolicyNames,
    ISRAdapter_getServicesWithoutDoc,
    ISRAdapter_getService,
    ISRAdapter_deleteService,
    ISRAdapter_serviceExists,
    ISRAdapter_createService,
    ISRAdapter_createBTD,
    ISRAdapter_updateBTD,
    ISRAdapter_deleteBTD,
    ISRAdapter_getBTD,
    ISRAdapter_getBTDs,
    ISRAdapter_btdExists,
    ISRPolicy_init,
    ISRPolicy_getName,
    ISRPolicy_getUri,
    ISRPolicy_getDocument,
    ISRPolicy_validateContent,
    BTDDocument_init,
    BTDDocument_getName,
    BTDDocument_getUri,
    BTDDocument_getContent,
    ISRService_init3,
    ISRService_init2,
    ISRService_getUri,
    ISRService_getDocument,
    ISRService_getName,
    ISRService_getNamespace,
    ISRMigration_getInstance,
    ISRMigration_migrateISR,
    RzException_getFileName,
    RzException_getLineNumber,
    RzException_getMethodName,
    RzException_getNativeMessageNumber,
    RzException_getTraceText,
    RzException_getInserts,
    RzException_getNestedExceptions,
    RzException_getNativeExceptionHandle,
    RzException_toLogString,
    RzException_isInternal,
    RzException_getMessageSource,
    RzException_getMessageKey,
    RzException_getClassName,
    Object_toString,
    MessageFlowProxy_stopMessageFlow,
    Count
};

struct JavaMethodEntry {
    JavaClass owner;
    const char* name;
    const char* signature;
    bool isStatic;
};

// The capacity of every local frame that the registry pushes: an operation's (JavaCall), the
// adapter's destruction and the reading of a known exception.
constexpr jint kFrameCapacity = 10;

constexpr std::size_t kJavaClassCount = static_cast<std::size_t>(JavaClass::Count);
constexpr std::size_t kJavaMethodCount = static_cast<std::size_t>(JavaMethod::Count);

// JNI path of a class ("com/quarn/broker/isr/ISRAdapter") and the lookup data of a method.
const char* javaClassPath(JavaClass javaClass) noexcept;
const JavaMethodEntry& javaMethodEntry(JavaMethod method) noexcept;

}  // namespace zel

class ZelISRAdapterJniManager : public ZelJniManager {
public:
    // The catalogue, created (and its lookup run) on the first call from any thread.
    static ZelISRAdapterJniManager* isrAdapterJniManager();

    ~ZelISRAdapterJniManager() override;

    bool processKnownException(JNIEnv* env, jobject exception, std::uint32_t& messageNumber,
                               ZelWstring& traceText, std::vector<ZelWstring>& inserts) const override;
    bool checkForKnownExceptions(JNIEnv* env, jobject exception, ZelJniReturn& checker) const override;

    // Null when the lookup could not fill the entry.
    jclass javaClass(zel::JavaClass javaClass) const noexcept {
        return iClasses[static_cast<std::size_t>(javaClass)].get();
    }
    jmethodID method(zel::JavaMethod method) const noexcept {
        return iMethods[static_cast<std::size_t>(method)];
    }
    // True when the class that declares the method has its class reference.
    bool ownerFilled(zel::JavaMethod method) const noexcept {
        return iOwnerFilled[static_cast<std::size_t>(method)];
    }
    // True while the calling thread runs this catalogue's lookup (Java code that the lookup
    // runs has called back into an operation): entries not filled yet may still be filled.
    bool buildingOnThisThread() const noexcept;

private:
    ZelISRAdapterJniManager();
    void initialise();

    // Global references, filled by the bridge's lookup through their slots.
    zel::GlobalRef<jclass> iClasses[zel::kJavaClassCount];
    jmethodID iMethods[zel::kJavaMethodCount] = {};
    // Per method, whether its class reference is filled; set once the lookup is over.
    bool iOwnerFilled[zel::kJavaMethodCount] = {};

    static std::atomic<ZelISRAdapterJniManager*> iISRAdapterJniManager;
    static ZelMutex iISRAdapterJniManagerMutex;
};
