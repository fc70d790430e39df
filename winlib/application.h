// The program object: start-up sequence and message loop.
#pragma once

#include "platform/kernel.h"
#include "platform/user.h"

namespace vell::winlib {

class Window;
class WindowObject;
class MdiFrame;

class Application {
public:
    Application(HINSTANCE instance, HINSTANCE previous, LPCSTR commandLine, int showCommand,
                LPCSTR name);
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    // Not virtual: one object per program, owned by its entry point.
    ~Application();

    // Slots 0-4, in this order. Run answers the quit message's code.
    virtual int Run();
    virtual void InitApplication();
    virtual void InitMainWindow();
    virtual void InitInstance() = 0;
    virtual int MessageLoop();

    // A window object that ends tells the application, so no pointer outlives it.
    void Forget(const WindowObject* window);

    HINSTANCE instance = 0;
    HINSTANCE previousInstance = 0;
    LPCSTR commandLine = nullptr;
    int showCommand = 5;
    char* name = nullptr;
    LPCSTR iconResource = nullptr;
    Window* mainWindow = nullptr;
    WORD mainMenu = 0;
    MdiFrame* mdiFrame = nullptr;
};

// The library's single application, or null before one is built.
Application* TheApplication();

}  // namespace vell::winlib
