// The event dialogs and the time dialog, in dialog units of 8-point "MS Sans Serif".
#include <vector>

#include "platform/kernel.h"
#include "platform/user.h"
#include "sequencer/command_ids.h"
#include "sequencer/event_dialogs.h"
#include "sequencer/resources/sequencer_resources.h"

namespace vell::sequencer {

namespace {

// ES_AUTOHSCROLL lets the typed text run past the visible width, which matters for the 40-unit
// fields.
constexpr DWORD kField = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kChoice = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
// Labels start at 8 and fields at 60, which leaves 60 - 8 - 2 = 50 units for a label's text. A
// longer label needs kFieldX moved, and that shifts the fields of all these dialogs.
constexpr int kLabelX = 8;
constexpr int kFieldX = 60;
// A field is 12 high, so a row of 16 leaves 4 units between fields.
constexpr int kRow = 16;

using Items = std::vector<DialogItemTemplate>;

// A label and its control on row `row`.
void AddRow(Items& items, int row, const char* label, const char* cls, int id, DWORD style,
            int width, int height = 12) {
    // Rows count from 0: row 2 gives y = 8 + 2 * 16 = 40. The label is put 2 units lower, at 42,
    // to line up with the text inside the bordered field.
    const int y = 8 + row * kRow;
    items.push_back({"STATIC", label, -1, SS_LEFT, kLabelX, y + 2, kFieldX - kLabelX - 2, 10});
    // The label is added before its control, and controls follow one another in the order of the
    // rows. Tab moves through a dialog in the order of its items, so the calls below also set the
    // tab order.
    items.push_back({cls, "", id, style, kFieldX, y, width, height});
}

// Only the width varies: 60 suits times, 40 short numbers.
void AddField(Items& items, int row, const char* label, int id, int width = 60) {
    AddRow(items, row, label, "EDIT", id, kField, width);
}

// For a drop-down combo box the height includes the opened list, so 120 does not cover the rows
// below while the list is closed.
void AddChoice(Items& items, int row, const char* label, int id, int width = 40) {
    AddRow(items, row, label, "COMBOBOX", id, kChoice, width, 120);
}

// OK, Cancel and Help below `rows` rows.
void AddButtons(Items& items, int rows, int helpId = ID_HELP) {
    // With 3 rows the buttons stand at 12 + 48 = 60, 8 units below the last field, which ends at
    // 52. `rows` is a count, one more than the last row index used.
    const int y = 12 + rows * kRow;
    items.push_back({"BUTTON", "OK", ID_OK, BS_DEFPUSHBUTTON | WS_TABSTOP, 8, y, 44, 14});
    items.push_back({"BUTTON", "Cancel", ID_CANCEL, BS_PUSHBUTTON | WS_TABSTOP, 58, y, 44, 14});
    items.push_back({"BUTTON", "Help", helpId, BS_PUSHBUTTON | WS_TABSTOP, 108, y, 44, 14});
}

// Adds the buttons' offset of 12, their height of 14 and a margin of 6: three rows give 80. It
// must be changed together with the offset in AddButtons, and be called with the same row count.
int HeightFor(int rows) {
    return 32 + rows * kRow;
}

Items SelectTimeItems() {
    Items items;
    AddField(items, 0, "Time:", SELECT_TIME_TIME);
    AddButtons(items, 1);
    return items;
}

// The text field is the widest here: it ends at 60 + 150 = 210, which is why this dialog is 220
// wide and not 160.
Items TextEventItems() {
    Items items;
    AddField(items, 0, "Time:", TEXT_TIME);
    AddChoice(items, 1, "Kind:", TEXT_KIND, 80);
    AddField(items, 2, "Text:", TEXT_TEXT, 150);
    AddButtons(items, 3);
    return items;
}

// Rows 0 to 5 are used, so AddButtons gets 6, and HeightFor gets 6 in Templates.
Items NoteEventItems() {
    Items items;
    AddField(items, 0, "Time:", NOTE_TIME);
    AddChoice(items, 1, "Note:", NOTE_NAME);
    AddChoice(items, 2, "Octave:", NOTE_OCTAVE);
    AddChoice(items, 3, "Channel:", NOTE_CHANNEL);
    AddField(items, 4, "Velocity:", NOTE_VELOCITY, 40);
    AddField(items, 5, "Duration:", NOTE_DURATION);
    AddButtons(items, 6);
    return items;
}

Items TempoEventItems() {
    Items items;
    AddField(items, 0, "Time:", TEMPO_TIME);
    AddField(items, 1, "Tempo (bpm):", TEMPO_BPM, 40);
    AddButtons(items, 2);
    return items;
}

Items ControllerItems() {
    Items items;
    AddField(items, 0, "Time:", CONTROLLER_TIME);
    AddChoice(items, 1, "Channel:", CONTROLLER_CHANNEL);
    AddField(items, 2, "Controller:", CONTROLLER_NUMBER, 40);
    AddField(items, 3, "Value:", CONTROLLER_VALUE, 40);
    AddButtons(items, 4);
    return items;
}

// Both aftertouch dialogs give their Help button the id AFTERTOUCH_HELP, so one help command
// covers the two.
Items ChannelAftertouchItems() {
    Items items;
    AddField(items, 0, "Time:", CHANNEL_AFTERTOUCH_TIME);
    AddChoice(items, 1, "Channel:", CHANNEL_AFTERTOUCH_CHANNEL);
    AddField(items, 2, "Velocity:", CHANNEL_AFTERTOUCH_PRESSURE, 40);
    AddButtons(items, 3, AFTERTOUCH_HELP);
    return items;
}

Items PolyAftertouchItems() {
    Items items;
    AddField(items, 0, "Time:", POLY_AFTERTOUCH_TIME);
    AddChoice(items, 1, "Channel:", POLY_AFTERTOUCH_CHANNEL);
    AddChoice(items, 2, "Note:", POLY_AFTERTOUCH_NOTE);
    AddChoice(items, 3, "Octave:", POLY_AFTERTOUCH_OCTAVE);
    AddField(items, 4, "Velocity:", POLY_AFTERTOUCH_PRESSURE, 40);
    AddButtons(items, 5, AFTERTOUCH_HELP);
    return items;
}

// The list box stands in for five rows, 2 to 6, so the dialog counts as seven rows though it has
// three controls. The list runs from y = 40 to 120, and the buttons follow at 12 + 7 * 16 = 124.
Items ProgramChangeItems() {
    Items items;
    AddField(items, 0, "Time:", PROGRAM_TIME, 40);
    AddChoice(items, 1, "Channel:", PROGRAM_CHANNEL);
    // Placed by hand to match what AddRow would give for row 2, since the list needs a height of
    // several rows.
    items.push_back({"STATIC", "Program:", -1, SS_LEFT, kLabelX, 8 + 2 * kRow + 2, 50, 10});
    // LBS_NOTIFY makes the list tell the dialog about selection changes and double-clicks; without
    // it neither would be reported.
    items.push_back({"LISTBOX", "", PROGRAM_LIST, WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY,
                     kFieldX, 8 + 2 * kRow, 100, 5 * kRow});
    AddButtons(items, 7);
    return items;
}

// The count given to HeightFor must match the one its builder passes to AddButtons; a smaller one
// would cut the buttons off at the dialog's lower edge.
std::vector<MadeDialog>& Templates() {
    static std::vector<MadeDialog> made = {
        {DIALOG_SELECT_TIME, "Select Time", 0, 0, 160, HeightFor(1), SelectTimeItems()},
        {DIALOG_TEXT_EVENT, "Text Event", 0, 0, 220, HeightFor(3), TextEventItems()},
        {DIALOG_NOTE_EVENT, "Note Event", 0, 0, 160, HeightFor(6), NoteEventItems()},
        {DIALOG_TEMPO_EVENT, "Tempo Event", 0, 0, 160, HeightFor(2), TempoEventItems()},
        {DIALOG_CONTROLLER_EVENT, "Controller Change Event", 0, 0, 160, HeightFor(4),
         ControllerItems()},
        {DIALOG_CHANNEL_AFTERTOUCH, "Channel Aftertouch", 0, 0, 160, HeightFor(3),
         ChannelAftertouchItems()},
        {DIALOG_POLY_AFTERTOUCH, "Polyphonic Aftertouch", 0, 0, 160, HeightFor(5),
         PolyAftertouchItems()},
        {DIALOG_PROGRAM_CHANGE, "Program Change Event", 0, 0, 168, HeightFor(7),
         ProgramChangeItems()},
    };
    return made;
}

}  // namespace

// Registration keeps the addresses of the item buffers, which is why it is given the static list
// itself and not a temporary.
void RegisterEventDialogTemplates() {
    RegisterMadeDialogs(Templates());
}

}  // namespace vell::sequencer
