#include "platform/file_save.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/testing.h"

struct FileSave {
    std::FILE* stream = nullptr;
    std::string target;     // the file the new contents replace: a link's target, not the link
    std::string temporary;  // beside the target; empty when the contents go in in place
    bool existed = false;
    struct stat old {};
};

namespace {

using vell::platform::DirectoryOf;

constexpr int kTemporaryTries = 100;
constexpr int kRandomCharacters = 12;
constexpr std::size_t kCopyChunk = 64 * 1024;

std::mutex& ScriptedNamesMutex() {
    static std::mutex mutex;
    return mutex;
}

std::deque<std::string>& ScriptedNames() {
    static std::deque<std::string> names;
    return names;
}

void AbandonUnfinishedSaves();

// Saves begun and not yet committed or abandoned: a program that ends in the middle of
// one (a fatal error) leaves no temporary behind.
struct LiveSaves {
    std::mutex lock;
    std::set<FileSave*> saves;
};

LiveSaves& Live() {
    // Never destroyed, so that it outlives the exit handler that empties it.
    static LiveSaves* live = [] {
        auto* created = new LiveSaves;
        std::atexit(AbandonUnfinishedSaves);
        return created;
    }();
    return *live;
}

void Track(FileSave* save) {
    std::lock_guard guard(Live().lock);
    Live().saves.insert(save);
}

void Untrack(FileSave* save) {
    std::lock_guard guard(Live().lock);
    Live().saves.erase(save);
}

void FillRandom(unsigned char* bytes, std::size_t count) {
    if (getrandom(bytes, count, 0) == static_cast<ssize_t>(count)) return;
    std::random_device device;
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(device());
}

// A short name of its own, so that a target whose name is near the limit still gets one.
std::string NextTemporaryName(const std::string& directory) {
    {
        std::lock_guard lock(ScriptedNamesMutex());
        if (!ScriptedNames().empty()) {
            const std::string name = ScriptedNames().front();
            ScriptedNames().pop_front();
            return directory + "/" + name;
        }
    }
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[kRandomCharacters];
    FillRandom(bytes, sizeof bytes);
    std::string name = directory + "/.vellsave-";
    for (unsigned char b : bytes) name += alphabet[b % (sizeof alphabet - 1)];
    return name;
}

// Created exclusively and never through a link, readable by the user alone until the
// contents are complete.
int CreateTemporary(const std::string& directory, std::string* name) {
    for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
        const std::string candidate = NextTemporaryName(directory);
        const int fd =
            open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            *name = candidate;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

// Gives the new file the old one's owner and group as far as the user may; false when
// the rename would change either.
bool TakeOwnerAndGroup(int fd, const struct stat& old) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0) fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    struct stat now {};
    return fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid;
}

mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool WriteAll(int fd, const char* data, std::size_t size, off_t at) {
    while (size > 0) {
        const ssize_t n = pwrite(fd, data, size, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        at += n;
    }
    return true;
}

// Copies everything `from` holds to `to` from the start; false on any failure.
bool CopyContents(int from, int to, off_t* copied) {
    std::vector<char> chunk(kCopyChunk);
    off_t at = 0;
    for (;;) {
        const ssize_t n = pread(from, chunk.data(), chunk.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        if (!WriteAll(to, chunk.data(), static_cast<std::size_t>(n), at)) return false;
        at += n;
    }
    *copied = at;
    return true;
}

bool CopyFileTo(const std::string& from, const char* to, mode_t mode) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (out < 0) {
        close(in);
        return false;
    }
    off_t copied = 0;
    bool ok = CopyContents(in, out, &copied) && fsync(out) == 0;
    ok = close(out) == 0 && ok;
    close(in);
    if (!ok) unlink(to);
    return ok;
}

// The old file under `backup`, unless something is there already: a second name for it
// when the new file replaces it by a rename, a copy when it is overwritten in place.
void KeepBackup(const FileSave& save, const char* backup, bool asLink) {
    struct stat st {};
    if (!backup || !save.existed || lstat(backup, &st) == 0) return;
    if (asLink && link(save.target.c_str(), backup) == 0) return;
    CopyFileTo(save.target, backup, save.old.st_mode & 0777);
}

bool CommitByRename(FileSave* save, const char* backup) {
    const int fd = fileno(save->stream);
    const mode_t mode = save->existed ? (save->old.st_mode & 07777) : NewFileMode();
    bool ok = fflush(save->stream) == 0 && !ferror(save->stream);
    ok = ok && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    int error = errno;
    if (std::fclose(save->stream) != 0 && ok) {
        ok = false;
        error = errno;
    }
    save->stream = nullptr;
    if (ok) {
        KeepBackup(*save, backup, true);
        if (std::rename(save->temporary.c_str(), save->target.c_str()) != 0) {
            ok = false;
            error = errno;
        }
    }
    if (!ok) {
        unlink(save->temporary.c_str());
        errno = error;
    }
    return ok;
}

// Over the old file itself: room for the new contents is claimed before the first byte
// changes, so a full disk refuses the save instead of cutting the file.
bool CommitInPlace(FileSave* save, const char* backup) {
    if (fflush(save->stream) != 0 || ferror(save->stream)) return false;
    const int contents = fileno(save->stream);
    const off_t size = lseek(contents, 0, SEEK_END);
    if (size < 0) return false;
    const int fd = open(save->target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat now {};
    if (fstat(fd, &now) != 0 || now.st_dev != save->old.st_dev || now.st_ino != save->old.st_ino) {
        close(fd);
        errno = EAGAIN;  // another file took the name meanwhile
        return false;
    }
    KeepBackup(*save, backup, false);
    if (size > now.st_size &&
        fallocate(fd, FALLOC_FL_KEEP_SIZE, now.st_size, size - now.st_size) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        const int error = errno;
        close(fd);
        errno = error;
        return false;
    }
    off_t copied = 0;
    bool ok = CopyContents(contents, fd, &copied) && ftruncate(fd, size) == 0 && fsync(fd) == 0;
    const int error = errno;
    ok = close(fd) == 0 && ok;
    if (!ok && error) errno = error;
    return ok;
}

void AbandonUnfinishedSaves() {
    std::set<FileSave*> unfinished;
    {
        std::lock_guard guard(Live().lock);
        unfinished.swap(Live().saves);
    }
    for (FileSave* save : unfinished) AbandonFileSave(save);
}

}  // namespace

FileSave* BeginFileSave(const char* name) {
    if (!name || !*name) {
        errno = ENOENT;
        return nullptr;
    }
    auto save = std::make_unique<FileSave>();
    struct stat entry {};
    if (lstat(name, &entry) == 0) {
        if (S_ISLNK(entry.st_mode)) {
            char* resolved = realpath(name, nullptr);
            if (!resolved) return nullptr;
            save->target = resolved;
            std::free(resolved);
        } else {
            save->target = name;
        }
        if (stat(save->target.c_str(), &save->old) != 0) return nullptr;
        save->existed = true;
        if (S_ISDIR(save->old.st_mode)) {
            errno = EISDIR;
            return nullptr;
        }
        if (!S_ISREG(save->old.st_mode)) {
            errno = EINVAL;
            return nullptr;
        }
        if (access(save->target.c_str(), W_OK) != 0) return nullptr;
    } else if (errno == ENOENT) {
        save->target = name;
    } else {
        return nullptr;
    }

    const std::string directory = DirectoryOf(save->target);
    bool inPlace =
        save->existed && (save->old.st_nlink > 1 || access(directory.c_str(), W_OK | X_OK) != 0);
    if (!inPlace) {
        const int fd = CreateTemporary(directory, &save->temporary);
        if (fd < 0) {
            if (!save->existed) return nullptr;
            inPlace = true;  // the directory refuses a new file; the file itself may be written
        } else if (save->existed && !TakeOwnerAndGroup(fd, save->old)) {
            close(fd);
            unlink(save->temporary.c_str());
            inPlace = true;
        } else if (!(save->stream = fdopen(fd, "w+b"))) {
            const int error = errno;
            close(fd);
            unlink(save->temporary.c_str());
            errno = error;
            return nullptr;
        }
    }
    if (inPlace) {
        save->temporary.clear();
        const int fd = memfd_create("vellsave", MFD_CLOEXEC);
        if (fd < 0) return nullptr;
        if (!(save->stream = fdopen(fd, "w+b"))) {
            const int error = errno;
            close(fd);
            errno = error;
            return nullptr;
        }
    }
    Track(save.get());
    return save.release();
}

std::FILE* FileSaveStream(FileSave* save) {
    return save ? save->stream : nullptr;
}

bool CommitFileSave(FileSave* save, const char* backup) {
    if (!save) {
        errno = EINVAL;
        return false;
    }
    Untrack(save);
    bool ok;
    if (!save->temporary.empty()) {
        ok = CommitByRename(save, backup);
    } else {
        ok = CommitInPlace(save, backup);
        const int error = errno;
        std::fclose(save->stream);
        errno = error;
    }
    delete save;
    return ok;
}

void AbandonFileSave(FileSave* save) {
    if (!save) return;
    Untrack(save);
    const int error = errno;
    if (save->stream) std::fclose(save->stream);
    if (!save->temporary.empty()) unlink(save->temporary.c_str());
    delete save;
    errno = error;
}

bool BackupFile(const char* name, const char* backup) {
    struct stat st {};
    if (!name || !backup) return false;
    if (lstat(backup, &st) == 0) return true;
    if (stat(name, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return CopyFileTo(name, backup, st.st_mode & 0777);
}

bool SaveFile(const char* name, const std::function<bool(std::FILE*)>& write, const char* backup) {
    FileSave* save = BeginFileSave(name);
    if (!save) return false;
    errno = 0;
    if (!write(save->stream)) {
        if (errno == 0) errno = EIO;
        AbandonFileSave(save);
        return false;
    }
    return CommitFileSave(save, backup);
}

void vell::testing::SetFileSaveTemporaryNames(std::vector<std::string> names) {
    std::lock_guard lock(ScriptedNamesMutex());
    ScriptedNames().assign(names.begin(), names.end());
}
