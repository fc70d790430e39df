// The system control classes over Qt widgets. A user's action becomes the platform's
// notification (posted, so the widget that emitted it is never deleted under itself);
// a change the program makes through a message is made with the widget's signals blocked,
// so it notifies nobody.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QValidator>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/dialog_internal.h"
#include "platform/gdi.h"
#include "platform/window_private.h"

namespace vell::platform {
namespace {

constexpr int kItemDataRole = Qt::UserRole + 1;

WindowRecord* Rec(HWND h) {
    return FindWindowRecord(h);
}
DWORD StyleOf(HWND h) {
    WindowRecord* w = Rec(h);
    return w ? w->style : 0;
}
template <class T>
T* WidgetAs(HWND h) {
    WindowRecord* w = Rec(h);
    return w ? qobject_cast<T*>(w->widget.data()) : nullptr;
}

QString FromBytes(LPCSTR text) {
    return QString::fromUtf8(text ? text : "");
}
std::string ToBytes(const QString& text) {
    return text.toStdString();
}

// Notifications of the user's own actions: queued, delivered by the loop.
void PostNotify(HWND control, UINT code) {
    const HWND parent = GetParent(control);
    if (!parent) return;
    PostMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(control)),
                MAKELPARAM(static_cast<WORD>(control), static_cast<WORD>(code)));
}

// Notifications of actions a test performs for the user: delivered at once.
void SendNotify(HWND control, UINT code) {
    const HWND parent = GetParent(control);
    if (!parent) return;
    SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(control)),
                MAKELPARAM(static_cast<WORD>(control), static_cast<WORD>(code)));
}

LRESULT CopyText(const std::string& text, LPARAM buffer, WPARAM size) {
    auto* out = reinterpret_cast<char*>(buffer);
    if (!out || size == 0) return 0;
    const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<LRESULT>(n);
}

// Lists give no buffer size for an item's text; the caller sized it by the text length.
LRESULT CopyItemText(const QString& text, LPARAM buffer) {
    auto* out = reinterpret_cast<char*>(buffer);
    const std::string bytes = ToBytes(text);
    if (!out) return LB_ERR;
    std::memcpy(out, bytes.c_str(), bytes.size() + 1);
    return static_cast<LRESULT>(bytes.size());
}

void StoreText(HWND h, const std::string& text) {
    if (WindowRecord* w = Rec(h)) w->text = text;
}

// ---- buttons -------------------------------------------------------------------------------

struct ButtonState : WindowPart {
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    bool focused = false;
};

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

void UncheckSiblingRadios(HWND h) {
    const HWND parent = GetParent(h);
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        WindowRecord* w = Rec(c);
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
        s.check = (s.check + 1) % 3;
    } else {
        s.check = s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    }
    ShowCheck(h);
}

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

void RedrawOwnerButton(HWND h, UINT action) {
    const HDC dc = GetDC(h);
    if (!dc) return;
    DrawOwnerButton(h, dc, action);
    ReleaseDC(h, dc);
}

