/*
 * Wraps the platform's buttons, lists, scroll bars and edit fields in objects that work with or
 * without a window handle of their own. Requests go out through SendItemMessage, which picks the
 * control's own window or its item in the parent. In a dialog, notifications come back as
 * WM_COMMAND to HandleMessage, where the control turns them into the dialog's OnCommand,
 * OnSelChange or OnDoubleClick hooks. Scroll bars keep their range and position in the object, so
 * both can be set before a window exists; Realize then sends them to it.
 */
#include "winlib/controls.h"

#include <algorithm>

#include "winlib/dialog.h"

namespace vell::winlib {

namespace {

// Combo boxes and list boxes number these two notifications alike, so one pair serves both.
constexpr WORD kSelectionChanged = 1;
constexpr WORD kDoubleClicked = 2;
constexpr UINT kCheckBoxStyleMessage = 1028;
constexpr DWORD kComboDropDown = 2;
constexpr DWORD kListNotify = 1;
constexpr DWORD kHorizontalBar = 2;  // horizontal, top-aligned
constexpr DWORD kVerticalBar = 3;    // vertical, left-aligned

}  // namespace

// The low word is read as signed, so 0xFFFF gives -1 and not 65535; ranges that reach below zero
// depend on this.
int ScrollThumb(const MessageRecord& msg) {
    return static_cast<std::int16_t>(LOWORD(msg.lParam));
}

WORD NotificationCode(const MessageRecord& msg) {
    return HIWORD(msg.lParam);
}

// ---- Control ----------------------------------------------------------------------

Control::Control(WindowObject* parentObject, int itemId) : Window(parentObject, nullptr, nullptr) {
    // Narrowing makes an id of -1 into 65535, the same value that LOWORD yields when the dialog
    // looks for the item.
    id = static_cast<WORD>(itemId);
}

Control::Control(WindowObject* parentObject, LPCSTR text) : Window(parentObject, text, nullptr) {
    id = 0;
}

// The cast rests on IsDialog alone, so a class that answers TRUE there must derive from Dialog.
Dialog* Control::ParentDialog() const {
    return parent && parent->IsDialog() ? static_cast<Dialog*>(parent) : nullptr;
}

// Answers 0 until either this control or its parent dialog has a window, so callers test the
// result before using it.
HWND Control::ItemWindow() const {
    if (handle) return handle;
    if (parent && parent->IsDialog() && parent->handle) return GetDlgItem(parent->handle, id);
    return 0;
}

// Unlike ItemWindow, this accepts a parent that is not a dialog. With no window to reach it
// answers 0, which a caller cannot tell from a real 0: GetCount then reports an empty list.
LRESULT Control::SendItemMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (handle) return SendMessage(handle, message, wParam, lParam);
    if (parent && parent->handle)
        return SendDlgItemMessage(parent->handle, id, message, wParam, lParam);
    return 0;
}

void Control::Realize() {}

void Control::Enable(BOOL flag) {
    if (const HWND item = ItemWindow()) EnableWindow(item, flag);
}

MessageResult Control::OnPaint(const MessageRecord& msg) {
    return WindowObject::HandleMessage(msg);
}

void Control::OnDrawItem(DRAWITEMSTRUCT& item) {
    switch (item.itemAction) {
        case ODA_DRAWENTIRE:
            DrawEntire(item);
            break;
        case ODA_SELECT:
            DrawSelect(item);
            break;
        case ODA_FOCUS:
            DrawFocus(item);
            break;
        default:
            break;
    }
}

void Control::DrawEntire(DRAWITEMSTRUCT&) {}
void Control::DrawFocus(DRAWITEMSTRUCT&) {}
void Control::DrawSelect(DRAWITEMSTRUCT&) {}

