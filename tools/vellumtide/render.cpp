// vellumtide render IN.vlm OUT.png|OUT.pdf|OUT.svg: a score drawn by the staff view's own
// drawing code. A PNG is one screen ([--first-bar N] [--width W] [--height H]); a PDF is
// the score on pages, an SVG each page in a file of its own (OUT.svg, then OUT-2.svg ...),
// with [--paper a4|letter] [--first-bar N] [--last-bar M].
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gdi.h"
#include "score_drawing/notation_bitmaps.h"
#include "score_drawing/page_layout.h"
#include "score_drawing/paint_score.h"
#include "tools/vellumtide/commands.h"
#include "tools/vellumtide/notation_file_open.h"

namespace vell::tool {

using namespace vell::notation;
using namespace vell::score_drawing;

namespace {

constexpr int kDefaultWidth = 680;
constexpr int kDefaultHeight = 540;
// Upper bound for --width and for --height alike, so a PNG has at most 16384 x 16384 = 268435456
// pixels.
constexpr int kLargestSide = 16384;

enum class Format { Png, Pdf, Svg, Unknown };

struct RenderOptions {
    std::string in, out;
    Format format = Format::Unknown;
    // A bar of -1 means the option was not given; no given bar can be mistaken for it, since
    // ReadOptions accepts bars from 0 up.
    int firstBar = -1, lastBar = -1, width = kDefaultWidth, height = kDefaultHeight;
    std::string paper;          // "" until given
    // Kept apart from the sizes because "--width 680" leaves the same value as the default, yet
    // must still be refused for a PDF or SVG.
    bool screenOption = false;  // --width or --height
};

// A whole decimal number in [low, high], or false.
bool ReadNumber(const std::string& text, long low, long high, int* value) {
    // strtol turns empty text into 0 with nothing left over, so without this test an empty word
    // could pass as bar 0.
    if (text.empty()) return false;
    // strtol leaves errno alone on success, so a value left from an earlier call would reject a
    // good number.
    errno = 0;
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    // The leftover test refuses "12x", and the range is checked while n is still a long, before
    // the cast can cut it. Leading blanks and a plus sign pass, as strtol skips them. On failure
    // *value keeps what it had.
    if (errno != 0 || *end != '\0' || n < low || n > high) return false;
    *value = static_cast<int>(n);
    return true;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: vellumtide render IN.vlm OUT.png [--first-bar N] [--width W] "
                 "[--height H]\n"
                 "       vellumtide render IN.vlm OUT.pdf|OUT.svg [--paper a4|letter] "
                 "[--first-bar N] [--last-bar M]\n");
    return 2;
}

Format FormatOf(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    // A slash after the last dot means the dot belongs to a directory: "out.d/score" has no
    // extension and is Unknown, while "out.d/score.PDF" is Pdf.
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos)
        return Format::Unknown;
    std::string extension = name.substr(dot + 1);
    // tolower is undefined for negative values, which a plain char can hold for bytes above 127;
    // hence the cast.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "png") return Format::Png;
    if (extension == "pdf") return Format::Pdf;
    if (extension == "svg") return Format::Svg;
    return Format::Unknown;
}

