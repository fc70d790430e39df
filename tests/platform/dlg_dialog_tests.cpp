// The dialog manager and the standard controls, driven as a user would through the hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/testing.h"
#include "platform/user.h"

namespace {

// Template ids and item ids are separate number spaces, so kBroken and kList can both be 961
// without clashing.
constexpr int kDialog = 960, kModeless = 5000, kBroken = 961;
// The template's Cancel button has id 10002 and no item uses IDCANCEL. The Escape and WM_CLOSE
// tests depend on that gap, so don't give id 2 to an item.
constexpr int kList = 961, kNew = 962, kEdit = 976, kCombo = 4104, kCheck = 13, kAutoCheck = 14,
              kOwnerDraw = 4074, kBar = 5001, kLabel = 4095;

// The order of the rows is the tab order the focus tests expect: list, Ok, New. New is the only
// BS_DEFPUSHBUTTON, so Enter in the edit field goes to it. The check boxes, the owner-drawn
// button, the bar and the label have no WS_TABSTOP.
const DialogItemTemplate kItems[] = {
    {"LISTBOX", "", kList, LBS_NOTIFY | LBS_USETABSTOPS | WS_TABSTOP, 10, 26, 96, 146},
    {"BUTTON", "&Ok", IDOK, BS_PUSHBUTTON | WS_TABSTOP, 115, 26, 43, 14},
    {"BUTTON", "&New", kNew, BS_DEFPUSHBUTTON | WS_TABSTOP, 115, 58, 43, 14},
    {"BUTTON", "&Cancel", 10002, BS_PUSHBUTTON | WS_TABSTOP, 115, 88, 43, 14},
    {"EDIT", "1", kEdit, ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 10, 4, 60, 12},
    {"COMBOBOX", "", kCombo, CBS_DROPDOWNLIST | WS_TABSTOP, 115, 140, 43, 60},
    {"BUTTON", "Plain", kCheck, BS_CHECKBOX, 10, 175, 40, 10},
    {"BUTTON", "Auto", kAutoCheck, BS_AUTOCHECKBOX, 60, 175, 40, 10},
    {"BUTTON", "", kOwnerDraw, BS_OWNERDRAW, 115, 121, 43, 14},
    {"SCROLLBAR", "", kBar, SBS_VERT, 160, 4, 8, 60},
    {"STATIC", "Patterns:", kLabel, SS_LEFT, 10, 12, 60, 8},
};
// There is no WS_VISIBLE here, so tests that need a painted or visible dialog call ShowWindow
// first. The item count comes from std::size, so a row added to kItems is included without a
// second edit.
const DialogTemplate kTemplate{WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                               "Store Pattern",
                               18,
                               18,
                               169,
                               184,
                               "MS Sans Serif",
                               8,
                               kItems,
                               static_cast<int>(std::size(kItems))};
// Same items as kTemplate, but visible from creation and tied to a window class by name. That
// class has to be registered before the dialog is created.
const DialogTemplate kModelessTemplate{WS_CAPTION | WS_VISIBLE,
                                       "Vellumtide Mixer",
                                       0,
                                       0,
                                       169,
                                       184,
                                       nullptr,
                                       0,
                                       kItems,
                                       static_cast<int>(std::size(kItems)),
                                       "DlgTestDefaultDialog"};
// One item whose class name is never registered, to make creation fail at the item and not at the
// template lookup.
const DialogItemTemplate kBadItems[] = {{"NOSUCHCLASS", "", 1, 0, 0, 0, 10, 10}};
const DialogTemplate kBrokenTemplate{WS_CAPTION, "Broken", 0, 0, 50, 50, nullptr, 0, kBadItems, 1};

// One recorded message. For WM_COMMAND, wParam is the item id, and lParam packs the control's
// handle in the low word and the notification code in the high word. For WM_VSCROLL, wParam is the
// scroll code and the high word of lParam is the bar's handle.
struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Seen> seen;
// Holds copies of the structures, because WM_DRAWITEM only lends a pointer for the length of the
// message.
std::vector<DRAWITEMSTRUCT> drawn;
LPARAM initParam = 0;

// Like the window library's dialogs: commands are recorded; OK and Cancel end the dialog.
LRESULT TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // A nonzero answer means the message was handled; zero leaves it to the dialog manager's
    // default handling.
    switch (message) {
        case WM_INITDIALOG:
            initParam = lParam;
            return 1;
        case WM_COMMAND:
        case WM_VSCROLL:
            // Recorded before EndDialog below, so the command that ends a dialog is in the list
            // too.
            seen.push_back({message, wParam, lParam});
            // The results are chosen here and are not the button ids for both cases: IDOK ends
            // with 10001, 10002 ends with itself. IDCANCEL is deliberately absent from the
            // condition, so Escape leaves the dialog running.
            if (message == WM_COMMAND && (wParam == IDOK || wParam == 10002))
                EndDialog(dialog, wParam == IDOK ? 10001 : 10002);
            return 1;
        case WM_DRAWITEM:
            drawn.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return 1;
        default:
            return 0;
    }
}

