// The window model: records and classes, creation and destruction, relations, the
// default procedure, window words, text, show commands, geometry, focus, capture and the
// paint queue. The widgets that show the windows are in window_widgets.cpp.
#include <QApplication>
#include <QCursor>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "platform/gdi.h"
#include "platform/gdi_internal.h"
#include "platform/handle_table.h"
#include "platform/message_queue_internal.h"
#include "platform/name_keys.h"
#include "platform/testing_windows.h"
#include "platform/window_internal.h"
#include "platform/window_private.h"

namespace vell::platform {
namespace {

// The shared state behind the functions below: a handle leads to a record in the table, and the
// record to its class, procedure and widgets. CreateWindowRecord enters a window in the table, in
// order and in its parent's children, and FreeRecord takes it out of all three. Capture, pointer,
// focus and active are plain handles, so their getters check them with IsWindow before handing
// them out.
struct WindowState {
    // Owns the records. A WindowRecord pointer ends with Remove, so code that sends a message
    // looks the handle up again before relying on the record.
    HandleTable<WindowRecord> windows;
    std::vector<HWND> order;  // creation order: parents come before their children
    // Records keep a bare pointer to their class, so an entry has to stay in place while windows
    // of that class exist.
    std::map<std::string, std::unique_ptr<WindowClass>> programClasses;  // upper-case name
    std::map<std::string, std::unique_ptr<WindowClass>> systemClasses;
    HWND capture = 0;
    HWND pointer = 0;  // the window the last mouse event went to
    HWND focus = 0;
    HWND active = 0;
    // Counts windows placed with CW_USEDEFAULT; only its value modulo 8 matters, so the cascade
    // starts over after eight.
    int defaultPlacement = 0;
};

// Built on the first call, so a class registration that runs during static initialisation already
// finds the maps ready.
WindowState& S() {
    static WindowState s;
    return s;
}

}  // namespace

// ---- records and classes -------------------------------------------------------------

WindowRecord* FindWindowRecord(HWND window) {
    // A record marked gone counts as missing although it is still in the table, so code reached
    // while DestroyWindow frees a window no longer sees it.
    if (window == 0) return nullptr;
    WindowRecord* w = S().windows.Find(window);
    return w && !w->gone ? w : nullptr;
}

// The name is kept in the class itself and lpszClassName stays null. Registering the same key
// again replaces the entry and frees the old class, so no window may be using it.
void RegisterSystemClass(const char* name, WNDPROC proc, WidgetFactory factory, UINT style,
                         int windowExtra, HBRUSH background) {
    auto c = std::make_unique<WindowClass>();
    c->name = name;
    c->system = true;
    c->factory = factory;
    c->wc.style = style;
    c->wc.lpfnWndProc = proc;
    c->wc.cbWndExtra = windowExtra;
    c->wc.hbrBackground = background;
    c->wc.lpszClassName = nullptr;
    S().systemClasses[NameKey(name)] = std::move(c);
}

// Constructing the object is enough to register, so a static one needs no call from the program's
// start.
SystemClassRegistrar::SystemClassRegistrar(void (*registerFn)()) {
    registerFn();
}

// Program classes are searched first, so a program may register a name that a system class has and
// its own class then wins for new windows.
WindowClass* FindClass(LPCSTR name) {
    const std::string key = NameKey(name);
    auto& s = S();
    if (auto it = s.programClasses.find(key); it != s.programClasses.end()) return it->second.get();
    if (auto it = s.systemClasses.find(key); it != s.systemClasses.end()) return it->second.get();
    return nullptr;
}

// An MDI child need not carry WS_CHILD, hence the separate flag. Owned windows such as a palette
// do count as top-level.
bool IsTopLevel(const WindowRecord& w) {
    return !(w.style & WS_CHILD) && !w.isMdiChild;
}

namespace {

// An owned window that goes while it is active hands the activation to its owner, as the
// system does; with no window manager nothing else would, and the keys would go nowhere.
HWND HeirOfActivation(const WindowRecord& w, HWND window) {
    // Has to be asked before the window is hidden or freed, because afterwards Qt no longer
    // reports it as active.
    if (!IsTopLevel(w) || !w.owner) return 0;
    // Either sign is enough: the handle noted here, which is set even when running offscreen, or
    // Qt's own view of the widget.
    const bool active = S().active == window || (w.widget && w.widget->isActiveWindow());
    return active ? w.owner : 0;
}
void PassActivation(HWND heir) {
    // Checked at the moment of handing over, since the messages sent since HeirOfActivation may
    // have destroyed, hidden or disabled the heir.
    if (heir && IsWindow(heir) && IsWindowVisible(heir) && IsWindowEnabled(heir))
        SetActiveWindow(heir);
}

}  // namespace

// ---- creation -----------------------------------------------------------------------------

HWND CreateWindowRecord(const CreateArgs& a) {
    // Makes the record first, then the geometry, the widgets and the creation messages, and shows
    // the window last. The answer is 0 when the class or parent is unknown, no handle is to be
    // had, the widgets cannot be made or the procedure refuses.
    EnsureApplication();
    WindowState& s = S();
    WindowClass* cls = FindClass(a.className);
    if (!cls || !cls->wc.lpfnWndProc) return 0;
    // An MDI child is treated as a child even without WS_CHILD, so it needs a living parent too.
    const bool child = (a.style & WS_CHILD) != 0 || a.mdiClient != 0;
    WindowRecord* parentRec = FindWindowRecord(a.parent);
    if (child && !parentRec) return 0;
    if (a.parent != 0 && !parentRec) return 0;

    auto rec = std::make_unique<WindowRecord>();
    // Moving the unique_ptr into the table hands over ownership but leaves the record where it is,
    // so this pointer stays good.
    WindowRecord* w = rec.get();
    const HWND h = s.windows.Add(std::move(rec));
    if (h == 0) return 0;
    w->handle = h;
    w->cls = cls;
    // Copied from the class, so replacing the procedure through SetWindowLongPtr affects this one
    // window and not its class.
    w->proc = cls->wc.lpfnWndProc;
    w->style = a.style;
    w->text = a.title ? a.title : "";
    // The extra bytes start as zero, and a negative cbWndExtra counts as none.
    w->extra.assign(static_cast<std::size_t>(std::max(0, cls->wc.cbWndExtra)), 0);
    w->isMdiChild = a.mdiClient != 0;
    w->mdiClient = a.mdiClient;
    // One argument has two meanings: for a child it is the control id and a.parent is the parent;
    // otherwise it is the menu and a.parent is the owner. Only one of parent and owner is ever set
    // here.
    if (child) {
        w->parent = a.parent;
        w->id = static_cast<int>(a.menuOrId);
        parentRec->children.push_back(h);
    } else {
        w->owner = a.parent;
        w->menu = a.menuOrId;
    }
    // A parent has to exist before its child can be made, so appending is what keeps parents ahead
    // of their children.
    s.order.push_back(h);

    // geometry before the widget exists, so the messages of creation see it
    int x = a.x, y = a.y, width = a.width, height = a.height;
    // Cascades in steps of 24 pixels. With the counter at 9, step is 9 % 8 * 24 = 24: a top-level
    // window goes to 64, 64, an MDI child to 24, 24, and a plain child gets x = 24 but keeps the y
    // it was given.
    if (x == CW_USEDEFAULT) {
        const int step = (s.defaultPlacement++ % 8) * 24;
        x = step + (child ? 0 : 40);
        if (!child || w->isMdiChild) y = step + (child ? 0 : 40);
    }
    // A default width sets both sizes, whatever height was passed.
    if (width == CW_USEDEFAULT) {
        width = child ? 400 : 640;
        height = child ? 300 : 480;
    }
    // sizes beyond what the 16-bit messages can carry are cut to it
    w->x = x;
    w->y = y;
    // The locals are cut as well, because the CREATESTRUCT and the WM_NCCALCSIZE rectangle below
    // are filled from them.
    w->width = width = std::clamp(width, 0, 32767);
    w->height = height = std::clamp(height, 0, 32767);

    if (!MakeWindowWidgets(h, a)) return 0;
    // Looked up anew in case the window went while its widgets were being made.
    w = FindWindowRecord(h);
    if (!w) return 0;
    if (w->isMdiChild && a.placeMdiChild) a.placeMdiChild(h);
    // The style bit is carried over to the enabled flag that IsWindowEnabled reads; no WM_ENABLE
    // is sent from here.
    if (w->style & WS_DISABLED) {
        w->enabled = false;
        ApplyEnabled(*w);
    }
    PlaceWidget(*w);
    if (w->client) {
        // At least 1 by 1, since a QImage of zero size is null and cannot be painted on. The whole
        // area starts invalid with an erase due, so the first paint covers all of it.
        const QSize size = w->client->size().expandedTo(QSize(1, 1));
        w->image = QImage(size, QImage::Format_RGB32);
        w->image.fill(Qt::white);
        w->invalid = QRegion(QRect(QPoint(0, 0), size));
        w->erasePending = true;
    }

    // Lives on this stack frame and borrows the caller's strings, so a procedure must copy what it
    // wants to keep beyond the message.
    CREATESTRUCT cs{};
    cs.lpCreateParams = a.param;
    cs.hInstance = a.instance;
    cs.hMenu = a.menuOrId;
    cs.hwndParent = a.parent;
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.style = static_cast<LONG>(a.style);
    cs.lpszName = a.title;
    cs.lpszClass = a.className;
    const LPARAM lp = reinterpret_cast<LPARAM>(&cs);
    MINMAXINFO mmi{};
    mmi.ptMaxSize = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    mmi.ptMaxTrackSize = mmi.ptMaxSize;
    // Any of the messages from here on may destroy the window, which is why IsWindow is asked
    // again before each next step.
    SendMessage(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    // Zero from WM_NCCREATE refuses the window. DestroyWindow then still sends WM_DESTROY and
    // WM_NCDESTROY, so a procedure can get those without ever having seen WM_CREATE.
    if (IsWindow(h) && SendMessage(h, WM_NCCREATE, 0, lp) == 0) {
        DestroyWindow(h);
        return 0;
    }
    if (IsWindow(h)) {
        RECT r{x, y, x + width, y + height};
        SendMessage(h, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r));
    }
    // The left side is tested first, so WM_CREATE is not sent to a window that has gone. Only -1
    // refuses; 0, the answer of DefWindowProc, lets creation go on.
    if (!IsWindow(h) || SendMessage(h, WM_CREATE, 0, lp) == -1) {
        if (IsWindow(h)) DestroyWindow(h);
        return 0;
    }
    w = FindWindowRecord(h);
    if (!w) return 0;
    w->created = true;
    if (w->client) {
        const QSize size = w->client->size();
        w->lastSizeKind = SIZE_RESTORED;
        // Carries the client size, width in the low word and height in the high one, not the outer
        // size that was asked for.
        SendMessage(h, WM_SIZE, SIZE_RESTORED,
                    MAKELPARAM(static_cast<WORD>(size.width()), static_cast<WORD>(size.height())));
        if (!IsWindow(h)) return 0;
        // WM_MOVE reports the client area's corner: in screen coordinates for a top-level window,
        // in the parent's client coordinates otherwise. A corner at 300, 200 on the screen inside
        // a parent whose client area starts at 250, 180 is sent as 50, 20.
        POINT origin{0, 0};
        ClientToScreen(h, &origin);
        if (!IsTopLevel(*w) && w->parent) ScreenToClient(w->parent, &origin);
        SendMessage(h, WM_MOVE, 0,
                    MAKELPARAM(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
    }
    if (!IsWindow(h)) return 0;
    // Shown only now, so the procedure has handled WM_CREATE and the first WM_SIZE before it is
    // seen. Showing runs messages too, hence the last IsWindow.
    if (a.style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
    return IsWindow(h) ? h : 0;
}

namespace {

// Lists a window before everything below it. For A with children B and C, and D inside B, the list
// is A, B, D, C; read backwards, C, D, B, A, it has every child ahead of its parent. DestroyWindow
// uses both directions.
void CollectDestroyOrder(HWND h, std::vector<HWND>& out) {
    WindowRecord* w = FindWindowRecord(h);
    if (!w) return;
    out.push_back(h);
    const std::vector<HWND> kids = w->children;
    for (HWND c : kids) CollectDestroyOrder(c, out);
}

// Removes every trace of the handle before the record goes. It searches the table directly because
// DestroyWindow has already marked the record gone, and FindWindowRecord would no longer return
// it.
void FreeRecord(HWND h) {
    WindowState& s = S();
    WindowRecord* w = s.windows.Find(h);
    if (!w) return;
    if (s.capture == h) {
        // Qt's mouse grab is given back while the client widget can still be reached through the
        // record.
        if (w->client) w->client->releaseMouse();
        s.capture = 0;
    }
    if (s.focus == h) s.focus = 0;
    if (s.active == h) s.active = 0;
    ForgetQueueState(h);
    ReleaseWindowDCs(h);
    if (w->isMdiChild) ForgetMdiChild(*w);
    if (WindowRecord* p = s.windows.Find(w->parent)) std::erase(p->children, h);
    std::erase(s.order, h);
    // Comes last, since the lines above still read the record that this frees.
    s.windows.Remove(h);
}

}  // namespace

}  // namespace vell::platform

using namespace vell::platform;

// Returns 0 for a missing name or procedure and for a name the program has already registered. A
// system class of the same name is no clash.
ATOM RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
    // The integer test comes first because such a name is a number in pointer form and must not be
    // read as a string.
    if (!IS_INTRESOURCE(wc->lpszClassName) && !*wc->lpszClassName) return 0;
    EnsureApplication();
    WindowState& s = S();
    const std::string key = NameKey(wc->lpszClassName);
    if (s.programClasses.count(key)) return 0;
    auto c = std::make_unique<WindowClass>();
    // Keeps the caller's spelling for GetClassName, while lookups go by the key; an integer name
    // has no text, so its key stands in.
    c->name = IS_INTRESOURCE(wc->lpszClassName) ? key : wc->lpszClassName;
    c->wc = *wc;
    c->wc.lpszClassName = nullptr;  // the caller's string need not outlive the call
    c->wc.lpszMenuName = nullptr;
    s.programClasses[key] = std::move(c);
    // Taken after the insertion, so the first class gets 0xC001 and the second 0xC002.
    return static_cast<ATOM>(0xC000 + s.programClasses.size());
}

// Instance 0 asks for system classes alone; any other instance tries the program's classes first.
// Passing null for out just tests whether the class exists.
BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS* out) {
    const std::string key = NameKey(className);
    if (key.empty()) return FALSE;
    auto& map = instance == 0 ? S().systemClasses : S().programClasses;
    auto it = map.find(key);
    if (it == map.end()) {
        // a system class also answers with the program's instance, as the platform does
        if (instance == 0) return FALSE;
        it = S().systemClasses.find(key);
        if (it == S().systemClasses.end()) return FALSE;
    }
    if (out) {
        *out = it->second->wc;
        // The stored pointer is null, so the caller gets back its own, good for as long as its
        // string is.
        out->lpszClassName = className;
    }
    return TRUE;
}

// Cuts the name to the buffer and returns the length without the terminator: "Button" with a size
// of 4 gives "But" and 3.
int GetClassName(HWND window, LPSTR buffer, int size) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || !buffer || size <= 0) return 0;
    const std::string& n = w->cls->name;
    const int len = std::min<int>(static_cast<int>(n.size()), size - 1);
    std::memcpy(buffer, n.data(), static_cast<std::size_t>(len));
    buffer[len] = '\0';
    return len;
}

HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
    // The MDI fields keep their defaults here; they are for callers that fill in CreateArgs
    // themselves.
    CreateArgs a;
    a.className = className;
    a.title = title;
    a.style = style;
    a.x = x;
    a.y = y;
    a.width = width;
    a.height = height;
    a.parent = parent;
    a.menuOrId = menuOrId;
    a.instance = instance;
    a.param = param;
    return CreateWindowRecord(a);
}

// Works in passes over the whole tree: owned windows, marking, hiding, messages, freeing the
// records, and then the widget. Handles therefore stay valid for every procedure until all of them
// have had their messages.
BOOL DestroyWindow(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    // A procedure that calls DestroyWindow again from its WM_DESTROY gets FALSE instead of
    // starting a second round.
    if (!w || w->destroying) return FALSE;
    WindowState& s = S();
    // owned windows (the palette) go first
    std::vector<HWND> owned;
    // Gathered before any is destroyed, because each destruction erases entries from the list
    // being walked.
    for (HWND h : s.order)
        if (WindowRecord* o = FindWindowRecord(h); o && o->owner == window) owned.push_back(h);
    for (HWND h : owned) DestroyWindow(h);

    // Asked after the owned windows have passed activation back to this one, and before hiding
    // takes it away.
    const HWND heir = HeirOfActivation(*w, window);
    std::vector<HWND> order;
    CollectDestroyOrder(window, order);
    // The whole tree is marked before the first message, so a handler that destroys one of the
    // children cannot pull it out of the middle of this.
    for (HWND h : order)
        if (WindowRecord* r = FindWindowRecord(h)) r->destroying = true;
    if (WindowRecord* r = FindWindowRecord(window); r && r->widget) r->widget->hide();
    // parent first, then each child, while all of them still exist
    for (HWND h : order)
        if (s.windows.Find(h)) SendMessage(h, WM_DESTROY, 0, 0);
    // Runs backwards, so a parent gets its WM_NCDESTROY after all its children have had theirs.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (s.windows.Find(*it)) SendMessage(*it, WM_NCDESTROY, 0, 0);
    // Fetched while the record still exists, as it is needed after FreeRecord. The QPointer turns
    // null by itself should the widget be deleted in between.
    QPointer<QWidget> outer = s.windows.Find(window) ? s.windows.Find(window)->widget : nullptr;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        // Marked first, so that code run from within FreeRecord already takes the handle for no
        // window.
        if (WindowRecord* r = s.windows.Find(*it)) r->gone = true;
        FreeRecord(*it);
    }
    DeleteWidget(outer);
    // Last, so whatever runs on activating the owner finds the destroyed window fully gone.
    PassActivation(heir);
    return TRUE;
}

