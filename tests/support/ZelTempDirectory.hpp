// A directory of a test's own under the system's temporary directory, removed with the object.
// Its name is the prefix and a random suffix, and it is new: other runs of the same test (another
// build tree, another user of the machine, a repeated CTest run) may be running at the same time,
// and a fixed name would have them remove each other's files.
#pragma once

#include <filesystem>
#include <string>

class ZelTempDirectory {
public:
    explicit ZelTempDirectory(const std::string& prefix);
    ~ZelTempDirectory();
    ZelTempDirectory(const ZelTempDirectory&) = delete;
    ZelTempDirectory& operator=(const ZelTempDirectory&) = delete;

    const std::filesystem::path& path() const noexcept { return iPath; }

private:
    std::filesystem::path iPath;
};
