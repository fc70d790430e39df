// Platform-private: GDI objects and device contexts shared by the gdi_*.cpp files.
#pragma once

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRegion>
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
    QImage pattern;  // pattern brush, 8 x 8 (or the bitmap's size)
    QImage image;    // bitmap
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
    QPoint origin;  // device = logical + origin
    QPoint brushOrigin;
    QPoint position;              // logical
    std::optional<QRegion> clip;  // device coordinates
};

struct DeviceContext {
    HWND window = 0;      // window DCs
    bool memory = false;  // memory DCs draw into their selected bitmap
    bool paint = false;   // from BeginPaint
    bool windowDead = false;
    QRegion paintClip;  // device coordinates; BeginPaint only
    DcState state;
    std::vector<DcState> saved;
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
HBITMAP DefaultMemoryBitmap();
void Unselect(HGDIOBJ object);  // a DC lets go of it (deleted now if deletion was asked)
HFONT StockSystemFont();

}  // namespace vell::platform
