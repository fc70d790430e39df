// vellumtide render IN.vlm OUT.png [--first-bar N] [--width W] [--height H]: one screen of a
// score drawn by the staff view's own drawing code into a picture.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/gdi.h"
#include "score_drawing/notation_bitmaps.h"
#include "score_drawing/paint_score.h"
#include "tools/vellumtide/commands.h"
#include "tools/vellumtide/notation_file_open.h"

namespace vell::tool {

using namespace vell::notation;
using namespace vell::score_drawing;

namespace {

constexpr int kDefaultWidth = 680;
constexpr int kDefaultHeight = 540;
constexpr int kLargestSide = 16384;

// A whole decimal number in [low, high], or false.
bool ReadNumber(const std::string& text, long low, long high, int* value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || n < low || n > high) return false;
    *value = static_cast<int>(n);
    return true;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: vellumtide render IN.vlm OUT.png [--first-bar N] [--width W] "
                 "[--height H]\n");
    return 2;
}

}  // namespace

int CommandRender(const Args& args) {
    std::string in, out;
    int firstBar = -1, width = kDefaultWidth, height = kDefaultHeight;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        int* target = word == "--first-bar" ? &firstBar
                      : word == "--width"   ? &width
                      : word == "--height"  ? &height
                                            : nullptr;
        if (target) {
            const long low = target == &firstBar ? 0 : 1;
            const long high = target == &firstBar ? SHRT_MAX : kLargestSide;
            if (i + 1 >= args.size() || !ReadNumber(args[i + 1], low, high, target)) {
                std::fprintf(stderr, "vellumtide: %s takes a number from %ld to %ld\n",
                             word.c_str(), low, high);
                return 2;
            }
            ++i;
        } else if (!word.empty() && word[0] == '-') {
            std::fprintf(stderr, "vellumtide: unknown option `%s'\n", word.c_str());
            return Usage();
        } else if (in.empty()) {
            in = word;
        } else if (out.empty()) {
            out = word;
        } else {
            return Usage();
        }
    }
    if (in.empty() || out.empty()) return Usage();

    RunWithoutDisplay();  // pictures are drawn off-screen whatever the session has
    Score* score = OpenNotationFile(in.c_str());
    if (!score) return 1;
    for (int s = 0; s < score->staveCount; ++s) FormatStave(score, s, -1);
    if (firstBar >= score->barCount) {
        std::fprintf(stderr, "vellumtide: `%s' has bars 0 to %d\n", in.c_str(),
                     score->barCount - 1);
        DestroyScore(score, true);
        return 1;
    }

    LoadNotationBitmaps();
    const HDC dc = CreateCompatibleDC(0);
    const HBITMAP picture = CreateCompatibleBitmap(dc, width, height);
    const HGDIOBJ previous = SelectObject(dc, picture);
    PaintScore(score, dc, firstBar, width, height, 0);
    SelectObject(dc, previous);
    const bool saved = SaveBitmapFile(picture, out.c_str());
    DeleteObject(picture);
    DeleteDC(dc);
    FreeNotationBitmaps();
    DestroyScore(score, true);
    if (!saved) {
        std::fprintf(stderr, "vellumtide: cannot write `%s'\n", out.c_str());
        return 1;
    }
    return 0;
}

}  // namespace vell::tool