void SetPushStyle(HWND h, DWORD kind) {
    if (auto* push = WidgetAs<QPushButton>(h)) push->setDefault(kind == BS_DEFPUSHBUTTON);
}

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
            s.check = static_cast<UINT>(wParam) > 2 ? BST_CHECKED : static_cast<UINT>(wParam);
            ShowCheck(h);
            return 0;
        case BM_GETSTATE:
            return s.check | (s.pushed ? BST_PUSHED : 0) | (s.focused ? BST_FOCUS : 0);
        case BM_SETSTATE:
            s.pushed = wParam != 0;
            if (kind == BS_OWNERDRAW)
                RedrawOwnerButton(h, ODA_SELECT);
            else if (auto* b = WidgetAs<QAbstractButton>(h))
                b->setDown(wParam != 0);
            return 0;
        case BM_SETSTYLE: {
            WindowRecord* w = Rec(h);
            if (!w) return 0;
            const DWORD next = static_cast<DWORD>(wParam) & 0x0F;
            // Only changes within the same family of widget take effect in place.
            const bool pushFamily = [](DWORD k) {
                return k == BS_PUSHBUTTON || k == BS_DEFPUSHBUTTON;
            }(kind);
            if (pushFamily && (next == BS_PUSHBUTTON || next == BS_DEFPUSHBUTTON))
                SetPushStyle(h, next);
            w->style = (w->style & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFF);
            if (LOWORD(lParam)) InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        case BM_CLICK:
            if (!IsWindowEnabled(h)) return 0;
            if (auto* button = WidgetAs<QAbstractButton>(h)) {
                button->click();  // the same path as the user's click
            } else {
                ApplyClick(h);
                PostNotify(h, BN_CLICKED);
            }
            return 0;
        case WM_SETTEXT:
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
                SetCapture(h);
                SetFocus(h);
                s.pushed = true;
                RedrawOwnerButton(h, ODA_SELECT);
                return 0;
            case WM_LBUTTONUP: {
                if (GetCapture() == h) ReleaseCapture();
                const bool wasPushed = s.pushed;
                s.pushed = false;
                RedrawOwnerButton(h, ODA_SELECT);
                RECT r;
                GetClientRect(h, &r);
                const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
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
    WindowRecord* w = Rec(h);
    const DWORD kind = w->style & 0x0F;
    const QString text = QString::fromUtf8(w->text.data(), static_cast<qsizetype>(w->text.size()));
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
        push->setAutoDefault(false);
        push->setDefault(kind == BS_DEFPUSHBUTTON);
        button = push;
    }
    QObject::connect(button, &QAbstractButton::clicked, button, [h](bool) {
        ShowCheck(h);  // Qt toggled it already; the layer's own rule decides
        ApplyClick(h);
        PostNotify(h, BN_CLICKED);
    });
    return button;
}

// ---- edit controls -------------------------------------------------------------------------

// A limit stops typing but never cuts text the control already holds.
class LimitValidator : public QValidator {
public:
    LimitValidator(QLineEdit* edit, int limit) : QValidator(edit), edit_(edit), limit_(limit) {}
    State validate(QString& input, int&) const override {
        if (input.size() <= limit_ || input.size() <= edit_->text().size()) return Acceptable;
        return Invalid;
    }

private:
    QLineEdit* edit_;
    int limit_;
};

QString EditText(HWND h) {
    if (auto* line = WidgetAs<QLineEdit>(h)) return line->text();
    if (auto* multi = WidgetAs<QPlainTextEdit>(h)) return multi->toPlainText();
    return QString();
}

void SetEditText(HWND h, const QString& text) {
    if (auto* line = WidgetAs<QLineEdit>(h)) {
        const QSignalBlocker block(line);
        line->setText(text);
        line->setModified(false);
    } else if (auto* multi = WidgetAs<QPlainTextEdit>(h)) {
        const QSignalBlocker block(multi);
        multi->setPlainText(text);
    }
    StoreText(h, ToBytes(text));
}

QString EditLine(HWND h, int line) {
    const QStringList lines = EditText(h).split('\n');
    if (line < 0 || line >= lines.size()) return QString();
    return lines[line];
}

