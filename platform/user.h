// Windows, messages and message boxes.
#pragma once

#include "platform/export.h"
#include "platform/kernel.h"

// Message box flags and answers.
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_RETRYCANCEL = 0x0005;
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x0040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_DEFBUTTON1 = 0x0000;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr UINT MB_DEFBUTTON3 = 0x0200;
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows a modal message box owned by `owner` and answers the button chosen.
// Without a GUI (the command-line tool) the text goes to the error stream and the
// answer is the box's default button.
VELL_PLATFORM_API int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT flags);

// ---- Windows, messages, MDI, menus, accelerators -----------------------------------

struct POINT {
    LONG x, y;
};
struct RECT {
    LONG left, top, right, bottom;
};
struct SIZE {
    LONG cx, cy;
};
using LPRECT = RECT*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT, DWORD);

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

// Messages. Numbers the system compares keep the old desktop's values.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_CHILDACTIVATE = 0x0022;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MDICREATE = 0x0220;
constexpr UINT WM_MDIDESTROY = 0x0221;
constexpr UINT WM_MDIACTIVATE = 0x0222;
constexpr UINT WM_MDIRESTORE = 0x0223;
constexpr UINT WM_MDINEXT = 0x0224;
constexpr UINT WM_MDIMAXIMIZE = 0x0225;
constexpr UINT WM_MDITILE = 0x0226;
constexpr UINT WM_MDICASCADE = 0x0227;
constexpr UINT WM_MDIICONARRANGE = 0x0228;
constexpr UINT WM_MDIGETACTIVE = 0x0229;
constexpr UINT WM_MDISETMENU = 0x0230;
constexpr UINT WM_DROPFILES = 0x0233;
constexpr UINT WM_USER = 0x0400;

// WM_SETCURSOR hit-test code (lParam low word) for the client area.
constexpr UINT HTCLIENT = 1;

// Mouse message key flags (wParam).
constexpr UINT MK_LBUTTON = 0x0001;
constexpr UINT MK_RBUTTON = 0x0002;
constexpr UINT MK_SHIFT = 0x0004;
constexpr UINT MK_CONTROL = 0x0008;
constexpr UINT MK_MBUTTON = 0x0010;

// WM_SIZE kinds.
constexpr UINT SIZE_RESTORED = 0;
constexpr UINT SIZE_MINIMIZED = 1;
constexpr UINT SIZE_MAXIMIZED = 2;

// System commands (WM_SYSCOMMAND wParam).
constexpr UINT SC_SIZE = 0xF000;
constexpr UINT SC_MOVE = 0xF010;
constexpr UINT SC_MINIMIZE = 0xF020;
constexpr UINT SC_MAXIMIZE = 0xF030;
constexpr UINT SC_NEXTWINDOW = 0xF040;
constexpr UINT SC_PREVWINDOW = 0xF050;
constexpr UINT SC_CLOSE = 0xF060;
constexpr UINT SC_KEYMENU = 0xF100;
constexpr UINT SC_RESTORE = 0xF120;
constexpr UINT SC_TASKLIST = 0xF130;
constexpr UINT SC_HOTKEY = 0xF150;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr int CW_USEDEFAULT = static_cast<std::int16_t>(0x8000);

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;

struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;  // a brush, or a system colour index + 1
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// The record WM_NCCREATE and WM_CREATE carry in lParam.
struct CREATESTRUCT {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy, cx, y, x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};
// lParam of WM_MDICREATE; a child's WM_CREATE carries it as its creation parameter.
struct MDICREATESTRUCT {
    LPCSTR szClass;
    LPCSTR szTitle;
    HINSTANCE hOwner;
    int x, y, cx, cy;
    LONG style;
    LPARAM lParam;  // the creation parameter of the child
};
// Creation parameter of an "MDICLIENT" window.
struct CLIENTCREATESTRUCT {
    HMENU hWindowMenu;  // popup that receives the window list; 0 = none
    UINT idFirstChild;  // id of the first window-list entry
};
// lParam of WM_GETMINMAXINFO.
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};
constexpr UINT MDITILE_VERTICAL = 0x0000;
constexpr UINT MDITILE_HORIZONTAL = 0x0001;
constexpr UINT MDITILE_SKIPDISABLED = 0x0002;

// Classes. System classes ("BUTTON", "EDIT", "LISTBOX", "COMBOBOX", "SCROLLBAR", "STATIC",
// "MDICLIENT", the dialog class MAKEINTRESOURCE(32770)) answer GetClassInfo with
// instance 0; class names compare without regard to case.
// 0 when the name is taken or the record is bad
VELL_PLATFORM_API ATOM RegisterClass(const WNDCLASS* wc);
VELL_PLATFORM_API BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS* out);
VELL_PLATFORM_API int GetClassName(HWND window, LPSTR buffer, int size);
inline LPCSTR WC_DIALOG = MAKEINTRESOURCE(32770);

