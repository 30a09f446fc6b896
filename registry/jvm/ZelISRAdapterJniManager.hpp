// ZelISRAdapterJniManager: the catalogue of the Java side. One process-wide object holding a
// class reference for each of the nine Java classes and a method identifier for each of the
// methods the registry may call (ZelISRCatalogueTable), all resolved once, when the catalogue is
// created. It is also the JNI manager of the bridge: it converts strings, and recognises and reads
// the registry's known Java exceptions (instances of RzRecoverableException).
#pragma once

#include <jni.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "ZelMutex.hpp"
#include "ZelWstring.hpp"
#include "jni/ZelJniManager.hpp"
#include "jni/ZelJniScope.hpp"
#include "jvm/ZelISRCatalogueTable.hpp"

class ZelJniReturn;

namespace zel {

// The capacity of every local frame that the registry pushes: an operation's (JavaCall), the
// adapter's destruction and the reading of a known exception.
constexpr jint kFrameCapacity = 10;

}  // namespace zel

class ZelISRAdapterJniManager : public ZelJniManager {
public:
    // The catalogue, created (and its lookup run) on the first call from any thread. Every Java
    // call asks for it (a listing twice per element): once it exists, the answer is inline.
    static ZelISRAdapterJniManager* isrAdapterJniManager() {
        ZelISRAdapterJniManager* catalogue = iISRAdapterJniManager.load(std::memory_order_acquire);
        return catalogue != nullptr ? catalogue : firstUse();
    }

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
    static ZelISRAdapterJniManager* firstUse();

    // Global references, filled by the bridge's lookup through their slots.
    zel::GlobalRef<jclass> iClasses[zel::kJavaClassCount];
    jmethodID iMethods[zel::kJavaMethodCount] = {};
    // Per method, whether its class reference is filled; set once the lookup is over.
    bool iOwnerFilled[zel::kJavaMethodCount] = {};

    static std::atomic<ZelISRAdapterJniManager*> iISRAdapterJniManager;
    static ZelMutex iISRAdapterJniManagerMutex;
};
