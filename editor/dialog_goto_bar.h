// "Go to bar": asks for a bar number and answers the first bar to show.
#pragma once

#include "winlib/controls.h"
#include "winlib/dialog.h"

namespace vell::editor {

constexpr int DIALOG_GOTO_BAR = 4050;
constexpr int GOTO_BAR_EDIT = 4051;

class GoToBarDialog : public winlib::Dialog {
public:
    // `labelNumber` starts the field; `highestBar` is the largest number accepted.
    GoToBarDialog(winlib::WindowObject* parent, int labelNumber, int highestBar);

    void OnInit() override;
    void OnCommand(int itemId) override;

    winlib::PushButton ok;
    winlib::PushButton cancel;
    winlib::EditControl number;
    int labelNumber;
    int highestBar;
    int firstBar = 0;  // the result on OK: the number entered - 1
};

// Registers the dialog's template unless the program has one under its id.
void RegisterGoToBarTemplate();

}  // namespace vell::editor
