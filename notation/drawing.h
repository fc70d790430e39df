// The drawing primitives the notation code draws and measures with. The staff view
// implements them over its device context and publishes the one in use.
#pragma once

#include "platform/kernel.h"

namespace vell::notation {

// Text styles select the notation fonts.
constexpr int TEXT_STYLE_TIMESIG = 6;  // 23 normal
constexpr int TEXT_STYLE_LARGE = 7;    // 20 bold
constexpr int TEXT_STYLE_SMALL = 8;    // 13 normal
constexpr int TEXT_STYLE_MEDIUM = 9;   // 17 normal
constexpr int TEXT_STYLE_ITALIC = 10;  // 15 italic

constexpr int LINE_PLAIN = 1;
constexpr int LINE_INVERT = 2;
constexpr int LINE_THICK = 3;

struct DrawPoint {
    int x;
    int y;
};

class DrawingPrimitives {
public:
    virtual ~DrawingPrimitives() = default;
    virtual void Line(int mode, int x1, int y1, int x2, int y2) = 0;
    virtual void Polyline(int mode, const DrawPoint* points, int count) = 0;
    virtual void FillWhite(int x, int y, int width, int height) = 0;
    virtual void Blit(HANDLE bitmap, int sourceX, int sourceY, int width, int height, int x,
                      int y) = 0;
    // Baseline at y; styles outside 6..10 draw nothing.
    virtual void TextOut(int style, int x, int y, const char* text, int length) = 0;
    virtual int TextAscent(int style) = 0;
    virtual int TextExtent(int style, const char* text, int length) = 0;
    virtual int BitmapWidth(HANDLE bitmap) = 0;
};

// The device measured by `Width`; null until a view publishes one (widths that need
// text metrics then count the text as 0 pixels wide).
DrawingPrimitives* CurrentDrawing();
void SetCurrentDrawing(DrawingPrimitives* device);

// What a beamed group hands each member chord when drawing it.
struct BeamInfo;

}  // namespace vell::notation
