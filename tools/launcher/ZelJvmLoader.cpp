/*
 * Finds and loads the JVM library. candidates turns the requested place into an ordered list of
 * files, and zelLoadJvm passes those that exist to loadLibrary until one yields JNI_CreateJavaVM.
 * Each failure adds its reason to a single error text. Nothing here unloads a library, so the
 * function pointer handed back stays usable.
 */
#include "ZelJvmLoader.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#ifndef ZELISR_BUILD_JAVA_HOME
// Lets the file compile when the build does not define the macro.
#define ZELISR_BUILD_JAVA_HOME ""
#endif

namespace {

namespace fs = std::filesystem;

#if defined(_WIN32)
const fs::path kLibraryInHome = fs::path("bin") / "server" / "jvm.dll";
#else
const fs::path kLibraryInHome = fs::path("lib") / "server" / "libjvm.so";
#endif

// Loads one library file and takes its JNI_CreateJavaVM; false with the loader's reason.
bool loadLibrary(const fs::path& file, ZelCreateJavaVM& create, std::string& reason) {
#if defined(_WIN32)
    // The folder of jvm.dll is searched for the DLLs it needs.
    HMODULE library = LoadLibraryExW(file.wstring().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr) {
        reason = "LoadLibrary failed with error " + std::to_string(GetLastError());
        return false;
    }
    FARPROC found = GetProcAddress(library, "JNI_CreateJavaVM");
    create = reinterpret_cast<ZelCreateJavaVM>(reinterpret_cast<void (*)()>(found));
#else
    // RTLD_NOW resolves the library's undefined symbols during this call, so an unresolved one
    // fails here with a reason instead of at some later call.
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr) {
        // dlerror clears its message when read, so it is called once and the pointer kept for the
        // null test and the copy.
        const char* text = dlerror();  // NOLINT(concurrency-mt-unsafe): the JVM starts on one thread
        reason = text != nullptr ? text : "dlopen failed";
        return false;
    }
    create = reinterpret_cast<ZelCreateJavaVM>(dlsym(library, "JNI_CreateJavaVM"));
#endif
    // A file that loads but lacks the function counts as a failure, and zelLoadJvm goes on to the
    // next candidate.
    if (create == nullptr) {
        reason = "it has no JNI_CreateJavaVM";
        return false;
    }
    return true;
}

// The library files that where stands for, in the order they are tried.
std::vector<fs::path> candidates(const std::string& where) {
    std::vector<fs::path> files;
    const auto fromHomeOrFile = [&files](const std::string& place) {
        const fs::path path = fs::u8path(place);
        std::error_code ignored;
        // A path that does not exist is no directory, so it is kept unchanged and later reported
        // under the name the caller gave. An existing directory /opt/jdk becomes
        // /opt/jdk/lib/server/libjvm.so outside Windows.
        files.push_back(fs::is_directory(path, ignored) ? path / kLibraryInHome : path);
    };
    // A named place is the only candidate: if it fails, neither JAVA_HOME nor the build's JDK is
    // tried.
    if (!where.empty()) {
        fromHomeOrFile(where);
        return files;
    }
    // NOLINTNEXTLINE(concurrency-mt-unsafe): read before the JVM, and any thread of its, starts
    const char* javaHome = std::getenv("JAVA_HOME");
    // An empty JAVA_HOME is treated as unset. Its value is always taken as a Java home, never as
    // the library file.
    if (javaHome != nullptr && *javaHome != '\0') files.push_back(fs::u8path(javaHome) / kLibraryInHome);
    const std::string built = zelBuildJavaHome();
    if (!built.empty()) {
        const fs::path file = fs::u8path(built) / kLibraryInHome;
        // Keeps the same file from being tried and reported twice when JAVA_HOME names the build's
        // JDK. The paths are compared as written, so a symbolic link to that JDK still counts as
        // different.
        if (files.empty() || files.front() != file) files.push_back(file);
    }
    return files;
}

}  // namespace

std::string zelBuildJavaHome() {
    return ZELISR_BUILD_JAVA_HOME;
}

ZelLoadedJvm zelLoadJvm(const std::string& where) {
    ZelLoadedJvm loaded;
    const std::vector<fs::path> files = candidates(where);
    if (files.empty()) {
        loaded.error =
            "cannot load the JVM: no JVM named, JAVA_HOME is not set and no JDK was found at build time";
        return loaded;
    }
    std::string tried;
    for (const fs::path& file : files) {
        std::string reason;
        std::error_code ignored;
        // Checked apart from loading to give the same short reason on each platform.
        if (!fs::exists(file, ignored)) {
            reason = "no such file";
        } else if (loadLibrary(file, loaded.createJavaVM, reason)) {
            loaded.library = file.u8string();
            return loaded;
        }
        // Two failures read as "a (no such file); b (reason)", in the order tried.
        tried += (tried.empty() ? "" : "; ") + file.u8string() + " (" + reason + ")";
    }
    // zelStartJvm recognises failure by this null pointer, not by the error text.
    loaded.createJavaVM = nullptr;
    loaded.error = "cannot load the JVM: tried " + tried;
    return loaded;
}
