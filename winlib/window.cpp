/*
 * Implements the general window. Constructors only record style, place and title; Create turns
 * them into a platform window and then creates the children. isMdiChild selects between the MDI
 * and the ordinary route, both for creation and for messages. HandleMessage takes scrolls, dropped
 * files, MDI activation and some commands, and leaves the rest to WindowObject. The place and size
 * fields serve as requests before the window exists and are refreshed by messages afterwards.
 */
#include "platform/shell.h"
#include "winlib/window_object.h"

namespace vell::winlib {

namespace {

constexpr int kWindowColour = 5;  // COLOR_WINDOW

// The parent's client must exist by the time the child is constructed; otherwise the child is set
// up as an ordinary window.
bool HasMdiClient(const WindowObject* parent) {
    return parent && parent->mdiClient != 0;
}

}  // namespace

// In this message layout the high word names the bar control. It is 0 for a window's own scroll
// bar, which ForwardScrollToChild reports as no match.
HWND ScrollBarHandle(LPARAM lParam) {
    return HIWORD(lParam);
}

HWND ActiveMdiChild(HWND client) {
    if (!client) return 0;
    return LOWORD(SendMessage(client, WM_MDIGETACTIVE, 0, 0));
}

Window::Window(WindowObject* parentObject, LPCSTR text, LPCSTR menu) : WindowObject(parentObject) {
    style = parent ? (WS_CHILD | WS_VISIBLE) : (WS_VISIBLE | WS_OVERLAPPEDWINDOW);
    x = static_cast<std::int16_t>(CW_USEDEFAULT);
    width = static_cast<std::int16_t>(CW_USEDEFAULT);
    y = 0;
    height = 0;
    isMdiChild = HasMdiClient(parent) ? 1 : 0;
    menuName = menu;
    InitFields(text);
}

Window::Window(WindowObject* parentObject, LPCSTR text, int left, int top, int w, int h,
               LPCSTR menu)
    : WindowObject(parentObject) {
    // With a parent this is an owned window with its own frame, not a child, and it stays hidden
    // until Create calls ShowWindow.
    style = parent ? WS_OVERLAPPEDWINDOW : (WS_VISIBLE | WS_OVERLAPPEDWINDOW);
    x = static_cast<std::int16_t>(left);
    y = static_cast<std::int16_t>(top);
    width = static_cast<std::int16_t>(w);
    height = static_cast<std::int16_t>(h);
    menuName = menu;
    InitFields(text);
}

void Window::InitFields(LPCSTR text) {
    // The text is copied, whereas menuName remains the caller's pointer and must stay valid until
    // Create loads it.
    title = CopyTitle(text);
    icon = 0;
    cursor = 0;
    enableTable = nullptr;
    disabledConditions = 0;
    windowMenuPosition = -1;
    windowSubmenu = 0;
}

Window::~Window() {
    delete[] title;
    title = nullptr;
}

LPCSTR Window::ClassName() const {
    return "Default Window Class";
}

// Runs only when the class name is not registered yet, so the first object created under a name
// settles the procedure, icon and cursor for the later ones.
void Window::FillClass(WNDCLASS& cls) {
    cls.style = CS_HREDRAW | CS_VREDRAW;
    cls.lpfnWndProc = isMdiChild ? MdiChildWindowProcedure : OrdinaryWindowProcedure;
    cls.cbClsExtra = 0;
    cls.cbWndExtra = 0;
    cls.hInstance = ProgramInstance();
    cls.hIcon = icon ? icon : LoadIcon(0, IDI_APPLICATION);
    cls.hCursor = cursor ? cursor : LoadCursor(0, IDC_ARROW);
    cls.hbrBackground = static_cast<HBRUSH>(kWindowColour + 1);
    cls.lpszMenuName = nullptr;
    cls.lpszClassName = ClassName();
}

void Window::Create() {
    // Lets the loop over the children below meet ones that were created earlier.
    if (handle) return;
    RegisterWindowClass();
    // Without a menu, the same creation argument carries the child identifier by which GetDlgItem
    // finds the window.
    menuHandle = menuName ? LoadMenu(ProgramInstance(), menuName) : static_cast<HMENU>(id);
    if (isMdiChild) {
        // The object travels in the record's lParam, where the window procedure picks it up on
        // WM_CREATE.
        mdiCreate = MDICREATESTRUCT{ClassName(),
                                    title,
                                    ProgramInstance(),
                                    x,
                                    y,
                                    width,
                                    height,
                                    static_cast<LONG>(style),
                                    reinterpret_cast<LPARAM>(this)};
        const HWND client = parent ? parent->mdiClient : 0;
        const HWND created =
            client ? static_cast<HWND>(
                         SendMessage(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mdiCreate)))
                   : 0;
        if (created) {
            handle = created;
            SendMessage(client, WM_MDIACTIVATE, created, 0);
        }
    } else {
        const HWND created =
            CreateWindow(ClassName(), title, style, x, y, width, height,
                         parent ? parent->handle : 0, menuHandle, ProgramInstance(), this);
        // System classes never reach our procedure, so the handle comes from here.
        if (created) handle = created;
    }
    ShowWindow(handle, showCommand);
    // A dialog's children get no Create call here; Show can reach them by identifier instead.
    if (IsDialog()) return;
    ChildList::Cursor cursor(children);
    while (WindowObject* child = cursor.Next()) child->Create();
}

