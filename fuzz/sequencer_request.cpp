// A "Sequence" or "Play" request comes from another program with any bytes. The sequencer
// queues it, asks its questions (answered here by their default buttons), opens what the
// path names if it can, and deletes nothing but a request file in the shared directory.
// The first byte chooses the request; the rest is the poke's data.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "fuzz/quiet_message_boxes.h"
#include "platform/testing.h"
#include "sequencer/current_piece.h"
#include "sequencer/sequencer_app.h"
#include "sequencer/sequencer_frame.h"

namespace {

using namespace vell::sequencer;

struct Program {
    std::string dir;
    std::string keep;  // a file no request may delete
    std::unique_ptr<SequencerApp> app;

    Program() {
        char pattern[] = "/tmp/fuzz-sequencer-request-XXXXXX";
        dir = mkdtemp(pattern);
        std::filesystem::create_directories(dir + "/home");
        std::filesystem::create_directories(dir + "/run");
        std::filesystem::permissions(dir + "/run", std::filesystem::perms::owner_all);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("VELLUMTIDE_HOME", (dir + "/home").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
        setenv("VELLUMTIDE_MIDI_CAPTURE", (dir + "/capture.txt").c_str(), 1);
        setenv("VELLUMTIDE_MIDI_API", "none", 1);
        // Requests may delete files of their kind in this directory only.
        std::ofstream(dir + "/home/VELL.INI") << "[Common Defaults]\nSeqDir=" << dir << "/seq\n";
        std::filesystem::create_directories(dir + "/seq");
        keep = dir + "/keep.txt";
        std::ofstream(keep) << "keep";
        QuietMessageBoxes();
        vell::testing::SetFileDialogHook(
            [](const vell::testing::FileDialogCall&) { return std::optional<std::string>(); });
        app = std::make_unique<SequencerApp>(GetModuleHandle(nullptr), 0, "", SW_SHOW);
        app->InitInstance();
        app->InitMainWindow();
        vell::testing::RunUntilIdle();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Program program;
    if (size == 0 || !program.app->frame) return 0;
    RequestService service(nullptr, data[0] & 1 ? "Play" : "Sequence", program.app->frame,
                           (data[0] & 1) != 0);
    service.HandleRequest(reinterpret_cast<const char*>(data + 1), static_cast<DWORD>(size - 1));
    vell::testing::RunUntilIdle();
    program.app->frame->StopPlaying();
    vell::testing::RunUntilIdle();
    if (!std::filesystem::exists(program.keep)) std::abort();
    return 0;
}
