// Device contexts, painting requests, attributes and clipping.
#include <QImage>
#include <QPainter>

#include "platform/gdi_internal.h"
#include "platform/handle_table.h"
#include "platform/testing_windows.h"
#include "platform/window_private.h"

namespace vell::platform {
namespace {

// Keeps the table of device contexts and the state each one carries: selected objects, origins,
// extents, colours and clip. NewDc and NewPaperDc create entries, the handle functions look them
// up with FindDc on each call, and FreeDc removes them. Whatever a current or saved state selects
// is counted on the object, so each copy of a state must be paired with a release. Drawing code
// asks TargetImage for the pixels and EffectiveClip for the area it may change. Painting requests
// collect in the window record's invalid region until BeginPaint moves them into a new context's
// clip.
HandleTable<DeviceContext>& Dcs() {
    static HandleTable<DeviceContext> t{0x100};
    return t;
}

// Takes no counts on the stock objects; the creators call HoldState once the state is complete.
DcState DefaultState() {
    DcState s;
    s.pen = GetStockObject(BLACK_PEN);
    s.brush = GetStockObject(WHITE_BRUSH);
    s.font = StockSystemFont();
    return s;
}

// Counts one more selection of the object. A handle that resolves to no object is ignored, so
// empty slots of a state can be passed as they are.
void Hold(HGDIOBJ o) {
    if (GdiObject* g = FindObject(o)) ++g->selected;
}

// Must cover the same four slots as ReleaseState, or the selection counts drift apart.
void HoldState(const DcState& s) {
    Hold(s.pen);
    Hold(s.brush);
    Hold(s.font);
    Hold(s.bitmap);
}

void ReleaseState(const DcState& s) {
    Unselect(s.pen);
    Unselect(s.brush);
    Unselect(s.font);
    Unselect(s.bitmap);
}

}  // namespace

// The context shares ownership of the paper device through the shared pointer, which is dropped
// when the context leaves the table. No bitmap is selected here.
HDC NewPaperDc(std::shared_ptr<PaperDevice> device) {
    auto dc = std::make_unique<DeviceContext>();
    dc->paper = std::move(device);
    dc->state = DefaultState();
    HoldState(dc->state);
    return Dcs().Add(std::move(dc));
}

namespace {

HDC NewDc(HWND window, bool memory) {
    auto dc = std::make_unique<DeviceContext>();
    dc->window = window;
    dc->memory = memory;
    dc->state = DefaultState();
    // The default bitmap goes in before HoldState runs, so it is counted like the pen, brush and
    // font and can be released the same way.
    if (memory) dc->state.bitmap = DefaultMemoryBitmap();
    HoldState(dc->state);
    return Dcs().Add(std::move(dc));
}

// Releases the current state and every saved copy, since SaveDC counted each copy separately. The
// objects must be released before Remove, because the states are read from the table entry. An
// unknown handle does nothing.
void FreeDc(HDC h) {
    DeviceContext* dc = FindDc(h);
    if (!dc) return;
    ReleaseState(dc->state);
    for (const DcState& s : dc->saved) ReleaseState(s);
    Dcs().Remove(h);
}

// On paper only the bounding rectangle is mapped, so a region of several parts would become one
// rectangle; the callers here pass single rectangles. Other contexts just shift by the viewport
// origin.
QRegion LogicalToDevice(const DeviceContext& dc, const QRegion& r) {
    if (dc.paper) return QRegion(PaperTransform(dc).mapRect(r.boundingRect()));
    return r.translated(dc.state.origin);
}

// What may be drawn on without a clip region: the image, or paper's drawable area.
QRegion WholeSurface(DeviceContext& dc) {
    if (dc.paper) return QRegion(0, 0, PaperCaps(dc, HORZRES), PaperCaps(dc, VERTRES));
    QImage* image = TargetImage(dc);
    return QRegion(QRect(QPoint(0, 0), image ? image->size() : QSize()));
}

}  // namespace

// Gives null for a handle that is not in the table, which is how callers detect a bad or already
// freed context.
DeviceContext* FindDc(HDC dc) {
    return Dcs().Find(dc);
}

// A memory context draws into its selected bitmap, any other into the window's backing image. The
// result is a borrowed pointer and may be null, so it is looked up again for each operation rather
// than kept.
QImage* TargetImage(DeviceContext& dc) {
    if (dc.memory) {
        GdiObject* b = FindObject(dc.state.bitmap);
        return b ? &b->image : nullptr;
    }
    if (dc.windowDead) return nullptr;
    return BackingImage(dc.window);
}

// Starts from the image bounds and then only shrinks, so a pixel inside the result can be written
// without a further bounds check. No image gives an empty region, which lets nothing through.
QRegion EffectiveClip(DeviceContext& dc) {
    QImage* image = TargetImage(dc);
    if (!image) return {};
    QRegion r(QRect(QPoint(0, 0), image->size()));
    // The flag is tested rather than the region, because an empty paint clip must block all
    // drawing and not count as having no limit.
    if (dc.paint) r &= dc.paintClip;
    if (dc.state.clip) r &= *dc.state.clip;
    return r;
}

// Memory contexts have no window to refresh, and a dead window has nothing left to show.
void Dirty(DeviceContext& dc, const QRect& deviceRect) {
    if (!dc.memory && !dc.windowDead) MarkDirty(dc.window, deviceRect);
}

// Marks the contexts instead of freeing them, so handles still held by the program can be released
// as usual later. Until then TargetImage returns null for them and drawing has no effect.
void ReleaseWindowDCs(HWND window) {
    Dcs().ForEach([window](HANDLE, DeviceContext& dc) {
        if (!dc.memory && dc.window == window) dc.windowDead = true;
    });
}

}  // namespace vell::platform

