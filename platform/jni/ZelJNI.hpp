// ZelJNI: finds a catalogue's classes and methods through the ISR class loader, counts the
// bridge's global references, and holds the bridge's process-wide settings. One class, defined by
// job: the lookup in ZelJniClassLookup.cpp, the counted global references in
// ZelJniGlobalRefs.cpp, the settings in ZelJniSettings.cpp.
#pragma once

#include <jni.h>

#include <cstdint>
#include <exception>
#include <string>

#include "ZelPlatformExport.hpp"

/// \file
/// Class and method lookup, global references and the bridge's settings.

/// Finds a catalogue's classes and methods through the ISR class loader, counts global
/// references, and holds the bridge's process-wide settings. Thread-safe.
class ZEL_PLATFORM_API ZelJNI {
public:
    /// One method to look up. A record whose iMethod is null ends a method table.
    struct MethodInfo {
        jmethodID* iMethod;      ///< where the identifier goes
        std::int32_t iStatic;    ///< 1 for a static method, else 0
        const char* iName;       ///< the method's name ("<init>" for a constructor)
        const char* iSignature;  ///< its JNI signature
    };
    /// One class to look up. A record whose iClass is null ends the class table.
    struct ClassInfo {
        jclass* iClass;        ///< where the global reference goes
        const char* iName;     ///< JNI path, "com/quarn/broker/isr/ISRAdapter"
        MethodInfo* iMethods;  ///< its methods, or null
        // Reserved by the table layout that catalogues are built against; always zero. They stay,
        // unused, so that the record keeps its size and member offsets.
        void* iReserved1;         ///< reserved, zero
        void* iReserved2;         ///< reserved, zero
        std::int32_t iReserved3;  ///< reserved, zero
    };

    /// A class, method or field that could not be found.
    class ZEL_PLATFORM_API Failure : public std::exception {
    public:
        /// What was not found.
        enum Kind : std::int32_t {
            Class = 0,   ///< a class
            Method = 1,  ///< a method
            Field = 2    ///< a field
        };
        /// \param[in] kind a Kind.
        /// \param[in] className the class's JNI path.
        /// \param[in] memberName the member's name; empty for a class.
        Failure(std::int32_t kind, std::string className, std::string memberName);
        /// \return a one-line description.
        const char* what() const noexcept override;

        std::int32_t iKind;       ///< a Kind
        std::string iClassName;   ///< the class's JNI path
        std::string iMemberName;  ///< the member's name; empty for a class

    private:
        std::string iWhat;
    };

    /// Fills every class reference (a global reference, valid on every thread for the life of
    /// the process) and method identifier of the table. Classes are loaded through the ISR class
    /// loader, else the system class loader, so the lookup works from any native thread. Entries
    /// that can be found are filled even when others cannot. No Java exception is left pending.
    /// \param[in,out] table the class records, ended by an all-zero record.
    /// \param[in] env the calling thread's environment; null: taken through ZelJVM::Environment.
    /// \throws Failure the first lookup failure, once the table is filled as far as it can be.
    static void findClassesAndMethodsUsingISRClassLoader(ClassInfo* table, JNIEnv* env);

    /// Names the class loader that finds the ISR classes; set it before the first adapter.
    /// \param[in] env the calling thread's environment.
    /// \param[in] classLoader a `java.lang.ClassLoader` (a global reference is kept); null: the
    ///        system class loader.
    static void setISRClassLoader(JNIEnv* env, jobject classLoader);

    /// Verbose: catalogues confirm a successful lookup on standard output, and failed lookups are
    /// described on the JVM's error stream. Off by default.
    /// \param[in] on the setting.
    static void setVerbose(bool on) noexcept;
    /// \return the verbose setting.
    static bool verbose() noexcept;

    /// Add-context: a raised known Java exception also carries, nested, the ordinary call failure
    /// of the same call (ZelMessageNumbers::iCallFailure, the label and the Java exception's class
    /// and message). On by default.
    /// \param[in] on the setting.
    static void setAddContext(bool on) noexcept;
    /// \return the add-context setting.
    static bool addContext() noexcept;

    /// Global references, counted: the bridge and the registry make and release every global
    /// reference of theirs through these two, so that liveGlobalRefs() tells how many are alive
    /// in the process. Same as NewGlobalRef and DeleteGlobalRef otherwise: a null reference gives
    /// null (or is ignored) and changes no count.
    /// \param[in] env the calling thread's environment.
    /// \param[in] object the object.
    /// \return the new global reference; null when object is null or the JVM cannot make one.
    static jobject newGlobalRef(JNIEnv* env, jobject object) noexcept;
    /// Deletes a global reference made by newGlobalRef().
    /// \param[in] env the calling thread's environment.
    /// \param[in] globalRef the reference, or null.
    static void deleteGlobalRef(JNIEnv* env, jobject globalRef) noexcept;
    /// deleteGlobalRef() with the calling thread's environment: the release of a zel::GlobalRef
    /// that is destroyed, which says what it does on a thread that is not attached to the JVM.
    /// \param[in] globalRef the reference, or null.
    static void releaseGlobalRef(jobject globalRef) noexcept;
    /// \return how many global references made by newGlobalRef() are alive.
    static std::int64_t liveGlobalRefs() noexcept;
};
