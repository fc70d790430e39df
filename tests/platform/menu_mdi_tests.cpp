// Menus from resource tables, greying, accelerators (character and virtual key), and MDI:
// creation, activation, destruction order, the window list and the merged menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/platform/test_window.h"

using namespace test_window;

namespace {

// A small MDI program runs here: a frame with a menu bar, a client window inside it and child
// views, with frame and views logging each message they get. The frame creates the client during
// its own WM_CREATE and leaves it in g_client, so resources and window classes must be registered
// before the frame is made. Keys and menu choices are queued, RunLoop carries them through MDI
// keys, accelerators and dispatch, and the tests then read the log. In the menu tables MF_POPUP
// opens a level and MF_END closes it, the last MF_END closing the bar itself.
const MenuTemplateItem kFrameMenu[] = {
    {MF_POPUP, 0, "&File"},
    {MF_STRING, 101, "&New..."},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 108, "E&xit"},
    {MF_END, 0, nullptr},
    {MF_POPUP, 0, "&Bar"},
    {MF_STRING, 805, "&Label...\tCtrl+L"},
    {MF_STRING, 807, "&Metronome\tCtrl+M"},
    {MF_STRING, 205, "&Delete\tDel"},
    {MF_END, 0, nullptr},
    {MF_POPUP, 0, "&Window"},
    {MF_STRING, 1001, "&Cascade"},
    {MF_END, 0, nullptr},
    {MF_POPUP | MF_HELP, 0, "&Help"},
    {MF_STRING, 901, "&About"},
    {MF_END, 0, nullptr},
    {MF_END, 0, nullptr},
};
// The Window popup is at position 2 here as in the frame's menu, and the tests fetch it by that
// position.
const MenuTemplateItem kViewMenu[] = {
    {MF_POPUP, 0, "&File"},   {MF_STRING, 103, "&Close"}, {MF_END, 0, nullptr},
    {MF_POPUP, 0, "&Edit"},   {MF_STRING, 202, "&Cut"},   {MF_END, 0, nullptr},
    {MF_POPUP, 0, "&Window"}, {MF_STRING, 1002, "&Tile"}, {MF_END, 0, nullptr},
    {MF_END, 0, nullptr},
};
// Without FVIRTKEY the number is a character: Ctrl with a letter gives its code less 64, so L is
// 76 - 64 = 12 and M is 77 - 64 = 13. With FVIRTKEY it is a key, and the modifiers have to match
// too.
const ACCEL kAccelerators[] = {
    {0, 12, 805},  // Ctrl+L, as a character
    {0, 13, 807},  // Ctrl+M: any key making 13, Enter too
    {FVIRTKEY, VK_DELETE, 205},
    {FVIRTKEY | FCONTROL, VK_OEM_COMMA, 504},
};

void RegisterTestResources() {
    const ResourceEntry entries[] = {
        {ResourceKind::Menu, MAKEINTRESOURCE(99), kFrameMenu, std::size(kFrameMenu)},
        {ResourceKind::Menu, MAKEINTRESOURCE(100), kViewMenu, std::size(kViewMenu)},
        {ResourceKind::Accelerators, "ACCELERATORS", kAccelerators, std::size(kAccelerators)},
    };
    RegisterResources(entries, std::size(entries));
}

// Set by FrameProc while CreateWindow is still running, so it is ready as soon as the frame's
// handle is returned. Each new frame overwrites it.
HWND g_client = 0;

LRESULT FrameProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // Logged before any handling, so messages that are swallowed below are still seen by the
    // tests.
    Log().push_back({w, m, wp, lp});
    if (m == WM_CREATE) {
        // Tells the client which popup gets the list of children and which command id the first of
        // them has.
        CLIENTCREATESTRUCT ccs{GetSubMenu(GetMenu(w), 2), MDI_FIRST_CHILD_ID};
        g_client = CreateWindow(
            "MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL,
            0, 0, 0, 0, w, static_cast<HMENU>(1), GetModuleHandle(nullptr), &ccs);
        // Returning -1 makes creation of the frame fail, so a missing client also shows as a null
        // frame in SetUp.
        return g_client ? 0 : -1;
    }
    // The program's own commands, such as 805, end here. Two ranges must go on to DefFrameProc:
    // ids from MDI_FIRST_CHILD_ID up, which activate a child from the window list, and the SC_
    // commands, which act on a maximised child and would otherwise be swallowed as they lie below
    // that id.
    if (m == WM_COMMAND && wp < MDI_FIRST_CHILD_ID && !(wp >= SC_SIZE && wp <= SC_HOTKEY)) return 0;
    return DefFrameProc(w, g_client, m, wp, lp);
}

