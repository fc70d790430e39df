// The track commands' dialogs, in dialog units of 8-point "MS Sans Serif".
#include <iterator>
#include <vector>

#include "platform/kernel.h"
#include "platform/user.h"
#include "sequencer/command_ids.h"
#include "sequencer/resources/sequencer_resources.h"
#include "sequencer/track_dialogs.h"

namespace vell::sequencer {

using namespace vell::winlib;
namespace {

// Neither button style holds the other: a dialog has one kDefaultButton, the button Enter presses
// while no other push button has the focus, and kButton serves the rest.
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kDefaultButton = BS_DEFPUSHBUTTON | WS_TABSTOP;
// CBS_DROPDOWNLIST only lets the user pick from the list, while CBS_DROPDOWN below also accepts
// typed text, so a dialog using kEditableList has to cope with an entry that is not in its list.
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kEditableList = CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP;

using Items = std::vector<DialogItemTemplate>;

// OK (named for what it does), Cancel and Help in a row at `y`; `okOnly` leaves out Cancel.
void AddButtons(Items& items, const char* okText, int y, int helpId = ID_HELP,
                bool okOnly = false) {
    // The text changes from dialog to dialog but the id stays ID_OK, so renaming the button to
    // "Filter" or "Merge" does not change the command it sends.
    items.push_back({"BUTTON", okText, ID_OK, kDefaultButton, 8, y, 44, 14});
    if (!okOnly) items.push_back({"BUTTON", "Cancel", ID_CANCEL, kButton, 58, y, 44, 14});
    // Buttons are 44 wide and stand 50 apart: 8, 58, 108. Without Cancel, Help moves left into its
    // place at 58 so that the row has no gap.
    items.push_back({"BUTTON", "Help", helpId, kButton, okOnly ? 58 : 108, y, 44, 14});
}

// A box's index is also its control id and its place in FILTER_EVENT_NAMES, so reordering the
// names changes which id stands for which kind of event.
Items FilterEventItems() {
    Items items;
    for (int box = 0; box < FILTER_EVENT_BOXES; ++box) {
        // Sequencer-specific events are never kept, so their box cannot be checked.
        const DWORD kind = box == FILTER_EVENT_SEQUENCER_SPECIFIC ? BS_CHECKBOX : BS_AUTOCHECKBOX;
        // Boxes run down columns of ten. Box 13 lands at x = 8 + 1 * 96 = 104 and y = 8 + 3 * 12 =
        // 44. A full column ends at 126, just above the buttons at 132. Two columns reach x = 196
        // of the dialog's 204, so more than twenty boxes need a wider template.
        items.push_back({"BUTTON", FILTER_EVENT_NAMES[box], box, kind | WS_TABSTOP,
                         8 + (box / 10) * 96, 8 + (box % 10) * 12, 92, 10});
    }
    // Help carries FILTER_EVENT_HELP here in place of the usual ID_HELP, so a handler that looks
    // for ID_HELP alone will not see it.
    AddButtons(items, "Filter", 132, FILTER_EVENT_HELP);
    return items;
}

// This is the one channel box in these templates that takes typed text; the others use kList.
Items FilterChannelItems() {
    Items items = {
        {"STATIC", "Channel:", -1, SS_LEFT, 8, 10, 40, 10},
        {"COMBOBOX", "", FILTER_CHANNEL_COMBO, kEditableList, 52, 8, 48, 120},
    };
    AddButtons(items, "Filter", 30);
    return items;
}

// The items read as one sentence, "Keep notes Above ... Octave ...". "Above" is a push button with
// its own id, so a click on that word reaches the dialog as a command.
Items FilterPitchItems() {
    Items items = {
        {"STATIC", "Keep notes", -1, SS_LEFT, 8, 10, 40, 10},
        {"BUTTON", "Above", FILTER_PITCH_DIRECTION, kButton, 50, 8, 36, 14},
        {"COMBOBOX", "", FILTER_PITCH_NOTE, kList, 90, 8, 30, 120},
        {"STATIC", "Octave", -1, SS_LEFT, 124, 10, 24, 10},
        {"COMBOBOX", "", FILTER_PITCH_OCTAVE, kList, 150, 8, 30, 120},
    };
    AddButtons(items, "Filter", 30);
    return items;
}

// The value fields take consecutive ids from TRACK_INFO_NAME in the order of `labels`: "Highest
// note:" is row 4, so its value has id TRACK_INFO_NAME + 4. A new or moved row must keep ids and
// labels in step.
Items TrackInfoItems() {
    Items items;
    const char* labels[] = {
        "Name:", "Instrument:", "Events:", "Length (beats):", "Highest note:", "Lowest note:"};
    for (int row = 0; row < 6; ++row) {
        items.push_back({"STATIC", labels[row], -1, SS_LEFT, 8, 8 + row * 12, 60, 10});
        // SS_NOPREFIX shows an ampersand in a track or instrument name as typed; without it the
        // next letter would be underlined instead.
        items.push_back({"STATIC", "", TRACK_INFO_NAME + row, SS_LEFT | SS_NOPREFIX, 70,
                         8 + row * 12, 120, 10});
    }
    AddButtons(items, "OK", 84, ID_HELP, true);
    return items;
}

// ES_AUTOHSCROLL scrolls the text, so a name may be longer than the 110 units shown.
Items RenameItems() {
    Items items = {
        {"STATIC", "New name:", -1, SS_LEFT, 8, 10, 40, 10},
        {"EDIT", "", RENAME_EDIT, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 50, 8, 110, 12},
    };
    AddButtons(items, "Rename", 30);
    return items;
}

// The label has an id of its own, unlike the -1 of fixed labels, so its text can be replaced to
// name another track than 0.
Items MergeItems() {
    Items items = {
        {"STATIC", "Merge Track 0 with", MERGE_LABEL, SS_LEFT, 8, 10, 80, 10},
        {"COMBOBOX", "", MERGE_COMBO, kList, 90, 8, 48, 120},
    };
    AddButtons(items, "Merge", 30);
    return items;
}

// Each check box sits 2 units below the top of its combo box so that the two texts line up. The
// boxes toggle by themselves, being BS_AUTOCHECKBOX.
Items QuantizeItems() {
    Items items = {
        {"BUTTON", "Quantize Position", QUANTIZE_POSITION_CHECK, BS_AUTOCHECKBOX | WS_TABSTOP, 8,
         10, 76, 10},
        {"COMBOBOX", "", QUANTIZE_POSITION_COMBO, kList, 88, 8, 76, 120},
        {"BUTTON", "Quantize Duration", QUANTIZE_DURATION_CHECK, BS_AUTOCHECKBOX | WS_TABSTOP, 8,
         28, 76, 10},
        {"COMBOBOX", "", QUANTIZE_DURATION_COMBO, kList, 88, 26, 76, 120},
    };
    AddButtons(items, "Quantize", 48);
    return items;
}

// The label between the buttons and the edge has an id so that its text can change; "0 semitones"
// is what it shows until then.
Items TransposeItems() {
    Items items = {
        {"BUTTON", "+", TRANSPOSE_UP, kButton, 8, 8, 16, 14},
        {"BUTTON", "-", TRANSPOSE_DOWN, kButton, 28, 8, 16, 14},
        {"STATIC", "0 semitones", TRANSPOSE_LABEL, SS_LEFT, 52, 10, 80, 10},
    };
    AddButtons(items, "Transpose", 30);
    return items;
}

Items ChangeChannelItems() {
    Items items = {
        {"STATIC", "From", -1, SS_LEFT, 8, 10, 20, 10},
        {"COMBOBOX", "", CHANGE_CHANNEL_FROM, kList, 30, 8, 40, 120},
        {"STATIC", "To", -1, SS_LEFT, 80, 10, 14, 10},
        {"COMBOBOX", "", CHANGE_CHANNEL_TO, kList, 96, 8, 40, 120},
    };
    AddButtons(items, "OK", 30);
    return items;
}

Items SplitChannelItems() {
    Items items = {
        {"STATIC", "Channel:", -1, SS_LEFT, 8, 10, 40, 10},
        {"COMBOBOX", "", SPLIT_CHANNEL_COMBO, kList, 52, 8, 40, 120},
    };
    AddButtons(items, "OK", 30);
    return items;
}

// A pitch is entered in two parts, the note within the octave and the octave, each with its own
// combo box and id.
Items SplitPitchItems() {
    Items items = {
        {"STATIC", "Notes up to", -1, SS_LEFT, 8, 10, 44, 10},
        {"COMBOBOX", "", SPLIT_PITCH_NOTE, kList, 54, 8, 30, 120},
        {"STATIC", "Octave", -1, SS_LEFT, 90, 10, 26, 10},
        {"COMBOBOX", "", SPLIT_PITCH_OCTAVE, kList, 118, 8, 30, 120},
    };
    AddButtons(items, "OK", 30);
    return items;
}

// Heights leave 8 units under the button row: 30 + 14 + 8 = 52 for the short dialogs, 132 + 14 + 8
// = 154 for the event filter. Moving a row of buttons means changing the height here too.
std::vector<MadeDialog>& Templates() {
    static std::vector<MadeDialog> made = {
        {DIALOG_FILTER_EVENT, "Filter Track By Event", 0, 0, 204, 154, FilterEventItems()},
        {DIALOG_FILTER_CHANNEL, "Filter Track By Channel", 0, 0, 160, 52, FilterChannelItems()},
        {DIALOG_FILTER_PITCH, "Filter Track By Pitch", 0, 0, 188, 52, FilterPitchItems()},
        {DIALOG_TRACK_INFO, "Track Information", 0, 0, 200, 106, TrackInfoItems()},
        {DIALOG_RENAME, "Rename Track", 0, 0, 168, 52, RenameItems()},
        {DIALOG_MERGE, "Merge Tracks", 0, 0, 160, 52, MergeItems()},
        {DIALOG_QUANTIZE, "Quantize Track", 0, 0, 172, 70, QuantizeItems()},
        {DIALOG_TRANSPOSE, "Transpose", 0, 0, 160, 52, TransposeItems()},
        {DIALOG_CHANGE_CHANNEL, "Change Channel", 0, 0, 160, 52, ChangeChannelItems()},
        {DIALOG_SPLIT_CHANNEL, "Split by Channel", 0, 0, 160, 52, SplitChannelItems()},
        {DIALOG_SPLIT_PITCH, "Split By Pitch", 0, 0, 160, 52, SplitPitchItems()},
    };
    // Returned by reference because registration stores pointers into each dialog's items; a copy
    // would have other buffers that die with it. Being static, the list is built on the first call
    // and must not be altered afterwards.
    return made;
}

}  // namespace

// Each call registers the whole set again, so it is meant to be reached through
// RegisterSequencerResources, which runs it once.
void RegisterSequencerDialogTemplates() {
    RegisterMadeDialogs(Templates());
}

}  // namespace vell::sequencer
