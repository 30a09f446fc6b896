// A host built against the installed package (or with the project as a subproject): it links
// ZelISR::zelisr (or the pkg-config line of zelisr) and uses the in-memory registry through the
// adapter interface. Given the reference registry jar as its argument, it then starts a JVM in its
// own process with that jar on the class path, as a broker does, and uses the JVM-backed registry:
// that needs jni.h, the JVM's link line and the jar as the package installs them.
#include <jni.h>

#include <iostream>
#include <string>

#include "ZelCommonStartParameters.hpp"
#include "ZelException.hpp"
#include "ZelISRAdapter.hpp"

namespace {

int useJvmBackedRegistry(const char* jar) {
    std::string classPath = std::string("-Djava.class.path=") + jar;
    JavaVMOption options[1];
    options[0].optionString = classPath.data();
    options[0].extraInfo = nullptr;
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = 1;
    args.options = options;
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    void* env = nullptr;
    if (JNI_CreateJavaVM(&vm, &env, &args) != JNI_OK) {
        std::cout << "jvm: could not start\n";
        return 1;
    }
    ZelCommonStartParameters::containerInfo().setContainerKind(2);
    try {
        ZelISRAdapter* adapter = ZelISRAdapter::isrAdapter();
        ZelWstring uri;
        adapter->createBTD(L"orders", L"<btd>jvm</btd>", uri);
        ZelWstring content;
        adapter->getBTD(L"orders", content, uri);
        std::cout << "jvm: " << content.toUtf8() << " at " << uri.toUtf8() << "\n";
        delete adapter;
    } catch (const ZelException& e) {
        std::cout << "jvm: raised: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    ZelCommonStartParameters::containerInfo().setContainerKind(1);
    ZelISRAdapter* adapter = ZelISRAdapter::isrAdapter();
    ZelWstring uri;
    adapter->createBTD(L"orders", L"<btd/>", uri);
    std::cout << "uri: " << uri.toUtf8() << "\n";
    try {
        ZelWstring content;
        adapter->getBTD(L"missing", content, uri);
    } catch (const ZelException& e) {
        std::cout << "raised: " << e.what() << "\n";
    }
    delete adapter;
    return argc > 1 ? useJvmBackedRegistry(argv[1]) : 0;
}
