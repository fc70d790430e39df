/*
 * Breaks a range of bars into systems and the systems into pages, then draws those pages on a
 * device context. LayOutPages measures with the shared measuring device and returns a plan of bar
 * ranges, scales and tops; DrawPage and PrintScore follow that plan without choosing the breaks
 * again, so it holds only for the score and paper it was made from. Positions are in screen
 * pixels, 96 to the inch, until MapSystem sets the device context to convert them. Layout and
 * drawing both ask ClefKeyBefore what precedes a system, which keeps the reserved width and the
 * drawn items in step.
 */
#include "score_drawing/page_layout.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "notation/screen_drawing.h"
#include "score_drawing/gdi_drawing.h"
#include "score_drawing/paint_score.h"

namespace vell::score_drawing {

using namespace vell::notation;

namespace {

// Room the clef and key take before the bars, as a bar that starts with them gives them.
constexpr int CLEF_KEY_MARGIN = 2;

// Whether stave `s`'s bar draws the item kind itself before its first timed item.
bool BarStartsWith(Bar* bar, ItemKind kind) {
    for (ListNode* n = bar->first; n;) {
        Item* item = ItemAt(n);
        if (item->IsTimed()) return false;
        if (item->Kind() == kind) return true;
        // Tested after the item itself, so the bar's last item is still looked at but the walk
        // does not go on beyond it.
        if (n == bar->last) break;
        n = NextTopLevel(n);
    }
    return false;
}

// What stave `s` shows before a system's first bar: the clef unless the bar draws one,
// then the key unless the bar draws one or it has no accidentals.
struct ClefKey {
    Clef* clef = nullptr;
    Key* key = nullptr;
    int Width() const {
        return (clef ? static_cast<int>(clef->Width()) : 0) +
               (key ? static_cast<int>(key->Width()) : 0);
    }
};

ClefKey ClefKeyBefore(Bar* bar) {
    ClefKey shown;
    if (!bar) return shown;
    if (bar->clefInForce && !BarStartsWith(bar, ItemKind::Clef)) shown.clef = bar->clefInForce;
    if (bar->keyInForce && bar->keyInForce->info->count > 0 && !BarStartsWith(bar, ItemKind::Key))
        shown.key = bar->keyInForce;
    return shown;
}

// Takes the widest stave, so that the bars of all staves start at the same x. Widths of 18 and 25
// give 25 + 2 = 27; when no stave shows anything the margin is dropped too and the result is 0.
int ClefKeyWidth(Score* score, ListNode* node) {
    int widest = 0;
    for (int s = 0; s < score->staveCount; ++s)
        widest = std::max(widest, ClefKeyBefore(BarData(node)->bars[s]).Width());
    return widest > 0 ? widest + CLEF_KEY_MARGIN : 0;
}

int StaveNamesWidth(Score* score) {
    int widest = 0;
    GdiDrawing& measure = MeasuringDevice();
    for (int k = 0; k < score->staveCount; ++k) {
        const std::string& name = score->staveNames[k];
        widest = std::max(widest, measure.TextExtent(TEXT_STYLE_LARGE, name.c_str(),
                                                     static_cast<int>(name.size())));
    }
    return widest + 20;
}

int SystemHeight(const Score* score) {
    return STAVE_SPACING * std::max<int>(1, score->staveCount);
}

struct Extent {
    double width;  // screen pixels of the drawable area
    double height;
};

// Converts device pixels to screen pixels for each axis on its own, as the two resolutions may
// differ: 4800 pixels at 600 dpi are 4800 * 96 / 600 = 768.
Extent ExtentOf(const PaperSize& paper) {
    return {paper.width * static_cast<double>(SCREEN_DPI) / paper.dpiX,
            paper.height * static_cast<double>(SCREEN_DPI) / paper.dpiY};
}

// Breaks bars into systems, each at the scale that fits its staves into the page.
std::vector<PrintedSystem> LayOutSystems(Score* score, double pageWidth, double systemScale,
                                         int firstBar, int lastBar) {
    std::vector<PrintedSystem> systems;
    const int namesWidth = StaveNamesWidth(score);
    ListNode* node = BarNodeAt(score, firstBar);
    int j = firstBar;
    while (node && j <= lastBar) {
        PrintedSystem system;
        system.firstBar = j;
        system.staveNames = systems.empty();
        BarNodeWidth(score, node, j, 0);  // formats the staves, so the clefs in force are known
        system.clefKeyWidth = ClefKeyWidth(score, node);
        const int start = (system.staveNames ? namesWidth : 0) + system.clefKeyWidth;
        // Bar widths are unscaled, so the page width is divided by the scale instead: a page of
        // 768 at scale 0.5 has room for 1536.
        const double room = pageWidth / systemScale;
        // The first bar is taken without a test, so each system holds at least one bar and the
        // outer loop always moves on.
        double x = start + BarNodeWidth(score, node, j, 0);
        // With a page of 768, scale 1 and x = 1000, the scale becomes 0.768 and the system just
        // fills the page. Since x is already over the room, the loop below then adds no further
        // bar.
        system.scale = x > room ? systemScale * room / x : systemScale;  // a bar of its own
        node = node->next;
        ++j;
        while (node && j <= lastBar) {
            const int w = BarNodeWidth(score, node, j, 0);
            if (x + w > room) break;
            x += w;
            node = node->next;
            ++j;
        }
        system.lastBar = j - 1;
        systems.push_back(system);
    }
    return systems;
}

void DrawClefKeys(Score* score, DrawingPrimitives* device, int firstBar, int x, int width) {
    ListNode* node = BarNodeAt(score, firstBar);
    if (!node || width <= 0) return;
    for (int s = 0; s < score->staveCount; ++s) {
        const ClefKey shown = ClefKeyBefore(BarData(node)->bars[s]);
        const int top = StaffTop(s);
        // copies, so the score's own items keep the places the screen gave them
        int at = x + CLEF_KEY_MARGIN;
        // Taken from the clef in force and not from shown.clef, so the key still gets the offset
        // when the bar draws its clef itself.
        int clefOffset = 0;
        if (Bar* bar = BarData(node)->bars[s]; bar && bar->clefInForce)
            clefOffset = bar->clefInForce->info->drawingOffset;
        for (Item* item : {static_cast<Item*>(shown.clef), static_cast<Item*>(shown.key)}) {
            if (!item) continue;
            Item* copy = item->Clone();
            // Draw answers the width it used, which places the key after the clef.
            at += copy->Draw(device, at, top, clefOffset, 0, nullptr);
            copy->Destroy();
        }
        // The bars bring their own staff lines only from x + width on, so the stretch under the
        // clef and key is ruled here; a stave without a bar gets none.
        if (BarData(node)->bars[s])
            for (int line = 0; line < 5; ++line) {
                const int y = top + STAFF_LINE_GAP * line;
                device->Line(LINE_PLAIN, x, y, x + width, y);
            }
    }
}

// Screen pixels at `scale` to the DC's pixels, the system's top left at `top`.
void MapSystem(HDC dc, const PaperSize& paper, double scale, double top) {
    // Extents are whole numbers, so both are multiplied by this to keep four decimals of the
    // scale. At 600 dpi and scale 0.768 the viewport is 4608000 over a window of 960000, which
    // makes 4.8 device pixels to a screen pixel.
    constexpr int kUnit = 10000;
    // The mode comes first, because the extents set below have no effect in the fixed mapping
    // modes.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, SCREEN_DPI * kUnit, SCREEN_DPI * kUnit, nullptr);
    SetViewportExtEx(dc, static_cast<int>(std::lround(paper.dpiX * scale * kUnit)),
                     static_cast<int>(std::lround(paper.dpiY * scale * kUnit)), nullptr);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    // The top is on the page and not inside the system, so the system's scale is left out: a top
    // of 60 at 600 dpi is device pixel 375.
    SetViewportOrgEx(dc, 0, static_cast<int>(std::lround(top * paper.dpiY / SCREEN_DPI)), nullptr);
}

void DrawSystem(Score* score, HDC dc, const PaperSize& paper, const PrintedSystem& system) {
    MapSystem(dc, paper, system.scale, system.top);
    GdiDrawing device(dc);
    // Declared after device and so destroyed before it: the measuring device is current again by
    // the time this one is gone.
    DeviceInstallation installed(&device);
    int x = system.staveNames ? StartStaveNames(score, &device) : 0;
    DrawClefKeys(score, &device, system.firstBar, x, system.clefKeyWidth);
    x += system.clefKeyWidth;
    DrawBars(score, &device, system.firstBar, x, INT_MAX, 0, system.lastBar);
}

// Centred text with its baseline at y, in screen pixels at scale 1.
void DrawCentred(HDC dc, const PaperSize& paper, int height, int weight, int baseline,
                 const std::string& text) {
    if (text.empty()) return;
    // A negative height asks for the character height, without the internal leading.
    const HFONT font = CreateFont(-height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET,
                                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                  VARIABLE_PITCH | FF_ROMAN, "Times New Roman");
    const HGDIOBJ previous = SelectObject(dc, font);
    // Replaces the mapping the last system left behind, and must come before the measuring, as the
    // extent and the metrics are given in logical units.
    MapSystem(dc, paper, 1, 0);
    SIZE size{};
    TEXTMETRIC metrics{};
    GetTextExtentPoint(dc, text.c_str(), static_cast<int>(text.size()), &size);
    GetTextMetrics(dc, &metrics);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    // On a page 768 wide, a text of 200 starts at 284. Text is placed by its top, so the ascent is
    // taken off the baseline in the next line.
    const int x = static_cast<int>(ExtentOf(paper).width - size.cx) / 2;
    ::TextOut(dc, x, baseline - metrics.tmAscent, text.c_str(), static_cast<int>(text.size()));
    // The font has to be out of the device context before it is deleted.
    SelectObject(dc, previous);
    DeleteObject(font);
}

}  // namespace

PaperSize PaperSizeOf(HDC dc) {
    PaperSize paper;
    paper.width = GetDeviceCaps(dc, HORZRES);
    paper.height = GetDeviceCaps(dc, VERTRES);
    // At least 1, since ExtentOf divides by both resolutions.
    paper.dpiX = std::max(1, GetDeviceCaps(dc, LOGPIXELSX));
    paper.dpiY = std::max(1, GetDeviceCaps(dc, LOGPIXELSY));
    return paper;
}

std::vector<PrintedPage> LayOutPages(Score* score, const PaperSize& paper, int firstBar,
                                     int lastBar) {
    std::vector<PrintedPage> pages;
    if (!score || score->staveCount <= 0 || paper.width <= 0 || paper.height <= 0) return pages;
    DeviceInstallation measuring(&MeasuringDevice());
    for (int s = 0; s < score->staveCount; ++s) FormatStave(score, s, -1);
    // A negative or too large last bar means the end of the score. With no bars it becomes -1, and
    // the test below returns no pages.
    if (lastBar < 0 || lastBar >= score->barCount) lastBar = score->barCount - 1;
    firstBar = std::max(0, firstBar);
    if (firstBar > lastBar) return pages;

    const Extent page = ExtentOf(paper);
    const double firstRoom = page.height - TITLE_BAND - FOOTER_BAND;
    const double room = page.height - FOOTER_BAND;
    // All staves stand in one system: a score taller than the first page is shrunk to it.
    const double height = SystemHeight(score);
    // Never above 1, so short scores are not enlarged. The lower bound keeps the scale positive,
    // even on a page shorter than its two bands, as LayOutSystems divides by it.
    const double systemScale = std::clamp(firstRoom / height, 0.01, 1.0);

    double y = TITLE_BAND;
    pages.emplace_back();
    for (PrintedSystem& system : LayOutSystems(score, page.width, systemScale, firstBar, lastBar)) {
        // A system shrunk further to fit the width also takes less height.
        const double h = height * system.scale;
        // An empty page takes its system whatever the height, so no page is left blank. Later
        // pages start at 0, as only the first keeps the title band.
        if (!pages.back().systems.empty() && y + h > room) {
            pages.emplace_back();
            y = 0;
        }
        // Only the stored top is rounded; y keeps its fraction, so rounding errors do not add up
        // down the page.
        system.top = static_cast<int>(std::lround(y));
        pages.back().systems.push_back(system);
        y += h;
    }
    return pages;
}

void DrawPage(Score* score, HDC dc, const PaperSize& paper, const std::vector<PrintedPage>& pages,
              int index, const std::string& title) {
    if (index < 0 || index >= static_cast<int>(pages.size())) return;
    for (const PrintedSystem& system : pages[static_cast<std::size_t>(index)].systems)
        DrawSystem(score, dc, paper, system);
    if (index == 0) DrawCentred(dc, paper, 28, FW_BOLD, 36, title);
    const int foot = static_cast<int>(ExtentOf(paper).height) - 8;
    DrawCentred(dc, paper, 13, FW_NORMAL, foot, std::to_string(index + 1));
}

bool PrintScore(Score* score, HDC dc, const std::vector<PrintedPage>& pages,
                const std::string& title, const char* output, int fromPage, int toPage,
                int copies) {
    // The range is cut to the pages there are: of 3 pages, 2 to 9 prints 2 and 3, and 5 to 9
    // prints nothing and counts as success, with no document started.
    const int count = static_cast<int>(pages.size());
    const int first = fromPage > 0 ? fromPage : 1;
    const int last = toPage > 0 ? std::min(toPage, count) : count;
    if (first > last) return true;  // nothing of the score in the range
    const PaperSize paper = PaperSizeOf(dc);
    DOCINFO info{sizeof(DOCINFO), title.c_str(), output};
    if (StartDoc(dc, &info) <= 0) return false;
    // Copies come out as whole sets, 1 2 3 1 2 3, and a count below 1 still prints one.
    for (int copy = 0; copy < std::max(1, copies); ++copy)
        for (int p = first; p <= last; ++p) {
            if (StartPage(dc) <= 0) {
                // Once StartDoc has succeeded, each way out must close the document: AbortDoc on a
                // failure, EndDoc at the end.
                AbortDoc(dc);
                return false;
            }
            DrawPage(score, dc, paper, pages, p - 1, title);
            if (EndPage(dc) <= 0) {
                AbortDoc(dc);
                return false;
            }
        }
    return EndDoc(dc) > 0;
}

}  // namespace vell::score_drawing