// Creation and destruction. WM_NCCREATE and WM_CREATE (with the creation parameter in
// CREATESTRUCT) reach the procedure before CreateWindow returns; a -1 answer to WM_CREATE
// (or 0 to WM_NCCREATE) destroys the window and CreateWindow answers 0.
VELL_PLATFORM_API HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                                    int width, int height, HWND parent, HMENU menuOrId,
                                    HINSTANCE instance, LPVOID param);
// WM_DESTROY goes to the window first, then to each child (children still exist while the
// parent handles it); owned windows go first.
VELL_PLATFORM_API BOOL DestroyWindow(HWND window);
VELL_PLATFORM_API BOOL IsWindow(HWND window);
// The parent of a child, the owner of a top-level window
VELL_PLATFORM_API HWND GetParent(HWND window);
VELL_PLATFORM_API HWND GetWindow(HWND window, UINT relation);
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;
VELL_PLATFORM_API int GetDlgCtrlID(HWND window);
VELL_PLATFORM_API HWND GetDlgItem(HWND parent, int id);

VELL_PLATFORM_API LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
VELL_PLATFORM_API LRESULT CallWindowProc(WNDPROC proc, HWND window, UINT message, WPARAM wParam,
                                         LPARAM lParam);

// Window words. Offsets >= 0 index the class's window extra bytes.
constexpr int GWL_WNDPROC = -4;
constexpr int GWL_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_USERDATA = -21;
VELL_PLATFORM_API std::intptr_t GetWindowLongPtr(HWND window, int index);
// Answers the old value.
VELL_PLATFORM_API std::intptr_t SetWindowLongPtr(HWND window, int index, std::intptr_t value);
VELL_PLATFORM_API WORD GetWindowWord(HWND window, int index);
VELL_PLATFORM_API WORD SetWindowWord(HWND window, int index, WORD value);
constexpr int GCL_HCURSOR = -12;
constexpr int GCL_HICON = -14;
constexpr int GCL_HBRBACKGROUND = -10;
constexpr int GCL_STYLE = -26;
// Changes the class record every window of the class shares (e.g. its cursor).
VELL_PLATFORM_API std::intptr_t SetClassLongPtr(HWND window, int index, std::intptr_t value);
VELL_PLATFORM_API std::intptr_t GetClassLongPtr(HWND window, int index);

// Text is kept as the bytes given; it is shown as UTF-8, and bytes that are not UTF-8
// are shown as replacement characters without ever changing what is stored.
VELL_PLATFORM_API BOOL SetWindowText(HWND window, LPCSTR text);
// Answers the bytes copied, the terminator not counted.
VELL_PLATFORM_API int GetWindowText(HWND window, LPSTR buffer, int size);
VELL_PLATFORM_API int GetWindowTextLength(HWND window);

// Show, move, size.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
// A show without activation (SW_SHOWNA, SW_SHOWNOACTIVATE) of a window already visible
// repaints it whole soon after. Answers whether the window was visible before.
VELL_PLATFORM_API BOOL ShowWindow(HWND window, int command);
VELL_PLATFORM_API BOOL IsWindowVisible(HWND window);
VELL_PLATFORM_API BOOL IsIconic(HWND window);
VELL_PLATFORM_API BOOL IsZoomed(HWND window);
// x, y are in the parent's client coordinates (screen for top-level windows); the size is
// the outer size. Sends WM_MOVE and WM_SIZE when they change.
VELL_PLATFORM_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// The outer rectangle, in screen coordinates.
VELL_PLATFORM_API BOOL GetWindowRect(HWND window, RECT* rect);
// (0, 0, client width, client height)
VELL_PLATFORM_API BOOL GetClientRect(HWND window, RECT* rect);
VELL_PLATFORM_API BOOL ClientToScreen(HWND window, POINT* point);
VELL_PLATFORM_API BOOL ScreenToClient(HWND window, POINT* point);
// Answers whether it was disabled before
VELL_PLATFORM_API BOOL EnableWindow(HWND window, BOOL enable);
VELL_PLATFORM_API BOOL IsWindowEnabled(HWND window);
VELL_PLATFORM_API HWND SetFocus(HWND window);  // previous focus window
VELL_PLATFORM_API HWND GetFocus();
VELL_PLATFORM_API HWND GetActiveWindow();
VELL_PLATFORM_API HWND SetActiveWindow(HWND window);
VELL_PLATFORM_API HWND SetCapture(HWND window);  // all mouse messages go to `window` until released
VELL_PLATFORM_API BOOL ReleaseCapture();
VELL_PLATFORM_API HWND GetCapture();
VELL_PLATFORM_API BOOL GetCursorPos(POINT* point);  // screen coordinates of the pointer
VELL_PLATFORM_API BOOL SetCursorPos(int x, int y);
VELL_PLATFORM_API HWND WindowFromPoint(POINT screen);

