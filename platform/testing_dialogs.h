// Test hooks for what a user answers: message boxes, modal dialogs, file and font
// dialogs, and dropped files; each is recorded and answered from the test. Programs never
// include this.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/export.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"

namespace vell::testing {

// Called instead of showing a message box; its result is the box's answer.
using MessageBoxHook =
    std::function<int(HWND owner, const std::string& text, const std::string& caption, UINT flags)>;
// An empty hook restores the real box
VELL_PLATFORM_API void SetMessageBoxHook(MessageBoxHook hook);

struct MessageBoxCall {
    HWND owner;
    std::string text;
    std::string caption;
    UINT flags;
};
// From now on every box is recorded and answered by the next scripted answer; once the
// script is used up, by the box's default button. A MessageBoxHook, when set, answers first.
VELL_PLATFORM_API void ScriptMessageBoxes(std::vector<int> answers);
VELL_PLATFORM_API const std::vector<MessageBoxCall>& MessageBoxCalls();
VELL_PLATFORM_API void ResetMessageBoxes();  // real boxes again, record and script cleared

// File dialogs: the hook sees the request and answers a name (a relative one is taken
// from the initial directory) or nullopt for Cancel. The dialog's own checks still run
// (the file must exist, the save kind asks through MessageBox before replacing).
struct FileDialogCall {
    bool save;
    std::string title;
    std::vector<std::pair<std::string, std::string>> filters;  // description, pattern
    std::string initialDirectory;
    std::string initialName;
    DWORD flags;
};
using FileDialogHook = std::function<std::optional<std::string>(const FileDialogCall&)>;
VELL_PLATFORM_API void SetFileDialogHook(FileDialogHook hook);  // empty: the real dialog
VELL_PLATFORM_API const std::vector<FileDialogCall>& FileDialogCalls();

// Font dialog: the hook edits the font and answers whether one was chosen.
using FontDialogHook = std::function<bool(LOGFONT& font)>;
VELL_PLATFORM_API void SetFontDialogHook(FontDialogHook hook);

// Print dialog: the hook sees the request and answers what the user chose, or nullopt for
// Cancel. An empty printer is "Print to PDF" into `outputFile`; pages 0 mean all of them.
struct PrintDialogCall {
    DWORD flags;
    WORD fromPage, toPage, minPage, maxPage, copies;
    std::vector<std::string> printers;  // the print system's, "Print to PDF" not among them
};
struct PrintDialogAnswer {
    std::string printer;
    std::string outputFile;
    WORD fromPage = 0;
    WORD toPage = 0;
    WORD copies = 1;
    bool landscape = false;
};
using PrintDialogHook = std::function<std::optional<PrintDialogAnswer>(const PrintDialogCall&)>;
VELL_PLATFORM_API void SetPrintDialogHook(PrintDialogHook hook);  // empty: the real dialog
VELL_PLATFORM_API const std::vector<PrintDialogCall>& PrintDialogCalls();

// Where ShellExecute looks first for a program named without a path (normally the running
// program's own directory, so a test binary would find the real programs built beside it).
// Empty restores that.
VELL_PLATFORM_API void SetShellProgramDirectory(const std::string& directory);

// Called with the template id once a dialog has handled WM_INITDIALOG; the test sets
// control values and presses buttons from here, as a user would.
using DialogInitHook = std::function<void(HWND dialog, int templateId)>;
VELL_PLATFORM_API void SetDialogInitHook(DialogInitHook hook);
// What a user's click on a dialog item sends: a button toggles (auto check boxes) and
// notifies; a list or combo selects `index` and notifies (LBN_/CBN_SELCHANGE, and the
// double-click notification when `doubleClick`).
VELL_PLATFORM_API void ClickDlgItem(HWND dialog, int id);
VELL_PLATFORM_API void ChooseDlgListItem(HWND dialog, int id, int index, bool doubleClick = false);
// A user's action on a scroll bar (SB_CTL for a "SCROLLBAR" control, SB_HORZ / SB_VERT for
// a window's own): codes 0-3, 6 and 7; the message reaches the bar's parent or the window.
VELL_PLATFORM_API void ScrollBarAction(HWND window, int bar, UINT code);
// A key pressed in a dialog (VK_RETURN, VK_ESCAPE, VK_TAB, arrows, with Alt a mnemonic
// letter), through its keyboard interface.
VELL_PLATFORM_API void PressDlgKey(HWND dialog, UINT virtualKey, bool alt = false);

// Saves (platform/file_save.h) try these names, in order, for their temporary files
// before unpredictable ones, so that a test can plant something at every name a save
// will try.
VELL_PLATFORM_API void SetFileSaveTemporaryNames(std::vector<std::string> names);

// Drops files on `window` as a file manager would; answers the window that accepted
// them (the nearest accepting ancestor), or 0 when none did.
VELL_PLATFORM_API HWND DropFiles(HWND window, const std::vector<std::string>& files, POINT at);

}  // namespace vell::testing
