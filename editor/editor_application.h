// The editor program: settings, start-up, the message loop and shut-down.
#pragma once

#include <string>

#include "editor/editor_frame.h"
#include "editor/settings.h"
#include "score_drawing/gdi_drawing.h"
#include "winlib/application.h"

namespace vell::editor {

class EditorApplication : public winlib::Application {
public:
    EditorApplication(HINSTANCE instance, HINSTANCE previous, LPCSTR commandLine, int showCommand);
    ~EditorApplication();

    int Run() override;
    void InitInstance() override;
    void InitMainWindow() override;
    // What follows the message loop: settings written, fonts and pictures freed.
    void ShutDown();

    EditorSettings settings;
    std::string autoLoadName;
    HFONT fonts[score_drawing::NOTATION_FONT_COUNT] = {};
    HCURSOR waitCursor = 0;
    HCURSOR arrowCursor = 0;
    UINT autoLoadMessage = 0;
    UINT initDdeMessage = 0;
    EditorFrame* frame = nullptr;

private:
    bool shutDown_ = false;
};

}  // namespace vell::editor
