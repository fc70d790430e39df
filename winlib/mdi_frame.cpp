/*
 * Runs the MDI frame. WM_CREATE builds the toolbar and the MDI client, and later size changes or
 * toolbar toggles fit the client under the strip again. Messages the frame does not finish go to
 * DefFrameProc together with the client's handle. To find the active child, the platform is asked
 * for a handle, which is then matched against the inherited child list.
 */
#include <vector>

#include "winlib/application.h"
#include "winlib/toolbar.h"
#include "winlib/window_object.h"

namespace vell::winlib {

namespace {

constexpr DWORD kClientStyle =
    WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL;
// The client numbers its child windows from here, and Window::HandleMessage passes commands from
// 65000 up to the frame, so the two values must agree.
constexpr WORD kFirstMdiChild = 65000;

}  // namespace

MdiFrame::MdiFrame(LPCSTR text, LPCSTR menu) : Window(nullptr, text, menu) {}

MdiFrame::MdiFrame(LPCSTR text, int left, int top, int w, int h, LPCSTR menu)
    : Window(nullptr, text, left, top, w, h, menu) {}

LPCSTR MdiFrame::ClassName() const {
    return "Frame";
}

// The client starts one pixel below the strip. With height 400 and a bar of 30 it begins at 31 and
// is 369 high.
void MdiFrame::PlaceClient() {
    if (!mdiClient) return;
    if (toolbarVisible && toolbar) {
        const int bar = toolbar->Height();
        MoveWindow(mdiClient, 0, bar + 1, width, height - bar - 1, TRUE);
    } else {
        MoveWindow(mdiClient, 0, 0, width, height, TRUE);
    }
}

MessageResult MdiFrame::OnCreate() {
    // The submenu is needed before the client exists, because the creation record hands it over
    // for the list of open windows.
    if (menuHandle && windowMenuPosition != -1)
        windowSubmenu = GetSubMenu(menuHandle, windowMenuPosition);
    nextMdiOrdinal = kFirstMdiChild;
    // WM_SIZE has not filled width and height yet, so the platform is asked for the area.
    RECT inner{};
    GetClientRect(handle, &inner);
    int top = 0;
    int clientHeight = inner.bottom - inner.top;
    if (toolbarVisible && toolbar) {
        toolbar->Create();
        top = toolbar->Height() + 1;
        clientHeight -= top;
    }
    CLIENTCREATESTRUCT clientCreate{windowSubmenu, kFirstMdiChild};
    mdiClient =
        CreateWindow("MDICLIENT", nullptr, kClientStyle, 0, top, inner.right - inner.left,
                     clientHeight, handle, static_cast<HMENU>(1), ProgramInstance(), &clientCreate);
    if (Application* app = TheApplication()) app->mdiFrame = this;
    return 0;
}

MessageResult MdiFrame::HandleMessage(const MessageRecord& msg) {
    switch (msg.message) {
        case WM_CREATE:
            return OnCreate();
        case WM_MOVE:
            // The words are signed: 0xFFF6 must read as -10, not 65526, for a window left of the
            // origin.
            x = static_cast<std::int16_t>(LOWORD(msg.lParam));
            y = static_cast<std::int16_t>(HIWORD(msg.lParam));
            break;
        case WM_SIZE:
            width = static_cast<std::int16_t>(LOWORD(msg.lParam));
            height = static_cast<std::int16_t>(HIWORD(msg.lParam));
            if (toolbarVisible && toolbar) {
                toolbar->Move(0, 0, width, toolbar->Height());
                PlaceClient();
                // DefFrameProc must not see this size, as it would stretch the client over the
                // whole frame, strip included.
                return 0;
            }
            break;
        case WM_CLOSE:
            if (!parent) {
                PostQuitMessage(0);
                return 0;
            }
            break;
        case WM_DESTROY: {
            // The default procedure needs handle and mdiClient, so it runs before the delete; no
            // member may be touched afterwards.
            const LRESULT result =
                DefFrameProc(handle, mdiClient, msg.message, msg.wParam, msg.lParam);
            delete this;
            return static_cast<MessageResult>(result);
        }
        case WM_DROPFILES:
            OnDropFiles(static_cast<HANDLE>(msg.wParam));
            return 0;
        default:
            break;
    }
    return static_cast<MessageResult>(
        DefFrameProc(handle, mdiClient, msg.message, msg.wParam, msg.lParam));
}

// One table drives both menu and buttons. An entry with conditions 6 is disabled while the mask
// holds 2, since 6 & 2 is nonzero.
void MdiFrame::UpdateCommands() {
    GreyMenuItems();
    if (!enableTable || !toolbar) return;
    for (const CommandEnableEntry* entry = enableTable; entry->command != 0; ++entry)
        toolbar->EnableChild(entry->command, (entry->conditions & disabledConditions) == 0);
}

void MdiFrame::CreateChild(WindowObject* child) {
    if (!child) return;
    child->Create();
    // Set after Create, so code that runs during creation still sees the old ordinal.
    child->mdiOrdinal = nextMdiOrdinal++;
}

void MdiFrame::CloseAllChildren() {
    // Destroying a child changes the list, so walk a copy and skip any already gone.
    std::vector<WindowObject*> members;
    ChildList::Cursor cursor(children);
    while (WindowObject* child = cursor.Next())
        if (child->isMdiChild) members.push_back(child);
    for (WindowObject* child : members) {
        bool stillHere = false;
        // Only addresses are compared here, so a pointer to a child that is gone is not followed.
        ChildList::Cursor live(children);
        while (WindowObject* other = live.Next()) stillHere = stillHere || other == child;
        if (!stillHere) continue;
        if (auto* window = dynamic_cast<Window*>(child)) window->Show(SW_RESTORE);
        child->Destroy();
    }
}

// A 0 can mean that no active child exists as well as that its handler answered 0.
LRESULT MdiFrame::SendToActiveChild(const MessageRecord& msg) {
    const HWND active = ActiveMdiChild(mdiClient);
    if (!active || !IsWindow(active)) return 0;
    return SendMessage(active, msg.message, msg.wParam, msg.lParam);
}

WindowObject* MdiFrame::FindActiveChild() {
    const HWND active = ActiveMdiChild(mdiClient);
    if (!active) return nullptr;
    ChildList::Cursor cursor(children);
    while (WindowObject* child = cursor.Next())
        if (child->handle == active) return child;
    // Also reached when the active window belongs to no object in the frame's list.
    return nullptr;
}

BOOL MdiFrame::TranslateSysAccel(MSG* msg) {
    return mdiClient ? TranslateMDISysAccel(mdiClient, msg) : FALSE;
}

void MdiFrame::ShowToolbar(BOOL flag) {
    // Set first, because PlaceClient reads it to choose the layout.
    toolbarVisible = flag ? 1 : 0;
    if (flag && toolbar) {
        toolbar->Show(SW_SHOW);
        // Resizes that came while the strip was hidden did not reach it, so it takes the current
        // width now.
        toolbar->Move(0, 0, width, toolbar->Height());
    } else if (toolbar) {
        toolbar->Show(SW_HIDE);
    }
    PlaceClient();
}

}  // namespace vell::winlib
