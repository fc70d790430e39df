// The sequencer program started as its entry point starts it, offscreen, in a scratch
// folder of its own with the capture device as its output, every message box answered.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "fuzz/quiet_message_boxes.h"
#include "platform/testing.h"
#include "sequencer/sequencer_app.h"

struct OffscreenSequencer {
    std::string dir;
    std::unique_ptr<vell::sequencer::SequencerApp> app;

    // `settings` are the "Seq Defaults" lines beside the devices.
    explicit OffscreenSequencer(const std::string& settings = "") {
        char pattern[] = "/tmp/fuzz-sequencer-XXXXXX";
        dir = mkdtemp(pattern);
        std::filesystem::create_directories(dir + "/home");
        std::filesystem::create_directories(dir + "/run");
        std::filesystem::permissions(dir + "/run", std::filesystem::perms::owner_all);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("VELLUMTIDE_HOME", (dir + "/home").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
        setenv("VELLUMTIDE_MIDI_CAPTURE", "/dev/null", 1);
        setenv("VELLUMTIDE_MIDI_API", "none", 1);
        std::ofstream(dir + "/home/VELL.INI") << "[Seq Defaults]\nOutputDevice=0\nInputDevice=0\n"
                                              << settings;
        QuietMessageBoxes();
        app = std::make_unique<vell::sequencer::SequencerApp>(GetModuleHandle(nullptr), 0, "",
                                                              SW_SHOW);
        app->InitInstance();
        app->InitMainWindow();
        vell::testing::RunUntilIdle();
    }
};
