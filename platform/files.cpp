// File-system calls with the old desktop's rules where the programs rely on them.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/kernel.h"

int RenameFile(LPCSTR from, LPCSTR to) {
    if (!from || !to) {
        errno = EINVAL;
        return -1;
    }
    // A rename onto an existing file fails, so an older backup survives a save.
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    // These two codes mean the flag itself is unsupported, so the fallbacks below may try. Any
    // other error, an existing target included, is the final answer.
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // File systems without the no-replace flag: a hard link fails on an existing name too.
    if (link(from, to) == 0) {
        unlink(from);
        return 0;
    }
    if (errno == EEXIST) return -1;
    // Reached when hard links are refused too, as for a directory. The plain rename below would
    // replace a file, so the name is looked up first, with lstat so that even a dangling link
    // counts as taken.
    struct stat st;
    if (lstat(to, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return std::rename(from, to) == 0 ? 0 : -1;
}

int DeleteFile(LPCSTR name) {
    if (!name) {
        errno = EINVAL;
        return -1;
    }
    return unlink(name) == 0 ? 0 : -1;
}

// Anything holding the name counts, including a directory or a symbolic link to nothing, since the
// link is not followed.
BOOL FileExists(LPCSTR name) {
    struct stat st;
    return name && lstat(name, &st) == 0 ? TRUE : FALSE;
}

BOOL DirectoryExists(LPCSTR name) {
    struct stat st;
    return name && stat(name, &st) == 0 && S_ISDIR(st.st_mode) ? TRUE : FALSE;
}

std::FILE* OpenRegularFile(LPCSTR name, bool write) {
    if (!name) {
        errno = EINVAL;
        return nullptr;
    }
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before fstat could
    // reject it.
    const int fd = open(name, (write ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    // Needed only for the open itself; the stream gets an ordinary blocking descriptor.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, write ? "r+b" : "rb");
    if (!file) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return file;
}

std::string GetCurrentDirectoryPath() {
    std::string path(256, '\0');
    for (;;) {
        if (getcwd(path.data(), path.size())) {
            path.resize(std::strlen(path.c_str()));
            return path;
        }
        if (errno != ERANGE) return std::string();
        path.resize(path.size() * 2);
    }
}

// The answer tells the cases apart: for "/tmp", a size of 5 copies it and returns 4, while a size
// of 4 returns 5, the room needed. 0 means failure.
UINT GetCurrentDirectory(UINT size, LPSTR buffer) {
    const std::string path = GetCurrentDirectoryPath();
    if (path.empty()) return 0;
    if (!buffer || path.size() + 1 > size) {
        if (buffer && size > 0) buffer[0] = '\0';  // never a cut path, never stale bytes
        return static_cast<UINT>(path.size() + 1);
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<UINT>(path.size());
}

BOOL SetCurrentDirectory(LPCSTR path) {
    return path && chdir(path) == 0 ? TRUE : FALSE;
}

// Bare names in directory order, unsorted, with subdirectories and dot files among them. "*.*"
// also takes names without a dot, which fnmatch would refuse. An unreadable directory looks like
// one without matches.
std::vector<std::string> FindFiles(LPCSTR directory, LPCSTR pattern) {
    std::vector<std::string> names;
    DIR* dir = opendir(directory && *directory ? directory : ".");
    if (!dir) return names;
    const bool everything =
        !pattern || std::strcmp(pattern, "*.*") == 0 || std::strcmp(pattern, "*") == 0;
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        if (everything || fnmatch(pattern, entry->d_name, FNM_CASEFOLD) == 0)
            names.emplace_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

namespace {

std::mutex& RandomMutex() {
    static std::mutex mutex;
    return mutex;
}

// Touch only with RandomMutex held. Unseeded, every run gives the same sequence.
unsigned& RandomState() {
    static unsigned state = 1;
    return state;
}

}  // namespace

// The classic linear congruential generator, 15 bits out: "value * 10000 / 32768" in
// the programs assumes exactly this range.
int RandomNumber() {
    std::lock_guard lock(RandomMutex());
    unsigned& state = RandomState();
    // Unsigned wraparound is the modulus. From state 1 this gives 2745024, whose upper half is 41,
    // the first number returned.
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
}

void SeedRandom(unsigned seed) {
    std::lock_guard lock(RandomMutex());
    RandomState() = seed;
}
