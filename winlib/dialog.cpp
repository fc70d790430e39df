/*
 * Runs template dialogs, modal through Execute and modeless through Create, with one procedure
 * that ties the platform window to its object. The object travels as the creation parameter and is
 * entered in the window table on WM_INITDIALOG; later messages find it there and reach
 * HandleMessage. That method passes item notifications to the child object with the same id, which
 * may call back the dialog's hooks. WM_DESTROY undoes the binding.
 */
#include "winlib/dialog.h"

#include "winlib/controls.h"
#include "winlib/window_object.h"
#include "winlib/window_table.h"

namespace vell::winlib {

namespace {

constexpr int kMenuColour = 4;  // COLOR_MENU
constexpr int kDialogExtraBytes = 30;
constexpr int kEndedByClose = 2;

}  // namespace

LRESULT DialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* object = reinterpret_cast<WindowObject*>(lParam);
        if (object) {
            TheWindowTable().Register(dialog, object);
            // Set here because OnInit and Realize run inside the creation call, before Create
            // could store the handle it returns.
            object->handle = dialog;
        }
    }
    WindowObject* object = TheWindowTable().Find(dialog);
    if (!object) return DefWindowProc(dialog, message, wParam, lParam);
    return SignExtend(object->HandleMessage(MessageRecord{message, wParam, lParam}));
}

Dialog::Dialog(WindowObject* parentObject, int templateId) : WindowObject(parentObject) {
    id = static_cast<WORD>(templateId);
}

void Dialog::FillClass(WNDCLASS& cls) {
    cls.style = CS_HREDRAW | CS_VREDRAW;
    cls.lpfnWndProc = OrdinaryWindowProcedure;
    cls.cbClsExtra = 0;
    cls.cbWndExtra = kDialogExtraBytes;
    cls.hInstance = ProgramInstance();
    cls.hIcon = LoadIcon(0, IDI_APPLICATION);
    cls.hCursor = LoadCursor(0, IDC_ARROW);
    // A class brush may be a system colour index plus one, here 4 + 1 = 5; the added one keeps
    // colour 0 distinct from a null brush.
    cls.hbrBackground = static_cast<HBRUSH>(kMenuColour + 1);
    cls.lpszMenuName = nullptr;
    cls.lpszClassName = ClassName();
}

LPCSTR Dialog::ClassName() const {
    return modal ? WC_DIALOG : "Default Dialog";
}

BOOL Dialog::IsDialog() const {
    return TRUE;
}

void Dialog::Create() {
    // Set before the class is registered, since ClassName chooses its answer by this field.
    modal = 0;
    RegisterWindowClass();
    const HWND created =
        CreateDialogParam(ProgramInstance(), MAKEINTRESOURCE(id), parent ? parent->handle : 0,
                          DialogProcedure, reinterpret_cast<LPARAM>(this));
    if (created) handle = created;
}

// Does not return until the dialog has ended, and then answers the value given to EndModal, or -1
// if the dialog could not be created.
int Dialog::Execute() {
    modal = 1;
    RegisterWindowClass();
    return static_cast<int>(DialogBoxParam(ProgramInstance(), MAKEINTRESOURCE(id),
                                           parent ? parent->handle : 0, DialogProcedure,
                                           reinterpret_cast<LPARAM>(this)));
}

void Dialog::Destroy() {
    EndModal(kEndedByClose);
}

void Dialog::EndModal(int result) {
    // EndDialog only marks the dialog as ending; the platform takes the window down after the
    // current handler returns, so the handle is still valid just after this call.
    if (handle) EndDialog(handle, result);
}

void Dialog::Close() {
    if (handle) DestroyWindow(handle);
}

void Dialog::OnInit() {}
void Dialog::OnCommand(int) {}
void Dialog::OnSelChange(int) {}
void Dialog::OnDoubleClick(int) {}
void Dialog::OnScroll(int) {}

// With duplicate ids the first child the cursor reaches wins.
WindowObject* Dialog::FindItem(int itemId) const {
    ChildList::Cursor cursor(children);
    while (WindowObject* child = cursor.Next())
        if (child->id == itemId) return child;
    return nullptr;
}

void Dialog::DispatchScroll(const MessageRecord& msg) {
    const int itemId = GetDlgCtrlID(ScrollBarHandle(msg.lParam));
    WindowObject* item = FindItem(itemId);
    if (!item) return;
    // The bar moves before the hook runs, so OnScroll reads the new position. A child that is not
    // a ScrollBar still gets the hook.
    if (auto* bar = dynamic_cast<ScrollBar*>(item))
        bar->Scroll(LOWORD(msg.wParam), ScrollThumb(msg));
    OnScroll(itemId);
}

MessageResult Dialog::HandleMessage(const MessageRecord& msg) {
    switch (msg.message) {
        case WM_INITDIALOG: {
            SetFocus(handle);
            // Runs before the children are realized, so a range or position that OnInit stores in
            // a ScrollBar is what Realize sends to the item.
            OnInit();
            ChildList::Cursor cursor(children);
            while (WindowObject* child = cursor.Next()) child->Realize();
            return 1;
        }
        case WM_COMMAND:
        case WM_DRAWITEM:
            // Both messages carry the item's id in wParam. An id with no child object is ignored.
            if (WindowObject* item = FindItem(LOWORD(msg.wParam))) item->HandleMessage(msg);
            return 0;
        case WM_HSCROLL:
        case WM_VSCROLL:
            DispatchScroll(msg);
            return 0;
        case WM_CLOSE:
            Destroy();
            return 0;
        case WM_DESTROY:
            // Must come before the handle is cleared, because EndModal does nothing without one.
            Destroy();
            // The binding ends with the window, so a dialog object run again and again
            // does not pile up stale entries (whose handles the platform hands out again).
            TheWindowTable().Unregister(this);
            handle = 0;
            return 0;
        default:
            return 0;
    }
}

}  // namespace vell::winlib
