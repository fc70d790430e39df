// The dialog manager: templates in dialog units become a dialog window and its items;
// modal dialogs run the layer's own loop with their owner disabled.
#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <optional>

#include "platform/dialog_internal.h"
#include "platform/gdi.h"
#include "platform/name_keys.h"
#include "platform/testing_dialogs.h"
#include "platform/window_private.h"

namespace vell::platform {
namespace {

// What the manager keeps for each dialog window. BuildDialog fills a local one, and
// DialogWindowProc copies it into the window during creation; from then on FindDialog has to be
// used to reach the live one.
struct DialogRecord : WindowPart {
    DLGPROC proc = nullptr;
    LPARAM param = 0;
    bool modal = false;
    // Set by EndDialog and watched by the modal loop in DialogBoxParam.
    bool ended = false;
    std::intptr_t result = IDCANCEL;
    // 0 when the template was named by a string.
    int templateId = 0;
    int defaultId = IDOK;
    int baseX = 6, baseY = 13;  // dialog base units of the template font, in pixels
    QFont font;
    HBRUSH background = 0;  // from the class the template names, if any
};

struct DialogState {
    // Set only while BuildDialog creates the window. It points to a local of that function and
    // must not outlive the call.
    DialogRecord* creating = nullptr;
    vell::testing::DialogInitHook initHook;
};

DialogState& D() {
    static DialogState state;
    return state;
}

DialogRecord* FindDialog(HWND h) {
    return FindPart<DialogRecord>(h);
}

// The template font as this system maps faces: the old sans faces to Liberation Sans.
QFont TemplateFont(LPCSTR face, int pointSize) {
    const std::string name = face ? face : "MS Sans Serif";
    QString family = "Liberation Sans";
    if (name == "Times New Roman")
        family = "Liberation Serif";
    else if (name == "Courier New" || name == "Courier")
        family = "Liberation Mono";
    QFont font(family);
    // Points become pixels at 96 per inch, rounded: 8 points give (768 + 36) / 72 = 11. A size of
    // zero or less counts as 8.
    font.setPixelSize(std::max(1, ((pointSize > 0 ? pointSize : 8) * 96 + 36) / 72));
    return font;
}

// Base units as the old desktop measured them: the average width of the letters, and
// the character height.
void MeasureBaseUnits(const QFont& font, int& baseX, int& baseY) {
    const QFontMetrics metrics(font);
    const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // The 52 letters divided by 26 give twice the average width, which is then halved with
    // rounding: 312 pixels give 12, then 13 / 2 = 6. The lower bound of 1 keeps coordinates from
    // collapsing to zero.
    baseX = std::max(1, (metrics.horizontalAdvance(letters) / 26 + 1) / 2);
    baseY = std::max(1, metrics.height());
}

// Four horizontal units make one base width, and adding 2 rounds to the nearest pixel: with baseX
// 6, 7 units give 44 / 4 = 11.
int UnitsToX(const DialogRecord& d, int units) {
    return (units * d.baseX + 2) / 4;
}
// Eight vertical units make one base height: with baseY 13, 14 units give 186 / 8 = 23.
int UnitsToY(const DialogRecord& d, int units) {
    return (units * d.baseY + 4) / 8;
}

// True for the window itself too. The climb stops at the first window without WS_CHILD, because
// the parent of a popup is its owner; a dialog owned by this one is therefore not part of it.
bool IsAncestor(HWND ancestor, HWND window) {
    for (HWND w = window; w; w = GetParent(w)) {
        if (w == ancestor) return true;
        if (!(static_cast<DWORD>(GetWindowLongPtr(w, GWL_STYLE)) & WS_CHILD)) return false;
    }
    return false;
}

// The direct children in sibling order, which serves as tab order and group order. The list is a
// snapshot, so handles in it can go stale once messages are sent.
std::vector<HWND> Items(HWND dialog) {
    std::vector<HWND> items;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) items.push_back(c);
    return items;
}

// By style, as the old desktop did: a dialog not shown yet still has its tab order.
bool CanTakeFocus(HWND item) {
    const DWORD style = static_cast<DWORD>(GetWindowLongPtr(item, GWL_STYLE));
    return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

HWND FirstTabItem(HWND dialog) {
    for (HWND item : Items(dialog))
        if (CanTakeFocus(item)) return item;
    return 0;
}

// The dialog procedure sees each message first, and a nonzero answer ends the handling; otherwise
// DefDlgProc takes over. Messages that arrive before the record is attached get the default
// treatment. The record is not touched after the procedure has run, because the procedure may
// destroy the window.
LRESULT DialogWindowProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogState& s = D();
    if (message == WM_NCCREATE && s.creating) {
        if (DialogRecord* made = MakePart<DialogRecord>(h)) *made = *s.creating;
        // Cleared at once, so that no window created later, such as one of the items, can take
        // this record.
        s.creating = nullptr;
    }
    DialogRecord* d = FindDialog(h);
    if (!d) return DefWindowProc(h, message, wParam, lParam);
    const DLGPROC proc = d->proc;
    const LRESULT handled = proc ? proc(h, message, wParam, lParam) : 0;
    // Passed on whatever the procedure answered, so it cannot withhold the window's last message.
    if (message == WM_NCDESTROY) return DefWindowProc(h, message, wParam, lParam);
    // Here zero is an answer, not a sign of an unhandled message: it tells BuildDialog to leave
    // the focus alone.
    if (message == WM_INITDIALOG) return handled;
    if (handled) return handled;
    return DefDlgProc(h, message, wParam, lParam);
}

void RegisterDialogClass() {
    // A system colour used as a class brush is given as its index plus one, so that 0 can still
    // mean no brush.
    RegisterSystemClass("#32770", DialogWindowProc, nullptr, CS_DBLCLKS, DLGWINDOWEXTRA,
                        static_cast<HBRUSH>(COLOR_BTNFACE + 1));
}

const SystemClassRegistrar dialogClass(RegisterDialogClass);

// Null when there is no such dialog, and templateId is then left as it was. A template named by a
// string gets id 0.
const DialogTemplate* FindTemplate(LPCSTR name, int& templateId) {
    const ResourceEntry* entry = FindResourceEntry(ResourceKind::Dialog, name);
    if (!entry || !entry->data) return nullptr;
    templateId =
        IS_INTRESOURCE(name) ? static_cast<int>(reinterpret_cast<std::uintptr_t>(name)) : 0;
    return static_cast<const DialogTemplate*>(entry->data);
}

// Makes the window and its items and runs WM_INITDIALOG; 0 when anything fails.
HWND BuildDialog(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param,
                 bool modal) {
    // Needed before the font is measured below, since Qt's font metrics require an application
    // object.
    EnsureApplication();
    int templateId = 0;
    const DialogTemplate* t = FindTemplate(templateName, templateId);
    if (!t) return 0;
    DialogRecord record;
    record.proc = proc;
    record.param = param;
    record.modal = modal;
    record.templateId = templateId;
    record.font = TemplateFont(t->faceName, t->pointSize);
    // Only the brush of the named class is used; the window itself is still created as WC_DIALOG.
    // The caller's instance is searched first, then the program's module.
    WNDCLASS named{};
    if (t->className && (GetClassInfo(instance, t->className, &named) ||
                         GetClassInfo(GetModuleHandle(nullptr), t->className, &named)))
        record.background = named.hbrBackground;
    MeasureBaseUnits(record.font, record.baseX, record.baseY);

    const HWND owner = TopLevelOf(parent);
    POINT origin{0, 0};
    // Template positions count from the owner's client area, or from the screen with DS_ABSALIGN.
    // With the client area at x = 100 and baseX 6, a template x of 10 lands at 100 + 15 = 115.
    if (owner && !(t->style & DS_ABSALIGN)) ClientToScreen(owner, &origin);
    const int x = origin.x + UnitsToX(record, t->x), y = origin.y + UnitsToY(record, t->y);
    const int width = UnitsToX(record, t->cx), height = UnitsToY(record, t->cy);
    // Done before the window exists, because the record is copied during creation and later
    // changes to this local would not reach the dialog. If several buttons carry the default
    // style, the last one wins.
    for (const DialogItemTemplate* item = t->items; item && item < t->items + t->itemCount; ++item)
        if (item->className && EqualNoCase(item->className, "BUTTON") &&
            (item->style & 0x0F) == BS_DEFPUSHBUTTON)
            record.defaultId = item->id;

    // Kept hidden until the items exist and WM_INITDIALOG has run; the callers show it afterwards.
    // It is a popup even if the template asks for a child.
    const DWORD style = (t->style & ~(WS_VISIBLE | WS_CHILD)) | WS_POPUP;
    D().creating = &record;
    const HWND dialog = CreateWindow(WC_DIALOG, t->caption ? t->caption : "", style, x, y, width,
                                     height, owner, 0, instance, nullptr);
    // Cleared here as well, in case creation failed before WM_NCCREATE took the record.
    D().creating = nullptr;
    if (!dialog) return 0;
    if (QWidget* client = ClientWidget(dialog)) client->setFont(record.font);

    for (int i = 0; i < t->itemCount; ++i) {
        const DialogItemTemplate& item = t->items[i];
        // Items are made visible whatever the template says, so a procedure that wants one hidden
        // has to hide it in WM_INITDIALOG.
        const DWORD itemStyle = item.style | WS_CHILD | WS_VISIBLE;
        // Both edges are mapped, as MapDialogRect does, so neighbours meet exactly.
        const int left = UnitsToX(record, item.x), top = UnitsToY(record, item.y);
        // With baseX 6, an item at 5 that is 5 wide runs from 8 to 15 and is 7 pixels wide.
        // Mapping the width by itself would give 8 and overlap a neighbour that starts at 15.
        const int right = UnitsToX(record, item.x + item.cx),
                  bottom = UnitsToY(record, item.y + item.cy);
        const HWND control = CreateWindow(item.className, item.text ? item.text : "", itemStyle,
                                          left, top, right - left, bottom - top, dialog,
                                          static_cast<HMENU>(item.id), instance, nullptr);
        // One item that cannot be created fails the whole dialog; the window made so far is
        // removed.
        if (!control) {
            DestroyWindow(dialog);
            return 0;
        }
        SetControlFont(control, record.font);
    }

    const HWND first = FirstTabItem(dialog);
    // The procedure is told which item would get the focus. A nonzero answer lets the manager set
    // it; zero means the procedure has placed it itself.
    const LRESULT focus = SendMessage(dialog, WM_INITDIALOG, first, param);
    // The procedure may have destroyed its own dialog; the hook below may do so too, hence the
    // second test at the return.
    if (!IsWindow(dialog)) return 0;
    if (focus && first && IsWindow(first)) SetFocus(first);
    if (D().initHook && FindDialog(dialog)) {
        const auto hook = D().initHook;  // the hook may replace itself
        hook(dialog, templateId);
    }
    return IsWindow(dialog) ? dialog : 0;
}

}  // namespace

