// "EDIT": one-line and multi-line edit controls.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QValidator>
#include <algorithm>

#include "platform/controls_internal.h"

namespace vell::platform {
namespace {

// Implements the "EDIT" class on two Qt widgets: MakeEdit creates a QPlainTextEdit for
// ES_MULTILINE and a QLineEdit otherwise, and EditProc finds out which one it has before acting on
// a message. The widget holds the live text, and StoreText is called after each change made here
// to keep the window's stored text in step. Edits by the user also post EN_CHANGE, while text set
// through messages does not, because the widget's signals are blocked meanwhile.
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
        // setPlainText emits textChanged, so without the blocker the handler from MakeEdit would
        // post EN_CHANGE for a change the program made itself.
        const QSignalBlocker block(multi);
        multi->setPlainText(text);
    }
    // The signal handlers did not run, so the stored text is updated by hand.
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
            // Counts converted bytes, not QString characters, to match what WM_GETTEXT copies.
            return static_cast<LRESULT>(ToBytes(EditText(h)).size());
        case WM_GETDLGCODE:
            // A multi-line control asks for all keys, so that a dialog leaves it Enter and Tab.
            return DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS |
                   ((StyleOf(h) & ES_MULTILINE) ? DLGC_WANTALLKEYS : 0);
        case EM_GETLINE: {
            auto* buffer = reinterpret_cast<char*>(lParam);
            if (!buffer) return 0;
            WORD capacity = 0;
            // The caller puts the capacity in the buffer's first WORD, which must be read before
            // the text overwrites it. With capacity 4, "hello" is copied as "hell" and 4 is
            // returned; no terminator is added.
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
            // QLineEdit does not take ownership of a validator, so setting a new one would not
            // free the previous one. Deleting null on the first call is fine.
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
            // Without a selection Qt reports -1 for its start, so the cursor position stands for
            // both ends: a cursor at 3 answers (3, 3).
            const int start =
                line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
            const int end = line->hasSelectedText() ? line->selectionEnd() : line->cursorPosition();
            return MAKELONG(static_cast<WORD>(start), static_cast<WORD>(end));
        }
        case EM_REPLACESEL: {
            if (auto* line = WidgetAs<QLineEdit>(h)) {
                const QSignalBlocker block(line);
                // insert replaces the selected text, or adds at the cursor if there is none. With
                // signals blocked, the stored text has to be refreshed below.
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
                // strnlen stops at the block's size, since the text may fill the block without a
                // terminator.
                SetEditText(h, QString::fromUtf8(
                                   text, static_cast<qsizetype>(strnlen(text, GlobalSize(block)))));
                GlobalUnlock(block);
            }
            if (WindowRecord* w = FindWindowRecord(h))
                w->userData = static_cast<std::intptr_t>(block);
            return 0;
        }
        case EM_GETHANDLE: {
            WindowRecord* w = FindWindowRecord(h);
            return w ? w->userData : 0;
        }
        default:
            return DefWindowProc(h, message, wParam, lParam);
    }
}

QWidget* MakeEdit(HWND h, QWidget* parent) {
    // The window's record must exist before this runs, since it supplies both text and style.
    WindowRecord* w = FindWindowRecord(h);
    const QString text = QString::fromUtf8(w->text.data(), static_cast<qsizetype>(w->text.size()));
    if (w->style & ES_MULTILINE) {
        auto* multi = new QPlainTextEdit(text, parent);
        multi->setReadOnly(w->style & ES_READONLY);
        // Connected after the constructor has set the initial text, so creation posts no
        // EN_CHANGE. Using `multi` as context ends the connection with the widget.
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
    // Tested after ES_CENTER, so right alignment wins when both styles are set.
    if (w->style & ES_RIGHT) line->setAlignment(Qt::AlignRight);
    // textEdited, unlike textChanged, is not emitted by setText.
    QObject::connect(line, &QLineEdit::textEdited, line, [h](const QString& now) {
        StoreText(h, ToBytes(now));
        PostNotify(h, EN_CHANGE);
    });
    return line;
}

// Being a namespace-scope object, it receives the registration lambda during static
// initialisation.
const SystemClassRegistrar editClass([] { RegisterSystemClass("EDIT", EditProc, MakeEdit); });

}  // namespace
}  // namespace vell::platform
