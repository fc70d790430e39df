// vellumtide format IN.vlm OUT.vlm: what the editor's Open then Save does to a notation file.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/vellumtide/commands.h"
#include "tools/vellumtide/notation_file_open.h"

namespace vell::tool {

using namespace vell::notation;

// Written beside the target and renamed over it, so a failed write leaves OUT as it was.
bool SaveNotationFile(Score* score, const std::string& name) {
    std::string temp = name + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        std::fprintf(stderr, "vellumtide: cannot create a file beside `%s': %s\n", name.c_str(),
                     std::strerror(errno));
        return false;
    }
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        unlink(temp.c_str());
        return false;
    }
    const bool written = WriteNotationFile(score, file);
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temp.c_str(), name.c_str()) != 0) {
        std::fprintf(stderr, "vellumtide: cannot write `%s': %s\n", name.c_str(),
                     std::strerror(errno));
        unlink(temp.c_str());
        return false;
    }
    return true;
}

int CommandFormat(const Args& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: vellumtide format IN.vlm OUT.vlm\n");
        return 2;
    }
    Score* score = OpenNotationFile(args[0].c_str());
    if (!score) return 1;
    const bool ok = SaveNotationFile(score, args[1]);
    DestroyScore(score, true);
    return ok ? 0 : 1;
}

}  // namespace vell::tool
