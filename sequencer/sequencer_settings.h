// The sequencer's keys in the settings file it shares with the editor, the font lines of
// its two list fonts, and the piano roll's colour ramp.
#pragma once

#include <array>
#include <string>

#include "platform/gdi.h"

namespace vell::sequencer {

constexpr const char* SETTINGS_FILE_NAME = "VELL.INI";
constexpr const char* SETTINGS_COMMON = "Common Defaults";
constexpr const char* SETTINGS_SEQUENCER = "Seq Defaults";
constexpr const char* DEFAULT_EDITOR_EXE = "velledit";
constexpr int PATCH_MAP_NAME_LENGTH = 64;
// The names of the shipped sets, which a channel takes until the settings say otherwise,
// so that program and drum names show out of the box.
constexpr const char* GENERAL_MIDI_SET = "General MIDI";
constexpr const char* GENERAL_MIDI_PERCUSSION_SET = "General MIDI Percussion";
constexpr int GENERAL_MIDI_PERCUSSION_CHANNEL = 9;

// The set a channel shows with no "PatchMap%d" key.
std::string DefaultPatchMapName(int channel);
std::array<std::string, 16> DefaultPatchMap();

// A font description and whether it is still the default one.
struct FontSetting {
    LOGFONT font{};
    bool isDefault = true;
};

struct SequencerSettings {
    int inputDeviceId = 0;
    int outputDeviceId = 0;
    std::string midiDir;
    std::string seqDir;
    // "Common Defaults" names SeqDir itself, so the editor and the sequencer share it.
    bool seqDirShared = false;
    std::string editorExe = DEFAULT_EDITOR_EXE;
    int showToolBar = 0;
    int saveSettings = 1;
    int makeBackups = 1;
    int stickyClefs = 0;
    int raiseEvtList = 1;
    int raisePianoRoll = 0;
    int pianoRollStyle = 1;
    std::array<std::string, 16> patchMap =
        DefaultPatchMap();  // set name per channel; empty for none
    FontSetting trackListFont;
    FontSetting eventListFont;
};

// The settings file in the platform's Windows directory.
std::string SettingsFilePath();
// Reads every key, with `startDirectory` standing for the directories not given; when
// the file does not exist the defaults are written at once.
SequencerSettings ReadSequencerSettings(const std::string& startDirectory);
// The keys written back at exit; false when the file could not be written.
bool WriteSequencerSettings(const SequencerSettings& settings);

// "%d %d %d %d %d %d %d %d %d %d %d %d %d :%s" of the thirteen numbers and the face.
std::string FontLine(const LOGFONT& font);
// Fills `font` from a font line. False, leaving `font` as it was, unless all thirteen
// numbers are there and a ":" follows them (without a face the font stays the default).
bool ParseFontLine(const std::string& line, LOGFONT* font);

// The default event-list font: height -10, pitch and family 0x20, "MS Sans Serif".
LOGFONT DefaultEventListFont();

// Sixteen colours from blue through magenta to red, for the piano roll.
std::array<COLORREF, 16> BuildColourRamp();

}  // namespace vell::sequencer
