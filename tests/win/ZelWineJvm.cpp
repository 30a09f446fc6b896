// A jvm.dll for the JVM-free tests under Wine: the same three exports as the real one, and a
// process in which no JVM exists and none can be created. zelplatform.dll imports jvm.dll at
// load time (as its Linux build needs libjvm.so), so a test program needs some jvm.dll to start;
// this one is never installed and is found only through the test runner's WINEPATH.
#define _JNI_IMPLEMENTATION_
#include <jni.h>

extern "C" {

JNIEXPORT jint JNICALL JNI_GetDefaultJavaVMInitArgs(void*) { return JNI_ERR; }

JNIEXPORT jint JNICALL JNI_CreateJavaVM(JavaVM** vm, void** env, void*) {
    if (vm != nullptr) *vm = nullptr;
    if (env != nullptr) *env = nullptr;
    return JNI_ERR;
}

JNIEXPORT jint JNICALL JNI_GetCreatedJavaVMs(JavaVM**, jsize, jsize* count) {
    if (count != nullptr) *count = 0;
    return JNI_OK;
}

}  // extern "C"
