// What the system control classes share, and what a user does to a list or combo box.
#include <QComboBox>
#include <QListWidget>
#include <algorithm>
#include <cstring>

#include "platform/controls_internal.h"
#include "platform/dialog_internal.h"

namespace vell::platform {

// Gives the control classes their common ground: window record lookups, text conversion between
// UTF-8 bytes and QString, copying into callers' buffers, item search and notifications to the
// parent. A window without a record is tolerated, with style 0 and nothing stored. UserSelectItem
// acts as the user would, leaving signals unblocked so the control's own handlers notify the
// parent.
DWORD StyleOf(HWND h) {
    WindowRecord* w = FindWindowRecord(h);
    return w ? w->style : 0;
}

QString FromBytes(LPCSTR text) {
    // A null pointer reads as empty text.
    return QString::fromUtf8(text ? text : "");
}
std::string ToBytes(const QString& text) {
    return text.toStdString();
}

void StoreText(HWND h, const std::string& text) {
    if (WindowRecord* w = FindWindowRecord(h)) w->text = text;
}

LRESULT CopyText(const std::string& text, LPARAM buffer, WPARAM size) {
    auto* out = reinterpret_cast<char*>(buffer);
    if (!out || size == 0) return 0;
    // One byte is kept for the terminator: "hello" into 4 bytes gives "hel" and answers 3.
    const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<LRESULT>(n);
}

LRESULT CopyItemText(const QString& text, LPARAM buffer) {
    auto* out = reinterpret_cast<char*>(buffer);
    const std::string bytes = ToBytes(text);
    if (!out) return LB_ERR;
    std::memcpy(out, bytes.c_str(), bytes.size() + 1);
    return static_cast<LRESULT>(bytes.size());
}

int FindPrefix(const QStringList& texts, int after, const QString& prefix, bool exact) {
    const int n = static_cast<int>(texts.size());
    for (int k = 1; k <= n; ++k) {
        // Adding n keeps the sum from going negative when `after` is -1, which starts at item 0.
        // The last step comes back to `after` itself, and an empty list never reaches the
        // division.
        const int i = (after + k + n) % n;
        const bool hit = exact ? QString::compare(texts[i], prefix, Qt::CaseInsensitive) == 0
                               : texts[i].startsWith(prefix, Qt::CaseInsensitive);
        if (hit) return i;
    }
    return -1;
}

void PostNotify(HWND control, UINT code) {
    const HWND parent = GetParent(control);
    if (!parent) return;
    // wParam carries the control's id; lParam packs the handle's low 16 bits below the code.
    // SendNotify packs the same way but returns only after the parent has handled it.
    PostMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(control)),
                MAKELPARAM(static_cast<WORD>(control), static_cast<WORD>(code)));
}

void SendNotify(HWND control, UINT code) {
    const HWND parent = GetParent(control);
    if (!parent) return;
    SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(control)),
                MAKELPARAM(static_cast<WORD>(control), static_cast<WORD>(code)));
}

bool UserSelectItem(HWND control, int index, bool doubleClick) {
    if (QListWidget* list = WidgetAs<QListWidget>(control)) {
        if (index < 0 || index >= list->count()) return false;
        list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
        // Emitted by hand, since no mouse event takes place here.
        if (doubleClick) emit list->itemDoubleClicked(list->item(index));
        return true;
    }
    if (QComboBox* combo = WidgetAs<QComboBox>(control)) {
        if (index < 0 || index >= combo->count()) return false;
        // Qt signals only a real change, so choosing the current item again notifies nobody.
        combo->setCurrentIndex(index);
        return true;
    }
    return false;
}

void SetControlFont(HWND control, const QFont& font) {
    if (WindowRecord* w = FindWindowRecord(control); w && w->widget) w->widget->setFont(font);
}

}  // namespace vell::platform
