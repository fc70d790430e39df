// The editor's toolbar: its buttons and places, commands reaching the frame as menu
// commands do, and greying with the frame's conditions.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "editor/editor_frame.h"
#include "editor/editor_toolbar.h"
#include "editor/resources/editor_resources.h"
#include "platform/testing.h"
#include "winlib/winlib.h"

using namespace vell::editor;
using namespace vell::notation;
using namespace vell::winlib;

namespace {

class ToolbarApplication : public Application {
public:
    ToolbarApplication() : Application(GetModuleHandle(nullptr), 0, "", SW_SHOW, "Toolbar Test") {}
    // Left empty because the fixture creates the frame and the toolbar itself, in the order it
    // needs.
    void InitInstance() override {}
};

// Notes the command number, the low word of wParam, of each WM_COMMAND that arrives and then lets
// MdiFrame handle the message as usual. The tests can so compare exactly which commands came, and
// in what order.
class CommandFrame : public MdiFrame {
public:
    using MdiFrame::MdiFrame;
    MessageResult HandleMessage(const MessageRecord& msg) override {
        if (msg.message == WM_COMMAND) commands.push_back(LOWORD(msg.wParam));
        return MdiFrame::HandleMessage(msg);
    }
    std::vector<WORD> commands;
};

class ToolbarTest : public ::testing::Test {
protected:
    // The order matters: the pictures and the application come before the windows, and the toolbar
    // is attached and shown before Create makes the frame's window. The enable table is set last,
    // before any test changes a condition.
    void SetUp() override {
        RegisterEditorResources();  // the buttons' pictures
        app = std::make_unique<ToolbarApplication>();
        frame = new CommandFrame("Editor", 0, 0, 680, 400, nullptr);
        toolbar = new EditorToolbar(frame);
        frame->ShowToolbar(TRUE);
        frame->Create();
        frame->enableTable = EDITOR_COMMAND_TABLE;  // the frame's own, as the menus use it
        vell::testing::RunUntilIdle();
    }
    // The frame goes first and the queue is emptied while the application still exists, so the
    // last window messages have something to run under. The check covers a SetUp that stopped
    // before making the frame.
    void TearDown() override {
        if (frame) frame->Destroy();
        vell::testing::RunUntilIdle();
        app.reset();
    }
    // Presses and releases at client point (5, 5), inside the 24 pixel button. The real cursor is
    // moved there before the release, so that the pointer's place and the message agree. An
    // unknown command fails the test and returns from this helper alone.
    void Click(WORD command) {
        BitmapButton* button = toolbar->Button(command);
        ASSERT_NE(button, nullptr) << command;
        SendMessage(button->handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        POINT inside{5, 5};
        ClientToScreen(button->handle, &inside);
        SetCursorPos(inside.x, inside.y);
        SendMessage(button->handle, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    }
    // Lists commands in the order of BUTTONS, which is not numeric: 205 stands before 202.
    // Expected lists have to follow that order.
    std::vector<WORD> Enabled() const {
        std::vector<WORD> on;
        for (const auto& place : EditorToolbar::BUTTONS)
            if (toolbar->Button(place.command)->enabled) on.push_back(place.command);
        return on;
    }

    std::unique_ptr<ToolbarApplication> app;
    CommandFrame* frame = nullptr;
    EditorToolbar* toolbar = nullptr;
};

TEST_F(ToolbarTest, NineteenMomentaryButtonsInThreeGapsAlongA34PixelStrip) {
    EXPECT_EQ(frame->toolbar, toolbar);
    // Each round sizes the frame differently, 700, 710 and 720 pixels wide, so a strip that grew
    // or shrank by a little on each layout would be caught.
    for (int resize = 0; resize < 3; ++resize) {
        frame->Move(0, 0, 700 + 10 * resize, 420);
        vell::testing::RunUntilIdle();
        RECT strip{};
        GetWindowRect(toolbar->handle, &strip);
        EXPECT_EQ(strip.bottom - strip.top, 34) << "after resize " << resize;
    }
    struct Expected {
        WORD command;
        int x;
    };
    // Buttons are 24 pixels wide and touch, with 8 more pixels at each gap: 105 ends at 52 + 24 =
    // 76, so 205 starts at 84. The same jump comes before 501 and before 601.
    const Expected table[] = {
        {101, 4},   {102, 28},  {105, 52},  {205, 84},  {202, 108}, {203, 132}, {204, 156},
        {206, 180}, {501, 212}, {503, 236}, {504, 260}, {505, 284}, {507, 308}, {508, 332},
        {510, 356}, {601, 388}, {602, 412}, {603, 436}, {604, 460},
    };
    // Counting the children themselves also catches a button that is missing from the table above.
    int count = 0;
    ChildList::Cursor cursor(toolbar->children);
    while (cursor.Next()) ++count;
    EXPECT_EQ(count, 19);
    for (const Expected& e : table) {
        BitmapButton* button = toolbar->Button(e.command);
        ASSERT_NE(button, nullptr) << e.command;
        ASSERT_NE(button->handle, 0u);
        EXPECT_EQ(button->kind, BitmapButton::Momentary);
        RECT r{};
        GetWindowRect(button->handle, &r);
        POINT origin{r.left, r.top};
        ScreenToClient(toolbar->handle, &origin);
        EXPECT_EQ(origin.x, e.x) << e.command;
        EXPECT_EQ(origin.y, 4) << e.command;
        EXPECT_EQ(r.right - r.left, 24);
        EXPECT_EQ(r.bottom - r.top, 24);
    }
}

TEST_F(ToolbarTest, AClickSendsTheCommandToTheFrameAndTheButtonComesBackUp) {
    Click(205);
    Click(601);
    EXPECT_EQ(frame->commands, (std::vector<WORD>{205, 601}));
    EXPECT_FALSE(toolbar->Button(205)->pressed);
}

// The conditions are bits that add up over the calls, and a command is greyed while any bit it
// depends on is set. After the three stages the set bits are 170, then 2 + 256, then 256 + 128, so
// each stage builds on the one before.
TEST_F(ToolbarTest, ButtonsAreGreyedWithTheirMenuCommands) {
    // No score open (2 + 8 + 32 + 128): only New and Open.
    frame->DisableCommands(2 + 8 + 32 + 128);
    EXPECT_EQ(Enabled(), (std::vector<WORD>{101, 102}));
    EXPECT_FALSE(IsWindowEnabled(toolbar->Button(202)->handle));
    // The messages go straight to the button's window, so the grey button itself has to ignore
    // them.
    Click(202);
    EXPECT_TRUE(frame->commands.empty()) << "a greyed button sends nothing";

    // A score open, unmodified, nothing selected: range commands stay grey.
    frame->EnableCommands(8 + 32 + 128);
    frame->DisableCommands(256);
    EXPECT_EQ(Enabled(), (std::vector<WORD>{101, 102, 204, 601, 602, 603, 604}));

    // A range selected: Cut, Copy, Delete, Chord, Beam ... come alive.
    frame->EnableCommands(2);
    frame->DisableCommands(128);
    EXPECT_EQ(Enabled(),
              (std::vector<WORD>{101, 102, 205, 202, 203, 206, 501, 503, 504, 505, 507, 508, 510}));
    Click(202);
    EXPECT_EQ(frame->commands, std::vector<WORD>{202});
}

// What the user sees: every picture drawn in black enabled shows no dark pixel greyed,
// only mid grey, and the button's light face stays as it was.
TEST_F(ToolbarTest, AGreyedButtonShowsItsPictureInPlainGrey) {
    struct Look {
        int black = 0, grey = 0, face = 0;
    };
    // Sorts pixels by their smallest colour channel, so a strong colour such as pure red counts as
    // dark just like black. The queue is emptied first, to let the button repaint in its new
    // state.
    auto look = [&](WORD command) {
        vell::testing::RunUntilIdle();
        const vell::testing::Picture p =
            vell::testing::ReadWindowPicture(toolbar->Button(command)->handle);
        Look l;
        for (int y = 3; y < p.height - 3; ++y)  // inside the bevel
            for (int x = 3; x < p.width - 3; ++x) {
                const DWORD c = p.At(x, y) & 0xFFFFFF;
                const int darkest = std::min({GetRValue(c), GetGValue(c), GetBValue(c)});
                if (darkest < 0x40) ++l.black;
                if (darkest >= 0x70 && darkest <= 0x90) ++l.grey;
                if (c == RGB(192, 192, 192)) ++l.face;
            }
        return l;
    };
    int greyed = 0;
    for (const auto& place : EditorToolbar::BUTTONS) {
        frame->EnableCommands(0xFFFFFFFF);
        const Look on = look(place.command);
        frame->DisableCommands(0xFFFFFFFF);
        if (toolbar->Button(place.command)->enabled) continue;  // New and Open never are
        ++greyed;
        const Look off = look(place.command);
        EXPECT_GT(on.black, 10) << place.command;
        EXPECT_EQ(off.black, 0) << place.command;
        // Each dark pixel must have become grey, so there are at least as many grey ones as there
        // were dark. More are allowed, since lighter parts of the picture may turn grey too.
        EXPECT_GE(off.grey, on.black) << place.command;
        EXPECT_EQ(off.face, on.face) << place.command;
    }
    // Nineteen buttons less the two that never go grey. Without this count the loop could skip
    // every button and still pass.
    EXPECT_EQ(greyed, 17);
}

}  // namespace
