// Drawing into a DC's image with the platform's raster operations. Pixels are set one by
// one (no antialiasing, integer coordinates, lines without their end point), so an
// inverting figure drawn twice restores the picture exactly.
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <set>

#include "platform/gdi_internal.h"

namespace vell::platform {
namespace {

// Turns the drawing calls into pixel changes on the image behind a device context, while paper
// contexts are passed on to the Paper functions. Each call looks up the context, resolves its pen
// or brush into a small value, adds the viewport origin and walks the pixels that lie in the
// effective clip. Areas go through ForEachPixel or FillSolid, lines and outlines through
// PixelSink, and both report the changed rectangle with Dirty. Colours are handled as 24-bit
// values under this mask, and Put adds the opaque alpha byte.
constexpr std::uint32_t kRgbMask = 0x00FFFFFF;

// Binary raster operation: code - 1 is the truth table over (pen, destination).
std::uint32_t Rop2(int code, std::uint32_t p, std::uint32_t d) {
    const unsigned f = static_cast<unsigned>(code - 1) & 0xF;
    std::uint32_t r = 0;
    if (f & 1) r |= ~p & ~d;
    if (f & 2) r |= ~p & d;
    if (f & 4) r |= p & ~d;
    if (f & 8) r |= p & d;
    return r & kRgbMask;
}

// Ternary raster operation: bit (P<<2 | S<<1 | D) of the code byte.
std::uint32_t Rop3(unsigned code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    std::uint32_t r = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (!(code & (1u << i))) continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r & kRgbMask;
}

// Compares the table half where S is 1 with the half where S is 0; if they match, the source has
// no effect. For 0xCC the halves are 0x33 and 0, so it is used; for 0xF0 both are 0x30, so it is
// not.
bool RopUsesSource(unsigned code) {
    return ((code >> 2) & 0x33) != (code & 0x33);
}

// Assumes 32-bit pixels and a position inside the image; neither is checked here, so callers clip
// first.
void Put(QImage& image, int x, int y, std::uint32_t rgb) {
    reinterpret_cast<QRgb*>(image.scanLine(y))[x] = 0xFF000000u | (rgb & kRgbMask);
}
// Strips the alpha byte, so the raster operations see colour bits alone.
std::uint32_t Get(const QImage& image, int x, int y) {
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x] & kRgbMask;
}

std::uint32_t Rgb(COLORREF c) {
    return ToRgb(c) & kRgbMask;
}

// A brush resolved for one drawing call. The pattern pointer is borrowed from the brush object, so
// a Brush must not outlive it.
struct Brush {
    bool none = true;
    std::uint32_t colour = 0;
    const QImage* pattern = nullptr;
    QPoint origin;
    std::uint32_t At(int x, int y) const {
        if (!pattern) return colour;
        const int w = pattern->width(), h = pattern->height();
        // The % operator keeps the sign of a negative left side, so the width is added and the
        // remainder taken again. With a width of 8 and an offset of -3, -3 + 8 gives column 5, and
        // tiling stays seamless left of and above the origin.
        const int px = ((x - origin.x()) % w + w) % w, py = ((y - origin.y()) % h + h) % h;
        return Get(*pattern, px, py);
    }
};

// Small handles from 1 to 0xFF are not objects but system colour indexes plus one, so COLOR_WINDOW
// + 1 selects the window colour. A null brush, a bad handle or an object of another kind comes
// back with none set.
Brush BrushOf(DeviceContext& dc, HBRUSH handle) {
    Brush b;
    b.origin = dc.state.brushOrigin;
    if (handle != 0 && handle < 0x100) {
        b.none = false;
        b.colour = Rgb(GetSysColor(static_cast<int>(handle) - 1));
        return b;
    }
    GdiObject* o = FindObject(handle);
    if (!o || o->kind != GdiKind::Brush || o->nullBrush) return b;
    b.none = false;
    if (!o->pattern.isNull()) b.pattern = &o->pattern;
    b.colour = Rgb(o->colour);
    return b;
}

struct Pen {
    bool none = true;
    std::uint32_t colour = 0;
    int width = 1;
};

// A missing pen and PS_NULL both give none, which callers treat as drawing no line. A width of 0
// becomes one pixel.
Pen PenOf(DeviceContext& dc) {
    Pen p;
    GdiObject* o = FindObject(dc.state.pen);
    if (!o || o->kind != GdiKind::Pen || o->penStyle == PS_NULL) return p;
    p.none = false;
    p.colour = Rgb(o->colour);
    p.width = std::max(1, o->penWidth);
    return p;
}

// Applies `fn(x, y)` to every pixel of the device rectangle that lies in the clip.
template <class F>
void ForEachPixel(DeviceContext& dc, const QRect& deviceRect, F&& fn) {
    QImage* image = TargetImage(dc);
    if (!image || deviceRect.isEmpty()) return;
    const QRegion clip = EffectiveClip(dc) & deviceRect;
    for (const QRect& r : clip)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) fn(*image, x, y);
    Dirty(dc, clip.boundingRect());
}

