// Window objects on real platform windows: binding, lifetime, default handling, MDI
// routing, command greying, toolbar placement and the message loop.
#include "platform/shell.h"
#include "winlib/window_object.h"
#include "winlib_fixture.h"

using namespace vell::winlib;

namespace {

using Tracked = Counted<Window>;
using Watched = Recording<Window>;
using WatchedFrame = Recording<MdiFrame>;

// The same ids register the menus below and name them when a frame or child window is constructed.
constexpr UINT kFrameMenu = 7100;
constexpr UINT kChildMenu = 7101;

// The tree is written flat, each popup followed directly by its own items. MF_END marks the last
// item of its level: on "&File" it closes the menu bar, on "&Open" it closes the popup.
const MenuTemplateItem kFrameMenuItems[] = {
    {MF_POPUP | MF_END, 0, "&File"},
    {MF_STRING, 101, "&New"},
    {MF_STRING | MF_END, 102, "&Open"},
};
// "&File" has no MF_END here because "&Window" follows on the same level. That puts "&Window" at
// position 1, the value the tests give to windowMenuPosition.
const MenuTemplateItem kChildMenuItems[] = {
    {MF_POPUP, 0, "&File"},
    {MF_STRING | MF_END, 101, "&New"},
    {MF_POPUP | MF_END, 0, "&Window"},
    {MF_STRING | MF_END, 1001, "&Cascade"},
};

void RegisterMenus() {
    // Static like the item arrays it points to, so the pointers handed over stay valid after this
    // function returns.
    static const ResourceEntry entries[] = {
        {ResourceKind::Menu, MAKEINTRESOURCE(kFrameMenu), kFrameMenuItems,
         std::size(kFrameMenuItems)},
        {ResourceKind::Menu, MAKEINTRESOURCE(kChildMenu), kChildMenuItems,
         std::size(kChildMenuItems)},
    };
    RegisterResources(entries, std::size(entries));
}

// A window whose class name the test chooses.
class NamedWindow : public Watched {
public:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    NamedWindow(WindowObject* parent, LPCSTR className)
        : Watched(parent, "Named", nullptr), name_(className) {}
    LPCSTR ClassName() const override { return name_; }

private:
    LPCSTR name_;
};

// The live counts are static and shared by all tests in the process. They go back to zero in SetUp
// so that objects left over from a failed test do not disturb the counts of the next one.
class WindowTest : public WinlibTest {
protected:
    void SetUp() override {
        WinlibTest::SetUp();
        RegisterMenus();
        Tracked::alive = 0;
        Watched::alive = 0;
        WatchedFrame::alive = 0;
    }
    // A frame with its MDI client, recorded as the application's main window.
    WatchedFrame* MakeFrame(LPCSTR menu = nullptr) {
        // The frame becomes the main window before Create, so it is already known as such while
        // its creation messages run. Callers do not delete it: the object goes when its window is
        // destroyed.
        auto* frame = new WatchedFrame("Frame", 0, 0, 640, 480, menu);
        app->mainWindow = frame;
        frame->Create();
        return frame;
    }
};

TEST_F(WindowTest, DestroyingAParentDeletesEveryObjectOnceAndChildrenNeverTouchTheFreedParent) {
    auto* top = new Tracked(nullptr, "Top", 0, 0, 300, 200, nullptr);
    auto* first = new Tracked(top, "First", nullptr);
    new Tracked(top, "Second", nullptr);
    new Tracked(first, "Grandchild", nullptr);
    // Only the top window is created explicitly. The children and the grandchild get their windows
    // through it, which is why the table then holds four entries.
    top->Create();
    ASSERT_NE(first->handle, 0u);
    EXPECT_EQ(Tracked::alive, 4);
    EXPECT_EQ(TheWindowTable().Count(), 4u);

    // The platform call is used instead of the object's own Destroy, so the clean-up must follow
    // from the destroy messages alone. After it, top and first point to freed objects.
    DestroyWindow(top->handle);
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_EQ(TheWindowTable().Count(), 0u);
}

TEST_F(WindowTest, TheApplicationEndsItsMainWindowExactlyOnce) {
    // Destroyed before the application ends: the application must not delete it again.
    auto* frame = MakeFrame();
    DestroyWindow(frame->handle);
    // The frame object is gone, so it must have cleared both of the application's pointers to it.
    // A stale mainWindow would be deleted a second time by the reset below.
    EXPECT_EQ(app->mainWindow, nullptr);
    EXPECT_EQ(app->mdiFrame, nullptr);
    app.reset();
    EXPECT_EQ(WatchedFrame::alive, 0);

    // Still open when the application ends: its window is destroyed and it deletes itself.
    app = std::make_unique<TestApplication>();
    frame = MakeFrame();
    // The handle is copied first because the frame object can no longer be read once the
    // application has ended.
    const HWND window = frame->handle;
    app.reset();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(WatchedFrame::alive, 0);

    // Never created: deleted by the application.
    app = std::make_unique<TestApplication>();
    // Without a window no destroy message will arrive to delete the object, so that falls to the
    // application itself.
    app->mainWindow = new Tracked(nullptr, "Never shown", nullptr);
    app.reset();
    EXPECT_EQ(Tracked::alive, 0);
}

TEST_F(WindowTest, WmCloseOnTheTopLevelWindowPostsQuitAndOnAChildDestroysTheChild) {
    auto* top = new Tracked(nullptr, "Top", 0, 0, 300, 200, nullptr);
    auto* child = new Tracked(top, "Child", nullptr);
    top->Create();
    const HWND childWindow = child->handle;

    // The child goes first, while no quit has been posted, so that the two outcomes of WM_CLOSE
    // can be told apart. The one object still alive afterwards is top.
    SendMessage(childWindow, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(childWindow));
    EXPECT_EQ(Tracked::alive, 1);
    EXPECT_FALSE(QuitPosted());

    SendMessage(top->handle, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(top->handle));
    EXPECT_TRUE(QuitPosted());
    // WM_CLOSE posted the quit but left the window standing, so it still has to be destroyed here.
    top->Destroy();
    EXPECT_EQ(Tracked::alive, 0);
}

TEST_F(WindowTest, DestroyWithoutAWindowDeletesTheObjectAndSizeNotificationsAreStored) {
    auto* loose = new Tracked(nullptr, "Loose", nullptr);
    // There is no window to destroy, so the object must be deleted directly. Both this path and
    // the windowed one leave the pointer dangling.
    loose->Destroy();
    EXPECT_EQ(Tracked::alive, 0);

    auto* top = new Tracked(nullptr, "Top", 0, 0, 300, 200, nullptr);
    top->Create();
    // The messages are sent by hand with made-up values; they change what the object stores, not
    // the real window. Width and x travel in the low word, height and y in the high word.
    SendMessage(top->handle, WM_SIZE, 0, MAKELPARAM(123, 45));
    // -3 travels as the word 0xFFFD and has to be sign-extended when unpacked; read as unsigned, x
    // would be 65533.
    SendMessage(top->handle, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(-3), 7));
    EXPECT_EQ(top->Width(), 123);
    EXPECT_EQ(top->Height(), 45);
    EXPECT_EQ(top->x, -3);
    EXPECT_EQ(top->y, 7);
    top->Destroy();
}