// Holds the object of the child created last; each new child overwrites it.
void* g_childObject = nullptr;
LRESULT ChildProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    Log().push_back({w, m, wp, lp});
    if (m == WM_CREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
        // For an MDI child the creation parameter is the MDICREATESTRUCT sent with WM_MDICREATE,
        // so the program's own pointer is one step further on, in its lParam.
        auto* mdi = static_cast<MDICREATESTRUCT*>(cs->lpCreateParams);
        g_childObject = reinterpret_cast<void*>(mdi->lParam);
    }
    return DefMDIChildProc(w, m, wp, lp);
}

// Each test gets its own frame, client and menu. Destroying the frame takes the client, the
// children and the menu attached to it along, so a test that swaps the menu has to put the first
// one back.
struct Frame : ::testing::Test {
    HWND frame = 0;
    void SetUp() override {
        RegisterTestResources();
        RegisterRecordingClass("TestFrame", FrameProc);
        RegisterRecordingClass("TestView", ChildProc);
        frame = CreateWindow("TestFrame", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480,
                             0, LoadMenu(GetModuleHandle(nullptr), MAKEINTRESOURCE(99)),
                             GetModuleHandle(nullptr), nullptr);
        ASSERT_NE(frame, 0u);
        ASSERT_NE(g_client, 0u);
        vell::testing::RunUntilIdle();
        // Creation has logged plenty by now; clearing it lets a test see only what it causes
        // itself.
        Log().clear();
    }
    void TearDown() override { DestroyWindow(frame); }

    HWND NewView(const char* title, void* object) {
        // The structure can live on the stack because the message is sent, not posted: the child
        // has been created by the time SendMessage returns.
        MDICREATESTRUCT mc{"TestView",
                           title,
                           GetModuleHandle(nullptr),
                           CW_USEDEFAULT,
                           CW_USEDEFAULT,
                           CW_USEDEFAULT,
                           CW_USEDEFAULT,
                           0,
                           reinterpret_cast<LPARAM>(object)};
        return static_cast<HWND>(
            SendMessage(g_client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mc)));
    }
    // The handle is taken from the low word of the result; 0 means there is no active child.
    HWND Active() { return LOWORD(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0)); }
    std::vector<std::string> WindowList(HMENU popup) {
        std::vector<std::string> out;
        for (int i = 0; i < GetMenuItemCount(popup); ++i) {
            const UINT id = GetMenuItemID(popup, i);
            // Separators and ordinary commands fall below the first child id. A popup reports
            // 0xFFFFFFFF, which is above it and needs its own check.
            if (id < MDI_FIRST_CHILD_ID || id == 0xFFFFFFFF) continue;
            char text[80];
            GetMenuString(popup, id, text, sizeof text, MF_BYCOMMAND);
            const bool checked = GetMenuState(popup, id, MF_BYCOMMAND) & MF_CHECKED;
            // Gives entries such as "65002:&3 gamma*", where the star marks the checked, active
            // child.
            out.push_back(std::to_string(id) + ":" + text + (checked ? "*" : ""));
        }
        return out;
    }
    // The program's loop: MDI keys, then accelerators, then the usual dispatch.
    void RunLoop(HACCEL accel) {
        MSG m;
        // PeekMessage returns FALSE on an empty queue, so the loop ends when the work is done
        // instead of waiting for more.
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
            // A message taken here or by the accelerators is not dispatched, so the window it was
            // meant for does not get it.
            if (TranslateMDISysAccel(g_client, &m)) continue;
            // The frame is named as the target whichever window has the keys, so commands come to
            // the frame even while a control is being typed in.
            if (accel && TranslateAccelerator(frame, accel, &m)) continue;
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    std::vector<WPARAM> Commands() {
        std::vector<WPARAM> out;
        // Keeps the order of arrival and only what the frame received. Nothing is cleared, so a
        // test that wants a fresh list clears the log first.
        for (const Seen& s : Log())
            if (s.window == frame && s.message == WM_COMMAND) out.push_back(s.wParam);
        return out;
    }
};

