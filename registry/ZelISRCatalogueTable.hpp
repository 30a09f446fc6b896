// ZelISRCatalogueTable: the contract with the Java side as data: the classes of the catalogue in
// lookup order with their JNI paths, and every method in lookup order with its class, name, JNI
// signature and kind. The catalogue (ZelISRAdapterJniManager) builds its lookup from this table;
// the host program's check reads the same table to tell what a Java side lacks. Plain constant
// data, needing neither a JVM nor the rest of the library.
#pragma once

#include <cstddef>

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

constexpr std::size_t kJavaClassCount = static_cast<std::size_t>(JavaClass::Count);
constexpr std::size_t kJavaMethodCount = static_cast<std::size_t>(JavaMethod::Count);

// JNI path of a class ("com/quarn/broker/isr/ISRAdapter") and the lookup data of a method.
const char* javaClassPath(JavaClass javaClass) noexcept;
const JavaMethodEntry& javaMethodEntry(JavaMethod method) noexcept;

}  // namespace zel
