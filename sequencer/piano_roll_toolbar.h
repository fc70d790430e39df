// The strip along the bottom of a piano roll: zoom and tool buttons, the bar and pointer
// fields, and the combo boxes of snapping, note length, channel and velocity.
#pragma once

#include <string>

#include "winlib/bitmap_button.h"
#include "winlib/controls.h"
#include "winlib/toolbar.h"

namespace vell::sequencer {

class PianoRoll;

constexpr WORD CMD_ZOOM_IN = 1701;
constexpr WORD CMD_ZOOM_OUT = 1702;
constexpr WORD CMD_TOOL_SELECT = 1703;
constexpr WORD CMD_TOOL_DRAW = 1704;
constexpr WORD CMD_TOOL_ERASE = 1705;
constexpr int ROLL_CHANNEL_COMBO = 1706;
constexpr int ROLL_LENGTH_COMBO = 1707;
constexpr int ROLL_SNAP_COMBO = 1708;
constexpr int ROLL_VELOCITY_COMBO = 1709;

constexpr int ROLL_TOOL_SELECT = 0;
constexpr int ROLL_TOOL_DRAW = 1;
constexpr int ROLL_TOOL_ERASE = 2;

constexpr int ROLL_TOOLBAR_HEIGHT = 28;

// The positions of the Pos and Len combo boxes, in quarter notes ("None" is 0).
constexpr int ROLL_GRID_CHOICES = 11;
extern const char* const ROLL_GRID_TEXTS[ROLL_GRID_CHOICES];
extern const double ROLL_GRID_VALUES[ROLL_GRID_CHOICES];
constexpr int ROLL_GRID_DEFAULT = 2;  // "0.250"

class PianoRollToolbar : public winlib::Toolbar {
public:
    explicit PianoRollToolbar(PianoRoll* roll);
    ~PianoRollToolbar() override;

    void Create() override;
    winlib::MessageResult HandleMessage(const winlib::MessageRecord& msg) override;
    void OnPaint(PAINTSTRUCT& paint) override;

    // Exactly one tool button down: the view's tool.
    void ShowTool(int tool);
    void ShowChannel(int channel);
    void ShowVelocity(int velocity);
    // The "Bar: %d" and pointer fields, drawn again.
    void RedrawStatus();
    void SetPointerText(const std::string& text);

    PianoRoll* roll;
    winlib::BitmapButton* tools[3] = {};
    winlib::ComboBox snapCombo;
    winlib::ComboBox lengthCombo;
    winlib::ComboBox channelCombo;
    winlib::ComboBox velocityCombo;
    std::string pointerText;

private:
    void FillCombos();
    void DrawStatus(HDC dc);
    void OnComboChange(int id);
};

}  // namespace vell::sequencer
