#include "editor/sequencer_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <regex>

#include "editor/editor_frame.h"
#include "editor/file_commands.h"
#include "editor/staff_view.h"
#include "notation/midi_export.h"
#include "platform/user.h"
#include "winlib/show_message.h"

namespace vell::editor {

using namespace vell::notation;
using namespace vell::winlib;

namespace {

constexpr const char* kTemporaryTitle = "Temporary File";

}  // namespace

std::string CreateTemporaryMidiFile(const std::string& directory) {
    return CreateNumberedFile(directory, "tmp", ".mid");
}

bool IsOwnTemporaryMidiFile(const std::string& path) {
    static const std::regex kName("tmp[0-9]{1,4}\\.mid");
    if (!std::regex_match(FinalComponent(path), kName)) return false;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    return S_ISREG(st.st_mode) && st.st_uid == getuid();
}

bool SendScoreToSequencer(StaffView& view, bool play) {
    const std::string path = CreateTemporaryMidiFile(SettingsOf(view).seqDir);
    if (path.empty()) {
        ShowMessage(&view, "Sorry, I can't open a temporary file.", "Error",
                    MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const bool exported = ExportScoreToMidi(view.score, path.c_str(), kTemporaryTitle);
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
