// "COMBOBOX": drop-down lists and combo boxes with item data.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>

#include "platform/controls_internal.h"

namespace vell::platform {
namespace {

// Serves the old combo box messages from a QComboBox, which holds the items, the selection and the
// item data. MakeCombo builds the widget from the window's style and connects its signals, so a
// user's change is posted to the parent. ComboProc answers the program's messages with those
// signals blocked, so only the user's changes notify. The window record keeps a second copy of the
// text, written on typing and on WM_SETTEXT.
QComboBox* ComboOf(HWND h) {
    return WidgetAs<QComboBox>(h);
}

// Qt selects the first item added to an empty list; the old control selects nothing.
void KeepNoSelection(QComboBox* combo, int before) {
    // A negative `before` means nothing was selected ahead of the insertion, so a selection found
    // now is Qt's own doing and is taken back.
    if (before < 0 && combo->currentIndex() >= 0) combo->setCurrentIndex(-1);
}

LRESULT ComboProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    QComboBox* combo = ComboOf(h);
    if (!combo) return DefWindowProc(h, message, wParam, lParam);
    // Holds until the function returns, by whichever path, so setCurrentIndex below never reaches
    // the handler that posts CBN_SELCHANGE.
    const QSignalBlocker block(combo);
    const int count = combo->count();
    // The signed cast lets a program pass -1 in the unsigned wParam and have it arrive here as -1.
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    auto valid = [&](int i) { return i >= 0 && i < count; };
    switch (message) {
        case CB_ADDSTRING:
        case CB_INSERTSTRING: {
            const QString text = FromBytes(reinterpret_cast<LPCSTR>(lParam));
            const int before = combo->currentIndex();
            int at = count;
            // A negative index appends, and so does one equal to count; CB_INSERTSTRING ignores
            // CBS_SORT either way.
            if (message == CB_INSERTSTRING && index >= 0) {
                if (index > count) return CB_ERR;
                at = index;
            } else if (message == CB_ADDSTRING && (StyleOf(h) & CBS_SORT)) {
                // The walk passes equal texts too, so a duplicate lands after its twin: adding "b"
                // to A, B, C gives position 2.
                at = 0;
                while (at < count &&
                       QString::compare(combo->itemText(at), text, Qt::CaseInsensitive) <= 0)
                    ++at;
            }
            combo->insertItem(at, text);
            KeepNoSelection(combo, before);
            return at;
        }
        case CB_DELETESTRING: {
            if (!valid(index)) return CB_ERR;
            const int before = combo->currentIndex();
            combo->removeItem(index);
            // Qt moves the selection to a neighbour when the current item goes; here deleting the
            // selected item leaves none selected.
            if (before == index) combo->setCurrentIndex(-1);
            // Asked again because `count` was read before the removal.
            return combo->count();
        }
        case CB_RESETCONTENT:
            combo->clear();
            return CB_OKAY;
        case CB_GETCOUNT:
            return count;
        case CB_GETCURSEL:
            return combo->currentIndex() >= 0 ? combo->currentIndex() : CB_ERR;
        case CB_SETCURSEL:
            // An index out of range, such as -1, is how a program clears the selection; the answer
            // is CB_ERR even though the clearing worked.
            if (!valid(index)) {
                combo->setCurrentIndex(-1);
                return CB_ERR;
            }
            combo->setCurrentIndex(index);
            return index;
        case CB_GETLBTEXT:
            if (!valid(index)) return CB_ERR;
            return CopyItemText(combo->itemText(index), lParam);
        case CB_GETLBTEXTLEN:
            if (!valid(index)) return CB_ERR;
            // Counts UTF-8 bytes, not characters, to match what CB_GETLBTEXT writes: "é" counts as
            // 2. The caller adds one for the terminator.
            return static_cast<LRESULT>(ToBytes(combo->itemText(index)).size());
        case CB_SETITEMDATA:
            if (!valid(index)) return CB_ERR;
            // Kept as an unsigned 64-bit number so that a pointer survives the trip;
            // CB_GETITEMDATA reverses the casts and answers 0 for an item never given data.
            combo->setItemData(index,
                               QVariant::fromValue<qulonglong>(static_cast<std::uintptr_t>(lParam)),
                               kItemDataRole);
            return CB_OKAY;
        case CB_GETITEMDATA:
            if (!valid(index)) return CB_ERR;
            return static_cast<LRESULT>(combo->itemData(index, kItemDataRole).toULongLong());
        case CB_FINDSTRING:
        case CB_SELECTSTRING: {
            QStringList texts;
            for (int k = 0; k < count; ++k) texts << combo->itemText(k);
            // The search starts after `index` and goes round, so -1 starts at the first item. A
            // failed CB_SELECTSTRING leaves the selection as it was.
            const int found =
                FindPrefix(texts, index, FromBytes(reinterpret_cast<LPCSTR>(lParam)), false);
            if (found < 0) return CB_ERR;
            if (message == CB_SELECTSTRING) combo->setCurrentIndex(found);
            return found;
        }
        case CB_LIMITTEXT:
            if (QLineEdit* edit = combo->lineEdit()) {
                const int limit = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(wParam);
                // The edit does not own its validator through setValidator, so without this each
                // new limit would leave the previous one alive until the edit dies. Deleting null
                // on the first call does nothing.
                delete edit->validator();
                edit->setValidator(new LimitValidator(edit, limit));
            }
            return TRUE;
        case CB_SHOWDROPDOWN:
            if (wParam)
                combo->showPopup();
            else
                combo->hidePopup();
            return TRUE;
        case CB_GETEDITSEL: {
            QLineEdit* edit = combo->lineEdit();
            if (!edit) return CB_ERR;
            // Qt answers -1 when nothing is selected; both halves then give the cursor position,
            // an empty range at the caret.
            return MAKELONG(static_cast<WORD>(edit->selectionStart() < 0 ? edit->cursorPosition()
                                                                         : edit->selectionStart()),
                            static_cast<WORD>(edit->selectionEnd() < 0 ? edit->cursorPosition()
                                                                       : edit->selectionEnd()));
        }
        case CB_SETEDITSEL: {
            QLineEdit* edit = combo->lineEdit();
            if (!edit) return CB_ERR;
            // Both halves are signed 16-bit values, so 0xFFFF reads as -1. Start 0 with end -1
            // selects the whole text; a start of -1 removes the selection.
            const int start = static_cast<std::int16_t>(LOWORD(lParam));
            int end = static_cast<std::int16_t>(HIWORD(lParam));
            if (end < 0) end = static_cast<int>(edit->text().size());
            if (start < 0)
                edit->deselect();
            else
                edit->setSelection(start, end - start);
            return TRUE;
        }
        case WM_SETTEXT: {
            const QString text = FromBytes(reinterpret_cast<LPCSTR>(lParam));
            if (combo->isEditable()) {
                combo->setEditText(text);
            } else {
                // A box without an edit field can only show one of its items, so the text must
                // equal a whole item, ignoring case. On failure the stored text stays unchanged.
                const int found = combo->findText(text, Qt::MatchFixedString);
                if (found < 0) return CB_ERR;
                combo->setCurrentIndex(found);
            }
            StoreText(h, ToBytes(text));
            return TRUE;
        }
        case WM_GETTEXT:
            // Read from the widget because selecting an item changes the shown text without
            // updating the stored copy.
            return CopyText(ToBytes(combo->currentText()), lParam, wParam);
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(ToBytes(combo->currentText()).size());
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        default:
            return DefWindowProc(h, message, wParam, lParam);
    }
}

QWidget* MakeCombo(HWND h, QWidget* parent) {
    const DWORD kind = StyleOf(h) & 0x03;
    auto* combo = new QComboBox(parent);
    // Must come before lineEdit() is asked for below, since this call creates the edit field.
    combo->setEditable(kind == CBS_DROPDOWN || kind == CBS_SIMPLE);
    // Otherwise Enter in the edit field would add the typed text to the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(12);
    // The template's height includes the dropped list; the closed box keeps Qt's height.
    combo->setMaximumHeight(combo->sizeHint().height());
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo,
                     [h](int) { PostNotify(h, CBN_SELCHANGE); });
    if (QLineEdit* edit = combo->lineEdit())
        QObject::connect(edit, &QLineEdit::textEdited, edit, [h](const QString& now) {
            // Stored before the notification is posted, so the parent finds the new text when it
            // handles the message.
            StoreText(h, ToBytes(now));
            PostNotify(h, CBN_EDITCHANGE);
        });
    return combo;
}

const SystemClassRegistrar comboClass([] {
    RegisterSystemClass("COMBOBOX", ComboProc, MakeCombo);
});

}  // namespace
}  // namespace vell::platform
