// Starting programs without a shell, and files dropped on windows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/shell.h"
#include "platform/testing.h"
#include "platform/user.h"

namespace fs = std::filesystem;

namespace {

// Starts small planted shell scripts through ShellExecute, and drops file names on windows to see
// who receives them. The fixture puts its own bin directory at the front of PATH and points the
// program directory at its own, so planted programs are found before installed ones. A started
// script writes started.txt into its working directory, and the test polls for that file, since
// the script runs as a separate process. The drop test does without the fixture: DropFiles queues
// a message, Pump dispatches it, DropProc records it in drops, and the test then queries the
// handle.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "dlg-shell-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        // The scripts print $PWD and the tests compare it as text, so symbolic links in the
        // temporary path are resolved here.
        dir = fs::canonical(templ);
        fs::create_directories(dir / "bin");
        fs::create_directories(dir / "work");
        const char* path = std::getenv("PATH");
        // Copied before setenv, which may invalidate the pointer from getenv. An unset PATH is
        // restored as an empty one.
        savedPath = path ? path : "";
        setenv("PATH", ((dir / "bin").string() + ":" + savedPath).c_str(), 1);
        // Not the test binary's own directory, where the real programs may have been built.
        fs::create_directories(dir / "own");
        vell::testing::SetShellProgramDirectory((dir / "own").string());
    }
    void TearDown() override {
        vell::testing::SetShellProgramDirectory("");
        setenv("PATH", savedPath.c_str(), 1);
        fs::remove_all(dir);
    }
    // A program that writes its working directory and arguments where it was started.
    fs::path Script(const std::string& name) {
        const fs::path p = dir / "bin" / name;
        // The temporary stream closes at the end of this statement, so the script is complete
        // before it runs; a file still open for writing cannot be executed on Linux. Started in /w
        // with the one argument "a b", it writes "/w|1|a b".
        std::ofstream(p) << "#!/bin/sh\nprintf '%s|%s|%s' \"$PWD\" \"$#\" \"$1\" > started.txt\n";
        fs::permissions(p, fs::perms::owner_all);
        return p;
    }
    // Waits up to 5 seconds for the file to exist, then about 1 second for text in it, because the
    // shell's redirection creates the file before printf fills it. A timeout gives an empty
    // string, so the caller's comparison fails instead of hanging.
    static std::string WaitForFile(const fs::path& p) {
        for (int i = 0; i < 500 && !fs::exists(p); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (int i = 0; i < 100; ++i) {
            std::ifstream in(p);
            std::stringstream s;
            s << in.rdbuf();
            if (!s.str().empty()) return s.str();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::string();
    }
    fs::path dir;
    std::string savedPath;
};

TEST_F(ShellTest, StartsAProgramInItsWorkingDirectoryWithParametersAsOneArgument) {
    const fs::path program = Script("vellseq");
    const std::string work = (dir / "work").string();
    const HINSTANCE result =
        ShellExecute(0, "open", program.c_str(), "a b; rm -rf x", work.c_str(), SW_SHOWNORMAL);
    EXPECT_GT(result, 32u);
    // A count of 1 with the semicolon intact shows that no shell split or ran the parameters.
    EXPECT_EQ(WaitForFile(dir / "work" / "started.txt"), work + "|1|a b; rm -rf x");
}

TEST_F(ShellTest, OldDesktopNamesFindTheInstalledProgram) {
    Script("velledit");
    const std::string work = (dir / "work").string();
    for (const char* name : {"VELLEDIT.EXE", "C:\\VELLUMTIDE\\VELLEDIT\\VELLEDIT.EXE"}) {
        // Without this, WaitForFile would return the previous round's text at once.
        fs::remove(dir / "work" / "started.txt");
        EXPECT_EQ(ShellExecute(0, "open", name, "", work.c_str(), SW_SHOWNORMAL), SE_STARTED)
            << name;
        // Empty parameters mean no argument at all, not one empty argument.
        EXPECT_EQ(WaitForFile(dir / "work" / "started.txt"), work + "|0|") << name;
    }
    // The program installed beside the running one comes before the search path.
    const fs::path sibling = dir / "own" / "velledit";
    // The script in bin is still there, so the different text tells which of the two ran.
    std::ofstream(sibling) << "#!/bin/sh\nprintf 'sibling' > started.txt\n";
    fs::permissions(sibling, fs::perms::owner_all);
    fs::remove(dir / "work" / "started.txt");
    EXPECT_EQ(ShellExecute(0, "open", "VELLEDIT.EXE", "", work.c_str(), SW_SHOWNORMAL), SE_STARTED);
    EXPECT_EQ(WaitForFile(dir / "work" / "started.txt"), "sibling");
}

TEST_F(ShellTest, EachFailureHasItsCodeAndNoneIs32) {
    std::ofstream(dir / "bin" / "plain") << "#!/bin/sh\n";  // not executable
    // This one may be executed, so only its contents can make the start fail.
    std::ofstream(dir / "bin" / "junk") << "\x7f\x01garbage";
    fs::permissions(dir / "bin" / "junk", fs::perms::owner_all);
    Script("good");
    // An empty directory is passed to ShellExecute as null. A missing file in an existing
    // directory expects SE_ERR_FNF, while a missing directory, the program's or the working one,
    // expects SE_ERR_PNF.
    struct Case {
        std::string file;
        std::string directory;
        const char* verb;
        UINT expected;
    } cases[] = {
        {"no-such-program-anywhere", "", "open", SE_ERR_FNF},
        {(dir / "bin" / "missing").string(), "", "open", SE_ERR_FNF},
        {(dir / "nodir" / "prog").string(), "", "open", SE_ERR_PNF},
        {(dir / "bin" / "plain").string(), "", "open", SE_ERR_BADFORMAT},
        {(dir / "bin" / "junk").string(), "", "open", SE_ERR_BADFORMAT},
        {(dir / "bin").string() + "/", "", "open", SE_ERR_BADFORMAT},
        {"good", (dir / "no-such-work").string(), "open", SE_ERR_PNF},
        {"good", "", "print", SE_ERR_NOASSOC},
        {"", "", "open", SE_ERR_FNF},
    };
    for (const Case& c : cases) {
        const HINSTANCE result = ShellExecute(
            0, c.verb, c.file.c_str(), "", c.directory.empty() ? nullptr : c.directory.c_str(), 1);
        EXPECT_EQ(result, c.expected) << c.file;
        EXPECT_NE(result, 32u);
    }
}

std::vector<std::pair<HWND, WPARAM>> drops;
// Leaves the handle unfinished, so that the test can still query it after the message has been
// handled.
LRESULT DropProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DROPFILES) {
        drops.emplace_back(window, wParam);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

void Pump() {
    MSG msg;
    for (int i = 0; i < 5; ++i)
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

TEST(DropFiles, ReachTheNearestAcceptingAncestorWithAHandleThatDoesNotCutNames) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DropProc;
    wc.lpszClassName = "DlgDropTest";
    RegisterClass(&wc);
    const HWND frame =
        CreateWindow("DlgDropTest", "Frame", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, 0, 0, 0, nullptr);
    // Does not accept files itself, so a drop on it has to climb to the frame.
    const HWND child = CreateWindow("DlgDropTest", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 100,
                                    frame, 1, 0, nullptr);
    ASSERT_TRUE(frame && child);
    EXPECT_EQ(vell::testing::DropFiles(child, {"/tmp/a.vlm"}, POINT{1, 1}), 0u)
        << "nobody accepts yet";

    DragAcceptFiles(frame, TRUE);
    // 5 + 300 + 4 = 309 characters, more than the 256-byte buffer below can hold.
    const std::string longName = "/tmp/" + std::string(300, 'n') + ".mid";
    EXPECT_EQ(vell::testing::DropFiles(child, {"/tmp/a.vlm", longName}, POINT{5, 6}), frame);
    drops.clear();
    Pump();
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].first, frame);
    const HDROP drop = static_cast<HDROP>(drops[0].second);
    EXPECT_EQ(DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0), 2u);
    EXPECT_EQ(DragQueryFile(drop, 0xFFFF, nullptr, 0), 2u);
    char buffer[256];
    EXPECT_EQ(DragQueryFile(drop, 0, buffer, sizeof buffer), 10u);
    EXPECT_STREQ(buffer, "/tmp/a.vlm");
    // A null buffer asks for the length, which leaves out the terminator; a caller must allocate
    // one more.
    EXPECT_EQ(DragQueryFile(drop, 1, nullptr, 0), longName.size());
    EXPECT_EQ(DragQueryFile(drop, 1, buffer, sizeof buffer), 0u) << "too long for 256: not cut";
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(DragQueryFilePath(drop, 1), longName);
    POINT at{};
    ASSERT_TRUE(DragQueryPoint(drop, &at));
    // The point was given in the child, at (10, 10) in the frame, and is reported in the frame: 5
    // + 10 = 15 and 6 + 10 = 16.
    EXPECT_EQ(at.x, 15);
    EXPECT_EQ(at.y, 16);
    DragFinish(drop);
    EXPECT_EQ(DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0), 0u) << "a finished drop is stale";
    DestroyWindow(frame);
}

}  // namespace