TEST_F(Frame, MenusLoadFromTablesAsFreshCopiesWithHelpAtTheRight) {
    const HMENU a = LoadMenu(GetModuleHandle(nullptr), MAKEINTRESOURCE(100));
    const HMENU b = LoadMenu(GetModuleHandle(nullptr), MAKEINTRESOURCE(100));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    // Only the top level is counted: ten table rows make three popups.
    EXPECT_EQ(GetMenuItemCount(a), 3);
    EXPECT_NE(GetSubMenu(a, 2), 0u);
    EXPECT_EQ(GetSubMenu(a, 8), 0u) << "no popup there";
    EnableMenuItem(a, 202, MF_GRAYED);
    EXPECT_EQ(GetMenuState(b, 202, MF_BYCOMMAND) & MF_GRAYED, 0u) << "copies are separate";
    EXPECT_EQ(LoadMenu(GetModuleHandle(nullptr), MAKEINTRESOURCE(4242)), 0u);
    EXPECT_EQ(vell::testing::MenuBarText(frame), "&File|&Bar|&Window|&Help");
    // Neither menu is attached to a window, so nothing else would destroy them.
    DestroyMenu(a);
    DestroyMenu(b);
}

TEST_F(Frame, ChoosingAnItemPostsWmCommandUnlessItIsGreyed) {
    const HMENU menu = GetMenu(frame);
    // EnableMenuItem returns the state before the call: 0 for enabled, MF_GRAYED for greyed, and
    // -1 when there is no such item.
    EXPECT_EQ(EnableMenuItem(menu, 805, MF_GRAYED), 0);
    EXPECT_FALSE(vell::testing::ChooseMenuItem(frame, 805));
    EXPECT_EQ(EnableMenuItem(menu, 805, MF_ENABLED), static_cast<int>(MF_GRAYED));
    EXPECT_EQ(EnableMenuItem(menu, 4242, MF_GRAYED), -1);
    ASSERT_TRUE(vell::testing::ChooseMenuItem(frame, 805));
    // The choice only posts WM_COMMAND, so the frame has not seen it until the loop has run.
    RunLoop(0);
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{805}));
    for (const Seen& s : Log())
        if (s.message == WM_COMMAND) {
            // A zero lParam marks a command from a menu; one from an accelerator has 1 in the high
            // word.
            EXPECT_EQ(s.lParam, 0);
        }
    EXPECT_EQ(CheckMenuItem(menu, 807, MF_CHECKED), 0);
    EXPECT_EQ(GetMenuState(menu, 807, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
}

TEST_F(Frame, AcceleratorsMatchCharactersFromAnyKeyAndVirtualKeysWithTheirModifiers) {
    // The table was registered in capitals, so finding it here shows that resource names ignore
    // case.
    const HACCEL accel = LoadAccelerators(GetModuleHandle(nullptr), "accelerators");
    ASSERT_NE(accel, 0u);
    struct Case {
        UINT vk;
        bool ctrl, shift;
        const char* text;
        std::vector<WPARAM> commands;
    };
    const Case cases[] = {
        {'L', true, false, nullptr, {805}},      // Ctrl+L is character 12
        {'L', true, true, nullptr, {805}},       // Ctrl+Shift+L makes it too
        {VK_RETURN, false, false, "\r", {807}},  // Enter is 13, as Ctrl+M
        {'M', true, false, nullptr, {807}},
        {VK_DELETE, false, false, nullptr, {205}},
        {VK_OEM_COMMA, true, false, nullptr, {504}},
        {VK_OEM_COMMA, false, false, ",", {}},  // the virtual key needs its Ctrl
        {'L', false, false, nullptr, {}},
    };
    for (const Case& c : cases) {
        // Without this the commands of earlier cases would be counted again.
        Log().clear();
        vell::testing::InjectKey(frame, c.vk, c.ctrl, c.shift, false, c.text);
        RunLoop(accel);
        EXPECT_EQ(Commands(), c.commands) << "key " << c.vk << " ctrl " << c.ctrl;
        for (const Seen& s : Log())
            if (s.message == WM_COMMAND) {
                EXPECT_EQ(HIWORD(s.lParam), 1);
            }
    }
    // a key no accelerator takes reaches the window as key and character messages
    Log().clear();
    vell::testing::InjectKey(frame, 'Q', false, false);
    RunLoop(accel);
    bool sawChar = false;
    // The key is injected without Shift, so the character must be the small letter.
    for (const Seen& s : Log()) sawChar |= s.message == WM_CHAR && s.wParam == 'q';
    EXPECT_TRUE(sawChar);
    // a character beyond ASCII arrives as its UTF-8 bytes, in order
    Log().clear();
    vell::testing::InjectKey(frame, 'E', false, false, false, "\xC3\xA9");
    RunLoop(accel);
    std::vector<WPARAM> bytes;
    for (const Seen& s : Log())
        if (s.message == WM_CHAR) bytes.push_back(s.wParam);
    // The text is two bytes long, and each of them comes as its own WM_CHAR.
    EXPECT_EQ(bytes, (std::vector<WPARAM>{0xC3, 0xA9}));
    // a greyed command's accelerator does nothing
    EnableMenuItem(GetMenu(frame), 805, MF_GRAYED);
    Log().clear();
    vell::testing::InjectKey(frame, 'L', true, false);
    RunLoop(accel);
    EXPECT_TRUE(Commands().empty());
    DestroyAcceleratorTable(accel);
}

TEST_F(Frame, KeysForANativeControlPassTheAcceleratorsFirstAndTheRestReachTheControl) {
    const HACCEL accel = LoadAccelerators(GetModuleHandle(nullptr), "ACCELERATORS");
    const HWND edit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 120, 24,
                                   frame, static_cast<HMENU>(7), GetModuleHandle(nullptr), nullptr);
    ASSERT_NE(edit, 0u);
    SetFocus(edit);
    // Lets the focus change settle before the keys are injected.
    vell::testing::RunUntilIdle();
    vell::testing::InjectKey(edit, 'A', false, true, false, "A");
    vell::testing::InjectKey(edit, 'B', false, false, false, "b");
    vell::testing::InjectKey(edit, 'E', false, false, false, "\xC3\xA9");
    // Clears only the log; the injected keys are still queued for the loop below.
    Log().clear();
    RunLoop(accel);
    char text[32];
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "Ab\xC3\xA9") << "keys not taken reach the control, in order, once each";
    // Ctrl+L is the program's: it never reaches the control
    vell::testing::InjectKey(edit, 'L', true, false);
    // Delete is a virtual-key accelerator: the control's text stays
    vell::testing::InjectKey(edit, VK_HOME, false, false);
    // Home has put the caret in front of the A, so a Delete that got through to the control would
    // remove it and change the text.
    vell::testing::InjectKey(edit, VK_DELETE, false, false);
    Log().clear();
    RunLoop(accel);
    // Both commands reach the frame although the keys were aimed at the edit control.
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{805, 205}));
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "Ab\xC3\xA9");
    DestroyWindow(edit);
    DestroyAcceleratorTable(accel);
}