BOOL IsWindow(HWND window) {
    return FindWindowRecord(window) != nullptr;
}

HWND GetParent(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return 0;
    // For a top-level window this gives the owner, so climbing with GetParent goes on past the top
    // of a window tree.
    return w->parent ? w->parent : w->owner;
}

// Siblings follow the order of creation, not stacking. Next and first need a parent, so for a
// top-level window both give 0.
HWND GetWindow(HWND window, UINT relation) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return 0;
    switch (relation) {
        case GW_CHILD:
            return w->children.empty() ? 0 : w->children.front();
        case GW_OWNER:
            return w->owner;
        case GW_HWNDNEXT:
        case GW_HWNDFIRST: {
            WindowRecord* p = FindWindowRecord(w->parent);
            if (!p) return 0;
            // The parent's list holds at least the window asked about, so there is a front
            // element.
            if (relation == GW_HWNDFIRST) return p->children.front();
            auto it = std::find(p->children.begin(), p->children.end(), window);
            return (it == p->children.end() || ++it == p->children.end()) ? 0 : *it;
        }
        default:
            return 0;
    }
}

// Windows without WS_CHILD give 0, which cannot be told apart from a child whose id is 0.
int GetDlgCtrlID(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    return w && (w->style & WS_CHILD) ? w->id : 0;
}

