// Modal windows on a real X server, answered with real X input (xdotool) and no scripted
// answers: an owned message box and a modal dialog take the user's keys while their
// owner is disabled, an owner-less box takes them too, and afterwards the keys go back to
// the window that had them; a box with a long caption is wide enough to show it whole.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>

#include "tests/platform/test_window.h"
#include "tests/platform/xvfb_child.h"

using namespace test_window;
using namespace xvfb_child;

namespace {

constexpr int kDialog = 300, kNumber = 100;
constexpr const char* kLongCaption = "Vellumtide Sequencer for Windows 1.0 (alpha)";

const DialogItemTemplate kItems[] = {
    {"EDIT", "", kNumber, ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 10, 8, 60, 12},
    {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 28, 40, 14},
    {"BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 60, 28, 40, 14},
};
const DialogTemplate kTemplate{WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                               "Modal Number",
                               20,
                               20,
                               120,
                               50,
                               "MS Sans Serif",
                               8,
                               kItems,
                               static_cast<int>(std::size(kItems))};

bool ownerDisabledInDialog = false;
std::string viewKeys;  // characters that reached the view

LRESULT NumberDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        ownerDisabledInDialog = !IsWindowEnabled(GetParent(dialog));
        return 1;
    }
    if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
        BOOL ok = FALSE;
        const UINT n = GetDlgItemInt(dialog, kNumber, &ok, FALSE);
        EndDialog(dialog, wParam == IDOK && ok ? static_cast<std::intptr_t>(n) : -2);
        return 1;
    }
    return 0;
}

LRESULT ViewProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_CHAR) viewKeys += static_cast<char>(wp);
    return DefWindowProc(w, m, wp, lp);
}