// Filters out the scroll messages and builds a new vector on each call. Take a copy when several
// entries are examined, and do not keep a reference into the returned temporary.
std::vector<Seen> Commands() {
    std::vector<Seen> out;
    for (const Seen& s : seen)
        if (s.message == WM_COMMAND) out.push_back(s);
    return out;
}

// Drains the queue without ever waiting, so it delivers what is already posted but gives a timer
// no time to expire. The "nothing was notified" checks call it first; without it a posted
// notification could still be queued and go unnoticed.
void Pump() {
    MSG msg;
    for (int i = 0; i < 20; ++i)
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
}

class DialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Static storage keeps the table alive after this function returns, for as long as the
        // registered dialogs are used.
        static const ResourceEntry entries[] = {
            {ResourceKind::Dialog, MAKEINTRESOURCE(kDialog), &kTemplate, 1},
            {ResourceKind::Dialog, MAKEINTRESOURCE(kModeless), &kModelessTemplate, 1},
            {ResourceKind::Dialog, MAKEINTRESOURCE(kBroken), &kBrokenTemplate, 1},
        };
        RegisterResources(entries, std::size(entries));
    }
    // The recording variables are globals shared by all the tests of this fixture, so counts such
    // as "exactly one command" hold only after this reset.
    void SetUp() override {
        seen.clear();
        drawn.clear();
        initParam = 0;
    }
    // The hook outlives a test unless it is removed, and its body may hold references to that
    // test's local variables.
    void TearDown() override { vell::testing::SetDialogInitHook(nullptr); }

    // Runs the modal dialog with `body` as the user, answering its result.
    std::intptr_t RunModal(std::function<void(HWND)> body, HWND owner = 0) {
        // The body runs from the init hook because DialogBoxParam does not return until the dialog
        // ends, so the test has no other point at which to act. Dialogs with another id are
        // ignored.
        vell::testing::SetDialogInitHook([body](HWND dialog, int id) {
            if (id != kDialog) return;
            body(dialog);
            // A failed ASSERT inside the body returns from the lambda only and skips its own
            // EndDialog. This check then ends the dialog with -2, a result that no test expects.
            if (::testing::Test::HasFailure())
                EndDialog(dialog, -2);  // never leave the loop running
        });
        return DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(kDialog), owner,
                              TestDialogProc, 0x1234);
    }
};

TEST_F(DialogTest, ModalDialogEndsWithTheButtonsResultAndHandsTheObjectToInit) {
    int hookedId = 0;
    vell::testing::SetDialogInitHook([&](HWND, int id) { hookedId = id; });
    const std::intptr_t result =
        RunModal([](HWND dialog) { vell::testing::ClickDlgItem(dialog, IDOK); });
    // The body only clicks. The value travels from the click through WM_COMMAND to TestDialogProc,
    // which passes 10001 to EndDialog, and DialogBoxParam returns it.
    EXPECT_EQ(result, 10001);
    EXPECT_EQ(initParam, 0x1234);
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].wParam, static_cast<WPARAM>(IDOK));
    EXPECT_EQ(HIWORD(Commands()[0].lParam), BN_CLICKED);
    // 4242 is not among the registered templates. Failure to create is reported as -1, which the
    // dialog procedure here never uses as a result.
    EXPECT_EQ(DialogBoxParam(0, MAKEINTRESOURCE(4242), 0, TestDialogProc, 0), -1)
        << "no such template";
    EXPECT_EQ(DialogBoxParam(0, MAKEINTRESOURCE(kBroken), 0, TestDialogProc, 0), -1)
        << "an item of no class";
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonAndEscapeSendsCommandTwoOnly) {
    RunModal([](HWND dialog) {
        // Needed for the visibility check after Escape, since the template itself starts hidden.
        ShowWindow(dialog, SW_SHOW);
        SetFocus(GetDlgItem(dialog, kEdit));
        vell::testing::PressDlgKey(dialog, VK_RETURN);
        vell::testing::PressDlgKey(dialog, VK_ESCAPE);
        EXPECT_TRUE(IsWindowVisible(dialog)) << "command 2 does not end it by itself";
        SetFocus(GetDlgItem(dialog, IDOK));
        vell::testing::PressDlgKey(dialog, VK_RETURN);  // a focused push button takes Enter
    });
    const auto commands = Commands();
    // One command for each of the three keys: Enter in the edit presses New, Escape sends 2, Enter
    // on Ok presses Ok. Only the last one ends the dialog.
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].wParam, static_cast<WPARAM>(kNew));
    EXPECT_EQ(commands[1].wParam, static_cast<WPARAM>(IDCANCEL));
    EXPECT_EQ(LOWORD(commands[1].lParam), 0) << "no item has id 2";
    EXPECT_EQ(commands[2].wParam, static_cast<WPARAM>(IDOK));
}

