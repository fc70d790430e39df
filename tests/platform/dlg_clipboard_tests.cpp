// The clipboard: opening, owners, rendering, the viewer chain, and exchange with a
// second program through a real X server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/user.h"
#include "tests/platform/xvfb_child.h"

namespace {

// One message as ViewerProc received it. Tests count these by window and message.
struct Seen {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Global because a window procedure is a plain function with no way to the fixture; SetUp clears
// it for each test.
std::vector<Seen> seen;
std::map<HWND, HWND> nextViewer;  // each viewer keeps its next, as the window library does

// Copies by the string's size, so embedded nulls are kept and a closing null is included only if
// the caller put it in the string.
HGLOBAL Block(const std::string& bytes) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size()));
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// Takes the whole block by its size, closing null included, and gives "(none)" when the handle
// can't be locked.
std::string Bytes(HGLOBAL block) {
    const char* p = static_cast<const char*>(GlobalLock(block));
    if (!p) return "(none)";
    std::string out(p, GlobalSize(block));
    GlobalUnlock(block);
    return out;
}

// Plays both roles the tests need: a viewer that records a notice and passes it on, and an owner
// that supplies promised data on request.
LRESULT ViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DRAWCLIPBOARD:
            seen.push_back({window, message, wParam, lParam});
            if (HWND next = nextViewer[window]) SendMessage(next, message, wParam, lParam);
            return 0;
        case WM_CHANGECBCHAIN:
            seen.push_back({window, message, wParam, lParam});
            // wParam names the leaving window and lParam the one after it. The viewer just before
            // the leaving one re-links and stops the message; others pass it along.
            if (static_cast<HWND>(wParam) == nextViewer[window])
                nextViewer[window] = LOWORD(lParam);
            else if (HWND next = nextViewer[window])
                SendMessage(next, message, wParam, lParam);
            return 0;
        case WM_DESTROYCLIPBOARD:
        case WM_RENDERFORMAT:
            seen.push_back({window, message, wParam, lParam});
            if (message == WM_RENDERFORMAT)
                SetClipboardData(static_cast<UINT>(wParam), Block("rendered late"));
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

int Count(HWND window, UINT message) {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const Seen& s : seen) n += s.window == window && s.message == message;
    return n;
}

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASS wc{};
        wc.lpfnWndProc = ViewerProc;
        wc.lpszClassName = "DlgClipboardTest";
        RegisterClass(&wc);
        for (HWND& w : windows)
            w = CreateWindow("DlgClipboardTest", "", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, 0, 0, 0,
                             nullptr);
        seen.clear();
        fragment = RegisterClipboardFormat("Vellumtide MIDI fragment");
    }
    void TearDown() override {
        // The windows go first, while nextViewer still holds the links ViewerProc reads.
        for (HWND w : windows) DestroyWindow(w);
        nextViewer.clear();
    }
    HWND windows[3]{};
    UINT fragment = 0;
};

TEST_F(ClipboardTest, RegisteredFormatsAgreeByNameAndAreInTheRegisteredRange) {
    // Registered formats lie from 0xC000 up, apart from the predefined ones such as CF_TEXT.
    EXPECT_GE(fragment, 0xC000u);
    // Names match without regard to case.
    EXPECT_EQ(RegisterClipboardFormat("VELLUMTIDE midi FRAGMENT"), fragment);
    EXPECT_NE(RegisterClipboardFormat("Another format"), fragment);
    EXPECT_EQ(RegisterClipboardFormat(""), 0u);
    char name[64];
    EXPECT_GT(GetClipboardFormatName(fragment, name, sizeof name), 0);
}

