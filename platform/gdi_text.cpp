// Fonts and text: face mapping to the host's fonts, pixel metrics, TextOut, DrawText.
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/gdi_internal.h"
#include "platform/name_keys.h"
#include "platform/window_internal.h"

namespace vell::platform {
namespace {

// Turns a LOGFONT into a host font once, when the font object is made, and then measures and draws
// text with the font selected in a DC. FontFor picks the pixel size, using FamilyFor for the face
// and BaseFont for the style. Measuring and drawing both go through FontOf, so an extent matches
// what TextOut later covers. DrawText works out a position and leaves the drawing to TextOut,
// which sends paper DCs to PaperText and paints other DCs into their image.
QString FamilyFor(const LOGFONT& lf) {
    const std::string face =
        LowerCase(std::string_view(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE)));
    if (face == "times new roman" || face == "times" || face == "tms rmn")
        return "Liberation Serif";
    if (face == "ms sans serif" || face == "small fonts" || face == "system" || face == "arial" ||
        face == "helv" || face == "helvetica")
        return "Liberation Sans";
    if (face == "courier" || face == "courier new") return "Liberation Mono";
    // Reached when the face name is not one of those above. The family bits outrank the pitch
    // bits, and both outrank an installed font of the requested name.
    switch (lf.lfPitchAndFamily & 0xF0) {
        case FF_ROMAN:
            return "Liberation Serif";
        case FF_MODERN:
            return "Liberation Mono";
        default:
            break;
    }
    if ((lf.lfPitchAndFamily & 0x03) == FIXED_PITCH) return "Liberation Mono";
    if (!face.empty() && QFontDatabase::hasFamily(QString::fromUtf8(lf.lfFaceName)))
        return QString::fromUtf8(lf.lfFaceName);
    return "Liberation Sans";
}

QFont BaseFont(const LOGFONT& lf, int pixelSize) {
    QFont f(FamilyFor(lf));
    // Qt rejects pixel sizes of zero or less.
    f.setPixelSize(std::max(1, pixelSize));
    // Two weights are used: 600 and up is bold, so 500 still draws as normal.
    f.setWeight(lf.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    // exact pixels: no smoothing, no hinting differences between runs
    f.setStyleStrategy(static_cast<QFont::StyleStrategy>(QFont::NoAntialias | QFont::PreferMatch));
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// A DC starts with font 0, and a handle may be stale or of another kind; these cases fall back to
// the stock system font, which DeleteObject cannot remove.
QFont FontOf(DeviceContext& dc) {
    GdiObject* o = FindObject(dc.state.font);
    if (!o || o->kind != GdiKind::Font) o = FindObject(StockSystemFont());
    return o ? o->font : QFont();
}

// A negative count means the text is zero-terminated. Otherwise exactly count bytes are read, so
// no terminator is needed. Null text gives an empty array.
QByteArray Bytes(LPCSTR text, int count) {
    if (!text) return {};
    if (count < 0) count = static_cast<int>(std::strlen(text));
    return QByteArray(text, count);
}

}  // namespace

QFont SelectedFont(DeviceContext& dc) {
    return FontOf(dc);
}

// A negative height is the character height (em) in pixels; a positive one the cell
// height, so the largest size whose cell still fits is taken.
QFont FontFor(const LOGFONT& lf) {
    // Must come first: Qt's font database and metrics need a running application object.
    EnsureApplication();
    if (lf.lfHeight < 0) return BaseFont(lf, -lf.lfHeight);
    const int cell = lf.lfHeight == 0 ? 16 : lf.lfHeight;
    int size = cell;
    // If size 16 measures 19 pixels high for a cell of 16, smaller sizes are tried until one
    // measures 16 or less. Size 1 is accepted unmeasured, so the loop ends.
    for (; size > 1; --size) {
        if (QFontMetrics(BaseFont(lf, size)).height() <= cell) break;
    }
    return BaseFont(lf, size);
}

}  // namespace vell::platform

using namespace vell::platform;

HFONT CreateFontIndirect(const LOGFONT* font) {
    if (!font) return 0;
    GdiObject o{};
    o.kind = GdiKind::Font;
    o.logFont = *font;
    // The caller's name may fill the whole array; FamilyFor passes it to Qt as a zero-terminated
    // string.
    o.logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    // The metrics search runs here, once per font object, and not at each drawing call.
    o.font = FontFor(o.logFont);
    return AddGdiObject(std::move(o));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR face) {
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // Copies at most LF_FACESIZE - 1 bytes into a zeroed struct, so a terminator remains. A null
    // face leaves the name empty, and the family and pitch bits decide.
    if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* tm) {
    DeviceContext* d = FindDc(dc);
    if (!d || !tm) return FALSE;
    const QFont f = FontOf(*d);
    const QFontMetrics fm(f);
    *tm = TEXTMETRIC{};
    tm->tmHeight = fm.height();
    tm->tmAscent = fm.ascent();
    tm->tmDescent = fm.descent();
    // The part of the cell beyond the em: a 19 pixel cell for a 16 pixel font gives 3.
    tm->tmInternalLeading = std::max(0, fm.height() - f.pixelSize());
    tm->tmExternalLeading = std::max(0, fm.leading());
    tm->tmAveCharWidth = fm.averageCharWidth();
    tm->tmMaxCharWidth = fm.maxWidth();
    tm->tmWeight = f.bold() ? FW_BOLD : FW_NORMAL;
    tm->tmItalic = f.italic();
    tm->tmUnderlined = f.underline();
    tm->tmStruckOut = f.strikeOut();
    tm->tmFirstChar = 32;
    tm->tmLastChar = 255;
    tm->tmDefaultChar = '?';
    tm->tmBreakChar = ' ';
    tm->tmPitchAndFamily = f.fixedPitch() ? FIXED_PITCH : VARIABLE_PITCH;
    tm->tmCharSet = ANSI_CHARSET;
    return TRUE;
}

// The height is that of the font's cell, so empty text measures 0 wide but still has a height.
BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int count, SIZE* size) {
    DeviceContext* d = FindDc(dc);
    if (!d || !size) return FALSE;
    const QFontMetrics fm(FontOf(*d));
    const QString s = QString::fromUtf8(Bytes(text, count));
    size->cx = fm.horizontalAdvance(s);
    size->cy = fm.height();
    return TRUE;
}