// Keeps the edit's text from the moment Ok was pressed, because the control is gone once
// DialogBoxParam has returned.
std::string typedAtOk;
LRESULT TypingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Read before delegating, since TestDialogProc ends the dialog on this same command.
    if (message == WM_COMMAND && wParam == IDOK) typedAtOk = GetDlgItemString(dialog, kEdit);
    return TestDialogProc(dialog, message, wParam, lParam);
}

TEST_F(DialogTest, RealKeysAndClicksGoThroughTheModalLoop) {
    typedAtOk.clear();
    // Sets the hook directly instead of using RunModal, which would pass TestDialogProc. The
    // injected click on Ok at the end is what closes this dialog.
    vell::testing::SetDialogInitHook([](HWND dialog, int) {
        const HWND edit = GetDlgItem(dialog, kEdit);
        // Removes the template's initial "1"; otherwise the typed digits would be mixed with it
        // and the text could not be exactly "42".
        SetDlgItemText(dialog, kEdit, "");
        SetFocus(edit);
        vell::testing::InjectKey(edit, '4', false, false, false, "4");
        vell::testing::InjectKey(edit, '2', false, false, false, "2");
        vell::testing::InjectKey(edit, VK_RETURN);  // the default button, "&New"
        RECT r;
        GetClientRect(GetDlgItem(dialog, IDOK), &r);
        // Press and release both land in the middle of the button, in its own client coordinates.
        // A release outside would not count as a click.
        vell::testing::InjectMousePress(GetDlgItem(dialog, IDOK), r.right / 2, r.bottom / 2, 1);
        vell::testing::InjectMouseRelease(GetDlgItem(dialog, IDOK), r.right / 2, r.bottom / 2, 1);
    });
    const std::intptr_t result =
        DialogBoxParam(0, MAKEINTRESOURCE(kDialog), 0, TypingDialogProc, 0);
    EXPECT_EQ(result, 10001);
    EXPECT_EQ(typedAtOk, "42");
    const auto commands = Commands();
    // Exactly two, so neither SetDlgItemText nor the typed digits produced a WM_COMMAND of their
    // own.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].wParam, static_cast<WPARAM>(kNew));
    EXPECT_EQ(commands[1].wParam, static_cast<WPARAM>(IDOK));
}

TEST_F(DialogTest, TabArrowsAndMnemonicsMoveTheFocusAndPressButtons) {
    RunModal([](HWND dialog) {
        SetFocus(GetDlgItem(dialog, kList));
        // Starting from the list, Tab follows the template's order, so Ok comes next and then New.
        vell::testing::PressDlgKey(dialog, VK_TAB);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDOK));
        vell::testing::PressDlgKey(dialog, VK_TAB);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kNew));
        vell::testing::PressDlgKey(dialog, VK_UP);  // a button takes no arrows: they move the focus
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDOK));
        vell::testing::PressDlgKey(dialog, 'N', true);  // Alt+N: "&New"
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kNew));
        vell::testing::PressDlgKey(dialog, 'Z', true);  // no such mnemonic
        // A hidden item leaves the tab order, and comes back when shown again.
        ShowWindow(GetDlgItem(dialog, kNew), SW_HIDE);
        EXPECT_FALSE(GetWindowLongPtr(GetDlgItem(dialog, kNew), GWL_STYLE) & WS_VISIBLE);
        // Ok stands directly before New in the tab order, so one Tab from here would reach New if
        // hidden items were not skipped.
        SetFocus(GetDlgItem(dialog, IDOK));
        vell::testing::PressDlgKey(dialog, VK_TAB);
        EXPECT_NE(GetFocus(), GetDlgItem(dialog, kNew));
        ShowWindow(GetDlgItem(dialog, kNew), SW_SHOW);
        EXPECT_TRUE(GetWindowLongPtr(GetDlgItem(dialog, kNew), GWL_STYLE) & WS_VISIBLE);
        SetFocus(GetDlgItem(dialog, IDOK));
        vell::testing::PressDlgKey(dialog, VK_TAB);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kNew));
        // New does not end the dialog in TestDialogProc, so the body has to do it.
        EndDialog(dialog, 2);
    });
    // Only Alt+N pressed a button. Tab, the arrow and the unmatched Alt+Z left no command behind.
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].wParam, static_cast<WPARAM>(kNew));
}

