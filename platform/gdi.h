// Painting: device contexts, pens, brushes, fonts, bitmaps, raster operations.
// Every window keeps a retained backing image; every device context draws into an image
// (a window's, or a bitmap selected into a memory context), so drawing outside a paint
// works and inverting twice restores the pixels exactly.
#pragma once

#include "platform/export.h"
#include "platform/kernel.h"
#include "platform/user.h"

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) {
    return static_cast<BYTE>(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c) {
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c) {
    return static_cast<BYTE>((c >> 16) & 0xFF);
}

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[16];
};

// Device contexts. A DC from GetDC/GetWindowDC/BeginPaint starts with default attributes
// (origin 0, black pen, white brush, R2_COPYPEN, system font, opaque white background).
// BeginPaint validates, erases and clips to the update region.
VELL_PLATFORM_API HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
VELL_PLATFORM_API BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
VELL_PLATFORM_API HDC GetDC(HWND window);
VELL_PLATFORM_API HDC GetWindowDC(HWND window);
VELL_PLATFORM_API int ReleaseDC(HWND window, HDC dc);
// A memory DC holding a 1 x 1 bitmap until one is selected
VELL_PLATFORM_API HDC CreateCompatibleDC(HDC dc);
VELL_PLATFORM_API BOOL DeleteDC(HDC dc);
VELL_PLATFORM_API int SaveDC(HDC dc);
VELL_PLATFORM_API BOOL RestoreDC(HDC dc, int saved);  // -1 = the last saved

// Objects. Stock objects are never deleted (DeleteObject answers TRUE and keeps them).
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;
VELL_PLATFORM_API HGDIOBJ GetStockObject(int which);
// The previous object of that kind, or 0
VELL_PLATFORM_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
VELL_PLATFORM_API BOOL DeleteObject(HGDIOBJ object);  // a selected object is deleted when released
struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};
VELL_PLATFORM_API int GetObject(HGDIOBJ object, int size, LPVOID out);  // BITMAP, LOGPEN or LOGFONT

constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_NULL = 5;
VELL_PLATFORM_API HPEN CreatePen(int style, int width, COLORREF colour);
VELL_PLATFORM_API HBRUSH CreateSolidBrush(COLORREF colour);
VELL_PLATFORM_API HBRUSH CreatePatternBrush(HBITMAP pattern);  // 8 x 8, tiled from the DC origin
VELL_PLATFORM_API HBRUSH GetSysColorBrush(int index);

// Bitmaps.
VELL_PLATFORM_API HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);  // black
VELL_PLATFORM_API HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel,
                                       const void* bits);
// 0 when the bitmap is absent or unreadable.
VELL_PLATFORM_API HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name);

// Attributes.
constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;
VELL_PLATFORM_API int SetROP2(HDC dc, int mode);  // previous mode
VELL_PLATFORM_API int GetROP2(HDC dc);
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
VELL_PLATFORM_API int SetBkMode(HDC dc, int mode);
VELL_PLATFORM_API COLORREF SetBkColor(HDC dc, COLORREF colour);
VELL_PLATFORM_API COLORREF SetTextColor(HDC dc, COLORREF colour);
constexpr int MM_TEXT = 1;
VELL_PLATFORM_API int SetMapMode(HDC dc, int mode);  // only MM_TEXT: one unit is one pixel, y down
// The logical point shown at the device origin is -origin: device = logical + origin.
// SetViewportOrg answers the previous origin, x in the low word, y in the high word.
VELL_PLATFORM_API DWORD SetViewportOrg(HDC dc, int x, int y);
VELL_PLATFORM_API BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
VELL_PLATFORM_API BOOL GetViewportOrgEx(HDC dc, POINT* origin);
VELL_PLATFORM_API BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* previous);