// Waits until the window with the keyboard focus has the name (with its newline).
bool FocusComesTo(const std::string& display, const std::string& name, int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string focused;
    while (std::chrono::steady_clock::now() < until) {
        if (Xdotool(display, {"getwindowfocus", "getwindowname"}, &focused) == 0 && focused == name)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void Say(int out, const char* line) {
    (void)!write(out, line, strlen(line));
    (void)!write(out, "\n", 1);
}

// Runs in the child; the parent plays the user. Answers what went wrong, or nothing.
std::string Scenario(int out) {
    static const ResourceEntry entries[] = {
        {ResourceKind::Dialog, MAKEINTRESOURCE(kDialog), &kTemplate, 1}};
    RegisterResources(entries, std::size(entries));
    RegisterRecordingClass("ModalOwner");
    RegisterRecordingClass("ModalView", ViewProc);
    const HWND frame = CreateWindow("ModalOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    400, 300, 0, 0, GetModuleHandle(nullptr), nullptr);
    const HWND view = MakeChild(frame, 1, 0, 0, 400, 228, "ModalView");
    if (!frame || !view) return "windows not created";
    SetFocus(view);
    vell::testing::PumpUntil([] { return false; }, 300);

    const int answer = MessageBox(frame, "Save work before closing?", "Question",
                                  MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
    if (answer != IDNO) return "the box answered " + std::to_string(answer) + ", not No";
    if (!IsWindowEnabled(frame)) return "the owner stays disabled after the box";

    const std::intptr_t number = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(kDialog),
                                                frame, NumberDialogProc, 0);
    if (!ownerDisabledInDialog) return "the owner was not disabled under the dialog";
    if (number != 42) return "the dialog answered " + std::to_string(number) + ", not 42";
    if (!IsWindowEnabled(frame)) return "the owner stays disabled after the dialog";
    if (GetFocus() != view) return "the focus did not come back to the view";
    if (!viewKeys.empty()) return "the view saw keys meant for the modal windows: " + viewKeys;

    // The MIDI library's warnings have no owner.
    if (MessageBox(0, "Unsupported event.", "MIDI Error", MB_OK | MB_ICONEXCLAMATION) != IDOK)
        return "the owner-less box did not answer OK";
    if (!viewKeys.empty()) return "the view saw the key meant for the owner-less box";
    // A short text under a long caption.
    if (MessageBox(frame, "Invalid Pitch", kLongCaption, MB_OK | MB_ICONEXCLAMATION) != IDOK)
        return "the box with the long caption did not answer OK";

    Say(out, "ready");
    if (!vell::testing::PumpUntil([] { return viewKeys == "k"; }, 10000))
        return "a key after the dialog did not reach the view (saw '" + viewKeys + "')";

    // A click gives a list box the keys without a SetFocus of the program's; after a box
    // they go back to the list, not to the window the program last gave them.
    const HWND list =
        CreateWindow("LISTBOX", nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 230, 200, 68, frame,
                     static_cast<HMENU>(2), GetModuleHandle(nullptr), nullptr);
    for (const char* line : {"one", "two", "three"})
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    SendMessage(list, LB_SETCURSEL, 0, 0);
    const auto chosen = [list] { return SendMessage(list, LB_GETCURSEL, 0, 0); };
    POINT second{20, 27};  // within the second line for any line height from 14 to 27
    ClientToScreen(list, &second);
    vell::testing::PumpUntil([] { return false; }, 200);
    Say(out, ("list " + std::to_string(second.x) + " " + std::to_string(second.y)).c_str());
    if (!vell::testing::PumpUntil([&] { return chosen() == 1; }, 10000))
        return "the click did not choose the list's second line";
    if (MessageBox(frame, "Go on?", "Question", MB_OK | MB_ICONQUESTION) != IDOK)
        return "the box after the click did not answer OK";
    Say(out, "answered");
    if (!vell::testing::PumpUntil([&] { return chosen() == 2; }, 10000))
        return "a key after the box did not reach the list that was clicked (line " +
               std::to_string(chosen()) + ", view saw '" + viewKeys + "')";
    DestroyWindow(frame);
    return {};
}

TEST(XvfbModal, BoxesAndADialogTakeRealKeysAndTheFocusComesBack) {
    const std::string program = FindProgram("Xvfb");
    if (program.empty()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    Xvfb server;
    ASSERT_TRUE(server.Start(program)) << "Xvfb did not start";
    Child child(server.display, Scenario);
    ASSERT_TRUE(child.Started());
    const std::string& d = server.display;

    // Return takes the box's default button (No): the box has the keyboard, also after
    // the user clicked its owner.
    ASSERT_TRUE(WaitForWindow(d, "^Question$", 20000)) << "no message box appeared";
    EXPECT_EQ(Xdotool(d, {"mousemove", "20", "280", "click", "1"}), 0);
    EXPECT_TRUE(FocusComesTo(d, "Question\n", 10000)) << "the keys stayed with the owner";
    EXPECT_EQ(Xdotool(d, {"key", "Return"}), 0);
    ASSERT_TRUE(WaitForWindow(d, "^Question$", 10000, true)) << "the box did not take Return";

    // The dialog's edit has the focus; Return presses its default button.
    ASSERT_TRUE(WaitForWindow(d, "^Modal Number$", 10000)) << "no dialog appeared";
    EXPECT_EQ(Xdotool(d, {"type", "42"}), 0);
    EXPECT_EQ(Xdotool(d, {"key", "Return"}), 0);

    ASSERT_TRUE(WaitForWindow(d, "^MIDI Error$", 10000)) << "no owner-less box appeared";
    EXPECT_EQ(Xdotool(d, {"key", "Return"}), 0);

    // The box is wide enough for its whole caption, which a window manager would cut: a
    // bold face gives each character 7 pixels at the least, and the title bar's icon and
    // buttons take 80.
    ASSERT_TRUE(WaitForWindow(d, "^Vellumtide Sequencer", 10000)) << "no long-caption box";
    std::string geometry;
    Xdotool(d, {"search", "--name", "^Vellumtide Sequencer", "getwindowgeometry", "--shell"},
            &geometry);
    const std::size_t at = geometry.find("WIDTH=");
    ASSERT_NE(at, std::string::npos) << geometry;
    EXPECT_GE(std::stoi(geometry.substr(at + 6)),
              static_cast<int>(std::strlen(kLongCaption)) * 7 + 80)
        << "the box is narrower than its caption" << geometry;
    EXPECT_EQ(Xdotool(d, {"key", "Return"}), 0);

    // No windowfocus: the key goes where the focus went back to.
    std::string error;
    if (!child.WaitForLine("ready", 10000)) {
        child.Finish(&error, 5000);
        FAIL() << "the boxes and the dialog did not end well: " << error;
    }
    EXPECT_EQ(Xdotool(d, {"key", "k"}), 0);

    // The child says where the list's second line is, once the list is shown.
    std::string listLine;
    EXPECT_TRUE(child.WaitForLineStarting("list ", 10000, &listLine)) << "the child showed no list";
    if (!listLine.empty()) {
        std::istringstream at(listLine.substr(5));
        int x = 0, y = 0;
        at >> x >> y;
        EXPECT_EQ(Xdotool(d, {"mousemove", std::to_string(x), std::to_string(y), "click", "1"}), 0);
        ASSERT_TRUE(WaitForWindow(d, "^Question$", 10000)) << "no box after the click";
        EXPECT_EQ(Xdotool(d, {"key", "Return"}), 0);
        EXPECT_TRUE(child.WaitForLine("answered", 10000));
        EXPECT_EQ(Xdotool(d, {"key", "Down"}), 0);
    }
    EXPECT_TRUE(child.Finish(&error, 20000)) << error;
    EXPECT_EQ(error, "ready\n" + listLine + "\nanswered\n");
}

}  // namespace