// Fills the device rectangle, as far as it lies in the clip, with one colour a row at a time.
void FillSolid(DeviceContext& dc, const QRect& deviceRect, std::uint32_t rgb) {
    QImage* image = TargetImage(dc);
    if (!image || deviceRect.isEmpty()) return;
    const QRegion clip = EffectiveClip(dc) & deviceRect;
    const QRgb pixel = 0xFF000000u | (rgb & kRgbMask);
    for (const QRect& r : clip)
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image->scanLine(y));
            // std::fill stops before its end pointer, while right() is the last pixel inside,
            // hence the + 1.
            std::fill(row + r.left(), row + r.right() + 1, pixel);
        }
    Dirty(dc, clip.boundingRect());
}

// Collects the pixels of one figure. Image and clip are fetched once at construction, so the
// context's clip and bitmap must stay unchanged while the sink lives. The changed area is reported
// once, when the sink is destroyed.
class PixelSink {
public:
    PixelSink(DeviceContext& dc) : dc_(dc), image_(TargetImage(dc)), clip_(EffectiveClip(dc)) {}
    // Sets one device pixel under the ROP2 with the pen colour.
    void Plot(int x, int y, const Pen& pen) {
        if (!image_) return;
        if (pen.width <= 1) {
            PlotOne(x, y, pen.colour);
            return;
        }
        // A wide pen is a square around the point: width 3 covers offsets -1 to 1, width 2 covers
        // -1 and 0.
        const int lo = -(pen.width / 2), hi = lo + pen.width;
        for (int dy = lo; dy < hi; ++dy)
            for (int dx = lo; dx < hi; ++dx) PlotOne(x + dx, y + dy, pen.colour);
    }
    ~PixelSink() {
        if (!touched_.isEmpty()) Dirty(dc_, touched_);
    }

private:
    // Clipping comes first, so pixels outside are neither remembered nor marked as changed. The
    // key for seen pixels has y in the upper 32 bits and x in the lower, so each position gets its
    // own value.
    void PlotOne(int x, int y, std::uint32_t colour) {
        if (!clip_.contains(QPoint(x, y))) return;
        // a wide pen must not invert a pixel twice
        if (wide_ &&
            !seen_.insert(static_cast<long long>(y) << 32 | static_cast<unsigned>(x)).second)
            return;
        Put(*image_, x, y, Rop2(dc_.state.rop2, colour, Get(*image_, x, y)));
        touched_ |= QRect(x, y, 1, 1);
    }

public:
    // Turns on the check for repeated pixels. It must be set before the first Plot, since earlier
    // pixels are not remembered. Thin figures that meet or cross themselves need it too.
    bool wide_ = false;

private:
    DeviceContext& dc_;
    QImage* image_;
    QRegion clip_;
    QRect touched_;
    std::set<long long> seen_;
};

