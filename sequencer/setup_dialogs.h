// The dialogs that set the sequencer up rather than edit music: the MIDI devices and
// their capabilities, the play times, the mixer, the preferences and the About box.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "sequencer/controllers.h"
#include "sequencer/sequencer_settings.h"
#include "sequencer/track_dialogs.h"
#include "winlib/controls.h"

namespace vell::sequencer {

class SequencerFrame;

constexpr int DIALOG_ABOUT = 600;
constexpr int ABOUT_HEAP = 601;
constexpr int ABOUT_STACK = 602;
constexpr int ICON_SEQUENCER = 100;

constexpr int DIALOG_MIDI_SETUP = 700;
constexpr int SETUP_INPUTS = 701;
constexpr int SETUP_OUTPUTS = 702;
constexpr int SETUP_INPUT_CAPS = 703;
constexpr int SETUP_OUTPUT_CAPS = 704;
constexpr int DIALOG_INPUT_CAPS = 710;
constexpr int INPUT_CAPS_NAME = 711;
constexpr int INPUT_CAPS_VERSION = 712;
constexpr int DIALOG_OUTPUT_CAPS = 720;
constexpr int OUTPUT_CAPS_NAME = 721;
constexpr int OUTPUT_CAPS_VERSION = 722;
constexpr int OUTPUT_CAPS_TYPE = 723;
constexpr int OUTPUT_CAPS_VOICES = 724;
constexpr int OUTPUT_CAPS_NOTES = 725;

constexpr int DIALOG_PREFERENCES = 730;
constexpr int PREFS_MIDI_DIR = 731;
constexpr int PREFS_TOOLBAR = 732;
constexpr int PREFS_SAVE_SETTINGS = 733;
constexpr int PREFS_BACKUPS = 734;
constexpr int PREFS_STICKY_CLEFS = 735;
constexpr int PREFS_RAISE_EVENT_LIST = 736;
constexpr int PREFS_RAISE_PIANO_ROLL = 737;
constexpr int PREFS_SCORE_STYLE = 738;
constexpr int PREFS_EVENT_LIST_FONT = 739;
constexpr int PREFS_TRACK_LIST_FONT = 740;

constexpr int DIALOG_PLAY_TIMES = 950;
constexpr int PLAY_TIMES_BEGINNING = 951;
constexpr int PLAY_TIMES_START = 952;
constexpr int PLAY_TIMES_END = 953;
constexpr int PLAY_TIMES_STOP = 954;
constexpr int PLAY_TIMES_LENGTH = 32;

constexpr int DIALOG_MIXER = 5000;
constexpr int MIXER_MAIN_VOLUME = 5001;
constexpr int MIXER_EFFECT = 5002;
constexpr int MIXER_FIRST_BAR = 5003;    // channels 1-16: 5003-5018
constexpr int MIXER_FIRST_LABEL = 5019;  // channels 1-16: 5019-5034
constexpr int MIXER_TOP = 127;

// "Hardware Port", "Square Wave Synthesizer", "FM Synthesizer", "MIDI Mapper" or "Unknown".
const char* DeviceTypeName(int technology);

// 600.
class AboutDialog : public TrackDialog {
public:
    explicit AboutDialog(winlib::WindowObject* parent);
    void OnInit() override;
};

// 710 and 720: one device's capabilities. OK closes.
class DeviceCapsDialog : public TrackDialog {
public:
    DeviceCapsDialog(winlib::WindowObject* parent, bool output, UINT device);
    void OnInit() override;
    bool output;
    UINT device;
};

// 700: the devices by name; OK answers the chosen ones (Help does nothing).
class MidiSetupDialog : public TrackDialog {
public:
    MidiSetupDialog(winlib::WindowObject* parent, int inputDevice, int outputDevice);
    void OnInit() override;
    void OnCommand(int itemId) override;
    bool Accept() override;
    winlib::ListBox inputs;
    winlib::ListBox outputs;
    winlib::PushButton inputCaps;
    winlib::PushButton outputCaps;
    int inputDevice;
    int outputDevice;
};

// 950: the play extents in ticks, -1 for the beginning and the end.
class PlayTimesDialog : public TrackDialog {
public:
    PlayTimesDialog(winlib::WindowObject* parent, std::int32_t start, std::int32_t stop,
                    int division);
    void OnInit() override;
    void OnCommand(int itemId) override;
    bool Accept() override;
    winlib::CheckBox beginning;
    winlib::CheckBox end;
    std::int32_t start;
    std::int32_t stop;
    int division;

private:
    void Show(int checkId, int editId, std::int32_t ticks);
};

// 730: OK takes the directory and the switches; a font chosen with either button stays
// chosen whatever the dialog's end (`*FontChanged`, the new one in `settings`).
class PreferencesDialog : public TrackDialog {
public:
    PreferencesDialog(winlib::WindowObject* parent, const SequencerSettings& settings,
                      const LOGFONT& trackListFont);
    void OnInit() override;
    void OnCommand(int itemId) override;
    bool Accept() override;
    winlib::EditControl directory;
    std::vector<std::unique_ptr<winlib::CheckBox>> boxes;
    winlib::PushButton eventListFontButton;
    winlib::PushButton trackListFontButton;
    SequencerSettings settings;
    LOGFONT trackListFont;
    bool trackListFontChanged = false;
    bool eventListFontChanged = false;

private:
    void ChooseFont(LOGFONT* font, bool* changed);
};

// 5000, modeless: a slider per channel for the controller chosen in the combo box;
// values reach the frame's rows at once (and a playback, through the frame).
class MixerDialog : public TrackDialog {
public:
    explicit MixerDialog(SequencerFrame* frame);
    void OnInit() override;
    void OnCommand(int itemId) override;
    void OnSelChange(int itemId) override;
    void OnScroll(int itemId) override;
    winlib::ComboBox effect;
    std::vector<std::unique_ptr<winlib::ScrollBar>> bars;  // the 16 channels', then Main Volume
    SequencerFrame* frame;
    std::size_t current = 0;  // the row shown

private:
    void ShowRow();
};

}  // namespace vell::sequencer
