// Exclusive creation of numbered files in folders other programs may share.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/kernel.h"

std::string CreateNumberedFile(const std::string& directory, const char* prefix,
                               const char* suffix) {
    const std::string base =
        (directory.empty() ? std::string(".") : directory) + "/" + (prefix ? prefix : "");
    for (int attempt = 0; attempt < NUMBERED_FILE_TRIES; ++attempt) {
        // The old programs scaled the 15-bit generator onto 0-9999 this way.
        const int number = RandomNumber() * 10000 / (RANDOM_MAX + 1);
        const std::string path = base + std::to_string(number) + (suffix ? suffix : "");
        // Exclusive and no-follow: a name planted in the folder, link or file, is never
        // opened, so the check and the create cannot be told apart by another program.
        const int fd =
            open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            return path;
        }
        if (errno != EEXIST) return std::string();
    }
    errno = EEXIST;
    return std::string();
}
