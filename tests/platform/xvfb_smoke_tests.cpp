// A smoke run on a real X server: a frame with a menu and an MDI child, painted, then
// read back through the backing image. The test starts and stops its own Xvfb and runs
// the windows in a child process, so the X connection never outlives its server. Under a
// window manager (openbox), a frame at the top of the screen keeps its title bar on it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/platform/test_window.h"
#include "tests/platform/xvfb_child.h"

using namespace test_window;
using namespace xvfb_child;

namespace {

// Fills one red block and leaves the rest of the window to the background, so Scenario can probe a
// pixel of each kind: 20,20 lies in the block, 2,2 outside it. Messages other than WM_PAINT must
// reach DefMDIChildProc, which does the MDI side of an MDI child's work.
LRESULT PaintRedProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        HBRUSH red = CreateSolidBrush(RGB(220, 20, 30));
        // Right and bottom are exclusive: the block covers x 10 to 59 and y 10 to 39, hence the
        // minimum picture size of 60 by 40 in Scenario.
        RECT r{10, 10, 60, 40};
        FillRect(dc, &r, red);
        DeleteObject(red);
        EndPaint(w, &ps);
        return 0;
    }
    return DefMDIChildProc(w, m, wp, lp);
}

// Set while the frame handles WM_CREATE, so it is already valid when CreateWindow returns to
// Scenario; messages that come earlier pass 0 to DefFrameProc.
HWND g_client = 0;
LRESULT SmokeFrameProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_CREATE) {
        // The first popup of the menu bar becomes the window menu, where MDI lists its children,
        // so the menu has to be attached to the frame before WM_CREATE arrives.
        CLIENTCREATESTRUCT ccs{GetSubMenu(GetMenu(w), 0), MDI_FIRST_CHILD_ID};
        // The zero size is enough here: DefFrameProc fits the MDI client to the frame on WM_SIZE,
        // which is why the frame procedure passes that message on.
        g_client = CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, w,
                                static_cast<HMENU>(1), GetModuleHandle(nullptr), &ccs);
        return 0;
    }
    return DefFrameProc(w, g_client, m, wp, lp);
}

// Runs in the child process; answers what went wrong, or nothing.
std::string Scenario(const char* pngPath) {
    // Two MF_END entries are needed: the first closes the popup, the second the bar itself.
    static const MenuTemplateItem menu[] = {
        {MF_POPUP, 0, "&Window"},
        {MF_STRING, 1001, "&Cascade"},
        {MF_END, 0, nullptr},
        {MF_END, 0, nullptr},
    };
    RegisterRecordingClass("SmokeFrame", SmokeFrameProc);
    RegisterRecordingClass("SmokeView", PaintRedProc);
    const HWND frame =
        CreateWindow("SmokeFrame", "Smoke", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 400, 0,
                     LoadMenuIndirect(menu), GetModuleHandle(nullptr), nullptr);
    if (!frame || !g_client) return "frame not created";
    MDICREATESTRUCT mc{"SmokeView", "view", GetModuleHandle(nullptr), 0, 0, 200, 150, 0, 0};
    const HWND view =
        static_cast<HWND>(SendMessage(g_client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mc)));
    if (!view) return "MDI child not created";
    // Events from the X server arrive in their own time, so a single idle queue does not prove
    // that the windows are mapped and painted; the loop keeps pumping for half a second.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500))
        vell::testing::RunUntilIdle();
    if (vell::testing::MenuBarText(frame) != "&Window")
        return "menu bar: " + vell::testing::MenuBarText(frame);
    if (!IsWindowVisible(view)) return "child not visible";
    const vell::testing::Picture p = vell::testing::ReadWindowPicture(view);
    if (p.width < 60 || p.height < 40) return "backing image too small";
    if (p.At(20, 20) != RGB(220, 20, 30)) return "painted pixel wrong";
    if (p.At(2, 2) != GetSysColor(COLOR_WINDOW)) return "background pixel wrong";
    if (!vell::testing::SaveWindowPicture(view, pngPath)) return "screenshot not written";
    // top-level windows sit where asked: an owned palette beside the frame
    RECT f, p2;
    // The palette's place is derived from the frame's real right edge: a frame from 0 to 500 puts
    // the palette at 508, and its width of 104 ends at 612, inside the 1024 pixel screen.
    GetWindowRect(frame, &f);
    const HWND palette =
        CreateWindow("SmokeView", "palette", WS_OVERLAPPEDWINDOW | WS_VISIBLE, f.right + 8, 0, 104,
                     300, frame, 0, GetModuleHandle(nullptr), nullptr);
    const auto placed = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - placed < std::chrono::milliseconds(300))
        vell::testing::RunUntilIdle();
    if (!palette) return "palette not created";
    GetWindowRect(palette, &p2);
    if (f.left != 0 || f.top != 0) return "frame not at 0, 0";
    if (p2.left != f.right + 8 || p2.top != 0) {
        return "palette at " + std::to_string(p2.left) + "," + std::to_string(p2.top) + ", asked " +
               std::to_string(f.right + 8) + ",0";
    }
    DestroyWindow(frame);
    return {};
}

