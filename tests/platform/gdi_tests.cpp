// Painting: each DC kind draws into an image that reads back as pixels; raster operations,
// clipping, origins, bitmaps and the mapped fonts.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/platform/test_window.h"

using namespace test_window;
using vell::testing::Picture;

namespace {

// Drawing goes through GDI calls, and the results are read back as single pixels or whole pictures
// to compare. The window tests share a fixture that hands each of them a 64 x 48 child window
// already painted once, so the class background is the known starting state. The Gdi and Fonts
// tests need no window and work in memory contexts, where a bitmap must be selected before any
// pixel can be kept. The resource and cursor tests mostly build image bytes in memory, register
// them, load them by kind and name, and then look at the pixels or the cursor shown.
constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

// The class has to be registered before the windows are made, and the child goes away with its
// parent, so TearDown destroys only the top window. A test that destroys that window itself sets
// top to 0, or TearDown would destroy it a second time.
struct Canvas : ::testing::Test {
    HWND top = 0, view = 0;
    void SetUp() override {
        RegisterRecordingClass();
        top = MakeTopLevel();
        view = MakeChild(top, 1, 0, 0, 64, 48);
        vell::testing::RunUntilIdle();  // first paint: the class background
    }
    void TearDown() override {
        if (top) DestroyWindow(top);
    }
    // Reads the window and not a DC, so positions are device pixels whatever viewport origin or
    // clip a test has set.
    Picture Pixels() const { return vell::testing::ReadWindowPicture(view); }
    // A picture that is not one colour, so a wrong raster operation shows.
    void Stripes(HDC dc) {
        // FillRect takes the brush as an argument, so it is never selected and can be deleted at
        // once. The bars cover x 0 to 3, 8 to 11 and so on up to 56 to 59; the gaps keep the
        // background.
        HBRUSH red = CreateSolidBrush(RGB(200, 10, 60));
        for (int x = 0; x < 64; x += 8) {
            RECT r{x, 0, x + 4, 48};
            FillRect(dc, &r, red);
        }
        DeleteObject(red);
    }
};

TEST_F(Canvas, TheFirstPaintErasesWithTheClassBackground) {
    const Picture p = Pixels();
    ASSERT_EQ(p.width, 64);
    ASSERT_EQ(p.height, 48);
    EXPECT_EQ(p.At(0, 0), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(p.At(63, 47), GetSysColor(COLOR_WINDOW));
}

// R2_NOTMERGEPEN stores ~(pen | destination), which for a black pen is plain ~destination, its own
// inverse. A pixel where lines cross is inverted more than once in a pass, but the second pass
// repeats the same number, so the total is even and the pixel comes back.
TEST_F(Canvas, AnInvertingLineOutsidePaintDrawnTwiceRestoresEveryPixel) {
    HDC dc = GetDC(view);
    Stripes(dc);
    const Picture before = Pixels();
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SetROP2(dc, R2_NOTMERGEPEN);
    const POINT v[] = {{2, 2}, {30, 40}, {60, 3}, {2, 2}};
    Polyline(dc, v, 4);
    MoveTo(dc, 0, 20);
    LineTo(dc, 64, 20);
    const Picture drawn = Pixels();
    EXPECT_NE(drawn.pixels, before.pixels);
    // Column 10 lies in a red bar and row 20 is touched there by the straight line alone, so it is
    // inverted once. The mask clears the top byte that ~ sets, as a COLORREF holds colour in its
    // low 24 bits only.
    EXPECT_EQ(drawn.At(10, 20), ~before.At(10, 20) & 0xFFFFFF) << "black under mode 2 inverts";
    Polyline(dc, v, 4);
    MoveTo(dc, 0, 20);
    LineTo(dc, 64, 20);
    EXPECT_EQ(Pixels().pixels, before.pixels);
    ReleaseDC(view, dc);
}

// Uses the black pen a fresh DC starts with. From x 5 to 10 the pixels 5 to 9 are drawn, and from
// y 5 to 9 the pixels 5 to 8, so joined lines do not draw their shared point twice.
TEST_F(Canvas, LinesLeaveOutTheirEndPoint) {
    HDC dc = GetDC(view);
    MoveTo(dc, 5, 5);
    LineTo(dc, 10, 5);
    MoveTo(dc, 20, 5);
    LineTo(dc, 20, 9);
    const Picture p = Pixels();
    EXPECT_EQ(p.At(5, 5), kBlack);
    EXPECT_EQ(p.At(9, 5), kBlack);
    EXPECT_EQ(p.At(10, 5), kWhite);
    EXPECT_EQ(p.At(20, 8), kBlack);
    EXPECT_EQ(p.At(20, 9), kWhite);
    ReleaseDC(view, dc);
}

TEST_F(Canvas, BinaryRasterOperationsCombinePenAndDestination) {
    struct Case {
        int rop;
        COLORREF pen, dest, expected;
    };
    // The two colours differ in every channel, so mixing up pen and destination shows. For
    // R2_MERGENOTPEN the pen F0 0F 33 inverts to 0F F0 CC, and OR with 12 34 56 gives 1F F4 DE.
    const COLORREF d = RGB(0x12, 0x34, 0x56), p = RGB(0xF0, 0x0F, 0x33);
    const Case cases[] = {
        {R2_COPYPEN, p, d, p},
        {R2_NOT, p, d, RGB(0xED, 0xCB, 0xA9)},
        {R2_NOTMERGEPEN, kBlack, d, RGB(0xED, 0xCB, 0xA9)},
        {R2_NOTCOPYPEN, kBlack, d, kWhite},  // "fill white" under a black pen
        {R2_MERGENOTPEN, p, d, RGB(0x12 | 0x0F, 0x34 | 0xF0, 0x56 | 0xCC)},
        {R2_XORPEN, p, d, RGB(0x12 ^ 0xF0, 0x34 ^ 0x0F, 0x56 ^ 0x33)},
        {R2_MASKPEN, p, d, RGB(0x12 & 0xF0, 0x34 & 0x0F, 0x56 & 0x33)},
        {R2_NOP, p, d, d},
    };
    HDC dc = GetDC(view);
    for (const Case& c : cases) {
        // Back to plain copying first, so the mode of the case before is not in force while the
        // destination colour is laid down.
        SetROP2(dc, R2_COPYPEN);
        SetPixel(dc, 3, 3, c.dest);
        HPEN pen = CreatePen(PS_SOLID, 1, c.pen);
        HGDIOBJ old = SelectObject(dc, pen);
        SetROP2(dc, c.rop);
        MoveTo(dc, 3, 3);
        // The end point is left out, so this line is exactly the one pixel at (3, 3).
        LineTo(dc, 4, 3);
        EXPECT_EQ(GetPixel(dc, 3, 3), c.expected) << "rop " << c.rop;
        // The old pen goes back before the delete, since a pen should not be deleted while a DC
        // has it selected.
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    ReleaseDC(view, dc);
}

TEST_F(Canvas, BeginPaintClipsToTheInvalidAreaAndValidatesIt) {
    // Right and bottom are exclusive: the area is pixels 10 to 19 both ways, which is why (19, 19)
    // turns black below and (20, 20) does not.
    RECT part{10, 10, 20, 20};
    InvalidateRect(view, &part, FALSE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(view, &ps);
    EXPECT_EQ(ps.rcPaint.left, 10);
    EXPECT_EQ(ps.rcPaint.bottom, 20);
    // Asks for the whole window on purpose, so that only the clip set by BeginPaint can hold the
    // fill back.
    RECT all{0, 0, 64, 48};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EndPaint(view, &ps);
    const Picture p = Pixels();
    EXPECT_EQ(p.At(10, 10), kBlack);
    EXPECT_EQ(p.At(19, 19), kBlack);
    EXPECT_EQ(p.At(20, 20), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(p.At(0, 0), GetSysColor(COLOR_WINDOW));
    // GetUpdateRect returns FALSE when nothing is waiting to be painted; a area left invalid would
    // bring another WM_PAINT.
    EXPECT_FALSE(GetUpdateRect(view, nullptr, FALSE));
}

TEST_F(Canvas, ViewportOriginAndClipRectanglesApplyAndClipCanBeRemoved) {
    HDC dc = GetDC(view);
    // The device position is the logical one plus the origin, so logical y 15 lands on device row
    // 15 - 10 = 5.
    SetViewportOrg(dc, 0, -10);  // logical y = device y + 10
    SetPixel(dc, 4, 15, kBlack);
    EXPECT_EQ(Pixels().At(4, 5), kBlack);
    // The origin is reset before clipping because IntersectClipRect takes logical coordinates and
    // would otherwise place the rectangle 10 rows higher.
    SetViewportOrg(dc, 0, 0);
    IntersectClipRect(dc, 0, 0, 8, 8);
    RECT r{0, 0, 64, 48};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    Picture p = Pixels();
    EXPECT_EQ(p.At(7, 7), RGB(128, 128, 128));
    EXPECT_EQ(p.At(8, 8), GetSysColor(COLOR_WINDOW));
    // A null region removes the clip altogether. Until then the DC could reach only pixels 0 to 7,
    // since IntersectClipRect can only shrink the area.
    SelectClipRgn(dc, 0);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    EXPECT_EQ(Pixels().At(40, 40), RGB(192, 192, 192));
    ReleaseDC(view, dc);
}

TEST_F(Canvas, BlitsCopyAndCombineThroughMemoryContexts) {
    HDC screen = GetDC(view);
    Stripes(screen);
    const Picture before = Pixels();
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 16, 8);
    HGDIOBJ oldBmp = SelectObject(mem, bmp);
    // ink on white, as text is prepared: AND lets only the ink land on the picture
    RECT all{0, 0, 16, 8};
    FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetPixel(mem, 2, 2, kBlack);
    // SRCAND keeps destination & source: white is all ones and leaves the picture alone, black is
    // all zeros and forces black.
    BitBlt(screen, 0, 0, 16, 8, mem, 0, 0, SRCAND);
    Picture p = Pixels();
    EXPECT_EQ(p.At(2, 2), kBlack);
    EXPECT_EQ(p.At(1, 1), before.At(1, 1)) << "white AND keeps the picture";
    EXPECT_EQ(p.At(5, 5), before.At(5, 5));
    // The copy ignores what was there, so the ink at (2, 2) in the bitmap lands at 30 + 2 = 32
    // both ways.
    BitBlt(screen, 30, 30, 16, 8, mem, 0, 0, SRCCOPY);
    p = Pixels();
    EXPECT_EQ(p.At(30, 30), kWhite);
    EXPECT_EQ(p.At(32, 32), kBlack);
    // a pattern inversion drawn twice erases itself
    const Picture mid = Pixels();
    HBRUSH grey = CreateSolidBrush(RGB(0x55, 0xAA, 0x0F));
    // PatBlt has no brush argument and uses the selected one, unlike FillRect above.
    SelectObject(screen, grey);
    // PATINVERT stores destination ^ brush, and d ^ b ^ b is d again. The brush is not black, so
    // each pixel in the strip does change in between.
    PatBlt(screen, 3, 0, 20, 48, PATINVERT);
    EXPECT_NE(Pixels().pixels, mid.pixels);
    PatBlt(screen, 3, 0, 20, 48, PATINVERT);
    EXPECT_EQ(Pixels().pixels, mid.pixels);
    PatBlt(screen, 0, 0, 1, 1, DSTINVERT);
    EXPECT_EQ(Pixels().At(0, 0), ~mid.At(0, 0) & 0xFFFFFF);
    EXPECT_FALSE(PatBlt(screen, 0, 0, 1, 1, SRCCOPY)) << "a source operation needs a source";
    // Takes the grey brush out of the DC so that it can be deleted; the bitmap below leaves the
    // memory DC for the same reason.
    SelectObject(screen, GetStockObject(WHITE_BRUSH));
    DeleteObject(grey);
    SelectObject(mem, oldBmp);
    const Picture b = vell::testing::ReadBitmapPicture(bmp);
    EXPECT_EQ(b.width, 16);
    EXPECT_EQ(b.At(2, 2), kBlack);
    BITMAP info{};
    // GetObject returns the number of bytes it stored, so the full structure size means every
    // field was filled.
    ASSERT_EQ(GetObject(bmp, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 16);
    EXPECT_EQ(info.bmHeight, 8);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(view, screen);
}

TEST_F(Canvas, RestoreDcBringsBackSavedAttributesAndOriginAndClip) {
    HDC dc = GetDC(view);
    // The level is saved before anything changes, and -1 below means the most recent one, so the
    // restore must undo all three settings at once.
    const int saved = SaveDC(dc);
    ASSERT_GT(saved, 0);
    SetROP2(dc, R2_NOT);
    SetViewportOrg(dc, 5, 5);
    IntersectClipRect(dc, 0, 0, 2, 2);
    ASSERT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
    POINT origin;
    GetViewportOrgEx(dc, &origin);
    EXPECT_EQ(origin.x, 0);
    RECT box;
    GetClipBox(dc, &box);
    // The clip box is in logical coordinates, so this depends on the origin as well: with the
    // origin still at 5 the right edge would read 64 - 5 = 59.
    EXPECT_EQ(box.right, 64) << "the clip is the whole window again";
    // Restoring used up the only saved level.
    EXPECT_FALSE(RestoreDC(dc, -1)) << "nothing left to restore";
    ReleaseDC(view, dc);
    // a DC of a destroyed window draws nothing and fails nothing
    HDC stale = GetDC(view);
    DestroyWindow(top);
    // Keeps TearDown from destroying the window again.
    top = 0;
    EXPECT_TRUE(LineTo(stale, 10, 10));
    // Drawing reports success, but a read has no pixel to return and so gives CLR_INVALID.
    EXPECT_EQ(GetPixel(stale, 0, 0), CLR_INVALID);
    ReleaseDC(0, stale);
}

TEST_F(Canvas, RectangleFramesWithThePenAndFillsWithTheBrush) {
    HDC dc = GetDC(view);
    SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    // Right and bottom are exclusive, so the frame runs over x 10 to 19 and y 10 to 15, and the
    // brush fills what lies inside it, x 11 to 18 and y 11 to 14.
    Rectangle(dc, 10, 10, 20, 16);
    const Picture p = Pixels();
    EXPECT_EQ(p.At(10, 10), kBlack);
    EXPECT_EQ(p.At(19, 15), kBlack);
    EXPECT_EQ(p.At(15, 12), RGB(192, 192, 192));
    EXPECT_EQ(p.At(20, 16), GetSysColor(COLOR_WINDOW));
    ReleaseDC(view, dc);
}

TEST(Gdi, APatternBrushTilesFromTheOrigin) {
    HDC mem = CreateCompatibleDC(0);
    HBITMAP target = CreateCompatibleBitmap(mem, 16, 16);
    SelectObject(mem, target);
    // 8 x 8 pattern: a single white pixel at (1, 0)
    HDC pm = CreateCompatibleDC(0);
    HBITMAP pattern = CreateCompatibleBitmap(pm, 8, 8);
    SelectObject(pm, pattern);
    // Only this pixel is set, so the black expected at (2, 0) relies on a new bitmap starting out
    // as zeros.
    SetPixel(pm, 1, 0, kWhite);
    SelectObject(pm, GetStockObject(WHITE_BRUSH));  // not a bitmap: the DC keeps the pattern
    // Deleting the DC lets go of the pattern bitmap, which is then free to be made into a brush.
    DeleteDC(pm);
    HBRUSH brush = CreatePatternBrush(pattern);
    ASSERT_NE(brush, 0u);
    RECT r{0, 0, 16, 16};
    FillRect(mem, &r, brush);
    const Picture p = vell::testing::ReadBitmapPicture(target);
    EXPECT_EQ(p.At(1, 0), kWhite);
    // The pattern repeats every 8 pixels: 9 % 8 = 1 and 8 % 8 = 0, so this is pattern pixel (1, 0)
    // again, one tile across and one down.
    EXPECT_EQ(p.At(9, 8), kWhite);
    EXPECT_EQ(p.At(2, 0), kBlack);
    DeleteObject(brush);
    DeleteObject(pattern);
    // The target is still selected here, so its DC goes first and the bitmap after it.
    DeleteDC(mem);
    DeleteObject(target);
}

TEST(Gdi, StockObjectsSurviveDeletionAndStaleHandlesFail) {
    HGDIOBJ pen = GetStockObject(BLACK_PEN);
    // Deleting a stock object reports success and does nothing; the same handle is still handed
    // out and can still be selected.
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(GetStockObject(BLACK_PEN), pen);
    HDC mem = CreateCompatibleDC(0);
    EXPECT_EQ(SelectObject(mem, pen) != 0, true);
    HBRUSH b = CreateSolidBrush(kBlack);
    DeleteObject(b);
    // The variable still holds the old number, but the object behind it is gone, so selecting it
    // must give 0.
    EXPECT_EQ(SelectObject(mem, b), 0u);
    EXPECT_FALSE(DeleteDC(12345));
    DeleteDC(mem);
    EXPECT_EQ(CreateCompatibleBitmap(0, 0, 5), 0u);
    // That is 10,000,000,000 pixels, a count that does not fit in 32 bits, so the size has to be
    // checked without overflowing.
    EXPECT_EQ(CreateCompatibleBitmap(0, 100000, 100000), 0u) << "refused, not a crash";
}

// The editor's and sequencer's fonts: heights in device pixels, faces mapped.
TEST(Fonts, MappedFontsHaveThePixelMetricsTheirHeightsAsk) {
    struct Case {
        // The sign chooses what is measured: a positive height is the whole cell including
        // internal leading, a negative one is the character height without it. Weight 0 leaves the
        // weight to the font mapper.
        int height, weight;
        const char* face;
        BYTE pitchFamily;
    };
    const Case cases[] = {
        {23, FW_NORMAL, "", VARIABLE_PITCH | FF_ROMAN},  // time signature digits
        {20, FW_BOLD, "Times New Roman", 0},
        {13, FW_NORMAL, "Times New Roman", 0},
        {-9, FW_NORMAL, "Small Fonts", 34},
        {-10, 0, "MS Sans Serif", 0x20},
    };
    HDC mem = CreateCompatibleDC(0);
    for (const Case& c : cases) {
        HFONT f =
            CreateFont(c.height, 0, 0, 0, c.weight, 0, 0, 0, 0, 0, 0, 0, c.pitchFamily, c.face);
        ASSERT_NE(f, 0u);
        HGDIOBJ old = SelectObject(mem, f);
        TEXTMETRIC tm{};
        ASSERT_TRUE(GetTextMetrics(mem, &tm));
        if (c.height > 0) {
            EXPECT_LE(tm.tmHeight, c.height) << c.face << " " << c.height;
            // The mapped font may be up to two pixels smaller than asked but not taller: 23 allows
            // 21 to 23. Negative heights must match exactly, so -9 needs height less internal
            // leading to be 9.
            EXPECT_GE(tm.tmHeight, c.height - 2) << c.face << " " << c.height;
        } else {
            EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -c.height) << c.face;
        }
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
        // The extent is packed, with the width in the low word.
        EXPECT_GT(LOWORD(GetTextExtent(mem, "4", 1)), 0);
        LOGFONT lf{};
        GetObject(f, sizeof lf, &lf);
        // The LOGFONT gives back the height as requested, sign included, not the one measured
        // above.
        EXPECT_EQ(lf.lfHeight, c.height);
        SelectObject(mem, old);
        DeleteObject(f);
    }
    DeleteDC(mem);
}

TEST(Fonts, TimesNewRomanIsWiderThanItsSansFallbackAndTextDrawsInk) {
    HDC mem = CreateCompatibleDC(0);
    HBITMAP bmp = CreateCompatibleBitmap(mem, 80, 30);
    SelectObject(mem, bmp);
    RECT r{0, 0, 80, 30};
    FillRect(mem, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HFONT serif = CreateFont(20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Times New Roman");
    SelectObject(mem, serif);
    SetBkMode(mem, TRANSPARENT);
    TextOut(mem, 2, 2, "Wg", 2);
    const Picture p = vell::testing::ReadBitmapPicture(bmp);
    int ink = 0;
    // Counts wholly black pixels only, so softened edge pixels do not add to the ink.
    for (DWORD px : p.pixels) ink += px == kBlack;
    EXPECT_GT(ink, 20);
    // text is bytes: invalid UTF-8 still measures and draws without harm
    EXPECT_GT(LOWORD(GetTextExtent(mem, "\xFF\xFE", 2)), 0);
    // A stock font replaces the serif one so that it is no longer in use when deleted.
    SelectObject(mem, GetStockObject(SYSTEM_FONT));
    DeleteObject(serif);
    DeleteDC(mem);
    DeleteObject(bmp);
}

}  // namespace

namespace {

// A 24-bit BMP file in memory: what a program compiles in for its bitmaps.
std::vector<unsigned char> Bmp(int w, int h, COLORREF fill, int inkX, int inkY) {
    // BMP rows are padded to a multiple of four bytes: 9 pixels take 27 bytes, and (27 + 3) & ~3
    // is 28.
    const int row = (w * 3 + 3) & ~3;
    // The pixels follow a 14-byte file header and a 40-byte info header; a 9 x 8 image is 54 + 28
    // * 8 = 278 bytes.
    const int size = 54 + row * h;
    std::vector<unsigned char> b(static_cast<std::size_t>(size), 0);
    // Writes the low byte first, as the format wants, whatever the byte order of the machine.
    auto put32 = [&](int at, int v) {
        for (int i = 0; i < 4; ++i)
            b[static_cast<std::size_t>(at + i)] = static_cast<unsigned char>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    // A positive height means the rows are stored bottom-up.
    put32(22, h);
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF c = (x == inkX && y == inkY) ? RGB(0, 0, 0) : fill;
            // Row 0 of the picture is stored last. For x 4, y 3 in a 9 x 8 image this is 54 + 4 *
            // 28 + 12 = 178.
            const std::size_t at = static_cast<std::size_t>(54 + (h - 1 - y) * row + x * 3);
            // Each pixel is stored as blue, green, red.
            b[at] = GetBValue(c);
            b[at + 1] = GetGValue(c);
            b[at + 2] = GetRValue(c);
        }
    return b;
}

TEST(Resources, BitmapsCursorsAndIconsLoadFromTheProgramsImageBytes) {
    // Static, so the pointers in the registered entries stay valid after the test has returned.
    static const std::vector<unsigned char> head = Bmp(9, 8, RGB(255, 255, 255), 4, 3);
    static const std::vector<unsigned char> cursor = Bmp(16, 16, RGB(255, 255, 255), 1, 1);
    static const unsigned char junk[] = {1, 2, 3, 4};
    const ResourceEntry entries[] = {
        {ResourceKind::Bitmap, MAKEINTRESOURCE(2018), head.data(), head.size()},
        {ResourceKind::Bitmap, MAKEINTRESOURCE(2019), junk, sizeof junk},
        {ResourceKind::Cursor, MAKEINTRESOURCE(5000), cursor.data(), cursor.size(), 1, 1},
        {ResourceKind::Icon, MAKEINTRESOURCE(2000), cursor.data(), cursor.size()},
    };
    RegisterResources(entries, std::size(entries));
    const HINSTANCE program = GetModuleHandle(nullptr);
    const HBITMAP bmp = LoadBitmap(program, MAKEINTRESOURCE(2018));
    ASSERT_NE(bmp, 0u);
    BITMAP info{};
    GetObject(bmp, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 9);
    EXPECT_EQ(info.bmHeight, 8);
    const Picture p = vell::testing::ReadBitmapPicture(bmp);
    // The ink is off the middle row, so an image read upside down would have it at row 7 - 3 = 4
    // and fail here.
    EXPECT_EQ(p.At(4, 3), kBlack) << "rows are read top-down";
    EXPECT_EQ(p.At(0, 0), kWhite);
    EXPECT_EQ(LoadBitmap(program, MAKEINTRESOURCE(2019)), 0u) << "unreadable bytes";
    EXPECT_EQ(LoadBitmap(program, MAKEINTRESOURCE(7777)), 0u);
    const HCURSOR c = LoadCursor(program, MAKEINTRESOURCE(5000));
    EXPECT_NE(c, 0u);
    // Loading the same cursor again gives the same handle, so it is shared; only the bitmap is
    // deleted at the end.
    EXPECT_EQ(LoadCursor(program, MAKEINTRESOURCE(5000)), c);
    EXPECT_NE(LoadIcon(program, MAKEINTRESOURCE(2000)), 0u);
    DeleteObject(bmp);
}

TEST(Cursors, TheClassCursorFollowsTheMouseAndAShapeSetLastsUntilTheNextMove) {
    static const std::vector<unsigned char> normal = Bmp(16, 16, RGB(255, 255, 255), 1, 1);
    static const std::vector<unsigned char> insert = Bmp(16, 16, RGB(255, 255, 255), 2, 2);
    const ResourceEntry entries[] = {
        {ResourceKind::Cursor, MAKEINTRESOURCE(5000), normal.data(), normal.size()},
        {ResourceKind::Cursor, MAKEINTRESOURCE(5001), insert.data(), insert.size()},
    };
    RegisterResources(entries, std::size(entries));
    const HINSTANCE program = GetModuleHandle(nullptr);
    const HCURSOR c5000 = LoadCursor(program, MAKEINTRESOURCE(5000));
    const HCURSOR c5001 = LoadCursor(program, MAKEINTRESOURCE(5001));
    ASSERT_TRUE(c5000 && c5001);
    WNDCLASS wc{};
    // With the default procedure nothing in the class picks a cursor itself, so what shows comes
    // from the class or from SetCursor.
    wc.lpfnWndProc = DefWindowProc;
    wc.hCursor = c5000;
    wc.lpszClassName = "CursorCanvas";
    RegisterClass(&wc);
    RegisterRecordingClass();
    const HWND top = MakeTopLevel();
    const HWND canvas = MakeChild(top, 1, 0, 0, 50, 50, "CursorCanvas");
    vell::testing::InjectMouseMove(canvas, 5, 5);
    EXPECT_EQ(vell::testing::ShownCursor(canvas), c5000);
    SetCursor(c5001);
    EXPECT_EQ(vell::testing::ShownCursor(canvas), c5001);
    vell::testing::InjectMouseMove(canvas, 6, 6);
    EXPECT_EQ(vell::testing::ShownCursor(canvas), c5000) << "the next move takes the class cursor";
    // Changes the class and not just this window; the test looks at the cursor after the next
    // move, when the class cursor is taken again.
    SetClassLongPtr(canvas, GCL_HCURSOR, c5001);  // insert mode, for every window of the class
    vell::testing::InjectMouseMove(canvas, 7, 7);
    EXPECT_EQ(vell::testing::ShownCursor(canvas), c5001);
    const HCURSOR wait = LoadCursor(0, IDC_WAIT);
    SetCursor(wait);
    // An ordinary shape gave way to the class cursor on a move; the wait cursor must not, and it
    // ends only when another cursor is set.
    vell::testing::InjectMouseMove(canvas, 8, 8);
    EXPECT_EQ(vell::testing::ShownCursor(canvas), wait) << "the wait cursor holds while busy";
    SetCursor(LoadCursor(0, IDC_ARROW));
    EXPECT_NE(vell::testing::ShownCursor(canvas), wait);
    DestroyWindow(top);
}

TEST(Resources, ImagesCompiledInByTheBuildAreThereAtStart) {
    // This test registers nothing itself, so a handle here shows that the entry was already in the
    // table.
    const HBITMAP head = LoadBitmap(GetModuleHandle(nullptr), MAKEINTRESOURCE(2017));
    ASSERT_NE(head, 0u) << "registered before main by the generated table";
    const Picture p = vell::testing::ReadBitmapPicture(head);
    ASSERT_EQ(p.width, 9);
    ASSERT_EQ(p.height, 8);
    EXPECT_EQ(p.At(4, 1), kBlack);
    EXPECT_EQ(p.At(4, 3), kWhite) << "an open head";
    EXPECT_EQ(p.At(0, 0), kWhite);
    const ResourceEntry* cursor = FindResourceEntry(ResourceKind::Cursor, "embedded");
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->hotX, 3);
    EXPECT_EQ(cursor->hotY, 4);
    DeleteObject(head);
}

}  // namespace
