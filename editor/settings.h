// The editor's keys in the settings file shared with the sequencer.
#pragma once

#include <string>

namespace vell::editor {

constexpr const char* SETTINGS_FILE_NAME = "VELL.INI";
constexpr const char* SETTINGS_COMMON = "Common Defaults";
constexpr const char* SETTINGS_EDITOR = "Editor Defaults";
constexpr const char* DEFAULT_SEQUENCER_EXE = "vellseq";

struct EditorSettings {
    std::string seqDir;  // default: the current directory at start
    // "Common Defaults" names SeqDir itself, so the editor and the sequencer share it.
    bool seqDirShared = false;
    std::string sequencerExe = DEFAULT_SEQUENCER_EXE;
    int showToolBar = 1;
    int saveSettings = 1;
    int makeBackups = 1;
};

// The settings file in the platform's Windows directory.
std::string SettingsFilePath();
// Reads every key; when the file does not exist the editor keys are written at once.
EditorSettings ReadEditorSettings();
// The three "Editor Defaults" keys, as decimal numbers. False when the file cannot be written.
bool WriteEditorSettings(const EditorSettings& settings);

}  // namespace vell::editor
