// GDI objects: pens, brushes, bitmaps, fonts, regions, the stock set, and selection.
#include <QApplication>
#include <cstring>

#include "platform/gdi_internal.h"
#include "platform/handle_table.h"
#include "platform/testing_windows.h"
#include "platform/window_internal.h"

namespace vell::platform {
namespace {

// Owns the GDI objects in one process-wide table and hands out handles to them. A creation call
// checks its input, fills a GdiObject by value and moves it into the table; later calls turn the
// handle back into a pointer and treat null as an unknown handle. Lifetime hangs on two fields: an
// object still selected into a DC is marked for deletion, and the last Unselect removes it.
// Objects flagged as stock are shared, so deleting them reports success and leaves them in place.
struct ObjectState {
    // BrushColour takes values below 0x100 for a system colour index plus one, so brush handles
    // have to stay clear of that range.
    HandleTable<GdiObject> objects{0x100};
    // Indexed by stock number; 0 means not made yet. The size must match the bound in
    // GetStockObject.
    HGDIOBJ stock[18] = {};
    HBITMAP defaultBitmap = 0;
};

// Built on first call, so code running during another file's static initialisation can already
// make objects.
ObjectState& O() {
    static ObjectState s;
    return s;
}

HGDIOBJ AddObject(GdiObject o) {
    return O().objects.Add(std::make_unique<GdiObject>(std::move(o)));
}

// Makes a new object at each call; GetStockObject keeps the handle so that each kind is made once.
// An unknown number returns 0 before anything enters the table.
HGDIOBJ MakeStock(int which) {
    GdiObject o{};
    o.stock = true;
    switch (which) {
        case WHITE_BRUSH:
            o.kind = GdiKind::Brush;
            o.colour = RGB(255, 255, 255);
            break;
        case LTGRAY_BRUSH:
            o.kind = GdiKind::Brush;
            o.colour = RGB(192, 192, 192);
            break;
        case GRAY_BRUSH:
            o.kind = GdiKind::Brush;
            o.colour = RGB(128, 128, 128);
            break;
        case DKGRAY_BRUSH:
            o.kind = GdiKind::Brush;
            o.colour = RGB(64, 64, 64);
            break;
        case BLACK_BRUSH:
            o.kind = GdiKind::Brush;
            o.colour = RGB(0, 0, 0);
            break;
        case NULL_BRUSH:
            o.kind = GdiKind::Brush;
            o.nullBrush = true;
            break;
        case WHITE_PEN:
            o.kind = GdiKind::Pen;
            o.colour = RGB(255, 255, 255);
            break;
        case BLACK_PEN:
            o.kind = GdiKind::Pen;
            o.colour = RGB(0, 0, 0);
            break;
        case NULL_PEN:
            o.kind = GdiKind::Pen;
            o.penStyle = PS_NULL;
            break;
        case ANSI_FIXED_FONT:
        case ANSI_VAR_FONT:
        case SYSTEM_FONT:
        case DEFAULT_GUI_FONT: {
            o.kind = GdiKind::Font;
            // The sign picks the measure in FontFor: 16 is a cell height that the font must fit
            // into, -11 asks for an em of exactly 11 pixels.
            o.logFont.lfHeight = which == SYSTEM_FONT ? 16 : -11;
            o.logFont.lfWeight = which == SYSTEM_FONT ? FW_BOLD : FW_NORMAL;
            o.logFont.lfPitchAndFamily =
                which == ANSI_FIXED_FONT ? (FIXED_PITCH | FF_MODERN) : (VARIABLE_PITCH | FF_SWISS);
            std::strcpy(o.logFont.lfFaceName, which == ANSI_FIXED_FONT ? "Courier" : "System");
            o.font = FontFor(o.logFont);
            break;
        }
        default:
            return 0;
    }
    return AddObject(std::move(o));
}

}  // namespace

// The pointer is borrowed: it dangles once the object is removed, which DeleteObject or Unselect
// can do.
GdiObject* FindObject(HGDIOBJ object) {
    return O().objects.Find(object);
}

HGDIOBJ AddGdiObject(GdiObject object) {
    return AddObject(std::move(object));
}

// Everything is stored as RGB32, whatever format comes in, which is why GetObject can report 32
// bits per pixel for any bitmap.
HBITMAP MakeBitmap(QImage image) {
    GdiObject o{};
    o.kind = GdiKind::Bitmap;
    o.image = image.convertToFormat(QImage::Format_RGB32);
    return AddObject(std::move(o));
}

HFONT StockSystemFont() {
    return GetStockObject(SYSTEM_FONT);
}

HBITMAP DefaultMemoryBitmap() {
    ObjectState& s = O();
    if (!s.defaultBitmap) {
        QImage one(1, 1, QImage::Format_RGB32);
        one.fill(Qt::black);
        s.defaultBitmap = MakeBitmap(one);
        // MakeBitmap leaves the flag off. Without it, one caller's DeleteObject would take away
        // the bitmap that others share.
        FindObject(s.defaultBitmap)->stock = true;
    }
    return s.defaultBitmap;
}

// A class background: a brush handle, or a system colour index + 1.
QColor BrushColour(HBRUSH brush, bool* ok) {
    *ok = false;
    if (brush == 0) return {};
    if (brush < 0x100) {
        *ok = true;
        // Undoes the + 1, which keeps colour index 0 apart from "no brush": a value of 6 reads
        // colour 5.
        const COLORREF c = GetSysColor(static_cast<int>(brush) - 1);
        return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
    }
    GdiObject* o = FindObject(brush);
    if (!o || o->kind != GdiKind::Brush || o->nullBrush) return {};
    *ok = true;
    // One colour has to stand for the whole pattern, and its top left pixel is taken.
    if (!o->pattern.isNull()) return QColor(o->pattern.pixel(0, 0));
    return QColor(GetRValue(o->colour), GetGValue(o->colour), GetBValue(o->colour));
}

// Each call gives back one selection. With an object held by two DCs and then deleted, the first
// call lowers the count to 1 and the second removes it.
void Unselect(HGDIOBJ object) {
    GdiObject* o = FindObject(object);
    if (!o) return;
    if (o->selected > 0) --o->selected;
    if (o->selected == 0 && o->deletePending) O().objects.Remove(object);
}

}  // namespace vell::platform

