// Test hooks for input and the loop: events are sent through Qt, so they take the path a
// user's events take and become queued messages.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <chrono>

#include "platform/message_queue_internal.h"
#include "platform/testing_windows.h"
#include "platform/window_private.h"

namespace vell::platform {
namespace {

// Button 2 is right and 3 is middle; any other number counts as left.
Qt::MouseButton ButtonOf(int button) {
    return button == 2 ? Qt::RightButton : button == 3 ? Qt::MiddleButton : Qt::LeftButton;
}

// Letters, digits and function keys map by offset, since both sides number them consecutively: 'C'
// gives Qt::Key_A + 2. A key not listed gives 0, and InjectKey still sends its event with that key
// code.
int QtKeyFor(UINT vk) {
    if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + static_cast<int>(vk - 'A');
    if (vk >= '0' && vk <= '9') return Qt::Key_0 + static_cast<int>(vk - '0');
    if (vk >= VK_F1 && vk < VK_F1 + 24) return Qt::Key_F1 + static_cast<int>(vk - VK_F1);
    switch (vk) {
        case VK_CANCEL:
            return Qt::Key_Cancel;
        case VK_BACK:
            return Qt::Key_Backspace;
        case VK_TAB:
            return Qt::Key_Tab;
        case VK_RETURN:
            return Qt::Key_Return;
        case VK_ESCAPE:
            return Qt::Key_Escape;
        case VK_SPACE:
            return Qt::Key_Space;
        case VK_PRIOR:
            return Qt::Key_PageUp;
        case VK_NEXT:
            return Qt::Key_PageDown;
        case VK_END:
            return Qt::Key_End;
        case VK_HOME:
            return Qt::Key_Home;
        case VK_LEFT:
            return Qt::Key_Left;
        case VK_UP:
            return Qt::Key_Up;
        case VK_RIGHT:
            return Qt::Key_Right;
        case VK_DOWN:
            return Qt::Key_Down;
        case VK_INSERT:
            return Qt::Key_Insert;
        case VK_DELETE:
            return Qt::Key_Delete;
        case VK_OEM_COMMA:
            return Qt::Key_Comma;
        case VK_OEM_PERIOD:
            return Qt::Key_Period;
        case VK_OEM_MINUS:
            return Qt::Key_Minus;
        default:
            return 0;
    }
}

// Builds one mouse event and delivers it synchronously, so Qt's handlers have run on return.
// `button` is the one that changed and `buttons` those held after the event. A window without a
// client widget is ignored.
void SendMouse(HWND window, QEvent::Type type, int x, int y, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    QWidget* client = ClientWidget(window);
    if (!client) return;
    // under capture the events go to the widget Qt grabbed for, as a real drag's would
    QWidget* receiver = client;
    if (QWidget* grabber = QWidget::mouseGrabber()) receiver = grabber;
    // x and y are relative to the window's client area, but the receiver may be another widget, so
    // they go through global coordinates. With the client at (100, 50) and the grabber at (80,
    // 50), point (5, 5) becomes global (105, 55) and local (25, 5).
    const QPoint global = client->mapToGlobal(QPoint(x, y));
    const QPoint local = receiver->mapFromGlobal(global);
    QMouseEvent e(type, QPointF(local), QPointF(global), button, buttons, mods);
    QApplication::sendEvent(receiver, &e);
}

Qt::KeyboardModifiers Mods(bool ctrl, bool shift, bool alt = false) {
    Qt::KeyboardModifiers m;
    if (ctrl) m |= Qt::ControlModifier;
    if (shift) m |= Qt::ShiftModifier;
    if (alt) m |= Qt::AltModifier;
    return m;
}

}  // namespace
}  // namespace vell::platform

using namespace vell::platform;

void vell::testing::InjectMousePress(HWND window, int x, int y, int button, bool shift, bool ctrl) {
    // Qt counts a button being pressed among those held, so it is passed twice; at the release it
    // is no longer held, hence Qt::NoButton there.
    SendMouse(window, QEvent::MouseButtonPress, x, y, ButtonOf(button), ButtonOf(button),
              Mods(ctrl, shift));
}

void vell::testing::InjectMouseRelease(HWND window, int x, int y, int button) {
    SendMouse(window, QEvent::MouseButtonRelease, x, y, ButtonOf(button), Qt::NoButton, {});
}