// Bresenham from (x0, y0) towards (x1, y1), leaving out the end point.
template <class F>
void LinePixels(int x0, int y0, int x1, int y1, F&& plot) {
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (x0 != x1 || y0 != y1) {
        plot(x0, y0);
        const int e2 = 2 * err;
        // Both tests use the e2 taken before either step, so one round can move in x and y
        // together and make a diagonal step.
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void DrawLine(DeviceContext& dc, PixelSink& sink, const Pen& pen, QPoint from, QPoint to) {
    const QPoint a = from + dc.state.origin, b = to + dc.state.origin;
    LinePixels(a.x(), a.y(), b.x(), b.y(), [&](int x, int y) { sink.Plot(x, y, pen); });
}

// For the paper functions: the exclusive right and bottom edges become inclusive corners, and no
// origin is added.
QRect LogicalRect(const RECT& r) {
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)).normalized();
}

// Swaps reversed edges and adds the viewport origin. Equal edges give an empty rectangle, which
// the pixel loops skip.
QRect DeviceRect(const DeviceContext& dc, int left, int top, int right, int bottom) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    return QRect(left + dc.state.origin.x(), top + dc.state.origin.y(), right - left, bottom - top);
}

}  // namespace
}  // namespace vell::platform

using namespace vell::platform;

// Returns the old position packed as two 16-bit halves. A 0 may be failure or an old position of
// (0, 0).
DWORD MoveTo(HDC dc, int x, int y) {
    POINT old{0, 0};
    if (!MoveToEx(dc, x, y, &old)) return 0;
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(old.x), static_cast<WORD>(old.y)));
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
    DeviceContext* d = FindDc(dc);
    if (!d) return FALSE;
    if (previous) *previous = {d->state.position.x(), d->state.position.y()};
    // Kept in logical units; the origin is added when a line is drawn, so a later origin change
    // also moves the line's start.
    d->state.position = QPoint(x, y);
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
    DeviceContext* d = FindDc(dc);
    if (!d) return FALSE;
    if (d->paper) {
        PaperLine(*d, d->state.position, QPoint(x, y));
        d->state.position = QPoint(x, y);
        return TRUE;
    }
    const Pen pen = PenOf(*d);
    if (!pen.none) {
        PixelSink sink(*d);
        // A thin straight line does not visit a pixel twice, so the cost of remembering pixels is
        // spared.
        sink.wide_ = pen.width > 1;
        DrawLine(*d, sink, pen, d->state.position, QPoint(x, y));
    }
    // The position moves on even when the pen draws nothing, so the next line starts in the right
    // place.
    d->state.position = QPoint(x, y);
    return TRUE;
}

// Neither reads nor changes the current position. The last point itself is left undrawn, as in
// LineTo, and a null pen counts as success.
BOOL Polyline(HDC dc, const POINT* points, int count) {
    DeviceContext* d = FindDc(dc);
    if (!d || !points || count < 2) return FALSE;
    if (d->paper) return PaperPolyline(*d, points, count);
    const Pen pen = PenOf(*d);
    if (pen.none) return TRUE;
    PixelSink sink(*d);
    sink.wide_ = true;  // a shared vertex is drawn once, so inverting stays exact
    for (int i = 1; i < count; ++i)
        DrawLine(*d, sink, pen, QPoint(points[i - 1].x, points[i - 1].y),
                 QPoint(points[i].x, points[i].y));
    return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    DeviceContext* d = FindDc(dc);
    if (!d) return FALSE;
    if (d->paper)
        return PaperRectangle(*d,
                              QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).normalized(),
                              !PenOf(*d).none, d->state.brush);
    const QRect r = DeviceRect(*d, left, top, right, bottom);
    if (r.width() < 1 || r.height() < 1) return TRUE;
    const Pen pen = PenOf(*d);
    const Brush brush = BrushOf(*d, d->state.brush);
    const int rop = d->state.rop2;
    // With a pen the fill stays one pixel inside the outline. Otherwise border pixels would go
    // through the raster operation twice, once with the brush and once with the pen, and an
    // inverting mode would give the wrong result there.
    const QRect inner = pen.none ? r : r.adjusted(1, 1, -1, -1);
    if (!brush.none)
        ForEachPixel(*d, inner, [&](QImage& img, int x, int y) {
            Put(img, x, y, Rop2(rop, brush.At(x, y), Get(img, x, y)));
        });
    if (!pen.none) {
        PixelSink sink(*d);
        sink.wide_ = true;  // corners once
        Pen thin = pen;
        // The outline is one pixel thick for any pen width, matching the one pixel the fill leaves
        // free.
        thin.width = 1;
        for (int x = r.left(); x <= r.right(); ++x) {
            sink.Plot(x, r.top(), thin);
            sink.Plot(x, r.bottom(), thin);
        }
        // Starts below the top row and ends above the bottom one, as those rows are already
        // plotted. In a rectangle one pixel wide, left and right coincide and the sink drops the
        // repeat.
        for (int y = r.top() + 1; y < r.bottom(); ++y) {
            sink.Plot(r.left(), y, thin);
            sink.Plot(r.right(), y, thin);
        }
    }
    return TRUE;
}

