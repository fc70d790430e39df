/*
 * Exports a view's score to a temporary MIDI file and passes the file's path to the sequencer over
 * the frame's link. Until the request is made this side owns the file, so the failure exits after
 * its creation delete it; afterwards it is left in place for the receiver.
 */
#include "editor/sequencer_link.h"

#include <cstdio>

#include "editor/editor_frame.h"
#include "editor/file_commands.h"
#include "editor/staff_view.h"
#include "link/request_file.h"
#include "notation/midi_export.h"
#include "platform/user.h"
#include "winlib/window_object.h"

namespace vell::editor {

using namespace vell::notation;
using namespace vell::winlib;

namespace {

constexpr const char* kTemporaryTitle = "Temporary File";

}  // namespace

bool SendScoreToSequencer(StaffView& view, bool play) {
    const std::string path = vell::link::CreateRequestFile(SettingsOf(view).seqDir);
    if (path.empty()) {
        ShowMessage(&view, "Sorry, I can't open a temporary file.", "Error",
                    MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const bool exported = ExportScoreToMidi(view.score, path.c_str(), kTemporaryTitle);
    // Runs before the result is tested, so the view is redrawn after a failed export too.
    view.Redraw();
    if (!exported) {
        std::remove(path.c_str());
        ShowMessage(&view, ExportMidiFailureMessage().c_str(), "Error", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    auto* frame = dynamic_cast<EditorFrame*>(view.parent);
    if (!frame || !frame->client) {
        std::remove(path.c_str());
        ShowMessage(&view, "The sequencer link is not running.", "Error",
                    MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    frame->client->Request(play ? "Play" : "Sequence", path.c_str(),
                           static_cast<DWORD>(path.size() + 1));
    return true;
}

}  // namespace vell::editor