// Clipping, in logical coordinates at the time of the call.
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int RGN_ERROR = 0;
VELL_PLATFORM_API HRGN CreateRectRgn(int left, int top, int right, int bottom);
VELL_PLATFORM_API int SelectClipRgn(HDC dc, HRGN region);  // null removes any clip region
VELL_PLATFORM_API int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
VELL_PLATFORM_API int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
VELL_PLATFORM_API int GetClipBox(HDC dc, RECT* rect);

// Drawing. Lines leave out their end point, as the platform's do.
VELL_PLATFORM_API DWORD MoveTo(HDC dc, int x, int y);  // previous position, x low word, y high word
VELL_PLATFORM_API BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
VELL_PLATFORM_API BOOL LineTo(HDC dc, int x, int y);
VELL_PLATFORM_API BOOL Polyline(HDC dc, const POINT* points, int count);
// Pen outline, brush inside
VELL_PLATFORM_API BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
// Brush may be a colour index + 1
VELL_PLATFORM_API int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
VELL_PLATFORM_API int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
VELL_PLATFORM_API BOOL InvertRect(HDC dc, const RECT* rect);
VELL_PLATFORM_API COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
// CLR_INVALID outside the image or the clip
VELL_PLATFORM_API COLORREF GetPixel(HDC dc, int x, int y);
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Ternary raster operations of BitBlt and PatBlt.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
// Any of the 256 ternary operations (the byte in bits 16-23) works.
VELL_PLATFORM_API BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx,
                              int sy, DWORD rop);
VELL_PLATFORM_API BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx,
                                  int sy, int sw, int sh, DWORD rop);
VELL_PLATFORM_API BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);

// Text. Strings are bytes shown as UTF-8 (invalid sequences as replacement characters).
constexpr int LF_FACESIZE = 32;
struct LOGFONT {
    LONG lfHeight;  // > 0: cell height in pixels; < 0: character height; 0: default
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};
constexpr int FW_DONTCARE = 0;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_STRING_PRECIS = 1;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_STROKE_PRECIS = 2;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DRAFT_QUALITY = 1;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
// Faces map to the host's fonts: "Times New Roman" to Liberation Serif, "MS Sans Serif",
// "Small Fonts" and the system font to Liberation Sans; otherwise by family.
VELL_PLATFORM_API HFONT CreateFontIndirect(const LOGFONT* font);
VELL_PLATFORM_API HFONT CreateFont(int height, int width, int escapement, int orientation,
                                   int weight, DWORD italic, DWORD underline, DWORD strikeOut,
                                   DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                                   DWORD quality, DWORD pitchAndFamily, LPCSTR face);
struct TEXTMETRIC {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
    LONG tmOverhang;
};
VELL_PLATFORM_API BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
// Width low word, height high word
VELL_PLATFORM_API DWORD GetTextExtent(HDC dc, LPCSTR text, int count);
VELL_PLATFORM_API BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int count, SIZE* size);
// (x, y) is the top left of the text cell.
VELL_PLATFORM_API BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count);
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_SINGLELINE = 0x0020;
// Text height
VELL_PLATFORM_API int DrawText(HDC dc, LPCSTR text, int count, RECT* rect, UINT format);

// ---- Bitmap files --------------------------------------------------------------------
// Writes a bitmap as a PNG file: all or nothing, through a temporary file in the target's
// directory. FALSE when the bitmap is unknown or the file cannot be written.
VELL_PLATFORM_API BOOL SaveBitmapFile(HBITMAP bitmap, LPCSTR pngPath);

// ---- Device capabilities -------------------------------------------------------------
constexpr int DRIVERVERSION = 0;
constexpr int TECHNOLOGY = 2;
constexpr int HORZSIZE = 4;  // millimetres of the drawable area
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;  // pixels of the drawable area
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int LOGPIXELSX = 88;  // pixels per inch
constexpr int LOGPIXELSY = 90;
constexpr int PHYSICALWIDTH = 110;  // the whole page, in pixels
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;  // where the drawable area starts on the page
constexpr int PHYSICALOFFSETY = 113;
constexpr int DT_PLOTTER = 0;
constexpr int DT_RASDISPLAY = 1;  // screens and memory bitmaps
constexpr int DT_RASPRINTER = 2;  // printers and PDF files
constexpr int DT_METAFILE = 5;    // SVG files
// Screens and bitmaps count 96 pixels to the inch.
VELL_PLATFORM_API int GetDeviceCaps(HDC dc, int index);