TEST_F(DialogTest, TheOwnerIsDisabledWhileTheDialogRuns) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "DlgTestOwner";
    RegisterClass(&wc);
    const HWND owner = CreateWindow("DlgTestOwner", "Owner", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, 0,
                                    0, 0, nullptr);
    ASSERT_NE(owner, 0u);
    bool disabledDuring = false;
    // The dialog itself still takes the user's click while its owner is disabled.
    const std::intptr_t result = RunModal(
        [&](HWND dialog) {
            // Has to be sampled inside the body, because the owner is enabled again by the time
            // RunModal returns.
            disabledDuring = !IsWindowEnabled(owner);
            RECT r;
            GetClientRect(GetDlgItem(dialog, IDOK), &r);
            // Uses injected mouse input rather than ClickDlgItem, so the click takes the route on
            // which a disabled window would refuse it.
            vell::testing::InjectMousePress(GetDlgItem(dialog, IDOK), r.right / 2, r.bottom / 2, 1);
            vell::testing::InjectMouseRelease(GetDlgItem(dialog, IDOK), r.right / 2, r.bottom / 2,
                                              1);
        },
        owner);
    EXPECT_TRUE(disabledDuring);
    EXPECT_EQ(result, 10001);
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

std::vector<UINT> othersSeen;
LRESULT OtherWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Other messages are not recorded, which lets the test compare the complete sequence.
    if (message == WM_USER + 5 || message == WM_TIMER) othersSeen.push_back(message);
    // Timers repeat, so killing it on the first tick leaves exactly one WM_TIMER in the record.
    // For WM_TIMER, wParam is the timer's id.
    if (message == WM_TIMER) KillTimer(window, wParam);
    return DefWindowProc(window, message, wParam, lParam);
}

// Playback keeps posting to the frame while a dialog is up: the dialog's own loop must
// deliver those posts and timers to other windows, in order, and still end as asked.
TEST_F(DialogTest, TheModalLoopDeliversOtherWindowsPostsAndTimers) {
    WNDCLASS wc{};
    wc.lpfnWndProc = OtherWindowProc;
    wc.lpszClassName = "DlgTestOther";
    RegisterClass(&wc);
    const HWND other = CreateWindow("DlgTestOther", "Other", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0,
                                    0, 0, nullptr);
    ASSERT_NE(other, 0u);
    othersSeen.clear();
    const std::intptr_t result = RunModal([other](HWND dialog) {
        PostMessage(other, WM_USER + 5, 0, 0);
        // Set between the two posts on purpose. Posted messages come before timers, so the
        // expected order is post, post, timer and not the order of these calls.
        SetTimer(other, 1, 10, nullptr);
        PostMessage(other, WM_USER + 5, 0, 0);
        // Ends once the timer has had its chance.
        SetTimer(dialog, 2, 60, [](HWND d, UINT, UINT id, DWORD) {
            KillTimer(d, id);
            EndDialog(d, 7);
        });
    });
    EXPECT_EQ(result, 7);
    EXPECT_EQ(othersSeen, (std::vector<UINT>{WM_USER + 5, WM_USER + 5, WM_TIMER}));
    DestroyWindow(other);
}

TEST_F(DialogTest, ItemsAreLaidOutInDialogUnits) {
    RunModal([](HWND dialog) {
        // The same numbers as New's row in the template, turned from position and size into edges.
        // MapDialogRect converts them in place: with base units of 8 by 16, x 115 becomes 115 * 8
        // / 4 = 230 and y 58 becomes 58 * 16 / 8 = 116.
        RECT units{115, 58, 115 + 43, 58 + 14};
        ASSERT_TRUE(MapDialogRect(dialog, &units));
        RECT button;
        GetWindowRect(GetDlgItem(dialog, kNew), &button);
        POINT corner{button.left, button.top};
        // GetWindowRect answers in screen coordinates while the template's positions are relative
        // to the dialog's client area, so the corner is converted before comparing.
        ScreenToClient(dialog, &corner);
        EXPECT_EQ(corner.x, units.left);
        EXPECT_EQ(corner.y, units.top);
        EXPECT_EQ(button.right - button.left, units.right - units.left);
        const LONG base = GetDialogBaseUnits();
        EXPECT_GE(LOWORD(base), 4);
        EXPECT_GE(HIWORD(base), 10);
        EndDialog(dialog, 2);
    });
}