LRESULT EditProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETTEXT:
            SetEditText(h, FromBytes(reinterpret_cast<LPCSTR>(lParam)));
            return TRUE;
        case WM_GETTEXT:
            return CopyText(ToBytes(EditText(h)), lParam, wParam);
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(ToBytes(EditText(h)).size());
        case WM_GETDLGCODE:
            return DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS |
                   ((StyleOf(h) & ES_MULTILINE) ? DLGC_WANTALLKEYS : 0);
        case EM_GETLINE: {
            auto* buffer = reinterpret_cast<char*>(lParam);
            if (!buffer) return 0;
            WORD capacity = 0;
            std::memcpy(&capacity, buffer, sizeof capacity);
            const std::string line = ToBytes(EditLine(h, static_cast<int>(wParam)));
            const std::size_t n = std::min<std::size_t>(line.size(), capacity);
            std::memcpy(buffer, line.data(), n);
            return static_cast<LRESULT>(n);
        }
        case EM_LINELENGTH:
            return static_cast<LRESULT>(ToBytes(EditLine(h, 0)).size());
        case EM_GETLINECOUNT:
            return EditText(h).count('\n') + 1;
        case EM_LIMITTEXT: {
            auto* line = WidgetAs<QLineEdit>(h);
            if (!line) return 0;
            const int limit = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(wParam);
            delete line->validator();
            line->setValidator(new LimitValidator(line, limit));
            return 0;
        }
        case EM_SETSEL: {
            auto* line = WidgetAs<QLineEdit>(h);
            if (!line) return 0;
            // The old packing: start and end in lParam; -1 as the end means the end of the text.
            int start = static_cast<std::int16_t>(LOWORD(lParam));
            int end = static_cast<std::int16_t>(HIWORD(lParam));
            const int n = static_cast<int>(line->text().size());
            if (end < 0 || end > n) end = n;
            if (start < 0) {
                line->deselect();
                return 0;
            }
            start = std::min(start, n);
            line->setSelection(start, end - start);
            return 0;
        }
        case EM_GETSEL: {
            auto* line = WidgetAs<QLineEdit>(h);
            if (!line) return 0;
            const int start =
                line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
            const int end = line->hasSelectedText() ? line->selectionEnd() : line->cursorPosition();
            return MAKELONG(static_cast<WORD>(start), static_cast<WORD>(end));
        }
        case EM_REPLACESEL: {
            if (auto* line = WidgetAs<QLineEdit>(h)) {
                const QSignalBlocker block(line);
                line->insert(FromBytes(reinterpret_cast<LPCSTR>(lParam)));
                StoreText(h, ToBytes(line->text()));
            }
            return 0;
        }
        case EM_GETMODIFY:
            if (auto* line = WidgetAs<QLineEdit>(h)) return line->isModified() ? TRUE : FALSE;
            return FALSE;
        case EM_SETMODIFY:
            if (auto* line = WidgetAs<QLineEdit>(h)) line->setModified(wParam != 0);
            return 0;
        case EM_SETHANDLE: {
            // The text lives in the caller's block; the control shows what it holds.
            const HGLOBAL block = static_cast<HGLOBAL>(wParam);
            if (const char* text = static_cast<const char*>(GlobalLock(block))) {
                SetEditText(h, QString::fromUtf8(
                                   text, static_cast<qsizetype>(strnlen(text, GlobalSize(block)))));
                GlobalUnlock(block);
            }
            if (WindowRecord* w = Rec(h)) w->userData = static_cast<std::intptr_t>(block);
            return 0;
        }
        case EM_GETHANDLE: {
            WindowRecord* w = Rec(h);
            return w ? w->userData : 0;
        }
        default:
            return DefWindowProc(h, message, wParam, lParam);
    }
}

QWidget* MakeEdit(HWND h, QWidget* parent) {
    WindowRecord* w = Rec(h);
    const QString text = QString::fromUtf8(w->text.data(), static_cast<qsizetype>(w->text.size()));
    if (w->style & ES_MULTILINE) {
        auto* multi = new QPlainTextEdit(text, parent);
        multi->setReadOnly(w->style & ES_READONLY);
        QObject::connect(multi, &QPlainTextEdit::textChanged, multi, [h, multi] {
            StoreText(h, ToBytes(multi->toPlainText()));
            PostNotify(h, EN_CHANGE);
        });
        return multi;
    }
    auto* line = new QLineEdit(text, parent);
    line->setFrame(true);
    line->setReadOnly(w->style & ES_READONLY);
    if (w->style & ES_PASSWORD) line->setEchoMode(QLineEdit::Password);
    if (w->style & ES_CENTER) line->setAlignment(Qt::AlignHCenter);
    if (w->style & ES_RIGHT) line->setAlignment(Qt::AlignRight);
    QObject::connect(line, &QLineEdit::textEdited, line, [h](const QString& now) {
        StoreText(h, ToBytes(now));
        PostNotify(h, EN_CHANGE);
    });
    return line;
}

// ---- list boxes ----------------------------------------------------------------------------