// Writes the brush colour directly, whatever the ROP2 mode. The null brush test comes before the
// paper branch, so both kinds of context return 0 for it.
int FillRect(HDC dc, const RECT* rect, HBRUSH brushHandle) {
    DeviceContext* d = FindDc(dc);
    if (!d || !rect) return 0;
    const Brush brush = BrushOf(*d, brushHandle);
    if (brush.none) return 0;
    // The paper functions take the raster operation's code byte, which is in bits 16 to 23; for
    // PATCOPY that is 0xF0.
    if (d->paper) return PaperFill(*d, LogicalRect(*rect), brushHandle, PATCOPY >> 16);
    const QRect r = DeviceRect(*d, rect->left, rect->top, rect->right, rect->bottom);
    // A canvas is cleared with a solid brush on every paint.
    if (!brush.pattern) {
        FillSolid(*d, r, brush.colour);
        return 1;
    }
    ForEachPixel(*d, r, [&](QImage& img, int x, int y) { Put(img, x, y, brush.At(x, y)); });
    return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brushHandle) {
    DeviceContext* d = FindDc(dc);
    if (!d || !rect) return 0;
    const Brush brush = BrushOf(*d, brushHandle);
    if (brush.none) return 0;
    if (d->paper) return PaperFrame(*d, LogicalRect(*rect), brushHandle);
    const QRect r = DeviceRect(*d, rect->left, rect->top, rect->right, rect->bottom);
    if (r.isEmpty()) return 1;
    QRegion frame(r);
    // Removing the inner rectangle leaves a border one pixel wide. If the rectangle is at most two
    // pixels wide or high, the inner part is empty and all of it is painted.
    frame -= r.adjusted(1, 1, -1, -1);
    for (const QRect& part : frame)
        ForEachPixel(*d, part, [&](QImage& img, int x, int y) { Put(img, x, y, brush.At(x, y)); });
    return 1;
}

BOOL InvertRect(HDC dc, const RECT* rect) {
    DeviceContext* d = FindDc(dc);
    if (!d || !rect) return FALSE;
    if (d->paper) return PaperFill(*d, LogicalRect(*rect), 0, DSTINVERT >> 16);
    const QRect r = DeviceRect(*d, rect->left, rect->top, rect->right, rect->bottom);
    // The complement also sets the top byte, which Put masks off. Inverting the same rectangle
    // again restores it.
    ForEachPixel(*d, r, [&](QImage& img, int x, int y) { Put(img, x, y, ~Get(img, x, y)); });
    return TRUE;
}

// Returns the colour that was set, without its top byte, or CLR_INVALID if the point is clipped or
// there is no image.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
    DeviceContext* d = FindDc(dc);
    if (!d) return CLR_INVALID;
    if (d->paper) return PaperPixel(*d, x, y, colour) ? colour & 0xFFFFFF : CLR_INVALID;
    QImage* image = TargetImage(*d);
    const QPoint p = QPoint(x, y) + d->state.origin;
    if (!image || !EffectiveClip(*d).contains(p)) return CLR_INVALID;
    Put(*image, p.x(), p.y(), Rgb(colour));
    Dirty(*d, QRect(p, QSize(1, 1)));
    return colour & 0xFFFFFF;
}