TEST(XvfbSmoke, AFrameWithAMenuAndAnMdiChildPaintsOnARealXServer) {
    const std::string program = FindProgram("Xvfb");
    if (program.empty()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    Xvfb server;
    ASSERT_TRUE(server.Start(program)) << "Xvfb did not start";
    // The name is built before the fork, so the child writes and the parent checks the same file;
    // the process id keeps parallel runs apart.
    const std::string png = "/tmp/vell-xvfb-smoke-" + std::to_string(getpid()) + ".png";
    // Declared after the server, so it is destroyed first: a child still running is killed before
    // Xvfb stops.
    Child child(server.display, [&png](int) { return Scenario(png.c_str()); });
    ASSERT_TRUE(child.Started());
    std::string error;
    // Finish fills the text only once the child has been reaped. After a timeout it stays empty,
    // and only the false result shows the failure.
    EXPECT_TRUE(child.Finish(&error, 30000)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(access(png.c_str(), R_OK), 0) << "screenshot at " << png;
    std::remove(png.c_str());
}

}  // namespace

namespace {

// Under a window manager, a frame asked for at the top of the screen has its title bar
// there, and its client area below it: the position is the outer corner's.
std::string PlacedScenario() {
    RegisterRecordingClass("PlacedFrame");
    const HWND frame = CreateWindow("PlacedFrame", "Placed", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    400, 300, 0, 0, GetModuleHandle(nullptr), nullptr);
    if (!frame) return "frame not created";
    POINT client{0, 0};
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        vell::testing::RunUntilIdle();
        // ClientToScreen adds the window's offset to the point it is given, so the point must
        // start from 0,0 in each round.
        client = {0, 0};
        ClientToScreen(frame, &client);
        RECT outer;
        GetWindowRect(frame, &outer);
        // The window manager adds its title bar some time after the window appears; until then the
        // client area may still sit at 0. The loop ends as soon as both conditions hold, or after
        // ten seconds.
        if (client.y > 0 && outer.top >= 0) break;
    }
    RECT outer;
    GetWindowRect(frame, &outer);
    DestroyWindow(frame);
    // With a title bar 20 pixels high, top 0 and client 20 pass, while top -20 and client 0 fail.
    if (outer.top < 0 || client.y <= outer.top)
        return "the frame's top is at " + std::to_string(outer.top) + " and its client at " +
               std::to_string(client.y) + ": the title bar is off the screen";
    return {};
}

TEST(XvfbWindowManager, AFrameAtTheTopOfTheScreenShowsItsTitleBar) {
    const std::string program = FindProgram("Xvfb");
    if (program.empty()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    const std::string manager = FindProgram("openbox");
    if (manager.empty()) GTEST_SKIP() << "openbox is not installed (Debian package openbox)";
    Xvfb server;
    ASSERT_TRUE(server.Start(program)) << "Xvfb did not start";
    // Openbox runs its start-up command once it manages the screen.
    const std::string ready = "/tmp/vell-xvfb-wm-" + std::to_string(getpid());
    const std::string touch = "touch " + ready;
    // A file left by an earlier process with the same id would look like a window manager that is
    // ready.
    std::remove(ready.c_str());
    const pid_t wm = fork();
    ASSERT_GE(wm, 0);
    if (wm == 0) {
        setenv("DISPLAY", server.display.c_str(), 1);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        execl(manager.c_str(), manager.c_str(), "--startup", touch.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    bool managed = false;
    // At most 400 waits of 50 ms, about 20 seconds; the assignment in the condition keeps the last
    // answer.
    for (int i = 0; i < 400 && !(managed = access(ready.c_str(), F_OK) == 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::remove(ready.c_str());
    std::string error;
    // The child lives in this block so that it is gone before the window manager is stopped. Its
    // checks are EXPECTs because a failed ASSERT would return past the kill and waitpid below.
    if (managed) {
        Child child(server.display, [](int) { return PlacedScenario(); });
        EXPECT_TRUE(child.Started());
        EXPECT_TRUE(child.Finish(&error, 30000)) << error;
    }
    kill(wm, SIGTERM);
    waitpid(wm, nullptr, 0);
    ASSERT_TRUE(managed) << "openbox did not start";
    EXPECT_EQ(error, "");
}

}  // namespace
