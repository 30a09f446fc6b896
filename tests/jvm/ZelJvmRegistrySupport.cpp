/*
 * Builds Java strings, Booleans and throwables through JNI for Script's rules and deletes the
 * local references made on the way. The two return functions share one path: box the value, hand
 * it to Script, delete the reference. A new throwable goes to the caller, who must delete it.
 */
#include "ZelJvmRegistrySupport.hpp"

#include <stdexcept>

#include "ZelCommonStartParameters.hpp"
#include "ZelISRAdapter.hpp"
#include "jni/ZelJNI.hpp"

namespace zeljvm {

namespace {

// Takes over the local reference: the caller must not use value afterwards. Null still reaches
// Script but is not deleted.
void returnObject(const std::string& key, jobject value) {
    JNIEnv* env = zelTestEnv();
    ZelScript::returnValue(key, value);
    if (value != nullptr) env->DeleteLocalRef(value);
}

}  // namespace

std::vector<std::optional<std::string>> optionals(const std::vector<std::string>& texts) {
    return std::vector<std::optional<std::string>>(texts.begin(), texts.end());
}

jobject newThrowable(JNIEnv* env, const char* javaClass, const std::string& message, jobject cause) {
    jclass type = zelFindClass(env, javaClass);
    jstring text = zelJavaString(env, message);
    jobject thrown =
        cause == nullptr
            ? env->NewObject(type, env->GetMethodID(type, "<init>", "(Ljava/lang/String;)V"), text)
            : env->NewObject(type,
                             env->GetMethodID(type, "<init>", "(Ljava/lang/String;Ljava/lang/Throwable;)V"),
                             text, cause);
    zelNoJavaException(env, std::string("new ") + javaClass);
    env->DeleteLocalRef(text);
    env->DeleteLocalRef(type);
    return thrown;
}

void returnBoolean(const std::string& key, bool value) {
    returnObject(key, zelBoxBoolean(zelTestEnv(), value));
}

void returnString(const std::string& key, const std::string& value) {
    returnObject(key, zelJavaString(zelTestEnv(), value));
}

}  // namespace zeljvm