TEST_F(DialogTest, ListBoxMessagesAndNotificationsOnlyForTheUser) {
    RunModal([](HWND dialog) {
        for (const char* line : {"1:\tPiano", "2:\tOrgan", "3:\tStrings"})
            EXPECT_GE(
                SendDlgItemMessage(dialog, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line)),
                0);
        EXPECT_EQ(SendDlgItemMessage(dialog, kList, LB_GETCOUNT, 0, 0), 3);
        // The number is stored beside the item and leaves its text alone. Only indexes 0 to 2
        // exist here, so index 9 further down answers LB_ERR.
        EXPECT_EQ(SendDlgItemMessage(dialog, kList, LB_SETITEMDATA, 1, 0xBEEF), LB_OKAY);
        EXPECT_EQ(SendDlgItemMessage(dialog, kList, LB_GETITEMDATA, 1, 0), 0xBEEF);
        EXPECT_EQ(SendDlgItemMessage(dialog, kList, LB_SETITEMDATA, 9, 1), LB_ERR);

        SendDlgItemMessage(dialog, kList, LB_SETCURSEL, 2, 0);  // the program's own choice
        EXPECT_EQ(SendDlgItemMessage(dialog, kList, LB_GETCURSEL, 0, 0), 2);
        // The length answered for LB_GETTEXT excludes the terminating zero: "3:", a tab and the
        // seven letters of "Strings" make 10. The tab is kept in the text although LBS_USETABSTOPS
        // affects how it is drawn.
        char text[64];
        EXPECT_EQ(SendDlgItemMessage(dialog, kList, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(text)),
                  10);
        EXPECT_STREQ(text, "3:\tStrings");
        Pump();
        EXPECT_TRUE(Commands().empty()) << "a programmatic selection notifies nobody";

        // Acts as the user, and the last argument asks for a double click. That gives two
        // notifications, the selection change first and then the double click.
        vell::testing::ChooseDlgListItem(dialog, kList, 1, true);
        EXPECT_EQ(SendDlgItemMessage(dialog, kList, LB_GETCURSEL, 0, 0), 1);
        EXPECT_EQ(SendDlgItemMessage(dialog, kList, LB_DELETESTRING, 0, 0), 2)
            << "answers the count left";
        EXPECT_EQ(SendDlgItemMessage(dialog, kList, LB_DELETESTRING, 5, 0), LB_ERR);
        EndDialog(dialog, 2);
    });
    const auto commands = Commands();
    // Both come from the user's choice; neither the programmatic selection nor the deletions added
    // any.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].wParam, static_cast<WPARAM>(kList));
    EXPECT_EQ(HIWORD(commands[0].lParam), LBN_SELCHANGE);
    EXPECT_EQ(HIWORD(commands[1].lParam), LBN_DBLCLK);
}

TEST_F(DialogTest, ComboBoxStartsWithoutSelectionAndKeepsItemData) {
    RunModal([](HWND dialog) {
        static const char* keys[] = {"Cb", "Gb", "Db", "Ab", "Eb"};
        for (const char* key : keys)
            SendDlgItemMessage(dialog, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(key));
        // Adding strings selects nothing, even in a drop-down list that always has a choice to
        // show.
        EXPECT_EQ(SendDlgItemMessage(dialog, kCombo, CB_GETCURSEL, 0, 0), CB_ERR);
        EXPECT_EQ(SendDlgItemMessage(dialog, kCombo, CB_SETCURSEL, 4, 0), 4);
        EXPECT_EQ(SendDlgItemMessage(dialog, kCombo, CB_SETCURSEL, 9, 0), CB_ERR);
        EXPECT_EQ(SendDlgItemMessage(dialog, kCombo, CB_GETCURSEL, 0, 0), CB_ERR)
            << "a bad index clears";
        // -1 is also the value of CB_ERR, so for such an item the answer of CB_GETITEMDATA cannot
        // be told apart from an error. The check shows only that all bits survive the round trip.
        SendDlgItemMessage(dialog, kCombo, CB_SETITEMDATA, 3, static_cast<LPARAM>(-1));
        EXPECT_EQ(SendDlgItemMessage(dialog, kCombo, CB_GETITEMDATA, 3, 0),
                  static_cast<LRESULT>(static_cast<std::uintptr_t>(-1)));
        char text[16];
        EXPECT_EQ(
            SendDlgItemMessage(dialog, kCombo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text)), 2);
        EXPECT_STREQ(text, "Gb");
        Pump();
        EXPECT_TRUE(Commands().empty());
        vell::testing::ChooseDlgListItem(dialog, kCombo, 2);
        EXPECT_EQ(SendDlgItemMessage(dialog, kCombo, CB_GETCURSEL, 0, 0), 2);
        // Clearing as the library does: delete index 0 until none is left.
        LRESULT left = 0;
        // Each deletion answers how many items are left, so five items give 4, 3, 2, 1, 0. The
        // loop counts the four positive answers and stops on the fifth. An error would stop it
        // too, which is why the final value is checked to be 0.
        int rounds = 0;
        while ((left = SendDlgItemMessage(dialog, kCombo, CB_DELETESTRING, 0, 0)) > 0) ++rounds;
        EXPECT_EQ(left, 0);
        EXPECT_EQ(rounds, 4);
        EndDialog(dialog, 2);
    });
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(HIWORD(Commands()[0].lParam), CBN_SELCHANGE);
}

