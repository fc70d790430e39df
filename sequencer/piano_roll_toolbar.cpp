/*
 * Builds and runs the piano roll's toolbar: zoom and tool buttons, four drop-down lists, painted
 * labels and two status texts. The constructor sets only places and styles; Create fills the lists
 * and then shows the roll's tool, channel and velocity in the controls. Button commands travel on
 * to the roll's window, while a list choice is turned from item index to value here and set on the
 * roll directly. The status texts are drawn by one routine, both on a paint and at once when they
 * change.
 */
#include "sequencer/piano_roll_toolbar.h"

#include <cstdio>

#include "platform/gdi.h"
#include "sequencer/note_canvas.h"
#include "sequencer/piano_roll.h"

namespace vell::sequencer {

using namespace vell::winlib;
namespace {

constexpr int kRow = 20;
constexpr int kMargin = 3;
constexpr int kButtonTop = 4;
constexpr int kButtonSize = 20;
constexpr int kComboTop = 3;
// For a drop-down list the window height includes the opened list, so this sets how far it opens,
// not the height of the closed box.
constexpr int kDropHeight = 200;

struct Label {
    const char* text;
    RECT box;
};
constexpr Label kLabels[] = {
    {"Pos:", {364, 6, 396, 24}},
    {"Len:", {468, 6, 500, 24}},
    {"Chn:", {568, 6, 600, 24}},
    {"Vel:", {648, 6, 678, 24}},
};
constexpr RECT kBarBox{4, 4, 76, 24};
constexpr RECT kPointerBox{200, 6, 360, 24};

void PlaceCombo(ComboBox& combo, int x, int w) {
    // No CBS_SORT: items must stay in the order they are added, since their indexes are used as
    // values.
    combo.style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST;
    combo.x = static_cast<std::int16_t>(x);
    combo.y = kComboTop;
    combo.width = static_cast<std::int16_t>(w);
    combo.height = kDropHeight;
}

// Gives -1 without a window, the same value CB_GETCURSEL returns when nothing is selected, so
// callers need just one test.
int ComboSelection(ComboBox& combo) {
    return combo.handle ? static_cast<int>(SendMessage(combo.handle, CB_GETCURSEL, 0, 0)) : -1;
}

// CB_SETCURSEL sends no CBN_SELCHANGE, so showing the roll's state does not come back through
// OnComboChange.
void SelectComboItem(ComboBox& combo, int index) {
    if (combo.handle) SendMessage(combo.handle, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

}  // namespace

const char* const ROLL_GRID_TEXTS[ROLL_GRID_CHOICES] = {"None",  "0.125", "0.250", "0.375",
                                                        "0.500", "0.750", "1.000", "1.500",
                                                        "2.000", "3.000", "4.000"};
// Runs parallel to the texts: an item's index picks its value here. "None" is 0, which SnapTick
// takes as no grid.
const double ROLL_GRID_VALUES[ROLL_GRID_CHOICES] = {0,   0.125, 0.25, 0.375, 0.5, 0.75,
                                                    1.0, 1.5,   2.0,  3.0,   4.0};

PianoRollToolbar::PianoRollToolbar(PianoRoll* owner)
    : Toolbar(owner, kRow, 0, kMargin),
      roll(owner),
      snapCombo(this, ROLL_SNAP_COMBO),
      lengthCombo(this, ROLL_LENGTH_COMBO),
      channelCombo(this, ROLL_CHANNEL_COMBO),
      velocityCombo(this, ROLL_VELOCITY_COMBO) {
    height = ROLL_TOOLBAR_HEIGHT;
    const struct {
        WORD command;
        int bitmap;
        int kind;
        int x;
    } buttons[] = {
        {CMD_ZOOM_IN, BITMAP_ZOOM_IN, BitmapButton::Momentary, 80},
        {CMD_ZOOM_OUT, BITMAP_ZOOM_OUT, BitmapButton::Momentary, 100},
        {CMD_TOOL_SELECT, BITMAP_TOOL_SELECT, BitmapButton::PressOnly, 130},
        {CMD_TOOL_DRAW, BITMAP_TOOL_DRAW, BitmapButton::PressOnly, 150},
        {CMD_TOOL_ERASE, BITMAP_TOOL_ERASE, BitmapButton::PressOnly, 170},
    };
    for (const auto& b : buttons) {
        auto* button = new BitmapButton(this, b.command, b.bitmap, b.kind);
        button->x = static_cast<std::int16_t>(b.x);
        button->y = kButtonTop;
        button->width = button->height = kButtonSize;
        // The three tool commands must be consecutive, with both zoom commands below them. The
        // offset from CMD_TOOL_SELECT is also the index ShowTool compares with the roll's tool.
        if (b.command >= CMD_TOOL_SELECT) tools[b.command - CMD_TOOL_SELECT] = button;
    }
    PlaceCombo(snapCombo, 396, 64);
    PlaceCombo(lengthCombo, 500, 64);
    PlaceCombo(channelCombo, 600, 44);
    PlaceCombo(velocityCombo, 680, 52);
}

PianoRollToolbar::~PianoRollToolbar() {
    // Clears the roll's pointer only while it still refers to this toolbar, so another toolbar
    // already put in its place is kept.
    if (roll && roll->toolbar == this) roll->toolbar = nullptr;
}

void PianoRollToolbar::Create() {
    Toolbar::Create();
    // The selections below need the lists' windows, so nothing is filled or shown if the base
    // class made no window.
    if (!handle) return;
    FillCombos();
    if (roll) {
        ShowTool(roll->tool);
        ShowChannel(roll->channel);
        ShowVelocity(roll->velocity);
    }
}

void PianoRollToolbar::FillCombos() {
    for (ComboBox* grid : {&snapCombo, &lengthCombo}) {
        for (const char* text : ROLL_GRID_TEXTS) grid->AddString(text);
        // A fixed entry, not read from the roll, so it must agree with the 0.25 that the roll's
        // snap and note length start with.
        SelectComboItem(*grid, ROLL_GRID_DEFAULT);
    }
    char text[8];
    // Items read 1 to 16 but their indexes are the channels 0 to 15: channel 9 shows as "10".
    for (int channel = 1; channel <= 16; ++channel) {
        std::snprintf(text, sizeof text, "%2d", channel);
        channelCombo.AddString(text);
    }
    for (int value = 0; value <= 127; ++value) {
        std::snprintf(text, sizeof text, "%3d", value);
        velocityCombo.AddString(text);
    }
}

void PianoRollToolbar::ShowTool(int tool) {
    for (int i = 0; i < 3; ++i)
        if (tools[i]) tools[i]->SetPressed(i == tool ? TRUE : FALSE);
}

void PianoRollToolbar::ShowChannel(int channel) {
    SelectComboItem(channelCombo, channel);
}

void PianoRollToolbar::ShowVelocity(int velocity) {
    SelectComboItem(velocityCombo, velocity);
}

MessageResult PianoRollToolbar::HandleMessage(const MessageRecord& msg) {
    if (msg.message == WM_COMMAND && roll) {
        const WORD id = LOWORD(msg.wParam);
        // Tested as a range, so the ids of all four lists must lie between these two. Their other
        // notifications, such as opening or focus, stop here instead of reaching the roll as
        // commands.
        if (id >= ROLL_CHANNEL_COMBO && id <= ROLL_VELOCITY_COMBO) {
            if (NotificationCode(msg) == CBN_SELCHANGE) OnComboChange(id);
            return 0;
        }
        if (roll->handle)
            return static_cast<MessageResult>(SendMessage(roll->handle, WM_COMMAND, id, 0));
        return 0;
    }
    const MessageResult result = Toolbar::HandleMessage(msg);
    // WM_SIZE reports the client, inside the border; the strip keeps its own height.
    if (msg.message == WM_SIZE) height = ROLL_TOOLBAR_HEIGHT;
    return result;
}

// Relies on HandleMessage having checked roll. An index of -1 leaves the setting as it was. Snap
// item 4, for example, sets 0.5, which at 96 ticks per quarter note is a grid of 48 ticks, so tick
// 100 snaps down to 96.
void PianoRollToolbar::OnComboChange(int id) {
    switch (id) {
        case ROLL_SNAP_COMBO: {
            const int i = ComboSelection(snapCombo);
            if (i >= 0 && i < ROLL_GRID_CHOICES) roll->snap = ROLL_GRID_VALUES[i];
            break;
        }
        case ROLL_LENGTH_COMBO: {
            const int i = ComboSelection(lengthCombo);
            if (i >= 0 && i < ROLL_GRID_CHOICES) roll->noteLength = ROLL_GRID_VALUES[i];
            break;
        }
        case ROLL_CHANNEL_COMBO: {
            const int i = ComboSelection(channelCombo);
            if (i >= 0 && i < 16) roll->SetChannel(i);
            break;
        }
        case ROLL_VELOCITY_COMBO: {
            const int i = ComboSelection(velocityCombo);
            if (i >= 0 && i <= 127) roll->velocity = i;
            break;
        }
        default:
            break;
    }
}

void PianoRollToolbar::OnPaint(PAINTSTRUCT&) {
    const HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    const HGDIOBJ old = SelectObject(paintDC, font);
    SetBkColor(paintDC, GetSysColor(COLOR_MENU));
    SetTextColor(paintDC, GetSysColor(COLOR_MENUTEXT));
    for (const Label& label : kLabels) {
        // DrawText takes a writable RECT, so the constant box is copied.
        RECT box = label.box;
        DrawText(paintDC, label.text, -1, &box, DT_LEFT | DT_SINGLELINE);
    }
    DrawStatus(paintDC);
    SelectObject(paintDC, old);
}

// Expects the caller to have selected the font. Both boxes are filled first, as a shorter text
// would otherwise leave the end of the longer one before it.
void PianoRollToolbar::DrawStatus(HDC dc) {
    const HBRUSH menu = GetSysColorBrush(COLOR_MENU);
    RECT bar = kBarBox, pointer = kPointerBox;
    FillRect(dc, &bar, menu);
    FillRect(dc, &pointer, menu);
    SetBkColor(dc, GetSysColor(COLOR_MENU));
    SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
    char text[32];
    std::snprintf(text, sizeof text, "Bar: %d", roll ? roll->firstBar : 0);
    DrawText(dc, text, -1, &bar, DT_LEFT | DT_SINGLELINE);
    DrawText(dc, pointerText.c_str(), -1, &pointer, DT_LEFT | DT_SINGLELINE);
}

// Draws straight to the window without waiting for a WM_PAINT. A fresh DC starts with the system
// font, so the toolbar's font is selected here too, and the old one put back before the release.
void PianoRollToolbar::RedrawStatus() {
    if (!handle) return;
    const HDC dc = GetDC(handle);
    const HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    DrawStatus(dc);
    SelectObject(dc, old);
    ReleaseDC(handle, dc);
}

void PianoRollToolbar::SetPointerText(const std::string& text) {
    // An unchanged text draws nothing, so a new first bar needs its own RedrawStatus call or a
    // repaint to show.
    if (text == pointerText) return;
    pointerText = text;
    RedrawStatus();
}

}  // namespace vell::sequencer