// Of this layer: the program needs no display, it draws only into bitmaps and files.
// Called before the first window or device context, the layer then works off-screen
// whatever the session offers.
VELL_PLATFORM_API void RunWithoutDisplay();

// Queue. One GUI thread owns the windows and the queue. PostMessage is safe from any
// thread: from other threads it fills a fixed-size queue without allocating and wakes
// the GUI thread (FALSE when that queue is full). SendMessage calls the procedure at once
// and works only on the GUI thread (0 elsewhere).
VELL_PLATFORM_API BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Of this layer: from now on a newer post of `message` to a window replaces the one still
// waiting for it (when wParam and lParam fit 32 bits each), so a reader that falls behind
// sees only the latest value. Call it before any thread posts the message; FALSE when
// eight messages already are.
VELL_PLATFORM_API BOOL KeepOnlyLatestPost(UINT message);
VELL_PLATFORM_API LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
VELL_PLATFORM_API void PostQuitMessage(int exitCode);
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
// Posted and input messages first, in order; then WM_PAINT for invalid windows, then due
// WM_TIMER. With nothing waiting it waits a few milliseconds for an event, then answers
// FALSE, so a polling loop does not spin a core.
VELL_PLATFORM_API BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
// Waits for a message; FALSE for WM_QUIT, -1 for a bad record.
VELL_PLATFORM_API BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last);
// WM_KEYDOWN makes the next message a WM_CHAR
VELL_PLATFORM_API BOOL TranslateMessage(const MSG* msg);
VELL_PLATFORM_API LRESULT DispatchMessage(const MSG* msg);  // hwnd 0 is accepted and does nothing
VELL_PLATFORM_API BOOL WaitMessage();
// Numbers from 0xC000 on, the same for the same name (compared without regard to case)
// in every module and, barring a collision of names, every process.
VELL_PLATFORM_API UINT RegisterWindowMessage(LPCSTR name);
VELL_PLATFORM_API DWORD GetMessageTime();

// Window timers: WM_TIMER through the queue, never re-entrant, coalesced when late.
VELL_PLATFORM_API UINT SetTimer(HWND window, UINT id, UINT milliseconds, TIMERPROC proc);
VELL_PLATFORM_API BOOL KillTimer(HWND window, UINT id);

// Painting requests (the drawing itself is in gdi.h).
// null rect = whole client
VELL_PLATFORM_API BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
VELL_PLATFORM_API BOOL ValidateRect(HWND window, const RECT* rect);
VELL_PLATFORM_API BOOL UpdateWindow(HWND window);  // sends WM_PAINT now when something is invalid
VELL_PLATFORM_API BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);

// Beeps: recorded for tests, a short system beep otherwise.
VELL_PLATFORM_API BOOL MessageBeep(UINT type);

// System metrics, from the running window system where it has them.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CXMENUCHECK = 71;
constexpr int SM_CYMENUCHECK = 72;
VELL_PLATFORM_API int GetSystemMetrics(int index);

// System colours; a class background of index + 1 paints with the colour.
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
VELL_PLATFORM_API DWORD GetSysColor(int index);  // a COLORREF

// Cursors and icons. System ones come with instance 0 and these names.
inline LPCSTR IDC_ARROW = MAKEINTRESOURCE(32512);
inline LPCSTR IDC_IBEAM = MAKEINTRESOURCE(32513);
inline LPCSTR IDC_WAIT = MAKEINTRESOURCE(32514);
inline LPCSTR IDC_CROSS = MAKEINTRESOURCE(32515);
inline LPCSTR IDI_APPLICATION = MAKEINTRESOURCE(32512);
inline LPCSTR IDI_EXCLAMATION = MAKEINTRESOURCE(32515);
// 0 when there is no such resource
VELL_PLATFORM_API HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
VELL_PLATFORM_API HICON LoadIcon(HINSTANCE instance, LPCSTR name);
// The shape stays until the next mouse move over a window, which takes its class cursor.
VELL_PLATFORM_API HCURSOR SetCursor(HCURSOR cursor);
VELL_PLATFORM_API BOOL DestroyCursor(HCURSOR cursor);
VELL_PLATFORM_API BOOL DestroyIcon(HICON icon);