// Remembers where the keyboard was and disables the owner until destruction. It has to be built
// before the modal window is, because creating that window can already move the focus. Both the
// layer's focus window and Qt's focus widget are noted, as the two can differ.
ModalOwner::ModalOwner(HWND owner) {
    window_ = TopLevelOf(owner);
    const bool owned = window_ != 0;
    // Without an owner nothing is disabled, but the window that had the keyboard gets it
    // back afterwards, as the desktop activates it again; with no window manager nothing
    // else would.
    if (!owned) {
        QWidget* active = QApplication::activeWindow();
        window_ = active && WindowFromWidget(active) ? TopLevelOf(WindowFromWidget(active))
                                                     : TopLevelOf(GetActiveWindow());
    }
    if (!window_) return;
    focus_ = GetFocus();
    if (QWidget* qt = QApplication::focusWidget();
        qt && WindowFromWidget(qt) && TopLevelOf(WindowFromWidget(qt)) == window_)
        qtFocus_ = qt;
    if (!owned) return;
    // False when an outer modal loop has already disabled the owner; the destructor then leaves it
    // disabled for that loop.
    wasEnabled_ = IsWindowEnabled(window_) != FALSE;
    if (wasEnabled_) EnableWindow(window_, FALSE);
}

ModalOwner::~ModalOwner() {
    if (!window_ || !IsWindow(window_)) return;
    // The window is enabled before it is activated and given the focus, and nothing is restored if
    // it was destroyed meanwhile.
    if (wasEnabled_) EnableWindow(window_, TRUE);
    if (!IsWindowEnabled(window_)) return;  // an outer modal loop still holds it
    SetActiveWindow(window_);
    // A click gives a native control (a list box) the keys without a SetFocus of the
    // program's, as the old desktop's controls took them; they go back to that control. A
    // click on a window of the program's own classes gave it no keys there.
    HWND target = focus_ && IsWindow(focus_) && TopLevelOf(focus_) == window_ ? focus_ : window_;
    if (qtFocus_ && !dynamic_cast<ClientArea*>(qtFocus_.data())) {
        const HWND keys = WindowFromWidget(qtFocus_);
        if (keys && keys != window_ && TopLevelOf(keys) == window_ && IsWindowEnabled(keys) &&
            IsWindowVisible(keys))
            target = keys;
    }
    if (GetFocus() != target) SetFocus(target);
    // The layer's focus may never have left, but the host's did (to the modal window).
    if (qtFocus_ && WindowFromWidget(qtFocus_) == target)
        qtFocus_->setFocus(Qt::ActiveWindowFocusReason);
    else if (QWidget* client = ClientWidget(target))
        client->setFocus(Qt::ActiveWindowFocusReason);
}

