// The dialogs that show and edit one event each, for the track views' insert and modify
// commands, and the time dialog of Paste At. A dialog fills its controls from the values
// it is given, checks the user's input on OK and writes the values back only when every
// check passes; it ends with ID_OK, ID_CANCEL or ID_HELP.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "midi/event.h"
#include "sequencer/command_ids.h"
#include "sequencer/patch_map.h"
#include "sequencer/track_dialogs.h"
#include "winlib/controls.h"

namespace vell::sequencer {

// Templates.
constexpr int DIALOG_NOTE_EVENT = 800;
constexpr int DIALOG_TEXT_EVENT = 810;
constexpr int DIALOG_TEMPO_EVENT = 820;
constexpr int DIALOG_CONTROLLER_EVENT = 830;
constexpr int DIALOG_CHANNEL_AFTERTOUCH = 840;
constexpr int DIALOG_POLY_AFTERTOUCH = 850;
constexpr int DIALOG_PROGRAM_CHANGE = 910;
constexpr int DIALOG_SELECT_TIME = 920;

// Controls.
constexpr int NOTE_TIME = 801;
constexpr int NOTE_NAME = 802;
constexpr int NOTE_OCTAVE = 803;
constexpr int NOTE_VELOCITY = 804;
constexpr int NOTE_DURATION = 805;
constexpr int NOTE_CHANNEL = 806;
constexpr int TEXT_TIME = 811;
constexpr int TEXT_KIND = 812;
constexpr int TEXT_TEXT = 813;
constexpr int TEMPO_TIME = 821;
constexpr int TEMPO_BPM = 822;
constexpr int CONTROLLER_TIME = 831;
constexpr int CONTROLLER_CHANNEL = 832;
constexpr int CONTROLLER_NUMBER = 833;
constexpr int CONTROLLER_VALUE = 834;
constexpr int CHANNEL_AFTERTOUCH_TIME = 841;
constexpr int CHANNEL_AFTERTOUCH_CHANNEL = 842;
constexpr int CHANNEL_AFTERTOUCH_PRESSURE = 843;
constexpr int AFTERTOUCH_HELP = 844;  // does nothing
constexpr int POLY_AFTERTOUCH_TIME = 851;
constexpr int POLY_AFTERTOUCH_CHANNEL = 852;
constexpr int POLY_AFTERTOUCH_PRESSURE = 853;
constexpr int POLY_AFTERTOUCH_NOTE = 855;
constexpr int POLY_AFTERTOUCH_OCTAVE = 856;
constexpr int PROGRAM_TIME = 911;
constexpr int PROGRAM_CHANNEL = 912;
constexpr int PROGRAM_LIST = 913;
constexpr int SELECT_TIME_TIME = 921;

constexpr int EVENT_TIME_LENGTH = 32;  // characters of a time or number field
constexpr int PROGRAM_TIME_LENGTH = 8;
constexpr int EVENT_TEXT_LENGTH = 256;
constexpr int OCTAVES = 12;  // "0" to "11"

// The messages of the checks (caption "Error!").
extern const char INVALID_EVENT_TIME[];      // "Invalid Event Time"
extern const char INVALID_EVENT_DURATION[];  // "Invalid Event Duration"
extern const char INVALID_VELOCITY[];        // "Invalid Velocity"
extern const char INVALID_PITCH[];           // "Invalid Pitch"
extern const char INVALID_TEMPO[];           // "Invalid Tempo"
extern const char INVALID_CONTROLLER[];      // "Invalid Controller"
extern const char INVALID_CONTROL_VALUE[];   // "Invalid Control Value"

// "Text Event" ... "Cue Point", the kinds of meta types 1 to 7.
extern const char* const TEXT_EVENT_KINDS[7];

// The values a dialog shows and answers; each dialog uses the fields of its kind.
struct EventValues {
    std::int32_t time = 0;  // ticks
    int channel = 0;        // 0-15
    int pitch = 60;
    int velocity = 63;  // the velocity of a note, the pressure of an aftertouch
    std::int32_t duration = 0;
    int controller = 0;
    int value = 0;
    int program = 0;
    int metaType = META_TEXT;  // 1-7
    std::string text;
    std::int32_t tempo = 120;  // beats per minute
};

// A time in beats as the dialogs show it: "%.2f" of ticks / division.
std::string BeatsText(std::int32_t ticks, int division);
// The ticks of a typed number of beats: the whole part of division x the number (truncated
// toward zero, so "-0.001" is 0), the number read as the C library reads one (text that
// does not read is 0); false when the ticks are below 0 or do not fit a signed 32-bit tick.
bool BeatsToTicks(const std::string& text, int division, std::int32_t* ticks);
// The whole number of a "%d" field, read the same way; false when it does not fit a long.
bool ReadWhole(const std::string& text, long* number);

// The kinds of event the insert and modify commands edit, each in a dialog of its own.
enum class EventKind {
    None,
    Text,
    Tempo,
    Note,
    ProgramChange,
    Controller,
    ChannelAftertouch,
    PolyAftertouch
};

// The dialog kind that edits `event` (None for note offs, pitch bends and the metas other
// than texts and tempos), and the values it shows for it.
EventKind EditedKind(const MidiEvent* event);
EventValues ValuesOf(const MidiEvent* event);
// A new event of `kind` made from the dialog's values by the library's constructor.
MidiEvent* MakeEvent(EventKind kind, const EventValues& values);
// Runs the dialog of `kind` over `values`; answers how it ended (ID_OK, ...).
int RunEventDialog(winlib::WindowObject* owner, EventKind kind, EventValues& values, int division);

// OK checks, Cancel ends, and Help ends too unless the dialog's Help does nothing.
class EventDialog : public TrackDialog {
public:
    EventDialog(winlib::WindowObject* parent, int templateId, EventValues& values, int division,
                int helpId = ID_HELP);
    void OnCommand(int itemId) override;

protected:
    void ShowTime(int itemId, std::int32_t ticks, int length = EVENT_TIME_LENGTH);
    void ShowNumber(int itemId, long number);
    // Each shows its message and answers false when the field does not pass.
    bool ReadTime(int itemId, std::int32_t* ticks);
    bool ReadDuration(int itemId, std::int32_t* ticks);
    bool ReadInRange(int itemId, long low, long high, const char* message, int* number);
    bool Refuse(const char* message);
    void FillChannels(winlib::ComboBox& combo, int channel);
    void FillPitch(winlib::ComboBox& names, winlib::ComboBox& octaves, int pitch);
    bool ReadPitch(int namesId, int octavesId, int* pitch);