// Tab characters expand to tab stops: every 32 dialog units by default, or as set.
class TabStopDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    std::vector<int> stops;  // pixels
    int defaultStop = 32;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        painter->save();
        painter->setPen(opt.state & QStyle::State_Selected ? opt.palette.highlightedText().color()
                                                           : opt.palette.text().color());
        const QRect r = opt.rect.adjusted(2, 0, -2, 0);
        int x = r.left();
        const QStringList parts = text.split('\t');
        for (int i = 0; i < parts.size(); ++i) {
            if (i > 0) x = r.left() + NextStop(x - r.left());
            painter->drawText(QRect(x, r.top(), r.right() - x, r.height()),
                              Qt::AlignVCenter | Qt::AlignLeft, parts[i]);
            x += opt.fontMetrics.horizontalAdvance(parts[i]);
        }
        painter->restore();
    }

private:
    int NextStop(int x) const {
        for (int s : stops)
            if (s > x) return s;
        const int step = stops.empty() ? defaultStop : std::max(1, defaultStop);
        const int base = stops.empty() ? 0 : stops.back();
        return base + ((x - base) / step + 1) * step;
    }
};

QListWidget* ListOf(HWND h) {
    return WidgetAs<QListWidget>(h);
}

bool IsMultiList(HWND h) {
    return StyleOf(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL);
}

int SortedPosition(QListWidget* list, const QString& text) {
    int i = 0;
    while (i < list->count() &&
           QString::compare(list->item(i)->text(), text, Qt::CaseInsensitive) <= 0)
        ++i;
    return i;
}

int FindPrefix(const QStringList& texts, int after, const QString& prefix, bool exact) {
    const int n = static_cast<int>(texts.size());
    for (int k = 1; k <= n; ++k) {
        const int i = (after + k + n) % n;
        const bool hit = exact ? QString::compare(texts[i], prefix, Qt::CaseInsensitive) == 0
                               : texts[i].startsWith(prefix, Qt::CaseInsensitive);
        if (hit) return i;
    }
    return -1;
}