DWORD GetTextExtent(HDC dc, LPCSTR text, int count) {
    SIZE s{0, 0};
    if (!GetTextExtentPoint(dc, text, count, &s)) return 0;
    // Width in the low word, height in the high word: 100 x 16 packs to 0x00100064.
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(s.cx), static_cast<WORD>(s.cy)));
}

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count) {
    DeviceContext* d = FindDc(dc);
    if (!d) return FALSE;
    // Paper takes the logical position as it is, because its painter carries the DC's mapping; the
    // raster path below adds the origin itself.
    if (d->paper) return PaperText(*d, x, y, QString::fromUtf8(Bytes(text, count)));
    QImage* image = TargetImage(*d);
    if (!image) return FALSE;
    const QFont f = FontOf(*d);
    const QFontMetrics fm(f);
    const QString s = QString::fromUtf8(Bytes(text, count));
    const QPoint at = QPoint(x, y) + d->state.origin;
    const QRect box(at, QSize(fm.horizontalAdvance(s), fm.height()));
    const QRegion clip = EffectiveClip(*d);
    {
        // The inner block ends the painter before Dirty reports the change.
        QPainter p(image);
        p.setClipRegion(clip);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        // The background goes down first, or it would cover the text.
        if (d->state.bkMode == OPAQUE) p.fillRect(box, QColor(ToRgb(d->state.bkColour)));
        p.setFont(f);
        p.setPen(QColor(ToRgb(d->state.textColour)));
        // Qt places text by its baseline, while y is the top of the cell: a top of 25 with an
        // ascent of 12 draws at 37.
        p.drawText(at.x(), at.y() + fm.ascent(), s);
    }
    // The clip's bounding rectangle is used, so the reported area may exceed the pixels changed
    // when the clip is not a rectangle.
    Dirty(*d, box & clip.boundingRect());
    return TRUE;
}

int DrawText(HDC dc, LPCSTR text, int count, RECT* rect, UINT format) {
    DeviceContext* d = FindDc(dc);
    if (!d || !rect) return 0;
    const QFontMetrics fm(FontOf(*d));
    const QString s = QString::fromUtf8(Bytes(text, count));
    const int w = fm.horizontalAdvance(s);
    int x = rect->left, y = rect->top;
    // Centring wins if both flags are set. In a rectangle from 0 to 100, text 40 wide starts at 30
    // when centred and at 60 when right-aligned. Wider text starts left of the rectangle when
    // centred.
    if (format & DT_CENTER)
        x = (rect->left + rect->right - w) / 2;
    else if (format & DT_RIGHT)
        x = rect->right - w;
    // Vertical centring needs the single-line flag too: a 16 pixel font between 0 and 30 then
    // starts at 7.
    if ((format & DT_VCENTER) && (format & DT_SINGLELINE))
        y = (rect->top + rect->bottom - fm.height()) / 2;
    const QByteArray bytes = Bytes(text, count);
    TextOut(dc, x, y, bytes.constData(), static_cast<int>(bytes.size()));
    return fm.height();
}