    EventValues& values;
    int division;

private:
    // Shown at two decimals, a time or duration the user leaves as shown keeps its ticks.
    bool ReadBeats(int itemId, std::int32_t* ticks);
    std::map<int, std::pair<std::string, std::int32_t>> shownTicks_;
};

class SelectTimeDialog : public EventDialog {
public:
    SelectTimeDialog(winlib::WindowObject* parent, EventValues& values, int division);
    void OnInit() override;
    bool Accept() override;
};

class TextEventDialog : public EventDialog {
public:
    // `length` bounds the text the user can enter.
    TextEventDialog(winlib::WindowObject* parent, EventValues& values, int division,
                    int length = EVENT_TEXT_LENGTH);
    void OnInit() override;
    bool Accept() override;
    winlib::ComboBox kindBox;
    winlib::EditControl textEdit;
    int length;
};

class NoteEventDialog : public EventDialog {
public:
    NoteEventDialog(winlib::WindowObject* parent, EventValues& values, int division);
    void OnInit() override;
    bool Accept() override;
    winlib::ComboBox nameBox;
    winlib::ComboBox octaveBox;
    winlib::ComboBox channelBox;
};

class TempoEventDialog : public EventDialog {
public:
    TempoEventDialog(winlib::WindowObject* parent, EventValues& values, int division);
    void OnInit() override;
    bool Accept() override;
};

class ControllerEventDialog : public EventDialog {
public:
    ControllerEventDialog(winlib::WindowObject* parent, EventValues& values, int division);
    void OnInit() override;
    bool Accept() override;
    winlib::ComboBox channelBox;
};

class ChannelAftertouchDialog : public EventDialog {
public:
    ChannelAftertouchDialog(winlib::WindowObject* parent, EventValues& values, int division);
    void OnInit() override;
    bool Accept() override;
    winlib::ComboBox channelBox;
};

class PolyAftertouchDialog : public EventDialog {
public:
    PolyAftertouchDialog(winlib::WindowObject* parent, EventValues& values, int division);
    void OnInit() override;
    bool Accept() override;
    winlib::ComboBox channelBox;
    winlib::ComboBox nameBox;
    winlib::ComboBox octaveBox;
};

class ProgramChangeDialog : public EventDialog {
public:
    // The patch list names the programs by the channel's set in `map`.
    ProgramChangeDialog(winlib::WindowObject* parent, EventValues& values, int division,
                        const PatchMap& map = ThePatchMap());
    void OnInit() override;
    void OnSelChange(int itemId) override;
    bool Accept() override;
    winlib::ComboBox channelBox;
    winlib::ListBox patchList;
    const PatchMap& map;

private:
    void FillPatches(int channel);
};

}  // namespace vell::sequencer