QStringList ListTexts(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

void SelectOnly(QListWidget* list, int index) {
    list->clearSelection();
    if (index < 0) {
        list->setCurrentRow(-1, QItemSelectionModel::Clear);
        return;
    }
    list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

LRESULT ListProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    QListWidget* list = ListOf(h);
    if (!list) return DefWindowProc(h, message, wParam, lParam);
    const QSignalBlocker block(list);
    const int count = list->count();
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    auto valid = [&](int i) { return i >= 0 && i < count; };
    switch (message) {
        case LB_ADDSTRING:
        case LB_INSERTSTRING: {
            const QString text = FromBytes(reinterpret_cast<LPCSTR>(lParam));
            int at = count;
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
            if (index != -1 && !valid(index)) {
                SelectOnly(list, -1);
                return LB_ERR;
            }
            SelectOnly(list, index);
            if (index >= 0) list->scrollToItem(list->item(index));
            return index == -1 ? LB_ERR : index;
        case LB_GETCURSEL: {
            if (IsMultiList(h)) return list->currentRow() >= 0 ? list->currentRow() : LB_ERR;
            const auto selected = list->selectedItems();
            return selected.isEmpty() ? LB_ERR : list->row(selected.front());
        }
        case LB_SETSEL: {
            if (!IsMultiList(h)) return LB_ERR;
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
            for (int k = 0; k < count && n < index; ++k)
                if (list->item(k)->isSelected()) out[n++] = static_cast<WORD>(k);
            return n;
        }
        case LB_SELITEMRANGE: {
            if (!IsMultiList(h)) return LB_ERR;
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
        case LB_SETTABSTOPS: {
            auto* delegate = dynamic_cast<TabStopDelegate*>(list->itemDelegate());
            if (!delegate) return FALSE;
            const LONG units = GetDialogBaseUnits();
            const int baseX = std::max(1, static_cast<int>(LOWORD(units)));
            const auto* stops = reinterpret_cast<const int*>(lParam);
            delegate->stops.clear();
            if (wParam == 1 && stops) {
                delegate->defaultStop = stops[0] * baseX / 4;
            } else if (wParam > 1 && stops) {
                for (WPARAM k = 0; k < wParam; ++k) delegate->stops.push_back(stops[k] * baseX / 4);
            } else {
                delegate->defaultStop = 32 * baseX / 4;
            }
            list->viewport()->update();
            return TRUE;
        }
        case LB_GETTOPINDEX: {
            const QListWidgetItem* top = list->itemAt(2, 2);
            return top ? list->row(top) : 0;
        }
        case LB_SETTOPINDEX:
            if (!valid(index)) return LB_ERR;
            list->scrollToItem(list->item(index), QAbstractItemView::PositionAtTop);
            return LB_OKAY;
        case LB_SETCARETINDEX:
            if (!valid(index)) return LB_ERR;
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
    auto* list = new QListWidget(parent);
    if (style & LBS_EXTENDEDSEL)
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    else if (style & LBS_MULTIPLESEL)
        list->setSelectionMode(QAbstractItemView::MultiSelection);
    else
        list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded
                                                            : Qt::ScrollBarAlwaysOff);
    list->setUniformItemSizes(true);
    auto* delegate = new TabStopDelegate(list);
    const LONG units = GetDialogBaseUnits();
    delegate->defaultStop = 32 * std::max(1, static_cast<int>(LOWORD(units))) / 4;
    list->setItemDelegate(delegate);
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, [h] {
        if (StyleOf(h) & LBS_NOTIFY) PostNotify(h, LBN_SELCHANGE);
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, list, [h](QListWidgetItem*) {
        if (StyleOf(h) & LBS_NOTIFY) PostNotify(h, LBN_DBLCLK);
    });
    return list;
}

// ---- combo boxes ---------------------------------------------------------------------------

QComboBox* ComboOf(HWND h) {
    return WidgetAs<QComboBox>(h);
}

// Qt selects the first item added to an empty list; the old control selects nothing.
void KeepNoSelection(QComboBox* combo, int before) {
    if (before < 0 && combo->currentIndex() >= 0) combo->setCurrentIndex(-1);
}

LRESULT ComboProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    QComboBox* combo = ComboOf(h);
    if (!combo) return DefWindowProc(h, message, wParam, lParam);
    const QSignalBlocker block(combo);
    const int count = combo->count();
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    auto valid = [&](int i) { return i >= 0 && i < count; };
    switch (message) {
        case CB_ADDSTRING:
        case CB_INSERTSTRING: {
            const QString text = FromBytes(reinterpret_cast<LPCSTR>(lParam));
            const int before = combo->currentIndex();
            int at = count;
            if (message == CB_INSERTSTRING && index >= 0) {
                if (index > count) return CB_ERR;
                at = index;
            } else if (message == CB_ADDSTRING && (StyleOf(h) & CBS_SORT)) {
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
            if (before == index) combo->setCurrentIndex(-1);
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
            return static_cast<LRESULT>(ToBytes(combo->itemText(index)).size());
        case CB_SETITEMDATA:
            if (!valid(index)) return CB_ERR;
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
            const int found =
                FindPrefix(texts, index, FromBytes(reinterpret_cast<LPCSTR>(lParam)), false);
            if (found < 0) return CB_ERR;
            if (message == CB_SELECTSTRING) combo->setCurrentIndex(found);
            return found;
        }
        case CB_LIMITTEXT:
            if (QLineEdit* edit = combo->lineEdit()) {
                const int limit = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(wParam);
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
            return MAKELONG(static_cast<WORD>(edit->selectionStart() < 0 ? edit->cursorPosition()
                                                                         : edit->selectionStart()),
                            static_cast<WORD>(edit->selectionEnd() < 0 ? edit->cursorPosition()
                                                                       : edit->selectionEnd()));
        }
        case CB_SETEDITSEL: {
            QLineEdit* edit = combo->lineEdit();
            if (!edit) return CB_ERR;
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
                const int found = combo->findText(text, Qt::MatchFixedString);
                if (found < 0) return CB_ERR;
                combo->setCurrentIndex(found);
            }
            StoreText(h, ToBytes(text));
            return TRUE;
        }
        case WM_GETTEXT:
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
    combo->setEditable(kind == CBS_DROPDOWN || kind == CBS_SIMPLE);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(12);
    // The template's height includes the dropped list; the closed box keeps Qt's height.
    combo->setMaximumHeight(combo->sizeHint().height());
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo,
                     [h](int) { PostNotify(h, CBN_SELCHANGE); });
    if (QLineEdit* edit = combo->lineEdit())
        QObject::connect(edit, &QLineEdit::textEdited, edit, [h](const QString& now) {
            StoreText(h, ToBytes(now));
            PostNotify(h, CBN_EDITCHANGE);
        });
    return combo;
}

// ---- static controls -----------------------------------------------------------------------

void ShowIconOn(QLabel* label, HICON icon) {
    const QIcon* image = IconObject(icon);
    if (!label || !image) return;
    const int side = GetSystemMetrics(SM_CXICON) > 0 ? GetSystemMetrics(SM_CXICON) : 32;
    label->setPixmap(image->pixmap(side, side));
}

void ShowIcon(HWND h, HICON icon) {
    ShowIconOn(WidgetAs<QLabel>(h), icon);
}

// An icon item names its resource in its text: "#2000" or a name.
HICON IconNamed(const std::string& text) {
    if (text.empty()) return 0;
    const HINSTANCE program = GetModuleHandle(nullptr);
    if (text[0] == '#')
        return LoadIcon(program,
                        MAKEINTRESOURCE(static_cast<unsigned>(std::atoi(text.c_str() + 1))));
    return LoadIcon(program, text.c_str());
}

LRESULT StaticProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETTEXT: {
            const char* text = reinterpret_cast<LPCSTR>(lParam);
            StoreText(h, text ? text : "");
            if (auto* label = WidgetAs<QLabel>(h)) label->setText(FromBytes(text));
            return TRUE;
        }
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case STM_SETICON:
            ShowIcon(h, static_cast<HICON>(wParam));
            return 0;
        default:
            return DefWindowProc(h, message, wParam, lParam);
    }
}

