// The file commands on one score: save, save as, export, close, print, and the name
// rules they share with opening.
#pragma once

#include <string>

#include "editor/settings.h"
#include "notation/score.h"

namespace vell::winlib {
class WindowObject;
}  // namespace vell::winlib

namespace vell::editor {

class StaffView;

// True when the final component's part from its first "." is exactly ".mid" or ".MID".
bool IsMidiFileName(const std::string& path);
// The final component's part from its last "." replaced by `extension` (appended without a dot).
std::string ReplaceExtension(const std::string& path, const char* extension);
inline std::string BackupName(const std::string& path) {
    return ReplaceExtension(path, ".bak");
}

// Saves `score` as a notation file under `name` (platform/file_save.h). With
// `makeBackups` an old file at `name` is kept as its ".bak" unless one exists. False,
// with `name` untouched and nothing left beside it, when anything failed.
bool WriteScoreFile(notation::Score* score, const std::string& name, bool makeBackups);

// The settings the view's frame runs with (defaults for a view in another frame).
const EditorSettings& SettingsOf(const StaffView& view);

// Each answers true when the work was done; a failure has been shown to the user and
// leaves the view modified.
bool SaveViewToName(StaffView& view, const std::string& name);
bool SaveView(StaffView& view);    // to its file name, or through Save as
bool SaveViewAs(StaffView& view);  // false too when the user cancels the dialog
bool ExportViewMidi(StaffView& view);
// Plain MusicXML, or compressed for a name ending in .mxl.
bool ExportViewMusicXml(StaffView& view);
// Asks about unsaved work; true when the view was destroyed.
bool CloseView(StaffView& view);
// The close question alone: true when the view may go (saved, or the user said No).
bool ConfirmDiscard(StaffView& view);
// The print dialog, then the score on the chosen printer or PDF file; true when printed.
// A printer that fails shows "Sorry, I can't print the score."; Cancel prints nothing.
bool PrintView(StaffView& view);
void ShowPrintFailure(const StaffView& view);

// The file dialogs' filters: notation (with MIDI, backups, all), MIDI (backups, all) and
// MusicXML (all).
extern const char NOTATION_FILTER[];
extern const char MIDI_FILTER[];
extern const char MUSICXML_FILTER[];
// Runs the open or save file dialog from `initial`; the chosen name, or "" after Cancel.
std::string AskFileName(winlib::WindowObject* owner, bool save, const char* filter,
                        const std::string& initial);

// "File failed to load" / "bugger".
void ShowLoadFailure(const winlib::WindowObject* owner);
// What a read, an import or an export had to leave out or cut; nothing when `warning` is empty.
void ShowNotationWarning(const winlib::WindowObject* owner, const std::string& warning);

}  // namespace vell::editor
