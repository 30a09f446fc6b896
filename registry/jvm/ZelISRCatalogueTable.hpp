// ZelISRCatalogueTable: the contract with the Java side, written once. ZEL_JAVA_CLASSES lists the
// catalogue's nine classes in lookup order with their JNI paths, ZEL_JAVA_METHODS its 52 methods
// in lookup order (each class's methods together, the classes in the same order) with their JNI
// signatures and kinds. The identifiers (JavaClass, JavaMethod: compile-time constants that index
// the catalogue's arrays), the table that the catalogue builds its lookup from
// (ZelISRAdapterJniManager) and the names and signatures that the tests take all come from these
// two lists. Plain constant data, needing neither a JVM nor the rest of the library; the static
// assertions at the end hold the lists to their order, and each identifier to its path or
// signature.
//
// To read the table: javaClassPath(c) and javaClassName(c) for each JavaClass c below
// kJavaClassCount; javaMethodEntry(m) for each JavaMethod m below kJavaMethodCount, with the
// method's owner class, Java name ("<init>" for a constructor), JNI signature and kind.
#pragma once

#include <cstddef>

// CLASS(identifier, JNI path): the identifier is the class's simple name, the last part of its path.
#define ZEL_JAVA_CLASSES(CLASS)                                                     \
    CLASS(ISRAdapter, "com/quarn/broker/isr/ISRAdapter")                            \
    CLASS(ISRPolicy, "com/quarn/broker/isr/ISRPolicy")                              \
    CLASS(BTDDocument, "com/quarn/broker/isr/BTDDocument")                          \
    CLASS(ISRService, "com/quarn/broker/isr/ISRService")                            \
    CLASS(ISRMigration, "com/quarn/broker/isr/migration/ISRMigration")              \
    CLASS(RzException, "com/quarn/broker/plugin/RzException")                       \
    CLASS(RzRecoverableException, "com/quarn/broker/plugin/RzRecoverableException") \
    CLASS(Object, "java/lang/Object")                                               \
    CLASS(MessageFlowProxy, "com/quarn/broker/config/proxy/MessageFlowProxy")