// Looks at direct children only; where two share an id, the one created first is found.
HWND GetDlgItem(HWND parent, int id) {
    WindowRecord* p = FindWindowRecord(parent);
    if (!p) return 0;
    for (HWND c : p->children)
        if (WindowRecord* w = FindWindowRecord(c); w && w->id == id) return c;
    return 0;
}

// A direct call that returns when the procedure does; nothing is queued. Off the GUI thread, or
// for a dead handle, it returns 0, which looks the same as a procedure's own 0. The procedure may
// destroy the window, so the record is not touched after the call.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsGuiThread()) return 0;
    WindowRecord* w = FindWindowRecord(window);
    if (!w || !w->proc) return 0;
    return w->proc(window, message, wParam, lParam);
}

// Calls the given procedure rather than the window's current one, which lets a replacement
// procedure pass messages on to the one it replaced.
LRESULT CallWindowProc(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(window, message, wParam, lParam) : 0;
}

namespace {
// Declared ahead because DefWindowProc uses it and its definition comes further down.
BOOL StoreWindowText(HWND window, LPCSTR text);
}

// Several answers here steer other functions: TRUE for WM_NCCREATE lets CreateWindowRecord go on,
// and the plain 0 for WM_CREATE is not the -1 that refuses.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return 0;
    switch (message) {
        case WM_NCCREATE:
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        // TakePaint offers a window for as long as its invalid region is not empty, so even a
        // window that draws nothing goes through a begin and end pair.
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(window, &ps);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            bool ok = false;
            const QColor c = BrushColour(w->cls->wc.hbrBackground, &ok);
            // Without a background colour nothing is erased, and 0 tells the sender so.
            if (!ok) return 0;
            RECT r;
            GetClientRect(window, &r);
            HBRUSH b =
                CreateSolidBrush(RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()),
                                     static_cast<BYTE>(c.blue())));
            FillRect(static_cast<HDC>(wParam), &r, b);
            DeleteObject(b);
            return 1;
        }
        case WM_SETTEXT:
            // Stores directly. SetWindowText would send WM_SETTEXT again and never come to an end.
            return StoreWindowText(window, reinterpret_cast<LPCSTR>(lParam));
        case WM_GETTEXT:
            return GetWindowText(window, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(w->text.size());
        case WM_SETFONT: {
            // Native controls draw their own text, so they take the font themselves.
            const GdiObject* object = FindObject(static_cast<HGDIOBJ>(wParam));
            // A handle that is not a font is ignored and the old font stays; 0 is let through and
            // puts the widget back to the application's font.
            if (wParam && (!object || object->kind != GdiKind::Font)) return 0;
            w->font = static_cast<HFONT>(wParam);
            if (w->widget) w->widget->setFont(object ? object->font : QApplication::font());
            if (LOWORD(lParam)) InvalidateRect(window, nullptr, TRUE);
            return 0;
        }
        case WM_GETFONT:
            return static_cast<LRESULT>(w->font);
        case WM_SYSCOMMAND:
            // The low four bits are not part of the command and are masked off, so 0xF063 is
            // handled as 0xF060.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    // Sent as WM_CLOSE rather than destroying at once, so the program's procedure
                    // can ask the user or refuse.
                    SendMessage(window, WM_CLOSE, 0, 0);
                    return 0;
                case SC_MINIMIZE:
                    ShowWindow(window, SW_MINIMIZE);
                    return 0;
                case SC_MAXIMIZE:
                    ShowWindow(window, SW_MAXIMIZE);
                    return 0;
                case SC_RESTORE:
                    ShowWindow(window, SW_RESTORE);
                    return 0;
                default:
                    return 0;
            }
        case WM_SETCURSOR:
            ApplyClassCursor(window);
            return TRUE;
        case WM_MOUSEACTIVATE:
            return 1;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_SYSCHAR:
            ReplayKey(message, lParam);
            return 0;
        default:
            return 0;
    }
}

