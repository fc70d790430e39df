// Common dialogs: choosing a file to open or save, and choosing a font.
#pragma once

#include <string>

#include "platform/export.h"
#include "platform/gdi.h"
#include "platform/kernel.h"

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_NOVALIDATE = 0x00000100;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;

// The open-file record. The filter is pairs of zero-terminated strings (description,
// pattern with ';' between patterns) ended by an empty string. The chosen name comes back
// as a whole path in lpstrFile (and its title in lpstrFileTitle when that is another
// buffer); the chosen directory becomes the current one unless OFN_NOCHANGEDIR. A name
// longer than the buffer is never cut: the call fails with FNERR_BUFFERTOOSMALL and the
// first WORD of lpstrFile holds the size needed. lpstrFileResult, when set, receives the
// whole name whatever the buffer's size.
struct OPENFILENAME {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;  // 1-based pair chosen first, 0 for the first; the chosen one on return
    LPSTR lpstrFile;     // in: the initial name or pattern
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;  // added (without the dot) to a name typed without an extension
    LPARAM lCustData;
    void* lpfnHook;
    LPCSTR lpTemplateName;
    std::string* lpstrFileResult;
};

// Nonzero when the user chose a file; 0 on Cancel or failure (CommDlgExtendedError tells).
VELL_PLATFORM_API BOOL GetOpenFileName(OPENFILENAME* ofn);
// The save kind: with OFN_OVERWRITEPROMPT it asks before replacing an existing file.
VELL_PLATFORM_API BOOL GetSaveFileName(OPENFILENAME* ofn);

constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
VELL_PLATFORM_API DWORD CommDlgExtendedError();  // 0 after a Cancel

constexpr DWORD CF_SCREENFONTS = 0x00000001;
constexpr DWORD CF_PRINTERFONTS = 0x00000002;
constexpr DWORD CF_BOTH = 0x00000003;
constexpr DWORD CF_SHOWHELP = 0x00000004;
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040;
constexpr DWORD CF_EFFECTS = 0x00000100;
constexpr DWORD CF_FORCEFONTEXIST = 0x00010000;

struct CHOOSEFONT {
    DWORD lStructSize;
    HWND hwndOwner;
    HDC hDC;
    LOGFONT* lpLogFont;
    int iPointSize;  // tenths of a point, on return
    DWORD Flags;
    COLORREF rgbColors;
    LPARAM lCustData;
    void* lpfnHook;
    LPCSTR lpTemplateName;
    HINSTANCE hInstance;
    LPSTR lpszStyle;
    WORD nFontType;
    int nSizeMin;
    int nSizeMax;
};

// Nonzero when a font was chosen; the font record is filled then.
VELL_PLATFORM_API BOOL ChooseFont(CHOOSEFONT* cf);

// ---- Printing --------------------------------------------------------------------
constexpr DWORD PD_ALLPAGES = 0x00000000;
constexpr DWORD PD_SELECTION = 0x00000001;
constexpr DWORD PD_PAGENUMS = 0x00000002;
constexpr DWORD PD_NOSELECTION = 0x00000004;
constexpr DWORD PD_NOPAGENUMS = 0x00000008;
constexpr DWORD PD_COLLATE = 0x00000010;
constexpr DWORD PD_PRINTTOFILE = 0x00000020;
constexpr DWORD PD_RETURNDC = 0x00000100;
constexpr DWORD PD_USEDEVMODECOPIES = 0x00040000;
constexpr DWORD PD_DISABLEPRINTTOFILE = 0x00080000;

// The print dialog's record. hDevMode and hDevNames are not used (0 on return).
struct PRINTDLG {
    DWORD lStructSize;
    HWND hwndOwner;
    HGLOBAL hDevMode;
    HGLOBAL hDevNames;
    HDC hDC;  // with PD_RETURNDC: the chosen printer's device context, for the caller to delete
    DWORD Flags;
    WORD nFromPage;
    WORD nToPage;
    WORD nMinPage;
    WORD nMaxPage;
    WORD nCopies;
    HINSTANCE hInstance;
    LPARAM lCustData;
    void* lpfnPrintHook;
    void* lpfnSetupHook;
    LPCSTR lpPrintTemplateName;
    LPCSTR lpSetupTemplateName;
    HGLOBAL hPrintTemplate;
    HGLOBAL hSetupTemplate;
};

// Shows the host's print dialog: a printer of its print system or "Print to PDF" with a
// file, the pages, the copies. Nonzero when the user chose to print: Flags then say
// PD_PAGENUMS with nFromPage..nToPage, or PD_ALLPAGES; a printer makes its copies itself
// under PD_USEDEVMODECOPIES (nCopies is 1 then), otherwise nCopies asks the caller for
// them. 0 on Cancel or failure (CommDlgExtendedError tells which).
VELL_PLATFORM_API BOOL PrintDlg(PRINTDLG* pd);

constexpr DWORD PDERR_PRINTERNOTFOUND = 0x100B;
constexpr DWORD PDERR_CREATEICFAILURE = 0x100A;