// Virtual keys (wParam of WM_KEYDOWN).
constexpr UINT VK_CANCEL = 0x03;
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_PAUSE = 0x13;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F4 = 0x73;
constexpr UINT VK_F6 = 0x75;
constexpr UINT VK_F10 = 0x79;
constexpr UINT VK_OEM_MINUS = 0xBD;
constexpr UINT VK_OEM_COMMA = 0xBC;
constexpr UINT VK_OEM_PERIOD = 0xBE;
// State of a key while a message is handled (high bit set while down).
VELL_PLATFORM_API short GetKeyState(int virtualKey);

// Menus. A menu resource is a table of items: a MF_POPUP item opens a popup whose items
// follow up to an item with MF_END; an item with MF_END closes the table's top level.
constexpr UINT MF_INSERT = 0x0000;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_BITMAP = 0x0004;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_END = 0x0080;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_HELP = 0x4000;  // popup placed at the right of the bar
struct MenuTemplateItem {
    UINT flags;
    UINT id;
    LPCSTR text;
};
// A fresh copy each call; 0 when absent
VELL_PLATFORM_API HMENU LoadMenu(HINSTANCE instance, LPCSTR name);
VELL_PLATFORM_API HMENU LoadMenuIndirect(const MenuTemplateItem* items);
VELL_PLATFORM_API HMENU CreateMenu();
VELL_PLATFORM_API HMENU CreatePopupMenu();
VELL_PLATFORM_API BOOL DestroyMenu(HMENU menu);  // with its popups
VELL_PLATFORM_API BOOL AppendMenu(HMENU menu, UINT flags, std::uintptr_t idOrPopup, LPCSTR text);
VELL_PLATFORM_API BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
VELL_PLATFORM_API BOOL SetMenu(HWND window, HMENU menu);  // the old menu is not destroyed
VELL_PLATFORM_API HMENU GetMenu(HWND window);
VELL_PLATFORM_API HMENU GetSubMenu(HMENU menu, int position);  // 0 when that item is no popup
VELL_PLATFORM_API int GetMenuItemCount(HMENU menu);            // -1 for a bad handle
// 0xFFFFFFFF for a popup or bad position
VELL_PLATFORM_API UINT GetMenuItemID(HMENU menu, int position);
VELL_PLATFORM_API UINT GetMenuState(HMENU menu, UINT item, UINT flags);  // 0xFFFFFFFF when absent
VELL_PLATFORM_API int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);
// Answer the previous state, or -1 when the item is not found.
VELL_PLATFORM_API int EnableMenuItem(HMENU menu, UINT item, UINT flags);
VELL_PLATFORM_API int CheckMenuItem(HMENU menu, UINT item, UINT flags);
// One bitmap for both states shows it always in the check column.
VELL_PLATFORM_API BOOL SetMenuItemBitmaps(HMENU menu, UINT item, UINT flags, HBITMAP unchecked,
                                          HBITMAP checked);
VELL_PLATFORM_API BOOL DrawMenuBar(HWND window);
VELL_PLATFORM_API LONG GetMenuCheckMarkDimensions();  // width low word, height high word

// Accelerators. Entries with FVIRTKEY match WM_KEYDOWN of that virtual key with the given
// Ctrl/Shift/Alt state; others match the character of WM_CHAR, whatever key made it.
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;
struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
VELL_PLATFORM_API HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name);  // 0 when absent
VELL_PLATFORM_API HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
VELL_PLATFORM_API BOOL DestroyAcceleratorTable(HACCEL table);
// On a match sends WM_COMMAND(cmd, lParam high word 1) to `window` and answers TRUE;
// nothing is sent when a menu item with that id on the window's menu is greyed.
VELL_PLATFORM_API int TranslateAccelerator(HWND window, HACCEL table, MSG* msg);

// MDI.
VELL_PLATFORM_API LRESULT DefFrameProc(HWND frame, HWND client, UINT message, WPARAM wParam,
                                       LPARAM lParam);
VELL_PLATFORM_API LRESULT DefMDIChildProc(HWND child, UINT message, WPARAM wParam, LPARAM lParam);
// Ctrl+F4 closes the active child, Ctrl+F6 activates the next one.
VELL_PLATFORM_API BOOL TranslateMDISysAccel(HWND client, MSG* msg);
constexpr UINT MDI_FIRST_CHILD_ID = 65000;

// ---- Dialogs, controls and the clipboard -------------------------------------------

