// The dialogs of the patch sets, the pattern library, the devices, the play times, the
// mixer, the preferences and the About box, in dialog units of 8-point "MS Sans Serif".
#include <deque>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/user.h"
#include "sequencer/command_ids.h"
#include "sequencer/patch_dialogs.h"
#include "sequencer/pattern_dialogs.h"
#include "sequencer/resources/sequencer_resources.h"
#include "sequencer/setup_dialogs.h"

namespace vell::sequencer {

namespace {

constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kDefaultButton = BS_DEFPUSHBUTTON | WS_TABSTOP;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
// A list box style here; the drop-down style is kCombo. LBS_NOTIFY reports selection changes and
// double-clicks to the dialog.
constexpr DWORD kList = LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kEdit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
// SS_NOPREFIX shows ampersands as they are, which matters for labels filled with device or patch
// set names.
constexpr DWORD kLabel = SS_LEFT | SS_NOPREFIX;
// The number of MIDI channels. It fixes how many consecutive ids the mixer and the channel dialogs
// take from their first id.
constexpr int kChannels = 16;

using Items = std::vector<DialogItemTemplate>;

// The texts the items point at live as long as the templates.
const char* Kept(const std::string& text) {
    // A deque does not move its elements when it grows at the end, so pointers handed out earlier
    // stay valid. A vector would move the strings, and a short text such as "1" may be stored
    // inside the string object itself, leaving its pointer dangling.
    static std::deque<std::string> texts;
    texts.push_back(text);
    return texts.back().c_str();
}

// OK, Cancel and Help in a row at `y`; without Cancel when `okOnly`, OK alone when
// `noHelp` too.
void AddRow(Items& items, int y, bool okOnly = false, bool noHelp = false) {
    items.push_back({"BUTTON", "OK", ID_OK, kDefaultButton, 8, y, 44, 14});
    // `x` is the next free place. With Cancel, Help goes to 108; with `okOnly` it takes 58, so the
    // row closes up.
    int x = 58;
    if (!okOnly) {
        items.push_back({"BUTTON", "Cancel", ID_CANCEL, kButton, x, y, 44, 14});
        x += 50;
    }
    if (!noHelp) items.push_back({"BUTTON", "Help", ID_HELP, kButton, x, y, 44, 14});
}

// In an SS_ICON item the text names the icon, and "#100" means the icon resource with number 100.
// The two empty labels have ids so that their values can be filled in when the dialog opens.
Items AboutItems() {
    Items items = {
        {"STATIC", "#100", -1, SS_ICON, 10, 10, 20, 20},
        {"STATIC", "Vellumtide Sequencer ver. 0.0", -1, kLabel, 40, 10, 130, 10},
        {"STATIC", "Local Heap Free:", -1, kLabel, 40, 28, 64, 10},
        {"STATIC", "", ABOUT_HEAP, kLabel, 106, 28, 70, 10},
        {"STATIC", "Stack Pointer:", -1, kLabel, 40, 40, 64, 10},
        {"STATIC", "", ABOUT_STACK, kLabel, 106, 40, 70, 10},
    };
    // Centred by hand, as AddRow starts at the left: (180 - 44) / 2 = 68.
    items.push_back({"BUTTON", "OK", ID_OK, kDefaultButton, 68, 60, 44, 14});
    return items;
}

// Two columns of 120 units at x = 8 and x = 134, inputs left and outputs right. Both buttons have
// the same text, so only their ids tell which list they belong to.
Items MidiSetupItems() {
    Items items = {
        {"STATIC", "Input Devices:", -1, kLabel, 8, 6, 120, 10},
        {"LISTBOX", "", SETUP_INPUTS, kList, 8, 16, 120, 92},
        {"STATIC", "Output Devices:", -1, kLabel, 134, 6, 120, 10},
        {"LISTBOX", "", SETUP_OUTPUTS, kList, 134, 16, 120, 92},
        {"BUTTON", "Get Capabilities...", SETUP_INPUT_CAPS, kButton, 8, 112, 120, 14},
        {"BUTTON", "Get Capabilities...", SETUP_OUTPUT_CAPS, kButton, 134, 112, 120, 14},
    };
    AddRow(items, 134);
    return items;
}

// Only shows values, so AddRow is asked for OK alone.
Items InputCapsItems() {
    Items items = {
        {"STATIC", "Product Name:", -1, kLabel, 8, 8, 60, 10},
        {"STATIC", "", INPUT_CAPS_NAME, kLabel, 70, 8, 150, 10},
        {"STATIC", "Driver:", -1, kLabel, 8, 20, 60, 10},
        {"STATIC", "", INPUT_CAPS_VERSION, kLabel, 70, 20, 150, 10},
    };
    AddRow(items, 38, true, true);
    return items;
}

// Value ids run on from OUTPUT_CAPS_NAME in the order of `labels`: "Notes:" is row 4, with id
// OUTPUT_CAPS_NAME + 4 at y = 56. Inserting a label shifts the ids of those after it.
Items OutputCapsItems() {
    Items items;
    const char* labels[] = {"Product Name:", "Driver:", "Device Type:", "Voices:", "Notes:"};
    for (int row = 0; row < 5; ++row) {
        items.push_back({"STATIC", labels[row], -1, kLabel, 8, 8 + 12 * row, 60, 10});
        items.push_back({"STATIC", "", OUTPUT_CAPS_NAME + row, kLabel, 70, 8 + 12 * row, 150, 10});
    }
    AddRow(items, 74, true, true);
    return items;
}

Items PreferencesItems() {
    Items items = {
        {"STATIC", "Default MIDI Directory:", -1, kLabel, 8, 8, 120, 10},
        {"EDIT", "", PREFS_MIDI_DIR, kEdit, 8, 18, 224, 12},
    };
    const struct {
        int id;
        const char* text;
    } boxes[] = {{PREFS_TOOLBAR, "Display Toolbar"},
                 {PREFS_BACKUPS, "Create back-up files when saving"},
                 {PREFS_SAVE_SETTINGS, "Save settings on exit"},
                 {PREFS_STICKY_CLEFS, "Always Show Clefs on Piano Roll"},
                 {PREFS_RAISE_EVENT_LIST, "Double-click on Track Raises Event List"},
                 {PREFS_RAISE_PIANO_ROLL, "Double-click on Track Raises Piano Roll"},
                 {PREFS_SCORE_STYLE, "Score style display for Piano Roll"}};
    // Everything below the boxes is placed from `y`. Seven boxes bring it to 36 + 7 * 12 = 120, so
    // the font buttons stand at 124 and OK at 146, ending at 160. The dialog's height of 166 is a
    // fixed number in Templates and must grow by 12 for each box added.
    int y = 36;
    for (const auto& box : boxes) {
        items.push_back({"BUTTON", box.text, box.id, kCheck, 8, y, 224, 10});
        y += 12;
    }
    items.push_back(
        {"BUTTON", "Event List Font", PREFS_EVENT_LIST_FONT, kButton, 8, y + 4, 100, 14});
    items.push_back(
        {"BUTTON", "Track List Font", PREFS_TRACK_LIST_FONT, kButton, 116, y + 4, 100, 14});
    AddRow(items, y + 26);
    return items;
}

// Each time has a check box and a field with separate ids, so the dialog can treat a ticked box
// and a typed time independently.
Items PlayTimesItems() {
    Items items = {
        {"BUTTON", "Beginning", PLAY_TIMES_BEGINNING, kCheck, 8, 10, 50, 10},
        {"EDIT", "", PLAY_TIMES_START, kEdit, 62, 8, 70, 12},
        {"BUTTON", "End", PLAY_TIMES_END, kCheck, 8, 28, 50, 10},
        {"EDIT", "", PLAY_TIMES_STOP, kEdit, 62, 26, 70, 12},
    };
    AddRow(items, 48);
    return items;
}

// The main volume bar stands at the left, followed by a strip for each channel: a bar, its value
// and its number.
Items MixerItems() {
    Items items = {
        {"STATIC", "Effect:", -1, kLabel, 8, 8, 30, 10},
        {"COMBOBOX", "", MIXER_EFFECT, kCombo, 40, 6, 100, 100},
        {"SCROLLBAR", "", MIXER_MAIN_VOLUME, SBS_VERT, 12, 30, 10, 100},
        {"STATIC", "Main Volume", -1, kLabel, 4, 134, 30, 18},
    };
    for (int channel = 0; channel < kChannels; ++channel) {
        // Strips are 14 units apart: channel 0 is at x = 44 and channel 15 at 254, where its value
        // label ends at 267 of the dialog's 276.
        const int x = 44 + 14 * channel;
        // Bars and value labels each take sixteen consecutive ids, so the channel is the control's
        // id less the first id of its range. The two ranges must not overlap.
        items.push_back({"SCROLLBAR", "", MIXER_FIRST_BAR + channel, SBS_VERT, x, 30, 10, 100});
        items.push_back({"STATIC", "127", MIXER_FIRST_LABEL + channel, kLabel, x - 1, 134, 14, 10});
        // Channels count from 0 in the ids but from 1 on screen. The text goes through Kept
        // because the item stores only a pointer, and the string made here is gone at the end of
        // the statement.
        items.push_back(
            {"STATIC", Kept(std::to_string(channel + 1)), -1, kLabel, x + 1, 146, 12, 10});
    }
    // There is no Cancel button, so Help stands next to OK.
    AddRow(items, 162, true);
    return items;
}

// The buttons form a column beside the list, 18 units apart, so AddRow is not used. There is no
// Cancel button among them.
Items PatchSetItems() {
    Items items = {
        {"STATIC", "Patch Set Name", -1, kLabel, 8, 8, 60, 10},
        {"EDIT", "", PATCH_SET_NAME, kEdit, 70, 6, 142, 12},
        {"BUTTON", "Percussion Set (Key Map)", PATCH_SET_PERCUSSION, kCheck, 8, 24, 140, 10},
        {"LISTBOX", "", PATCH_SET_NUMBERS, kList | LBS_USETABSTOPS, 8, 40, 150, 132},
        {"BUTTON", "OK", ID_OK, kDefaultButton, 164, 40, 48, 14},
        {"BUTTON", "Edit...", PATCH_SET_EDIT, kButton, 164, 58, 48, 14},
        {"BUTTON", "Clear", PATCH_SET_CLEAR, kButton, 164, 76, 48, 14},
        {"BUTTON", "Help...", ID_HELP, kButton, 164, 94, 48, 14},
    };
    return items;
}

// Set and number are labels with ids, filled in but not editable; the name is the one thing the
// user can type.
Items PatchNameItems() {
    Items items = {
        {"STATIC", "Patch Set:", -1, kLabel, 8, 8, 50, 10},
        {"STATIC", "", PATCH_NAME_SET, kLabel, 60, 8, 132, 10},
        {"STATIC", "Number:", -1, kLabel, 8, 20, 50, 10},
        {"STATIC", "", PATCH_NAME_NUMBER, kLabel, 60, 20, 40, 10},
        {"EDIT", "", PATCH_NAME_EDIT, kEdit, 8, 34, 184, 12},
    };
    AddRow(items, 54);
    return items;
}

Items PatchSetListItems() {
    Items items = {
        {"LISTBOX", "", PATCH_SET_LIST, kList, 8, 8, 130, 134},
        {"BUTTON", "OK", ID_OK, kDefaultButton, 144, 8, 48, 14},
        {"BUTTON", "New...", PATCH_SET_LIST_NEW, kButton, 144, 26, 48, 14},
        {"BUTTON", "Edit...", PATCH_SET_LIST_EDIT, kButton, 144, 44, 48, 14},
        {"BUTTON", "Delete", PATCH_SET_LIST_DELETE, kButton, 144, 62, 48, 14},
        {"BUTTON", "Help...", ID_HELP, kButton, 144, 80, 48, 14},
    };
    return items;
}

// Sixteen channels in two columns of eight, each a label and a combo box.
Items ChannelComboItems(int firstId, int comboWidth) {
    // Used for both the patch map and the initial patches, which differ in first id and combo
    // width. The dialog's width must be 120 + 2 * comboWidth to keep the right margin: 320 for 100
    // and 340 for 110.
    Items items;
    for (int channel = 0; channel < kChannels; ++channel) {
        // Dividing by 8 picks the column and the remainder the row. With a combo width of 100,
        // index 9, shown as "Channel 10", gets x = 8 + 156 = 164 and y = 8 + 16 = 24.
        const int x = 8 + (channel / 8) * (comboWidth + 56);
        const int y = 8 + (channel % 8) * 16;
        items.push_back({"STATIC", Kept("Channel " + std::to_string(channel + 1)), -1, kLabel, x,
                         y + 2, 44, 10});
        items.push_back({"COMBOBOX", "", firstId + channel, kCombo, x + 46, y, comboWidth, 120});
    }
    // Below eight rows of 16 this gives y = 142. The buttons end at 156, within the height of 162.
    AddRow(items, 8 + 8 * 16 + 6);
    return items;
}

// One layout for three dialogs. Each passes its own list id, while OK, Cancel and Help keep the
// common ones.
Items PatternListItems(int listId, bool store) {
    Items items = {
        {"STATIC", "Patterns:", -1, kLabel, 10, 12, 60, 10},
        {"LISTBOX", "", listId, kList, 10, 26, 96, 146},
        {"BUTTON", "&Ok", ID_OK, kButton, 115, 26, 43, 14},
    };
    // Ok is a plain button in both forms. Enter presses New when storing and Cancel otherwise, as
    // long as no other push button has the focus.
    if (store) {
        items.push_back({"BUTTON", "&New", STORE_PATTERN_NEW, kDefaultButton, 115, 58, 43, 14});
        items.push_back({"BUTTON", "&Cancel", ID_CANCEL, kButton, 115, 88, 43, 14});
        items.push_back({"BUTTON", "&Help", ID_HELP, kButton, 115, 121, 43, 14});
    } else {
        items.push_back({"BUTTON", "&Cancel", ID_CANCEL, kDefaultButton, 115, 58, 43, 14});
        items.push_back({"BUTTON", "&Help", ID_HELP, kButton, 115, 88, 43, 14});
    }
    return items;
}

// Here Ok is the default, so Enter in the name field accepts the name.
Items PatternNameItems() {
    return {
        {"STATIC", "Pattern Name:", -1, kLabel, 9, 12, 48, 10},
        {"EDIT", "", PATTERN_NAME_EDIT, kEdit, 59, 11, 148, 12},
        {"BUTTON", "&Ok", ID_OK, kDefaultButton, 9, 36, 38, 14},
        {"BUTTON", "&Cancel", ID_CANCEL, kButton, 89, 36, 38, 14},
        {"BUTTON", "&Help", ID_HELP, kButton, 168, 36, 38, 14},
    };
}

std::vector<MadeDialog>& Templates() {
    // Building this list also fills the texts behind Kept. Those strings are complete before
    // `made` is, so at exit `made` is destroyed first and its items do not outlive the texts they
    // point at.
    static std::vector<MadeDialog> made = {
        {DIALOG_ABOUT, "About Vellumtide Sequencer", 0, 0, 180, 82, AboutItems()},
        {DIALOG_MIDI_SETUP, "MIDI Setup", 0, 0, 262, 156, MidiSetupItems()},
        {DIALOG_INPUT_CAPS, "MIDI Input Device Capabilities", 0, 0, 228, 58, InputCapsItems()},
        {DIALOG_OUTPUT_CAPS, "MIDI Output Device Capabilities", 0, 0, 228, 94, OutputCapsItems()},
        {DIALOG_PREFERENCES, "Vellumtide Sequencer Preferences", 0, 0, 240, 166,
         PreferencesItems()},
        {DIALOG_PLAY_TIMES, "Set Play Times", 0, 0, 170, 70, PlayTimesItems()},
        {DIALOG_MIXER, "Vellumtide Mixer", 0, 0, 276, 184, MixerItems()},
        {DIALOG_PATCH_SET, "Patch Set", 0, 0, 220, 180, PatchSetItems()},
        {DIALOG_PATCH_NAME, "Edit Patch Name", 0, 0, 200, 74, PatchNameItems()},
        {DIALOG_PATCH_SET_LIST, "Patch Set List", 0, 0, 200, 150, PatchSetListItems()},
        {DIALOG_PATCH_MAP, "Patch Map", 0, 0, 320, 162,
         ChannelComboItems(PATCH_MAP_FIRST_COMBO, 100)},
        {DIALOG_INITIAL_PATCHES, "Initial Patches", 0, 0, 340, 162,
         ChannelComboItems(INITIAL_PATCHES_FIRST_COMBO, 110)},
        {DIALOG_STORE_PATTERN, "Store Pattern", 18, 18, 169, 184,
         PatternListItems(STORE_PATTERN_LIST, true)},
        {DIALOG_DELETE_PATTERN, "Delete Pattern", 18, 18, 169, 184,
         PatternListItems(DELETE_PATTERN_LIST, false)},
        {DIALOG_CHOOSE_PATTERN, "Delete Pattern", 18, 18, 169, 184,
         PatternListItems(CHOOSE_PATTERN_LIST, false)},
        {DIALOG_PATTERN_NAME, "New Pattern", 18, 18, 216, 56, PatternNameItems()},
    };
    return made;
}

}  // namespace

// Hands over the static list itself, because the registered templates point into its item buffers.
void RegisterSequencerSetupDialogTemplates() {
    RegisterMadeDialogs(Templates());
}

}  // namespace vell::sequencer
