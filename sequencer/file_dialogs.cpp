/*
 * Runs the common file dialog and returns the chosen name as a string.
 */
#include "sequencer/file_dialogs.h"

#include "winlib/common_dialogs.h"

namespace vell::sequencer {

using namespace vell::winlib;

// Label and pattern alternate, each ended by a zero; the literal's own terminator supplies the
// second zero that closes the list.
const char MIDI_FILTER[] =
    "MIDI Files (*.mid)\0*.mid\0Backup Files (*.bak)\0*.bak\0All Files (*.*)\0*.*\0";
const char CSOUND_FILTER[] = "CSound Score Files (*.sco)\0*.sco\0All Files (*.*)\0*.*\0";

std::string AskFileName(WindowObject* owner, bool save, const char* filter,
                        const std::string& initial) {
    // The dialog hands back the whole name however long, never a cut one.
    std::string chosen;
    // The dialog needs a writable buffer, so it gets a copy, sized with its terminator.
    std::string start = initial;
    FileDialog dialog(owner, save ? FileDialog::Save : FileDialog::Open, start.data(),
                      static_cast<int>(start.size() + 1));
    dialog.record.lpstrFilter = filter;
    dialog.record.lpstrFileTitle = nullptr;
    dialog.record.nMaxFileTitle = 0;
    dialog.record.lpstrFileResult = &chosen;
    return dialog.Run() ? chosen : std::string();
}

}  // namespace vell::sequencer
