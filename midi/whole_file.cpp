/*
 * Saves bytes through SaveFile and converts line feeds to CR LF.
 */
#include "midi/whole_file.h"

#include <cstdio>

#include "platform/file_save.h"

namespace vell::midi {

int SaveWholeFile(const char* path, const std::string& bytes) {
    const bool saved = SaveFile(path, [&bytes](std::FILE* file) {
        return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    });
    return saved ? 0 : -1;
}

std::string WithCrLf(const std::string& text) {
    std::string out;
    // The extra sixteenth avoids regrowth while lines average at least 16 characters, the line
    // feed included.
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace vell::midi
