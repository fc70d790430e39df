// The sequencer program: its settings and shared resources, start-up, the message loop
// and shut-down.
#pragma once

#include <array>
#include <string>

#include "platform/gdi.h"
#include "sequencer/sequencer_settings.h"
#include "winlib/application.h"

namespace vell::sequencer {

class SequencerFrame;

constexpr const char* SEQUENCER_APP_NAME = "Vellumtide Sequencer 0.0";

class SequencerApp : public winlib::Application {
public:
    SequencerApp(HINSTANCE instance, HINSTANCE previous, LPCSTR commandLine, int showCommand);
    ~SequencerApp();

    int Run() override;
    void InitInstance() override;
    void InitMainWindow() override;
    // What follows the message loop: the frame goes, the settings are written, the fonts
    // freed. Runs once.
    void ShutDown();

    // The two list fonts made again from their descriptions.
    void RemakeTrackListFont();
    void RemakeEventListFont();

    SequencerSettings settings;
    std::string startDirectory;
    HFONT trackListFont = 0;
    HFONT eventListFont = 0;
    HFONT smallFont = 0;
    std::array<COLORREF, 16> colourRamp{};
    std::string autoLoadFile;  // empty when the command line names none
    HCURSOR waitCursor = 0;
    HCURSOR arrowCursor = 0;
    UINT autoLoadMessage = 0;
    UINT serverInitMessage = 0;
    UINT finishedMessage = 0;
    UINT timeIndicationMessage = 0;
    SequencerFrame* frame = nullptr;

private:
    void FreeFonts();
    bool shutDown_ = false;
};

// The running program's application, or null.
SequencerApp* TheSequencerApp();

}  // namespace vell::sequencer