std::intptr_t GetWindowLongPtr(HWND window, int index) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return 0;
    switch (index) {
        case GWL_WNDPROC:
            return reinterpret_cast<std::intptr_t>(w->proc);
        case GWL_ID:
            return w->id;
        case GWL_STYLE:
            return static_cast<std::intptr_t>(w->style);
        case GWL_USERDATA:
            return w->userData;
        default: {
            // Other indexes are byte offsets into the extra bytes, and the whole value must fit.
            // With 8-byte pointers and 8 extra bytes, offset 0 is accepted and 1 is not. The copy
            // goes through memcpy because an offset need not be aligned.
            if (index < 0 ||
                static_cast<std::size_t>(index) + sizeof(std::intptr_t) > w->extra.size())
                return 0;
            std::intptr_t v;
            std::memcpy(&v, w->extra.data() + index, sizeof v);
            return v;
        }
    }
}

std::intptr_t SetWindowLongPtr(HWND window, int index, std::intptr_t value) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return 0;
    // Read before the write so it can be returned. A result of 0 may mean an old value of 0 as
    // well as a failure.
    const std::intptr_t old = GetWindowLongPtr(window, index);
    switch (index) {
        case GWL_WNDPROC:
            // Takes effect with the next message. The returned old procedure is what the new one
            // hands to CallWindowProc.
            w->proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GWL_ID:
            w->id = static_cast<int>(value);
            break;
        case GWL_STYLE:
            // Changes the stored bits alone; the visible and enabled flags and the widget are left
            // to ShowWindow and EnableWindow.
            w->style = static_cast<DWORD>(value);
            break;
        case GWL_USERDATA:
            w->userData = value;
            break;
        default:
            if (index < 0 || static_cast<std::size_t>(index) + sizeof(value) > w->extra.size())
                return 0;
            std::memcpy(w->extra.data() + index, &value, sizeof value);
    }
    return old;
}

WORD GetWindowWord(HWND window, int index) {
    WindowRecord* w = FindWindowRecord(window);
    // Two bytes at a byte offset, so with 4 extra bytes index 2 is the last accepted. These are
    // the same bytes that GetWindowLongPtr reads.
    if (!w || index < 0 || static_cast<std::size_t>(index) + 2 > w->extra.size()) return 0;
    WORD v;
    std::memcpy(&v, w->extra.data() + index, 2);
    return v;
}