// Climbs through WS_CHILD windows only, so a popup answers itself and not its owner. A null or
// destroyed window gives 0.
HWND TopLevelOf(HWND window) {
    HWND w = window;
    while (w && IsWindow(w) && (static_cast<DWORD>(GetWindowLongPtr(w, GWL_STYLE)) & WS_CHILD))
        w = GetParent(w);
    return w && IsWindow(w) ? w : 0;
}

namespace {

// Gives a modal window the keyboard once the window system shows it: with no window
// manager nothing else does, and keys would stay with the disabled owner. A click on the
// owner gives the owner the keyboard again; they go back to the modal window, as the
// desktop activates an owner's modal popup.
class ActivateWhenShown {
public:
    ActivateWhenShown(QWidget* window, QWidget* owner)
        : window_(window), owner_(owner), offscreen_(Offscreen()) {}
    // Called on each turn of the modal loop. It activates the window once when it is first
    // exposed, and after that only when the owner has become active again.
    void Poll() {
        if (offscreen_ || !window_) return;
        if (!shown_) {
            QWindow* handle = window_->windowHandle();
            // The native window may not exist yet, or may not be on the screen; the next turn
            // tries again.
            if (!handle || !handle->isExposed()) return;
            shown_ = true;
            Activate();
            return;
        }
        // Asked again while the owner stays active, but not at every turn of the loop: the
        // window system answers a request a little later.
        constexpr auto kPatience = std::chrono::milliseconds(200);
        if (owner_ && QApplication::activeWindow() == owner_ &&
            std::chrono::steady_clock::now() - asked_ >= kPatience)
            Activate();
    }

private:
    void Activate() {
        // Noted for each attempt, even when the window is already active, so the waiting time runs
        // from the last one.
        asked_ = std::chrono::steady_clock::now();
        if (QApplication::activeWindow() == window_) return;
        window_->raise();
        window_->activateWindow();
    }
    // These pointers become null when their widget is deleted, which lets Poll go on being called
    // after the window is gone.
    QPointer<QWidget> window_, owner_;
    bool offscreen_, shown_ = false;
    std::chrono::steady_clock::time_point asked_{};
};

}  // namespace

