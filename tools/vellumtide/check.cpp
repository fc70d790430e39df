// vellumtide check FILE.vlm: whether the editor could open a notation file, and what it holds.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/kernel.h"
#include "tools/vellumtide/commands.h"
#include "tools/vellumtide/notation_file_open.h"

namespace vell::tool {

using namespace vell::notation;

// Returns null after printing the reason to stderr, so callers need no message of their own.
// Warnings are printed too, but the score is still returned, and the caller must destroy it.
Score* OpenNotationFile(const char* name) {
    std::FILE* file = OpenRegularFile(name);
    if (!file) {
        // errno is read before any other call can overwrite the cause of the failed open.
        std::fprintf(stderr, "vellumtide: cannot open `%s': %s\n", name, std::strerror(errno));
        return nullptr;
    }
    Score* score = ReadScore(file);
    if (!score)
        std::fprintf(stderr, "%s%s\n", ReadErrorReport().c_str(), ReadErrorSummary().c_str());
    else if (!ReadWarnings().empty())
        std::fprintf(stderr, "vellumtide: `%s':\n%s", name, ReadWarnings().c_str());
    return score;
}

int CommandCheck(const Args& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: vellumtide check FILE.vlm\n");
        return 2;
    }
    Score* score = OpenNotationFile(args[0].c_str());
    // Exit status 1 means the file could not be opened or read; 2 is kept for wrong usage.
    if (!score) return 1;
    int bars = 0;
    // Staves may differ in length, so the longest one gives the score's bar count: staves of 12
    // and 16 bars report 16, and no staves report 0.
    for (int s = 0; s < score->staveCount; ++s)
        bars = std::max(bars, static_cast<int>(score->formats[s].barsFormatted));
    std::printf("%s: %d stave%s, %d bar%s\n", args[0].c_str(), score->staveCount,
                score->staveCount == 1 ? "" : "s", bars, bars == 1 ? "" : "s");
    for (int s = 0; s < score->staveCount; ++s) {
        long total = 0;
        // Follows every next link, so group members are counted along with the top-level items.
        for (ListNode* n = score->staves[s]; n; n = n->next) ++total;
        const int staveBars = score->formats[s].barsFormatted;
        std::printf("stave %d \"%s\": %ld items (%ld with group members), %d bar%s\n", s,
                    score->staveNames[s].c_str(), TopLevelItemCount(score->staves[s]), total,
                    staveBars, staveBars == 1 ? "" : "s");
    }
    DestroyScore(score, true);
    return 0;
}

}  // namespace vell::tool
