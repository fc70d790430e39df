// The sequencer program as the benchmarks run it: offscreen, in a scratch folder of its own,
// with no MIDI devices, every message box answered at once.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/testing.h"
#include "sequencer/sequencer_app.h"
#include "sequencer/sequencer_frame.h"

namespace bench {

// The four bytes of a big-endian 32-bit number, as MIDI file chunks carry their lengths.
inline std::string Be32(unsigned v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

struct OffscreenSequencer {
    std::string dir;
    std::unique_ptr<vell::sequencer::SequencerApp> app;
    vell::sequencer::SequencerFrame* frame = nullptr;

    // Makes the folder, named after `name`; the program starts with Start, once the caller
    // has put its files there.
    explicit OffscreenSequencer(const std::string& name) {
        std::string pattern = "/tmp/bench-" + name + "-XXXXXX";
        dir = mkdtemp(pattern.data());
        std::filesystem::create_directories(dir + "/home");
        std::filesystem::create_directories(dir + "/run");
        std::filesystem::permissions(dir + "/run", std::filesystem::perms::owner_all);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("VELLUMTIDE_HOME", (dir + "/home").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
        setenv("VELLUMTIDE_MIDI_CAPTURE", "/dev/null", 1);
        setenv("VELLUMTIDE_MIDI_API", "none", 1);
        std::filesystem::current_path(dir);
        vell::testing::ScriptMessageBoxes({});
    }
    // Settings that play into the capture device and record from the first input, with
    // `lines` beside them.
    void UseTheFirstDevices(const std::string& lines = "") {
        std::ofstream(dir + "/home/VELL.INI") << "[Seq Defaults]\n"
                                              << lines << "OutputDevice=0\nInputDevice=0\n";
    }
    ~OffscreenSequencer() {
        if (app) {
            app->ShutDown();
            app.reset();
        }
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void Start() {
        app = std::make_unique<vell::sequencer::SequencerApp>(GetModuleHandle(nullptr), 0, "",
                                                              SW_SHOW);
        app->InitInstance();
        app->InitMainWindow();
        frame = app->frame;
        vell::testing::RunUntilIdle();
    }
};

}  // namespace bench
