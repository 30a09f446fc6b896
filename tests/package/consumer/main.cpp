// A host built against the installed package (or with the project as a subproject): it links
// ZelISR::zelisr and ZelISR::jvmlauncher (or the pkg-config lines of zelisr and
// zelisr-jvmlauncher) and uses the in-memory registry through the adapter interface. Given the
// reference registry jar as its argument, it then loads the JVM library and starts a JVM in its
// own process with that jar on the class path (the installed launcher, zelStartJvm: JAVA_HOME,
// else the JDK of the package's build), as a broker does, and uses the JVM-backed registry, which
// finds that JVM by itself: that needs jni.h, the launcher and the jar as the package installs
// them, and no JVM on the link line.
#include <iostream>
#include <string>

#include "ZelCommonStartParameters.hpp"
#include "ZelException.hpp"
#include "ZelISRAdapter.hpp"
#include "ZelJvmLauncher.hpp"

namespace {

int useJvmBackedRegistry(const char* jar) {
    const ZelStartedJvm started = zelStartJvm(jar, {});
    if (started.vm == nullptr) {
        std::cout << "jvm: could not start: " << started.error << "\n";
        return 1;
    }
    std::cout << "jvm library: " << started.library << "\n";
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