MessageResult Control::HandleMessage(const MessageRecord& msg) {
    switch (msg.message) {
        case WM_PAINT:
            return OnPaint(msg);
        case WM_DRAWITEM:
            if (auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(msg.lParam)) OnDrawItem(*item);
            return 1;
        case WM_COMMAND:
            // Only a control outside a dialog sends the message up. A dialog hands its WM_COMMAND
            // down to the control, so sending it back would go round without end.
            if (!ParentDialog() && parent)
                return static_cast<MessageResult>(
                    SendMessage(parent->handle, msg.message, msg.wParam, msg.lParam));
            break;
        default:
            break;
    }
    return WindowObject::HandleMessage(msg);
}

// ---- PushButton -------------------------------------------------------------------

LPCSTR PushButton::ClassName() const {
    return "BUTTON";
}

void PushButton::OnButtonHook() {}

void PushButton::SetButtonStyle(DWORD buttonStyle) {
    SendItemMessage(BM_SETSTYLE, buttonStyle, TRUE);
}

MessageResult PushButton::OnGetDlgCode() {
    return 0;
}

MessageResult PushButton::HandleMessage(const MessageRecord& msg) {
    if (msg.message == WM_GETDLGCODE) return OnGetDlgCode();
    if (msg.message == WM_COMMAND) {
        // The notification code is not examined here: each WM_COMMAND for the button reaches the
        // dialog's hook.
        if (Dialog* dialog = ParentDialog()) {
            dialog->OnCommand(id);
            return 0;
        }
    }
    return Control::HandleMessage(msg);
}

// ---- CheckBox ---------------------------------------------------------------------

LPCSTR CheckBox::ClassName() const {
    return "BUTTON";
}

void CheckBox::OnCheckHook() {}
void CheckBox::OnStyleMessage(const MessageRecord&) {}
MessageResult CheckBox::OnGetDlgCode() {
    return 0;
}

// The field is reduced to 0 or 1 whatever nonzero flag comes in. BM_SETCHECK raises no click
// notification, so the toggle in HandleMessage does not run as a result.
void CheckBox::SetCheck(BOOL flag) {
    checked = flag ? 1 : 0;
    SendItemMessage(BM_SETCHECK, flag, 0);
}

MessageResult CheckBox::HandleMessage(const MessageRecord& msg) {
    switch (msg.message) {
        case WM_GETDLGCODE:
            OnGetDlgCode();
            return 0;
        case WM_COMMAND:
            // Flipped before the hook runs, so OnCommand already reads the new state.
            checked = checked ? 0 : 1;
            if (Dialog* dialog = ParentDialog()) dialog->OnCommand(id);
            return 0;
        case kCheckBoxStyleMessage:
            OnStyleMessage(msg);
            return 0;
        default:
            return Control::HandleMessage(msg);
    }
}

// ---- ComboBox ---------------------------------------------------------------------

ComboBox::ComboBox(WindowObject* parentObject, int itemId) : Control(parentObject, itemId) {
    style |= kComboDropDown;
}

LPCSTR ComboBox::ClassName() const {
    return "ComboBox";
}

// Deletes item 0 repeatedly. Each answer is the number of items left, so a box of three answers 2,
// 1 and 0, and the 0 ends the loop.
void ComboBox::Clear() {
    if (GetCount() <= 0) return;
    // Stop on an error answer too, or a failing item would loop forever.
    while (SendItemMessage(CB_DELETESTRING, 0, 0) > 0) {
    }
}