TEST_F(WindowTest, MoveOfAShownWindowKeepsTheStoredSizeAsTheInnerSize) {
    auto* top = new Tracked(nullptr, "Top", 0, 0, 400, 300, nullptr);
    auto* framed = new Tracked(top, "Framed", nullptr);
    // The border must be added before Create, which makes the window from the stored style. With a
    // border the outer and inner sizes differ, so Move has to enlarge the outer rectangle for the
    // client area to come out at 120 by 60.
    framed->style |= WS_BORDER;
    top->Create();
    framed->Move(10, 20, 120, 60);
    RECT inner{};
    GetClientRect(framed->handle, &inner);
    EXPECT_EQ(inner.right, 120);
    EXPECT_EQ(inner.bottom, 60);
    EXPECT_EQ(framed->Width(), 120);
    EXPECT_EQ(framed->x, 10);
    top->Destroy();
}

// A window class is registered once per name, so the first object to use a name fixes the window
// procedure for the later ones. Binding an object to its handle must therefore work under either
// procedure.
TEST_F(WindowTest, TheFirstObjectOfAClassNameDecidesItsProcedureAndBothKindsStillBind) {
    auto* frame = MakeFrame();
    // A plain child registers "Winlib Shared" with the ordinary procedure ...
    auto* plain = new NamedWindow(frame, "Winlib Shared");
    // The constructor flags the window as an MDI child because the frame already has its client.
    // Clearing the flag before Create makes it an ordinary child.
    plain->isMdiChild = 0;
    plain->Create();
    WNDCLASS cls{};
    ASSERT_TRUE(GetClassInfo(ProgramInstance(), "Winlib Shared", &cls));
    EXPECT_EQ(cls.lpfnWndProc, &OrdinaryWindowProcedure);
    // ... and a later MDI child of that name keeps it, yet is bound and activated.
    auto* document = new NamedWindow(frame, "Winlib Shared");
    ASSERT_EQ(document->isMdiChild, 1);
    frame->CreateChild(document);
    ASSERT_NE(document->handle, 0u);
    EXPECT_EQ(TheWindowTable().Find(document->handle), document);
    EXPECT_EQ(document->activations, 1);

    // The other way round: an MDI child first fixes the MDI child procedure.
    auto* mdiFirst = new NamedWindow(frame, "Winlib Mdi First");
    frame->CreateChild(mdiFirst);
    ASSERT_TRUE(GetClassInfo(ProgramInstance(), "Winlib Mdi First", &cls));
    EXPECT_EQ(cls.lpfnWndProc, &MdiChildWindowProcedure);
    auto* laterPlain = new NamedWindow(frame, "Winlib Mdi First");
    laterPlain->isMdiChild = 0;
    laterPlain->Create();
    EXPECT_EQ(TheWindowTable().Find(laterPlain->handle), laterPlain);

    // Ending the application destroys the frame and with it the four named windows, MDI children
    // and plain ones alike.
    app.reset();
    EXPECT_EQ(Watched::alive, 0);
}

