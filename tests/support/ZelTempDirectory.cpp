/*
 * Creates a randomly named directory at construction and deletes it with its contents at
 * destruction. A name already taken leads to another attempt, up to 100; other file system errors
 * throw at once.
 */
#include "ZelTempDirectory.hpp"

#include <cstdint>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <system_error>

ZelTempDirectory::ZelTempDirectory(const std::string& prefix) {
    std::random_device seed;
    std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, "-%016llx", static_cast<unsigned long long>(random()));
        iPath = base / (prefix + suffix);
        // create_directory is false when the name exists: that one belongs to someone else.
        if (std::filesystem::create_directory(iPath)) return;
    }
    throw std::runtime_error("no new directory " + prefix + "-* in " + base.string());
}

ZelTempDirectory::~ZelTempDirectory() {
    // With an error_code a failed removal is dropped instead of thrown, which in a destructor
    // would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(iPath, ignored);
}