TEST_F(Frame, MdiChildrenAreCreatedActivatedListedAndDestroyedInPlatformOrder) {
    // Only the addresses are used, to tell the objects apart; the values are never read.
    int objects[3];
    const HWND a = NewView("alpha", &objects[0]);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(g_childObject, &objects[0]) << "the MDI record carries the object";
    bool activated = false;
    // The child is told of its own activation by WM_MDIACTIVATE with wParam 1.
    for (const Seen& s : Log())
        activated |= s.window == a && s.message == WM_MDIACTIVATE && s.wParam == 1;
    EXPECT_TRUE(activated);
    const HWND b = NewView("beta", &objects[1]);
    const HWND c = NewView("gamma", &objects[2]);
    // A new child becomes the active one, so the last created wins.
    EXPECT_EQ(Active(), c);
    const HMENU windowPopup = GetSubMenu(GetMenu(frame), 2);
    EXPECT_EQ(WindowList(windowPopup),
              (std::vector<std::string>{"65000:&1 alpha", "65001:&2 beta", "65002:&3 gamma*"}));
    // choosing a window-list entry activates that child (through DefFrameProc)
    SendMessage(frame, WM_COMMAND, 65000, 0);
    EXPECT_EQ(Active(), a);
    SendMessage(g_client, WM_MDIACTIVATE, b, 0);
    EXPECT_EQ(Active(), b);
    // closing the active child activates the one activated before it; ids close up
    SendMessage(b, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(b));
    // Activation went gamma, alpha, beta, so closing beta goes back to alpha and not to the newest
    // child. In the list gamma then moves from 65002 to 65001.
    EXPECT_EQ(Active(), a);
    EXPECT_EQ(WindowList(windowPopup),
              (std::vector<std::string>{"65000:&1 alpha*", "65001:&2 gamma"}));
    SendMessage(g_client, WM_MDIDESTROY, a, 0);
    SendMessage(g_client, WM_MDIDESTROY, c, 0);
    EXPECT_EQ(Active(), 0u);
    EXPECT_TRUE(WindowList(windowPopup).empty());
    // The one item left is the Cascade command from the table.
    EXPECT_EQ(GetMenuItemCount(windowPopup), 1) << "the list and its separator are gone";
}