TEST_F(WindowTest, MdiChildrenGetOrdinalsFrom65000AndActivationInstallsTheirMenu) {
    auto* frame = MakeFrame(MAKEINTRESOURCE(kFrameMenu));
    auto* first = new Watched(frame, "One", MAKEINTRESOURCE(kChildMenu));
    // Position 1 counts from zero and selects "&Window" in the child's menu, the popup checked
    // through windowSubmenu below.
    first->windowMenuPosition = 1;
    frame->CreateChild(first);
    auto* second = new Watched(frame, "Two", MAKEINTRESOURCE(kChildMenu));
    second->windowMenuPosition = 1;
    frame->CreateChild(second);

    EXPECT_EQ(first->mdiOrdinal, 65000);
    EXPECT_EQ(second->mdiOrdinal, 65001);
    EXPECT_EQ(second->activations, 1);
    EXPECT_NE(second->menuHandle, first->menuHandle);  // each view loads its own copy
    // The frame shows the menu of whichever child is active. The second child was activated last,
    // so its copy is installed.
    EXPECT_EQ(GetMenu(frame->handle), second->menuHandle);
    EXPECT_EQ(second->windowSubmenu, GetSubMenu(second->menuHandle, 1));
    EXPECT_EQ(frame->FindActiveChild(), second);

    second->Destroy();  // WM_MDIDESTROY; the platform activates the next child
    EXPECT_EQ(Watched::alive, 1);
    // With the second child gone, the first must be active again and its menu back on the frame;
    // otherwise the frame would be left showing the menu of a destroyed child.
    EXPECT_EQ(frame->FindActiveChild(), first);
    EXPECT_EQ(GetMenu(frame->handle), first->menuHandle);
    frame->Destroy();
    EXPECT_EQ(Watched::alive, 0);
}