QWidget* MakeStatic(HWND h, QWidget* parent) {
    WindowRecord* w = Rec(h);
    const DWORD kind = w->style & 0x1F;
    if (kind >= SS_BLACKRECT && kind <= SS_BLACKFRAME + 2) {
        auto* frame = new QFrame(parent);
        frame->setFrameShape(kind >= SS_BLACKFRAME ? QFrame::Box : QFrame::Panel);
        return frame;
    }
    if (kind == SS_ICON) {
        auto* icon = new QLabel(parent);
        ShowIconOn(icon, IconNamed(w->text));
        return icon;
    }
    auto* label = new QLabel(
        QString::fromUtf8(w->text.data(), static_cast<qsizetype>(w->text.size())), parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment((kind == SS_CENTER  ? Qt::AlignHCenter
                         : kind == SS_RIGHT ? Qt::AlignRight
                                            : Qt::AlignLeft) |
                        Qt::AlignTop);
    label->setWordWrap(kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT);
    return label;
}

// ---- scroll bars ---------------------------------------------------------------------------

QScrollBar* BarOf(HWND h) {
    return WidgetAs<QScrollBar>(h);
}

void PostScroll(HWND bar, HWND target, Qt::Orientation orientation, UINT code, int position) {
    if (!target) return;
    PostMessage(target, orientation == Qt::Horizontal ? WM_HSCROLL : WM_VSCROLL, code,
                MAKELPARAM(static_cast<WORD>(position), static_cast<WORD>(bar)));
}

// The thumb moves only when the program sets the position; a user's action is reported.
void ConnectScrollBar(QScrollBar* bar, HWND barWindow, std::function<HWND()> target) {
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar,
                     [bar, barWindow, target](int action) {
                         UINT code = SB_ENDSCROLL;
                         switch (action) {
                             case QAbstractSlider::SliderSingleStepSub:
                                 code = SB_LINEUP;
                                 break;
                             case QAbstractSlider::SliderSingleStepAdd:
                                 code = SB_LINEDOWN;
                                 break;
                             case QAbstractSlider::SliderPageStepSub:
                                 code = SB_PAGEUP;
                                 break;
                             case QAbstractSlider::SliderPageStepAdd:
                                 code = SB_PAGEDOWN;
                                 break;
                             case QAbstractSlider::SliderToMinimum:
                                 code = SB_TOP;
                                 break;
                             case QAbstractSlider::SliderToMaximum:
                                 code = SB_BOTTOM;
                                 break;
                             default:
                                 return;  // thumb drags are reported by sliderMoved
                         }
                         bar->setSliderPosition(bar->value());
                         PostScroll(barWindow, target(), bar->orientation(), code, 0);
                         PostScroll(barWindow, target(), bar->orientation(), SB_ENDSCROLL, 0);
                     });
    QObject::connect(
        bar, &QAbstractSlider::sliderMoved, bar, [bar, barWindow, target](int position) {
            PostScroll(barWindow, target(), bar->orientation(), SB_THUMBTRACK, position);
        });
    QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [bar, barWindow, target] {
        const int position = bar->sliderPosition();
        {
            const QSignalBlocker block(bar);
            bar->setSliderPosition(bar->value());
        }
        PostScroll(barWindow, target(), bar->orientation(), SB_THUMBPOSITION, position);
        PostScroll(barWindow, target(), bar->orientation(), SB_ENDSCROLL, 0);
    });
}