using namespace vell::platform;

HGDIOBJ GetStockObject(int which) {
    if (which < 0 || which >= 18) return 0;
    ObjectState& s = O();
    if (!s.stock[which]) s.stock[which] = MakeStock(which);
    return s.stock[which];
}

// Fails just for an unknown handle. While a deletion is pending the handle still resolves, so the
// DCs holding the object can go on drawing with it.
BOOL DeleteObject(HGDIOBJ object) {
    GdiObject* o = FindObject(object);
    if (!o) return FALSE;
    if (o->stock) return TRUE;
    if (o->selected > 0) {
        o->deletePending = true;
        return TRUE;
    }
    O().objects.Remove(object);
    return TRUE;
}

// Returns the number of bytes written, or 0 for a null buffer, one that is too small, or a kind
// other than bitmap and font. A larger buffer is accepted and its tail left untouched.
int GetObject(HGDIOBJ object, int size, LPVOID out) {
    GdiObject* o = FindObject(object);
    if (!o || !out) return 0;
    switch (o->kind) {
        case GdiKind::Bitmap: {
            if (size < static_cast<int>(sizeof(BITMAP))) return 0;
            BITMAP b{};
            b.bmWidth = o->image.width();
            b.bmHeight = o->image.height();
            b.bmWidthBytes = static_cast<LONG>(o->image.bytesPerLine());
            b.bmPlanes = 1;
            b.bmBitsPixel = 32;
            std::memcpy(out, &b, sizeof b);
            return sizeof b;
        }
        case GdiKind::Font: {
            if (size < static_cast<int>(sizeof(LOGFONT))) return 0;
            std::memcpy(out, &o->logFont, sizeof(LOGFONT));
            return sizeof(LOGFONT);
        }
        default:
            return 0;
    }
}