// METHOD(class, name, JNI signature, Static or Instance): the method of that Java name, identified
// as class_name. NEW(class, role, JNI signature): a constructor ("<init>", looked up as an instance
// method), identified as class_role; the role is "init", or for a class with two constructors
// "init" followed by the constructor's number of String parameters.
#define ZEL_JAVA_METHODS(METHOD, NEW)                                                                      \
    METHOD(ISRAdapter, getInstance, "()Lcom/quarn/broker/isr/ISRAdapter;", Static)                         \
    METHOD(ISRAdapter, createPolicy, "(Lcom/quarn/broker/isr/ISRPolicy;)V", Instance)                      \
    METHOD(ISRAdapter, policyExists, "(Lcom/quarn/broker/isr/ISRPolicy;)Z", Instance)                      \
    METHOD(ISRAdapter, getPolicy, "(Lcom/quarn/broker/isr/ISRPolicy;)V", Instance)                         \
    METHOD(ISRAdapter, getPoliciesWithoutDoc, "(Ljava/lang/String;)[Lcom/quarn/broker/isr/ISRPolicy;",     \
           Instance)                                                                                       \
    METHOD(ISRAdapter, deletePolicy, "(Lcom/quarn/broker/isr/ISRPolicy;)V", Instance)                      \
    METHOD(ISRAdapter, updatePolicy, "(Lcom/quarn/broker/isr/ISRPolicy;)V", Instance)                      \
    METHOD(                                                                                                \
        ISRAdapter, setRepositoryDetails,                                                                  \
        "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;ZLjava/lang/String;Ljava/lang/String;I)V", \
        Instance)                                                                                          \
    METHOD(ISRAdapter, getPolicyNames, "(Ljava/lang/String;)Ljava/lang/String;", Instance)                 \
    METHOD(ISRAdapter, getServicesWithoutDoc, "()[Lcom/quarn/broker/isr/ISRService;", Instance)            \
    METHOD(ISRAdapter, getService, "(Ljava/lang/String;)Lcom/quarn/broker/isr/ISRService;", Instance)      \
    METHOD(ISRAdapter, deleteService, "(Ljava/lang/String;)V", Instance)                                   \
    METHOD(ISRAdapter, serviceExists, "(Lcom/quarn/broker/isr/ISRService;)Z", Instance)                    \
    METHOD(ISRAdapter, createService, "(Lcom/quarn/broker/isr/ISRService;)V", Instance)                    \
    METHOD(ISRAdapter, createBTD, "(Lcom/quarn/broker/isr/BTDDocument;)V", Instance)                       \
    METHOD(ISRAdapter, updateBTD, "(Lcom/quarn/broker/isr/BTDDocument;)V", Instance)                       \
    METHOD(ISRAdapter, deleteBTD, "(Ljava/lang/String;)V", Instance)                                       \
    METHOD(ISRAdapter, getBTD, "(Lcom/quarn/broker/isr/BTDDocument;)V", Instance)                          \
    METHOD(ISRAdapter, getBTDs, "()[Lcom/quarn/broker/isr/BTDDocument;", Instance)                         \
    METHOD(ISRAdapter, btdExists, "(Ljava/lang/String;)Z", Instance)                                       \
    NEW(ISRPolicy, init, "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V")                      \
    METHOD(ISRPolicy, getName, "()Ljava/lang/String;", Instance)                                           \
    METHOD(ISRPolicy, getUri, "()Ljava/lang/String;", Instance)                                            \
    METHOD(ISRPolicy, getDocument, "()Ljava/lang/String;", Instance)                                       \
    METHOD(ISRPolicy, validateContent, "()V", Instance)                                                    \
    NEW(BTDDocument, init, "(Ljava/lang/String;Ljava/lang/String;)V")                                      \
    METHOD(BTDDocument, getName, "()Ljava/lang/String;", Instance)                                         \
    METHOD(BTDDocument, getUri, "()Ljava/lang/String;", Instance)                                          \
    METHOD(BTDDocument, getContent, "()Ljava/lang/String;", Instance)                                      \
    NEW(ISRService, init3, "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V")                    \
    NEW(ISRService, init2, "(Ljava/lang/String;Ljava/lang/String;)V")                                      \
    METHOD(ISRService, getUri, "()Ljava/lang/String;", Instance)                                           \
    METHOD(ISRService, getDocument, "()Ljava/lang/String;", Instance)                                      \
    METHOD(ISRService, getName, "()Ljava/lang/String;", Instance)                                          \
    METHOD(ISRService, getNamespace, "()Ljava/lang/String;", Instance)                                     \
    METHOD(ISRMigration, getInstance, "()Lcom/quarn/broker/isr/migration/ISRMigration;", Static)           \
    METHOD(ISRMigration, migrateISR, "()Z", Instance)                                                      \
    METHOD(RzException, getFileName, "()Ljava/lang/String;", Instance)                                     \
    METHOD(RzException, getLineNumber, "()I", Instance)                                                    \
    METHOD(RzException, getMethodName, "()Ljava/lang/String;", Instance)                                   \
    METHOD(RzException, getNativeMessageNumber, "()J", Instance)                                           \
    METHOD(RzException, getTraceText, "()Ljava/lang/String;", Instance)                                    \
    METHOD(RzException, getInserts, "()[Ljava/lang/Object;", Instance)                                     \
    METHOD(RzException, getNestedExceptions, "()[Lcom/quarn/broker/plugin/RzException;", Instance)         \
    METHOD(RzException, getNativeExceptionHandle, "()J", Instance)                                         \
    METHOD(RzException, toLogString, "(Ljava/lang/Object;)Ljava/lang/String;", Instance)                   \
    METHOD(RzException, isInternal, "()Z", Instance)                                                       \
    METHOD(RzException, getMessageSource, "()Ljava/lang/String;", Instance)                                \
    METHOD(RzException, getMessageKey, "()Ljava/lang/String;", Instance)                                   \
    METHOD(RzException, getClassName, "()Ljava/lang/String;", Instance)                                    \
    METHOD(Object, toString, "()Ljava/lang/String;", Instance)                                             \
    METHOD(MessageFlowProxy, stopMessageFlow,                                                              \
           "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", Static)

