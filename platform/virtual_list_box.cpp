// "LISTBOX" with LBS_NODATA: rows that are only counted. Qt asks for the rows it draws,
// and each ask becomes WM_NOTIFY (LBN_GETDISPINFO) to the list's parent, so the cost of a
// list follows the rows on screen, not the rows it holds. The selection is kept as ranges.
#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QListView>
#include <limits>
#include <optional>
#include <string>

#include "platform/controls_internal.h"
#include "platform/list_box_internal.h"
#include "platform/window_internal.h"

namespace vell::platform {
namespace {

// Serves the messages of a list whose rows are a bare count, with no text held here. A message
// reaches VirtualListProc, which finds the view and its model, mutes selection notices for list
// messages and then works on the view's selection model. Text flows the other way: painting or
// LB_GETTEXT makes AskRowText send the parent a request and read back the buffer it filled.
// MakeVirtualList must have attached the view first, since without a CountedRows model messages
// fall through to DefWindowProc.
constexpr int kRowTextBytes = 1024;

// The buffer lives on this stack frame, so the request has to be sent and not posted: the parent
// fills it before SendMessage returns. With no parent, or a parent that writes nothing, the zeroed
// buffer gives an empty string.
std::string AskRowText(HWND list, int row) {
    char text[kRowTextBytes] = {};
    NMLBDISPINFO info{};
    info.hdr.hwndFrom = list;
    info.hdr.idFrom = static_cast<std::uintptr_t>(GetDlgCtrlID(list));
    info.hdr.code = LBN_GETDISPINFO;
    info.item = row;
    info.text = text;
    info.textMax = kRowTextBytes;
    if (const HWND parent = GetParent(list))
        SendMessage(parent, WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
    // A parent that fills all 1024 bytes may leave no terminator, so the last byte is forced to
    // zero and a row's text ends at 1023 bytes at most.
    text[kRowTextBytes - 1] = '\0';
    return text;
}

class CountedRows : public QAbstractListModel {
public:
    CountedRows(HWND list, QObject* parent) : QAbstractListModel(parent), list_(list) {}
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : count_; }
    // Other roles return before the parent is asked, so fonts, colours and icons cost no message.
    // Text is not cached: a repaint asks again.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= count_) return {};
        return FromBytes(AskRowText(list_, index.row()).c_str());
    }
    int Count() const { return count_; }
    // Set while the program changes the list: only the user's changes are told.
    bool quiet = false;
    // A new count is a new set of rows: the old selection goes.
    void SetCount(int count) {
        // The count changes between the two reset calls, so the view and its selection model drop
        // their old indexes and never hold a row beyond the new count.
        beginResetModel();
        count_ = count;
        endResetModel();
    }

private:
    HWND list_;
    int count_ = 0;
};

QListView* ViewOf(HWND h) {
    return WidgetAs<QListView>(h);
}

// Null for a missing view and for one with another kind of model; VirtualListProc relies on this
// to decide whether the list is its own.
CountedRows* RowsOf(QListView* view) {
    return view ? dynamic_cast<CountedRows*>(view->model()) : nullptr;
}

bool IsMulti(HWND h) {
    return StyleOf(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL);
}

// Rows first..last (in either order) selected or not, clipped to the list.
void SelectRows(QListView* view, CountedRows* rows, long first, long last, bool on) {
    // Rows 7 to 3 in a list of five become 3 to 7, then 3 to 4. In an empty list last becomes -1,
    // so nothing is selected.
    if (first > last) std::swap(first, last);
    first = std::max(0L, first);
    last = std::min(static_cast<long>(rows->Count()) - 1, last);
    if (first > last) return;
    // One range covers the whole span, so selecting a million rows builds two indexes and not a
    // million.
    const QItemSelection range(rows->index(static_cast<int>(first)),
                               rows->index(static_cast<int>(last)));
    view->selectionModel()->select(
        range, on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void SelectOnly(QListView* view, CountedRows* rows, int row) {
    QItemSelectionModel* selection = view->selectionModel();
    if (row < 0) {
        // Clearing drops the current row along with the selection, so LB_GETCURSEL finds neither
        // afterwards.
        selection->clear();
        return;
    }
    selection->setCurrentIndex(rows->index(row), QItemSelectionModel::ClearAndSelect);
}

LRESULT SelectedCount(QListView* view) {
    LRESULT n = 0;
    for (const QItemSelectionRange& range : view->selectionModel()->selection())
        n += range.bottom() - range.top() + 1;
    return n;
}

// Ranges come in no promised order, so all are scanned for the lowest top and highest bottom. Rows
// 9 to 9 and 2 to 4 give 2 as the result and 9 through lastOut. With nothing selected, last stays
// -1 and lastOut is left untouched.
LRESULT SelectionBounds(QListView* view, LPARAM lastOut) {
    int first = std::numeric_limits<int>::max(), last = -1;
    for (const QItemSelectionRange& range : view->selectionModel()->selection()) {
        first = std::min(first, range.top());
        last = std::max(last, range.bottom());
    }
    if (last < 0) return LB_ERR;
    if (auto* out = reinterpret_cast<LONG*>(lastOut)) *out = last;
    return first;
}

// The 16-bit indices of the old desktop: rows past 65535 do not fit, so the fill stops
// there.
LRESULT SelectedWords(QListView* view, CountedRows* rows, WPARAM capacity, LPARAM out) {
    auto* words = reinterpret_cast<WORD*>(out);
    if (!words) return LB_ERR;
    LRESULT n = 0;
    QItemSelectionModel* selection = view->selectionModel();
    const int end = std::min(rows->Count(), 0x10000);
    // Walking rows and not ranges gives the indices in ascending order. The walk ends early once
    // capacity entries are written, so the caller's array is not overrun.
    for (int row = 0; row < end && n < static_cast<LRESULT>(capacity); ++row)
        if (selection->isSelected(rows->index(row))) words[n++] = static_cast<WORD>(row);
    return n;
}

LRESULT CopyRow(HWND h, int row, LPARAM buffer) {
    return CopyItemText(FromBytes(AskRowText(h, row).c_str()), buffer);
}

}  // namespace

LRESULT VirtualListProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    QListView* view = ViewOf(h);
    CountedRows* rows = RowsOf(view);
    if (!rows) return DefWindowProc(h, message, wParam, lParam);
    // The view's own slots follow its selection model, so its signals stay connected.
    struct Quiet {
        // The earlier value is kept and put back, so a message handled inside another, as when the
        // parent calls back while supplying text, does not end the outer silence early.
        explicit Quiet(CountedRows* r) : rows(r), was(r->quiet) { rows->quiet = true; }
        ~Quiet() { rows->quiet = was; }
        CountedRows* rows;
        bool was;
    };
    const int count = rows->Count();
    // Going through a signed type keeps a wParam of -1 as -1, which LB_SETCURSEL needs to tell "no
    // row" from a row out of range.
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    const auto valid = [count](long i) { return i >= 0 && i < count; };
    const bool ours =
        message != WM_GETDLGCODE && message >= LB_ADDSTRING && message <= LB_GETSELBOUNDS;
    // The optional lets the guard exist only for list messages yet last until any return below.
    // Other messages leave quiet as it was, so selection changes made by the user are still told.
    std::optional<Quiet> quiet;
    if (ours) quiet.emplace(rows);
    switch (message) {
        case LB_SETCOUNT:
            // Tested while still unsigned and full width: after the cast, a count above the int
            // range could turn negative.
            if (wParam > static_cast<WPARAM>(std::numeric_limits<int>::max())) return LB_ERRSPACE;
            rows->SetCount(static_cast<int>(wParam));
            return 0;
        case LB_RESETCONTENT:
            rows->SetCount(0);
            return 0;
        case LB_GETCOUNT:
            return count;
        case LB_GETTEXT:
            return valid(index) ? CopyRow(h, index, lParam) : LB_ERR;
        case LB_GETTEXTLEN:
            return valid(index) ? static_cast<LRESULT>(AskRowText(h, index).size()) : LB_ERR;
        case LB_SETCURSEL:
            // Both -1 and a bad index clear the selection and return LB_ERR, so the result alone
            // does not tell them apart.
            if (index != -1 && !valid(index)) {
                SelectOnly(view, rows, -1);
                return LB_ERR;
            }
            SelectOnly(view, rows, index);
            if (index >= 0) view->scrollTo(rows->index(index));
            return index == -1 ? LB_ERR : index;
        case LB_GETCURSEL: {
            // With multiple selection this is the current row, selected or not; a single-selection
            // list answers from the selection itself.
            if (IsMulti(h)) {
                const QModelIndex current = view->currentIndex();
                return current.isValid() ? current.row() : LB_ERR;
            }
            LONG last = 0;
            return SelectionBounds(view, reinterpret_cast<LPARAM>(&last));
        }
        case LB_SETSEL: {
            if (!IsMulti(h)) return LB_ERR;
            const auto row = static_cast<long>(lParam);
            if (row == -1) {
                SelectRows(view, rows, 0, count - 1, wParam != 0);
                return LB_OKAY;
            }
            if (!valid(row)) return LB_ERR;
            SelectRows(view, rows, row, row, wParam != 0);
            return LB_OKAY;
        }
        case LB_GETSEL:
            if (!valid(index)) return LB_ERR;
            return view->selectionModel()->isSelected(rows->index(index)) ? 1 : 0;
        case LB_GETSELCOUNT:
            return IsMulti(h) ? SelectedCount(view) : LB_ERR;
        case LB_GETSELITEMS:
            return IsMulti(h) ? SelectedWords(view, rows, wParam, lParam) : LB_ERR;
        case LB_SELITEMRANGE:
            if (!IsMulti(h)) return LB_ERR;
            // Both ends are packed in 16 bits, so this form reaches row 65535 at most;
            // LB_SELITEMRANGEEX takes full-width ends.
            SelectRows(view, rows, LOWORD(lParam), HIWORD(lParam), wParam != 0);
            return LB_OKAY;
        case LB_SELITEMRANGEEX: {
            if (!IsMulti(h)) return LB_ERR;
            // As on the old desktop: first after last deselects the range.
            const auto first = static_cast<long>(wParam), last = static_cast<long>(lParam);
            // From 3 to 8 selects those six rows; from 8 to 3 deselects the same six, since
            // SelectRows swaps the ends back.
            SelectRows(view, rows, first, last, first <= last);
            return LB_OKAY;
        }
        case LB_GETSELBOUNDS:
            return SelectionBounds(view, lParam);
        case LB_SETTABSTOPS:
            return SetTabStops(view, wParam, lParam);
        case LB_GETTOPINDEX: {
            // A point just inside the corner is probed for the row under it; an empty list has
            // none there and answers 0.
            const QModelIndex top = view->indexAt(QPoint(2, 2));
            return top.isValid() ? top.row() : 0;
        }
        case LB_SETTOPINDEX:
            if (!valid(index)) return LB_ERR;
            view->scrollTo(rows->index(index), QAbstractItemView::PositionAtTop);
            return LB_OKAY;
        case LB_SETCARETINDEX:
            if (!valid(index)) return LB_ERR;
            // NoUpdate moves the current row and leaves the selection as it is.
            view->selectionModel()->setCurrentIndex(rows->index(index),
                                                    QItemSelectionModel::NoUpdate);
            return LB_OKAY;
        case LB_GETCARETINDEX: {
            const QModelIndex current = view->currentIndex();
            return current.isValid() ? current.row() : 0;
        }
        // There are no stored strings or item data to change or search, so these are refused.
        case LB_ADDSTRING:
        case LB_INSERTSTRING:
        case LB_DELETESTRING:
        case LB_SETITEMDATA:
        case LB_GETITEMDATA:
        case LB_FINDSTRING:
        case LB_SELECTSTRING:
            return LB_ERR;
        case LB_SETHORIZONTALEXTENT:
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        default:
            return DefWindowProc(h, message, wParam, lParam);
    }
}

QWidget* MakeVirtualList(HWND h, QWidget* parent) {
    auto* view = new QListView(parent);
    auto* rows = new CountedRows(h, view);
    view->setModel(rows);
    SetListStyle(view, StyleOf(h));
    // Every row as high as the first: the view places rows by arithmetic, never by asking.
    view->setUniformItemSizes(true);
    view->setItemDelegate(new TabStopDelegate(view));
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Connected after setModel, which gives the view its selection model; a connection made
    // earlier would not reach this one.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view,
                     [h, rows] {
                         // The signal fires during the change itself, while the guard in
                         // VirtualListProc is still alive, so quiet tells program changes from the
                         // user's.
                         if (!rows->quiet && (StyleOf(h) & LBS_NOTIFY))
                             PostNotify(h, LBN_SELCHANGE);
                     });
    QObject::connect(view, &QAbstractItemView::doubleClicked, view, [h](const QModelIndex&) {
        if (StyleOf(h) & LBS_NOTIFY) PostNotify(h, LBN_DBLCLK);
    });
    // The user's clicks land on the rows' own surface.
    view->viewport()->setFocusProxy(view);
    AttachWidget(h, view, view->viewport());
    return view;
}

}  // namespace vell::platform
