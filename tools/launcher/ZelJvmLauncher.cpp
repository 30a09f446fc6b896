/*
 * Starts the JVM in stages: check the class path, load the library, build the option array, create
 * the VM. A stage that fails returns at once with only the error filled in, so later stages can
 * rely on the earlier ones. The option array points into local vectors, which must stay alive and
 * unchanged until JNI_CreateJavaVM returns.
 */
#include "ZelJvmLauncher.hpp"

#include <filesystem>
#include <system_error>

namespace {

#ifdef _WIN32
constexpr char kPathSeparator = ';';
#else
constexpr char kPathSeparator = ':';
#endif

const char* createFailureText(jint result) {
    switch (result) {
        case JNI_EDETACHED:
            return "thread detached from the VM";
        case JNI_EVERSION:
            return "JNI version not supported";
        case JNI_ENOMEM:
            return "not enough memory";
        case JNI_EEXIST:
            return "a JVM already exists in this process";
        case JNI_EINVAL:
            return "invalid arguments";
        default:
            return "the JVM refused to start (its own message, if any, is above)";
    }
}

// The first entry of the class path that names no file or directory; empty when there is none.
std::string missingClassPathEntry(const std::string& classPath) {
    std::size_t start = 0;
    // The <= lets the loop end on start = size + 1. For a:b with ':' as separator (size 3), the
    // entries end at 1 and 3, and start goes 0, 2, 4. An empty class path is one empty entry,
    // which is skipped.
    while (start <= classPath.size()) {
        std::size_t end = classPath.find(kPathSeparator, start);
        if (end == std::string::npos) end = classPath.size();
        std::string entry = classPath.substr(start, end - start);
        // With an error code, exists reports a failed lookup as false instead of throwing, so an
        // entry that cannot be examined counts as missing.
        std::error_code ignored;
        const bool wildcard = !entry.empty() && entry.back() == '*';
        if (!entry.empty() && !wildcard &&
            !std::filesystem::exists(std::filesystem::u8path(entry), ignored)) {
            return entry;
        }
        start = end + 1;
    }
    return {};
}

}  // namespace

ZelStartedJvm zelStartJvm(const std::string& classPath, const std::vector<std::string>& options,
                          const ZelJvmHooks& hooks, const std::string& jvm) {
    ZelStartedJvm started;
    const std::string missing = missingClassPathEntry(classPath);
    if (!missing.empty()) {
        started.error = "class path entry '" + missing + "' does not exist";
        return started;
    }
    const ZelLoadedJvm loaded = zelLoadJvm(jvm);
    if (loaded.createJavaVM == nullptr) {
        started.error = loaded.error;
        return started;
    }

    std::vector<std::string> texts;
    texts.push_back("-Djava.class.path=" + classPath);
    texts.insert(texts.end(), options.begin(), options.end());
    // Runs parallel to texts: index i in both describes one option. Ordinary options carry null,
    // and each hook below is pushed to both vectors. With two caller options, the exit hook lands
    // at index 3 in each.
    std::vector<void*> extraInfo(texts.size(), nullptr);
    if (hooks.exit != nullptr) {
        texts.emplace_back("exit");
        extraInfo.push_back(reinterpret_cast<void*>(hooks.exit));
    }
    if (hooks.abort != nullptr) {
        texts.emplace_back("abort");
        extraInfo.push_back(reinterpret_cast<void*>(hooks.abort));
    }
    // Filled only once texts is complete, because a later push could move the strings and leave
    // optionString dangling. data() gives the writable, null-terminated pointer that the JNI
    // struct takes.
    std::vector<JavaVMOption> jvmOptions(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        jvmOptions[i].optionString = texts[i].data();
        jvmOptions[i].extraInfo = extraInfo[i];
    }

    JavaVMInitArgs arguments{};
    arguments.version = JNI_VERSION_1_8;
    arguments.nOptions = static_cast<jint>(jvmOptions.size());
    arguments.options = jvmOptions.data();
    arguments.ignoreUnrecognized = JNI_FALSE;

    JavaVM* vm = nullptr;
    void* environment = nullptr;
    const jint result = loaded.createJavaVM(&vm, &environment, &arguments);
    // A second start in the same process ends here with JNI_EEXIST, as a process can hold only one
    // JVM.
    if (result != JNI_OK) {
        started.error = "cannot start the JVM: JNI_CreateJavaVM returned " + std::to_string(result) + " (" +
                        createFailureText(result) + ")";
        return started;
    }
    // Set only after JNI_OK, so a caller can tell success by testing vm for null.
    started.vm = vm;
    started.env = static_cast<JNIEnv*>(environment);
    started.library = loaded.library;
    return started;
}
