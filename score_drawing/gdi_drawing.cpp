/*
 * Draws notation onto a GDI device context: lines, white fills, bitmaps and styled text. Text work
 * turns a style number into a font through one shared lookup, which prefers handles installed by
 * the program and falls back to a set made on first need. Both sets live at file scope, so all
 * drawing objects share them. Line work sets pen and raster mode together, then puts the mode
 * back, while text takes one of two routes depending on whether the target is paper.
 */
#include "score_drawing/gdi_drawing.h"

#include <vector>

namespace vell::score_drawing {

using namespace vell::notation;

namespace {

HFONT installedFonts[NOTATION_FONT_COUNT] = {};
HFONT ownFonts[NOTATION_FONT_COUNT] = {};

struct FontDescription {
    int height;
    int weight;
    bool italic;
};
// Entries follow the style numbers counted from TEXT_STYLE_TIMESIG, so the order here must match
// them.
constexpr FontDescription kFonts[NOTATION_FONT_COUNT] = {
    {23, FW_NORMAL, false}, {20, FW_BOLD, false},  {13, FW_NORMAL, false},
    {17, FW_NORMAL, false}, {15, FW_NORMAL, true},
};

// Selects `font` into `dc` for the object's lifetime.
class FontSelection {
public:
    // A failed selection leaves previous_ null, and the destructor then has nothing to put back.
    FontSelection(HDC dc, HFONT font) : dc_(dc), previous_(SelectObject(dc, font)) {}
    ~FontSelection() {
        if (previous_) SelectObject(dc_, previous_);
    }
    FontSelection(const FontSelection&) = delete;
    FontSelection& operator=(const FontSelection&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

}  // namespace

// The caller owns the handles written to the array.
void CreateNotationFonts(HFONT fonts[NOTATION_FONT_COUNT]) {
    for (int i = 0; i < NOTATION_FONT_COUNT; ++i)
        fonts[i] = CreateFont(kFonts[i].height, 0, 0, 0, kFonts[i].weight, kFonts[i].italic, 0, 0,
                              DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                              DEFAULT_QUALITY, VARIABLE_PITCH | FF_ROMAN, "Times New Roman");
}

// Only the handles are copied, so they must outlive their use here. A null array clears every
// slot, which sends lookups back to the fallback set.
void InstallNotationFonts(const HFONT fonts[NOTATION_FONT_COUNT]) {
    for (int i = 0; i < NOTATION_FONT_COUNT; ++i) installedFonts[i] = fonts ? fonts[i] : 0;
}

HFONT NotationFont(int style) {
    if (style < TEXT_STYLE_TIMESIG || style > TEXT_STYLE_ITALIC) return 0;
    // TEXT_STYLE_TIMESIG + 1 gives index 1, the bold font of height 20.
    const int index = style - TEXT_STYLE_TIMESIG;
    if (installedFonts[index]) return installedFonts[index];
    // Slot 0 stands for the whole set: while it is empty, all the fallback fonts are made
    // together.
    if (!ownFonts[0]) CreateNotationFonts(ownFonts);
    return ownFonts[index];
}

// Answers the previous raster mode, which the caller must hand back to SetROP2; the black pen
// stays selected.
int GdiDrawing::PrepareLine(int mode) {
    SelectObject(dc_, GetStockObject(BLACK_PEN));
    // A black pen under NOTXOR inverts what lies beneath, so a second pass restores it.
    return SetROP2(dc_, mode == LINE_INVERT ? R2_NOTXORPEN : R2_COPYPEN);
}

void GdiDrawing::Line(int mode, int x1, int y1, int x2, int y2) {
    const int previous = PrepareLine(mode);
    MoveTo(dc_, x1, y1);
    LineTo(dc_, x2, y2);
    // Three strokes one pixel apart make the thick line. LineTo stops short of its end point, so
    // SetPixel adds the last pixel of the two outer strokes.
    if (mode == LINE_THICK) {
        MoveTo(dc_, x1, y1 - 1);
        LineTo(dc_, x2, y2 - 1);
        MoveTo(dc_, x1, y1 + 1);
        LineTo(dc_, x2, y2 + 1);
        SetPixel(dc_, x2, y2 - 1, RGB(0, 0, 0));
        SetPixel(dc_, x2, y2 + 1, RGB(0, 0, 0));
    }
    SetROP2(dc_, previous);
}

void GdiDrawing::Polyline(int mode, const DrawPoint* points, int count) {
    if (!points || count < 2) return;
    std::vector<POINT> platformPoints(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) platformPoints[i] = POINT{points[i].x, points[i].y};
    const int previous = PrepareLine(mode);
    ::Polyline(dc_, platformPoints.data(), count);
    SetROP2(dc_, previous);
}

void GdiDrawing::FillWhite(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return;
    // WHITENESS ignores whatever brush is selected.
    PatBlt(dc_, x, y, width, height, WHITENESS);
}

void GdiDrawing::Blit(HANDLE bitmap, int sourceX, int sourceY, int width, int height, int x,
                      int y) {
    if (!bitmap) return;
    const HDC memory = CreateCompatibleDC(dc_);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(dc_, x, y, width, height, memory, sourceX, sourceY, SRCCOPY);
    // The bitmap belongs to the caller, so it is released from the memory context before that
    // goes.
    SelectObject(memory, previous);
    DeleteDC(memory);
}

void GdiDrawing::TextOut(int style, int x, int y, const char* text, int length) {
    const HFONT font = NotationFont(style);
    if (!font || !text || length <= 0) return;
    // y is the baseline, while GDI places text by its top edge: with y 100 and an ascent of 18,
    // drawing starts at 82.
    const int ascent = TextAscent(style);
    if (paper_) {
        // Paper keeps text as text; over white paper its ink is all the AND would leave.
        FontSelection selection(dc_, font);
        const int previousMode = SetBkMode(dc_, TRANSPARENT);
        const COLORREF previousColour = SetTextColor(dc_, RGB(0, 0, 0));
        ::TextOut(dc_, x, y - ascent, text, length);
        SetTextColor(dc_, previousColour);
        SetBkMode(dc_, previousMode);
        return;
    }
    SIZE size{};
    {
        FontSelection selection(dc_, font);
        GetTextExtentPoint(dc_, text, length, &size);
    }
    if (size.cx <= 0 || size.cy <= 0) return;
    // Text goes through a white bitmap combined with AND, so only the ink lands and the
    // music beneath it stays.
    const HDC memory = CreateCompatibleDC(dc_);
    // Made compatible with dc_, since a new memory context holds a monochrome bitmap.
    const HBITMAP image = CreateCompatibleBitmap(dc_, size.cx, size.cy);
    const HGDIOBJ previousBitmap = SelectObject(memory, image);
    PatBlt(memory, 0, 0, size.cx, size.cy, WHITENESS);
    {
        FontSelection selection(memory, font);
        SetBkMode(memory, TRANSPARENT);
        SetTextColor(memory, RGB(0, 0, 0));
        ::TextOut(memory, 0, 0, text, length);
    }
    // Under AND, white source pixels keep the destination and black ones turn it black.
    BitBlt(dc_, x, y - ascent, size.cx, size.cy, memory, 0, 0, SRCAND);
    // A bitmap cannot be deleted while selected, so the old one goes back first.
    SelectObject(memory, previousBitmap);
    DeleteObject(image);
    DeleteDC(memory);
}

int GdiDrawing::TextAscent(int style) {
    const HFONT font = NotationFont(style);
    if (!font) return 0;
    FontSelection selection(dc_, font);
    TEXTMETRIC metrics{};
    if (!GetTextMetrics(dc_, &metrics)) return 0;
    return static_cast<int>(metrics.tmAscent);
}

int GdiDrawing::TextExtent(int style, const char* text, int length) {
    const HFONT font = NotationFont(style);
    if (!font || !text || length <= 0) return 0;
    FontSelection selection(dc_, font);
    SIZE size{};
    if (!GetTextExtentPoint(dc_, text, length, &size)) return 0;
    return static_cast<int>(size.cx);
}

// Answers 0 for a null handle or when GetObject fails.
int GdiDrawing::BitmapWidth(HANDLE bitmap) {
    BITMAP info{};
    if (!bitmap || !GetObject(bitmap, sizeof info, &info)) return 0;
    return static_cast<int>(info.bmWidth);
}

}  // namespace vell::score_drawing