TEST_F(DialogTest, EditReadsItsLineWithTheLengthInTheFirstWord) {
    RunModal([](HWND dialog) {
        EXPECT_EQ(GetDlgItemString(dialog, kEdit), "1");
        SetDlgItemText(dialog, kEdit, "Pattern one");
        char buffer[16];
        // EM_GETLINE has no separate size argument: the caller stores the capacity in the first
        // word of the buffer, and the text then overwrites it. memcpy avoids writing a WORD
        // through a char array that may not be aligned for it.
        const WORD capacity = 7;
        std::memcpy(buffer, &capacity, sizeof capacity);
        EXPECT_EQ(
            SendDlgItemMessage(dialog, kEdit, EM_GETLINE, 0, reinterpret_cast<LPARAM>(buffer)), 7);
        // Built with an explicit length because EM_GETLINE adds no terminating zero.
        EXPECT_EQ(std::string(buffer, 7), "Pattern");
        // A limit stops typing longer text but keeps what is there.
        SendDlgItemMessage(dialog, kEdit, EM_LIMITTEXT, 4, 0);
        EXPECT_EQ(GetDlgItemString(dialog, kEdit), "Pattern one");
        // The value travels as unsigned, and the last argument says whether a sign is honoured.
        // Both the write and the read have to pass TRUE for -12 to come back.
        SetDlgItemInt(dialog, kEdit, static_cast<UINT>(-12), TRUE);
        BOOL ok = FALSE;
        EXPECT_EQ(static_cast<int>(GetDlgItemInt(dialog, kEdit, &ok, TRUE)), -12);
        EXPECT_TRUE(ok);
        SetDlgItemText(dialog, kEdit, "12x");
        // The result is ignored because success is told only by the flag: "12x" is not a number as
        // a whole, so ok becomes FALSE although it starts with digits.
        GetDlgItemInt(dialog, kEdit, &ok, FALSE);
        EXPECT_FALSE(ok);
        SetDlgItemText(dialog, kLabel, "Version 1.0");
        EXPECT_EQ(GetDlgItemString(dialog, kLabel), "Version 1.0");
        EndDialog(dialog, 2);
    });
}

TEST_F(DialogTest, CheckBoxesPlainOnesDoNotToggleThemselves) {
    RunModal([](HWND dialog) {
        // A plain check box only reports the click. The program has to set the mark itself, as
        // CheckDlgButton does below, while the automatic one toggles without help.
        vell::testing::ClickDlgItem(dialog, kCheck);
        EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), BST_UNCHECKED);
        vell::testing::ClickDlgItem(dialog, kAutoCheck);
        EXPECT_EQ(IsDlgButtonChecked(dialog, kAutoCheck), BST_CHECKED);
        CheckDlgButton(dialog, kCheck, BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), BST_CHECKED);
        EXPECT_EQ(BM_SETSTYLE, 1028u);
        EndDialog(dialog, 2);
    });
    ASSERT_EQ(Commands().size(), 2u) << "clicks notify; BM_SETCHECK does not";
    EXPECT_EQ(Commands()[0].wParam, static_cast<WPARAM>(kCheck));
}

TEST_F(DialogTest, OwnerDrawButtonAsksItsParentToDrawAndClicksInsideOnly) {
    RunModal([](HWND dialog) {
        const HWND button = GetDlgItem(dialog, kOwnerDraw);
        ShowWindow(dialog, SW_SHOW);
        // Paints at once instead of waiting for the loop, so the draw request is already recorded
        // at the next line. The dialog must be shown first, as a hidden window is not painted.
        UpdateWindow(button);
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn.back().itemAction, ODA_DRAWENTIRE);
        EXPECT_EQ(drawn.back().CtlType, ODT_BUTTON);
        EXPECT_EQ(drawn.back().CtlID, static_cast<UINT>(kOwnerDraw));
        RECT r;
        GetClientRect(button, &r);
        EXPECT_EQ(drawn.back().rcItem.right, r.right);

        // The press alone causes a redraw in the selected state, but no command yet; that waits
        // for a release inside the button.
        SendMessage(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        EXPECT_EQ(drawn.back().itemAction, ODA_SELECT);
        EXPECT_TRUE(drawn.back().itemState & ODS_SELECTED);
        SendMessage(button, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
        // A second press, released 20 pixels beyond the right edge. It must add no command, so the
        // two presses together leave one.
        SendMessage(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        SendMessage(button, WM_LBUTTONUP, 0,
                    MAKELPARAM(static_cast<WORD>(r.right + 20), 3));  // released outside
        EndDialog(dialog, 2);
    });
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].wParam, static_cast<WPARAM>(kOwnerDraw));
}