using namespace vell::platform;

HDC GetDC(HWND window) {
    if (!FindWindowRecord(window)) return 0;
    return NewDc(window, false);
}

HDC GetWindowDC(HWND window) {
    return GetDC(window);
}

// The window argument is not used. Memory contexts are refused and have to go through DeleteDC.
int ReleaseDC(HWND, HDC dc) {
    DeviceContext* d = FindDc(dc);
    if (!d || d->memory) return 0;
    FreeDc(dc);
    return 1;
}

HDC CreateCompatibleDC(HDC) {
    return NewDc(0, true);
}

BOOL DeleteDC(HDC dc) {
    DeviceContext* d = FindDc(dc);
    if (!d) return FALSE;
    FreeDc(dc);
    return TRUE;
}

// Copies the whole state, so both the copy and the live state now refer to the same objects and a
// second count is taken. The returned depth starts at 1 and can be handed to RestoreDC.
int SaveDC(HDC dc) {
    DeviceContext* d = FindDc(dc);
    if (!d) return 0;
    d->saved.push_back(d->state);
    HoldState(d->state);
    return static_cast<int>(d->saved.size());
}

// Positive values name a depth from SaveDC, negative ones count back from the newest. With three
// saved states, 1 gives index 0, -1 gives index 2, and 0 gives index -1 and fails.
BOOL RestoreDC(HDC dc, int saved) {
    DeviceContext* d = FindDc(dc);
    if (!d || d->saved.empty()) return FALSE;
    const int n = static_cast<int>(d->saved.size());
    const int index = saved < 0 ? n + saved : saved - 1;
    if (index < 0 || index >= n) return FALSE;
    // The live state gives up its counts, and the restored copy brings its own along, so nothing
    // is held again. Entries above it are discarded and must be released. The resize then drops
    // the restored entry too, without a release, because its counts now belong to the live state.
    ReleaseState(d->state);
    d->state = d->saved[static_cast<std::size_t>(index)];
    for (int i = index + 1; i < n; ++i) ReleaseState(d->saved[static_cast<std::size_t>(i)]);
    d->saved.resize(static_cast<std::size_t>(index));
    return TRUE;
}