int ComboBox::AddString(LPCSTR text, LPARAM itemData) {
    const int index =
        static_cast<int>(SendItemMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    // The data is attached at the index the box answered, since a sorted box may insert the text
    // anywhere. After a failed add there is no item to attach it to.
    if (index != CB_ERR && index != CB_ERRSPACE && itemData != 0)
        SendItemMessage(CB_SETITEMDATA, index, itemData);
    return index;
}

int ComboBox::GetCount() {
    return static_cast<int>(SendItemMessage(CB_GETCOUNT, 0, 0));
}

int ComboBox::DeleteString(int index) {
    return static_cast<int>(SendItemMessage(CB_DELETESTRING, index, 0));
}

MessageResult ComboBox::HandleMessage(const MessageRecord& msg) {
    if (msg.message == WM_COMMAND) {
        if (Dialog* dialog = ParentDialog()) {
            const WORD code = NotificationCode(msg);
            if (code == kSelectionChanged) dialog->OnSelChange(id);
            if (code == kDoubleClicked) dialog->OnDoubleClick(id);
        }
    }
    return Control::HandleMessage(msg);
}

// ---- ListBox ----------------------------------------------------------------------

ListBox::ListBox(WindowObject* parentObject, int itemId) : Control(parentObject, itemId) {
    // Without this style the list box does not report selection changes and double clicks to its
    // parent.
    style |= kListNotify;
}

LPCSTR ListBox::ClassName() const {
    return "LISTBOX";
}

void ListBox::Clear() {
    // Read before hiding, so that the last line restores the earlier show state. Hiding spares a
    // redraw for each deleted item.
    const WORD shown = showCommand;
    Show(SW_HIDE);
    // An error answer ends the loop too, so a failing item cannot hang it.
    while (GetCount() > 0 && SendItemMessage(LB_DELETESTRING, 0, 0) > 0) {
    }
    Show(shown);
}

int ListBox::AddString(LPCSTR text, LPARAM itemData) {
    const int index =
        static_cast<int>(SendItemMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    if (index != LB_ERR && index != LB_ERRSPACE && itemData != 0)
        SendItemMessage(LB_SETITEMDATA, index, itemData);
    return index;
}

// A single-selection list answers LB_ERR, which is negative, to the count request; it is treated
// like an empty selection, with a null result and a count of 0.
WORD* ListBox::GetSelectedItems(int* count) {
    const int selected = static_cast<int>(SendItemMessage(LB_GETSELCOUNT, 0, 0));
    if (count) *count = selected > 0 ? selected : 0;
    if (selected <= 0) return nullptr;
    WORD* items = new WORD[selected]();
    // The first argument limits how many indices are written and must not exceed the array's
    // length.
    SendItemMessage(LB_GETSELITEMS, selected, reinterpret_cast<LPARAM>(items));
    return items;
}

int ListBox::GetCount() {
    return static_cast<int>(SendItemMessage(LB_GETCOUNT, 0, 0));
}

int ListBox::DeleteString(int index) {
    return static_cast<int>(SendItemMessage(LB_DELETESTRING, index, 0));
}

// In a dialog the two codes become hook calls. Elsewhere they go straight to the parent object and
// end there, while other codes reach the parent's window through Control.
MessageResult ListBox::HandleMessage(const MessageRecord& msg) {
    if (msg.message == WM_COMMAND) {
        const WORD code = NotificationCode(msg);
        if (Dialog* dialog = ParentDialog()) {
            if (code == kSelectionChanged) dialog->OnSelChange(id);
            if (code == kDoubleClicked) dialog->OnDoubleClick(id);
        } else if (parent && (code == kSelectionChanged || code == kDoubleClicked)) {
            // Double clicks, not message 2 (WM_DESTROY), which would end the parent.
            return parent->HandleMessage(msg);
        }
    }
    return Control::HandleMessage(msg);
}

// ---- ScrollBar --------------------------------------------------------------------

ScrollBar::ScrollBar(WindowObject* parentObject, int itemId) : Control(parentObject, itemId) {}

ScrollBar::ScrollBar(WindowObject* parentObject, BOOL isHorizontal, LPCSTR text)
    : Control(parentObject, text) {
    horizontal = isHorizontal ? 1 : 0;
    // Replaces the style set by the base constructor instead of adding to it, so the child and
    // visible bits must be named again.
    style = WS_CHILD | WS_VISIBLE | (horizontal ? kHorizontalBar : kVerticalBar);
}

LPCSTR ScrollBar::ClassName() const {
    return "SCROLLBAR";
}

// A bar with its own window gets its range and position here; a bar from a dialog template gets
// them when the dialog calls Realize on its children.
void ScrollBar::Create() {
    Control::Create();
    Realize();
}

void ScrollBar::Realize() {
    const HWND bar = ItemWindow();
    if (!bar) return;
    // The range goes first because a position has to lie within it. Only the second call asks for
    // a redraw, so the bar is painted once.
    SetScrollRange(bar, SB_CTL, minimum, maximum, FALSE);
    SetScrollPos(bar, SB_CTL, position, TRUE);
}

// Needs minimum <= maximum, as std::clamp is undefined otherwise. SetRange keeps that order; code
// that writes the fields directly must do the same.
int ScrollBar::Clamp(int p) const {
    return std::clamp(p, minimum, maximum);
}

void ScrollBar::Top() {
    SetPosition(minimum);
}
void ScrollBar::Bottom() {
    SetPosition(maximum);
}
void ScrollBar::LineUp() {
    SetPosition(Clamp(position - lineStep));
}
void ScrollBar::LineDown() {
    SetPosition(Clamp(position + lineStep));
}
void ScrollBar::PageUp() {
    SetPosition(Clamp(position - pageStep));
}
void ScrollBar::PageDown() {
    SetPosition(Clamp(position + pageStep));
}
void ScrollBar::ThumbPosition(int p) {
    SetPosition(Clamp(p));
}
// Goes through the virtual ThumbPosition, so position follows the thumb during a drag and an
// override there covers dragging too.
void ScrollBar::ThumbTrack(int p) {
    ThumbPosition(p);
}

// The bounds may come in either order: SetRange(100, 0) stores 0 as the minimum and 100 as the
// maximum.
void ScrollBar::SetRange(int a, int b) {
    maximum = std::max(a, b);
    minimum = std::min(a, b);
    if (const HWND bar = ItemWindow()) {
        SetScrollRange(bar, SB_CTL, minimum, maximum, FALSE);
        SetScrollPos(bar, SB_CTL, minimum, TRUE);
    }
}

// A value outside the range is ignored, not clamped, which is why the step methods clamp first.
// With the default range and page step, PageDown at 95 computes 105 and lands on 100, whereas
// SetPosition(105) would leave the bar at 95.
void ScrollBar::SetPosition(int p) {
    if (p < minimum || p > maximum) return;
    position = p;
    if (const HWND bar = ItemWindow()) SetScrollPos(bar, SB_CTL, position, TRUE);
}

// Only the two thumb codes use the thumb argument. Codes without a case, such as SB_ENDSCROLL,
// change nothing.
void ScrollBar::Scroll(int code, int thumb) {
    switch (code) {
        case SB_LINEUP:
            LineUp();
            break;
        case SB_LINEDOWN:
            LineDown();
            break;
        case SB_PAGEUP:
            PageUp();
            break;
        case SB_PAGEDOWN:
            PageDown();
            break;
        case SB_THUMBPOSITION:
            ThumbPosition(thumb);
            break;
        case SB_THUMBTRACK:
            ThumbTrack(thumb);
            break;
        case SB_TOP:
            Top();
            break;
        case SB_BOTTOM:
            Bottom();
            break;
        default:
            break;
    }
}

MessageResult ScrollBar::HandleMessage(const MessageRecord& msg) {
    if (msg.message == WM_HSCROLL || msg.message == WM_VSCROLL) {
        Scroll(LOWORD(msg.wParam), ScrollThumb(msg));
        return 0;
    }
    if (msg.message == WM_CREATE) {
        if (const HWND bar = ItemWindow()) SetScrollPos(bar, SB_CTL, position, TRUE);
    }
    return Control::HandleMessage(msg);
}

// ---- EditControl ------------------------------------------------------------------

EditControl::EditControl(WindowObject* parentObject, int itemId, int length)
    : Control(parentObject, itemId), readLength(length) {}

LPCSTR EditControl::ClassName() const {
    return "EDIT";
}

}  // namespace vell::winlib