TEST_F(DialogTest, ScrollBarRangeAndPositionWithoutMessages) {
    // Kept outside the body because the recorded messages are compared with it after the dialog
    // has ended.
    HWND barHandle = 0;
    RunModal([&](HWND dialog) {
        const HWND bar = GetDlgItem(dialog, kBar);
        barHandle = bar;
        ASSERT_TRUE(SetScrollRange(bar, SB_CTL, 0, 127, FALSE));
        SetScrollPos(bar, SB_CTL, 100, TRUE);
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), 100);
        // SetScrollPos answers the previous position, 100, and not the new one. The 500 is limited
        // to the top of the range, 127.
        EXPECT_EQ(SetScrollPos(bar, SB_CTL, 500, TRUE), 100);
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), 127) << "clamped";
        int lo = -1, hi = -1;
        GetScrollRange(bar, SB_CTL, &lo, &hi);
        EXPECT_EQ(lo, 0);
        EXPECT_EQ(hi, 127);
        Pump();
        EXPECT_TRUE(seen.empty()) << "setting the position reports nothing";
        // The user's actions reach the dialog with the bar's handle; the thumb waits for the
        // program.
        for (UINT code : {SB_LINEUP, SB_PAGEUP, SB_TOP, SB_BOTTOM})
            vell::testing::ScrollBarAction(bar, SB_CTL, code);
        // The four actions only sent messages. Even SB_TOP left the bar at 127, since moving the
        // thumb is the program's job after it has read the code.
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), 127);
        EndDialog(dialog, 2);
    });
    std::vector<UINT> codes;
    for (const Seen& s : seen)
        if (s.message == WM_VSCROLL && s.wParam != SB_ENDSCROLL) {
            codes.push_back(static_cast<UINT>(s.wParam));
            EXPECT_EQ(HIWORD(s.lParam), barHandle) << "the bar is named in the high word";
        }
    EXPECT_EQ(codes, (std::vector<UINT>{SB_LINEUP, SB_PAGEUP, SB_TOP, SB_BOTTOM}));
}

// No fixture resets this list. The check of its first entry relies on a single test using
// ScrolledProc.
std::vector<Seen> windowScrolls;
LRESULT ScrolledProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_HSCROLL || message == WM_VSCROLL)
        windowScrolls.push_back({message, wParam, lParam});
    return DefWindowProc(window, message, wParam, lParam);
}

TEST(WindowScrollBars, AWindowsOwnBarReportsWithHandleZero) {
    WNDCLASS wc{};
    wc.lpfnWndProc = ScrolledProc;
    wc.lpszClassName = "DlgScrolled";
    RegisterClass(&wc);
    const HWND window = CreateWindow("DlgScrolled", "", WS_OVERLAPPEDWINDOW | WS_HSCROLL, 0, 0, 300,
                                     200, 0, 0, 0, nullptr);
    ASSERT_NE(window, 0u);
    EXPECT_FALSE(SetScrollRange(window, SB_VERT, 0, 10, FALSE)) << "no WS_VSCROLL, no vertical bar";
    ASSERT_TRUE(SetScrollRange(window, SB_HORZ, 0, 40, FALSE));
    SetScrollPos(window, SB_HORZ, 7, TRUE);
    EXPECT_EQ(GetScrollPos(window, SB_HORZ), 7);
    // The window is created with WS_HSCROLL only, so the action targets SB_HORZ and arrives as
    // WM_HSCROLL.
    vell::testing::ScrollBarAction(window, SB_HORZ, SB_PAGEDOWN);
    ASSERT_FALSE(windowScrolls.empty());
    EXPECT_EQ(windowScrolls[0].message, static_cast<UINT>(WM_HSCROLL));
    EXPECT_EQ(windowScrolls[0].wParam, static_cast<WPARAM>(SB_PAGEDOWN));
    // A zero handle is how a procedure tells the window's own bar from a scroll bar control, which
    // puts its handle there. The position stays at 7 because ScrolledProc does not react.
    EXPECT_EQ(HIWORD(windowScrolls[0].lParam), 0);
    EXPECT_EQ(GetScrollPos(window, SB_HORZ), 7);
    DestroyWindow(window);
}