LRESULT ScrollBarProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETDLGCODE) return DLGC_WANTARROWS;
    return DefWindowProc(h, message, wParam, lParam);
}

QWidget* MakeScrollBar(HWND h, QWidget* parent) {
    const bool vertical = (StyleOf(h) & SBS_VERT) != 0;
    auto* bar = new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, parent);
    bar->setRange(0, 0);
    bar->setTracking(false);
    ConnectScrollBar(bar, h, [h] { return GetParent(h); });
    return bar;
}

// Window scroll bars of WS_HSCROLL / WS_VSCROLL windows sit along the client's edges.
struct WindowBars : WindowPart {
    QPointer<QScrollBar> bars[2];
};

class EdgeKeeper : public QObject {
public:
    explicit EdgeKeeper(HWND window, QObject* parent) : QObject(parent), window_(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) PlaceWindowBars(window_);
        return QObject::eventFilter(watched, event);
    }

private:
    HWND window_;
};

QScrollBar* WindowBar(HWND window, int which, bool create) {
    if (WindowBars* made = FindPart<WindowBars>(window); made && made->bars[which])
        return made->bars[which];
    QWidget* client = ClientWidget(window);
    if (!create || !client) return nullptr;
    WindowBars& bars = *MakePart<WindowBars>(window);
    auto* bar = new QScrollBar(which == SB_HORZ ? Qt::Horizontal : Qt::Vertical, client);
    bar->setRange(0, 0);
    bar->setTracking(false);
    ConnectScrollBar(bar, 0, [window] { return window; });
    if (!client->property("vellEdgeKeeper").toBool()) {
        client->installEventFilter(new EdgeKeeper(window, client));
        client->setProperty("vellEdgeKeeper", true);
    }
    bars.bars[which] = bar;
    PlaceWindowBars(window);
    bar->show();
    return bar;
}

}  // namespace

void PlaceWindowBars(HWND window) {
    const WindowBars* bars = FindPart<WindowBars>(window);
    QWidget* client = ClientWidget(window);
    if (!bars || !client) return;
    QScrollBar* horizontal = bars->bars[SB_HORZ];
    QScrollBar* vertical = bars->bars[SB_VERT];
    const int thick = client->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int w = client->width(), h = client->height();
    const bool both = horizontal && vertical && horizontal->isVisible() && vertical->isVisible();
    if (horizontal) horizontal->setGeometry(0, h - thick, w - (both ? thick : 0), thick);
    if (vertical) vertical->setGeometry(w - thick, 0, thick, h - (both ? thick : 0));
}

QScrollBar* ScrollBarFor(HWND window, int bar, bool create) {
    if (bar == SB_CTL) return BarOf(window);
    if (bar != SB_HORZ && bar != SB_VERT) return nullptr;
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return nullptr;
    const DWORD needed = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
    return WindowBar(window, bar, create && (w->style & needed));
}

