// "LISTBOX": single and multiple selection lists with item data and tab stops.
#include <QAbstractItemView>
#include <QListWidget>
#include <QSignalBlocker>
#include <algorithm>
#include <vector>

#include "platform/controls_internal.h"
#include "platform/list_box_internal.h"

namespace vell::platform {

// Serves list box messages from a QListWidget. MakeList builds the widget for a new window, and
// ListProc turns each message it handles into calls on that widget, which itself holds the rows,
// item data, selection and caret. Windows with LBS_NODATA branch off at the top of both functions
// to the virtual list. Signals are blocked while a message runs, so notifications reach the
// program for the user's changes and not for its own.
TabStopDelegate::TabStopDelegate(QObject* parent) : QStyledItemDelegate(parent) {
    // A dialog unit is a quarter of the base width, hence the division by 4: with a base width of
    // 8 the default stop is 32 * 8 / 4 = 64 pixels. Clamping the base to 1 keeps the result above
    // zero, and NextStop divides by it.
    defaultStop = 32 * std::max(1, static_cast<int>(LOWORD(GetDialogBaseUnits()))) / 4;
}

void SetListStyle(QAbstractItemView* view, DWORD style) {
    // The order decides when both bits are set: extended selection wins over multiple.
    if (style & LBS_EXTENDEDSEL)
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    else if (style & LBS_MULTIPLESEL)
        view->setSelectionMode(QAbstractItemView::MultiSelection);
    else
        view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded
                                                            : Qt::ScrollBarAlwaysOff);
}

// Converts stops from dialog units to pixels and stores them in the delegate, which reads them at
// each paint. Returns FALSE when the view uses some other delegate.
LRESULT SetTabStops(QAbstractItemView* view, WPARAM count, LPARAM lParam) {
    auto* delegate = dynamic_cast<TabStopDelegate*>(view->itemDelegate());
    if (!delegate) return FALSE;
    const LONG units = GetDialogBaseUnits();
    const int baseX = std::max(1, static_cast<int>(LOWORD(units)));
    const auto* stops = reinterpret_cast<const int*>(lParam);
    delegate->stops.clear();
    // A single value is a spacing, not a position: it replaces defaultStop and repeats across the
    // row. With a base width of 8, a value of 20 puts stops at 40, 80, 120 pixels.
    if (count == 1 && stops) {
        delegate->defaultStop = stops[0] * baseX / 4;
    } else if (count > 1 && stops) {
        // NextStop takes the first entry beyond the text, so the values have to ascend. Past the
        // last one the default spacing carries on from there: with stops at 40 and 100 and a
        // spacing of 64, text ending at 110 continues at 164.
        for (WPARAM k = 0; k < count; ++k) delegate->stops.push_back(stops[k] * baseX / 4);
    } else {
        // Also undoes a spacing set by an earlier single-value call.
        delegate->defaultStop = 32 * baseX / 4;
    }
    // The delegate is changed behind the view's back, so the repaint has to be asked for.
    view->viewport()->update();
    return TRUE;
}