TEST_F(DialogTest, ModelessDialogStaysUntilDestroyed) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    // A class used for a dialog has to reserve these bytes, because the dialog manager keeps its
    // own data in them.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hbrBackground = CreateSolidBrush(RGB(200, 0, 0));
    wc.lpszClassName = "DlgTestDefaultDialog";
    RegisterClass(&wc);
    // Returns as soon as the dialog exists and runs no loop, so from here on the test has to pump
    // messages itself.
    const HWND dialog = CreateDialogParam(0, MAKEINTRESOURCE(kModeless), 0, TestDialogProc, 77);
    ASSERT_NE(dialog, 0u);
    EXPECT_EQ(initParam, 77);
    EXPECT_TRUE(IsWindowVisible(dialog));
    vell::testing::ClickDlgItem(dialog, kNew);
    ASSERT_EQ(Commands().size(), 1u);
    SetWindowLongPtr(dialog, 8, 99);
    EXPECT_EQ(GetWindowLongPtr(dialog, 8), 99) << "the dialog has its extra bytes";
    // Lets the pending painting finish; the picture read next would otherwise not show the
    // background yet.
    vell::testing::RunUntilIdle();
    const auto picture = vell::testing::ReadWindowPicture(dialog);
    ASSERT_GT(picture.width, 2);
    EXPECT_EQ(picture.At(1, 1), RGB(200, 0, 0)) << "the named class lends its background";
    // WM_CLOSE reaches the dialog procedure as command IDCANCEL. TestDialogProc does not end on
    // that id, so the window still exists and DestroyWindow can succeed.
    PostMessage(dialog, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_EQ(Commands().back().wParam, static_cast<WPARAM>(IDCANCEL)) << "closing asks as Cancel";
    EXPECT_TRUE(DestroyWindow(dialog));
    EXPECT_FALSE(IsWindow(dialog));
    // The handle is stale by now, and EndDialog has to refuse it rather than act on it.
    EXPECT_FALSE(EndDialog(dialog, 1));
}

}  // namespace

namespace {

// Like windowScrolls, never cleared, so the counts below hold for one test only.
std::vector<Seen> parentCommands;
LRESULT ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) parentCommands.push_back({message, wParam, lParam});
    return DefWindowProc(window, message, wParam, lParam);
}

TEST(ChildControls, AnExtendedListOutsideADialogSelectsRangesQuietlyAndTellsItsParent) {
    WNDCLASS wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "DlgListParent";
    RegisterClass(&wc);
    const HWND parent =
        CreateWindow("DlgListParent", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 300, 0, 0, 0, nullptr);
    // For a child window the menu argument carries the control id, here 33, which later comes back
    // as wParam of the notifications.
    const HWND list = CreateWindow(
        "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_USETABSTOPS, 0, 0,
        200, 200, parent, 33, 0, nullptr);
    ASSERT_TRUE(parent && list);
    for (const char* line :
         {"  0.000:\tNote On", "  1.000:\tNote On", "  2.000:\tTempo", "  3.000:\tEnd"})
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    // The low word is the first index and the high word the last, both included, so 0 to 3 selects
    // all four lines.
    EXPECT_EQ(SendMessage(list, LB_SELITEMRANGE, TRUE, MAKELPARAM(0, 3)), LB_OKAY);
    EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 4);
    SendMessage(list, LB_SETSEL, FALSE, 1);
    WORD picked[8] = {};
    ASSERT_EQ(SendMessage(list, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(picked)), 3);
    EXPECT_EQ(std::vector<WORD>(picked, picked + 3), (std::vector<WORD>{0, 2, 3})) << "ascending";
    // Three items are still selected, but wParam gives room for two, so two are written and two
    // are answered.
    EXPECT_EQ(SendMessage(list, LB_GETSELITEMS, 2, reinterpret_cast<LPARAM>(picked)), 2)
        << "never past the capacity";
    vell::testing::RunUntilIdle();
    EXPECT_TRUE(parentCommands.empty()) << "the program's selections notify nobody";

    vell::testing::ChooseDlgListItem(parent, 33, 2, true);
    ASSERT_EQ(parentCommands.size(), 2u);
    EXPECT_EQ(parentCommands[0].wParam, 33u);
    EXPECT_EQ(HIWORD(parentCommands[0].lParam), LBN_SELCHANGE);
    EXPECT_EQ(LOWORD(parentCommands[0].lParam), list);
    EXPECT_EQ(HIWORD(parentCommands[1].lParam), LBN_DBLCLK);
    // A plain choice by the user replaces the whole earlier selection of three lines with the one
    // chosen.
    EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 1);
    DestroyWindow(parent);
}

}  // namespace
