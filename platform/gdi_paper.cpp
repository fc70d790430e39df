// Drawing on paper: the GDI's calls turned into a painter's on a printer, PDF or SVG
// device, through the DC's mapping. Coordinates stay in floating point to the device, so
// a drawing laid out in screen pixels lands at the device's resolution. Paper cannot be
// read back: a raster operation is drawn as it would land on white paper, and a colour
// that would leave white paper white draws nothing.
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <cmath>

#include "platform/gdi_internal.h"
#include "platform/paper_device.h"
#include "platform/print_internal.h"

namespace vell::platform {

PaperDevice::~PaperDevice() {
    if (painter.isActive()) painter.end();
}

QSize PaperDevice::DrawablePixels() const {
    return layout.paintRectPixels(resolution).size();
}

QPoint PaperDevice::DrawableOffset() const {
    return layout.paintRectPixels(resolution).topLeft();
}

QSize PaperDevice::PagePixels() const {
    return layout.fullRectPixels(resolution).size();
}

QTransform PaperTransform(const DeviceContext& dc) {
    const DcState& s = dc.state;
    QTransform m;
    m.translate(s.origin.x(), s.origin.y());
    m.scale(static_cast<double>(s.viewportExt.width()) / s.windowExt.width(),
            static_cast<double>(s.viewportExt.height()) / s.windowExt.height());
    m.translate(-s.windowOrigin.x(), -s.windowOrigin.y());
    return m;
}

namespace {

constexpr QRgb kWhite = 0xFFFFFFu;

// The painter of the page being drawn, set to the DC's mapping and clip; null outside a
// page.
QPainter* PagePainter(DeviceContext& dc) {
    PaperDevice& paper = *dc.paper;
    if (!paper.inPage || !paper.painter.isActive()) return nullptr;
    QTransform m = PaperTransform(dc);
    // An SVG page has no margins of its own: the drawable area is moved in by them.
    if (paper.kind == PaperDevice::Kind::Svg)
        m *= QTransform::fromTranslate(paper.DrawableOffset().x(), paper.DrawableOffset().y());
    if (!paper.stateApplied || m != paper.appliedTransform) {
        paper.painter.setTransform(m);
        paper.appliedTransform = m;
    }
    if (!paper.stateApplied || dc.state.clip != paper.appliedClip) {
        if (dc.state.clip) {
            // clip regions are in device pixels, below the mapping
            paper.painter.setTransform(QTransform());
            QRegion clip = *dc.state.clip;
            if (paper.kind == PaperDevice::Kind::Svg) clip.translate(paper.DrawableOffset());
            paper.painter.setClipRegion(clip);
            paper.painter.setTransform(m);
        } else {
            paper.painter.setClipping(false);
        }
        paper.appliedClip = dc.state.clip;
    }
    paper.stateApplied = true;
    return &paper.painter;
}

// The colour a binary raster operation leaves on white paper, or false for none.
bool InkOfRop2(int rop2, QRgb pen, QRgb* ink) {
    const unsigned f = static_cast<unsigned>(rop2 - 1) & 0xF;
    const QRgb p = pen & kWhite;
    // destination white: only the (pen, destination set) columns of the truth table count
    const QRgb r = (((f & 2) ? ~p : 0u) | ((f & 8) ? p : 0u)) & kWhite;
    const bool ignoresDestination = ((f >> 1) & 5) == (f & 5);
    if (r == kWhite && !ignoresDestination) return false;
    *ink = r;
    return true;
}

QColor ColourOf(QRgb rgb) {
    return QColor(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

struct PaperPen {
    bool none = true;
    QPen pen;
};

PaperPen PenFor(DeviceContext& dc) {
    PaperPen out;
    GdiObject* o = FindObject(dc.state.pen);
    if (!o || o->kind != GdiKind::Pen || o->penStyle == PS_NULL) return out;
    QRgb ink = 0;
    if (!InkOfRop2(dc.state.rop2, ToRgb(o->colour), &ink)) return out;
    out.none = false;
    // A pen is as wide as it says in logical units, so a one-pixel line of a screen
    // layout is a screen pixel wide on paper.
    out.pen =
        QPen(ColourOf(ink), std::max(1, o->penWidth), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    if (o->penStyle == PS_DASH) out.pen.setStyle(Qt::DashLine);
    if (o->penStyle == PS_DOT) out.pen.setStyle(Qt::DotLine);
    return out;
}

// The colour a brush paints with (a pattern by its first pixel), or false for none.
bool BrushColour(DeviceContext&, HBRUSH handle, QRgb* colour) {
    if (handle != 0 && handle < 0x100) {
        *colour = ToRgb(GetSysColor(static_cast<int>(handle) - 1)) & kWhite;
        return true;
    }
    GdiObject* o = FindObject(handle);
    if (!o || o->kind != GdiKind::Brush || o->nullBrush) return false;
    *colour = (o->pattern.isNull() ? ToRgb(o->colour) : o->pattern.pixel(0, 0)) & kWhite;
    return true;
}

// The ink of a ternary operation without a source on white paper under `brush`.
bool InkOfRop3(unsigned code, QRgb brush, QRgb* ink) {
    const QRgb d = kWhite, p = brush & kWhite;
    QRgb r = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (!(code & (1u << i))) continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? d : ~d) & ((i & 1) ? d : ~d);
    }
    r &= kWhite;
    const bool ignoresDestination = ((code >> 1) & 0x55) == (code & 0x55);
    if (r == kWhite && !ignoresDestination) return false;
    *ink = r;
    return true;
}

// A line's pixels run from the start up to, not including, the end: its centre line is
// moved back by half a pixel along itself, and the pen's flat ends cut it there.
QLineF PixelLine(QPointF from, QPointF to) {
    const QLineF centres(from + QPointF(0.5, 0.5), to + QPointF(0.5, 0.5));
    const double length = centres.length();
    if (length <= 0) return centres;
    const QPointF back = (centres.p2() - centres.p1()) * (0.5 / length);
    return QLineF(centres.p1() - back, centres.p2() - back);
}

}  // namespace

BOOL PaperLine(DeviceContext& dc, QPoint from, QPoint to) {
    if (from == to) return TRUE;
    QPainter* painter = PagePainter(dc);
    if (!painter) return FALSE;
    const PaperPen pen = PenFor(dc);
    if (pen.none) return TRUE;
    painter->setPen(pen.pen);
    painter->drawLine(PixelLine(from, to));
    return TRUE;
}

BOOL PaperPolyline(DeviceContext& dc, const POINT* points, int count) {
    QPainter* painter = PagePainter(dc);
    if (!painter) return FALSE;
    const PaperPen pen = PenFor(dc);
    if (pen.none) return TRUE;
    QPolygonF line;
    for (int i = 0; i < count; ++i) line << QPointF(points[i].x + 0.5, points[i].y + 0.5);
    // the first and last segments are cut as single lines are
    const QLineF first =
        PixelLine(QPointF(points[0].x, points[0].y), QPointF(points[1].x, points[1].y));
    const QLineF last = PixelLine(QPointF(points[count - 2].x, points[count - 2].y),
                                  QPointF(points[count - 1].x, points[count - 1].y));
    line[0] = first.p1();
    line[count - 1] = last.p2();
    painter->setPen(pen.pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPolyline(line);
    return TRUE;
}

BOOL PaperRectangle(DeviceContext& dc, const QRect& logical, bool pen, HBRUSH brush) {
    if (logical.isEmpty()) return TRUE;
    QPainter* painter = PagePainter(dc);
    if (!painter) return FALSE;
    QRgb colour = 0;
    QRgb ink = 0;
    const QRect inner = pen ? logical.adjusted(1, 1, -1, -1) : logical;
    if (BrushColour(dc, brush, &colour) && InkOfRop2(dc.state.rop2, colour, &ink) &&
        !inner.isEmpty())
        painter->fillRect(QRectF(inner), ColourOf(ink));
    const PaperPen outline = PenFor(dc);
    if (pen && !outline.none) {
        const QColor c = outline.pen.color();
        const QRectF r(logical);
        painter->fillRect(QRectF(r.left(), r.top(), r.width(), 1), c);
        painter->fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1), c);
        painter->fillRect(QRectF(r.left(), r.top(), 1, r.height()), c);
        painter->fillRect(QRectF(r.right() - 1, r.top(), 1, r.height()), c);
    }
    return TRUE;
}

BOOL PaperFill(DeviceContext& dc, const QRect& logical, HBRUSH brush, int rop3) {
    if (logical.isEmpty()) return TRUE;
    QPainter* painter = PagePainter(dc);
    if (!painter) return FALSE;
    QRgb colour = 0;
    if (!BrushColour(dc, brush, &colour)) colour = 0;
    QRgb ink = 0;
    if (InkOfRop3(static_cast<unsigned>(rop3) & 0xFF, colour, &ink))
        painter->fillRect(QRectF(logical), ColourOf(ink));
    return TRUE;
}

BOOL PaperFrame(DeviceContext& dc, const QRect& logical, HBRUSH brush) {
    if (logical.isEmpty()) return TRUE;
    QPainter* painter = PagePainter(dc);
    if (!painter) return FALSE;
    QRgb colour = 0;
    if (!BrushColour(dc, brush, &colour)) return TRUE;
    const QRectF r(logical);
    const QColor c = ColourOf(colour);
    painter->fillRect(QRectF(r.left(), r.top(), r.width(), 1), c);
    painter->fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1), c);
    painter->fillRect(QRectF(r.left(), r.top(), 1, r.height()), c);
    painter->fillRect(QRectF(r.right() - 1, r.top(), 1, r.height()), c);
    return TRUE;
}