namespace zel {

// clang-format off
// The classes, in lookup order.
enum class JavaClass : int {
#define ZEL_JAVA_CLASS_ID(id, path) id,
    ZEL_JAVA_CLASSES(ZEL_JAVA_CLASS_ID)
#undef ZEL_JAVA_CLASS_ID
    Count
};

// The methods, in lookup order, named after their class and method (constructors: their role).
enum class JavaMethod : int {
#define ZEL_JAVA_METHOD_ID(owner, name, signature, kind) owner##_##name,
#define ZEL_JAVA_NEW_ID(owner, role, signature) owner##_##role,
    ZEL_JAVA_METHODS(ZEL_JAVA_METHOD_ID, ZEL_JAVA_NEW_ID)
#undef ZEL_JAVA_METHOD_ID
#undef ZEL_JAVA_NEW_ID
    Count
};
// clang-format on

constexpr std::size_t kJavaClassCount = static_cast<std::size_t>(JavaClass::Count);
constexpr std::size_t kJavaMethodCount = static_cast<std::size_t>(JavaMethod::Count);

// The lookup data of a method: its class, Java name, JNI signature and kind.
struct JavaMethodEntry {
    JavaClass owner;
    const char* name;
    const char* signature;
    bool isStatic;
};

namespace table {

// The kinds that ZEL_JAVA_METHODS names.
constexpr bool Static = true;
constexpr bool Instance = false;

constexpr const char* kClassPaths[kJavaClassCount] = {
#define ZEL_JAVA_CLASS_PATH(id, path) path,
    ZEL_JAVA_CLASSES(ZEL_JAVA_CLASS_PATH)
#undef ZEL_JAVA_CLASS_PATH
};

constexpr const char* kClassNames[kJavaClassCount] = {
#define ZEL_JAVA_CLASS_NAME(id, path) #id,
    ZEL_JAVA_CLASSES(ZEL_JAVA_CLASS_NAME)
#undef ZEL_JAVA_CLASS_NAME
};

constexpr JavaMethodEntry kMethods[kJavaMethodCount] = {
#define ZEL_JAVA_METHOD_ENTRY(owner, name, signature, kind) {JavaClass::owner, #name, signature, kind},
#define ZEL_JAVA_NEW_ENTRY(owner, role, signature) {JavaClass::owner, "<init>", signature, Instance},
    ZEL_JAVA_METHODS(ZEL_JAVA_METHOD_ENTRY, ZEL_JAVA_NEW_ENTRY)
#undef ZEL_JAVA_METHOD_ENTRY
#undef ZEL_JAVA_NEW_ENTRY
};

// ---- the checks of the lists, at compile time ----

// True when text begins with prefix.
constexpr bool startsWith(const char* text, const char* prefix) noexcept {
    for (; *prefix != '\0'; ++text, ++prefix) {
        if (*text != *prefix) return false;
    }
    return true;
}

// True when name is the last part of path, the part after its last '/'.
constexpr bool namesClass(const char* path, const char* name) noexcept {
    const char* last = path;
    for (const char* at = path; *at != '\0'; ++at) {
        if (*at == '/') last = at + 1;
    }
    return startsWith(last, name) && startsWith(name, last);
}

// The number of String parameters of a JNI method signature.
constexpr int stringParameters(const char* signature) noexcept {
    constexpr char kString[] = "Ljava/lang/String;";
    int count = 0;
    for (const char* at = signature; *at != '\0' && *at != ')'; ++at) {
        if (startsWith(at, kString)) {
            ++count;
            at += sizeof kString - 2;
        }
    }
    return count;
}

// True when a constructor's role is "init", or "init" and the digit of its number of String
// parameters.
constexpr bool namesConstructor(const char* role, const char* signature) noexcept {
    if (!startsWith(role, "init")) return false;
    const char* digit = role + 4;
    return *digit == '\0' || (digit[1] == '\0' && *digit - '0' == stringParameters(signature));
}

// True when each class's methods stand together and the classes follow their lookup order: the
// lookup, which takes the classes in order and each class's methods in table order, then looks
// the methods up in the order of the table, which is the order of JavaMethod.
constexpr bool grouped(const JavaMethodEntry* entries, std::size_t count) noexcept {
    for (std::size_t i = 1; i < count; ++i) {
        if (entries[i].owner < entries[i - 1].owner) return false;
    }
    return true;
}

#define ZEL_JAVA_CLASS_CHECK(id, path) \
    static_assert(namesClass(path, #id), "the class " #id " is not named as the last part of its path");
ZEL_JAVA_CLASSES(ZEL_JAVA_CLASS_CHECK)
#undef ZEL_JAVA_CLASS_CHECK

#define ZEL_JAVA_METHOD_CHECK(owner, name, signature, kind)
#define ZEL_JAVA_NEW_CHECK(owner, role, signature)    \
    static_assert(namesConstructor(#role, signature), \
                  "the role " #owner "_" #role " does not fit its signature");
ZEL_JAVA_METHODS(ZEL_JAVA_METHOD_CHECK, ZEL_JAVA_NEW_CHECK)
#undef ZEL_JAVA_METHOD_CHECK
#undef ZEL_JAVA_NEW_CHECK

static_assert(
    grouped(kMethods, kJavaMethodCount),
    "ZEL_JAVA_METHODS: each class's methods together, the classes in the order of ZEL_JAVA_CLASSES");
static_assert(kJavaClassCount == 9 && kJavaMethodCount == 52, "the catalogue has 9 classes and 52 methods");

}  // namespace table

// JNI path of a class ("com/quarn/broker/isr/ISRAdapter"), its simple name ("ISRAdapter") and the
// lookup data of a method.
constexpr const char* javaClassPath(JavaClass javaClass) noexcept {
    return table::kClassPaths[static_cast<std::size_t>(javaClass)];
}
constexpr const char* javaClassName(JavaClass javaClass) noexcept {
    return table::kClassNames[static_cast<std::size_t>(javaClass)];
}
constexpr const JavaMethodEntry& javaMethodEntry(JavaMethod method) noexcept {
    return table::kMethods[static_cast<std::size_t>(method)];
}

}  // namespace zel
