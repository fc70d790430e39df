/*
 * Creates the numbered temporary files and decides which of them may be deleted. DeleteRequestFile
 * acts only after MayDeleteRequestFile has passed name, file type, owner and, if one is given,
 * directory.
 */
#include "link/request_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>

#include "platform/kernel.h"

namespace vell::link {
namespace {

// An empty name means the current directory: "" becomes the working directory plus "/.".
std::string Absolute(const std::string& directory) {
    const std::string base = directory.empty() ? std::string(".") : directory;
    if (base[0] == '/') return base;
    return GetCurrentDirectoryPath() + "/" + base;
}

// The directory a path names, with links and dots resolved; "" when it does not exist.
std::string Resolved(const std::string& path) {
    // realpath allocates its result with malloc, hence the free deleter.
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

}  // namespace

std::string CreateRequestFile(const std::string& directory) {
    return CreateNumberedFile(Absolute(directory), "tmp", ".mid");
}

bool MayDeleteRequestFile(const std::string& path, const std::string& sharedDirectory) {
    // The whole name must match: tmp12.mid passes, tmp12345.mid and tmp12.mid.bak do not.
    static const std::regex kName("tmp[0-9]{1,4}\\.mid");
    if (path.empty() || path[0] != '/') return false;
    const std::filesystem::path name(path);
    if (!std::regex_match(name.filename().native(), kName)) return false;
    struct stat st {};
    // lstat looks at the link itself; stat would follow it and report the target as a regular
    // file.
    if (lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode) || st.st_uid != getuid()) return false;
    if (sharedDirectory.empty()) return true;
    const std::string in = Resolved(name.parent_path());
    // Two unresolvable directories both give "", so the empty check keeps them from counting as
    // equal.
    return !in.empty() && in == Resolved(sharedDirectory);
}

bool DeleteRequestFile(const std::string& path, const std::string& sharedDirectory) {
    if (MayDeleteRequestFile(path, sharedDirectory) && std::remove(path.c_str()) == 0) return true;
    std::fprintf(stderr, "Not deleting `%s': not a temporary MIDI file of a request\n",
                 path.c_str());
    return false;
}

}  // namespace vell::link