TEST_F(WindowTest, CommandsOfAnMdiChildReachTheFrameOrBecomeSystemCommandsForTheActiveChild) {
    // Creation order matters here: "Other" gets ordinal 65000 and "Active" gets 65001, and the
    // child created last starts as the active one.
    auto* frame = MakeFrame();
    auto* other = new Watched(frame, "Other", nullptr);
    frame->CreateChild(other);
    auto* active = new Watched(frame, "Active", nullptr);
    frame->CreateChild(active);

    // A window-list entry reaches the frame, whose default handling activates that child.
    SendMessage(active->handle, WM_COMMAND, 65000, 0);
    EXPECT_TRUE(frame->Saw(WM_COMMAND, 65000));
    EXPECT_EQ(frame->FindActiveChild(), other);
    SendMessage(other->handle, WM_COMMAND, 65001, 0);
    EXPECT_TRUE(frame->Saw(WM_COMMAND, 65001));
    EXPECT_EQ(frame->FindActiveChild(), active);

    // 0xF000 and 0xF150 are the two ends of the range that is turned into system commands, and
    // both belong to it. They are sent to the inactive child, so their arrival at the other one
    // shows that the active child is the target, not the receiver.
    for (WPARAM command : {WPARAM{0xF000}, WPARAM{0xF150}}) {
        SendMessage(other->handle, WM_COMMAND, command, 0);
        EXPECT_TRUE(active->Saw(WM_SYSCOMMAND, command)) << command;
        EXPECT_FALSE(other->Saw(WM_SYSCOMMAND, command)) << command;
    }
    SendMessage(other->handle, WM_COMMAND, 0xF151, 0);  // outside the range: default only
    EXPECT_FALSE(active->Saw(WM_SYSCOMMAND, 0xF151));
    EXPECT_FALSE(frame->Saw(WM_COMMAND, 0xF151));

    // Commands below 65000 go from the frame to the active child.
    frame->SendToActiveChild(MessageRecord{WM_COMMAND, 1234, 0});
    EXPECT_TRUE(active->Saw(WM_COMMAND, 1234));
    frame->CloseAllChildren();
    // Both child objects are deleted now, so other and active must not be used again. With no
    // active child left, SendToActiveChild returns 0.
    EXPECT_EQ(Watched::alive, 0);
    EXPECT_EQ(frame->FindActiveChild(), nullptr);
    EXPECT_EQ(frame->SendToActiveChild(MessageRecord{WM_COMMAND, 1234, 0}), 0);
    frame->Destroy();
}

