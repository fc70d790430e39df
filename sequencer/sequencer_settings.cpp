/*
 * Loads and saves the sequencer's settings in a profile file in the Windows directory, and
 * supplies the defaults for what the file lacks. Reading starts from a settings object filled with
 * defaults and replaces values key by key; a missing file is created from those defaults. One
 * table of integer keys drives both reading and writing, so the two stay in step. Fonts are kept
 * as one line of text, made by FontLine and taken apart by ParseFontLine. A separate function
 * computes a ramp of sixteen colours.
 */
#include "sequencer/sequencer_settings.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/kernel.h"

namespace vell::sequencer {

namespace {

// Serves both as the value written for a default font and as the fallback for an absent key, so
// the two cases read alike.
constexpr const char* kDefaultFont = "Default";

// Ties a key to a settings member through a member pointer, so a new entry in the table is both
// read and written. The default here applies when the file exists but lacks the key; with no file
// at all, the structure's own initial values stand.
struct IntKey {
    const char* key;
    int SequencerSettings::*field;
    int defaultValue;
};

// The integer keys of "Seq Defaults", in the order they are written.
const IntKey kIntKeys[] = {
    {"ShowToolBar", &SequencerSettings::showToolBar, 0},
    {"SaveSettings", &SequencerSettings::saveSettings, 1},
    {"MakeBackups", &SequencerSettings::makeBackups, 1},
    {"StickyClefs", &SequencerSettings::stickyClefs, 0},
    {"InputDevice", &SequencerSettings::inputDeviceId, 1},
    {"OutputDevice", &SequencerSettings::outputDeviceId, 1},
    {"RaiseEvtList", &SequencerSettings::raiseEvtList, 1},
    {"RaisePianoRoll", &SequencerSettings::raisePianoRoll, 0},
    {"PianoRollStyle", &SequencerSettings::pianoRollStyle, 1},
};

std::string PatchMapKey(int channel) {
    return "PatchMap" + std::to_string(channel);
}

// Leaves the setting untouched when the key is absent, says "Default" or cannot be parsed, so a
// damaged line falls back to the default font. Only a line that parses in full clears isDefault.
void ReadFont(const char* key, const std::string& path, FontSetting* setting) {
    const std::string value =
        GetPrivateProfileString(SETTINGS_SEQUENCER, key, kDefaultFont, path.c_str());
    if (value == kDefaultFont) return;
    LOGFONT font = setting->font;
    if (!ParseFontLine(value, &font)) return;
    setting->font = font;
    setting->isDefault = false;
}

}  // namespace

std::string SettingsFilePath() {
    return GetWindowsDirectoryPath() + "/" + SETTINGS_FILE_NAME;
}

LOGFONT DefaultEventListFont() {
    LOGFONT font{};
    font.lfHeight = -10;
    font.lfPitchAndFamily = 0x20;
    std::strcpy(font.lfFaceName, "MS Sans Serif");
    return font;
}

std::string DefaultPatchMapName(int channel) {
    return channel == GENERAL_MIDI_PERCUSSION_CHANNEL ? GENERAL_MIDI_PERCUSSION_SET
                                                      : GENERAL_MIDI_SET;
}

std::array<std::string, 16> DefaultPatchMap() {
    std::array<std::string, 16> names;
    for (int channel = 0; channel < 16; ++channel)
        names[static_cast<std::size_t>(channel)] = DefaultPatchMapName(channel);
    return names;
}

SequencerSettings ReadSequencerSettings(const std::string& startDirectory) {
    const std::string path = SettingsFilePath();
    SequencerSettings settings;
    settings.eventListFont.font = DefaultEventListFont();
    settings.midiDir = startDirectory;
    settings.seqDir = startDirectory;
    if (!FileExists(path.c_str())) {
        // The result is not used: if the file cannot be created, the program still starts with the
        // defaults.
        WriteSequencerSettings(settings);
        return settings;
    }
    const char* file = path.c_str();
    settings.editorExe =
        GetPrivateProfileString(SETTINGS_COMMON, "EditorExe", DEFAULT_EDITOR_EXE, file);
    // The empty fallback marks a missing key. In that case seqDir keeps the start directory set
    // above and seqDirShared is false.
    const std::string sharedSeqDir = GetPrivateProfileString(SETTINGS_COMMON, "SeqDir", "", file);
    settings.seqDirShared = !sharedSeqDir.empty();
    if (settings.seqDirShared) settings.seqDir = sharedSeqDir;
    settings.midiDir =
        GetPrivateProfileString(SETTINGS_SEQUENCER, "MidiDir", startDirectory.c_str(), file);
    // Values are narrowed to 16 signed bits, so 65535 in the file is read as -1, and 70000 as
    // 4464.
    for (const IntKey& key : kIntKeys)
        settings.*key.field = static_cast<int>(static_cast<std::int16_t>(
            GetPrivateProfileInt(SETTINGS_SEQUENCER, key.key, key.defaultValue, file)));
    for (int channel = 0; channel < 16; ++channel) {
        std::string name = GetPrivateProfileString(SETTINGS_SEQUENCER, PatchMapKey(channel).c_str(),
                                                   DefaultPatchMapName(channel).c_str(), file);
        // An overlong name from a hand-edited file is cut, so names read here never exceed the
        // limit.
        if (name.size() > PATCH_MAP_NAME_LENGTH) name.resize(PATCH_MAP_NAME_LENGTH);
        settings.patchMap[static_cast<std::size_t>(channel)] = name;
    }
    ReadFont("TrackListFont", path, &settings.trackListFont);
    ReadFont("EventListFont", path, &settings.eventListFont);
    return settings;
}

bool WriteSequencerSettings(const SequencerSettings& settings) {
    const std::string path = SettingsFilePath();
    const char* file = path.c_str();
    const auto write = [file](const char* key, const std::string& value) {
        return WritePrivateProfileString(SETTINGS_SEQUENCER, key, value.c_str(), file) != 0;
    };
    // SeqDir is read from "Common Defaults" and written to "Seq Defaults", as it always was.
    bool ok = write("SeqDir", settings.seqDir);
    // The write stands to the left of && so that it is carried out even after an earlier failure;
    // with ok first, one failed key would skip the rest. The result is true only when every key
    // was written.
    ok = write("MidiDir", settings.midiDir) && ok;
    for (const IntKey& key : kIntKeys)
        ok = write(key.key, std::to_string(settings.*key.field)) && ok;
    for (int channel = 0; channel < 16; ++channel)
        ok = write(PatchMapKey(channel).c_str(),
                   settings.patchMap[static_cast<std::size_t>(channel)]) &&
             ok;
    // A default font is saved as the word, not as its description, so that it is still recognised
    // as the default on the next start.
    const auto fontValue = [](const FontSetting& f) {
        return f.isDefault ? std::string(kDefaultFont) : FontLine(f.font);
    };
    ok = write("TrackListFont", fontValue(settings.trackListFont)) && ok;
    ok = write("EventListFont", fontValue(settings.eventListFont)) && ok;
    return ok;
}

// Thirteen numbers, a colon, then the face name. The default event list font gives "-10 0 0 0 0 0
// 0 0 0 0 0 0 32 :MS Sans Serif". The order must match ParseFontLine.
std::string FontLine(const LOGFONT& f) {
    // Ample room: five ints of up to 11 characters, eight bytes of up to 3, thirteen spaces and
    // the colon make 93.
    char numbers[160];
    std::snprintf(numbers, sizeof numbers,
                  "%d %d %d %d %d %d %d %d %d %d %d %d %d :", static_cast<int>(f.lfHeight),
                  static_cast<int>(f.lfWidth), static_cast<int>(f.lfEscapement),
                  static_cast<int>(f.lfOrientation), static_cast<int>(f.lfWeight), f.lfItalic,
                  f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision, f.lfClipPrecision,
                  f.lfQuality, f.lfPitchAndFamily);
    // The length is bounded because a face name that fills its field has no terminator.
    return numbers + std::string(f.lfFaceName, strnlen(f.lfFaceName, LF_FACESIZE));
}

// Builds the font aside and assigns it at the end, so on failure the caller's font is unchanged.
// The first colon is the divider; later ones belong to the face name.
bool ParseFontLine(const std::string& line, LOGFONT* font) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    int v[13];
    int used = 0;
    const std::string numbers = line.substr(0, colon);
    // %n is not counted in the result, so 13 means that all the numbers were read, and only then
    // is used valid. It points past trailing blanks, so anything found from there on, such as a
    // fourteenth number, rejects the line.
    if (std::sscanf(numbers.c_str(), "%d %d %d %d %d %d %d %d %d %d %d %d %d %n", &v[0], &v[1],
                    &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12],
                    &used) != 13 ||
        numbers.find_first_not_of(" \t", static_cast<std::size_t>(used)) != std::string::npos)
        return false;
    // Zeroed first because string::copy adds no terminator; the last byte of the face field is
    // never written and ends the name.
    LOGFONT f{};
    f.lfHeight = v[0];
    f.lfWidth = v[1];
    f.lfEscapement = v[2];
    f.lfOrientation = v[3];
    f.lfWeight = v[4];
    f.lfItalic = static_cast<BYTE>(v[5]);
    f.lfUnderline = static_cast<BYTE>(v[6]);
    f.lfStrikeOut = static_cast<BYTE>(v[7]);
    f.lfCharSet = static_cast<BYTE>(v[8]);
    f.lfOutPrecision = static_cast<BYTE>(v[9]);
    f.lfClipPrecision = static_cast<BYTE>(v[10]);
    f.lfQuality = static_cast<BYTE>(v[11]);
    f.lfPitchAndFamily = static_cast<BYTE>(v[12]);
    // Up to 32 characters after the colon, as far as the face field holds with its end.
    line.copy(f.lfFaceName, LF_FACESIZE - 1, colon + 1);
    *font = f;
    return true;
}

