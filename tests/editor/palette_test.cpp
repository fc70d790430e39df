// The palette: its window and buttons, tool choice and insert mode across views, the
// modifiers a new chord takes, and cancelling with a right click.
#include "editor/palette.h"

#include <gtest/gtest.h>

#include <memory>

#include "editor/staff_geometry.h"
#include "editor/staff_view.h"
#include "notation/items.h"
#include "notation/score.h"
#include "platform/testing.h"
#include "winlib/winlib.h"

using namespace vell::editor;
using namespace vell::notation;
using namespace vell::winlib;

namespace {

class PaletteApplication : public Application {
public:
    PaletteApplication() : Application(GetModuleHandle(nullptr), 0, "", SW_SHOW, "Palette Test") {}
    void InitInstance() override {}
};

// Shared by the frame and the position check: the palette asks for x = 680 + 8 = 688, just right
// of the frame.
constexpr int kFrameWidth = 680;

// Builds a frame with its palette but no view. Tests that need insert mode must call OpenView
// first, because a tool chosen before any view has painted does not enter it.
class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<PaletteApplication>();
        frame = new MdiFrame("Editor", 0, 0, kFrameWidth, 500, nullptr);
        palette = new Palette(frame);
        // Taken before Create, while the fields still hold what the palette asked for. `right` and
        // `bottom` carry width and height here, not edges.
        asked = {palette->x, palette->y, palette->width, palette->height};
        frame->Create();
        vell::testing::RunUntilIdle();
        // Insert mode is static to StaffView and outlives a single test, so one that ended with a
        // tool chosen would otherwise affect the next.
        StaffView::LeaveInsertMode();
    }
    void TearDown() override {
        if (frame) frame->Destroy();
        // Lets the messages left by the frame's destruction run before the application goes away.
        vell::testing::RunUntilIdle();
        app.reset();
    }

    // A view of a score whose `staves` staves each hold one crotchet rest, painted once
    // so the palette has a drawing context.
    StaffView* OpenView(int staves) {
        std::vector<ListNode*> lists;
        // Each list is a bare rest with no clef or time signature, so any chord FirstChord finds
        // later was put there by a click.
        for (int s = 0; s < staves; ++s) lists.push_back(NewItemNode(new Rest(4, false)));
        auto* view = new StaffView(frame, CreateScore(staves, lists.data()), "Untitled");
        frame->CreateChild(view);
        vell::testing::RunUntilIdle();
        return view;
    }

    // Presses and releases the button with the pointer inside it, as a user's click.
    void Click(WORD id) {
        BitmapButton* button = palette->Button(id);
        // A failed assertion here returns from Click alone and not from the test that called it,
        // so later checks still run.
        ASSERT_NE(button, nullptr) << id;
        SendMessage(button->handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        POINT inside{5, 5};
        // SetCursorPos takes screen coordinates, while the mouse messages carry client ones, so
        // the same point (5, 5) is needed in both forms.
        ClientToScreen(button->handle, &inside);
        SetCursorPos(inside.x, inside.y);
        SendMessage(button->handle, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    }

    // Lists the pressed tool buttons in number order and leaves the modifiers out. Comparing the
    // whole list with {id} proves both that the tool is down and that no other tool is.
    std::vector<WORD> PressedTools() const {
        std::vector<WORD> pressed;
        for (int i = 0; i < PALETTE_TOOL_COUNT; ++i) {
            const WORD id = static_cast<WORD>(PALETTE_CHORD_FIRST + i);
            if (palette->Pressed(id)) pressed.push_back(id);
        }
        return pressed;
    }

    std::unique_ptr<PaletteApplication> app;
    MdiFrame* frame = nullptr;
    Palette* palette = nullptr;
    RECT asked{};  // x, y, width, height before the window system had a say
};

TEST_F(PaletteTest, IsAnOwnedWindowBesideTheFrameWithItsButtonsWhereTheyBelong) {
    ASSERT_NE(palette->handle, 0u);
    char className[64] = {};
    GetClassName(palette->handle, className, sizeof className);
    EXPECT_STREQ(className, "VellumtidePalette");
    char text[64] = {};
    GetWindowText(palette->handle, text, sizeof text);
    EXPECT_STREQ(text, "Palette");
    // The palette is owned by the frame, not a child of it, so it is a window of its own that can
    // lie outside the frame's area.
    EXPECT_EQ(GetWindow(palette->handle, GW_OWNER), frame->handle);
    EXPECT_TRUE(IsWindowVisible(palette->handle));

    // Where it asked to be; the window manager may shift it by its decorations.
    EXPECT_EQ(asked.left, kFrameWidth + 8);
    EXPECT_EQ(asked.top, 0);
    EXPECT_EQ(asked.right, 138);  // wide enough for both columns of buttons
    // The requested height is that of the whole window, so the caption is added to the 540 left
    // for the buttons.
    EXPECT_EQ(asked.bottom, GetSystemMetrics(SM_CYCAPTION) + 540);

    struct Expected {
        WORD id;
        int x, y, w, h;
    };
    // Two columns start at x 15 and 71: 15 + 52 leaves a gap of 4, and the second ends at 123. The
    // square rows step by 52 from 48 to 360, and the clef rows start at 360 + 52 + 4 = 416. The
    // last ends at 476 + 60 = 536, inside the 540 asked for.
    const Expected table[] = {
        {1218, 15, 4, 52, 20},   {1219, 71, 4, 52, 20},   {1220, 15, 24, 52, 20},
        {1221, 71, 24, 52, 20},  {1200, 15, 48, 52, 52},  {1201, 15, 100, 52, 52},
        {1202, 15, 152, 52, 52}, {1203, 15, 204, 52, 52}, {1204, 15, 256, 52, 52},
        {1205, 15, 308, 52, 52}, {1206, 15, 360, 52, 52}, {1207, 71, 48, 52, 52},
        {1208, 71, 100, 52, 52}, {1209, 71, 152, 52, 52}, {1210, 71, 204, 52, 52},
        {1211, 71, 256, 52, 52}, {1212, 71, 308, 52, 52}, {1213, 71, 360, 52, 52},
        {1214, 15, 416, 52, 60}, {1215, 71, 416, 52, 60}, {1216, 15, 476, 52, 60},
        {1217, 71, 476, 52, 60},
    };
    for (const Expected& e : table) {
        BitmapButton* button = palette->Button(e.id);
        ASSERT_NE(button, nullptr) << e.id;
        ASSERT_NE(button->handle, 0u) << e.id;
        EXPECT_EQ(button->kind, BitmapButton::Toggle) << e.id;
        RECT r{};
        // GetWindowRect answers in screen coordinates. Converting the corner to the palette's
        // client area keeps the check independent of where the window manager put the window.
        GetWindowRect(button->handle, &r);
        POINT origin{r.left, r.top};
        ScreenToClient(palette->handle, &origin);
        EXPECT_EQ(origin.x, e.x) << e.id;
        EXPECT_EQ(origin.y, e.y) << e.id;
        EXPECT_EQ(r.right - r.left, e.w) << e.id;
        EXPECT_EQ(r.bottom - r.top, e.h) << e.id;
        RECT client{};
        GetClientRect(palette->handle, &client);
        // The positions alone would pass even if the window were too small, so the far edges are
        // held against the client area too.
        EXPECT_LE(e.x + e.w, client.right) << e.id << " is cut off";
        EXPECT_LE(e.y + e.h, client.bottom) << e.id << " is cut off";
    }
}

TEST_F(PaletteTest, EachToolButtonChoosesItsKindAndIndex) {
    // A painted view must exist, or the clicks below would press buttons without entering insert
    // mode.
    OpenView(1);
    struct Expected {
        WORD id;
        int kind, index;
    };
    // Chord and rest indices count up from 1200 and 1207, so 1211 is rest 4. The clefs do not
    // follow their button order: 1215 chooses clef 2 and 1216 clef 1, so an index cannot be had by
    // subtraction there.
    const Expected table[] = {
        {1200, TOOL_CHORD, 0}, {1204, TOOL_CHORD, 4}, {1206, TOOL_CHORD, 6}, {1207, TOOL_REST, 0},
        {1211, TOOL_REST, 4},  {1213, TOOL_REST, 6},  {1214, TOOL_CLEF, 0},  {1215, TOOL_CLEF, 2},
        {1216, TOOL_CLEF, 1},  {1217, TOOL_CLEF, 3},
    };
    for (const Expected& e : table) {
        Click(e.id);
        EXPECT_TRUE(StaffView::InInsertMode()) << e.id;
        const InsertTool tool = StaffView::CurrentTool();
        EXPECT_EQ(tool.kind, e.kind) << e.id;
        EXPECT_EQ(tool.index, e.index) << e.id;
        // The buttons are clicked in turn without releasing any by hand, so a single entry shows
        // that the previous tool was let go.
        EXPECT_EQ(PressedTools(), std::vector<WORD>{e.id});
    }
}

TEST_F(PaletteTest, AnotherToolReleasesTheFirstAndTheSameToolAgainLeavesInsertMode) {
    OpenView(1);
    // Pressed before any tool, so the last check can show that neither changing tools nor leaving
    // insert mode touches it.
    Click(PALETTE_SHARP);
    Click(1204);  // crotchet
    EXPECT_EQ(PressedTools(), std::vector<WORD>{1204});
    Click(1203);  // quaver
    EXPECT_EQ(PressedTools(), std::vector<WORD>{1203});
    EXPECT_TRUE(StaffView::InInsertMode());
    EXPECT_EQ(StaffView::CurrentTool().index, 3);

    // Clicking the tool that is already down releases it, and with no tool left insert mode ends.
    Click(1203);
    EXPECT_TRUE(PressedTools().empty());
    EXPECT_FALSE(StaffView::InInsertMode());
    EXPECT_TRUE(palette->Pressed(PALETTE_SHARP)) << "a modifier keeps its state";
}

TEST_F(PaletteTest, BeforeAnyViewHasPaintedAToolDoesNotEnterInsertMode) {
    // No view has been opened, so the palette has no drawing context. The button still goes down,
    // but insert mode needs both.
    Click(1204);
    EXPECT_TRUE(palette->Pressed(1204));
    EXPECT_FALSE(StaffView::InInsertMode());
}

TEST_F(PaletteTest, ModifiersCombineFreely) {
    struct Case {
        bool sharp, flat, natural, dot;
        int accidentals;
    };
    // The accidentals add up as bits: sharp 1, flat 2, natural 4. Sharp with natural gives 5 and
    // all three give 7; the dot is a separate flag and adds nothing to the sum.
    const Case cases[] = {
        {false, false, false, false, 0}, {true, false, false, false, 1},
        {false, true, false, true, 2},   {false, false, true, false, 4},
        {true, false, true, false, 5},   {true, true, true, true, 7},
    };
    for (const Case& c : cases) {
        const std::pair<WORD, bool> wanted[] = {{PALETTE_SHARP, c.sharp},
                                                {PALETTE_FLAT, c.flat},
                                                {PALETTE_NATURAL, c.natural},
                                                {PALETTE_DOT, c.dot}};
        // Buttons keep their state from one case to the next, so only those that differ are
        // clicked. From sharp alone to flat with dot takes three clicks: sharp off, flat on, dot
        // on.
        for (const auto& [id, on] : wanted)
            if (palette->Pressed(id) != on) Click(id);
        const InsertModifiers m = palette->Modifiers();
        EXPECT_EQ(m.accidentals, c.accidentals);
        EXPECT_EQ(m.dotted, c.dot);
    }
    EXPECT_FALSE(StaffView::InInsertMode()) << "modifiers choose no tool";
}

// The first chord of stave 0, or null.
Chord* FirstChord(Score* score) {
    // The cast to Chord rests on the Kind test before it; other items in the stave, such as the
    // rest from OpenView, are passed over.
    for (ListNode* node = score->staves[0]; node; node = node->next)
        if (ItemAt(node)->Kind() == ItemKind::Chord) return static_cast<Chord*>(ItemAt(node));
    return nullptr;
}

// The middle of the first bar the view shows on stave 0.
int FirstBarMiddle(StaffView* view) {
    // BarAt gives -1 left of the first bar, so the scan goes right pixel by pixel until it meets
    // one, whatever the width of what is drawn before it. If none turns up, the test is marked
    // failed and 0 is returned, so the caller carries on.
    for (int x = 0; x < view->canvas->width; ++x) {
        const BarHit bar =
            BarAt(view->score, x, 0, view->firstShownBar, view->canvas->width, nullptr);
        if (bar.bar >= 0) return bar.x + bar.width / 2;
    }
    ADD_FAILURE() << "no bar on the canvas";
    return 0;
}

void ClickCanvas(StaffView* view, UINT message, int x, int y) {
    // MK_LBUTTON says the left button is held, which is true of a left press but not of a release
    // or a right click. The queue is then drained so that an insertion has been painted before the
    // next step measures the canvas.
    SendMessage(view->canvas->handle, message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0,
                MAKELPARAM(x, y));
    vell::testing::RunUntilIdle();
}

TEST_F(PaletteTest, AClickInAnyViewInsertsWithThePalettesToolAndModifiers) {
    StaffView* first = OpenView(1);
    // Opened last, so the first view is no longer the active one when the tool is chosen.
    StaffView* second = OpenView(2);
    Click(PALETTE_SHARP);
    Click(PALETTE_NATURAL);
    Click(PALETTE_DOT);
    Click(1204);

    // Insert mode is the program's, so the view that was not active takes it too.
    ClickCanvas(first, WM_LBUTTONDOWN, FirstBarMiddle(first), FIRST_STAFF_TOP + 16);
    Chord* chord = FirstChord(first->score);
    ASSERT_NE(chord, nullptr);
    ASSERT_EQ(chord->voiceCount, 1);
    // Sharp 1 plus natural 4.
    EXPECT_EQ(chord->voices[0].accidentals, 5);
    EXPECT_TRUE(chord->duration->dotted);
    EXPECT_EQ(chord->duration->type, 4);

    // A second click lets the dot go while tool 1204 stays chosen, so the next chord differs from
    // the first in its dot alone.
    Click(PALETTE_DOT);  // read at insertion time, not when the tool was chosen
    ClickCanvas(second, WM_LBUTTONDOWN, FirstBarMiddle(second), FIRST_STAFF_TOP + 16);
    chord = FirstChord(second->score);
    ASSERT_NE(chord, nullptr);
    EXPECT_FALSE(chord->duration->dotted);
    EXPECT_EQ(chord->voices[0].accidentals, 5);
}

TEST_F(PaletteTest, ARightClickOnAnyCanvasReleasesTheToolsAndKeepsTheModifiers) {
    StaffView* view = OpenView(1);
    Click(PALETTE_FLAT);
    Click(1210);
    // Must hold before the right click, or the checks after it would pass without the click having
    // done anything.
    ASSERT_TRUE(StaffView::InInsertMode());
    ClickCanvas(view, WM_RBUTTONDOWN, FirstBarMiddle(view), FIRST_STAFF_TOP);
    EXPECT_TRUE(PressedTools().empty());
    EXPECT_FALSE(StaffView::InInsertMode());
    EXPECT_TRUE(palette->Pressed(PALETTE_FLAT));

    // Not in insert mode now: a left click selects and inserts nothing.
    const int x = FirstBarMiddle(view);
    // Press and release are both sent, so the view sees a finished click and is not left in the
    // middle of a drag.
    ClickCanvas(view, WM_LBUTTONDOWN, x, FIRST_STAFF_TOP + 16);
    ClickCanvas(view, WM_LBUTTONUP, x, FIRST_STAFF_TOP + 16);
    EXPECT_EQ(FirstChord(view->score), nullptr);
}

TEST_F(PaletteTest, TheWindowStaysWhenAskedToClose) {
    SendMessage(palette->handle, WM_CLOSE, 0, 0);
    vell::testing::RunUntilIdle();
    EXPECT_TRUE(IsWindow(palette->handle));
    // A click that still works shows that the palette was not merely left as a window but kept its
    // buttons in use.
    Click(1204);
    EXPECT_TRUE(palette->Pressed(1204));
}

}  // namespace