bool Window::ForwardScrollToChild(const MessageRecord& msg, MessageResult& result) {
    const HWND bar = ScrollBarHandle(msg.lParam);
    if (!bar) return false;
    ChildList::Cursor cursor(children);
    while (WindowObject* child = cursor.Next()) {
        if (child->handle != bar) continue;
        // The answer travels apart from the return value, because 0 is a valid result and cannot
        // stand for no match.
        result = child->HandleMessage(msg);
        return true;
    }
    return false;
}

MessageResult Window::HandleMessage(const MessageRecord& msg) {
    MessageResult result = 0;
    if (msg.message == WM_HSCROLL || (msg.message == WM_VSCROLL && !IsDialog())) {
        if (ForwardScrollToChild(msg, result)) return result;
    }
    if (msg.message == WM_DROPFILES) {
        OnDropFiles(static_cast<HANDLE>(msg.wParam));
        return 0;
    }
    if (isMdiChild && parent) {
        // Only gaining activation is taken here; a child that loses it goes on to the default
        // procedure.
        if (msg.message == WM_MDIACTIVATE && msg.wParam == 1) {
            if (menuHandle && windowMenuPosition != -1) {
                // Looked up on each activation, since SetMenu may have replaced menuHandle in the
                // meantime.
                windowSubmenu = GetSubMenu(menuHandle, windowMenuPosition);
                SendMessage(parent->mdiClient, WM_MDISETMENU, menuHandle, windowSubmenu);
            }
            DrawMenuBar(parent->handle);
            OnActivate();
            return 0;
        }
        if (msg.message == WM_COMMAND) {
            const WORD command = LOWORD(msg.wParam);
            // These are system menu commands and go to the active child. The range ends at 61776,
            // below the 65000 tested next, so no command fits both.
            if (command >= 0xF000 && command <= 0xF150) {
                const HWND active = ActiveMdiChild(parent->mdiClient);
                return static_cast<MessageResult>(
                    SendMessage(active, WM_SYSCOMMAND, msg.wParam, msg.lParam));
            }
            // These identifiers belong to the client's list of child windows, so the frame's
            // default procedure has to see them to switch windows.
            if (command >= 65000) return parent->HandleMessage(msg);
        }
    }
    return WindowObject::HandleMessage(msg);
}

void Window::GreyMenuItems() {
    if (!enableTable || !handle) return;
    GreyMenuCommands(GetMenu(handle), enableTable, disabledConditions);
}

void Window::UpdateCommands() {
    GreyMenuItems();
}

void Window::OnDropFiles(HANDLE drop) {
    DragFinish(drop);
}

void Window::OnActivate() {}

void Window::SetMenu(LPCSTR name) {
    menuName = name;
    // Before creation the name is enough, as Create loads the menu from it.
    if (!handle) return;
    menuHandle = LoadMenu(ProgramInstance(), name);
    ::SetMenu(handle, menuHandle);
}

// Bits accumulate: with 1 set, disabling 4 gives 5, and enabling 1 then leaves 4. UpdateCommands
// is virtual, so a frame's toolbar follows as well.
void Window::DisableCommands(DWORD bits) {
    disabledConditions |= bits;
    UpdateCommands();
}

void Window::EnableCommands(DWORD bits) {
    disabledConditions &= ~bits;
    UpdateCommands();
}

void Window::Show(int command) {
    // Remembered so that a call made before Create takes effect when the window is made.
    showCommand = static_cast<WORD>(command);
    if (handle) {
        ShowWindow(handle, command);
    } else if (parent && parent->IsDialog() && parent->handle) {
        ShowWindow(GetDlgItem(parent->handle, id), command);
    }
}

// For a visible window, w and h are the client size, while MoveWindow wants the outer size. If the
// window is 110 wide and its width field is 100, asking for 200 passes 200 + 110 - 100 = 210. The
// fields are written last because this sum needs the old ones.
void Window::Move(int left, int top, int w, int h) {
    if (handle) {
        int outerW = w, outerH = h;
        // The window's own flag, not its ancestors': a strip made inside a frame not on
        // screen yet still has its border, and must not lose it on every resize.
        if (GetWindowLongPtr(handle, GWL_STYLE) & WS_VISIBLE) {
            RECT outer{};
            GetWindowRect(handle, &outer);
            outerW += (outer.right - outer.left) - width;
            outerH += (outer.bottom - outer.top) - height;
        }
        MoveWindow(handle, left, top, outerW, outerH, TRUE);
    }
    x = static_cast<std::int16_t>(left);
    y = static_cast<std::int16_t>(top);
    width = static_cast<std::int16_t>(w);
    height = static_cast<std::int16_t>(h);
}

// Kept for FillClass, so a class that is already registered does not change its icon.
void Window::SetIcon(LPCSTR resource) {
    icon = LoadIcon(ProgramInstance(), resource);
}

}  // namespace vell::winlib
