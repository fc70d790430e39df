/*
 * Turns a typed bar number into the first bar to show. OnInit fills the field; OK checks the
 * number and either stores firstBar and closes, or shows a message and stays open.
 */
#include "editor/dialog_goto_bar.h"

#include <cstdio>
#include <cstdlib>

#include "platform/user.h"

namespace vell::editor {

using namespace vell::winlib;

namespace {

constexpr int kReadLength = 5;

}  // namespace

GoToBarDialog::GoToBarDialog(WindowObject* parentObject, int label, int highest)
    : Dialog(parentObject, DIALOG_GOTO_BAR),
      ok(this, DIALOG_OK),
      cancel(this, DIALOG_CANCEL),
      number(this, GOTO_BAR_EDIT, kReadLength),
      labelNumber(label),
      highestBar(highest) {
    RegisterGoToBarTemplate();
}

void GoToBarDialog::OnInit() {
    char text[16];
    std::snprintf(text, sizeof text, "%d", labelNumber);
    SetDlgItemText(handle, GOTO_BAR_EDIT, text);
}

void GoToBarDialog::OnCommand(int itemId) {
    if (itemId == DIALOG_CANCEL) {
        EndModal(DIALOG_CANCEL);
        return;
    }
    if (itemId != DIALOG_OK) return;
    // Room for five characters and the terminator, so the largest number read is 99999.
    char text[kReadLength + 1] = {};
    GetDlgItemText(handle, GOTO_BAR_EDIT, text, sizeof text);
    const int value = std::atoi(text);
    if (value < 0 || value > highestBar) {
        char message[128];
        std::snprintf(message, sizeof message,
                      "There are %d bars in the piece\nPlease enter a value between 0 and %d",
                      highestBar, highestBar);
        MessageBox(handle, message, "Out of range", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Bars are counted from 0 here: 12 gives 11, and an accepted 0 gives -1.
    firstBar = value - 1;
    EndModal(DIALOG_OK);
}

}  // namespace vell::editor