// The object's kind picks the slot to replace. The previous handle is returned so the caller can
// select it back; 0 means failure. A region has no slot and its handle is not kept: its shape is
// copied into the clip.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    DeviceContext* d = FindDc(dc);
    GdiObject* o = FindObject(object);
    if (!d || !o) return 0;
    HGDIOBJ* slot = nullptr;
    switch (o->kind) {
        case GdiKind::Pen:
            slot = &d->state.pen;
            break;
        case GdiKind::Brush:
            slot = &d->state.brush;
            break;
        case GdiKind::Font:
            slot = &d->state.font;
            break;
        case GdiKind::Bitmap:
            if (!d->memory) return 0;
            slot = &d->state.bitmap;
            break;
        case GdiKind::Region: {
            SelectClipRgn(dc, object);
            return SIMPLEREGION;
        }
    }
    const HGDIOBJ previous = *slot;
    // Selecting the same object again leaves the count unchanged.
    if (previous == object) return previous;
    // The new object is counted before the old one is let go, keeping counts in step with the
    // slot.
    ++o->selected;
    *slot = object;
    Unselect(previous);
    return previous;
}

int SetROP2(HDC dc, int mode) {
    DeviceContext* d = FindDc(dc);
    // Modes outside the sixteen defined ones are refused, so the drawing code can use the stored
    // mode as a truth table index.
    if (!d || mode < R2_BLACK || mode > R2_WHITE) return 0;
    const int old = d->state.rop2;
    d->state.rop2 = mode;
    return old;
}

int GetROP2(HDC dc) {
    DeviceContext* d = FindDc(dc);
    return d ? d->state.rop2 : 0;
}

int SetBkMode(HDC dc, int mode) {
    DeviceContext* d = FindDc(dc);
    if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    const int old = d->state.bkMode;
    d->state.bkMode = mode;
    return old;
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
    DeviceContext* d = FindDc(dc);
    if (!d) return CLR_INVALID;
    const COLORREF old = d->state.bkColour;
    // The top byte is dropped, so a later call returns a plain colour that cannot be mistaken for
    // CLR_INVALID.
    d->state.bkColour = colour & 0xFFFFFF;
    return old;
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
    DeviceContext* d = FindDc(dc);
    if (!d) return CLR_INVALID;
    const COLORREF old = d->state.textColour;
    d->state.textColour = colour & 0xFFFFFF;
    return old;
}

// MM_ANISOTROPIC is accepted for paper only. Going back to MM_TEXT resets the window origin and
// both extents, but leaves the viewport origin as it was.
int SetMapMode(HDC dc, int mode) {
    DeviceContext* d = FindDc(dc);
    if (!d || (mode != MM_TEXT && !(mode == MM_ANISOTROPIC && d->paper))) return 0;
    const int old = d->state.mapMode;
    d->state.mapMode = mode;
    if (mode == MM_TEXT) {
        d->state.windowOrigin = QPoint();
        d->state.windowExt = d->state.viewportExt = QSize(1, 1);
    }
    return old;
}

int GetMapMode(HDC dc) {
    DeviceContext* d = FindDc(dc);
    return d ? d->state.mapMode : 0;
}

namespace {
// Extents are kept only in MM_ANISOTROPIC, as on the platform; a zero extent is refused.
BOOL SetExtent(HDC dc, int x, int y, SIZE* previous, QSize DcState::*extent) {
    DeviceContext* d = FindDc(dc);
    if (!d) return FALSE;
    const QSize old = d->state.*extent;
    if (previous) *previous = {old.width(), old.height()};
    if (d->state.mapMode != MM_ANISOTROPIC) return TRUE;
    if (x == 0 || y == 0) return FALSE;
    d->state.*extent = QSize(x, y);
    return TRUE;
}
}  // namespace

BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* previous) {
    return SetExtent(dc, x, y, previous, &DcState::windowExt);
}

BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* previous) {
    return SetExtent(dc, x, y, previous, &DcState::viewportExt);
}

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous) {
    DeviceContext* d = FindDc(dc);
    if (!d) return FALSE;
    if (previous) *previous = {d->state.windowOrigin.x(), d->state.windowOrigin.y()};
    // Screens keep MM_TEXT's fixed window origin.
    if (d->paper) d->state.windowOrigin = QPoint(x, y);
    return TRUE;
}