// ---- Mapping modes -------------------------------------------------------------------
// Printers and files also take MM_ANISOTROPIC: device = (logical - window origin) *
// viewport extent / window extent + viewport origin, kept in floating point, so drawing
// laid out in screen pixels lands at the device's resolution. Screens and bitmaps keep
// MM_TEXT (SetMapMode answers 0 for anything else).
constexpr int MM_ANISOTROPIC = 8;
VELL_PLATFORM_API int GetMapMode(HDC dc);
VELL_PLATFORM_API BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* previous);
VELL_PLATFORM_API BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* previous);
VELL_PLATFORM_API BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous);

// ---- Printers and files --------------------------------------------------------------
// Device contexts that draw on paper: a printer of the host's print system, a PDF file or
// an SVG file. The same drawing calls work on them as on screens; what cannot be read
// back (inverting, the combining raster operations) is drawn as it would land on white
// paper. Text stays text. A bitmap that carries glyphs (SetBitmapGlyphs) is drawn from
// them at the device's resolution.
constexpr int CCHDEVICENAME = 32;
constexpr DWORD DM_ORIENTATION = 0x00000001;
constexpr DWORD DM_PAPERSIZE = 0x00000002;
constexpr DWORD DM_COPIES = 0x00000100;
constexpr short DMORIENT_PORTRAIT = 1;
constexpr short DMORIENT_LANDSCAPE = 2;
constexpr short DMPAPER_LETTER = 1;
constexpr short DMPAPER_A4 = 9;
struct DEVMODE {
    char dmDeviceName[CCHDEVICENAME];
    WORD dmSize;
    DWORD dmFields;
    short dmOrientation;
    short dmPaperSize;
    short dmCopies;
};
// Drivers of the file devices; any other driver names a printer (`device`, or the host's
// default printer for null). `output` is unused: the file comes with StartDoc.
inline constexpr char PDF_DRIVER[] = "PDF";
inline constexpr char SVG_DRIVER[] = "SVG";
// 0 when there is no such printer or the mode is refused. Free it with DeleteDC.
VELL_PLATFORM_API HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODE* mode);

struct DOCINFO {
    int cbSize;
    LPCSTR lpszDocName;
    LPCSTR lpszOutput;  // a file to write; required by the file devices
};
constexpr int SP_ERROR = -1;
// A document's output is written to a temporary file beside the one named and takes its
// name at EndDoc, so a failed or abandoned document never leaves half a file. An SVG
// document holds one page. Each answers > 0 on success, SP_ERROR otherwise.
VELL_PLATFORM_API int StartDoc(HDC dc, const DOCINFO* info);
VELL_PLATFORM_API int StartPage(HDC dc);
VELL_PLATFORM_API int EndPage(HDC dc);
VELL_PLATFORM_API int EndDoc(HDC dc);
VELL_PLATFORM_API int AbortDoc(HDC dc);

// ---- Glyph outlines of bitmaps ------------------------------------------------------
// A bitmap drawn from glyphs of an outline font can be given them: each part maps a
// glyph's ems into the bitmap's pixels (pixel x = xScale * x + xOffset, pixel y = yOffset
// - yScale * y; y up in ems). Screens and bitmaps keep copying the pixels. FALSE, and the
// bitmap unchanged, when the font or a glyph cannot be read.
struct BITMAPGLYPH {
    LPCSTR glyphName;
    double xScale;
    double xOffset;
    double yScale;
    double yOffset;
};
VELL_PLATFORM_API BOOL SetBitmapGlyphs(HBITMAP bitmap, LPCSTR fontFile, const BITMAPGLYPH* parts,
                                       int count);