TEST_F(Frame, MdiSetMenuPutsTheChildMenuOnTheFrameAndMovesTheWindowList) {
    int object;
    const HWND v = NewView("view", &object);
    const HMENU viewMenu = LoadMenu(GetModuleHandle(nullptr), MAKEINTRESOURCE(100));
    const HMENU frameMenu = GetMenu(frame);
    // The first argument is the new frame menu and the second the popup in it that takes the
    // window list; the menu it replaces is returned, and is not destroyed.
    const LRESULT old = SendMessage(g_client, WM_MDISETMENU, viewMenu, GetSubMenu(viewMenu, 2));
    DrawMenuBar(frame);
    EXPECT_EQ(static_cast<HMENU>(old), frameMenu);
    EXPECT_EQ(GetMenu(frame), viewMenu);
    EXPECT_EQ(vell::testing::MenuBarText(frame), "&File|&Edit|&Window");
    EXPECT_EQ(WindowList(GetSubMenu(viewMenu, 2)), (std::vector<std::string>{"65000:&1 view*"}));
    // The list moves as a whole, leaving no entries behind in the old popup.
    EXPECT_TRUE(WindowList(GetSubMenu(frameMenu, 2)).empty());
    // greying works on the menu now on the frame, and its items post to the frame
    EnableMenuItem(GetMenu(frame), 202, MF_GRAYED);
    EXPECT_FALSE(vell::testing::ChooseMenuItem(frame, 202));
    SendMessage(g_client, WM_MDIDESTROY, v, 0);
    // The frame's own menu goes back first, so the view menu is off the frame when it is destroyed
    // and TearDown finds the frame as it was made.
    SetMenu(frame, frameMenu);
    DestroyMenu(viewMenu);
}

TEST_F(Frame, MdiSystemKeysCloseAndCycleChildren) {
    int o1, o2;
    const HWND a = NewView("a", &o1);
    const HWND b = NewView("b", &o2);
    ASSERT_EQ(Active(), b);
    // Ctrl+F6 goes to the next child; with two of them that is the other one. Ctrl+F4 below closes
    // the child that is active.
    vell::testing::InjectKey(b, VK_F6, true, false);
    RunLoop(0);
    EXPECT_EQ(Active(), a);
    vell::testing::InjectKey(a, VK_F4, true, false);
    RunLoop(0);
    EXPECT_FALSE(IsWindow(a));
    EXPECT_EQ(Active(), b);
    // Alt+- is the child's system menu, not a key for the child
    Log().clear();
    vell::testing::InjectKey(b, VK_OEM_MINUS, false, false, true, "-");
    RunLoop(0);
    // The loop's MDI step takes the key before dispatch, so the child logs no system key and stays
    // open.
    EXPECT_FALSE(Saw(b, WM_SYSKEYDOWN));
    EXPECT_TRUE(IsWindow(b));
}