// Packs the old origin into two 16-bit halves, x in the low one. A return of 0 can mean failure or
// an old origin of (0, 0); SetViewportOrgEx tells them apart.
DWORD SetViewportOrg(HDC dc, int x, int y) {
    POINT old{0, 0};
    if (!SetViewportOrgEx(dc, x, y, &old)) return 0;
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(old.x), static_cast<WORD>(old.y)));
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous) {
    DeviceContext* d = FindDc(dc);
    if (!d) return FALSE;
    if (previous) *previous = {d->state.origin.x(), d->state.origin.y()};
    // The clip is kept in device units, so moving the origin does not move a clip that is already
    // set.
    d->state.origin = QPoint(x, y);
    return TRUE;
}

BOOL GetViewportOrgEx(HDC dc, POINT* origin) {
    DeviceContext* d = FindDc(dc);
    if (!d || !origin) return FALSE;
    *origin = {d->state.origin.x(), d->state.origin.y()};
    return TRUE;
}

BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* previous) {
    DeviceContext* d = FindDc(dc);
    if (!d) return FALSE;
    if (previous) *previous = {d->state.brushOrigin.x(), d->state.brushOrigin.y()};
    d->state.brushOrigin = QPoint(x, y);
    return TRUE;
}

namespace {
int RegionKind(const QRegion& r) {
    if (r.isEmpty()) return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
}  // namespace

// Region 0 removes the clip. Otherwise the region's shape is copied, so the caller may change or
// delete the region afterwards.
int SelectClipRgn(HDC dc, HRGN region) {
    DeviceContext* d = FindDc(dc);
    if (!d) return RGN_ERROR;
    if (region == 0) {
        d->state.clip.reset();
        return SIMPLEREGION;
    }
    GdiObject* o = FindObject(region);
    if (!o || o->kind != GdiKind::Region) return RGN_ERROR;
    // a selected region is in device units, as on the platform
    d->state.clip = o->region;
    return RegionKind(o->region);
}

// The rectangle is logical and the stored clip is in device units, hence the conversion. An empty
// or reversed rectangle leaves nothing to draw on.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    DeviceContext* d = FindDc(dc);
    if (!d) return RGN_ERROR;
    const QRegion r = right > left && bottom > top
                          ? LogicalToDevice(*d, QRegion(left, top, right - left, bottom - top))
                          : QRegion();
    // Without a clip the whole surface is the starting point. The paint clip is left out here
    // because EffectiveClip adds it at drawing time.
    QRegion base = d->state.clip ? *d->state.clip : WholeSurface(*d);
    d->state.clip = base & r;
    return RegionKind(*d->state.clip);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
    DeviceContext* d = FindDc(dc);
    if (!d) return RGN_ERROR;
    QRegion base = d->state.clip ? *d->state.clip : WholeSurface(*d);
    if (right > left && bottom > top)
        base -= LogicalToDevice(*d, QRegion(left, top, right - left, bottom - top));
    d->state.clip = base;
    return RegionKind(base);
}

int GetDeviceCaps(HDC dc, int index) {
    DeviceContext* d = FindDc(dc);
    if (!d) return 0;
    if (d->paper) return PaperCaps(*d, index);
    constexpr int kScreenDpi = 96;
    QImage* image = TargetImage(*d);
    const QSize size = image ? image->size() : QSize();
    switch (index) {
        case TECHNOLOGY:
            return DT_RASDISPLAY;
        case HORZRES:
        case PHYSICALWIDTH:
            return size.width();
        case VERTRES:
        case PHYSICALHEIGHT:
            return size.height();
        case HORZSIZE:
            // Pixels to millimetres at 25.4 mm per inch, in integers: 960 pixels give 960 * 254 /
            // 960 = 254 mm.
            return size.width() * 254 / (kScreenDpi * 10);
        case VERTSIZE:
            return size.height() * 254 / (kScreenDpi * 10);
        case LOGPIXELSX:
        case LOGPIXELSY:
            return kScreenDpi;
        case BITSPIXEL:
            return 32;
        case PLANES:
            return 1;
        default:
            return 0;
    }
}