// Dialog templates are C++ tables registered as ResourceKind::Dialog resources. Positions
// and sizes are in dialog units of the template font (x: a quarter of the average
// character width, y: an eighth of the character height).
struct DialogItemTemplate {
    LPCSTR className;  // "BUTTON", "EDIT", "LISTBOX", "COMBOBOX", "SCROLLBAR", "STATIC"
    LPCSTR text;
    int id;
    DWORD style;  // WS_CHILD and WS_VISIBLE are implied, as a resource compiler adds them
    int x, y, cx, cy;
};
struct DialogTemplate {
    DWORD style;
    LPCSTR caption;
    int x, y, cx, cy;
    LPCSTR faceName;  // "MS Sans Serif" when null
    int pointSize;    // 8 when 0
    const DialogItemTemplate* items;
    int itemCount;
    LPCSTR className = nullptr;  // a registered class lends its background; null: the dialog class
};

// Dialog styles.
constexpr DWORD DS_ABSALIGN = 0x01;
constexpr DWORD DS_SYSMODAL = 0x02;
constexpr DWORD DS_LOCALEDIT = 0x20;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;

// The dialog procedure: nonzero when it handled the message (WM_INITDIALOG: nonzero to let
// the dialog manager set the focus).
using DLGPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
constexpr int DLGWINDOWEXTRA = 30;
constexpr int DWL_MSGRESULT = 0;

// Modal: disables the owner, runs its own loop until EndDialog and answers its result;
// -1 when the template or the window cannot be made.
VELL_PLATFORM_API std::intptr_t DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND parent,
                                               DLGPROC proc, LPARAM param);
VELL_PLATFORM_API std::intptr_t DialogBox(HINSTANCE instance, LPCSTR templateName, HWND parent,
                                          DLGPROC proc);
// Modeless: answers the dialog window (shown when the template has WS_VISIBLE), or 0.
VELL_PLATFORM_API HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND parent,
                                         DLGPROC proc, LPARAM param);
VELL_PLATFORM_API HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND parent,
                                    DLGPROC proc);
VELL_PLATFORM_API BOOL EndDialog(HWND dialog, std::intptr_t result);
// The dialog keyboard interface for a message meant for `dialog` or one of its items: Tab
// and Shift+Tab move the focus, arrows move it within a group of items that take no
// arrows, Alt+letter (or the letter on a button) acts on the item marked "&letter",
// Enter presses the focused push button or the default one, Escape sends WM_COMMAND
// IDCANCEL. Answers whether the message was used.
VELL_PLATFORM_API BOOL IsDialogMessage(HWND dialog, MSG* msg);
VELL_PLATFORM_API LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
VELL_PLATFORM_API LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam,
                                             LPARAM lParam);
VELL_PLATFORM_API BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text);
// Answers the bytes copied, at most size - 1.
VELL_PLATFORM_API UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);
VELL_PLATFORM_API std::string GetDlgItemString(HWND dialog, int id);
VELL_PLATFORM_API BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
VELL_PLATFORM_API UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
VELL_PLATFORM_API BOOL CheckDlgButton(HWND dialog, int id, UINT check);
VELL_PLATFORM_API UINT IsDlgButtonChecked(HWND dialog, int id);
VELL_PLATFORM_API BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
VELL_PLATFORM_API HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
VELL_PLATFORM_API BOOL MapDialogRect(HWND dialog, RECT* rect);  // dialog units to pixels
// The system font's base units: x in the low word, y in the high word.
VELL_PLATFORM_API LONG GetDialogBaseUnits();

constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr UINT DC_HASDEFID = 0x534B;

// WM_GETDLGCODE answers.
constexpr UINT DLGC_WANTARROWS = 0x0001;
constexpr UINT DLGC_WANTTAB = 0x0002;
constexpr UINT DLGC_WANTALLKEYS = 0x0004;
constexpr UINT DLGC_HASSETSEL = 0x0008;
constexpr UINT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr UINT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr UINT DLGC_RADIOBUTTON = 0x0040;
constexpr UINT DLGC_WANTCHARS = 0x0080;
constexpr UINT DLGC_STATIC = 0x0100;
constexpr UINT DLGC_BUTTON = 0x2000;

// Notifications reach the parent as WM_COMMAND: wParam the item id, lParam the item's
// handle in the low word and the notification code in the high word. Changes the program
// makes itself (selections, checks, positions, texts) send none.

