// Menu 202 is the full menu (a piano roll is active); 201 (an event list) shortens the
// Edit popup; 200 (the track list) shortens it further and has no Event popup; 1000 (no
// child active) holds only File, Patterns, Midi, Tools and Help.
#include <initializer_list>
#include <vector>

#include "platform/kernel.h"
#include "platform/user.h"
#include "sequencer/command_ids.h"
#include "sequencer/resources/sequencer_resources.h"

namespace vell::sequencer {

namespace {

using Items = std::vector<MenuTemplateItem>;

// A constant expression, so it is ready before any of the lists below are built at start-up.
constexpr MenuTemplateItem kSeparator{MF_SEPARATOR, 0, nullptr};

// The part of a text after the tab is only displayed, at the right of the item. The key itself
// works through the accelerator table, so a changed shortcut has to be changed in both places.
const Items kFile = {
    {MF_STRING, CMD_NEW, "&New\tCtrl+N"},
    {MF_STRING, CMD_OPEN, "&Open\tCtrl+O"},
    kSeparator,
    {MF_STRING, CMD_CLOSE, "&Close"},
    {MF_STRING, CMD_SAVE, "&Save\tCtrl+S"},
    {MF_STRING, CMD_SAVE_AS, "Save &as..."},
    kSeparator,
    {MF_STRING, CMD_RECORD, "&Record"},
    {MF_STRING, CMD_PLAY, "&Play"},
    {MF_STRING, CMD_STOP, "&Stop"},
    kSeparator,
    {MF_STRING, CMD_EXIT, "E&xit"},
};

// Shared by the three menus that have an Edit popup. It ends without a separator because the track
// list's popup stops here.
const Items kEditHead = {
    {MF_STRING, CMD_UNDO, "&Undo"},           kSeparator,
    {MF_STRING, CMD_CUT, "Cu&t\tCtrl+X"},     {MF_STRING, CMD_COPY, "&Copy\tCtrl+C"},
    {MF_STRING, CMD_PASTE, "&Paste\tCtrl+V"}, {MF_STRING, CMD_DELETE, "&Delete\tDel"},
};
// A tail brings its own leading separator, which keeps the head usable alone.
const Items kEditFullTail = {
    kSeparator,
    {MF_STRING, CMD_INSERT, "&Insert\tCtrl+I"},
    {MF_STRING, CMD_PASTE_AT, "Past&e At.."},
    {MF_STRING, CMD_INSERT_AT, "I&nsert At..."},
    {MF_STRING, CMD_DUPLICATE, "Dup&licate"},
    kSeparator,
    {MF_STRING, CMD_SELECT_BARS, "Select &Bars\tCtrl+B"},
    {MF_STRING, CMD_SELECT_ALL, "Select &All\tCtrl+A"},
};
const Items kEditEventListTail = {
    kSeparator,
    {MF_STRING, CMD_SELECT_ALL, "Select &All"},
};

// Shared by the track list, event list and piano roll menus, so an item added here appears in all
// three; the frame menu has no Track popup.
const Items kTrack = {
    {MF_STRING, CMD_NEW_TRACK, "&New Track"},
    kSeparator,
    {MF_STRING, CMD_EVENT_LIST, "&Event List...\tCtrl+E"},
    {MF_STRING, CMD_PIANO_ROLL, "&Piano Roll...\tCtrl+P"},
    kSeparator,
    {MF_STRING, CMD_RENAME, "&Rename"},
    {MF_STRING, CMD_TRACK_INFO, "Track &Info..."},
    kSeparator,
    {MF_STRING, CMD_CLONE, "&Clone"},
    {MF_STRING, CMD_MERGE, "&Merge"},
    kSeparator,
    {MF_STRING, CMD_FILTER_CHANNEL, "Filter by C&hannel..."},
    {MF_STRING, CMD_FILTER_EVENT, "Filter by E&vent..."},
    {MF_STRING, CMD_FILTER_PITCH, "Filter by P&itch..."},
    kSeparator,
    {MF_STRING, CMD_SPLIT_CHANNEL, "S&plit by Channel..."},
    {MF_STRING, CMD_SPLIT_PITCH, "Sp&lit by Pitch..."},
    {MF_STRING, CMD_CHANGE_CHANNEL, "Ch&ange Channel..."},
    kSeparator,
    {MF_STRING, CMD_QUANTIZE, "&Quantize..."},
    {MF_STRING, CMD_TRANSPOSE, "&Transpose..."},
};

// Used through TrackViewMenu only, which puts it in the event list and piano roll menus.
const Items kEvent = {
    {MF_STRING, CMD_MODIFY_EVENT, "&Modify Event"},
    kSeparator,
    {MF_STRING, CMD_TEXT_EVENT, "&Text Event"},
    {MF_STRING, CMD_TEMPO_EVENT, "Te&mpo Event"},
    {MF_STRING, CMD_NOTE_EVENT, "&Note Event"},
    {MF_STRING, CMD_CONTROLLER_EVENT, "&Controller Change"},
    {MF_STRING, CMD_CHANNEL_AFTERTOUCH_EVENT, "C&hannel Aftertouch"},
    {MF_STRING, CMD_POLY_AFTERTOUCH_EVENT, "P&olyphonic Aftertouch"},
    {MF_STRING, CMD_PROGRAM_EVENT, "&Program Change"},
    {MF_STRING, CMD_PITCH_EVENT, "P&itch Change"},
};

// Goes into all four menus, the frame's included, so these commands can arrive while no child
// window is active.
const Items kPatterns = {
    {MF_STRING, CMD_LOAD_PATTERNS, "&Load Patterns"},
    {MF_STRING, CMD_SAVE_PATTERNS, "&Save Patterns"},
    {MF_STRING, CMD_SAVE_PATTERNS_AS, "Save Patterns &as..."},
    kSeparator,
    {MF_STRING, CMD_STORE_PATTERN, "S&tore Pattern"},
    {MF_STRING, CMD_DELETE_PATTERN, "&Delete Pattern"},
    kSeparator,
    {MF_STRING, CMD_INSERT_PATTERN, "&Insert Pattern"},
    {MF_STRING, CMD_PASTE_PATTERN, "&Paste Pattern"},
};

// Builds a fresh list for each call, in which only the text of the patch map item differs. Both
// callers pass string literals, which live as long as the program.
Items Midi(const char* patchMapText) {
    return {
        {MF_STRING, CMD_MIDI_SETUP, "MIDI &Setup..."},
        {MF_STRING, CMD_EDIT_PATCH_SETS, "&Edit Patch Sets..."},
        {MF_STRING, CMD_EDIT_PATCH_MAP, patchMapText},
        {MF_STRING, CMD_INITIAL_PATCHES, "Set &Initial Patches..."},
        kSeparator,
        {MF_STRING, CMD_SET_PLAY_TIMES, "Set &Play Times..."},
        {MF_STRING, CMD_CLEAR_PLAY_TIMES, "&Clear Play Times"},
        kSeparator,
        {MF_STRING, CMD_MIXER, "Mixer..."},
        kSeparator,
        {MF_STRING, CMD_RESET, "&Reset"},
        {MF_STRING, CMD_SYSTEM_RESET, "S&ystem Reset"},
        kSeparator,
        {MF_STRING, CMD_SYSTEM_EXCLUSIVE, "System E&xclusive..."},
    };
}

const Items kTools = {
    {MF_STRING, CMD_NOTATE, "&Notate!"},
    {MF_STRING, CMD_PREFERENCES, "&Preferences..."},
    {MF_STRING, CMD_GENERATE_CSOUND, "Generate &CSound..."},
    kSeparator,
    {MF_STRING, CMD_NOTATION_EDITOR, "Notation &Editor"},
};

const Items kWindow = {
    {MF_STRING, CMD_CASCADE, "&Cascade"},
    {MF_STRING, CMD_TILE, "&Tile"},
    {MF_STRING, CMD_ARRANGE_ICONS, "&Arrange Icons"},
};

const Items kHelp = {
    {MF_STRING, CMD_ABOUT, "&About..."},
};

// One top-level popup while a menu is being put together. It owns nothing: `parts` refers to a
// temporary array of pointers that is gone after the call to Build, so a Popup must not be kept.
struct Popup {
    UINT flags;
    const char* title;
    // The lists are joined in this order, which is how one Edit popup is made from a head and a
    // tail.
    std::initializer_list<const Items*> parts;
};

// Flattens the popups into one list in which nesting is shown by markers: an MF_POPUP entry opens
// a popup and an MF_END entry closes it. A menu with just the Help popup would become four
// entries: the popup, "&About...", the popup's end and the menu's end.
Items Build(std::initializer_list<Popup> popups) {
    Items menu;
    for (const Popup& popup : popups) {
        // A popup has no command of its own, so its id is 0. The extra flags are MF_HELP for Help
        // and 0 for the others.
        menu.push_back({MF_POPUP | popup.flags, 0, popup.title});
        for (const Items* part : popup.parts) menu.insert(menu.end(), part->begin(), part->end());
        // The end is an entry of its own, not a flag on the last item, so the shared lists can be
        // reused without marking their last items.
        menu.push_back({MF_END, 0, nullptr});
    }
    // Closes the menu bar itself; it comes on top of the end of the last popup.
    menu.push_back({MF_END, 0, nullptr});
    return menu;
}

// The two lists differ only in the underlined letter of the patch map item: E in the track menus,
// M in the frame's. They must stay above the menus below, since the globals of a file are built
// from top to bottom and Build copies the items out of them.
const Items kMidi = Midi("&Edit Patch Map...");
const Items kFrameMidi = Midi("Edit Patch &Map...");

// The menus of the two track views differ in their Edit popups' ends. The window list goes
// into "&Window": position 6 of menu 200, 7 of menus 201 and 202.
Items TrackViewMenu(const Items& editTail) {
    // Counting from 0, File is 0 and Window is 7. A popup added or removed before Window shifts
    // that position, and the code that places the window list has to follow.
    return Build({{0, "&File", {&kFile}},
                  {0, "&Edit", {&kEditHead, &editTail}},
                  {0, "&Track", {&kTrack}},
                  {0, "E&vent", {&kEvent}},
                  {0, "&Patterns", {&kPatterns}},
                  {0, "&Midi", {&kMidi}},
                  {0, "T&ools", {&kTools}},
                  {0, "&Window", {&kWindow}},
                  {MF_HELP, "&Help", {&kHelp}}});
}
const Items kPianoRollMenu = TrackViewMenu(kEditFullTail);
const Items kEventListMenu = TrackViewMenu(kEditEventListTail);
// Without the Event popup, Window moves up to position 6. The Edit popup consists of the head
// alone.
const Items kTrackListMenu = Build({{0, "&File", {&kFile}},
                                    {0, "&Edit", {&kEditHead}},
                                    {0, "&Track", {&kTrack}},
                                    {0, "&Patterns", {&kPatterns}},
                                    {0, "&Midi", {&kMidi}},
                                    {0, "T&ools", {&kTools}},
                                    {0, "&Window", {&kWindow}},
                                    {MF_HELP, "&Help", {&kHelp}}});
// There is no Window popup here, so this menu has no place for a window list.
const Items kFrameMenu = Build({{0, "&File", {&kFile}},
                                {0, "&Patterns", {&kPatterns}},
                                {0, "&Midi", {&kFrameMidi}},
                                {0, "T&ools", {&kTools}},
                                {MF_HELP, "&Help", {&kHelp}}});

}  // namespace

// Must run after this file's globals are built, so not from another file's static initialiser,
// where the menus could still be empty. The entries point straight into the menus' buffers, which
// stay put because the lists are const and last until the program ends.
void RegisterSequencerMenus() {
    static const ResourceEntry entries[] = {
        {ResourceKind::Menu, MAKEINTRESOURCE(MENU_TRACK_LIST), kTrackListMenu.data(),
         kTrackListMenu.size()},
        {ResourceKind::Menu, MAKEINTRESOURCE(MENU_EVENT_LIST), kEventListMenu.data(),
         kEventListMenu.size()},
        {ResourceKind::Menu, MAKEINTRESOURCE(MENU_PIANO_ROLL), kPianoRollMenu.data(),
         kPianoRollMenu.size()},
        {ResourceKind::Menu, MAKEINTRESOURCE(MENU_FRAME), kFrameMenu.data(), kFrameMenu.size()},
    };
    // The count comes from the array, so a menu added to `entries` is registered without another
    // change.
    RegisterResources(entries, sizeof entries / sizeof entries[0]);
}

}  // namespace vell::sequencer
