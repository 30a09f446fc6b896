// A host of the integration registry adapter on its JVM-backed registry, using only what the
// installed package provides: it loads a JVM library and starts a JVM in its own process with the
// registry's Java classes on the class path (the package's launcher, ZelJvmLauncher.hpp), as a
// broker does before its first request; then it obtains the process-wide adapter, which finds
// that JVM by itself, creates and reads a business transaction definition (BTD), and makes one
// call fail on purpose to show how a Java-side failure arrives: as a native exception carrying
// the Java side's own message number.
//   jvm-host [registry.jar] [jvm library or Java home]
#include <cstdio>
#include <iostream>
#include <string>

#include "ZelCommonStartParameters.hpp"
#include "ZelException.hpp"
#include "ZelISRAdapter.hpp"
#include "ZelJvmLauncher.hpp"
#include "ZelMessageNumbers.hpp"

#ifndef JVM_HOST_REFERENCE_JAR
#define JVM_HOST_REFERENCE_JAR ""
#endif

namespace {

std::string hex(std::uint32_t number) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(number));
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string jar = argc > 1 ? argv[1] : JVM_HOST_REFERENCE_JAR;
    const std::string jvm = argc > 2 ? argv[2] : "";  // empty: JAVA_HOME, else the package's JDK

    // The JVM first: the adapter never starts one. -Xcheck:jni makes the JVM check every JNI call.
    const ZelStartedJvm started = zelStartJvm(jar, {"-Xcheck:jni"}, {}, jvm);
    if (started.vm == nullptr) {
        std::cerr << "jvm-host: " << started.error << "\n";
        return 2;
    }
    std::cout << "JVM library: " << started.library << "\n";

    // Any container kind but 1 chooses the JVM-backed registry, once per process.
    ZelCommonStartParameters::commonStartParameters().setBrokerName(L"broker1");
    ZelCommonStartParameters::containerInfo().setContainerKind(2);

    int status = 1;
    ZelISRAdapter* adapter = nullptr;
    try {
        // The first request builds the adapter: it looks up the Java classes and methods once and
        // obtains the Java adapter instance. Operations may then run on any thread.
        adapter = ZelISRAdapter::isrAdapter();

        ZelWstring uri;
        adapter->createBTD(L"orders", L"<btd name='orders'/>", uri);
        ZelWstring content;
        adapter->getBTD(L"orders", content, uri);
        std::cout << "BTD orders: " << content.toUtf8() << " at " << uri.toUtf8() << "\n";
        adapter->deleteBTD(L"orders");

        // A Java exception becomes a native one. The reference registry reports a missing BTD
        // with a com.quarn.broker.plugin.RzRecoverableException, which arrives as a
        // ZelRecoverableException with the Java side's own message number and inserts; any other
        // Java exception would be ZelMessageNumbers::iCallFailure (iFatalCallFailure for an Error).
        try {
            adapter->getBTD(L"orders", content, uri);
            std::cout << "getBTD of a deleted BTD succeeded\n";
        } catch (const ZelRecoverableException& e) {
            const std::uint32_t number = e.details().messageNumber();
            std::cout << "getBTD of a deleted BTD raised message " << hex(number)
                      << (number == ZelMessageNumbers::iCallFailure ? " (a call failure)"
                                                                    : " (the Java side's)")
                      << " in " << e.details().functionName() << ": " << e.what() << "\n";
            status = 0;
        }
    } catch (const ZelException& e) {
        // Construction fails, for instance, when a class of the Java side cannot be found.
        std::cerr << "jvm-host: " << e.what() << "\n";
        status = 2;
    }

    // The host owns the adapter: deleting it releases the Java adapter instance.
    delete adapter;
    return status;
}
