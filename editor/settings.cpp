/*
 * Loads the editor's settings from the shared settings file and writes its own three flags back.
 * The sequencer's directory and program name are read here but not written.
 */
#include "editor/settings.h"

#include <string>

#include "platform/kernel.h"

namespace vell::editor {

std::string SettingsFilePath() {
    return GetWindowsDirectoryPath() + "/" + SETTINGS_FILE_NAME;
}

EditorSettings ReadEditorSettings() {
    const std::string path = SettingsFilePath();
    // Must be noted before anything is written, as it decides below whether the defaults are
    // saved.
    const bool existed = FileExists(path.c_str());
    EditorSettings settings;
    const std::string here = GetCurrentDirectoryPath();
    // With an empty default, a missing key and a blank one look the same, and both fall back to
    // the current directory.
    settings.seqDir = GetPrivateProfileString(SETTINGS_COMMON, "SeqDir", "", path.c_str());
    settings.seqDirShared = !settings.seqDir.empty();
    if (!settings.seqDirShared) settings.seqDir = here;
    settings.sequencerExe = GetPrivateProfileString(SETTINGS_COMMON, "SequencerExe",
                                                    DEFAULT_SEQUENCER_EXE, path.c_str());
    settings.showToolBar =
        static_cast<int>(GetPrivateProfileInt(SETTINGS_EDITOR, "ShowToolBar", 1, path.c_str()));
    settings.saveSettings =
        static_cast<int>(GetPrivateProfileInt(SETTINGS_EDITOR, "SaveSettings", 1, path.c_str()));
    settings.makeBackups =
        static_cast<int>(GetPrivateProfileInt(SETTINGS_EDITOR, "MakeBackups", 1, path.c_str()));
    if (!existed) WriteEditorSettings(settings);
    return settings;
}

bool WriteEditorSettings(const EditorSettings& settings) {
    const std::string path = SettingsFilePath();
    const auto write = [&](const char* key, int value) {
        return WritePrivateProfileString(SETTINGS_EDITOR, key, std::to_string(value).c_str(),
                                         path.c_str()) != 0;
    };
    bool ok = write("ShowToolBar", settings.showToolBar);
    // The write stands before && ok so that it still runs after an earlier failure; the other way
    // round, one failed key would skip the rest.
    ok = write("SaveSettings", settings.saveSettings) && ok;
    ok = write("MakeBackups", settings.makeBackups) && ok;
    return ok;
}

}  // namespace vell::editor