// Runs from blue through magenta to red in two halves of eight.
std::array<COLORREF, 16> BuildColourRamp() {
    struct Rgb {
        int r, g, b;
    };
    const auto half = [](Rgb from, Rgb to, COLORREF* out) {
        // Arithmetic shift: 31 going up from 0 to 255, -32 going down from 255 to 0.
        const Rgb step{(to.r - from.r) >> 3, (to.g - from.g) >> 3, (to.b - from.b) >> 3};
        // The end colour itself is not reached. Red in the first half goes 0, 31 and so on to 217,
        // and blue in the second goes 255, 223 down to 31, so the casts to BYTE lose nothing.
        for (int k = 0; k < 8; ++k)
            out[k] =
                RGB(static_cast<BYTE>(from.r + k * step.r), static_cast<BYTE>(from.g + k * step.g),
                    static_cast<BYTE>(from.b + k * step.b));
    };
    std::array<COLORREF, 16> ramp{};
    half({0, 0, 255}, {255, 0, 255}, ramp.data());
    // Starts at full magenta, which the first half stopped short of, so no colour appears twice;
    // the last entry is (255, 0, 31).
    half({255, 0, 255}, {255, 0, 0}, ramp.data() + 8);
    return ramp;
}

}  // namespace vell::sequencer
