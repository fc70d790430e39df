// Platform-private: the two halves of a host path, as std::filesystem splits it.
#pragma once

#include <filesystem>
#include <string>

namespace vell::platform {

// "." for a bare name, "/" for a name in the root.
inline std::string DirectoryOf(const std::string& path) {
    const std::filesystem::path directory = std::filesystem::path(path).parent_path();
    return directory.empty() ? "." : directory.string();
}

// What follows the last '/' (empty when the path ends in one).
inline std::string FileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

}  // namespace vell::platform
