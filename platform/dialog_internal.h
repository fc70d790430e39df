// Platform-private helpers shared by the dialog manager, message boxes and the common
// dialogs (Qt allowed; only platform/*.cpp include this).
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QDialog;
class QFont;
class QScrollBar;

#include "platform/user.h"

namespace vell::platform {

// Disables the owner's top-level window for the life of a modal loop. Afterwards it is
// enabled again (only if it was enabled before), activated, and the window that had the
// focus (or the owner) gets it back: with no window manager nobody else would give it.
class ModalOwner {
public:
    explicit ModalOwner(HWND owner);
    ~ModalOwner();
    ModalOwner(const ModalOwner&) = delete;
    ModalOwner& operator=(const ModalOwner&) = delete;

private:
    HWND window_ = 0;
    bool wasEnabled_ = false;
    HWND focus_ = 0;
    QPointer<QWidget> qtFocus_;  // a Qt part of the owner (a menu bar) that had the focus
};

// Runs the layer's message loop until `done` answers true, dispatching posted messages
// to every window (keys of a dialog in `dialog` go through its keyboard interface first).
// Answers false when WM_QUIT arrived; the quit is posted again for the outer loop.
bool RunModalLoop(const std::function<bool()>& done, HWND dialog = 0);

// Runs a Qt dialog (message box, file or font dialog) modal to `owner` through the loop
// above, its owner disabled meanwhile. Answers false when WM_QUIT ended it (then rejected).
bool RunQtDialog(QDialog& dialog, HWND owner);

// What CommDlgExtendedError answers next.
void SetCommonDialogError(DWORD error);

// The Qt window that shows `owner`'s top-level window, the parent of what it owns; or null.
QWidget* OwnerWidget(HWND owner);

// The top-level window that holds `window` (itself when it is one), or 0.
HWND TopLevelOf(HWND window);

// Controls (controls.cpp, scroll_bar.cpp).
void SetControlFont(HWND control, const QFont& font);
// Selects an item of a list or combo as the user would, notifications included.
bool UserSelectItem(HWND control, int index, bool doubleClick);
// Performs a scroll action (codes 0-3, 6, 7) on a bar as the user would.
bool UserScrollAction(HWND window, int bar, UINT code);
// The bar of a "SCROLLBAR" control (SB_CTL) or a window's own bar (SB_HORZ, SB_VERT),
// made on first use for a window with WS_HSCROLL / WS_VSCROLL.
QScrollBar* ScrollBarFor(HWND window, int bar, bool create);
void PlaceWindowBars(HWND window);

}  // namespace vell::platform
