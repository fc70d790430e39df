// The dialogs of the file commands: New File (4000), About (4060) and the quantize
// question of a MIDI import (4120).
#pragma once

#include <string>

#include "winlib/controls.h"
#include "winlib/dialog.h"

namespace vell::editor {

constexpr int DIALOG_NEW_FILE = 4000;
constexpr int NEW_FILE_EDIT = 4001;
constexpr int DIALOG_ABOUT = 4060;
constexpr int DIALOG_QUANTIZE = 4120;
constexpr int QUANTIZE_POSITION_COMBO = 4123;
constexpr int QUANTIZE_DURATION_COMBO = 4124;
constexpr int MAX_STAVES = 24;

// Answers the staff count (1-24) on OK.
class NewFileDialog : public winlib::Dialog {
public:
    explicit NewFileDialog(winlib::WindowObject* parent);
    void OnInit() override;
    void OnCommand(int itemId) override;

    winlib::PushButton ok;
    winlib::PushButton cancel;
    winlib::EditControl count;
    int staves = 0;
};

class AboutDialog : public winlib::Dialog {
public:
    explicit AboutDialog(winlib::WindowObject* parent);
    void OnCommand(int itemId) override;

    winlib::PushButton ok;
};

// Both lists run from "Semibreve" (0) to "HemiDemiSemiquaver" (6).
class QuantizeDialog : public winlib::Dialog {
public:
    QuantizeDialog(winlib::WindowObject* parent, const std::string& caption);
    void OnInit() override;
    void OnCommand(int itemId) override;

    winlib::PushButton ok;
    winlib::PushButton cancel;
    winlib::ComboBox position;
    winlib::ComboBox duration;
    std::string caption;
    int positionShift = -1;  // -1 when the user left a list unset
    int durationShift = -1;
};

}  // namespace vell::editor