// "BUTTON"
constexpr DWORD BS_PUSHBUTTON = 0x00;
constexpr DWORD BS_DEFPUSHBUTTON = 0x01;
constexpr DWORD BS_CHECKBOX = 0x02;
constexpr DWORD BS_AUTOCHECKBOX = 0x03;
constexpr DWORD BS_RADIOBUTTON = 0x04;
constexpr DWORD BS_3STATE = 0x05;
constexpr DWORD BS_AUTO3STATE = 0x06;
constexpr DWORD BS_GROUPBOX = 0x07;
constexpr DWORD BS_AUTORADIOBUTTON = 0x09;
constexpr DWORD BS_OWNERDRAW = 0x0B;
constexpr DWORD BS_LEFTTEXT = 0x20;
constexpr UINT BM_GETCHECK = WM_USER + 0;
constexpr UINT BM_SETCHECK = WM_USER + 1;
constexpr UINT BM_GETSTATE = WM_USER + 2;
constexpr UINT BM_SETSTATE = WM_USER + 3;
constexpr UINT BM_SETSTYLE = WM_USER + 4;  // 1028; lParam nonzero redraws
constexpr UINT BM_CLICK = WM_USER + 5;     // what a click does, notification included
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;
constexpr UINT BST_INDETERMINATE = 2;
constexpr UINT BST_PUSHED = 4;
constexpr UINT BST_FOCUS = 8;
constexpr UINT BN_CLICKED = 0;
constexpr UINT BN_DOUBLECLICKED = 5;

// Owner-drawn buttons get WM_DRAWITEM (wParam the id) on paint, press and focus changes.
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODA_SELECT = 0x0002;
constexpr UINT ODA_FOCUS = 0x0004;
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_GRAYED = 0x0002;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_CHECKED = 0x0008;
constexpr UINT ODS_FOCUS = 0x0010;
struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    std::uintptr_t itemData;
};

// "EDIT"
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_UPPERCASE = 0x0008;
constexpr DWORD ES_LOWERCASE = 0x0010;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_READONLY = 0x0800;
constexpr UINT EM_GETSEL = WM_USER + 0;
constexpr UINT EM_SETSEL = WM_USER + 1;
constexpr UINT EM_GETMODIFY = WM_USER + 8;
constexpr UINT EM_SETMODIFY = WM_USER + 9;
constexpr UINT EM_GETLINECOUNT = WM_USER + 10;
constexpr UINT EM_SETHANDLE = WM_USER + 12;  // wParam: a GlobalAlloc'd block holding the text
constexpr UINT EM_GETHANDLE = WM_USER + 13;
constexpr UINT EM_LINELENGTH = WM_USER + 17;
constexpr UINT EM_REPLACESEL = WM_USER + 18;
// Line wParam into the buffer in lParam whose first WORD holds its capacity; answers the
// characters copied, with no terminator added.
constexpr UINT EM_GETLINE = WM_USER + 20;
constexpr UINT EM_LIMITTEXT = WM_USER + 21;  // wParam characters; 0 removes the limit
constexpr UINT EN_SETFOCUS = 0x0100;
constexpr UINT EN_KILLFOCUS = 0x0200;
constexpr UINT EN_CHANGE = 0x0300;
constexpr UINT EN_UPDATE = 0x0400;
constexpr UINT EN_MAXTEXT = 0x0501;

// "LISTBOX"
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_NOREDRAW = 0x0004;
constexpr DWORD LBS_MULTIPLESEL = 0x0008;
constexpr DWORD LBS_USETABSTOPS = 0x0080;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr DWORD LBS_WANTKEYBOARDINPUT = 0x0400;
constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
// A list of no rows of its own: LB_SETCOUNT says how many it shows, and it asks its parent
// for the text of each row it needs (WM_NOTIFY with LBN_GETDISPINFO), so a list of a million
// rows costs no more than the rows on screen. LB_GETTEXT asks the parent the same way;
// messages that add, remove or search rows answer LB_ERR.
constexpr DWORD LBS_NODATA = 0x2000;
constexpr DWORD LBS_STANDARD = 0x00A00003;
constexpr UINT LB_ADDSTRING = WM_USER + 1;
constexpr UINT LB_INSERTSTRING = WM_USER + 2;
constexpr UINT LB_DELETESTRING = WM_USER + 3;  // answers the count left
constexpr UINT LB_RESETCONTENT = WM_USER + 5;
constexpr UINT LB_SETSEL = WM_USER + 6;     // wParam flag, lParam index (-1: all)
constexpr UINT LB_SETCURSEL = WM_USER + 7;  // -1 clears
constexpr UINT LB_GETSEL = WM_USER + 8;
constexpr UINT LB_GETCURSEL = WM_USER + 9;
constexpr UINT LB_GETTEXT = WM_USER + 10;
constexpr UINT LB_GETTEXTLEN = WM_USER + 11;
constexpr UINT LB_GETCOUNT = WM_USER + 12;
constexpr UINT LB_SELECTSTRING = WM_USER + 13;
constexpr UINT LB_GETTOPINDEX = WM_USER + 15;
constexpr UINT LB_FINDSTRING = WM_USER + 16;
constexpr UINT LB_GETSELCOUNT = WM_USER + 17;
constexpr UINT LB_GETSELITEMS = WM_USER + 18;  // wParam capacity, lParam WORD array
constexpr UINT LB_SETTABSTOPS = WM_USER + 19;
constexpr UINT LB_SETHORIZONTALEXTENT = WM_USER + 21;
constexpr UINT LB_SETTOPINDEX = WM_USER + 24;
constexpr UINT LB_GETITEMDATA = WM_USER + 26;
constexpr UINT LB_SETITEMDATA = WM_USER + 27;
constexpr UINT LB_SELITEMRANGE = WM_USER + 28;  // wParam flag, lParam first | last << 16
constexpr UINT LB_SETCARETINDEX = WM_USER + 31;
constexpr UINT LB_GETCARETINDEX = WM_USER + 32;
constexpr UINT LB_SETCOUNT = WM_USER + 40;        // LBS_NODATA: wParam rows; the selection goes
constexpr UINT LB_SELITEMRANGEEX = WM_USER + 41;  // wParam first, lParam last, rows of any number
// The first selected row (LB_ERR for none); the LONG at lParam receives the last.
constexpr UINT LB_GETSELBOUNDS = WM_USER + 42;
constexpr LRESULT LB_OKAY = 0;
constexpr LRESULT LB_ERR = -1;
constexpr LRESULT LB_ERRSPACE = -2;
constexpr UINT LBN_ERRSPACE = 0xFFFE;
constexpr UINT LBN_SELCHANGE = 1;
constexpr UINT LBN_DBLCLK = 2;
constexpr UINT LBN_SELCANCEL = 3;
constexpr UINT LBN_SETFOCUS = 4;
constexpr UINT LBN_KILLFOCUS = 5;