// Runs a Qt dialog under the same rules as the layer's own modal ones. True means the dialog
// finished by itself; its outcome is then read from the dialog. False means WM_QUIT ended the
// loop.
bool RunQtDialog(QDialog& dialog, HWND owner) {
    dialog.setWindowModality(Qt::ApplicationModal);
    ModalOwner disabled(owner);
    bool finished = false;
    QObject::connect(&dialog, &QDialog::finished, [&finished](int) { finished = true; });
    // open returns at once, and the loop below does the waiting, so the layer's messages are still
    // dispatched while the dialog is up.
    dialog.open();
    ActivateWhenShown activation(&dialog, OwnerWidget(owner));
    const bool ended = RunModalLoop([&] {
        activation.Poll();
        return finished;
    });
    // After a quit the dialog is still open, so it is closed here.
    if (!ended) dialog.reject();
    return ended;
}

QWidget* OwnerWidget(HWND owner) {
    WindowRecord* w = FindWindowRecord(TopLevelOf(owner));
    return w && w->widget ? w->widget->window() : nullptr;
}

// Asks done before taking each message, so a condition that already holds dispatches nothing.
// False means WM_QUIT arrived first.
bool RunModalLoop(const std::function<bool()>& done, HWND dialog) {
    while (!done()) {
        MSG msg;
        if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) continue;  // it waits a little itself
        if (msg.message == WM_QUIT) {
            // PeekMessage has removed the quit message; it is posted again so that the loops
            // outside this one end as well.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        // The dialog gets first choice of its keys; a message it used is neither translated nor
        // dispatched.
        if (dialog && IsWindow(dialog) && IsDialogMessage(dialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return true;
}

}  // namespace vell::platform

using namespace vell::platform;

// Answers the value given to EndDialog, IDCANCEL when the dialog was destroyed or the program
// quits, or -1 when it could not be built.
std::intptr_t DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc,
                             LPARAM param) {
    // Built before the dialog so that it records the focus as it was. The optional lets it be
    // released at a chosen point below; on the early return its destructor enables the owner
    // again.
    std::optional<ModalOwner> disabled(std::in_place, parent);
    const HWND dialog = BuildDialog(instance, templateName, parent, proc, param, true);
    if (!dialog) return -1;
    // WM_INITDIALOG may already have called EndDialog; such a dialog is never shown, and the loop
    // ends at its first test.
    if (DialogRecord* d = FindDialog(dialog); d && !d->ended) ShowWindow(dialog, SW_SHOW);
    WindowRecord* shown = FindWindowRecord(dialog);
    ActivateWhenShown activation(shown ? shown->widget.data() : nullptr, OwnerWidget(parent));
    RunModalLoop(
        [dialog, &activation] {
            activation.Poll();
            // Looked up afresh on each turn, because a handler may have destroyed the window and
            // its record.
            DialogRecord* d = FindDialog(dialog);
            return !d || d->ended;
        },
        dialog);
    DialogRecord* d = FindDialog(dialog);
    const std::intptr_t result = d && d->ended ? d->result : IDCANCEL;
    disabled
        .reset();  // the owner is enabled again before the dialog goes, so it gets the focus back
    if (IsWindow(dialog)) DestroyWindow(dialog);
    return result;
}

std::intptr_t DialogBox(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc) {
    return DialogBoxParam(instance, templateName, parent, proc, 0);
}

// The modeless form: the owner stays enabled and control returns at once, so the program's own
// loop has to offer messages to IsDialogMessage for the dialog keys to work.
HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc,
                       LPARAM param) {
    int templateId = 0;
    const DialogTemplate* t = FindTemplate(templateName, templateId);
    if (!t) return 0;
    const HWND dialog = BuildDialog(instance, templateName, parent, proc, param, false);
    // BuildDialog removes WS_VISIBLE from the window, so the template's own style is asked here.
    if (dialog && (t->style & WS_VISIBLE)) ShowWindow(dialog, SW_SHOW);
    return dialog;
}

HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc) {
    return CreateDialogParam(instance, templateName, parent, proc, 0);
}

// Only marks and hides the dialog. The modal loop notices the mark and DialogBoxParam destroys the
// window afterwards, so a procedure can go on using its items until it returns. A modeless dialog
// stays hidden, not destroyed.
BOOL EndDialog(HWND dialog, std::intptr_t result) {
    DialogRecord* d = FindDialog(dialog);
    if (!d) return FALSE;
    d->ended = true;
    d->result = result;
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogRecord* d = FindDialog(dialog);
    switch (message) {
        case WM_CLOSE: {
            const HWND cancel = GetDlgItem(dialog, IDCANCEL);
            // Closing acts like pressing Cancel, so a disabled Cancel button blocks it. Without
            // such a button the command is still sent, with a zero handle, and the procedure
            // decides what happens.
            if (cancel && !IsWindowEnabled(cancel)) return 0;
            SendMessage(dialog, WM_COMMAND, IDCANCEL,
                        MAKELPARAM(static_cast<WORD>(cancel), BN_CLICKED));
            return 0;
        }
        case DM_GETDEFID:
            // The high word marks the low word as a valid id; the Enter handling in
            // IsDialogMessage tests for it.
            return d ? MAKELONG(static_cast<WORD>(d->defaultId), DC_HASDEFID) : 0;
        case DM_SETDEFID: {
            if (!d) return FALSE;
            const int old = d->defaultId;
            d->defaultId = static_cast<int>(wParam);
            // The default look moves with the default.
            for (int id : {old, d->defaultId}) {
                // The old default becomes plain and the new one gets the heavy look. Ids without
                // an item, and items that are not push buttons, are passed over.
                const HWND button = GetDlgItem(dialog, id);
                const LRESULT code = button ? SendMessage(button, WM_GETDLGCODE, 0, 0) : 0;
                if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
                    SendMessage(button, BM_SETSTYLE,
                                id == d->defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
            }
            return TRUE;
        }
        case WM_GETDLGCODE:
            return 0;
        case WM_ERASEBKGND:
            if (d && d->background) {
                RECT r;
                GetClientRect(dialog, &r);
                FillRect(static_cast<HDC>(wParam), &r, d->background);
                // Nonzero says that the background has been painted.
                return 1;
            }
            return DefWindowProc(dialog, message, wParam, lParam);
        default:
            return DefWindowProc(dialog, message, wParam, lParam);
    }
}

// Searches in a ring, starting after the control and trying the control itself last. If no item
// can take the focus, the control comes back unchanged.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> items = Items(dialog);
    if (items.empty()) return 0;
    if (previous) std::reverse(items.begin(), items.end());
    auto at = std::find(items.begin(), items.end(), control);
    // An unknown or zero control counts as the last entry, so the search begins at index 0, which
    // is the last item when going backwards. With four items and the control at index 2, the order
    // is 3, 0, 1, 2.
    const std::size_t start =
        at == items.end() ? items.size() - 1 : static_cast<std::size_t>(at - items.begin());
    for (std::size_t k = 1; k <= items.size(); ++k) {
        const HWND candidate = items[(start + k) % items.size()];
        if (CanTakeFocus(candidate)) return candidate;
    }
    return control;
}