namespace {

QListWidget* ListOf(HWND h) {
    return WidgetAs<QListWidget>(h);
}

bool IsMultiList(HWND h) {
    return StyleOf(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL);
}

// Finds the first row greater than the text, so an equal text goes after those already there:
// adding "pear" to "apple", "Pear" gives 2. It relies on the rows already being in this
// case-insensitive order.
int SortedPosition(QListWidget* list, const QString& text) {
    int i = 0;
    while (i < list->count() &&
           QString::compare(list->item(i)->text(), text, Qt::CaseInsensitive) <= 0)
        ++i;
    return i;
}

QStringList ListTexts(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// Makes index the one selected and current row; a negative index leaves neither a selection nor a
// current row.
void SelectOnly(QListWidget* list, int index) {
    list->clearSelection();
    if (index < 0) {
        list->setCurrentRow(-1, QItemSelectionModel::Clear);
        return;
    }
    list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

LRESULT ListProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    if (StyleOf(h) & LBS_NODATA) return VirtualListProc(h, message, wParam, lParam);
    QListWidget* list = ListOf(h);
    if (!list) return DefWindowProc(h, message, wParam, lParam);
    const QSignalBlocker block(list);
    // Taken before the message changes anything; valid() tests against this count.
    const int count = list->count();
    // Narrowed to a signed int so that a wParam of -1 arrives as -1.
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    auto valid = [&](int i) { return i >= 0 && i < count; };
    switch (message) {
        case LB_ADDSTRING:
        case LB_INSERTSTRING: {
            const QString text = FromBytes(reinterpret_cast<LPCSTR>(lParam));
            int at = count;
            // A negative index appends, without sorting even under LBS_SORT. An index equal to
            // count also appends; anything above it is an error.
            if (message == LB_INSERTSTRING && index >= 0) {
                if (index > count) return LB_ERR;
                at = index;
            } else if (message == LB_ADDSTRING && (StyleOf(h) & LBS_SORT)) {
                at = SortedPosition(list, text);
            }
            list->insertItem(at, text);
            return at;
        }
        case LB_DELETESTRING:
            if (!valid(index)) return LB_ERR;
            // takeItem hands ownership of the item to the caller, so it must be deleted here.
            delete list->takeItem(index);
            return list->count();
        case LB_RESETCONTENT:
            list->clear();
            return 0;
        case LB_GETCOUNT:
            return count;
        case LB_GETTEXT:
            if (!valid(index)) return LB_ERR;
            return CopyItemText(list->item(index)->text(), lParam);
        case LB_GETTEXTLEN:
            if (!valid(index)) return LB_ERR;
            // Measured after conversion to bytes, which can differ from the number of characters
            // in the QString.
            return static_cast<LRESULT>(ToBytes(list->item(index)->text()).size());
        case LB_SETITEMDATA:
            if (!valid(index)) return LB_ERR;
            list->item(index)->setData(kItemDataRole, QVariant::fromValue<qulonglong>(
                                                          static_cast<std::uintptr_t>(lParam)));
            return LB_OKAY;
        case LB_GETITEMDATA:
            if (!valid(index)) return LB_ERR;
            return static_cast<LRESULT>(list->item(index)->data(kItemDataRole).toULongLong());
        case LB_SETCURSEL:
            // A bad index still clears the selection before the error is returned.
            if (index != -1 && !valid(index)) {
                SelectOnly(list, -1);
                return LB_ERR;
            }
            SelectOnly(list, index);
            if (index >= 0) list->scrollToItem(list->item(index));
            // Clearing with -1 returns LB_ERR too, although it succeeded.
            return index == -1 ? LB_ERR : index;
        case LB_GETCURSEL: {
            // Multiple selection lists report the caret row, selected or not; single ones report
            // the selected row.
            if (IsMultiList(h)) return list->currentRow() >= 0 ? list->currentRow() : LB_ERR;
            const auto selected = list->selectedItems();
            return selected.isEmpty() ? LB_ERR : list->row(selected.front());
        }
        case LB_SETSEL: {
            if (!IsMultiList(h)) return LB_ERR;
            // Here lParam carries the row and wParam the new state; row -1 means the whole list.
            const int i = static_cast<int>(lParam);
            if (i == -1) {
                for (int k = 0; k < count; ++k) list->item(k)->setSelected(wParam != 0);
                return LB_OKAY;
            }
            if (!valid(i)) return LB_ERR;
            list->item(i)->setSelected(wParam != 0);
            return LB_OKAY;
        }
        case LB_GETSEL:
            if (!valid(index)) return LB_ERR;
            return list->item(index)->isSelected() ? 1 : 0;
        case LB_GETSELCOUNT:
            if (!IsMultiList(h)) return LB_ERR;
            return static_cast<LRESULT>(list->selectedItems().size());
        case LB_GETSELITEMS: {
            if (!IsMultiList(h)) return LB_ERR;
            auto* out = reinterpret_cast<WORD*>(lParam);
            if (!out) return LB_ERR;
            int n = 0;
            // index holds wParam, the capacity of the caller's buffer. With rows 1, 4 and 7
            // selected and room for 2, it writes 1 and 4 and returns 2.
            for (int k = 0; k < count && n < index; ++k)
                if (list->item(k)->isSelected()) out[n++] = static_cast<WORD>(k);
            return n;
        }
        case LB_SELITEMRANGE: {
            if (!IsMultiList(h)) return LB_ERR;
            // The ends may come in either order, and the loop clips the range to the list: 5 and 2
            // cover rows 2 to 5.
            int first = LOWORD(lParam), last = HIWORD(lParam);
            if (first > last) std::swap(first, last);
            for (int k = first; k <= last && k < count; ++k)
                list->item(k)->setSelected(wParam != 0);
            return LB_OKAY;
        }
        case LB_FINDSTRING:
        case LB_SELECTSTRING: {
            const int found = FindPrefix(ListTexts(list), index,
                                         FromBytes(reinterpret_cast<LPCSTR>(lParam)), false);
            if (found < 0) return LB_ERR;
            if (message == LB_SELECTSTRING) SelectOnly(list, found);
            return found;
        }
        case LB_SETTABSTOPS:
            return SetTabStops(list, wParam, lParam);
        case LB_GETTOPINDEX: {
            // The row under a point just inside the top left corner; an empty list gives 0.
            const QListWidgetItem* top = list->itemAt(2, 2);
            return top ? list->row(top) : 0;
        }
        case LB_SETTOPINDEX:
            if (!valid(index)) return LB_ERR;
            list->scrollToItem(list->item(index), QAbstractItemView::PositionAtTop);
            return LB_OKAY;
        case LB_SETCARETINDEX:
            if (!valid(index)) return LB_ERR;
            // NoUpdate moves the caret and leaves the selection as it is.
            list->setCurrentRow(index, QItemSelectionModel::NoUpdate);
            return LB_OKAY;
        case LB_GETCARETINDEX:
            return list->currentRow() >= 0 ? list->currentRow() : 0;
        case LB_SETHORIZONTALEXTENT:
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        default:
            return DefWindowProc(h, message, wParam, lParam);
    }
}

QWidget* MakeList(HWND h, QWidget* parent) {
    const DWORD style = StyleOf(h);
    if (style & LBS_NODATA) return MakeVirtualList(h, parent);
    auto* list = new QListWidget(parent);
    SetListStyle(list, style);
    list->setUniformItemSizes(true);
    // The view does not take ownership of its delegate; the list as parent frees it.
    list->setItemDelegate(new TabStopDelegate(list));
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, [h] {
        // The style is read when the signal fires, so a later change of LBS_NOTIFY takes effect.
        if (StyleOf(h) & LBS_NOTIFY) PostNotify(h, LBN_SELCHANGE);
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, list, [h](QListWidgetItem*) {
        if (StyleOf(h) & LBS_NOTIFY) PostNotify(h, LBN_DBLCLK);
    });
    return list;
}

const SystemClassRegistrar listClass([] {
    RegisterSystemClass("LISTBOX", ListProc, MakeList, CS_DBLCLKS);
});

}  // namespace
}  // namespace vell::platform