BOOL PaperPixel(DeviceContext& dc, int x, int y, COLORREF colour) {
    QPainter* painter = PagePainter(dc);
    if (!painter) return FALSE;
    painter->fillRect(QRectF(x, y, 1, 1), ColourOf(ToRgb(colour)));
    return TRUE;
}

BOOL PaperText(DeviceContext& dc, int x, int y, const QString& text) {
    QPainter* painter = PagePainter(dc);
    if (!painter) return FALSE;
    // The screen's metrics place the text, so paper and screen lay it out alike.
    QFont font = SelectedFont(dc);
    const QFontMetrics metrics(font);
    font.setStyleStrategy(QFont::PreferMatch);
    font.setHintingPreference(QFont::PreferNoHinting);
    if (dc.state.bkMode == OPAQUE)
        painter->fillRect(QRectF(x, y, metrics.horizontalAdvance(text), metrics.height()),
                          ColourOf(ToRgb(dc.state.bkColour)));
    painter->setFont(font);
    painter->setPen(ColourOf(ToRgb(dc.state.textColour)));
    painter->drawText(QPointF(x, y + metrics.ascent()), text);
    return TRUE;
}

namespace {

enum class BlitInk { Copy, Mask, Invert };

// How a ternary operation with a source lands on white paper: the picture as it is, its
// ink alone (white leaves the paper as it was), or its inverse.
BlitInk InkOfSourceRop(unsigned code) {
    if (code == (NOTSRCCOPY >> 16)) return BlitInk::Invert;
    if (code == (SRCCOPY >> 16)) return BlitInk::Copy;
    return BlitInk::Mask;
}

// Device pixels a bitmap pixel covers, rounded up: the resolution glyph pictures are
// rendered at.
int PictureScale(const QTransform& m, const QRectF& logical, const QRect& from) {
    const double sx = std::hypot(m.m11(), m.m12()) * logical.width() / from.width();
    const double sy = std::hypot(m.m21(), m.m22()) * logical.height() / from.height();
    return std::clamp(static_cast<int>(std::ceil(std::max(std::abs(sx), std::abs(sy)))), 1, 32);
}

QImage GlyphPicture(const GdiObject& bitmap, const QRect& from, int scale) {
    QImage picture(from.size() * scale, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    p.translate(-from.topLeft());
    p.fillPath(bitmap.glyphs, Qt::black);
    return picture;
}

// The bitmap's pixels, with white made clear when only the ink lands.
QImage PixelPicture(const GdiObject& bitmap, const QRect& from, BlitInk ink) {
    QImage picture = bitmap.image.copy(from).convertToFormat(QImage::Format_ARGB32);
    if (ink == BlitInk::Invert) picture.invertPixels(QImage::InvertRgb);
    if (ink != BlitInk::Copy)
        for (int y = 0; y < picture.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                if ((row[x] & kWhite) == kWhite) row[x] = 0;
        }
    return picture;
}

}  // namespace

BOOL PaperBlit(DeviceContext& dc, const QRectF& logical, DeviceContext* source, const QRect& from,
               unsigned rop3) {
    if (logical.isEmpty()) return TRUE;
    QPainter* painter = PagePainter(dc);
    if (!painter) return FALSE;
    const bool usesSource = ((rop3 >> 2) & 0x33) != (rop3 & 0x33);
    if (!usesSource)  // a pattern operation fills as PatBlt does
        return PaperFill(dc, logical.toRect(), dc.state.brush, static_cast<int>(rop3));
    if (!source || !source->memory || from.width() <= 0 || from.height() <= 0) return FALSE;
    const HBITMAP handle = source->state.bitmap;
    GdiObject* bitmap = FindObject(handle);
    if (!bitmap || bitmap->kind != GdiKind::Bitmap) return FALSE;
    const QRect inBitmap = from.translated(source->state.origin) & bitmap->image.rect();
    if (inBitmap.isEmpty()) return TRUE;
    const BlitInk ink = InkOfSourceRop(rop3);
    PaperDevice& paper = *dc.paper;

    // The part of the destination the clipped source covers.
    const double kx = logical.width() / from.width(), ky = logical.height() / from.height();
    const QPointF at(
        logical.left() + (inBitmap.left() - from.left() - source->state.origin.x()) * kx,
        logical.top() + (inBitmap.top() - from.top() - source->state.origin.y()) * ky);
    const QRectF target(at, QSizeF(inBitmap.width() * kx, inBitmap.height() * ky));

    if (!bitmap->glyphs.isEmpty() && ink != BlitInk::Invert) {
        if (paper.DrawsVectorGlyphs()) {
            // one path a symbol, cut to the part blitted
            QPainterPath path = bitmap->glyphs;
            if (!QRectF(inBitmap).contains(path.boundingRect()))
                path = path.intersected([&] {
                    QPainterPath box;
                    box.addRect(QRectF(inBitmap));
                    return box;
                }());
            QTransform place;
            place.translate(target.left(), target.top());
            place.scale(kx, ky);
            place.translate(-inBitmap.left(), -inBitmap.top());
            painter->fillPath(place.map(path), Qt::black);
            return TRUE;
        }
        const int scale = PictureScale(painter->transform(), logical, from);
        const auto key = std::make_tuple(handle, inBitmap.x(), inBitmap.y(), inBitmap.width(),
                                         inBitmap.height(), scale, 1u);
        auto found = paper.pictures.find(key);
        if (found == paper.pictures.end())
            found = paper.pictures.emplace(key, GlyphPicture(*bitmap, inBitmap, scale)).first;
        painter->drawImage(target, found->second);
        return TRUE;
    }
    const auto key = std::make_tuple(handle, inBitmap.x(), inBitmap.y(), inBitmap.width(),
                                     inBitmap.height(), 0, static_cast<unsigned>(ink));
    auto found = paper.pictures.find(key);
    if (found == paper.pictures.end())
        found = paper.pictures.emplace(key, PixelPicture(*bitmap, inBitmap, ink)).first;
    painter->drawImage(target, found->second);
    return TRUE;
}

int PaperCaps(const DeviceContext& dc, int index) {
    const PaperDevice& paper = *dc.paper;
    const QSize drawable = paper.DrawablePixels();
    const QSize page = paper.PagePixels();
    const QPoint offset = paper.DrawableOffset();
    switch (index) {
        case TECHNOLOGY:
            return paper.kind == PaperDevice::Kind::Svg ? DT_METAFILE : DT_RASPRINTER;
        case HORZRES:
            return drawable.width();
        case VERTRES:
            return drawable.height();
        case HORZSIZE:
            return static_cast<int>(std::lround(drawable.width() * 25.4 / paper.resolution));
        case VERTSIZE:
            return static_cast<int>(std::lround(drawable.height() * 25.4 / paper.resolution));
        case LOGPIXELSX:
        case LOGPIXELSY:
            return paper.resolution;
        case PHYSICALWIDTH:
            return page.width();
        case PHYSICALHEIGHT:
            return page.height();
        case PHYSICALOFFSETX:
            return offset.x();
        case PHYSICALOFFSETY:
            return offset.y();
        case BITSPIXEL:
            return 24;
        case PLANES:
            return 1;
        default:
            return 0;
    }
}

}  // namespace vell::platform
