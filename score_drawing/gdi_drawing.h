// The notation drawing primitives over a platform device context.
#pragma once

#include "notation/drawing.h"
#include "platform/gdi.h"

namespace vell::score_drawing {

constexpr int NOTATION_FONT_COUNT = 5;

// The five text fonts, in style order 6..10. The frame creates them at start-up and
// installs them; until then (a tool drawing without a frame) a set is made on first use.
void InstallNotationFonts(const HFONT fonts[NOTATION_FONT_COUNT]);
HFONT NotationFont(int style);  // 0 outside 6..10
// Creates the five fonts from their descriptions; the caller deletes them.
void CreateNotationFonts(HFONT fonts[NOTATION_FONT_COUNT]);

// Printers and files, where the drawing lands at the device's own resolution.
inline bool IsPaper(HDC dc) {
    const int technology = GetDeviceCaps(dc, TECHNOLOGY);
    return technology == DT_RASPRINTER || technology == DT_METAFILE;
}

class GdiDrawing : public notation::DrawingPrimitives {
public:
    explicit GdiDrawing(HDC dc) : dc_(dc), paper_(IsPaper(dc)) {}

    void Line(int mode, int x1, int y1, int x2, int y2) override;
    void Polyline(int mode, const notation::DrawPoint* points, int count) override;
    void FillWhite(int x, int y, int width, int height) override;
    void Blit(HANDLE bitmap, int sourceX, int sourceY, int width, int height, int x,
              int y) override;
    void TextOut(int style, int x, int y, const char* text, int length) override;
    int TextAscent(int style) override;
    int TextExtent(int style, const char* text, int length) override;
    int BitmapWidth(HANDLE bitmap) override;

    HDC Dc() const { return dc_; }

private:
    // Sets the black pen and the raster operation for `mode`; answers the old operation.
    int PrepareLine(int mode);

    HDC dc_;
    bool paper_;  // printers and files: text goes straight to the device, as text
};

}  // namespace vell::score_drawing