// Letter where the locale's territory is the United States or Canada, A4 elsewhere; the
// first of LC_ALL, LC_PAPER and LANG that is set names the locale.
std::string DefaultPaper() {
    for (const char* variable : {"LC_ALL", "LC_PAPER", "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable set to nothing counts as unset, and the next one is tried.
        if (!value || !*value) continue;
        const std::string locale = value;
        const std::size_t underscore = locale.find('_');
        // The first variable with a value decides alone: LC_ALL=C gives A4 even when LANG is
        // en_US. For "en_US.UTF-8" the two letters after the underscore are "US", so Letter.
        if (underscore == std::string::npos) return "a4";
        const std::string territory = locale.substr(underscore + 1, 2);
        return territory == "US" || territory == "CA" ? "letter" : "a4";
    }
    return "a4";
}

// 0 when the options are good; else the exit status, after saying why.
int ReadOptions(const Args& args, RenderOptions& o) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // Points at the field to fill, so the four numeric options share one branch for the range,
        // the error message and the step over the value.
        int* target = word == "--first-bar"  ? &o.firstBar
                      : word == "--last-bar" ? &o.lastBar
                      : word == "--width"    ? &o.width
                      : word == "--height"   ? &o.height
                                             : nullptr;
        if (target) {
            const bool bar = target == &o.firstBar || target == &o.lastBar;
            const long low = bar ? 0 : 1;
            const long high = bar ? SHRT_MAX : kLargestSide;
            if (i + 1 >= args.size() || !ReadNumber(args[i + 1], low, high, target)) {
                std::fprintf(stderr, "vellumtide: %s takes a number from %ld to %ld\n",
                             word.c_str(), low, high);
                return 2;
            }
            o.screenOption = o.screenOption || !bar;
            ++i;
        } else if (word == "--paper") {
            if (i + 1 >= args.size() || (args[i + 1] != "a4" && args[i + 1] != "letter")) {
                std::fprintf(stderr, "vellumtide: --paper takes a4 or letter\n");
                return 2;
            }
            // The increment also steps over the value, which the next round would otherwise take
            // for a file name.
            o.paper = args[++i];
        } else if (!word.empty() && word[0] == '-') {
            // Any word starting with a dash ends here, a lone "-" included, so a file with such a
            // name has to be given as "./-name".
            std::fprintf(stderr, "vellumtide: unknown option `%s'\n", word.c_str());
            return Usage();
        } else if (o.in.empty()) {
            o.in = word;
        } else if (o.out.empty()) {
            o.out = word;
        } else {
            return Usage();
        }
    }
    if (o.in.empty() || o.out.empty()) return Usage();
    // The checks from here on wait until every word is read, because options may stand before or
    // after the file names.
    o.format = FormatOf(o.out);
    if (o.format == Format::Unknown) {
        std::fprintf(stderr, "vellumtide: `%s' names no picture: give it .png, .pdf or .svg\n",
                     o.out.c_str());
        return 2;
    }
    if (o.format == Format::Png && (!o.paper.empty() || o.lastBar >= 0)) {
        std::fprintf(stderr, "vellumtide: --paper and --last-bar are for PDF and SVG pages\n");
        return 2;
    }
    if (o.format != Format::Png && o.screenOption) {
        std::fprintf(stderr, "vellumtide: --width and --height are for PNG screens\n");
        return 2;
    }
    // Equal bars are fine and give a single bar. With --last-bar alone, firstBar is still -1 and
    // passes.
    if (o.lastBar >= 0 && o.firstBar > o.lastBar) {
        std::fprintf(stderr, "vellumtide: --first-bar %d comes after --last-bar %d\n", o.firstBar,
                     o.lastBar);
        return 2;
    }
    // Filled in only after the PNG check above, which takes any non-empty paper as a --paper the
    // user gave.
    if (o.paper.empty()) o.paper = DefaultPaper();
    return 0;
}

bool RenderScreen(Score* score, const RenderOptions& o) {
    const HDC dc = CreateCompatibleDC(0);
    const HBITMAP picture = CreateCompatibleBitmap(dc, o.width, o.height);
    const HGDIOBJ previous = SelectObject(dc, picture);
    PaintScore(score, dc, o.firstBar, o.width, o.height, 0);
    // GDI does not delete a bitmap that is still selected into a device context, so the old one
    // goes back before DeleteObject.
    SelectObject(dc, previous);
    const bool saved = SaveBitmapFile(picture, o.out.c_str());
    DeleteObject(picture);
    DeleteDC(dc);
    return saved;
}

