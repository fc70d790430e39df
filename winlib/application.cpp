#include "winlib/application.h"

#include "winlib/window_object.h"

namespace vell::winlib {

namespace {

Application* theApplication = nullptr;

}  // namespace

Application* TheApplication() {
    return theApplication;
}

Application::Application(HINSTANCE inst, HINSTANCE previous, LPCSTR line, int show, LPCSTR text)
    : instance(inst),
      previousInstance(previous),
      commandLine(line),
      showCommand(show),
      name(CopyTitle(text)) {
    theApplication = this;
}

Application::~Application() {
    // The main window deletes itself when its window goes; only a window object that
    // never got (or already lost) its window is deleted here, so nothing is deleted twice.
    if (mainWindow && mainWindow->handle && IsWindow(mainWindow->handle))
        DestroyWindow(mainWindow->handle);
    if (mainWindow) {
        Window* orphan = mainWindow;
        mainWindow = nullptr;
        delete orphan;
    }
    delete[] name;
    if (theApplication == this) theApplication = nullptr;
}

void Application::Forget(const WindowObject* window) {
    if (mainWindow && static_cast<const WindowObject*>(mainWindow) == window) mainWindow = nullptr;
    if (mdiFrame && static_cast<const WindowObject*>(mdiFrame) == window) mdiFrame = nullptr;
}

int Application::Run() {
    if (!previousInstance) InitApplication();
    InitInstance();
    InitMainWindow();
    ShowWindow(mainWindow ? mainWindow->handle : 0, showCommand);
    return MessageLoop();
}

void Application::InitApplication() {}

void Application::InitMainWindow() {
    mainWindow = new Window(nullptr, name, mainMenu ? MAKEINTRESOURCE(mainMenu) : nullptr);
    if (iconResource) mainWindow->SetIcon(iconResource);
    mainWindow->Create();
}

int Application::MessageLoop() {
    MSG msg{};
    for (;;) {
        // The platform waits briefly inside PeekMessage when nothing is queued, so this
        // poll does not spin a core.
        if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) continue;
        if (mdiFrame && mdiFrame->TranslateSysAccel(&msg)) continue;
        if (mainWindow && mainWindow->accelerators &&
            TranslateAccelerator(mainWindow->handle, mainWindow->accelerators, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        if (msg.message == WM_QUIT) return static_cast<int>(msg.wParam);
    }
}

}  // namespace vell::winlib
