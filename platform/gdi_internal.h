// Platform-private: GDI objects and device contexts shared by the gdi_*.cpp files.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QRegion>
#include <QSize>
#include <QTransform>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gdi.h"

namespace vell::platform {

enum class GdiKind { Pen, Brush, Bitmap, Font, Region };

struct GdiObject {
    GdiKind kind;
    bool stock = false;
    int selected = 0;  // DCs holding it
    bool deletePending = false;
    // pen and solid brush
    int penStyle = PS_SOLID;
    int penWidth = 1;
    COLORREF colour = 0;
    bool nullBrush = false;
    QImage pattern;       // pattern brush, 8 x 8 (or the bitmap's size)
    QImage image;         // bitmap
    QPainterPath glyphs;  // a bitmap's glyph outlines, in its pixels (SetBitmapGlyphs)
    LOGFONT logFont{};
    QFont font;
    QRegion region;
};

struct DcState {
    HBITMAP bitmap = 0;
    HPEN pen = 0;
    HBRUSH brush = 0;
    HFONT font = 0;
    int rop2 = R2_COPYPEN;
    int bkMode = OPAQUE;
    COLORREF bkColour = RGB(255, 255, 255);
    COLORREF textColour = RGB(0, 0, 0);
    QPoint origin;  // device = logical + origin (the viewport origin)
    // Paper only (MM_ANISOTROPIC): device = (logical - windowOrigin) * viewportExt /
    // windowExt + origin.
    int mapMode = MM_TEXT;
    QPoint windowOrigin;
    QSize windowExt{1, 1};
    QSize viewportExt{1, 1};
    QPoint brushOrigin;
    QPoint position;              // logical
    std::optional<QRegion> clip;  // device coordinates
};

struct PaperDevice;

struct DeviceContext {
    HWND window = 0;      // window DCs
    bool memory = false;  // memory DCs draw into their selected bitmap
    bool paint = false;   // from BeginPaint
    bool windowDead = false;
    QRegion paintClip;  // device coordinates; BeginPaint only
    DcState state;
    std::vector<DcState> saved;
    // Printers and files: drawing goes to the device's painter (gdi_paper.cpp).
    std::shared_ptr<PaperDevice> paper;
};

GdiObject* FindObject(HGDIOBJ object);
DeviceContext* FindDc(HDC dc);
HGDIOBJ AddGdiObject(GdiObject object);
HBITMAP MakeBitmap(QImage image);  // Format_RGB32
// The image a DC draws into, or null (a window that is gone).
QImage* TargetImage(DeviceContext& dc);
// Where drawing may land, in device coordinates.
QRegion EffectiveClip(DeviceContext& dc);
void Dirty(DeviceContext& dc, const QRect& deviceRect);

inline QRgb ToRgb(COLORREF c) {
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}
inline COLORREF FromRgb(QRgb c) {
    return RGB(static_cast<BYTE>(qRed(c)), static_cast<BYTE>(qGreen(c)),
               static_cast<BYTE>(qBlue(c)));
}

QFont FontFor(const LOGFONT& lf);
// The font selected into a DC (the system font when none is).
QFont SelectedFont(DeviceContext& dc);

// ---- Paper (gdi_paper.cpp) ------------------------------------------------------------
// Makes a DC that draws on `device`.
HDC NewPaperDc(std::shared_ptr<PaperDevice> device);
// Logical to device coordinates of a paper DC.
QTransform PaperTransform(const DeviceContext& dc);
// The drawing calls on paper; each answers as its raster form does.
BOOL PaperLine(DeviceContext& dc, QPoint from, QPoint to);
BOOL PaperPolyline(DeviceContext& dc, const POINT* points, int count);
BOOL PaperRectangle(DeviceContext& dc, const QRect& logical, bool pen, HBRUSH brush);
BOOL PaperFill(DeviceContext& dc, const QRect& logical, HBRUSH brush, int rop3);
BOOL PaperFrame(DeviceContext& dc, const QRect& logical, HBRUSH brush);
BOOL PaperPixel(DeviceContext& dc, int x, int y, COLORREF colour);
BOOL PaperBlit(DeviceContext& dc, const QRectF& logical, DeviceContext* source, const QRect& from,
               unsigned rop3);
BOOL PaperText(DeviceContext& dc, int x, int y, const QString& text);
int PaperCaps(const DeviceContext& dc, int index);
HBITMAP DefaultMemoryBitmap();
void Unselect(HGDIOBJ object);  // a DC lets go of it (deleted now if deletion was asked)
HFONT StockSystemFont();

}  // namespace vell::platform