HPEN CreatePen(int style, int width, COLORREF colour) {
    GdiObject o{};
    o.kind = GdiKind::Pen;
    o.penStyle = style;
    // Widths of zero or less become one pixel.
    o.penWidth = std::max(1, width);
    // Keeps the three colour bytes and drops the top one: 0x020000FF is stored as 0x0000FF.
    o.colour = colour & 0xFFFFFF;
    return AddObject(std::move(o));
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    GdiObject o{};
    o.kind = GdiKind::Brush;
    o.colour = colour & 0xFFFFFF;
    return AddObject(std::move(o));
}

HBRUSH CreatePatternBrush(HBITMAP pattern) {
    GdiObject* b = FindObject(pattern);
    if (!b || b->kind != GdiKind::Bitmap || b->image.isNull()) return 0;
    GdiObject o{};
    o.kind = GdiKind::Brush;
    // The brush holds its own QImage, so the bitmap may be deleted afterwards. A 32 x 32 bitmap
    // gives its top left 8 x 8 pixels; a 4 x 4 one is kept whole.
    o.pattern =
        b->image.width() > 8 || b->image.height() > 8 ? b->image.copy(0, 0, 8, 8) : b->image;
    return AddObject(std::move(o));
}

HBRUSH GetSysColorBrush(int index) {
    // a fresh solid brush of the colour; the platform's are shared, ours cost nothing to keep
    static HBRUSH cache[32] = {};
    if (index < 0 || index >= 32) return 0;
    // The lookup makes a new brush if the cached handle no longer resolves.
    if (!cache[index] || !FindObject(cache[index])) {
        cache[index] = CreateSolidBrush(GetSysColor(index));
        // Callers share the cached brush, so their DeleteObject must not free it.
        FindObject(cache[index])->stock = true;
    }
    return cache[index];
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
    // The limit is checked before allocating; an allocation that fails even so shows up as a null
    // image below.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return 0;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return 0;
    image.fill(Qt::black);
    return MakeBitmap(std::move(image));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || planes != 1) return 0;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return 0;
    // QImage memory starts uninitialised. Black is also the result when no bits are given or their
    // depth is neither 1 nor 32.
    image.fill(Qt::black);
    if (bits && bitsPerPixel == 1) {
        // rows padded to 16 bits, as the platform's monochrome bitmaps are; 1 = white
        const int stride = ((width + 15) / 16) * 2;
        // A width of 17 gives a stride of 4 bytes. The leftmost pixel is the highest bit: x = 10
        // is in byte 1 under mask 0x20. Clear bits keep the black fill.
        const auto* p = static_cast<const BYTE*>(bits);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (p[y * stride + x / 8] & (0x80 >> (x % 8)))
                    image.setPixel(x, y, qRgb(255, 255, 255));
    } else if (bits && bitsPerPixel == 32) {
        // Rows follow each other without padding, and the top byte is forced to 0xFF, as RGB32
        // expects.
        const auto* p = static_cast<const std::uint32_t*>(bits);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image.setPixel(x, y, 0xFF000000u | p[y * width + x]);
    }
    return MakeBitmap(std::move(image));
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    GdiObject o{};
    o.kind = GdiKind::Region;
    // Right and bottom are exclusive: 10, 10, 30, 20 covers 20 x 10 pixels. An empty or reversed
    // rectangle still yields a valid handle, to an empty region.
    if (right > left && bottom > top) o.region = QRegion(left, top, right - left, bottom - top);
    return AddObject(std::move(o));
}

vell::testing::Picture vell::testing::ReadBitmapPicture(HANDLE bitmap) {
    Picture out;
    GdiObject* o = FindObject(bitmap);
    if (!o || o->kind != GdiKind::Bitmap) return out;
    out.width = o->image.width();
    out.height = o->image.height();
    // Widened before multiplying, so the product is not computed in int.
    out.pixels.reserve(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.pixels.push_back(FromRgb(o->image.pixel(x, y)));
    return out;
}