TEST_F(ClipboardTest, OneOpenerAtATimeAndPutThenGetRoundTrips) {
    ASSERT_TRUE(OpenClipboard(windows[0]));
    EXPECT_FALSE(OpenClipboard(windows[1])) << "another window has it open";
    ASSERT_TRUE(EmptyClipboard());
    // The length is given because the data has null bytes; without it the string would end after
    // the first byte.
    const std::string block("\x60\x00\x01\x00\x00\x00\x00\x00\x90\x3C\x64", 11);
    const HGLOBAL data = Block(block);
    EXPECT_EQ(SetClipboardData(fragment, data), data);
    SetClipboardData(CF_DSPTEXT, Block(std::string("0.000:\tNote On\n\0", 16)));
    ASSERT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    // Closing ends the access but not the ownership, which stays with the window that emptied the
    // clipboard.
    EXPECT_EQ(GetClipboardOwner(), windows[0]);

    ASSERT_TRUE(OpenClipboard(windows[1]));
    EXPECT_TRUE(IsClipboardFormatAvailable(fragment));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_EQ(Bytes(GetClipboardData(fragment)), block);
    EXPECT_EQ(GetClipboardData(CF_BITMAP), 0u);
    // Emptying by another window tells the owner its data is gone.
    EXPECT_TRUE(EmptyClipboard());
    // The count runs from the start of the test, so it also shows that windows[0] got no such
    // message for its own earlier emptying.
    EXPECT_EQ(Count(windows[0], WM_DESTROYCLIPBOARD), 1);
    EXPECT_EQ(GlobalLock(data), nullptr) << "the clipboard freed the data it owned";
    SetClipboardData(CF_TEXT, Block(std::string("plain\0", 6)));
    CloseClipboard();
    EXPECT_EQ(GetClipboardData(CF_TEXT), 0u) << "reading needs the clipboard open";
    // Opening for no window is allowed too.
    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_FALSE(IsClipboardFormatAvailable(fragment));
    EXPECT_EQ(Bytes(GetClipboardData(CF_TEXT)), std::string("plain\0", 6));
    CloseClipboard();
}

TEST_F(ClipboardTest, ABitmapIsKeptByHandleAndFreedWhenEmptied) {
    // No pixels are given, as the test follows the handle and never looks at the picture.
    const HBITMAP bitmap = CreateBitmap(8, 4, 1, 32, nullptr);
    ASSERT_NE(bitmap, 0u);
    ASSERT_TRUE(OpenClipboard(windows[0]));
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, bitmap);
    CloseClipboard();
    ASSERT_TRUE(OpenClipboard(windows[1]));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_EQ(GetClipboardData(CF_BITMAP), bitmap);
    EmptyClipboard();
    CloseClipboard();
    BITMAP info{};
    EXPECT_EQ(GetObject(bitmap, sizeof info, &info), 0)
        << "the clipboard deleted the bitmap it owned";
}

TEST_F(ClipboardTest, APromisedFormatIsRenderedByItsOwnerWhenAskedFor) {
    ASSERT_TRUE(OpenClipboard(windows[2]));
    EmptyClipboard();
    // A null handle promises the data for later. The call gives back that same 0, so here it is no
    // sign of failure.
    EXPECT_EQ(SetClipboardData(fragment, 0), 0u);
    CloseClipboard();
    // Neither the promise nor closing asks the owner to render; the first read does.
    EXPECT_EQ(Count(windows[2], WM_RENDERFORMAT), 0);
    ASSERT_TRUE(OpenClipboard(windows[0]));
    EXPECT_TRUE(IsClipboardFormatAvailable(fragment));
    EXPECT_EQ(Bytes(GetClipboardData(fragment)), "rendered late");
    EXPECT_EQ(Count(windows[2], WM_RENDERFORMAT), 1);
    // The second read finds the block stored by the first, so no further message is sent.
    EXPECT_EQ(Bytes(GetClipboardData(fragment)), "rendered late");
    EXPECT_EQ(Count(windows[2], WM_RENDERFORMAT), 1) << "rendered once";
    CloseClipboard();
}

