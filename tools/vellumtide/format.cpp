// vellumtide format IN.vlm OUT.vlm: what the editor's Open then Save does to a notation file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/file_save.h"
#include "tools/vellumtide/commands.h"
#include "tools/vellumtide/notation_file_open.h"

namespace vell::tool {

using namespace vell::notation;

// Reads a notation file into a Score and writes it back under a second name. SaveNotationFile is
// shared with the convert command, so a change to its messages or result shows there too.
bool SaveNotationFile(Score* score, const std::string& name) {
    const bool saved =
        SaveFile(name.c_str(), [score](std::FILE* file) { return WriteNotationFile(score, file); });
    if (!saved)
        std::fprintf(stderr, "vellumtide: cannot write `%s': %s\n", name.c_str(),
                     std::strerror(errno));
    return saved;
}

int CommandFormat(const Args& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: vellumtide format IN.vlm OUT.vlm\n");
        return 2;
    }
    Score* score = OpenNotationFile(args[0].c_str());
    if (!score) return 1;
    const bool ok = SaveNotationFile(score, args[1]);
    // The save's result is kept in ok first, so the score is freed after success and failure
    // alike.
    DestroyScore(score, true);
    return ok ? 0 : 1;
}

}  // namespace vell::tool