WORD SetWindowWord(HWND window, int index, WORD value) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || index < 0 || static_cast<std::size_t>(index) + 2 > w->extra.size()) return 0;
    const WORD old = GetWindowWord(window, index);
    std::memcpy(w->extra.data() + index, &value, 2);
    return old;
}

std::intptr_t GetClassLongPtr(HWND window, int index) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return 0;
    switch (index) {
        case GCL_HCURSOR:
            return w->cls->wc.hCursor;
        case GCL_HICON:
            return w->cls->wc.hIcon;
        case GCL_HBRBACKGROUND:
            return w->cls->wc.hbrBackground;
        case GCL_STYLE:
            return w->cls->wc.style;
        default:
            return 0;
    }
}

std::intptr_t SetClassLongPtr(HWND window, int index, std::intptr_t value) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return 0;
    const std::intptr_t old = GetClassLongPtr(window, index);
    // The class is shared, so a change here reaches all its windows, existing and future. Nothing
    // is repainted by it.
    WNDCLASS& wc = w->cls->wc;
    switch (index) {
        case GCL_HCURSOR:
            wc.hCursor = static_cast<HCURSOR>(value);
            break;
        case GCL_HICON:
            wc.hIcon = static_cast<HICON>(value);
            break;
        case GCL_HBRBACKGROUND:
            wc.hbrBackground = static_cast<HBRUSH>(value);
            break;
        case GCL_STYLE:
            wc.style = static_cast<UINT>(value);
            break;
        default:
            return 0;
    }
    return old;
}

namespace {
// The default handling of WM_SETTEXT: the record, and the caption where there is one.
BOOL StoreWindowText(HWND window, LPCSTR text) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return FALSE;
    w->text = text ? text : "";
    // Only a frame or an MDI child has a caption to update; for other widgets the text just goes
    // into the record.
    if (auto* frame = dynamic_cast<FrameWindow*>(w->widget.data()))
        frame->setWindowTitle(AsShown(w->text));
    else if (w->isMdiChild && w->widget)
        w->widget->setWindowTitle(AsShown(w->text));
    if (w->isMdiChild) MdiTitleChanged(window);
    return TRUE;
}
}  // namespace

// Goes through the window's procedure so a control shows its new text and a frame
// rebuilds a caption that carries its maximised child's title.
BOOL SetWindowText(HWND window, LPCSTR text) {
    // Null text is sent as an empty string. The result is the procedure's answer, so one that
    // handles WM_SETTEXT itself must return more than 0 for success.
    if (!FindWindowRecord(window)) return FALSE;
    return SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) > 0
               ? TRUE
               : FALSE;
}

int GetWindowText(HWND window, LPSTR buffer, int size) {
    WindowRecord* w = FindWindowRecord(window);
    if (!buffer || size <= 0) return 0;
    // Emptied before the window is checked, so a caller that ignores the result still finds a
    // terminated string. "Hello" with a size of 3 comes back as "He" and 2.
    buffer[0] = '\0';
    if (!w) return 0;
    const int len = std::min<int>(static_cast<int>(w->text.size()), size - 1);
    std::memcpy(buffer, w->text.data(), static_cast<std::size_t>(len));
    buffer[len] = '\0';
    return len;
}

// Leaves out the terminator, so a buffer for GetWindowText needs one byte more.
int GetWindowTextLength(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    return w ? static_cast<int>(w->text.size()) : 0;
}

namespace {

void ActivateShown(const WindowRecord& w, HWND window, QWidget* widget) {
    if (!IsTopLevel(w)) return;
    if (!Offscreen()) {  // nothing to stack or grab without a window system
        widget->raise();
        widget->activateWindow();
    }
    // Noted even offscreen, where Qt is not asked to activate, so GetActiveWindow and
    // HeirOfActivation work there too.
    S().active = window;
}

}  // namespace

// Returns whether the window was visible before, not whether the command succeeded.
BOOL ShowWindow(HWND window, int command) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || !w->widget) return FALSE;
    const BOOL wasVisible = w->visible;
    // An MDI child is shown, minimised and maximised through the subwindow that frames it; its own
    // widget serves when there is none.
    QWidget* widget = w->isMdiChild ? MdiSubWindowOf(window) : w->widget.data();
    if (!widget) widget = w->widget;
    switch (command) {
        case SW_HIDE: {
            // Determined before hide(), which would already take the activation away from the
            // widget.
            const HWND heir = HeirOfActivation(*w, window);
            widget->hide();
            w->visible = false;
            w->style &= ~WS_VISIBLE;
            PassActivation(heir);
            return wasVisible;
        }
        case SW_SHOWNA:
        case SW_SHOWNOACTIVATE:
            if (wasVisible) {
                // used as a redraw request: repaint the whole window soon after
                InvalidateRect(window, nullptr, TRUE);
                return wasVisible;
            }
            widget->show();
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            widget->showMinimized();
            break;
        case SW_SHOWMAXIMIZED:
            widget->showMaximized();
            ActivateShown(*w, window, widget);
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
            if (widget->isMinimized() || widget->isMaximized())
                widget->showNormal();
            else
                widget->show();
            // These activate as well: a program restored at a peer's request comes to the
            // front, where the user sees what it was asked to show.
            ActivateShown(*w, window, widget);
            break;
        default:
            widget->show();
            ActivateShown(*w, window, widget);
            break;
    }
    // Showing can run the program's code, which may have destroyed the window.
    w = FindWindowRecord(window);
    if (!w) return wasVisible;
    if (!w->visible && IsTopLevel(*w) && command != SW_SHOWMAXIMIZED && command != SW_MINIMIZE &&
        command != SW_SHOWMINIMIZED && command != SW_SHOWMINNOACTIVE)
        PlaceWidget(*w);  // the real decorations are known once framed: keep the outer size
    // Like the test above, this reads the old flag, so both must stay ahead of the line that sets
    // it. A window coming into view is repainted whole.
    if (!w->visible) InvalidateRect(window, nullptr, TRUE);
    w->visible = true;
    w->style |= WS_VISIBLE;
    ClientResized(window, true);
    if (w->isMdiChild) MdiChildShown(window, command);
    return wasVisible;
}

