// The drawing primitives over a memory bitmap, read back pixel by pixel.
#include "score_drawing/gdi_drawing.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/testing.h"

using namespace vell::notation;
using namespace vell::score_drawing;

namespace {

using vell::testing::Picture;
using vell::testing::ReadBitmapPicture;

// Drives GdiDrawing against a small off-screen bitmap and checks the result by pixel colour. Each
// test starts from a white surface, draws through the shared device context, then takes a fresh
// Picture with Read, since a Picture taken earlier does not follow later drawing. Some tests keep
// an early Picture as the baseline that a later state must equal.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

class PrimitivesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dc = CreateCompatibleDC(0);
        bitmap = CreateCompatibleBitmap(dc, kW, kH);
        previous = SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, kW, kH, WHITENESS);
    }
    // The bitmap has to leave the device context before it is deleted, because GDI does not delete
    // a bitmap that is still selected; so the old object goes back first.
    void TearDown() override {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    Picture Read() const { return ReadBitmapPicture(bitmap); }
    // Counts non-white pixels in a half-open rectangle: x1 and y1 are left out, so (0, 0, kW, kH)
    // covers the whole bitmap.
    static int InkIn(const Picture& p, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += p.At(x, y) != kWhite;
        return n;
    }

    static constexpr int kW = 120, kH = 80;
    HDC dc = 0;
    HBITMAP bitmap = 0;
    HGDIOBJ previous = 0;
};

TEST_F(PrimitivesTest, InvertingLinesUndoThemselvesAndPlainLinesDrawBlack) {
    GdiDrawing d(dc);
    d.Line(LINE_PLAIN, 10, 10, 60, 10);
    const Picture plain = Read();
    EXPECT_EQ(plain.At(10, 10), kBlack);
    EXPECT_EQ(plain.At(59, 10), kBlack);
    EXPECT_EQ(plain.At(60, 10), kWhite);  // the end point is left out

    d.Line(LINE_INVERT, 30, 5, 30, 20);  // crosses the black line
    const Picture inverted = Read();
    EXPECT_EQ(inverted.At(30, 6), kBlack);
    EXPECT_EQ(inverted.At(30, 10), kWhite);
    // The second pass must bring back the plain picture, not a white one: (30, 10) went from black
    // to white and has to be black again.
    d.Line(LINE_INVERT, 30, 5, 30, 20);
    EXPECT_EQ(Read().pixels, plain.pixels);

    const DrawPoint v[] = {{70, 40}, {74, 44}, {78, 40}};
    d.Polyline(LINE_INVERT, v, 3);
    // (72, 42) is midway along the first diagonal, away from the vertices.
    EXPECT_EQ(Read().At(72, 42), kBlack);
    d.Polyline(LINE_INVERT, v, 3);
    EXPECT_EQ(Read().pixels, plain.pixels);
}

TEST_F(PrimitivesTest, ThickLinesCoverTheRowsAboveAndBelowAndTheirEnds) {
    GdiDrawing d(dc);
    d.Line(LINE_THICK, 10, 30, 40, 30);
    const Picture p = Read();
    for (int y : {29, 30, 31}) EXPECT_EQ(p.At(20, y), kBlack) << y;
    EXPECT_EQ(p.At(20, 28), kWhite);
    EXPECT_EQ(p.At(20, 32), kWhite);
    EXPECT_EQ(p.At(40, 29), kBlack);
    EXPECT_EQ(p.At(40, 31), kBlack);
    // The outer rows include the end column 40, while the middle row leaves it out as a plain line
    // does.
    EXPECT_EQ(p.At(40, 30), kWhite);
    d.FillWhite(0, 0, kW, kH);
    EXPECT_EQ(InkIn(Read(), 0, 0, kW, kH), 0);
}

TEST_F(PrimitivesTest, TextLandsOnlyItsInkWithTheBaselineAtY) {
    GdiDrawing d(dc);
    d.Line(LINE_PLAIN, 0, 50, kW, 50);  // music under the text stays
    const int ascent = d.TextAscent(TEXT_STYLE_TIMESIG);
    ASSERT_GT(ascent, 10);
    EXPECT_GT(ascent, d.TextAscent(TEXT_STYLE_SMALL));  // 23 against 13 pixels
    const int width = d.TextExtent(TEXT_STYLE_TIMESIG, "48", 2);
    EXPECT_GT(width, 0);
    d.TextOut(TEXT_STYLE_TIMESIG, 20, 55, "48", 2);
    const Picture p = Read();
    EXPECT_GT(InkIn(p, 20, 55 - ascent, 20 + width, 55), 20);
    // With an ascent of 23 the text starts at row 55 - 23 = 32, so rows 0 to 31 must stay white.
    EXPECT_EQ(InkIn(p, 0, 0, kW, 55 - ascent), 0);
    // An opaque text background would break this row.
    for (int x = 0; x < kW; ++x) ASSERT_EQ(p.At(x, 50), kBlack) << x;
}

TEST_F(PrimitivesTest, StylesOutsideSixToTenDrawAndMeasureNothing) {
    GdiDrawing d(dc);
    for (int style : {0, 5, 11}) {
        d.TextOut(style, 10, 40, "Text", 4);
        EXPECT_EQ(d.TextAscent(style), 0);
        EXPECT_EQ(d.TextExtent(style, "Text", 4), 0);
    }
    EXPECT_EQ(InkIn(Read(), 0, 0, kW, kH), 0);
    for (int style = TEXT_STYLE_TIMESIG; style <= TEXT_STYLE_ITALIC; ++style)
        EXPECT_GT(d.TextExtent(style, "Text", 4), 0) << style;
}

TEST_F(PrimitivesTest, BlitsCopyTheBitmapsTopLeftAndMeasureItsWidth) {
    GdiDrawing d(dc);
    const HDC sourceDc = CreateCompatibleDC(0);
    const HBITMAP source = CreateCompatibleBitmap(sourceDc, 9, 8);  // black
    EXPECT_EQ(d.BitmapWidth(source), 9);
    EXPECT_EQ(d.BitmapWidth(0), 0);
    d.Blit(source, 0, 0, 4, 3, 50, 20);
    const Picture p = Read();
    // 4 by 3 pixels make 12; copying the whole 9 by 8 source would give 72.
    EXPECT_EQ(InkIn(p, 0, 0, kW, kH), 12);
    EXPECT_EQ(p.At(50, 20), kBlack);
    EXPECT_EQ(p.At(53, 22), kBlack);
    d.Blit(0, 0, 0, 4, 3, 0, 0);  // a missing picture draws nothing
    EXPECT_EQ(Read().pixels, p.pixels);
    DeleteObject(source);
    DeleteDC(sourceDc);
}

}  // namespace
