/*
 * Holds two constant tables, one of JNI class paths and one of method descriptions, and answers
 * lookups by using an enumerator's integer value directly as the array index. There is no search
 * and no key in the rows to compare, so the tables and the enums JavaClass and JavaMethod must
 * keep the same order. A method row names its class by enumerator, so a caller goes from
 * javaMethodEntry to the row's owner and from there to javaClassPath. Everything is constant and
 * has static storage, so no call order or locking is needed.
 */
#include "ZelISRCatalogueTable.hpp"

namespace zel {
namespace {

// Row n belongs to the enumerator with value n: JavaClass::ISRService is 3 and finds the fourth
// path. The paths use slashes, the form JNI's FindClass takes, without the L and semicolon that
// surround a class inside a signature. A new class needs its path at the same position as its
// enumerator; a missing row would compile and leave a null pointer at the end.
constexpr const char* kClassPaths[kJavaClassCount] = {
    "com/quarn/broker/isr/ISRAdapter",
    "com/quarn/broker/isr/ISRPolicy",
    "com/quarn/broker/isr/BTDDocument",
    "com/quarn/broker/isr/ISRService",
    "com/quarn/broker/isr/migration/ISRMigration",
    "com/quarn/broker/plugin/RzException",
    "com/quarn/broker/plugin/RzRecoverableException",
    "java/lang/Object",
    "com/quarn/broker/config/proxy/MessageFlowProxy",
};

// JNI signature of a method that takes no arguments and returns a String, shared by the plain text
// getters below.
constexpr const char* kString = "()Ljava/lang/String;";

// The contract with the Java side: every method, in lookup order, with its JNI signature.
constexpr JavaMethodEntry kMethods[kJavaMethodCount] = {
    {JavaClass::ISRAdapter, "getInstance", "()Lcom/quarn/broker/isr/ISRAdapter;", true},
    {JavaClass::ISRAdapter, "createPolicy", "(Lcom/quarn/broker/isr/ISRPolicy;)V", false},
    {JavaClass::ISRAdapter, "policyExists", "(Lcom/quarn/broker/isr/ISRPolicy;)Z", false},
    {JavaClass::ISRAdapter, "getPolicy", "(Lcom/quarn/broker/isr/ISRPolicy;)V", false},
    {JavaClass::ISRAdapter, "getPoliciesWithoutDoc", "(Ljava/lang/String;)[Lcom/quarn/broker/isr/ISRPolicy;",
     false},
    {JavaClass::ISRAdapter, "deletePolicy", "(Lcom/quarn/broker/isr/ISRPolicy;)V", false},
    {JavaClass::ISRAdapter, "updatePolicy", "(Lcom/quarn/broker/isr/ISRPolicy;)V", false},
    {JavaClass::ISRAdapter, "setRepositoryDetails",
     "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;ZLjava/lang/String;Ljava/lang/String;I)V",
     false},
    {JavaClass::ISRAdapter, "getPolicyNames", "(Ljava/lang/String;)Ljava/lang/String;", false},
    {JavaClass::ISRAdapter, "getServicesWithoutDoc", "()[Lcom/quarn/broker/isr/ISRService;", false},
    {JavaClass::ISRAdapter, "getService", "(Ljava/lang/String;)Lcom/quarn/broker/isr/ISRService;", false},
    {JavaClass::ISRAdapter, "deleteService", "(Ljava/lang/String;)V", false},
    {JavaClass::ISRAdapter, "serviceExists", "(Lcom/quarn/broker/isr/ISRService;)Z", false},
    {JavaClass::ISRAdapter, "createService", "(Lcom/quarn/broker/isr/ISRService;)V", false},
    {JavaClass::ISRAdapter, "createBTD", "(Lcom/quarn/broker/isr/BTDDocument;)V", false},
    {JavaClass::ISRAdapter, "updateBTD", "(Lcom/quarn/broker/isr/BTDDocument;)V", false},
    {JavaClass::ISRAdapter, "deleteBTD", "(Ljava/lang/String;)V", false},
    {JavaClass::ISRAdapter, "getBTD", "(Lcom/quarn/broker/isr/BTDDocument;)V", false},
    {JavaClass::ISRAdapter, "getBTDs", "()[Lcom/quarn/broker/isr/BTDDocument;", false},
    {JavaClass::ISRAdapter, "btdExists", "(Ljava/lang/String;)Z", false},
    {JavaClass::ISRPolicy, "<init>", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", false},
    {JavaClass::ISRPolicy, "getName", kString, false},
    {JavaClass::ISRPolicy, "getUri", kString, false},
    {JavaClass::ISRPolicy, "getDocument", kString, false},
    {JavaClass::ISRPolicy, "validateContent", "()V", false},
    {JavaClass::BTDDocument, "<init>", "(Ljava/lang/String;Ljava/lang/String;)V", false},
    {JavaClass::BTDDocument, "getName", kString, false},
    {JavaClass::BTDDocument, "getUri", kString, false},
    {JavaClass::BTDDocument, "getContent", kString, false},
    {JavaClass::ISRService, "<init>", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", false},
    {JavaClass::ISRService, "<init>", "(Ljava/lang/String;Ljava/lang/String;)V", false},
    {JavaClass::ISRService, "getUri", kString, false},
    {JavaClass::ISRService, "getDocument", kString, false},
    {JavaClass::ISRService, "getName", kString, false},
    {JavaClass::ISRService, "getNamespace", kString, false},
    {JavaClass::ISRMigration, "getInstance", "()Lcom/quarn/broker/isr/migration/ISRMigration;", true},
    {JavaClass::ISRMigration, "migrateISR", "()Z", false},
    {JavaClass::RzException, "getFileName", kString, false},
    {JavaClass::RzException, "getLineNumber", "()I", false},
    {JavaClass::RzException, "getMethodName", kString, false},
    {JavaClass::RzException, "getNativeMessageNumber", "()J", false},
    {JavaClass::RzException, "getTraceText", kString, false},
    {JavaClass::RzException, "getInserts", "()[Ljava/lang/Object;", false},
    {JavaClass::RzException, "getNestedExceptions", "()[Lcom/quarn/broker/plugin/RzException;", false},
    {JavaClass::RzException, "getNativeExceptionHandle", "()J", false},
    {JavaClass::RzException, "toLogString", "(Ljava/lang/Object;)Ljava/lang/String;", false},
    {JavaClass::RzException, "isInternal", "()Z", false},
    {JavaClass::RzException, "getMessageSource", kString, false},
    {JavaClass::RzException, "getMessageKey", kString, false},
    {JavaClass::RzException, "getClassName", kString, false},
    {JavaClass::Object, "toString", kString, false},
    {JavaClass::MessageFlowProxy, "stopMessageFlow",
     "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", true},
};

}  // namespace

// The argument must be a real class: Count is the length of the array, not an index into it, and
// the value is not checked. The returned text is a literal, so the caller never frees it and may
// keep the pointer.
const char* javaClassPath(JavaClass javaClass) noexcept {
    return kClassPaths[static_cast<std::size_t>(javaClass)];
}

// The row is found by position alone, which also keeps overloads apart: ISRService_init3 is 29 and
// ISRService_init2 is 30, two rows that share the name "<init>" and differ only in signature.
// Inserting a method in one list but not at the same place in the other would shift the later
// lookups to wrong rows. Count is not a valid argument. The reference points into the constant
// table and stays valid.
const JavaMethodEntry& javaMethodEntry(JavaMethod method) noexcept {
    return kMethods[static_cast<std::size_t>(method)];
}

}  // namespace zel
