// A smoke run on a real X server: a frame with a menu and an MDI child, painted, then
// read back through the backing image. The test starts and stops its own Xvfb and runs
// the windows in a child process, so the X connection never outlives its server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/platform/test_window.h"

using namespace test_window;

namespace {

std::string FindProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = dirs.find(':', start);
        const std::string dir =
            dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string full = dir + "/" + name;
        if (!dir.empty() && access(full.c_str(), X_OK) == 0) return full;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

struct Xvfb {
    pid_t pid = -1;
    std::string display;
    // Xvfb picks a free display and writes its number to the pipe we give it.
    bool Start(const std::string& program) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) dup2(devnull, 2);
            execl(program.c_str(), program.c_str(), "-displayfd", fd.c_str(), "-screen", "0",
                  "1024x768x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        pollfd p{fds[0], POLLIN, 0};
        std::string number;
        while (poll(&p, 1, 10000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) return false;
        display = ":" + number;
        return true;
    }
    ~Xvfb() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

LRESULT PaintRedProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        HBRUSH red = CreateSolidBrush(RGB(220, 20, 30));
        RECT r{10, 10, 60, 40};
        FillRect(dc, &r, red);
        DeleteObject(red);
        EndPaint(w, &ps);
        return 0;
    }
    return DefMDIChildProc(w, m, wp, lp);
}

HWND g_client = 0;
LRESULT SmokeFrameProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_CREATE) {
        CLIENTCREATESTRUCT ccs{GetSubMenu(GetMenu(w), 0), MDI_FIRST_CHILD_ID};
        g_client = CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, w,
                                static_cast<HMENU>(1), GetModuleHandle(nullptr), &ccs);
        return 0;
    }
    return DefFrameProc(w, g_client, m, wp, lp);
}

// Runs in the child process; answers what went wrong, or nothing.
std::string Scenario(const char* pngPath) {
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
    const std::string png = "/tmp/vell-xvfb-smoke-" + std::to_string(getpid()) + ".png";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        setenv("DISPLAY", server.display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        const std::string error = Scenario(png.c_str());
        (void)!write(fds[1], error.data(), error.size());
        _exit(error.empty() ? 0 : 1);
    }
    close(fds[1]);
    std::string error;
    pollfd p{fds[0], POLLIN, 0};
    char buffer[256];
    while (poll(&p, 1, 30000) > 0) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        error.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 200 && (done = waitpid(child, &status, WNOHANG)) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the windows did not finish in time";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(access(png.c_str(), R_OK), 0) << "screenshot at " << png;
    std::remove(png.c_str());
}

}  // namespace