TEST_F(WindowTest, GreyingFollowsTheConditionMaskInTheMenuAndOnToolbarButtons) {
    // Each entry pairs a command with the condition bits that grey it, and the zero pair ends the
    // table. Command 101 depends on bit 2, while 102 has an empty mask and so stays enabled. The
    // table is static because the frame refers to it until it is destroyed.
    static const CommandEnableEntry table[] = {{101, 2}, {102, 0}, {0, 0}};
    auto* frame = new WatchedFrame("Frame", 0, 0, 640, 480, MAKEINTRESOURCE(kFrameMenu));
    app->mainWindow = frame;
    // The toolbar and its buttons are built before the frame is created, so they get their windows
    // along with it.
    frame->toolbar = new Toolbar(frame, 24, 4, 4);
    auto* newButton = new PushButton(frame->toolbar, 101);
    auto* openButton = new PushButton(frame->toolbar, 102);
    frame->enableTable = table;
    frame->Create();
    ASSERT_NE(newButton->handle, 0u);
    const HMENU menu = GetMenu(frame->handle);

    // The conditions become 2 | 8 = 10. For 101, 10 & 2 is non-zero and it is greyed; for 102, 10
    // & 0 is zero and it stays enabled. The menu item and the button must agree.
    frame->DisableCommands(2 | 8);
    EXPECT_TRUE(GetMenuState(menu, 101, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(menu, 102, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(IsWindowEnabled(newButton->handle));
    EXPECT_TRUE(IsWindowEnabled(openButton->handle));

    // Lifting bit 2 leaves 10 - 2 = 8 in force. Since 8 & 2 is zero, command 101 comes back even
    // though another condition still holds.
    frame->EnableCommands(2);
    EXPECT_EQ(frame->disabledConditions, 8u);
    EXPECT_FALSE(GetMenuState(menu, 101, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(IsWindowEnabled(newButton->handle));

    // System buttons never reach the library's procedures, so they are the owner's to end.
    const HWND frameWindow = frame->handle;
    frame->Destroy();
    EXPECT_FALSE(IsWindow(frameWindow));
    delete newButton;
    delete openButton;
}

TEST_F(WindowTest, AHiddenToolbarLeavesTheClientTheWholeFrameAndShowingItMovesTheClientDown) {
    auto* frame = new WatchedFrame("Frame", 0, 0, 640, 480, nullptr);
    app->mainWindow = frame;
    frame->toolbar = new Toolbar(frame, 24, 4, 4);
    frame->Create();
    RECT inner{};
    GetClientRect(frame->handle, &inner);
    // Gives the MDI client's rectangle in the frame's client coordinates. Only the top left corner
    // is converted; width and height come from the screen rectangle, as moving the origin does not
    // change them.
    auto clientRect = [&] {
        RECT r{};
        GetWindowRect(frame->mdiClient, &r);
        POINT topLeft{r.left, r.top};
        ScreenToClient(frame->handle, &topLeft);
        return RECT{topLeft.x, topLeft.y, topLeft.x + (r.right - r.left),
                    topLeft.y + (r.bottom - r.top)};
    };
    frame->ShowToolbar(FALSE);
    RECT client = clientRect();
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.bottom - client.top, inner.bottom);
    EXPECT_FALSE(IsWindowVisible(frame->toolbar->handle));

    frame->ShowToolbar(TRUE);
    const int bar = frame->toolbar->Height();
    client = clientRect();
    // The client starts one row below the stored bar height and loses that same row in height, so
    // its bottom still meets the frame's: (bar + 1) + (inner.bottom - bar - 1) = inner.bottom.
    EXPECT_EQ(client.top, bar + 1);
    EXPECT_EQ(client.bottom - client.top, inner.bottom - bar - 1);
    EXPECT_EQ(client.right - client.left, inner.right);
    EXPECT_TRUE(IsWindowVisible(frame->toolbar->handle));

    // Resizing the frame keeps the arrangement.
    MoveWindow(frame->handle, 0, 0, 500, 400, TRUE);
    // The frame's inner size is read again because the old rectangle is out of date. The bar
    // height is reused on purpose, since a resize must not change it.
    GetClientRect(frame->handle, &inner);
    client = clientRect();
    EXPECT_EQ(client.top, bar + 1);
    EXPECT_EQ(client.right - client.left, inner.right);
    EXPECT_EQ(frame->toolbar->Width(), inner.right);
    frame->Destroy();
}

// The strip's stored height is its inner height once WM_SIZE has run; moving it by that
// must give back the same outer height, whether or not the frame is on screen yet.
TEST_F(WindowTest, FrameResizesKeepTheToolbarStripsOuterHeight) {
    for (const bool frameShown : {false, true}) {
        SCOPED_TRACE(frameShown ? "frame shown" : "frame hidden");
        auto* frame = new WatchedFrame("Frame", 0, 0, 640, 480, nullptr);
        app->mainWindow = frame;
        frame->toolbar = new Toolbar(frame, 24, 4, 4);
        // Set before Create, which shows the frame or leaves it hidden accordingly.
        frame->showCommand = frameShown ? SW_SHOW : SW_HIDE;
        frame->Create();
        ASSERT_NE(frame->toolbar->handle, 0u);
        auto outerHeight = [&] {
            RECT r{};
            GetWindowRect(frame->toolbar->handle, &r);
            return static_cast<int>(r.bottom - r.top);
        };
        EXPECT_EQ(outerHeight(), 24 + 2 * 4 + 2);
        const int stored = frame->toolbar->Height();
        // The size differs in every round, from 500 by 400 up to 580 by 440, so each move is a
        // real resize. If the stored inner height were taken for the outer one, the strip would
        // lose its border's height each time, and repeating makes the loss add up.
        for (int i = 0; i < 5; ++i)
            MoveWindow(frame->handle, 0, 0, 500 + 20 * i, 400 + 10 * i, TRUE);
        frame->ShowToolbar(TRUE);
        EXPECT_EQ(outerHeight(), 24 + 2 * 4 + 2);
        EXPECT_EQ(frame->toolbar->Height(), stored);
        RECT inner{};
        GetClientRect(frame->toolbar->handle, &inner);
        EXPECT_EQ(inner.bottom, stored);
        frame->Destroy();
    }
}

TEST_F(WindowTest, ScrollMessagesGoToTheChildBarNamedInLParam) {
    auto* top = new Tracked(nullptr, "Top", 0, 0, 300, 200, nullptr);
    // The bar is a local object, not one that its window deletes. Its parent is destroyed at the
    // end of the test, before the bar's own destructor runs, so the bar must cope with losing its
    // parent first.
    ScrollBar bar(top, TRUE, nullptr);
    bar.Move(0, 180, 300, 16);
    top->Create();
    ASSERT_NE(bar.handle, 0u);
    EXPECT_EQ(GetScrollPos(bar.handle, SB_CTL), 1);

    // The bar's handle goes in the high word of lParam and the scroll code in wParam. A page is
    // 10, so the default position 1 becomes 11, both in the object and in the platform's control.
    SendMessage(top->handle, WM_HSCROLL, SB_PAGEDOWN, MAKELPARAM(0, static_cast<WORD>(bar.handle)));
    EXPECT_EQ(bar.position, 11);
    EXPECT_EQ(GetScrollPos(bar.handle, SB_CTL), 11);
    // The window's own bars name no handle; no child takes those.
    SendMessage(top->handle, WM_HSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(bar.position, 11);
    top->Destroy();
}

// Keeps the name of the first file dropped on it, then lets the library finish the drop.
template <class Base>
class DropTarget : public Counted<Base> {
public:
    using Counted<Base>::Counted;
    void OnDropFiles(HANDLE drop) override {
        // The path must be read before the base handler runs, because that call finishes the drop
        // and the handle is not to be used afterwards.
        dropped.push_back(DragQueryFilePath(drop, 0));
        Counted<Base>::OnDropFiles(drop);
    }
    std::vector<std::string> dropped;
};

TEST_F(WindowTest, FilesDroppedOnAFrameOrAWindowReachOnDropFiles) {
    auto* frame = new DropTarget<MdiFrame>("Frame", 0, 0, 320, 240, nullptr);
    app->mainWindow = frame;
    frame->Create();
    auto* window = new DropTarget<Window>(nullptr, "Window", 0, 0, 200, 100, nullptr);
    window->Create();
    DragAcceptFiles(frame->handle, TRUE);
    DragAcceptFiles(window->handle, TRUE);

    // DropFiles returns the window that took the drop. What OnDropFiles recorded is looked at only
    // after RunUntilIdle has let the waiting messages through.
    EXPECT_EQ(vell::testing::DropFiles(frame->handle, {"/tmp/a.vlm"}, POINT{5, 5}), frame->handle);
    EXPECT_EQ(vell::testing::DropFiles(window->handle, {"/tmp/b.mid"}, POINT{5, 5}),
              window->handle);
    vell::testing::RunUntilIdle();
    EXPECT_EQ(frame->dropped, std::vector<std::string>{"/tmp/a.vlm"});
    EXPECT_EQ(window->dropped, std::vector<std::string>{"/tmp/b.mid"});
    window->Destroy();
    frame->Destroy();
}

// An application whose start-up steps note their names, so that the order in which Run calls them
// can be compared. The last step also queues everything the message loop needs to finish by
// itself.
class LoopApplication : public Application {
public:
    LoopApplication() : Application(GetModuleHandle(nullptr), 0, "", SW_SHOW, "Loop") {}
    void InitApplication() override { steps.push_back("application"); }
    void InitInstance() override { steps.push_back("instance"); }
    void InitMainWindow() override {
        steps.push_back("main window");
        auto* frame = new WatchedFrame("Loop frame", 0, 0, 320, 240, nullptr);
        mainWindow = frame;
        const ACCEL keys[] = {{FVIRTKEY, static_cast<WORD>(VK_F1), 4321}};
        frame->accelerators = CreateAcceleratorTable(keys, 1);
        frame->Create();
        // Both messages wait in the queue until Run enters its loop. The key must be posted before
        // the close: it has to be translated into command 4321 before the quit ends the loop.
        PostMessage(frame->handle, WM_KEYDOWN, VK_F1, 0);
        PostMessage(frame->handle, WM_CLOSE, 0, 0);
        // The local variable hides the member of the same name, hence the explicit this.
        this->frame = frame;
    }
    std::vector<std::string> steps;
    WatchedFrame* frame = nullptr;
};

TEST_F(WindowTest, RunInitialisesInOrderAppliesAcceleratorsAndEndsWhenTheFrameCloses) {
    // The fixture's own application is ended first, so that only one exists while the loop runs.
    app.reset();
    {
        LoopApplication loop;
        EXPECT_EQ(loop.Run(), 0);
        EXPECT_EQ(loop.steps, (std::vector<std::string>{"application", "instance", "main window"}));
        // Closing the frame only posted the quit, so the frame is still alive after Run returns
        // and its record can be read.
        ASSERT_NE(loop.mainWindow, nullptr);
        EXPECT_TRUE(loop.frame->Saw(WM_COMMAND, 4321));
        // An accelerator replaces the key press: the frame sees the command and not the key
        // itself.
        EXPECT_FALSE(loop.frame->Saw(WM_KEYDOWN, VK_F1));
        // The table's handle is kept in the frame, so it must be released before the block ends
        // and the application takes the frame with it.
        DestroyAcceleratorTable(loop.frame->accelerators);
    }
    EXPECT_EQ(WatchedFrame::alive, 0);
}

// A document holding a canvas, two scroll bars and a toolbar with a bitmap button, the
// way the programs' views are built: owned objects of system classes are members.
class Document : public Counted<Window> {
public:
    // The base window is constructed before the members, so the two bars can already link
    // themselves to this as their parent. The bars end with the document, while the canvas,
    // toolbar and button come from new and delete themselves when their windows are destroyed.
    explicit Document(MdiFrame* frame)
        : Counted<Window>(frame, "Document", nullptr),
          horizontalBar(this, TRUE, nullptr),
          verticalBar(this, FALSE, nullptr) {
        canvas = new Counted<Canvas>(this, "Canvas");
        toolbar = new Counted<Toolbar>(this, 26, 4, 4);
        new Counted<BitmapButton>(toolbar, 1101, 0, BitmapButton::Momentary);
    }
    ScrollBar horizontalBar;
    ScrollBar verticalBar;
    Canvas* canvas;
    Toolbar* toolbar;
};

TEST_F(WindowTest, AnMdiChildWithCanvasScrollBarsAndToolbarOpensClosesAndExitsCleanly) {
    // SetUp does not reset the counts for canvases, toolbars and bitmap buttons, so that is done
    // here.
    Counted<Canvas>::alive = Counted<Toolbar>::alive = Counted<BitmapButton>::alive = 0;
    Counted<Window>::alive = 0;
    auto* frame = MakeFrame();
    for (int round = 0; round < 2; ++round) {
        auto* document = new Document(frame);
        frame->CreateChild(document);
        ASSERT_NE(document->canvas->handle, 0u);
        ASSERT_NE(document->verticalBar.handle, 0u);
        vell::testing::RunUntilIdle();
        // The two rounds cover two ways to end: the first document is destroyed on its own while
        // the frame stays open, the second goes down with the frame when the application ends.
        if (round == 0) document->Destroy();  // the second stays open until exit
    }
    // Only the second document is counted. The frame is of another recorded type with its own
    // counter.
    EXPECT_EQ(Counted<Window>::alive, 1);
    // The close makes the loop return 0 but leaves the windows open. They are destroyed by the
    // reset below, after which every count must be zero.
    PostMessage(frame->handle, WM_CLOSE, 0, 0);
    EXPECT_EQ(app->MessageLoop(), 0);
    app.reset();
    EXPECT_EQ(Counted<Window>::alive, 0);
    EXPECT_EQ(Counted<Canvas>::alive, 0);
    EXPECT_EQ(Counted<Toolbar>::alive, 0);
    EXPECT_EQ(Counted<BitmapButton>::alive, 0);
    EXPECT_EQ(WatchedFrame::alive, 0);
}

}  // namespace
