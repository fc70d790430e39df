// Platform-private view of windows, for the layer's own .cpp files only (Qt allowed).
//
// Every window handle names a WindowRecord. Its `widget` is the Qt widget that shows it:
//   - top-level windows: a FrameWindow (menu bar above the client area) whose child
//     `client` is the client area;
//   - child windows: `widget` == `client`, a child widget of the parent's `client` (a
//     WS_BORDER child: a one-pixel frame around `client`);
//   - "MDICLIENT": a QMdiArea; MDI children sit in QMdiSubWindows.
// `client` paints the window's backing image (`image`); all DCs draw into that image and
// then call MarkDirty, so the screen copy is refreshed.
//
// Writing a system class (controls, dialogs) in another file:
//   1. Call RegisterSystemClass("BUTTON", ButtonProc, MakeButtonWidget) once, e.g. from
//      the constructor of a namespace-scope object in your .cpp (or a SystemClassRegistrar).
//   2. The factory builds the Qt widget for a new window (parent widget given) and answers
//      it, or calls AttachWidget itself to name an outer and a client widget; without a
//      factory the window gets the ordinary client area. Connect the widget's signals to
//      SendMessage/PostMessage calls that produce the notifications.
//   3. Keys go through the queue first (accelerators see them); a WM_KEYDOWN/WM_CHAR that
//      reaches DefWindowProc is handed back to the Qt control by the layer.
//   4. What the class keeps for each window is a WindowPart on the record (MakePart,
//      FindPart), never a table keyed by handle: handles are given out again.
//
// Work from other (non real-time) threads that must run on the GUI thread: RunOnGuiThread
// queues it; the message loop (GetMessage, PeekMessage, modal loops) runs it. WakeGuiThread
// only wakes the loop (safe from real-time threads: an atomic and the dispatcher's wake-up).
#pragma once

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/user.h"

class QApplication;

namespace vell::platform {

// Makes the Qt widget of a new window of a system class (the parent's widget given).
using WidgetFactory = QWidget* (*)(HWND window, QWidget* parentWidget);

struct WindowClass {
    std::string name;  // as registered; looked up without regard to case
    WNDCLASS wc{};
    bool system = false;
    WidgetFactory factory = nullptr;  // system classes
};

// What an area of the layer keeps for one window (a button's check, a dialog's default
// item, the window's own scroll bars, an MDI client's lists). It lives on the window's
// record, so whatever destroys the window frees it, and a later window that gets the
// same handle starts without it.
struct WindowPart {
    virtual ~WindowPart() = default;
};

struct WindowRecord {
    HWND handle = 0;
    WindowClass* cls = nullptr;
    WNDPROC proc = nullptr;
    HWND parent = 0;  // WS_CHILD windows
    HWND owner = 0;   // top-level windows created with a parent handle
    DWORD style = 0;
    int id = 0;
    std::string text;  // bytes as given
    HMENU menu = 0;    // top-level windows only
    std::vector<BYTE> extra;
    std::intptr_t userData = 0;
    std::vector<HWND> children;  // in creation order
    QPointer<QWidget> widget;    // outermost Qt widget
    QPointer<QWidget> client;    // widget whose area is the client area
    QImage image;                // retained backing image of the client area
    QRegion invalid;             // client coordinates
    bool erasePending = false;
    bool destroying = false;
    bool gone = false;     // freed; the handle no longer answers
    bool created = false;  // WM_CREATE has returned
    UINT lastSizeKind = 0;
    bool visible = false;
    bool enabled = true;
    bool isMdiChild = false;
    HWND mdiClient = 0;       // for MDI children: the client that holds them
    HCURSOR shownCursor = 0;  // the shape now over the window (0 = the arrow)
    HFONT font = 0;           // from WM_SETFONT (0 = the system font)
    // outer rectangle in parent client (or screen) coordinates, and the client size
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::unique_ptr<WindowPart>> parts;  // one of each kind at most
};

// Creates the QApplication on first need (offscreen when no display is named and the user
// chose nothing, so the layer never aborts). Always answers the instance.
QApplication* EnsureApplication();
bool HaveApplication();
bool IsGuiThread();

WindowRecord* FindWindowRecord(HWND window);  // null for 0, stale or foreign handles

// The window's part of kind T; null when it has none (a lookup never makes one).
template <class T>
T* FindPart(WindowRecord& window) {
    for (const auto& part : window.parts)
        if (auto* found = dynamic_cast<T*>(part.get())) return found;
    return nullptr;
}
template <class T>
T* FindPart(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    return w ? FindPart<T>(*w) : nullptr;
}
// The window's part of kind T, made when it has none yet; null for no window.
template <class T>
T* MakePart(HWND window) {
    if (T* found = FindPart<T>(window)) return found;
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return nullptr;
    w->parts.push_back(std::make_unique<T>());
    return static_cast<T*>(w->parts.back().get());
}
HWND WindowFromWidget(const QWidget* widget);  // the window a widget (or an ancestor) shows
QWidget* ClientWidget(HWND window);

// Changes which Qt widget shows a window (controls wrap their own widget).
void AttachWidget(HWND window, QWidget* outer, QWidget* client);

// The client-area image DCs draw into (resized with the window), and the after-drawing hook.
QImage* BackingImage(HWND window);
void MarkDirty(HWND window, const QRect& deviceRect);

// System classes.
void RegisterSystemClass(const char* name, WNDPROC proc, WidgetFactory factory, UINT style = 0,
                         int windowExtra = 0, HBRUSH background = 0);
WindowClass* FindClass(LPCSTR name);  // program classes first, then system classes
struct SystemClassRegistrar {
    explicit SystemClassRegistrar(void (*registerFn)());
};

// Runs `task` on the GUI thread from the loop. Any thread except real-time ones (it locks
// and allocates).
void RunOnGuiThread(std::function<void()> task);
// Wakes the GUI thread's wait. Safe from any thread, real-time ones included.
void WakeGuiThread();

// Input: what Qt events become. Posted to the queue with the time and pointer position.
// Answers the message's time.
DWORD PostInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Converts Qt key codes to virtual keys (0 when unknown) and the character a key makes
// (control characters for Ctrl+letter), -1 when none.
UINT VirtualKeyFromQt(int qtKey);
int CharacterFor(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text);

// Menus (menu.cpp) used by windows and MDI.
void AttachMenuBar(HWND window);              // rebuild the Qt menu bar of a top-level window
bool MenuCommandGreyed(HMENU menu, UINT id);  // searched in popups too

// MDI (mdi.cpp).
QWidget* CreateMdiClientWidget(HWND client, QWidget* parentWidget);
void ForgetMdiChild(WindowRecord& child);  // while its record is being freed

// GDI (gdi_*.cpp): brush colour for a class background (a brush or a colour index + 1).
QColor BrushColour(HBRUSH brush, bool* ok);
void ReleaseWindowDCs(HWND window);

}  // namespace vell::platform
