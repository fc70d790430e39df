/*
 * Fills dialog controls from values the caller hands in and copies the answers back. In the
 * device, play time and preference dialogs the constructor stores the starting values, OnInit
 * shows them, and Accept checks the controls before it writes to the members, which then hold the
 * answer. The capability box opens from the MIDI setup and asks the driver for its text. The mixer
 * works differently: it reads and writes the frame's controller rows directly, so a moved slider
 * counts at once.
 */
#include "sequencer/setup_dialogs.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "platform/kernel.h"
#include "platform/mmsystem.h"
#include "platform/user.h"
#include "sequencer/command_ids.h"
#include "sequencer/event_dialogs.h"
#include "sequencer/sequencer_frame.h"
#include "winlib/common_dialogs.h"

namespace vell::sequencer {

using namespace vell::winlib;
namespace {

constexpr int kChannels = 16;
constexpr int kPreferenceBoxes = 7;  // 732-738

void Warn(const WindowObject* owner, const std::string& text, const char* caption) {
    ShowMessage(owner, text.c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
}

// The high byte is the major number and the low byte the minor, both printed in decimal: 0x010A
// gives "Version 1.10".
std::string Version(WORD version) {
    char text[32];
    std::snprintf(text, sizeof text, "Version %d.%d", version >> 8, version & 0xFF);
    return text;
}

// Adds a line for each device in number order, so that a line's index is the device number, as
// OnCommand and Accept take it to be. This holds only for a list box that does not sort.
void FillDeviceList(HWND dialog, int listId, bool output, int selected) {
    const UINT count = output ? midiOutGetNumDevs() : midiInGetNumDevs();
    for (UINT device = 0; device < count; ++device) {
        std::string name;
        // A device whose query fails still gets a line, with an empty name; skipping it would
        // shift the numbers of the devices after it.
        if (output) {
            MIDIOUTCAPS caps{};
            if (midiOutGetDevCaps(device, &caps, sizeof caps) == 0) name = caps.szPname;
        } else {
            MIDIINCAPS caps{};
            if (midiInGetDevCaps(device, &caps, sizeof caps) == 0) name = caps.szPname;
        }
        SendDlgItemMessage(dialog, listId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    // A stored number that is negative or past the last device selects nothing, and Accept then
    // keeps it unless the user picks a line.
    if (selected >= 0 && static_cast<UINT>(selected) < count)
        SendDlgItemMessage(dialog, listId, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    EnableWindow(GetDlgItem(dialog, listId == SETUP_INPUTS ? SETUP_INPUT_CAPS : SETUP_OUTPUT_CAPS),
                 count > 0);
}

int SelectedLine(HWND dialog, int listId) {
    return static_cast<int>(SendDlgItemMessage(dialog, listId, LB_GETCURSEL, 0, 0));
}

int DeviceCount(int listId) {
    return static_cast<int>(listId == SETUP_INPUTS ? midiInGetNumDevs() : midiOutGetNumDevs());
}

}  // namespace

const char* DeviceTypeName(int technology) {
    switch (technology) {
        case MOD_MIDIPORT:
            return "Hardware Port";
        case MOD_SQSYNTH:
            return "Square Wave Synthesizer";
        case MOD_FMSYNTH:
            return "FM Synthesizer";
        case MOD_MAPPER:
            return "MIDI Mapper";
        default:
            return "Unknown";
    }
}

// ---- 600 ---------------------------------------------------------------------------

AboutDialog::AboutDialog(WindowObject* parentObject) : TrackDialog(parentObject, DIALOG_ABOUT) {}

void AboutDialog::OnInit() {
    char text[64];
    std::snprintf(text, sizeof text, "%d bytes", static_cast<int>(LocalCompact(0)));
    SetDlgItemText(handle, ABOUT_HEAP, text);
    // The stack's place, as the old box showed segment and offset: the upper and lower
    // halves of a local's address.
    const auto where = reinterpret_cast<std::uintptr_t>(&text);
    // Only the low 32 bits are shown: an address ending in 0012FF7C prints as "  12:ff7c", the
    // fields padded with spaces.
    std::snprintf(text, sizeof text, "%4x:%4x", static_cast<unsigned>((where >> 16) & 0xFFFF),
                  static_cast<unsigned>(where & 0xFFFF));
    SetDlgItemText(handle, ABOUT_STACK, text);
}

// ---- 710, 720 ----------------------------------------------------------------------

DeviceCapsDialog::DeviceCapsDialog(WindowObject* parentObject, bool outputDevice, UINT number)
    : TrackDialog(parentObject, outputDevice ? DIALOG_OUTPUT_CAPS : DIALOG_INPUT_CAPS),
      output(outputDevice),
      device(number) {}

void DeviceCapsDialog::OnInit() {
    if (!output) {
        // Zeroed first, so a failed query shows an empty name and "Version 0.0" rather than stray
        // memory.
        MIDIINCAPS caps{};
        midiInGetDevCaps(device, &caps, sizeof caps);
        SetDlgItemText(handle, INPUT_CAPS_NAME, caps.szPname);
        SetDlgItemText(handle, INPUT_CAPS_VERSION, Version(caps.vDriverVersion).c_str());
        return;
    }
    MIDIOUTCAPS caps{};
    midiOutGetDevCaps(device, &caps, sizeof caps);
    SetDlgItemText(handle, OUTPUT_CAPS_NAME, caps.szPname);
    SetDlgItemText(handle, OUTPUT_CAPS_VERSION, Version(caps.vDriverVersion).c_str());
    SetDlgItemText(handle, OUTPUT_CAPS_TYPE, DeviceTypeName(caps.wTechnology));
    // Voice and note counts mean something only for a synthesizer, so other kinds show a dash. In
    // the calls below the temporary string lives until SetDlgItemText returns, which keeps its
    // c_str() valid.
    const bool synthesizer = caps.wTechnology == MOD_SQSYNTH || caps.wTechnology == MOD_FMSYNTH;
    SetDlgItemText(handle, OUTPUT_CAPS_VOICES,
                   synthesizer ? std::to_string(caps.wVoices).c_str() : "-");
    SetDlgItemText(handle, OUTPUT_CAPS_NOTES,
                   synthesizer ? std::to_string(caps.wNotes).c_str() : "-");
}

// ---- 700 ---------------------------------------------------------------------------

MidiSetupDialog::MidiSetupDialog(WindowObject* parentObject, int input, int output)
    : TrackDialog(parentObject, DIALOG_MIDI_SETUP),
      inputs(this, SETUP_INPUTS),
      outputs(this, SETUP_OUTPUTS),
      inputCaps(this, SETUP_INPUT_CAPS),
      outputCaps(this, SETUP_OUTPUT_CAPS),
      inputDevice(input),
      outputDevice(output) {}

void MidiSetupDialog::OnInit() {
    FillDeviceList(handle, SETUP_INPUTS, false, inputDevice);
    FillDeviceList(handle, SETUP_OUTPUTS, true, outputDevice);
}

void MidiSetupDialog::OnCommand(int itemId) {
    if (itemId == SETUP_INPUT_CAPS || itemId == SETUP_OUTPUT_CAPS) {
        const int listId = itemId == SETUP_INPUT_CAPS ? SETUP_INPUTS : SETUP_OUTPUTS;
        const int line = SelectedLine(handle, listId);
        // Nothing selected gives -1, and the device count may have dropped since the list was
        // filled; neither may become a UINT device number.
        if (line < 0 || line >= DeviceCount(listId)) return;
        DeviceCapsDialog caps(this, listId == SETUP_OUTPUTS, static_cast<UINT>(line));
        caps.Execute();
        return;
    }
    if (itemId == ID_HELP) return;
    TrackDialog::OnCommand(itemId);
}

// Never refuses. Without a usable selection the number given to the constructor stays, so a
// missing device does not turn into device 0.
bool MidiSetupDialog::Accept() {
    const int input = SelectedLine(handle, SETUP_INPUTS);
    if (input >= 0 && input < DeviceCount(SETUP_INPUTS)) inputDevice = input;
    const int output = SelectedLine(handle, SETUP_OUTPUTS);
    if (output >= 0 && output < DeviceCount(SETUP_OUTPUTS)) outputDevice = output;
    return true;
}

// ---- 950 ---------------------------------------------------------------------------

PlayTimesDialog::PlayTimesDialog(WindowObject* parentObject, std::int32_t playStart,
                                 std::int32_t playStop, int songDivision)
    : TrackDialog(parentObject, DIALOG_PLAY_TIMES),
      beginning(this, PLAY_TIMES_BEGINNING),
      end(this, PLAY_TIMES_END),
      start(playStart),
      stop(playStop),
      division(songDivision) {}

// Shows one end of the play range. A value of -1 checks the box and greys the edit field; other
// values appear in beats to two decimals, so 1080 ticks at 480 per beat read "2.25". A division of
// 0 shows 0.00 instead of dividing by it.
void PlayTimesDialog::Show(int checkId, int editId, std::int32_t ticks) {
    SendDlgItemMessage(handle, editId, EM_LIMITTEXT, PLAY_TIMES_LENGTH, 0);
    CheckDlgButton(handle, checkId, ticks == -1 ? BST_CHECKED : BST_UNCHECKED);
    char text[64];
    std::snprintf(text, sizeof text, "%4.2lf",
                  ticks == -1 || division == 0 ? 0.0 : static_cast<double>(ticks) / division);
    SetDlgItemText(handle, editId, text);
    EnableWindow(GetDlgItem(handle, editId), ticks != -1);
}

void PlayTimesDialog::OnInit() {
    Show(PLAY_TIMES_BEGINNING, PLAY_TIMES_START, start);
    Show(PLAY_TIMES_END, PLAY_TIMES_STOP, stop);
}

void PlayTimesDialog::OnCommand(int itemId) {
    if (itemId == PLAY_TIMES_BEGINNING || itemId == PLAY_TIMES_END) {
        const int editId = itemId == PLAY_TIMES_BEGINNING ? PLAY_TIMES_START : PLAY_TIMES_STOP;
        EnableWindow(GetDlgItem(handle, editId), IsDlgButtonChecked(handle, itemId) != BST_CHECKED);
        return;
    }
    if (itemId == ID_HELP) return;
    TrackDialog::OnCommand(itemId);
}

bool PlayTimesDialog::Accept() {
    // Both times are worked out in locals and stored together at the end, so a refused stop time
    // leaves start and stop as they were. A checked box keeps its -1, and its edit field is not
    // read at all.
    std::int32_t newStart = -1;
    std::int32_t newStop = -1;
    if (IsDlgButtonChecked(handle, PLAY_TIMES_BEGINNING) != BST_CHECKED &&
        !BeatsToTicks(GetDlgItemString(handle, PLAY_TIMES_START), division, &newStart)) {
        Warn(this, "Invalid Start Time", "Error!");
        return false;
    }
    // The order is tested only when both ends are given, and only after BeatsToTicks has
    // succeeded. With a start of 1920, a stop of 1440 is refused and one of 1920 passes.
    if (IsDlgButtonChecked(handle, PLAY_TIMES_END) != BST_CHECKED &&
        (!BeatsToTicks(GetDlgItemString(handle, PLAY_TIMES_STOP), division, &newStop) ||
         (newStart != -1 && newStop < newStart))) {
        Warn(this, "Invalid Stop Time", "Error!");
        return false;
    }
    start = newStart;
    stop = newStop;
    return true;
}

// ---- 730 ---------------------------------------------------------------------------

PreferencesDialog::PreferencesDialog(WindowObject* parentObject, const SequencerSettings& current,
                                     const LOGFONT& trackListLogFont)
    : TrackDialog(parentObject, DIALOG_PREFERENCES),
      directory(this, PREFS_MIDI_DIR, 0),
      eventListFontButton(this, PREFS_EVENT_LIST_FONT),
      trackListFontButton(this, PREFS_TRACK_LIST_FONT),
      settings(current),
      trackListFont(trackListLogFont) {
    // The seven ids must stay consecutive from PREFS_TOOLBAR: this loop and those in OnInit and
    // Accept count through them, and the next id, 739, is already a font button.
    for (int id = PREFS_TOOLBAR; id < PREFS_TOOLBAR + kPreferenceBoxes; ++id)
        boxes.push_back(std::make_unique<CheckBox>(this, id));
}

namespace {

// The switch of each check box, 732 to 738.
int* SwitchOf(SequencerSettings& s, int id) {
    // Returns a pointer into `s`, so OnInit can read and Accept can write through the same
    // mapping. The default answers for PREFS_SCORE_STYLE but would also take a wrong id, so
    // callers must keep to the seven boxes.
    switch (id) {
        case PREFS_TOOLBAR:
            return &s.showToolBar;
        case PREFS_SAVE_SETTINGS:
            return &s.saveSettings;
        case PREFS_BACKUPS:
            return &s.makeBackups;
        case PREFS_STICKY_CLEFS:
            return &s.stickyClefs;
        case PREFS_RAISE_EVENT_LIST:
            return &s.raiseEvtList;
        case PREFS_RAISE_PIANO_ROLL:
            return &s.raisePianoRoll;
        default:
            return &s.pianoRollStyle;
    }
}

}  // namespace

void PreferencesDialog::OnInit() {
    SetDlgItemText(handle, PREFS_MIDI_DIR, settings.midiDir.c_str());
    for (int id = PREFS_TOOLBAR; id < PREFS_TOOLBAR + kPreferenceBoxes; ++id)
        CheckDlgButton(handle, id, *SwitchOf(settings, id) ? BST_CHECKED : BST_UNCHECKED);
}

void PreferencesDialog::ChooseFont(LOGFONT* font, bool* changed) {
    // The font dialog edits a copy, so Cancel leaves the font alone. `changed` is set but never
    // cleared, so it tells whether a font was chosen at any time while the preferences were open.
    LOGFONT chosen = *font;
    FontDialog dialog(this, &chosen, CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT);
    if (!dialog.Run()) return;
    *font = chosen;
    *changed = true;
}

void PreferencesDialog::OnCommand(int itemId) {
    switch (itemId) {
        case PREFS_EVENT_LIST_FONT:
            ChooseFont(&settings.eventListFont.font, &eventListFontChanged);
            if (eventListFontChanged) settings.eventListFont.isDefault = false;
            return;
        case PREFS_TRACK_LIST_FONT:
            ChooseFont(&trackListFont, &trackListFontChanged);
            if (trackListFontChanged) {
                settings.trackListFont.font = trackListFont;
                settings.trackListFont.isDefault = false;
            }
            return;
        case ID_HELP:
            return;
        default:
            TrackDialog::OnCommand(itemId);
    }
}

bool PreferencesDialog::Accept() {
    const std::string typed = GetDlgItemString(handle, PREFS_MIDI_DIR);
    std::error_code ec;
    // The error_code form reports a bad path as false instead of throwing. An empty field is
    // refused too, before the directory or a switch has been stored.
    if (!std::filesystem::is_directory(typed, ec)) {
        Warn(this, "Directory " + typed + " does not exist", "Invalid Directory");
        return false;
    }
    // The whole path: a cut one would name another directory.
    settings.midiDir = typed;
    for (int id = PREFS_TOOLBAR; id < PREFS_TOOLBAR + kPreferenceBoxes; ++id)
        *SwitchOf(settings, id) = IsDlgButtonChecked(handle, id) == BST_CHECKED ? 1 : 0;
    return true;
}

// ---- 5000 --------------------------------------------------------------------------

MixerDialog::MixerDialog(SequencerFrame* owner)
    : TrackDialog(owner, DIALOG_MIXER), effect(this, MIXER_EFFECT), frame(owner) {
    // The channel bars go in first, so that a bar's index is its channel; ShowRow and OnScroll
    // rely on that.
    for (int channel = 0; channel < kChannels; ++channel)
        bars.push_back(std::make_unique<ScrollBar>(this, MIXER_FIRST_BAR + channel));
    bars.push_back(std::make_unique<ScrollBar>(this, MIXER_MAIN_VOLUME));
    for (auto& bar : bars) {
        bar->minimum = 0;
        bar->maximum = MIXER_TOP;
        bar->pageStep = 8;
        bar->position = 0;
    }
}

void MixerDialog::OnInit() {
    effect.Clear();
    // Names go in row order, because the combo box line is used as the index into the frame's
    // controllers. With no rows, ShowRow finds `current` out of range and leaves the bars as they
    // are.
    for (const ControllerRow& row : frame->controllers) effect.AddString(row.name.c_str());
    current = 0;
    SendDlgItemMessage(handle, MIXER_EFFECT, CB_SETCURSEL, 0, 0);
    ShowRow();
}

void MixerDialog::ShowRow() {
    if (current >= frame->controllers.size()) return;
    const ControllerRow& row = frame->controllers[current];
    for (int channel = 0; channel < kChannels; ++channel) {
        const int value = row.values[static_cast<std::size_t>(channel)];
        // Positions run against the values, with the largest value at position 0: a value of 100
        // sets the bar to 27, and OnScroll turns 27 back into 100.
        bars[static_cast<std::size_t>(channel)]->SetPosition(MIXER_TOP - value);
        char text[16];
        std::snprintf(text, sizeof text, "%3d", value);
        SetDlgItemText(handle, MIXER_FIRST_LABEL + channel, text);
    }
}

void MixerDialog::OnSelChange(int itemId) {
    if (itemId != MIXER_EFFECT) return;
    const int line = static_cast<int>(SendDlgItemMessage(handle, MIXER_EFFECT, CB_GETCURSEL, 0, 0));
    if (line < 0 || static_cast<std::size_t>(line) >= frame->controllers.size()) return;
    current = static_cast<std::size_t>(line);
    ShowRow();
}

// Turns the control id into a channel, 5005 into 2, and ignores ids outside the sixteen channel
// bars. The value goes into the row first, then to the frame, and then to the label.
void MixerDialog::OnScroll(int itemId) {
    const int channel = itemId - MIXER_FIRST_BAR;
    if (channel < 0 || channel >= kChannels || current >= frame->controllers.size()) return;
    ControllerRow& row = frame->controllers[current];
    const int value = MIXER_TOP - bars[static_cast<std::size_t>(channel)]->position;
    row.values[static_cast<std::size_t>(channel)] = static_cast<std::uint8_t>(value);
    frame->SetController(row.controller, static_cast<std::uint8_t>(channel),
                         static_cast<std::uint8_t>(value));
    char text[16];
    std::snprintf(text, sizeof text, "%3d", value);
    SetDlgItemText(handle, MIXER_FIRST_LABEL + channel, text);
}

void MixerDialog::OnCommand(int itemId) {
    // OK ends the mixer; the frame forgets it, and the next Mixer command makes a new one.
    if (itemId == ID_OK) Close();
}

}  // namespace vell::sequencer