// What a control asks of or tells its parent beyond WM_COMMAND: lParam points to a record
// that starts with NMHDR; wParam is the control's id.
constexpr UINT WM_NOTIFY = 0x004E;
struct NMHDR {
    HWND hwndFrom;
    std::uintptr_t idFrom;
    UINT code;
};
// An LBS_NODATA list asks for row `item`: the parent writes its text, at most `textMax`
// bytes with the terminator, into `text`.
constexpr UINT LBN_GETDISPINFO = 0x0100;
struct NMLBDISPINFO {
    NMHDR hdr;
    LONG item;
    LPSTR text;
    int textMax;
};

// "COMBOBOX" (also reached as "ComboBox")
constexpr DWORD CBS_SIMPLE = 0x0001;
constexpr DWORD CBS_DROPDOWN = 0x0002;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
constexpr DWORD CBS_SORT = 0x0100;
constexpr UINT CB_GETEDITSEL = WM_USER + 0;
constexpr UINT CB_LIMITTEXT = WM_USER + 1;
constexpr UINT CB_SETEDITSEL = WM_USER + 2;
constexpr UINT CB_ADDSTRING = WM_USER + 3;
constexpr UINT CB_DELETESTRING = WM_USER + 4;  // answers the count left
constexpr UINT CB_GETCOUNT = WM_USER + 6;
constexpr UINT CB_GETCURSEL = WM_USER + 7;
constexpr UINT CB_GETLBTEXT = WM_USER + 8;
constexpr UINT CB_GETLBTEXTLEN = WM_USER + 9;
constexpr UINT CB_INSERTSTRING = WM_USER + 10;
constexpr UINT CB_RESETCONTENT = WM_USER + 11;
constexpr UINT CB_FINDSTRING = WM_USER + 12;
constexpr UINT CB_SELECTSTRING = WM_USER + 13;
constexpr UINT CB_SETCURSEL = WM_USER + 14;
constexpr UINT CB_SHOWDROPDOWN = WM_USER + 15;
constexpr UINT CB_GETITEMDATA = WM_USER + 16;
constexpr UINT CB_SETITEMDATA = WM_USER + 17;
constexpr LRESULT CB_OKAY = 0;
constexpr LRESULT CB_ERR = -1;
constexpr LRESULT CB_ERRSPACE = -2;
constexpr UINT CBN_ERRSPACE = 0xFFFF;
constexpr UINT CBN_SELCHANGE = 1;
constexpr UINT CBN_DBLCLK = 2;
constexpr UINT CBN_SETFOCUS = 3;
constexpr UINT CBN_KILLFOCUS = 4;
constexpr UINT CBN_EDITCHANGE = 5;
constexpr UINT CBN_EDITUPDATE = 6;
constexpr UINT CBN_DROPDOWN = 7;