// A move changes no button, so only the held set can tell a drag from a plain move.
void vell::testing::InjectMouseMove(HWND window, int x, int y, bool leftDown) {
    SendMouse(window, QEvent::MouseMove, x, y, Qt::NoButton,
              leftDown ? Qt::LeftButton : Qt::NoButton, {});
}

// Sends the four events of a real double click: press, release, double click, release. The
// double-click event stands in place of the second press, so the window also sees an ordinary
// click first.
void vell::testing::InjectDoubleClick(HWND window, int x, int y, int button) {
    InjectMousePress(window, x, y, button);
    InjectMouseRelease(window, x, y, button);
    SendMouse(window, QEvent::MouseButtonDblClick, x, y, ButtonOf(button), ButtonOf(button), {});
    InjectMouseRelease(window, x, y, button);
}

void vell::testing::InjectKey(HWND window, UINT vk, bool ctrl, bool shift, bool alt,
                              const char* text) {
    QWidget* target = ClientWidget(window);
    if (!target) return;
    // Uses the focused widget only if it belongs to `window`; otherwise the client widget gets the
    // key, whatever has the focus elsewhere.
    if (QWidget* focus = QApplication::focusWidget(); focus && WindowFromWidget(focus) == window)
        target = focus;
    const int key = QtKeyFor(vk);
    QString t = text ? QString::fromUtf8(text) : QString();
    // Text is made up only for plain letters: 'A' is 65, and adding 32 gives 'a', while shift
    // keeps the capital. Digits, punctuation and control keys carry no text unless the caller
    // passes it, and a `text` that is given is always used as it is.
    if (!text && !ctrl && !alt && vk >= 'A' && vk <= 'Z')
        t = QString(QChar(shift ? static_cast<char>(vk) : static_cast<char>(vk + 32)));
    QKeyEvent press(QEvent::KeyPress, key, Mods(ctrl, shift, alt), t);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Mods(ctrl, shift, alt), t);
    QApplication::sendEvent(target, &release);
}

HWND vell::testing::KeyboardFocusWindow() {
    QWidget* focus = QApplication::focusWidget();
    return focus ? WindowFromWidget(focus) : 0;
}

// Tests the condition before the deadline, so one that already holds succeeds even with a timeout
// of 0. The loop polls without sleeping, and a slow message handler can run past the deadline
// because time is checked only between messages.
bool vell::testing::PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        MSG msg;
        if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    return true;
}

// Answers how many messages were dispatched. A result equal to `maxMessages` means the limit ended
// the loop, so more may be waiting.
int vell::testing::RunUntilIdle(int maxMessages) {
    int count = 0;
    MSG msg;
    while (count < maxMessages) {
        // Qt's events run first because they are what puts messages into the queue; an empty queue
        // before that would not mean idle.
        ProcessQtEvents();
        if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) break;
        if (msg.message == WM_QUIT) {
            // PM_REMOVE has already taken the quit message out, so it is posted again with its
            // exit code. It is not counted.
            PostQuitMessage(static_cast<int>(msg.wParam));  // left for the program's loop
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        ++count;
    }
    return count;
}

// Reads the text from the Qt widget itself, so a test sees what is displayed. The casts pick the
// property that each kind of control shows; any other widget answers its window title. An unknown
// window or one without a widget gives an empty string.
std::string vell::testing::ShownText(HWND window) {
    vell::platform::WindowRecord* w = vell::platform::FindWindowRecord(window);
    if (!w || !w->widget) return {};
    QWidget* widget = w->widget.data();
    QString shown;
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        shown = button->text();
    else if (auto* label = qobject_cast<QLabel*>(widget))
        shown = label->text();
    else if (auto* line = qobject_cast<QLineEdit*>(widget))
        shown = line->text();
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        shown = combo->currentText();
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        shown = group->title();
    else
        shown = widget->windowTitle();
    return shown.toStdString();
}

int vell::testing::ShownFontHeight(HWND window) {
    vell::platform::WindowRecord* w = vell::platform::FindWindowRecord(window);
    if (!w || !w->widget) return 0;
    // Measures the font Qt resolved for the widget: ascent plus descent, not the size that was
    // requested. 0 means there is no widget.
    return QFontMetrics(w->widget->font()).height();
}
