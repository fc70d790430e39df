// "BUTTON": push buttons, check boxes, radio buttons, group boxes and owner-drawn buttons.
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include "platform/controls_internal.h"

namespace vell::platform {
namespace {

// The layer's own record of a button. For check kinds, check is the value that counts, and the Qt
// widget is made to follow it through ShowCheck.
struct ButtonState : WindowPart {
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    bool focused = false;
};

// The low four bits hold one kind as a number, not as flags, so they are compared whole.
DWORD ButtonKind(HWND h) {
    return StyleOf(h) & 0x0F;
}
bool IsCheckKind(DWORD kind) {
    return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE ||
           kind == BS_AUTO3STATE || kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}
bool IsAutoKind(DWORD kind) {
    return kind == BS_AUTOCHECKBOX || kind == BS_AUTO3STATE || kind == BS_AUTORADIOBUTTON;
}

// Copies the stored check into the widget. Signals are blocked meanwhile, so the change is not
// reported as if the user had made it. Buttons without a QAbstractButton widget are left alone.
void ShowCheck(HWND h) {
    auto* button = WidgetAs<QAbstractButton>(h);
    const ButtonState* state = FindPart<ButtonState>(h);
    if (!button || !state) return;
    const QSignalBlocker block(button);
    const UINT check = state->check;
    if (auto* box = qobject_cast<QCheckBox*>(button)) {
        box->setTristate(ButtonKind(h) == BS_3STATE || ButtonKind(h) == BS_AUTO3STATE);
        box->setCheckState(check == BST_CHECKED         ? Qt::Checked
                           : check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                        : Qt::Unchecked);
    } else {
        button->setChecked(check == BST_CHECKED);
    }
}

// Clears the other auto radio buttons under the same parent, both record and widget. The class
// name is tested first because the low style bits mean other things in other window classes.
void UncheckSiblingRadios(HWND h) {
    const HWND parent = GetParent(h);
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        WindowRecord* w = FindWindowRecord(c);
        if (c == h || !w || !w->cls || w->cls->name != "BUTTON" ||
            ButtonKind(c) != BS_AUTORADIOBUTTON)
            continue;
        if (ButtonState* other = FindPart<ButtonState>(c)) other->check = BST_UNCHECKED;
        ShowCheck(c);
    }
}

// What a click does besides notifying: auto boxes change their own state.
void ApplyClick(HWND h) {
    const DWORD kind = ButtonKind(h);
    ButtonState* state = FindPart<ButtonState>(h);
    if (!IsAutoKind(kind) || !state) return;
    ButtonState& s = *state;
    if (kind == BS_AUTORADIOBUTTON) {
        s.check = BST_CHECKED;
        UncheckSiblingRadios(h);
    } else if (kind == BS_AUTO3STATE) {
        // Steps unchecked 0, checked 1, indeterminate 2, then back: (2 + 1) % 3 = 0.
        s.check = (s.check + 1) % 3;
    } else {
        s.check = s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    }
    ShowCheck(h);
}

// Asks the parent to paint the button. The structure lives on this stack frame, which is enough
// because SendMessage returns only after the parent has handled it.
void DrawOwnerButton(HWND h, HDC dc, UINT action) {
    const HWND parent = GetParent(h);
    const ButtonState* state = FindPart<ButtonState>(h);
    if (!parent || !state) return;
    const ButtonState& s = *state;
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
    dis.itemAction = action;
    dis.itemState = (s.pushed ? ODS_SELECTED : 0) | (s.focused ? ODS_FOCUS : 0) |
                    (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
    dis.hwndItem = h;
    dis.hDC = dc;
    GetClientRect(h, &dis.rcItem);
    SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// Paints at once through GetDC instead of waiting for WM_PAINT; action tells the parent whether
// selection or focus changed.
void RedrawOwnerButton(HWND h, UINT action) {
    const HDC dc = GetDC(h);
    if (!dc) return;
    DrawOwnerButton(h, dc, action);
    ReleaseDC(h, dc);
}

void SetPushStyle(HWND h, DWORD kind) {
    if (auto* push = WidgetAs<QPushButton>(h)) push->setDefault(kind == BS_DEFPUSHBUTTON);
}

// The first switch serves every kind of button, the second only owner-drawn ones, which have no Qt
// button to track mouse and focus for them. Whatever neither handles goes to DefWindowProc.
LRESULT ButtonProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    const DWORD kind = ButtonKind(h);
    ButtonState* state = FindPart<ButtonState>(h);
    if (!state) return DefWindowProc(h, message, wParam, lParam);
    ButtonState& s = *state;
    switch (message) {
        case WM_GETDLGCODE:
            if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            if (kind == BS_PUSHBUTTON || kind == BS_OWNERDRAW)
                return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
            if (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON)
                return DLGC_BUTTON | DLGC_RADIOBUTTON;
            return DLGC_BUTTON;
        case BM_GETCHECK:
            return IsCheckKind(kind) ? s.check : 0;
        case BM_SETCHECK:
            if (!IsCheckKind(kind)) return 0;
            // A value above 2 counts as checked, so 5 is stored as 1. Neither siblings nor the
            // parent hear of a check set this way.
            s.check = static_cast<UINT>(wParam) > 2 ? BST_CHECKED : static_cast<UINT>(wParam);
            ShowCheck(h);
            return 0;
        case BM_GETSTATE:
            // The check sits in the low two bits with the flags above it: checked with focus gives
            // 1 | 8 = 9.
            return s.check | (s.pushed ? BST_PUSHED : 0) | (s.focused ? BST_FOCUS : 0);
        case BM_SETSTATE:
            s.pushed = wParam != 0;
            if (kind == BS_OWNERDRAW)
                RedrawOwnerButton(h, ODA_SELECT);
            else if (auto* b = WidgetAs<QAbstractButton>(h))
                b->setDown(wParam != 0);
            return 0;
        case BM_SETSTYLE: {
            WindowRecord* w = FindWindowRecord(h);
            if (!w) return 0;
            const DWORD next = static_cast<DWORD>(wParam) & 0x0F;
            // Only changes within the same family of widget take effect in place.
            const bool pushFamily = [](DWORD k) {
                return k == BS_PUSHBUTTON || k == BS_DEFPUSHBUTTON;
            }(kind);
            if (pushFamily && (next == BS_PUSHBUTTON || next == BS_DEFPUSHBUTTON))
                SetPushStyle(h, next);
            // Only the low word is replaced, so window styles in the high word survive: 0x50010000
            // with wParam 1 becomes 0x50010001.
            w->style = (w->style & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFF);
            if (LOWORD(lParam)) InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        case BM_CLICK:
            if (!IsWindowEnabled(h)) return 0;
            // Qt's click() runs the handler connected in MakeButton, which applies the click and
            // notifies; the other branch must do both itself.
            if (auto* button = WidgetAs<QAbstractButton>(h)) {
                button->click();  // the same path as the user's click
            } else {
                ApplyClick(h);
                PostNotify(h, BN_CLICKED);
            }
            return 0;
        case WM_SETTEXT:
            // A null text is stored as an empty string.
            StoreText(h, reinterpret_cast<LPCSTR>(lParam) ? reinterpret_cast<LPCSTR>(lParam) : "");
            if (auto* b = WidgetAs<QAbstractButton>(h))
                b->setText(FromBytes(reinterpret_cast<LPCSTR>(lParam)));
            else if (auto* g = WidgetAs<QGroupBox>(h))
                g->setTitle(FromBytes(reinterpret_cast<LPCSTR>(lParam)));
            else
                InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        default:
            break;
    }
    if (kind == BS_OWNERDRAW) {
        switch (message) {
            case WM_PAINT: {
                PAINTSTRUCT ps;
                const HDC dc = BeginPaint(h, &ps);
                DrawOwnerButton(h, dc, ODA_DRAWENTIRE);
                EndPaint(h, &ps);
                return 0;
            }
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
                // Capture brings the release here even when the mouse has left the button. A
                // double click counts as another press, so fast clicking loses none.
                SetCapture(h);
                SetFocus(h);
                s.pushed = true;
                RedrawOwnerButton(h, ODA_SELECT);
                return 0;
            case WM_LBUTTONUP: {
                if (GetCapture() == h) ReleaseCapture();
                // Remembered before clearing, so that the parent redraws the button as released
                // before it hears of the click.
                const bool wasPushed = s.pushed;
                s.pushed = false;
                RedrawOwnerButton(h, ODA_SELECT);
                RECT r;
                GetClientRect(h, &r);
                const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
                // A click needs both the press and the release on the button. The right and bottom
                // edges lie outside: in a button 80 wide, x = 79 counts and x = 80 does not.
                if (wasPushed && x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                    SendNotify(h, BN_CLICKED);
                return 0;
            }
            case WM_SETFOCUS:
                s.focused = true;
                RedrawOwnerButton(h, ODA_FOCUS);
                return 0;
            case WM_KILLFOCUS:
                s.focused = false;
                // Losing focus cancels a press in progress, so the release that follows finds
                // pushed false and sends no click.
                if (s.pushed) s.pushed = false;
                RedrawOwnerButton(h, ODA_FOCUS);
                return 0;
            case WM_ENABLE:
                InvalidateRect(h, nullptr, TRUE);
                return 0;
            default:
                break;
        }
    }
    return DefWindowProc(h, message, wParam, lParam);
}

QWidget* MakeButton(HWND h, QWidget* parent) {
    WindowRecord* w = FindWindowRecord(h);
    const DWORD kind = w->style & 0x0F;
    const QString text = QString::fromUtf8(w->text.data(), static_cast<qsizetype>(w->text.size()));
    // Made before the kinds part ways, because ButtonProc hands every message to DefWindowProc
    // when there is no ButtonState.
    MakePart<ButtonState>(h);
    if (kind == BS_OWNERDRAW) return new ClientArea(h, parent);  // paints what WM_DRAWITEM drew
    if (kind == BS_GROUPBOX) {
        auto* box = new QGroupBox(text, parent);
        box->setFocusPolicy(Qt::NoFocus);
        return box;
    }
    QAbstractButton* button = nullptr;
    if (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON) {
        auto* radio = new QRadioButton(text, parent);
        radio->setAutoExclusive(false);  // the layer keeps the old desktop's grouping
        button = radio;
    } else if (IsCheckKind(kind)) {
        button = new QCheckBox(text, parent);
    } else {
        auto* push = new QPushButton(text, parent);
        // Otherwise Qt could make a push button in a dialog the default merely because it has
        // focus.
        push->setAutoDefault(false);
        push->setDefault(kind == BS_DEFPUSHBUTTON);
        button = push;
    }
    // ShowCheck first undoes Qt's own toggle, then ApplyClick moves the stored state once; without
    // the undo, a manual check box would change by itself. The notice is posted last, so the
    // program finds the new state. With button as context, the connection ends when the widget
    // does.
    QObject::connect(button, &QAbstractButton::clicked, button, [h](bool) {
        ShowCheck(h);  // Qt toggled it already; the layer's own rule decides
        ApplyClick(h);
        PostNotify(h, BN_CLICKED);
    });
    return button;
}

const SystemClassRegistrar buttonClass([] {
    RegisterSystemClass("BUTTON", ButtonProc, MakeButton);
});

}  // namespace
}  // namespace vell::platform
