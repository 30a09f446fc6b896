// ZelJNI: finds a catalogue's classes and methods through the ISR class loader, and holds the
// bridge's process-wide settings.
#pragma once

#include <jni.h>

#include <cstdint>
#include <exception>
#include <string>

#include "ZelPlatformExport.hpp"

class ZEL_PLATFORM_API ZelJNI {
public:
    // One method to look up. A record whose iMethod is null ends a method table.
    struct MethodInfo {
        jmethodID* iMethod;
        std::int32_t iStatic;  // 1 for a static method, else 0
        const char* iName;
        const char* iSignature;
    };
    // One class to look up. A record whose iClass is null ends the class table.
    struct ClassInfo {
        jclass* iClass;
        const char* iName;  // JNI path, "com/quarn/broker/isr/ISRAdapter"
        MethodInfo* iMethods;
        // Reserved by the table layout that catalogues are built against; always zero. They stay,
        // unused, so that the record keeps its size and member offsets.
        void* iReserved1;
        void* iReserved2;
        std::int32_t iReserved3;
    };

    // A class, method or field that could not be found.
    class ZEL_PLATFORM_API Failure : public std::exception {
    public:
        enum Kind : std::int32_t { Class = 0, Method = 1, Field = 2 };
        Failure(std::int32_t kind, std::string className, std::string memberName);
        const char* what() const noexcept override;

        std::int32_t iKind;
        std::string iClassName;
        std::string iMemberName;

    private:
        std::string iWhat;
    };

    // Fills every class reference (a global reference, valid on every thread for the life of the
    // process) and method identifier of the table. Classes are loaded through the ISR class
    // loader, else the system class loader, so the lookup works from any native thread. Entries
    // that can be found are filled even when others cannot; the first lookup failure is then
    // raised as a Failure. No Java exception is left pending.
    static void findClassesAndMethodsUsingISRClassLoader(ClassInfo* table, JNIEnv* env);

    // Names the class loader that finds the ISR classes (null: the system class loader).
    static void setISRClassLoader(JNIEnv* env, jobject classLoader);

    // Verbose: catalogues confirm a successful lookup on standard output. Off by default.
    static void setVerbose(bool on) noexcept;
    static bool verbose() noexcept;

    // Add-context: a raised known Java exception also carries, nested, the ordinary call failure
    // of the same call (message number, label and the Java exception's class and message).
    // On by default.
    static void setAddContext(bool on) noexcept;
    static bool addContext() noexcept;

    // Global references, counted: the bridge and the registry make and release every global
    // reference of theirs through these two, so that liveGlobalRefs() tells how many are alive
    // in the process. Same as NewGlobalRef and DeleteGlobalRef otherwise: a null reference gives
    // null (or is ignored) and changes no count.
    static jobject newGlobalRef(JNIEnv* env, jobject object) noexcept;
    static void deleteGlobalRef(JNIEnv* env, jobject globalRef) noexcept;
    // deleteGlobalRef with the calling thread's environment (attaching the thread if need be); a
    // thread that cannot reach the JVM leaves the reference to the JVM.
    static void releaseGlobalRef(jobject globalRef) noexcept;
    static std::int64_t liveGlobalRefs() noexcept;
};