TEST_F(ClipboardTest, TheViewerChainSeesChangesAndRelinksAroundALeavingViewer) {
    // 0 means there was no earlier viewer to link to.
    EXPECT_EQ(SetClipboardViewer(windows[0]), 0u);
    // A new viewer joins at the head, so the chain is now windows[1], then windows[0]. The joining
    // notice arrives before the returned link is stored, so windows[1] has no next window yet and
    // doesn't pass it on.
    nextViewer[windows[1]] = SetClipboardViewer(windows[1]);
    EXPECT_EQ(nextViewer[windows[1]], windows[0]);
    EXPECT_EQ(Count(windows[1], WM_DRAWCLIPBOARD), 1) << "a joining viewer is told at once";
    seen.clear();

    ASSERT_TRUE(OpenClipboard(windows[2]));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, Block(std::string("x\0", 2)));
    CloseClipboard();
    EXPECT_EQ(Count(windows[1], WM_DRAWCLIPBOARD), 1);
    EXPECT_EQ(Count(windows[0], WM_DRAWCLIPBOARD), 1) << "passed along the chain";

    // windows[0] leaves: the head names it as its next and re-links to what followed it.
    seen.clear();
    // windows[0] was the last in the chain, so 0 is named as what followed it.
    ChangeClipboardChain(windows[0], 0);
    ASSERT_EQ(Count(windows[1], WM_CHANGECBCHAIN), 1);
    EXPECT_EQ(nextViewer[windows[1]], 0u);
    ASSERT_TRUE(OpenClipboard(windows[2]));
    EmptyClipboard();
    CloseClipboard();
    // The second change reaches the head alone, since its link past itself is now 0.
    EXPECT_EQ(Count(windows[0], WM_DRAWCLIPBOARD), 0);
    EXPECT_EQ(Count(windows[1], WM_DRAWCLIPBOARD), 1);
    // The head leaves and names its own next window, which is 0, so the chain ends up empty.
    ChangeClipboardChain(windows[1], nextViewer[windows[1]]);
    EXPECT_EQ(GetClipboardViewer(), 0u);
}

// ---- another process, through a real X server --------------------------------------------

struct Child {
    // The destructor acts on positive values alone: kill with -1 would signal every process this
    // user may signal. After SIGTERM it waits, so that no zombie is left.
    pid_t pid = -1;
    int in = -1, out = -1;
    ~Child() {
        if (in >= 0) close(in);
        if (out >= 0) close(out);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Starts `argv` with its input and output on pipes and `display` as its X server.
bool Spawn(Child& child, const std::vector<std::string>& argv, const std::string& display) {
    // Index 0 of each pair is the read end and index 1 the write end.
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return false;
    child.pid = fork();
    if (child.pid < 0) return false;
    if (child.pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, 2);
        setenv("DISPLAY", display.c_str(), 1);
        // Makes Qt use the X server named in DISPLAY, whatever platform the test's own environment
        // selects.
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the arguments by this null. The pointers lead into argv's
        // strings, which live until the program is replaced.
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached when execv fails. _exit avoids running the test program's exit handlers and
        // flushing its copied buffers a second time.
        _exit(127);
    }
    close(toChild[0]);
    // While this process held the write end, reading the child's output would never reach its end
    // after the child exits.
    close(fromChild[1]);
    child.in = toChild[1];
    child.out = fromChild[0];
    return true;
}

// Reads byte by byte, so that nothing after the newline is taken from the next call. The timeout
// applies to each byte, not the whole line; on a timeout or end of input the part read so far is
// returned.
std::string ReadLine(int fd, int timeoutMs) {
    std::string line;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, timeoutMs) > 0) {
        char c;
        if (read(fd, &c, 1) != 1 || c == '\n') break;
        line += c;
    }
    return line;
}

TEST(ClipboardBetweenPrograms, ASecondProgramReadsWhatTheFirstPut) {
    const std::string xvfb = xvfb_child::FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    // Declared before the children, so it is destroyed after them and they end while their display
    // still exists.
    xvfb_child::Xvfb server;
    if (!server.Start(xvfb)) GTEST_SKIP() << "Xvfb did not start";
    const std::string& display = server.display;
    const std::string peer = std::string(VELL_BIN_DIR) + "/dlg_clipboard_peer";

    Child put, get;
    ASSERT_TRUE(Spawn(put, {peer, "put"}, display));
    // Waiting for "ready" makes sure the data is on offer before the reader starts.
    ASSERT_EQ(ReadLine(put.out, 20000), "ready");
    ASSERT_TRUE(Spawn(get, {peer, "get"}, display));
    const std::string got = ReadLine(get.out, 20000);
    // The text ends its line; the bitmap's size follows on the next.
    EXPECT_EQ(got, "6000010000000000903C6460000000|0.000:\tNote On");
    EXPECT_EQ(ReadLine(get.out, 5000), "|4x3");
}

}  // namespace
