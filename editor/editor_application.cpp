/*
 * Brings the editor up and takes it down again: settings, frame, notation fonts and bitmaps are
 * set up before the window is created. ShutDown undoes this once, whether reached from Run or from
 * the destructor.
 */
#include "editor/editor_application.h"

#include "editor/resources/editor_resources.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "score_drawing/notation_bitmaps.h"

namespace vell::editor {

using namespace vell::score_drawing;
using namespace vell::winlib;

EditorApplication::EditorApplication(HINSTANCE inst, HINSTANCE previous, LPCSTR line, int show)
    : Application(inst, previous, line, show, EDITOR_TITLE) {
    RegisterEditorResources();
    // Windows gives the same message number to every program registering the same text, so
    // changing the text breaks the match.
    autoLoadMessage = RegisterWindowMessage("Vellumtide Auto Load File");
    initDdeMessage = RegisterWindowMessage("Vellumtide Init DDE");
}

EditorApplication::~EditorApplication() {
    ShutDown();
}

void EditorApplication::InitInstance() {
    // The entry point hands over the first argument whole, so a name with spaces survives.
    autoLoadName = commandLine ? commandLine : "";
}

void EditorApplication::InitMainWindow() {
    settings = ReadEditorSettings();
    // The frame keeps working with the address of settings, so they are read first.
    frame = new EditorFrame(&settings, autoLoadName);
    mainWindow = frame;
    CreateNotationFonts(fonts);
    InstallNotationFonts(fonts);
    LoadNotationBitmaps();
    frame->Create();
    waitCursor = LoadCursor(0, IDC_WAIT);
    arrowCursor = LoadCursor(0, IDC_ARROW);
}

int EditorApplication::Run() {
    const int code = Application::Run();
    ShutDown();
    return code;
}

void EditorApplication::ShutDown() {
    if (shutDown_) return;
    shutDown_ = true;
    // Written while the frame still exists, before its window is destroyed.
    if (settings.saveSettings) WriteEditorSettings(settings);
    // The frame's window goes first, and with it the views, palette, toolbar and viewer.
    if (mainWindow && mainWindow->handle && IsWindow(mainWindow->handle))
        DestroyWindow(mainWindow->handle);
    frame = nullptr;
    // The drawing code lets go of the fonts before their handles are deleted.
    InstallNotationFonts(nullptr);
    for (HFONT& font : fonts) {
        if (font) DeleteObject(font);
        font = 0;
    }
    FreeNotationBitmaps();
}

}  // namespace vell::editor
