// Platform-private: what the system control classes share. Each class has a file of its
// own (button.cpp, edit_control.cpp, list_box.cpp, combo_box.cpp, static_control.cpp,
// scroll_bar.cpp) that registers it. A user's action becomes the platform's notification
// (posted, so the widget that emitted it is never deleted under itself); a change the
// program makes through a message is made with the widget's signals blocked, so it
// notifies nobody.
#pragma once

#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QValidator>
#include <string>

#include "platform/gdi.h"
#include "platform/window_private.h"

namespace vell::platform {

constexpr int kItemDataRole = Qt::UserRole + 1;  // item data of lists and combo boxes

DWORD StyleOf(HWND h);
template <class T>
T* WidgetAs(HWND h) {
    WindowRecord* w = FindWindowRecord(h);
    return w ? qobject_cast<T*>(w->widget.data()) : nullptr;
}

QString FromBytes(LPCSTR text);
std::string ToBytes(const QString& text);
void StoreText(HWND h, const std::string& text);
// Copies text into a caller's buffer of `size` bytes; answers the bytes copied.
LRESULT CopyText(const std::string& text, LPARAM buffer, WPARAM size);
// Lists give no buffer size for an item's text; the caller sized it by the text length.
LRESULT CopyItemText(const QString& text, LPARAM buffer);

// The item after `after` (going round) whose text starts with `prefix`, or equals it when
// `exact`, without regard to case; -1 when none does.
int FindPrefix(const QStringList& texts, int after, const QString& prefix, bool exact);

// A limit stops typing but never cuts text the control already holds: Qt undoes a user's
// edit that makes acceptable text invalid, and keeps text the program sets.
class LimitValidator : public QValidator {
public:
    LimitValidator(QLineEdit* edit, int limit) : QValidator(edit), limit_(limit) {}
    State validate(QString& input, int&) const override {
        return input.size() <= limit_ ? Acceptable : Invalid;
    }

private:
    int limit_;
};

// Notifications of the user's own actions: queued, delivered by the loop.
void PostNotify(HWND control, UINT code);
// Notifications of actions a test performs for the user: delivered at once.
void SendNotify(HWND control, UINT code);

}  // namespace vell::platform
