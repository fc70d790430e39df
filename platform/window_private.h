// Platform-private: the widgets behind windows and the pieces window.cpp shares with
// the input, MDI, menu and painting code. Only platform/*.cpp include it.
#pragma once

#include <QFrame>
#include <QWidget>
#include <functional>

#include "platform/window_internal.h"

class QMenuBar;
class QMouseEvent;
class QKeyEvent;
class QCursor;
class QIcon;

namespace vell::platform {

// Shows a window's backing image and turns mouse events into queued messages.
class ClientArea : public QWidget {
public:
    ClientArea(HWND window, QWidget* parent);
    HWND Window() const { return window_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void Mouse(QMouseEvent* event, int kind);  // -1 move, 0 down, 1 up, 2 double
    HWND window_;
};

// A top-level window: an optional menu bar above the client area.
class FrameWindow : public QWidget {
public:
    explicit FrameWindow(HWND window);
    void SetMenuBar(QMenuBar* bar);
    QMenuBar* MenuBar() const { return menuBar_; }
    int MenuBarHeight() const;
    void LayOut();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    HWND window_;
    QMenuBar* menuBar_ = nullptr;
};

// The one-pixel border of a WS_BORDER child around its client area.
class BorderFrame : public QFrame {
public:
    explicit BorderFrame(QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

struct CreateArgs {
    LPCSTR className = nullptr;
    LPCSTR title = nullptr;
    DWORD style = 0;
    int x = 0, y = 0, width = 0, height = 0;
    HWND parent = 0;
    HMENU menuOrId = 0;
    HINSTANCE instance = 0;
    LPVOID param = nullptr;
    HWND mdiClient = 0;                       // creates an MDI child of this client
    std::function<void(HWND)> placeMdiChild;  // puts the new child's widget in its sub-window
};
HWND CreateWindowRecord(const CreateArgs& args);
bool IsTopLevel(const WindowRecord& window);  // neither WS_CHILD nor an MDI child

// window_widgets.cpp: the widgets that show a new window (false when its class's factory
// refused, the window then destroyed), and the widget of a destroyed one.
bool MakeWindowWidgets(HWND window, const CreateArgs& args);
void DeleteWidget(QWidget* widget);
QString AsShown(const std::string& bytes);  // a window's text bytes as the user sees them
// A top-level window disables only its own contents, never the windows it owns.
void ApplyEnabled(WindowRecord& window);
void PlaceWidget(WindowRecord& window);
void ClientResized(HWND window, bool stateChange = false);
void ClientMoved(HWND window);
std::vector<HWND> AllWindows();  // creation order
HWND PointerWindow();            // where the last mouse event went
void NotePointerWindow(HWND window);

// application.cpp. While Qt delivers an event to the layer's widgets, a destroyed window's
// widgets are deleted later, not under Qt's feet.
class QtEventScope {
public:
    QtEventScope();
    ~QtEventScope();
    QtEventScope(const QtEventScope&) = delete;
    QtEventScope& operator=(const QtEventScope&) = delete;
};
bool InQtEvent();
bool Offscreen();  // the offscreen platform (tests): no window system
bool MeasuredDecorations(int* frameWidth, int* frameHeight, int* caption);

// input.cpp
bool FilterKey(QWidget* receiver, QKeyEvent* event);  // true when the key became a message
void ReplayKey(UINT message, LPARAM lParam);          // hands a queued key back to Qt
void NoteModifiers(Qt::KeyboardModifiers modifiers);
QPoint LastCursorPosition();

// resources.cpp
void ApplyClassCursor(HWND window);
const QCursor* CursorObject(HCURSOR cursor);
const QIcon* IconObject(HICON icon);

// The widget whose state is the window's (minimised, maximised): the sub-window of an MDI
// child, the outer widget otherwise.
QWidget* OuterWidget(const WindowRecord& window);

// mdi.cpp
QWidget* MdiSubWindowOf(HWND child);
void MdiTitleChanged(HWND child);
void MdiChildShown(HWND child, int command);

}  // namespace vell::platform