BOOL IsWindowVisible(HWND window) {
    // A window is visible only if every parent up to its top-level window is. The owner plays no
    // part, and the limit of 64 steps keeps a looped chain from hanging this.
    for (int depth = 0; window != 0 && depth < 64; ++depth) {
        WindowRecord* w = FindWindowRecord(window);
        if (!w || !w->visible) return FALSE;
        if (!(w->style & WS_CHILD) && !w->isMdiChild) return TRUE;
        window = w->parent;
    }
    return window == 0;
}

BOOL IsIconic(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || !w->widget) return FALSE;
    // The minimised state lies with the framing subwindow of an MDI child, not with its inner
    // widget.
    QWidget* widget = w->isMdiChild ? MdiSubWindowOf(window) : w->widget.data();
    return widget && widget->isMinimized();
}

BOOL IsZoomed(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || !w->widget) return FALSE;
    QWidget* widget = w->isMdiChild ? MdiSubWindowOf(window) : w->widget.data();
    return widget && widget->isMaximized();
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return FALSE;
    w->x = x;
    w->y = y;
    w->width = std::clamp(width, 0, 32767);
    w->height = std::clamp(height, 0, 32767);
    if (w->isMdiChild) {
        if (QWidget* sub = MdiSubWindowOf(window)) sub->setGeometry(x, y, w->width, w->height);
    } else {
        PlaceWidget(*w);
    }
    ClientResized(window);
    // Resizing lets the program's procedure run, and it may destroy the window.
    if (!IsWindow(window)) return TRUE;
    // A child is told the position it was given, relative to its parent; for a top-level window
    // ClientMoved does the reporting.
    if (!IsTopLevel(*w))
        SendMessage(window, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    else
        ClientMoved(window);
    if (repaint && IsWindow(window)) InvalidateRect(window, nullptr, TRUE);
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || !rect) return FALSE;
    // The right and bottom edges lie just outside the window. They are computed as left + width
    // because QRect::right() is one less: left 10 and width 100 give 110, not 109.
    QRect r;
    if (IsTopLevel(*w)) {
        // as asked, or as the window system last moved or sized it
        r = QRect(w->x, w->y, w->width, w->height);
    } else {
        QWidget* outer = w->isMdiChild ? MdiSubWindowOf(window) : w->widget.data();
        if (!outer) return FALSE;
        r = QRect(outer->mapToGlobal(QPoint(0, 0)), outer->size());
    }
    *rect = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || !rect) return FALSE;
    // A window without a client widget yields an empty rectangle and still TRUE.
    const QSize s = w->client ? w->client->size() : QSize();
    *rect = {0, 0, s.width(), s.height()};
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
    WindowRecord* w = FindWindowRecord(window);
    // On FALSE the point is left unconverted, so callers that ignore the result go on with client
    // coordinates.
    if (!w || !w->client || !point) return FALSE;
    const QPoint g = w->client->mapToGlobal(QPoint(point->x, point->y));
    *point = {g.x(), g.y()};
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || !w->client || !point) return FALSE;
    const QPoint l = w->client->mapFromGlobal(QPoint(point->x, point->y));
    *point = {l.x(), l.y()};
    return TRUE;
}

namespace {

// Qt hands the keys of a widget it greys to the next one in its tab chain, which may lie
// in another MDI child and so activate that child. A click gives Qt's keys to the clicked
// window without making it the focus here, so they go back to the window that has the
// focus, or else stay with the top-level window.
void KeepKeysOutOf(const WindowRecord& w) {
    QWidget* keys = QApplication::focusWidget();
    if (!w.widget || w.widget->isWindow() || !keys) return;
    // Steps in only if Qt's keys are in this widget or somewhere inside it.
    if (keys != w.widget && !w.widget->isAncestorOf(keys)) return;
    QWidget* target = nullptr;
    // The focus window qualifies only when it lies outside the widget being disabled; otherwise
    // the keys would go straight back into it.
    if (const HWND focus = S().focus; focus && IsWindow(focus))
        if (QWidget* c = ClientWidget(focus); c && c != w.widget && !w.widget->isAncestorOf(c))
            target = c;
    if (!target) target = w.widget->window();
    target->setFocus(Qt::OtherFocusReason);
}

}  // namespace

