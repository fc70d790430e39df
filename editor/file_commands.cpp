/*
 * Carries out the file commands of a single score view, from the name dialog to the message shown
 * on failure. RunViewFileCommand maps a command to its function; saves end in SaveViewToName, and
 * the exports and printing follow the same pattern of a wait cursor around the work, a redraw,
 * then the message. Saving is what clears the view's modified state, and ConfirmDiscard relies on
 * that result to decide whether a view may close. The name helpers and message functions are also
 * used by the frame when it opens files.
 */
#include "editor/file_commands.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/editor_frame.h"
#include "editor/sequencer_link.h"
#include "editor/staff_view.h"
#include "notation/file.h"
#include "notation/midi_export.h"
#include "notation/musicxml.h"
#include "platform/commdlg.h"
#include "platform/file_save.h"
#include "platform/user.h"
#include "score_drawing/page_layout.h"
#include "winlib/common_dialogs.h"
#include "winlib/wait_cursor.h"
#include "winlib/window_object.h"

namespace vell::editor {

using namespace vell::notation;
using namespace vell::winlib;
using namespace vell::score_drawing;

namespace {

// Room for any path the host allows; names are held in strings everywhere else.
constexpr int kPathBuffer = 4096;

void ShowWriteFailure(const WindowObject* owner) {
    ShowMessage(owner, "Sorry, I can't open the file for writing.", "Error",
                MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

// Pairs of label and pattern, each ended by a null; the literal's own terminator adds the second
// null that closes the list. Because of the embedded nulls these must be passed as plain pointers:
// a std::string built from one would stop after the first label.
const char NOTATION_FILTER[] =
    "Vellumtide Files (*.vlm)\0*.vlm\0MIDI Files (*.mid)\0*.mid\0Backup Files (*.bak)\0*.bak\0"
    "All Files (*.*)\0*.*\0";
const char MIDI_FILTER[] =
    "MIDI Files (*.mid)\0*.mid\0Backup Files (*.bak)\0*.bak\0All Files (*.*)\0*.*\0";
const char MUSICXML_FILTER[] =
    "MusicXML Files (*.musicxml;*.xml;*.mxl)\0*.musicxml;*.xml;*.mxl\0All Files (*.*)\0*.*\0";

std::string AskFileName(WindowObject* owner, bool save, const char* filter,
                        const std::string& initial) {
    std::vector<char> buffer(kPathBuffer, '\0');
    // At most 4095 characters are copied. std::string::copy writes no terminator, so the
    // zero-filled buffer supplies it.
    initial.copy(buffer.data(), buffer.size() - 1);
    FileDialog dialog(owner, save ? FileDialog::Save : FileDialog::Open, buffer.data(),
                      kPathBuffer);
    dialog.record.lpstrFilter = filter;
    if (!dialog.Run()) return std::string();
    return std::string(buffer.data());
}

bool IsMidiFileName(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename();
    // The first dot counts, and case matters: "tune.mid" passes, while "tune.v2.mid" yields
    // ".v2.mid" and "tune.Mid" yields ".Mid", and both are refused.
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos) return false;
    const std::string extension = name.substr(dot);
    return extension == ".mid" || extension == ".MID";
}

std::string ReplaceExtension(const std::string& path, const char* extension) {
    // Offset of the final component, so that a dot in a folder name is not taken for an extension.
    // For "/a.b/song" the start is 9 - 4 = 5 and the last dot is at 2, so ".bak" is appended,
    // giving "/a.b/song.bak"; "/a/x.y.vlm" becomes "/a/x.y.bak".
    const std::size_t start = path.size() - std::filesystem::path(path).filename().native().size();
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < start) return path + extension;
    return path.substr(0, dot) + extension;
}

bool WriteScoreFile(Score* score, const std::string& name, bool makeBackups) {
    if (!score || name.empty()) return false;
    // Held in a local because SaveFile gets a pointer into it; a null pointer there asks for no
    // backup.
    const std::string backup = BackupName(name);
    return SaveFile(
        name.c_str(), [score](std::FILE* file) { return WriteNotationFile(score, file); },
        makeBackups ? backup.c_str() : nullptr);
}

const EditorSettings& SettingsOf(const StaffView& view) {
    // Static, because a reference to it is returned and has to outlive the call.
    static const EditorSettings defaults;
    const auto* frame = dynamic_cast<const EditorFrame*>(view.parent);
    return frame && frame->settings ? *frame->settings : defaults;
}

bool SaveViewToName(StaffView& view, const std::string& name) {
    bool saved;
    {
        // The inner block ends the wait cursor before any message box can appear.
        WaitCursor wait;
        saved = WriteScoreFile(view.score, name, SettingsOf(view).makeBackups != 0);
    }
    // Writing rejoins the staves, so the next paint forms the bars again.
    view.Redraw();
    if (!saved) {
        ShowWriteFailure(&view);
        return false;
    }
    // The name and title change only after a successful write, so a failed Save as leaves the view
    // with its old file. SaveView passes the view's own fileName, which compares equal and is left
    // alone.
    if (name != view.fileName) {
        view.fileName = name;
        view.SetTitle(name);
    }
    // The flag and the history's saved mark are set together, and only when the file was written.
    view.modified = false;
    view.history.MarkSaved();
    return true;
}

bool SaveView(StaffView& view) {
    if (view.HasFileName()) return SaveViewToName(view, view.fileName);
    return SaveViewAs(view);
}

bool SaveViewAs(StaffView& view) {
    const std::string initial = view.HasFileName() ? view.fileName : std::string("noname.vlm");
    const std::string chosen = AskFileName(&view, true, NOTATION_FILTER, initial);
    if (chosen.empty()) return false;
    return SaveViewToName(view, chosen);
}

bool ExportViewMidi(StaffView& view) {
    // Suggests the score's own name with the extension changed: "song.vlm" offers "song.mid".
    const std::string initial =
        view.HasFileName() ? ReplaceExtension(view.fileName, ".mid") : std::string("noname.mid");
    const std::string chosen = AskFileName(&view, true, MIDI_FILTER, initial);
    if (chosen.empty()) return false;
    bool exported;
    {
        WaitCursor wait;
        exported = ExportScoreToMidi(view.score, chosen.c_str(), nullptr);
    }
    // Redrawn whether or not the export worked, and before the message box comes up.
    view.Redraw();
    if (!exported) {
        ShowMessage(&view, ExportMidiFailureMessage().c_str(), "Error", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Exporting leaves fileName and modified as they were, so unsaved work is still asked about on
    // closing.
    ShowNotationWarning(&view, ExportMidiWarning());
    return true;
}

bool ExportViewMusicXml(StaffView& view) {
    const std::string initial = view.HasFileName() ? ReplaceExtension(view.fileName, ".musicxml")
                                                   : std::string("noname.musicxml");
    const std::string chosen = AskFileName(&view, true, MUSICXML_FILTER, initial);
    if (chosen.empty()) return false;
    // The work title is the score's name without its folder, as the view is titled.
    const std::string title =
        notation::TitleFromFileName(view.HasFileName() ? view.fileName : view.titleText);
    // Declared outside the block because its text is shown after the wait cursor has gone.
    std::string failure;
    bool exported;
    {
        WaitCursor wait;
        exported = notation::ExportScoreToMusicXml(view.score, chosen, title, &failure);
    }
    view.Redraw();
    if (!exported) {
        ShowMessage(&view, failure.c_str(), "Error", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

bool ConfirmDiscard(StaffView& view) {
    if (!view.modified) return true;
    const std::string question = view.HasFileName() ? "Save " + view.fileName + " before closing?"
                                                    : std::string("Save work before closing?");
    switch (ShowMessage(&view, question.c_str(), "", MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES:
            // A failed or cancelled save keeps the work, and the view with it.
            return SaveView(view);
        case IDNO:
            return true;
        // Cancel, and any other answer than Yes or No, keeps the view.
        default:
            return false;
    }
}

bool CloseView(StaffView& view) {
    if (!ConfirmDiscard(view)) return false;
    // After a true result the caller must not use the view again.
    view.Destroy();
    return true;
}

bool PrintView(StaffView& view) {
    PRINTDLG pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = view.handle;
    // PD_RETURNDC makes the dialog hand back a device context in hDC, which this function then
    // owns.
    pd.Flags = PD_ALLPAGES | PD_NOSELECTION | PD_RETURNDC | PD_USEDEVMODECOPIES;
    pd.nFromPage = pd.nMinPage = 1;
    pd.nToPage = pd.nMaxPage = 9999;  // the pages are known once the paper is
    pd.nCopies = 1;
    if (!PrintDlg(&pd)) {
        // PrintDlg returns zero both for Cancel and for an error; the extended error is zero after
        // a plain Cancel, so that case stays silent.
        if (CommDlgExtendedError() != 0) ShowPrintFailure(view);
        return false;
    }
    bool printed = false;
    {
        WaitCursor wait;
        const PaperSize paper = PaperSizeOf(pd.hDC);
        // The pages are laid out for the chosen paper before printing, as the printer routine
        // takes the finished list.
        const std::vector<PrintedPage> pages = LayOutPages(view.score, paper, 0, -1);
        const std::string title = view.HasFileName()
                                      ? std::filesystem::path(view.fileName).filename().string()
                                      : view.titleText;
        // The dialog sets PD_PAGENUMS when the user picks a page range; otherwise both limits are
        // passed as 0.
        const bool range = pd.Flags & PD_PAGENUMS;
        printed = PrintScore(view.score, pd.hDC, pages, title, nullptr, range ? pd.nFromPage : 0,
                             range ? pd.nToPage : 0, pd.nCopies);
    }
    // Freed after success and failure alike.
    DeleteDC(pd.hDC);
    // Printing placed the items on paper: the screen places them again.
    view.score->laidOut = 0;
    view.Redraw();
    // Shown last: a message box lets the window repaint, and by then the paper layout must have
    // been marked stale.
    if (!printed) ShowPrintFailure(view);
    return printed;
}

void ShowPrintFailure(const StaffView& view) {
    ShowMessage(&view, "Sorry, I can't print the score.", "Error", MB_OK | MB_ICONEXCLAMATION);
}

void ShowLoadFailure(const WindowObject* owner) {
    ShowMessage(owner, "File failed to load", "bugger", MB_OK | MB_ICONEXCLAMATION);
}

void ShowNotationWarning(const WindowObject* owner, const std::string& warning) {
    // Callers pass their warning text without testing it first.
    if (!warning.empty())
        ShowMessage(owner, warning.c_str(), "Warning", MB_OK | MB_ICONINFORMATION);
}

// True means that the command was recognised, not that it succeeded; the results of the functions
// are dropped. After CMD_CLOSE the view may be gone, so the caller must not touch it without
// checking.
bool RunViewFileCommand(StaffView& view, WORD command) {
    switch (command) {
        case CMD_CLOSE:
            CloseView(view);
            return true;
        case CMD_SAVE:
            SaveView(view);
            return true;
        case CMD_SAVE_AS:
            SaveViewAs(view);
            return true;
        case CMD_PRINT:
            PrintView(view);
            return true;
        case CMD_SEQUENCE:
        case CMD_PLAY_MIDI:
            // Both commands share this call; the flag is true only for CMD_PLAY_MIDI.
            SendScoreToSequencer(view, command == CMD_PLAY_MIDI);
            return true;
        case CMD_EXPORT_MIDI:
            ExportViewMidi(view);
            return true;
        case CMD_EXPORT_MUSICXML:
            ExportViewMusicXml(view);
            return true;
        default:
            return false;
    }
}

}  // namespace vell::editor