// OUT.svg for the first page, OUT-2.svg for the second, and so on.
std::string SvgPageName(const std::string& out, int page) {
    if (page == 1) return out;
    // There is always a dot to find, since FormatOf has accepted the name: page 2 of "a.b/air.svg"
    // becomes "a.b/air-2.svg".
    const std::size_t dot = out.rfind('.');
    return out.substr(0, dot) + "-" + std::to_string(page) + out.substr(dot);
}

std::string TitleOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool RenderPages(Score* score, const RenderOptions& o) {
    DEVMODE mode{};
    mode.dmSize = sizeof mode;
    // A driver heeds only the DEVMODE members flagged here, so a further setting needs its flag as
    // well as its value.
    mode.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
    mode.dmPaperSize = o.paper == "letter" ? DMPAPER_LETTER : DMPAPER_A4;
    mode.dmOrientation = DMORIENT_PORTRAIT;
    const bool svg = o.format == Format::Svg;
    const HDC dc = CreateDC(svg ? SVG_DRIVER : PDF_DRIVER, nullptr, nullptr, &mode);
    if (!dc) return false;
    // The paper size is asked of the device context rather than taken from the option, so the
    // layout matches the page the driver really uses.
    const PaperSize paper = PaperSizeOf(dc);
    const std::vector<PrintedPage> pages =
        LayOutPages(score, paper, std::max(0, o.firstBar), o.lastBar);
    const std::string title = TitleOf(o.in);
    // A score that lays out to no pages counts as a failure, and CommandRender then reports that
    // the output cannot be written.
    bool ok = !pages.empty();
    if (!svg) {
        ok = ok && PrintScore(score, dc, pages, title, o.out.c_str(), 0, 0, 1);
    } else {
        // Pages count from 1 here, as in the file names. The first failure ends the loop, and the
        // SVG files already written stay on disk.
        for (int p = 1; ok && p <= static_cast<int>(pages.size()); ++p) {
            const std::string name = SvgPageName(o.out, p);
            ok = PrintScore(score, dc, pages, title, name.c_str(), p, p, 1);
            if (!ok) std::fprintf(stderr, "vellumtide: cannot write `%s'\n", name.c_str());
        }
    }
    DeleteDC(dc);
    return ok;
}

}  // namespace

int CommandRender(const Args& args) {
    RenderOptions o;
    if (const int status = ReadOptions(args, o)) return status;

    RunWithoutDisplay();  // pictures are drawn off-screen whatever the session has
    Score* score = OpenNotationFile(o.in.c_str());
    if (!score) return 1;
    for (int s = 0; s < score->staveCount; ++s) FormatStave(score, s, -1);
    // ReadOptions made sure a given last bar is not before the first, so this is the highest bar
    // asked for, or -1 when neither was given, which passes. In a score of 12 bars, 11 is accepted
    // and 12 refused.
    const int lastAsked = std::max(o.firstBar, o.lastBar);
    if (lastAsked >= score->barCount) {
        std::fprintf(stderr, "vellumtide: `%s' has bars 0 to %d\n", o.in.c_str(),
                     score->barCount - 1);
        DestroyScore(score, true);
        return 1;
    }

    LoadNotationBitmaps();
    // Only a warning: the pages are still drawn. It has to follow LoadNotationBitmaps, and a PNG
    // does not need the outlines.
    if (o.format != Format::Png && !NotationOutlinesLoaded())
        std::fprintf(stderr,
                     "vellumtide: LilyPond's Emmentaler font is missing (Debian's "
                     "lilypond-fonts): the notation is drawn from its screen pictures\n");
    const bool written = o.format == Format::Png ? RenderScreen(score, o) : RenderPages(score, o);
    FreeNotationBitmaps();
    DestroyScore(score, true);
    if (!written) {
        std::fprintf(stderr, "vellumtide: cannot write `%s'\n", o.out.c_str());
        return 1;
    }
    return 0;
}

}  // namespace vell::tool