// "STATIC"
constexpr DWORD SS_LEFT = 0x00;
constexpr DWORD SS_CENTER = 0x01;
constexpr DWORD SS_RIGHT = 0x02;
constexpr DWORD SS_ICON = 0x03;
constexpr DWORD SS_BLACKRECT = 0x04;
constexpr DWORD SS_GRAYRECT = 0x05;
constexpr DWORD SS_WHITERECT = 0x06;
constexpr DWORD SS_BLACKFRAME = 0x07;
constexpr DWORD SS_SIMPLE = 0x0B;
constexpr DWORD SS_LEFTNOWORDWRAP = 0x0C;
constexpr DWORD SS_NOPREFIX = 0x80;
constexpr UINT STM_SETICON = WM_USER + 0;

// "SCROLLBAR", and the window scroll bars of WS_HSCROLL / WS_VSCROLL. The bar sends
// WM_HSCROLL / WM_VSCROLL to its parent: wParam the code, lParam the position (codes 4
// and 5) in the low word and the bar's handle in the high word (0 for window bars).
constexpr DWORD SBS_HORZ = 0x0000;
constexpr DWORD SBS_VERT = 0x0001;
constexpr DWORD SBS_TOPALIGN = 0x0002;
constexpr DWORD SBS_LEFTALIGN = 0x0002;
constexpr DWORD SBS_BOTTOMALIGN = 0x0004;
constexpr DWORD SBS_RIGHTALIGN = 0x0004;
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;
constexpr UINT SB_LINEUP = 0;
constexpr UINT SB_LINELEFT = 0;
constexpr UINT SB_LINEDOWN = 1;
constexpr UINT SB_LINERIGHT = 1;
constexpr UINT SB_PAGEUP = 2;
constexpr UINT SB_PAGELEFT = 2;
constexpr UINT SB_PAGEDOWN = 3;
constexpr UINT SB_PAGERIGHT = 3;
constexpr UINT SB_THUMBPOSITION = 4;
constexpr UINT SB_THUMBTRACK = 5;
constexpr UINT SB_TOP = 6;
constexpr UINT SB_LEFT = 6;
constexpr UINT SB_BOTTOM = 7;
constexpr UINT SB_RIGHT = 7;
constexpr UINT SB_ENDSCROLL = 8;
// No WM_*SCROLL results from these; a position outside the range is clamped.
// the previous position
VELL_PLATFORM_API int SetScrollPos(HWND window, int bar, int position, BOOL redraw);
VELL_PLATFORM_API int GetScrollPos(HWND window, int bar);
VELL_PLATFORM_API BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw);
VELL_PLATFORM_API BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum);
VELL_PLATFORM_API BOOL ShowScrollBar(HWND window, int bar, BOOL show);

// Clipboard. Formats: the standard ones below, and registered names (the same number
// for the same name in every process), exchanged with other programs as MIME types.
constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_DSPTEXT = 0x0081;
constexpr UINT WM_RENDERFORMAT = 0x0305;
constexpr UINT WM_RENDERALLFORMATS = 0x0306;
constexpr UINT WM_DESTROYCLIPBOARD = 0x0307;
constexpr UINT WM_DRAWCLIPBOARD = 0x0308;
constexpr UINT WM_CHANGECBCHAIN = 0x030D;  // wParam the leaving window, lParam its next
// Only one window of the process has the clipboard open at a time.
VELL_PLATFORM_API BOOL OpenClipboard(HWND window);
VELL_PLATFORM_API BOOL CloseClipboard();
// The opener becomes the owner; the old owner gets WM_DESTROYCLIPBOARD
VELL_PLATFORM_API BOOL EmptyClipboard();
// The clipboard owns `data` afterwards: a global memory block, or a bitmap for CF_BITMAP.
// Data 0 promises the format: the owner gets WM_RENDERFORMAT when it is asked for.
VELL_PLATFORM_API HANDLE SetClipboardData(UINT format, HANDLE data);
// The clipboard keeps it; 0 when not offered
VELL_PLATFORM_API HANDLE GetClipboardData(UINT format);
VELL_PLATFORM_API BOOL IsClipboardFormatAvailable(UINT format);
VELL_PLATFORM_API UINT RegisterClipboardFormat(LPCSTR name);  // 0xC000..0xFFFF; 0 for an empty name
VELL_PLATFORM_API int GetClipboardFormatName(UINT format, LPSTR buffer, int size);
VELL_PLATFORM_API HWND GetClipboardOwner();
// Answers the next viewer; the window gets WM_DRAWCLIPBOARD
VELL_PLATFORM_API HWND SetClipboardViewer(HWND window);
VELL_PLATFORM_API BOOL ChangeClipboardChain(HWND window, HWND next);
VELL_PLATFORM_API HWND GetClipboardViewer();