namespace {

// The item whose text marks `key` with '&' ("&New" for N), or 0.
HWND MnemonicItem(HWND dialog, UINT key) {
    const char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    for (HWND item : Items(dialog)) {
        char text[256];
        const int n = GetWindowText(item, text, sizeof text);
        for (int i = 0; i + 1 < n; ++i) {
            if (text[i] != '&') continue;
            // A doubled '&' stands for the character itself: in "Save && E&xit" the mark is x.
            // Only the first real mark of a text counts.
            if (text[i + 1] == '&') {
                ++i;
                continue;
            }
            if (std::toupper(static_cast<unsigned char>(text[i + 1])) == wanted) return item;
            break;
        }
    }
    return 0;
}

// A mnemonic presses its button, or, on a label, moves to the item after it.
bool ActivateMnemonic(HWND dialog, UINT key) {
    const HWND item = MnemonicItem(dialog, key);
    // False leaves the key to its ordinary handling.
    if (!item || !IsWindowEnabled(item)) return false;
    const LRESULT code = SendMessage(item, WM_GETDLGCODE, 0, 0);
    if (code & DLGC_STATIC) {
        if (const HWND next = GetNextDlgTabItem(dialog, item, FALSE)) SetFocus(next);
        return true;
    }
    // The focus moves before the click, because the click's handler may move it elsewhere or end
    // the dialog.
    SetFocus(item);
    if (code & DLGC_BUTTON) SendMessage(item, BM_CLICK, 0, 0);
    return true;
}

// Arrows move among the items of one group (from a WS_GROUP item to the next).
HWND NextGroupItem(HWND dialog, HWND control, bool previous) {
    const std::vector<HWND> items = Items(dialog);
    const auto at = std::find(items.begin(), items.end(), control);
    if (at == items.end()) return control;
    auto style = [](HWND w) { return static_cast<DWORD>(GetWindowLongPtr(w, GWL_STYLE)); };
    // Walks back to the item that starts the group; the second loop finds the one past its end,
    // which is the next group's start or the end of the list.
    std::size_t first = static_cast<std::size_t>(at - items.begin());
    while (first > 0 && !(style(items[first]) & WS_GROUP)) --first;
    std::size_t last = first + 1;
    while (last < items.size() && !(style(items[last]) & WS_GROUP)) ++last;
    const std::size_t count = last - first,
                      here = static_cast<std::size_t>(at - items.begin()) - first;
    for (std::size_t k = 1; k < count; ++k) {
        // A ring inside the group. With three items, stepping back from index 0 gives (0 + 3 - 1)
        // % 3 = 2; adding count keeps the unsigned value from going below zero.
        const HWND candidate = items[first + (previous ? here + count - k : here + k) % count];
        const DWORD s = style(candidate);
        if ((s & WS_VISIBLE) && !(s & WS_DISABLED)) return candidate;
    }
    return control;
}

}  // namespace