TEST_F(Frame, TilingHorizontallySharesTheClientAmongChildren) {
    int o1, o2;
    const HWND a = NewView("a", &o1);
    const HWND b = NewView("b", &o2);
    SendMessage(g_client, WM_MDITILE, MDITILE_HORIZONTAL | MDITILE_SKIPDISABLED, 0);
    RECT ra, rb, client;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    GetClientRect(g_client, &client);
    // Horizontal tiles are stacked: same left edge and width, different tops, and heights that
    // together fit the client area.
    EXPECT_EQ(ra.right - ra.left, rb.right - rb.left);
    EXPECT_EQ(ra.left, rb.left);
    EXPECT_NE(ra.top, rb.top);
    // The client rectangle starts at 0, so its bottom is also its height.
    EXPECT_LE((ra.bottom - ra.top) + (rb.bottom - rb.top), client.bottom);
    SendMessage(g_client, WM_MDICASCADE, MDITILE_SKIPDISABLED, 0);
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    EXPECT_NE(ra.top, rb.top);
    // maximised, its system commands sit on the frame's bar and come as WM_COMMAND
    ShowWindow(b, SW_MAXIMIZE);
    SendMessage(g_client, WM_MDIACTIVATE, b, 0);
    EXPECT_TRUE(IsZoomed(b));
    // a new frame caption keeps the maximised child's title after it
    SetWindowText(frame, "Editor");
    // The caption is built from the frame's own text and the child's title, so setting the one
    // must not lose the other.
    EXPECT_EQ(vell::testing::ShownText(frame), "Editor - [b]");
    EXPECT_FALSE(vell::testing::ChooseMenuItem(frame, SC_MAXIMIZE)) << "not offered";
    Log().clear();
    ASSERT_TRUE(vell::testing::ChooseMenuItem(frame, SC_RESTORE));
    RunLoop(0);
    bool viaFrame = false;
    for (const Seen& s : Log())
        viaFrame |= s.window == frame && s.message == WM_COMMAND && s.wParam == SC_RESTORE;
    // The command passes through FrameProc, which lets the SC_ range go on to DefFrameProc, and
    // that is what restores the child.
    EXPECT_TRUE(viaFrame);
    EXPECT_FALSE(IsZoomed(b));
    EXPECT_FALSE(vell::testing::ChooseMenuItem(frame, SC_RESTORE)) << "gone once restored";
    // minimising tells the child so (the staff view skips its layout then)
    Log().clear();
    ShowWindow(a, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(a));
    bool minimised = false;
    for (const Seen& s : Log())
        minimised |= s.window == a && s.message == WM_SIZE && s.wParam == SIZE_MINIMIZED;
    EXPECT_TRUE(minimised);
    SendMessage(g_client, WM_MDIICONARRANGE, 0, 0);
    RECT icon, area;
    GetWindowRect(a, &icon);
    // Both rectangles are in screen coordinates, so they can be compared directly.
    GetWindowRect(g_client, &area);
    EXPECT_LE(icon.bottom, area.bottom);
    EXPECT_GT(icon.top, (area.top + area.bottom) / 2) << "icons sit along the bottom";
}

}  // namespace

// A toolbar button that goes grey when pressed (Play while playing) must not hand the
// keys, and with them the activation, to a control of another MDI child.
TEST_F(Frame, AWindowGreyedWithTheKeysLeavesTheActiveChildActive) {
    int objects[2];
    const HWND a = NewView("alpha", &objects[0]);
    // The list sits in alpha, which stops being active when beta is created, so it is a control
    // that could take the keys but must not.
    const HWND list = CreateWindow("LISTBOX", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 80, 60, a,
                                   static_cast<HMENU>(32), GetModuleHandle(nullptr), nullptr);
    const HWND b = NewView("beta", &objects[1]);
    ASSERT_NE(list, 0u);
    ASSERT_EQ(Active(), b);
    RegisterRecordingClass("TestButton");
    const HWND button =
        CreateWindow("TestButton", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, frame,
                     static_cast<HMENU>(7), GetModuleHandle(nullptr), nullptr);
    ASSERT_NE(button, 0u);
    SetActiveWindow(frame);
    SetFocus(button);
    vell::testing::RunUntilIdle();
    // The case only means something if the button really has the keys before it is disabled.
    ASSERT_EQ(vell::testing::KeyboardFocusWindow(), button);
    EnableWindow(button, FALSE);
    // Lets any focus change that follows from disabling the button happen before the checks.
    vell::testing::RunUntilIdle();
    EXPECT_EQ(Active(), b);
    // Checked as well as the active child, since keys moving into alpha's list are what would pull
    // the activation away from beta.
    EXPECT_NE(vell::testing::KeyboardFocusWindow(), list) << "the keys went to alpha's list";
    DestroyWindow(button);
}