// Reports the bounds in logical units, undoing the paper transform or the viewport origin. QRect's
// right() is the last pixel inside, so the exclusive RECT edge is built from left plus width.
int GetClipBox(HDC dc, RECT* rect) {
    DeviceContext* d = FindDc(dc);
    if (!d || !rect) return RGN_ERROR;
    if (d->paper) {
        const QRect b = PaperTransform(*d).inverted().mapRect(
            d->state.clip ? d->state.clip->boundingRect() : WholeSurface(*d).boundingRect());
        *rect = {b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
        return SIMPLEREGION;
    }
    const QRegion r = EffectiveClip(*d).translated(-d->state.origin);
    const QRect b = r.boundingRect();
    *rect = {b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    return RegionKind(r);
}

// ---- painting requests -------------------------------------------------------------

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    if (window == 0) {
        for (HWND h : vell::platform::AllWindows()) InvalidateRect(h, nullptr, erase);
        return TRUE;
    }
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return FALSE;
    const QRect whole(QPoint(0, 0), w->image.size());
    // RECT edges are exclusive and QRect corners inclusive, so 10 to 20 becomes pixels 10 to 19.
    // The part outside the image is cut off below.
    const QRect r =
        rect ? QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1))
             : whole;
    w->invalid += r & whole;
    // An erase request is sticky: a later call without erase does not cancel it.
    if (erase) w->erasePending = true;
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return FALSE;
    if (!rect)
        w->invalid = QRegion();
    else
        w->invalid -=
            QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
    // With nothing left to paint, a pending erase has no area to apply to.
    if (w->invalid.isEmpty()) w->erasePending = false;
    return TRUE;
}

BOOL GetUpdateRect(HWND window, RECT* rect, BOOL) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return FALSE;
    const QRect b = w->invalid.boundingRect();
    if (rect) *rect = {b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    return !w->invalid.isEmpty();
}

// Sends WM_PAINT directly, so painting is finished on return. Hidden windows keep their invalid
// area for later.
BOOL UpdateWindow(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return FALSE;
    if (!w->invalid.isEmpty() && IsWindowVisible(window)) {
        SendMessage(window, WM_PAINT, 0, 0);
        // The handler may have destroyed the window, so it is looked up again instead of using the
        // old record. Validating stops a handler that skips BeginPaint from leaving the same area
        // pending.
        if (FindWindowRecord(window)) ValidateRect(window, nullptr);
    }
    return TRUE;
}

// Hands the invalid area over to a new context as its paint clip. The caller must pass the
// structure to EndPaint, which frees that context.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || !paint) return 0;
    const HDC h = NewDc(window, false);
    DeviceContext* dc = FindDc(h);
    dc->paint = true;
    dc->paintClip = w->invalid;
    // The area and the erase flag are taken and cleared before the erase message goes out, so
    // anything the handler invalidates counts as a new request.
    const bool erase = w->erasePending;
    w->invalid = QRegion();
    w->erasePending = false;
    *paint = PAINTSTRUCT{};
    paint->hdc = h;
    const QRect b = dc->paintClip.boundingRect();
    paint->rcPaint = {b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    paint->fErase = FALSE;
    // A handler that returns 0 has not erased the background, and fErase then tells the painter to
    // do it. The record is not touched after this call.
    if (erase) paint->fErase = SendMessage(window, WM_ERASEBKGND, h, 0) == 0;
    return h;
}

// The context comes from the structure, so hdc must still hold the value BeginPaint stored.
BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
    if (!paint) return FALSE;
    FreeDc(paint->hdc);
    return TRUE;
}

// Copies the backing image row by row from the top, so pixel (x, y) is at index y * width + x. A
// window without an image gives a default Picture.
vell::testing::Picture vell::testing::ReadWindowPicture(HWND window) {
    Picture out;
    QImage* image = BackingImage(window);
    if (!image) return out;
    out.width = image->width();
    out.height = image->height();
    out.pixels.reserve(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.pixels.push_back(FromRgb(image->pixel(x, y)));
    return out;
}

// The format is fixed to PNG whatever the file's extension. False covers a missing image, a null
// path and a failed write.
bool vell::testing::SaveWindowPicture(HWND window, const char* path) {
    QImage* image = BackingImage(window);
    return image && path && image->save(QString::fromUtf8(path), "PNG");
}