// Returns whether the window was disabled before the call, so a caller can restore that state
// later.
BOOL EnableWindow(HWND window, BOOL enable) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return FALSE;
    const BOOL wasDisabled = !w->enabled;
    // Must come before ApplyEnabled, because Qt moves the keys on as soon as the widget is
    // disabled.
    if (!enable) KeepKeysOutOf(*w);
    w->enabled = enable != 0;
    if (enable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    ApplyEnabled(*w);
    // No change, no message: enabling an enabled window has FALSE on both sides and returns here.
    if (wasDisabled == !w->enabled) return wasDisabled;
    // A disabled window must not go on holding the mouse.
    if (!enable && S().capture == window) ReleaseCapture();
    SendMessage(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    return w && w->enabled;
}

HWND SetFocus(HWND window) {
    WindowState& s = S();
    const HWND previous = s.focus;
    if (window != 0 && !IsWindow(window)) return 0;
    if (window == previous) return previous;
    // Set before any message, so GetFocus already names the new window inside WM_KILLFOCUS, and
    // asking for the same window again from there returns at once.
    s.focus = window;
    if (previous && IsWindow(previous)) SendMessage(previous, WM_KILLFOCUS, window, 0);
    // The loser's handler may have destroyed this window, so it is checked again. With 0 as the
    // argument the focus is simply given up.
    if (window && IsWindow(window)) {
        if (QWidget* c = ClientWidget(window)) c->setFocus(Qt::OtherFocusReason);
        SendMessage(window, WM_SETFOCUS, previous, 0);
    }
    return previous;
}

HWND GetFocus() {
    return IsWindow(S().focus) ? S().focus : 0;
}
HWND GetActiveWindow() {
    return IsWindow(S().active) ? S().active : 0;
}

HWND SetActiveWindow(HWND window) {
    const HWND previous = GetActiveWindow();
    WindowRecord* w = FindWindowRecord(window);
    if (!w || !w->widget) return previous;
    w->widget->window()->activateWindow();
    S().active = window;
    return previous;
}

HWND SetCapture(HWND window) {
    WindowState& s = S();
    const HWND previous = GetCapture();
    WindowRecord* w = FindWindowRecord(window);
    // A dead handle changes nothing: the capture stays where it was.
    if (!w) return previous;
    if (previous && previous != window)
        if (QWidget* c = ClientWidget(previous)) c->releaseMouse();
    s.capture = window;
    // Qt can grab the mouse only for a visible widget. The capture is recorded either way, so
    // GetCapture answers the same offscreen.
    if (w->client && w->client->isVisible() && !Offscreen()) w->client->grabMouse();
    return previous;
}

BOOL ReleaseCapture() {
    WindowState& s = S();
    if (QWidget* c = ClientWidget(s.capture)) c->releaseMouse();
    s.capture = 0;
    return TRUE;
}

HWND GetCapture() {
    return IsWindow(S().capture) ? S().capture : 0;
}

BOOL GetCursorPos(POINT* point) {
    if (!point) return FALSE;
    // Answers with the last position noted, not by asking Qt, and with 0, 0 while there is no
    // application.
    const QPoint p = HaveApplication() ? LastCursorPosition() : QPoint();
    *point = {p.x(), p.y()};
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    if (!HaveApplication()) return FALSE;
    QCursor::setPos(x, y);
    // Noted by hand because GetCursorPos reads the noted position rather than the pointer itself.
    NoteCursor(x, y);
    return TRUE;
}

namespace vell::platform {
void NotePointerWindow(HWND window) {
    S().pointer = window;
}

HWND PointerWindow() {
    return IsWindow(S().pointer) ? S().pointer : 0;
}
}  // namespace vell::platform

void vell::testing::ReuseWindowHandle(HWND window) {
    S().windows.SetNext(window);
}

namespace vell::platform {

// Paint messages are not queued but made up from the invalid regions when asked for. The region is
// not emptied here, so the same window is offered again until it has been painted. A range of 0 to
// 0 means no filter; any other must include WM_PAINT.
bool TakePaint(MSG* msg, HWND window, UINT first, UINT last) {
    if (!(first == 0 && last == 0) && (WM_PAINT < first || WM_PAINT > last)) return false;
    // Creation order means a parent is painted before its children.
    for (HWND h : S().order) {
        WindowRecord* w = FindWindowRecord(h);
        // A hidden window is passed over but keeps its invalid region for when it is shown.
        if (!w || w->invalid.isEmpty() || !IsWindowVisible(h)) continue;
        if (window != 0 && h != window) {
            bool within = false;
            // A filter window also stands for those below it. The first step goes by parent alone;
            // later ones use GetParent, which climbs from a top-level window to its owner, so a
            // control in an owned palette counts as within the owner.
            for (HWND p = w->parent; p; p = GetParent(p))
                if (p == window) within = true;
            if (!within) continue;
        }
        *msg = MSG{h, WM_PAINT, 0, 0, 0, {0, 0}};
        return true;
    }
    return false;
}

// Returns a copy, so a caller may destroy windows while walking it, but should check each handle
// with IsWindow as it goes.
std::vector<HWND> AllWindows() {
    return S().order;
}

}  // namespace vell::platform
