// A score on paper: systems of bars down the page, as many bars to a system as fit the
// page's width at the screen's own bar widths, as many systems to a page as fit its
// height; the stave names on the first system, the clef and key in force at the start of
// every other, the title on the first page and the page number at the foot. The editor's
// Print and the tool's PDF and SVG output share it.
#pragma once

#include <string>
#include <vector>

#include "notation/score.h"
#include "platform/gdi.h"

namespace vell::score_drawing {

// The drawable part of a page, as the printing calls report it.
struct PaperSize {
    int width = 0;  // device pixels (HORZRES, VERTRES)
    int height = 0;
    int dpiX = 96;  // LOGPIXELSX, LOGPIXELSY
    int dpiY = 96;
};
PaperSize PaperSizeOf(HDC dc);

// Screen pixels count 96 to the inch on paper; the layout is in them.
constexpr int SCREEN_DPI = 96;
constexpr int TITLE_BAND = 60;   // above the first system of the first page
constexpr int FOOTER_BAND = 30;  // below the last system of every page

struct PrintedSystem {
    int firstBar = 0;  // bar indices, both drawn
    int lastBar = 0;
    double scale = 1;      // below 1 when the system is shrunk to fit the page
    int top = 0;           // in screen pixels from the drawable area's top
    int clefKeyWidth = 0;  // the clef and key drawn before the first bar
    bool staveNames = false;
};

struct PrintedPage {
    std::vector<PrintedSystem> systems;
};

// Lays out bars firstBar..lastBar (-1: to the end) of `score`.
std::vector<PrintedPage> LayOutPages(notation::Score* score, const PaperSize& paper, int firstBar,
                                     int lastBar);

// Draws page `index` of `pages` on a DC between StartPage and EndPage.
void DrawPage(notation::Score* score, HDC dc, const PaperSize& paper,
              const std::vector<PrintedPage>& pages, int index, const std::string& title);

// Prints pages fromPage..toPage (1-based; 0 for all) `copies` times as one document on a
// printer or PDF DC: StartDoc (with `output`, a file for the file devices) to EndDoc.
// False, the document abandoned, when the device failed.
bool PrintScore(notation::Score* score, HDC dc, const std::vector<PrintedPage>& pages,
                const std::string& title, const char* output, int fromPage, int toPage, int copies);

}  // namespace vell::score_drawing