// TRUE means the message has been used and must not be dispatched as well. Messages for windows
// outside the dialog are refused first; then characters, Alt keys and plain key presses are taken
// in turn.
BOOL IsDialogMessage(HWND dialog, MSG* msg) {
    if (!msg || !IsWindow(dialog) || !IsAncestor(dialog, msg->hwnd)) return FALSE;
    // The dialog acts on Tab, Enter and Escape when the key goes down, so their characters are
    // kept from the control unless it wants all keys.
    if (msg->message == WM_CHAR &&
        (msg->wParam == '\t' || msg->wParam == '\r' || msg->wParam == 27)) {
        const LRESULT code =
            msg->hwnd != dialog ? SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, 0) : 0;
        return (code & DLGC_WANTALLKEYS) ? FALSE : TRUE;
    }
    // The mnemonic itself is carried out at WM_SYSKEYDOWN; here its character is merely swallowed.
    if (msg->message == WM_SYSCHAR)
        return MnemonicItem(dialog, static_cast<UINT>(msg->wParam)) ? TRUE : FALSE;
    if (msg->message == WM_SYSKEYDOWN)
        return ActivateMnemonic(dialog, static_cast<UINT>(msg->wParam)) ? TRUE : FALSE;
    if (msg->message == WM_CHAR && msg->wParam > ' ') {
        // Items that take no characters (buttons) let a plain letter act as a mnemonic.
        const LRESULT code =
            msg->hwnd != dialog ? SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, 0) : 0;
        if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) return FALSE;
        return ActivateMnemonic(dialog, static_cast<UINT>(msg->wParam)) ? TRUE : FALSE;
    }
    if (msg->message != WM_KEYDOWN) return FALSE;
    const HWND target = msg->hwnd;
    // The control is told which key it is and may claim it; the dialog window itself is not asked
    // and claims none.
    const LRESULT code = target != dialog ? SendMessage(target, WM_GETDLGCODE, msg->wParam,
                                                        reinterpret_cast<LPARAM>(msg))
                                          : 0;
    if (code & DLGC_WANTALLKEYS) return FALSE;
    switch (msg->wParam) {
        case VK_TAB: {
            if (code & DLGC_WANTTAB) return FALSE;
            // GetKeyState is negative while the key is down, so Shift reverses the direction. If
            // the dialog itself has the keys, the search starts from its first item.
            const HWND next =
                GetNextDlgTabItem(dialog, target == dialog ? 0 : target, GetKeyState(VK_SHIFT) < 0);
            if (next) {
                SetFocus(next);
                // Tabbing into a text field selects its contents, so that typing replaces them.
                if (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
                    SendMessage(next, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
            }
            return TRUE;
        }
        case VK_RETURN: {
            int id = IDOK;
            // A push button with the focus is pressed by Enter itself; from other items Enter goes
            // to the default button, or to IDOK if the dialog names none.
            if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
                id = GetDlgCtrlID(target);
            } else {
                const LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
                if (HIWORD(def) == DC_HASDEFID) id = LOWORD(def);
            }
            const HWND button = GetDlgItem(dialog, id);
            // Enter is used up but does nothing while its button is disabled. If no item has that
            // id, the command is still sent.
            if (button && !IsWindowEnabled(button)) return TRUE;
            SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id),
                        MAKELPARAM(static_cast<WORD>(button), BN_CLICKED));
            return TRUE;
        }
        case VK_ESCAPE: {
            const HWND cancel = GetDlgItem(dialog, IDCANCEL);
            SendMessage(dialog, WM_COMMAND, IDCANCEL,
                        MAKELPARAM(static_cast<WORD>(cancel), BN_CLICKED));
            return TRUE;
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (code & DLGC_WANTARROWS || target == dialog) return FALSE;
            const HWND next =
                NextGroupItem(dialog, target, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
            if (next != target) SetFocus(next);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

// A missing item answers 0, which cannot be told from an item that answered 0.
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND item = GetDlgItem(dialog, id);
    return item ? SendMessage(item, message, wParam, lParam) : 0;
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text) {
    const HWND item = GetDlgItem(dialog, id);
    if (!item) return FALSE;
    return SendMessage(item, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE
                                                                                        : FALSE;
}

std::string GetDlgItemString(HWND dialog, int id) {
    const HWND item = GetDlgItem(dialog, id);
    if (!item) return std::string();
    const LRESULT length = SendMessage(item, WM_GETTEXTLENGTH, 0, 0);
    // One byte more than the length, for the closing zero that WM_GETTEXT writes; resizing to the
    // count copied drops it again.
    std::string text(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
    const LRESULT copied =
        SendMessage(item, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(std::max<LRESULT>(copied, 0)));
    return text;
}

UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // Emptied before the item is looked up, so the caller has a valid string even when there is no
    // such item.
    buffer[0] = '\0';
    const HWND item = GetDlgItem(dialog, id);
    if (!item) return 0;
    return static_cast<UINT>(
        SendMessage(item, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    // The same bits print differently: 0xFFFFFFFF gives "-1" when signed and "4294967295" when
    // not.
    const std::string text =
        isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    return SetDlgItemText(dialog, id, text.c_str());
}

// Failure also answers 0, so translated is needed to tell it from a real zero. Blanks and tabs
// around the number are allowed: " -12 " read as signed gives 0xFFFFFFF4.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    if (translated) *translated = FALSE;
    const std::string text = GetDlgItemString(dialog, id);
    std::size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos) return 0;
    bool negative = false;
    if (isSigned && text[i] == '-') {
        negative = true;
        ++i;
    }
    long long value = 0;
    std::size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        value = value * 10 + (text[i] - '0');
        // Tested after each digit, so a long row of digits cannot overflow the 64-bit value.
        if (value > 0xFFFFFFFFLL) return 0;  // out of range: not translated
    }
    // Refuses a lone "-" and trailing text such as "12a".
    if (digits == 0 || text.find_first_not_of(" \t", i) != std::string::npos) return 0;
    // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not.
    if (isSigned && value > (negative ? 2147483648LL : 2147483647LL)) return 0;
    if (translated) *translated = TRUE;
    return static_cast<UINT>(negative ? -value : value);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    const HWND item = GetDlgItem(dialog, id);
    if (!item) return FALSE;
    SendMessage(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    const HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(SendMessage(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
    // Each id in the range is set, so exactly the others are cleared. Ids without an item are
    // skipped, and a checkId outside the range leaves the whole group unchecked.
    for (int id = firstId; id <= lastId; ++id)
        CheckDlgButton(dialog, id, id == checkId ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

// Maps the edges with the dialog's own font, just as BuildDialog places items. On FALSE the
// rectangle is untouched.
BOOL MapDialogRect(HWND dialog, RECT* rect) {
    DialogRecord* d = FindDialog(dialog);
    if (!d || !rect) return FALSE;
    rect->left = UnitsToX(*d, rect->left);
    rect->right = UnitsToX(*d, rect->right);
    rect->top = UnitsToY(*d, rect->top);
    rect->bottom = UnitsToY(*d, rect->bottom);
    return TRUE;
}

LONG GetDialogBaseUnits() {
    static int baseX = 0, baseY = 0;
    // Measured once, for the default face at 8 points. Zero can mark "not measured yet" because
    // MeasureBaseUnits never gives less than 1. A dialog with another font needs MapDialogRect.
    if (baseX == 0) {
        EnsureApplication();
        MeasureBaseUnits(TemplateFont(nullptr, 8), baseX, baseY);
    }
    return MAKELONG(static_cast<WORD>(baseX), static_cast<WORD>(baseY));
}

// One hook serves all dialogs, and BuildDialog calls it after WM_INITDIALOG; an empty one switches
// it off.
void vell::testing::SetDialogInitHook(DialogInitHook hook) {
    D().initHook = std::move(hook);
}

namespace {

// A user's action posts its notifications; the test sees them delivered at once.
void DeliverNotifications(HWND target) {
    MSG msg;
    // Takes only messages numbered from WM_COMMAND to WM_VSCROLL. The window is tested on each
    // turn, since a handler may destroy it.
    while (IsWindow(target) && PeekMessage(&msg, target, WM_COMMAND, WM_VSCROLL, PM_REMOVE))
        DispatchMessage(&msg);
}

}  // namespace

void vell::testing::ClickDlgItem(HWND dialog, int id) {
    const HWND item = GetDlgItem(dialog, id);
    if (!item) return;
    SendMessage(item, BM_CLICK, 0, 0);
    DeliverNotifications(dialog);
}

void vell::testing::ChooseDlgListItem(HWND dialog, int id, int index, bool doubleClick) {
    const HWND item = GetDlgItem(dialog, id);
    if (item && UserSelectItem(item, index, doubleClick)) DeliverNotifications(dialog);
}

void vell::testing::ScrollBarAction(HWND window, int bar, UINT code) {
    // A scroll bar control notifies its parent, while a window's own bars notify the window
    // itself. The target is found before the action.
    const HWND target = bar == SB_CTL ? GetParent(window) : window;
    if (UserScrollAction(window, bar, code)) DeliverNotifications(target);
}

// Follows the modal loop's route, with the dialog asked first and the message dispatched if it
// declines. TranslateMessage is not called here. If the focus lies outside the dialog, the dialog
// window gets the key.
void vell::testing::PressDlgKey(HWND dialog, UINT virtualKey, bool alt) {
    HWND target = GetFocus();
    if (!target || !IsAncestor(dialog, target)) target = dialog;
    MSG msg{};
    msg.hwnd = target;
    msg.message = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    msg.wParam = virtualKey;
    if (!IsDialogMessage(dialog, &msg)) DispatchMessage(&msg);
    DeliverNotifications(dialog);
}