// Subject to the clip like drawing: a point outside it gives CLR_INVALID even if the image has a
// pixel there.
COLORREF GetPixel(HDC dc, int x, int y) {
    DeviceContext* d = FindDc(dc);
    if (!d) return CLR_INVALID;
    QImage* image = TargetImage(*d);
    const QPoint p = QPoint(x, y) + d->state.origin;
    if (!image || !EffectiveClip(*d).contains(p)) return CLR_INVALID;
    return FromRgb(Get(*image, p.x(), p.y()));
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    DeviceContext* d = FindDc(dc);
    if (!d) return FALSE;
    const unsigned code = (rop >> 16) & 0xFF;
    // There is no source context here, so operations whose result depends on one are refused.
    if (RopUsesSource(code)) return FALSE;
    if (d->paper)
        return PaperFill(*d, QRect(x, y, width, height).normalized(), d->state.brush,
                         static_cast<int>(code));
    const Brush brush = BrushOf(*d, d->state.brush);
    const QRect r = DeviceRect(*d, x, y, x + width, y + height);
    ForEachPixel(*d, r, [&](QImage& img, int px, int py) {
        // Without a brush the pattern operand is 0, which makes no difference to operations such
        // as DSTINVERT that ignore it.
        const std::uint32_t p = brush.none ? 0 : brush.At(px, py);
        Put(img, px, py, Rop3(code, p, 0, Get(img, px, py)));
    });
    return TRUE;
}

// Walks the destination pixels and picks one source pixel for each, without blending. The source
// context is needed only if the operation uses it, so for others its handle may be 0. Paper
// contexts get the request passed on whole.
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw,
                int sh, DWORD rop) {
    DeviceContext* d = FindDc(dest);
    if (!d) return FALSE;
    const unsigned code = (rop >> 16) & 0xFF;
    if (d->paper)
        return PaperBlit(*d, QRectF(x, y, width, height), FindDc(source), QRect(sx, sy, sw, sh),
                         code);
    QImage srcCopy;
    QPoint srcOrigin;
    if (RopUsesSource(code)) {
        DeviceContext* s = FindDc(source);
        QImage* si = s ? TargetImage(*s) : nullptr;
        // Refuses a missing source image or an empty source area before anything is drawn.
        if (!si || sw == 0 || sh == 0) return FALSE;
        srcOrigin = QPoint(sx, sy) + s->state.origin;
        // a copy, so a blit within one image reads the pixels as they were
        srcCopy = si->copy(srcOrigin.x(), srcOrigin.y(), std::abs(sw), std::abs(sh));
    }
    const Brush brush = BrushOf(*d, d->state.brush);
    const QRect r = DeviceRect(*d, x, y, x + width, y + height);
    const QPoint topLeft = QPoint(x, y) + d->state.origin;
    ForEachPixel(*d, r, [&](QImage& img, int px, int py) {
        std::uint32_t s = 0;
        if (!srcCopy.isNull()) {
            // Scales the offset in the destination to the source: with sw 8 and width 4, offsets 0
            // to 3 read columns 0, 2, 4 and 6. The 64-bit product avoids overflow. A width or
            // height of 0 cannot divide here, because the rectangle is then empty and this
            // function is not called.
            const int ix = static_cast<int>(static_cast<long long>(px - topLeft.x()) * sw / width);
            const int iy = static_cast<int>(static_cast<long long>(py - topLeft.y()) * sh / height);
            // Leaves the destination pixel as it was when no source pixel corresponds to it.
            if (ix < 0 || iy < 0 || ix >= srcCopy.width() || iy >= srcCopy.height()) return;
            s = Get(srcCopy, ix, iy);
        }
        const std::uint32_t p = brush.none ? 0 : brush.At(px, py);
        Put(img, px, py, Rop3(code, p, s, Get(img, px, py)));
    });
    return TRUE;
}

// Equal source and destination sizes make the scaling in StretchBlt map each pixel to the one at
// the same offset.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
    return StretchBlt(dest, x, y, width, height, source, sx, sy, width, height, rop);
}