// Through the widget, unblocked, so the notification takes the user's own path.
bool UserSelectItem(HWND control, int index, bool doubleClick) {
    if (QListWidget* list = ListOf(control)) {
        if (index < 0 || index >= list->count()) return false;
        list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
        if (doubleClick) emit list->itemDoubleClicked(list->item(index));
        return true;
    }
    if (QComboBox* combo = ComboOf(control)) {
        if (index < 0 || index >= combo->count()) return false;
        combo->setCurrentIndex(index);
        return true;
    }
    return false;
}

bool UserScrollAction(HWND window, int bar, UINT code) {
    QScrollBar* b = ScrollBarFor(window, bar, false);
    if (!b) return false;
    static const QAbstractSlider::SliderAction actions[] = {
        QAbstractSlider::SliderSingleStepSub, QAbstractSlider::SliderSingleStepAdd,
        QAbstractSlider::SliderPageStepSub,   QAbstractSlider::SliderPageStepAdd,
        QAbstractSlider::SliderNoAction,      QAbstractSlider::SliderNoAction,
        QAbstractSlider::SliderToMinimum,     QAbstractSlider::SliderToMaximum};
    if (code >= std::size(actions) || actions[code] == QAbstractSlider::SliderNoAction)
        return false;
    b->triggerAction(actions[code]);
    return true;
}

void SetControlFont(HWND control, const QFont& font) {
    if (WindowRecord* w = FindWindowRecord(control); w && w->widget) w->widget->setFont(font);
}

void RegisterControlClasses() {
    RegisterSystemClass("BUTTON", ButtonProc, MakeButton);
    RegisterSystemClass("EDIT", EditProc, MakeEdit);
    RegisterSystemClass("LISTBOX", ListProc, MakeList, CS_DBLCLKS);
    RegisterSystemClass("COMBOBOX", ComboProc, MakeCombo);
    RegisterSystemClass("STATIC", StaticProc, MakeStatic);
    RegisterSystemClass("SCROLLBAR", ScrollBarProc, MakeScrollBar);
}

namespace {
const SystemClassRegistrar controlClasses(RegisterControlClasses);
}  // namespace

}  // namespace vell::platform

using namespace vell::platform;

int SetScrollPos(HWND window, int bar, int position, BOOL) {
    QScrollBar* b = ScrollBarFor(window, bar, true);
    if (!b) return 0;
    const QSignalBlocker block(b);
    const int old = b->value();
    b->setValue(std::clamp(position, b->minimum(), b->maximum()));
    b->setSliderPosition(b->value());
    return old;
}

int GetScrollPos(HWND window, int bar) {
    QScrollBar* b = ScrollBarFor(window, bar, false);
    return b ? b->value() : 0;
}

BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL) {
    QScrollBar* b = ScrollBarFor(window, bar, true);
    if (!b) return FALSE;
    const QSignalBlocker block(b);
    b->setRange(std::min(minimum, maximum), std::max(minimum, maximum));
    b->setPageStep(std::max(1, (b->maximum() - b->minimum()) / 10));
    if (bar != SB_CTL) {
        // An empty range hides a window's bar, as on the old desktop.
        b->setVisible(minimum != maximum);
        PlaceWindowBars(window);
    }
    return TRUE;
}

BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum) {
    QScrollBar* b = ScrollBarFor(window, bar, false);
    if (minimum) *minimum = b ? b->minimum() : 0;
    if (maximum) *maximum = b ? b->maximum() : 0;
    return b ? TRUE : FALSE;
}

BOOL ShowScrollBar(HWND window, int bar, BOOL show) {
    const int bars[2] = {bar == SB_BOTH ? SB_HORZ : bar, bar == SB_BOTH ? SB_VERT : bar};
    bool any = false;
    for (int b : bars)
        if (QScrollBar* sb = ScrollBarFor(window, b, show != FALSE)) {
            sb->setVisible(show != FALSE);
            any = true;
        }
    PlaceWindowBars(window);
    return any ? TRUE : FALSE;
}
