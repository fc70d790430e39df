// The staff view driven through its windows' messages: layout, scrolling, the bar label,
// Go to bar, selection and its command conditions, markers, insertion and insert mode.
#include <gtest/gtest.h>

#include "editor/dialog_goto_bar.h"
#include "editor/resources/editor_resources.h"
#include "editor/staff_geometry.h"
#include "tests/editor/staff_fixture.h"

using namespace vell::editor;
using namespace vell::notation;
using namespace vell::winlib;

namespace {

using vell::testing::ReadWindowPicture;

constexpr int kStaffTop = 80;
constexpr int kMiddleLine = kStaffTop + 18;

// Reads the bar number back from the Go to bar button's own window text, so the tests check what
// is shown and not a field. The number is firstShownBar plus one: -1 shows as "Bar: 0".
std::string LabelOf(StaffView* view) {
    char text[32] = {};
    GetWindowText(view->navigator->goToBar->handle, text, sizeof text);
    return text;
}

// Each expected place is worked out from the view's client size, the system scroll bar thickness s
// and the navigator's fixed 36 pixels. The odd 1 and 2 pixel terms are part of the layout, so a
// change to one child's place has to be matched in its neighbours here.
TEST_F(StaffViewTest, ChildrenAreLaidOutAroundTheCanvasAndTheLabelStartsAtBarZero) {
    Open(ScoreOf({TrebleStave({Note(4), Note(4)})}));
    const int s = GetSystemMetrics(SM_CYHSCROLL);
    const int w = view->width, h = view->height;
    EXPECT_EQ(view->canvas->width, w - s + 2);
    EXPECT_EQ(view->canvas->height, h - s - 36);
    EXPECT_EQ(view->barScroll.y, h - s - 36 + 1);
    EXPECT_EQ(view->staveScroll.x, w - s + 2);
    EXPECT_EQ(view->navigator->y, h - 36 + 1);
    EXPECT_EQ(view->navigator->height, 36);
    EXPECT_EQ(view->navigator->goToBar->x, 92);
    EXPECT_EQ(view->navigator->pageForward->x, 220);
    EXPECT_EQ(LabelOf(view), "Bar: 0");
    EXPECT_EQ(view->staveScroll.maximum, 0);  // one stave fits
    EXPECT_EQ(view->firstShownBar, -1);

    // A new size lays the children out again; minimising leaves them.
    MoveWindow(view->handle, 0, 0, 500, 330, TRUE);
    // The size change is handled through the queue, so the children are measured once it has run
    // dry.
    vell::testing::RunUntilIdle();
    EXPECT_EQ(view->canvas->width, view->width - s + 2);
    EXPECT_EQ(view->canvas->height, view->height - s - 36);
    EXPECT_EQ(view->navigator->y, view->height - 36 + 1);
    const int canvasHeight = view->canvas->height;
    // A minimised window reports a size of 0 by 0. Laying out by that would collapse the canvas,
    // so its height is compared with the one noted just before.
    SendMessage(view->handle, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
    EXPECT_EQ(view->canvas->height, canvasHeight);
}

// Steps and pages are clamped to the range -1 to barCount - 2, where -1 is the place before bar 0.
// The path is -1, 0, last, last - 1 and back to -1, so both ends are reached by a page and left or
// entered by a single step.
TEST_F(StaffViewTest, BarStepsMoveTheFirstShownBarAndTheLabelWithinTheRange) {
    Open(ScoreOf({TrebleStave({Note(6), Note(6), Note(6), Note(6), Note(6)})}));
    // The highest value firstShownBar can take, two below barCount because the range starts at -1
    // rather than 1.
    const int last = view->score->barCount - 2;
    SendMessage(view->handle, WM_COMMAND, CMD_BAR_FORWARD, 0);
    EXPECT_EQ(view->firstShownBar, 0);
    EXPECT_EQ(LabelOf(view), "Bar: 1");
    SendMessage(view->handle, WM_COMMAND, CMD_PAGE_FORWARD, 0);
    EXPECT_EQ(view->firstShownBar, last);
    SendMessage(view->handle, WM_COMMAND, CMD_BAR_BACK, 0);
    EXPECT_EQ(view->firstShownBar, last - 1);
    SendMessage(view->handle, WM_COMMAND, CMD_PAGE_BACK, 0);
    EXPECT_EQ(view->firstShownBar, -1);
    EXPECT_EQ(LabelOf(view), "Bar: 0");
    // The scroll bar itself does the same.
    vell::testing::ScrollBarAction(view->barScroll.handle, SB_CTL, SB_LINEDOWN);
    vell::testing::RunUntilIdle();
    EXPECT_EQ(view->firstShownBar, 0);
}

// The vertical range is the part of the staves that does not fit. Five staves of 157 pixels and a
// margin of 40 make 825, less the canvas height, and one line down moves the canvas by 8 pixels.
TEST_F(StaffViewTest, ManyStavesScrollVerticallyByEightPixelLines) {
    Open(ScoreOf(
        {TrebleStave({}), TrebleStave({}), TrebleStave({}), TrebleStave({}), TrebleStave({})}));
    EXPECT_EQ(view->staveScroll.maximum, 157 * 5 + 40 - view->canvas->height);
    EXPECT_EQ(view->staveScroll.lineStep, 8);
    vell::testing::ScrollBarAction(view->staveScroll.handle, SB_CTL, SB_LINEDOWN);
    vell::testing::RunUntilIdle();
    EXPECT_EQ(view->canvas->verticalOffset, 8);
}

// The dialog speaks in label numbers, one above firstShownBar, so an entry of 3 puts bar index 2
// first. The two refused entries must leave the same dialog open with one message box each, and
// the third closes it.
TEST_F(StaffViewTest, GoToBarTakesTheNumberLessOneAndRefusesNumbersOutOfRange) {
    Open(ScoreOf({TrebleStave({Note(6), Note(6), Note(6), Note(6)})}));
    // The largest number the dialog accepts: the scroll bar's maximum is a firstShownBar value,
    // and the label number is one more.
    const int highest = view->barScroll.maximum + 1;
    std::vector<std::string> fields;
    std::vector<std::string> entries = {"99", "-1", "3"};
    std::size_t next = 0;
    // The two answers are queued before the command is sent, because the boxes come up while the
    // dialog is still running inside SendMessage.
    vell::testing::ScriptMessageBoxes({IDOK, IDOK});
    vell::testing::SetDialogInitHook([&](HWND dialog, int templateId) {
        EXPECT_EQ(templateId, DIALOG_GOTO_BAR);
        fields.push_back(GetDlgItemString(dialog, GOTO_BAR_EDIT));
        // One call of the hook makes all three tries. IsWindow ends the loop as soon as an entry
        // is accepted and the dialog goes away, so no text is set on a dead window.
        while (next < entries.size() && IsWindow(dialog)) {
            SetDlgItemText(dialog, GOTO_BAR_EDIT, entries[next++].c_str());
            vell::testing::ClickDlgItem(dialog, 10001);
        }
    });
    SendMessage(view->handle, WM_COMMAND, CMD_GOTO_BAR, 0);
    // One entry here proves that a refusal did not open a second dialog. It is also what makes
    // reading fields[0] below valid.
    ASSERT_EQ(fields.size(), 1u);
    // The edit field starts with the current place as the label shows it, 0 for a firstShownBar of
    // -1.
    EXPECT_EQ(fields[0], "0");
    const auto& boxes = vell::testing::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 2u);
    const std::string expected = "There are " + std::to_string(highest) +
                                 " bars in the piece\nPlease enter a value between 0 and " +
                                 std::to_string(highest);
    EXPECT_EQ(boxes[0].text, expected);
    EXPECT_EQ(boxes[0].caption, "Out of range");
    EXPECT_EQ(boxes[0].flags & MB_ICONEXCLAMATION, MB_ICONEXCLAMATION);
    EXPECT_EQ(view->firstShownBar, 2);
    EXPECT_EQ(view->barScroll.position, 2);
    EXPECT_EQ(LabelOf(view), "Bar: 3");
}

// The entry 2 is within the range, so the place stays at -1 because of the cancel and not because
// the number was refused.
TEST_F(StaffViewTest, CancelledGoToBarLeavesThePlace) {
    Open(ScoreOf({TrebleStave({Note(6), Note(6), Note(6)})}));
    vell::testing::SetDialogInitHook([](HWND dialog, int) {
        SetDlgItemText(dialog, GOTO_BAR_EDIT, "2");
        vell::testing::ClickDlgItem(dialog, 10002);
    });
    SendMessage(view->handle, WM_COMMAND, CMD_GOTO_BAR, 0);
    EXPECT_EQ(view->firstShownBar, -1);
}

// Starts each test with one bar of four crotchets. The selection compares node pointers, so the
// first crotchet's node is fetched from the opened score once Open is done.
class StaffSelectionTest : public StaffViewTest {
protected:
    void SetUp() override {
        StaffViewTest::SetUp();
        Open(ScoreOf({TrebleStave({Note(4), Note(4), Note(4), Note(4)})}));
        first = NodeAt(view->score->staves[0], 2);  // the first crotchet
    }
    // A set bit means the condition holds and greys the commands that depend on it. The bits come
    // in pairs: an insertion point sets NO_RANGE, a range sets NO_INSERTION, and having no
    // selection sets both.
    DWORD Conditions() const { return frame->disabledConditions; }
    ListNode* first = nullptr;
};

TEST_F(StaffSelectionTest, APressAndReleaseInOnePlaceIsAnInsertionPoint) {
    // Two bits that an insertion point must clear are set beforehand, so the checks below can't
    // pass just because the bits were never set.
    frame->DisableCommands(VIEW_COND_NO_INSERTION | VIEW_COND_ONE_ITEM);
    // Three pixels right of an item's middle falls in its right half, which picks the gap after
    // it. Press and release pick the same gap, so start and end agree and the two markers share
    // one x.
    Click(MiddleOf(first) + 3, kMiddleLine);
    const Selection& s = view->score->selection;
    ASSERT_TRUE(s.valid);
    EXPECT_EQ(s.stave, 0);
    EXPECT_EQ(s.bar, 0);
    EXPECT_EQ(s.start.after, first);
    EXPECT_EQ(s.end.after, first);
    EXPECT_EQ(s.markerX, s.markerEndX);
    EXPECT_EQ(s.markerX, s.start.x - 3);
    EXPECT_EQ(s.markerTop, 35);
    EXPECT_EQ(s.markerBottom, 172);
    // Paste and the point commands become available; Cut, Copy and Delete do not.
    EXPECT_EQ(Conditions() & (VIEW_COND_NO_INSERTION | VIEW_COND_NO_RANGE),
              static_cast<DWORD>(VIEW_COND_NO_RANGE));
    EXPECT_EQ(Conditions() & (VIEW_COND_ONE_ITEM | VIEW_COND_NOT_ONE_ITEM),
              static_cast<DWORD>(VIEW_COND_NOT_ONE_ITEM));
}

TEST_F(StaffSelectionTest, ADragOverOneItemIsARangeOfOneAndOverTwoIsNot) {
    ListNode* second = first->next;
    // The press is in the left half of the crotchet, giving the gap before it, and the release in
    // the right half, giving the gap after it. The range then runs from the node after start.after
    // up to and including end.after.
    Drag(first->prev ? MiddleOf(first) - 2 : 0, MiddleOf(first) + 3, kMiddleLine);
    // This refers to the score's one selection and is no copy. The second drag overwrites it, so
    // everything about the first range has to be checked before that.
    const Selection& one = view->score->selection;
    ASSERT_TRUE(one.valid);
    EXPECT_EQ(one.start.after, first->prev);
    EXPECT_EQ(one.end.after, first);
    EXPECT_LT(one.markerX, one.markerEndX);
    EXPECT_EQ(Conditions() & (VIEW_COND_NO_INSERTION | VIEW_COND_NO_RANGE),
              static_cast<DWORD>(VIEW_COND_NO_INSERTION));
    EXPECT_EQ(Conditions() & (VIEW_COND_ONE_ITEM | VIEW_COND_NOT_ONE_ITEM),
              static_cast<DWORD>(VIEW_COND_ONE_ITEM));

    // Right to left, over two items: the gaps are ordered left to right.
    Drag(MiddleOf(second) + 3, MiddleOf(first) - 2, kMiddleLine);
    const Selection& two = view->score->selection;
    EXPECT_EQ(two.start.after, first->prev);
    EXPECT_EQ(two.end.after, second);
    EXPECT_EQ(Conditions() & (VIEW_COND_ONE_ITEM | VIEW_COND_NOT_ONE_ITEM),
              static_cast<DWORD>(VIEW_COND_NOT_ONE_ITEM));
}

// The group is a node of its own in the flat list, directly before its members: C, T, group,
// quaver, quaver. Selecting both quavers must pull in the group node as well, or an edit would
// take the members and leave their group behind.
TEST_F(StaffViewTest, ARangeOverAWholeGroupIsOneItem) {
    ListNode* list = TrebleStave({Note(3), Note(3), Note(4), Note(4), Note(4)});
    list = GroupRange(list, GROUP_BEAMED, 2, 3);
    // Nodes are looked up from the opened score after this call, not kept from the list that was
    // handed in.
    Open(ScoreOf({list}));
    ListNode* group = NodeAt(view->score->staves[0], 2);
    ASSERT_EQ(ItemAt(group)->Kind(), ItemKind::Group);
    ListNode* firstQuaver = group->next;
    ListNode* secondQuaver = firstQuaver->next;
    Drag(MiddleOf(firstQuaver) - 2, MiddleOf(secondQuaver) + 3, kMiddleLine);
    const Selection& s = view->score->selection;
    ASSERT_TRUE(s.valid);
    // The drag began at the first quaver, yet the start gap lies before the group node. The
    // selection was widened by one node to the left.
    EXPECT_EQ(s.start.after, group->prev);
    EXPECT_EQ(s.end.after, secondQuaver);
    EXPECT_EQ(frame->disabledConditions & (VIEW_COND_ONE_ITEM | VIEW_COND_NOT_ONE_ITEM),
              static_cast<DWORD>(VIEW_COND_ONE_ITEM));
    // One member of it is one item too; a member and the crotchet after are not.
    Drag(MiddleOf(secondQuaver) - 2, MiddleOf(secondQuaver) + 3, kMiddleLine);
    EXPECT_EQ(frame->disabledConditions & VIEW_COND_ONE_ITEM,
              static_cast<DWORD>(VIEW_COND_ONE_ITEM));
    Drag(MiddleOf(secondQuaver) - 2, MiddleOf(secondQuaver->next) + 3, kMiddleLine);
    EXPECT_EQ(frame->disabledConditions & VIEW_COND_NOT_ONE_ITEM,
              static_cast<DWORD>(VIEW_COND_NOT_ONE_ITEM));
}

// A start outside a bar ends the old selection instead of keeping it. With nothing selected
// neither of the two item-count bits is set, while NO_INSERTION and NO_RANGE both are.
TEST_F(StaffSelectionTest, AClickAboveTheStaveBeepsAndClearsTheSelection) {
    Click(MiddleOf(first), kMiddleLine);
    ASSERT_TRUE(view->score->selection.valid);
    // Empties the record of beeps so that the comparison below counts the failed click alone.
    vell::testing::TakeBeeps();
    Click(MiddleOf(first), 10);
    EXPECT_FALSE(view->score->selection.valid);
    EXPECT_EQ(vell::testing::TakeBeeps(), std::vector<UINT>{MB_ICONEXCLAMATION});
    EXPECT_EQ(Conditions() & (VIEW_COND_NO_INSERTION | VIEW_COND_NO_RANGE | VIEW_COND_ONE_ITEM |
                              VIEW_COND_NOT_ONE_ITEM),
              static_cast<DWORD>(VIEW_COND_NO_INSERTION | VIEW_COND_NO_RANGE));
    // Right of the last shown bar is no bar either.
    Click(view->canvas->width - 2, kMiddleLine);
    EXPECT_EQ(vell::testing::TakeBeeps().size(), 1u);
}

// The markers are drawn by inverting pixels, so drawing them a second time at the same place
// removes them. That holds only while the place of erasing is exactly the place of drawing, which
// the comparison of whole pictures checks.
TEST_F(StaffSelectionTest, MarkersInvertTheCanvasAndDisappearWithTheSelection) {
    const auto before = ReadWindowPicture(Canvas());
    Click(MiddleOf(first) + 3, kMiddleLine);
    const auto marked = ReadWindowPicture(Canvas());
    const int x = view->score->selection.markerX;
    const int top = view->score->selection.markerTop;
    // The tip of the upper V, inverted from white.
    EXPECT_EQ(before.At(x, top + 20), RGB(255, 255, 255));
    EXPECT_EQ(marked.At(x, top + 20), RGB(0, 0, 0));
    // Two pixels left and two up from the tip lies on the V's left arm, which rises at 45 degrees.
    EXPECT_EQ(marked.At(x - 2, top + 18), RGB(0, 0, 0));
    EXPECT_NE(before.pixels, marked.pixels);
    // A failed start erases them, restoring every pixel.
    Click(MiddleOf(first), 10);
    EXPECT_EQ(ReadWindowPicture(Canvas()).pixels, before.pixels);
}

TEST_F(StaffSelectionTest, MarkersSurviveARepaintAndAChosenToolForgetsThem) {
    Click(MiddleOf(first) + 3, kMiddleLine);
    const auto marked = ReadWindowPicture(Canvas());
    // A repaint wipes the inverted pixels, so the markers have to be inverted once more
    // afterwards. Missing that would lose them, and doing it twice would cancel them out; either
    // way the pictures would differ.
    view->Redraw();
    vell::testing::RunUntilIdle();
    EXPECT_EQ(ReadWindowPicture(Canvas()).pixels, marked.pixels);

    // The request names no view. Its effect is checked after a redraw and an empty queue, when the
    // selection, the markers and the command conditions must all have followed.
    RequestSelectionReset();
    view->Redraw();
    vell::testing::RunUntilIdle();
    EXPECT_FALSE(view->score->selection.valid);
    EXPECT_NE(ReadWindowPicture(Canvas()).pixels, marked.pixels);
    EXPECT_EQ(Conditions() & (VIEW_COND_NO_INSERTION | VIEW_COND_NO_RANGE),
              static_cast<DWORD>(VIEW_COND_NO_INSERTION | VIEW_COND_NO_RANGE));
}

class StaffInsertTest : public StaffViewTest {
protected:
    // Sets the tool first and then enters the mode, as both are static calls that belong to no
    // single view. The index gives the length as a power of two: 4 makes 16, a crotchet, and 3
    // makes 8, a quaver.
    void Choose(int kind, int index) {
        StaffView::SetInsertTool(kind, 0, index);
        StaffView::EnterInsertMode();
    }
    // One word for each node, so an edit's whole result can be compared at once. In "C T c16 c48>
    // c16<" the numbers are lengths with 64 to the bar, c is a chord, r a rest, g a group, and >
    // and < mark the two ends of a tie.
    std::string Items() const { return Describe(view->score->staves[0]); }
};

TEST_F(StaffInsertTest, AChordGoesIntoTheGapAtThePitchWithThePaletteModifiers) {
    Open(ScoreOf({TrebleStave({Note(6)})}));
    // Index 2 is the first note, since nodes 0 and 1 are the C and T at the front of the
    // description.
    ListNode* semibreve = NodeAt(view->score->staves[0], 2);
    tools.modifiers = {false, 1 | 4};  // sharp and natural
    Choose(TOOL_CHORD, 4);
    Click(MiddleOf(semibreve) - 4, kStaffTop);  // before it, on the top line
    // Formatted again: the semibreve no longer fits its bar and is tied across.
    EXPECT_EQ(Items(), "C T c16 c48> c16<");
    // Fetched anew by index, because the insertion put a new node in the semibreve's old place.
    // The cast relies on the description above showing a chord there.
    auto* chord = static_cast<Chord*>(ItemAt(NodeAt(view->score->staves[0], 2)));
    EXPECT_EQ(chord->voices[0].pitch, 8);
    EXPECT_EQ(chord->voices[0].accidentals, 5);
    EXPECT_TRUE(view->modified);
    EXPECT_TRUE(vell::testing::TakeBeeps().empty());
}

TEST_F(StaffInsertTest, RestsClefsAndKeysAreInsertedAndClicksOutsideAStaveBeep) {
    Open(ScoreOf({TrebleStave({Note(6)})}));
    ListNode* semibreve = NodeAt(view->score->staves[0], 2);
    // Four pixels past the semibreve's right edge, which picks the gap at the end of the stave.
    const int after = ItemAt(semibreve)->x + static_cast<int>(ItemWidth(ItemAt(semibreve))) + 4;
    // The first modifier is the dot. A quaver rest of 8 gains half its length, 4, and is described
    // as r12.
    tools.modifiers = {true, 0};
    Choose(TOOL_REST, 3);
    Click(after, kMiddleLine);
    EXPECT_EQ(Items(), "C T c64 r12");
    Choose(TOOL_CLEF, 3);
    // The semibreve's node is still good here: the rest went in after a full bar, so nothing had
    // to be split or tied.
    Click(MiddleOf(semibreve) - 4, kMiddleLine);
    EXPECT_EQ(Items(), "C T C c64 r12");

    vell::testing::TakeBeeps();
    Click(after, 5);                              // above the stave
    Click(view->canvas->width - 1, kMiddleLine);  // past the last bar
    EXPECT_EQ(vell::testing::TakeBeeps().size(), 2u);
    EXPECT_EQ(Items(), "C T C c64 r12");
}

// Sends the clicks through the system's input queue instead of straight to the window procedure,
// so hit testing and dispatch are covered too. Button 1 inserts and button 2 leaves insert mode.
TEST_F(StaffInsertTest, ClicksFromTheWindowSystemInsertThroughTheQueue) {
    Open(ScoreOf({TrebleStave({Note(6)})}));
    ListNode* semibreve = NodeAt(view->score->staves[0], 2);
    Choose(TOOL_REST, 4);
    vell::testing::InjectMousePress(Canvas(), MiddleOf(semibreve) - 4, kMiddleLine, 1);
    vell::testing::InjectMouseRelease(Canvas(), MiddleOf(semibreve) - 4, kMiddleLine, 1);
    vell::testing::RunUntilIdle();
    EXPECT_EQ(Items(), "C T r16 c48> c16<");
    vell::testing::InjectMousePress(Canvas(), 40, kMiddleLine, 2);
    vell::testing::RunUntilIdle();
    EXPECT_FALSE(StaffView::InInsertMode());
}

// An insertion at the end has no following item to work from, so the beaming must look back. The
// three loose quavers and the new one end up behind a single group node, g1.
TEST_F(StaffInsertTest, AChordThatEndsTheStaveIsBeamedWithTheChordsBeforeItInItsBar) {
    Open(ScoreOf({TrebleStave({Note(3), Note(3), Note(3)})}));
    ListNode* last = NodeAt(view->score->staves[0], 4);
    Choose(TOOL_CHORD, 3);
    Click(ItemAt(last)->x + static_cast<int>(ItemWidth(ItemAt(last))) + 3, kMiddleLine);
    EXPECT_EQ(Items(), "C T g1 c8 c8 c8 c8");
}

TEST_F(StaffInsertTest, ARightClickLeavesInsertModeAndReleasesThePaletteTools) {
    Open(ScoreOf({TrebleStave({Note(6)})}));
    // Loads the cursors' resources, which the two LoadCursor calls and the canvas need. If both
    // loads failed the handles would be equal, and the ASSERT_NE below stops the test before it
    // compares meaningless cursors.
    RegisterEditorResources();
    // A window's cursor is chosen when the pointer moves over it, so a move is injected and
    // handled before the cursor is read.
    auto shown = [&] {
        vell::testing::InjectMouseMove(Canvas(), 60, 60);
        vell::testing::RunUntilIdle();
        return vell::testing::ShownCursor(Canvas());
    };
    const HCURSOR normal = LoadCursor(ProgramInstance(), MAKEINTRESOURCE(5000));
    const HCURSOR insert = LoadCursor(ProgramInstance(), MAKEINTRESOURCE(5001));
    ASSERT_NE(normal, insert);
    Choose(TOOL_CHORD, 4);
    ASSERT_TRUE(StaffView::InInsertMode());
    EXPECT_EQ(shown(), insert);
    Click(30, kMiddleLine, WM_RBUTTONDOWN);
    EXPECT_FALSE(StaffView::InInsertMode());
    // The palette is told once, so its pressed tool button comes up together with the end of the
    // mode.
    EXPECT_EQ(tools.releases, 1);
    EXPECT_EQ(shown(), normal);
    // Outside insert mode a click selects again.
    Click(MiddleOf(NodeAt(view->score->staves[0], 2)), kMiddleLine);
    EXPECT_EQ(Items(), "C T c64");
    EXPECT_TRUE(view->score->selection.valid);
}

// The caret is inverted like the markers and drawn while the mouse message is handled, so the
// pictures can be read right after SendMessage with no wait. Moving off the stave inverts it again
// and must restore each pixel.
TEST_F(StaffInsertTest, TheCaretFollowsThePitchAndIsInvertedAwayWhenItMoves) {
    Open(ScoreOf({TrebleStave({Note(6)})}));
    Choose(TOOL_CHORD, 4);
    const auto before = ReadWindowPicture(Canvas());
    const int x = 200;
    SendMessage(Canvas(), WM_MOUSEMOVE, 0, MAKELPARAM(x, kStaffTop));  // top line, step 8
    const auto caret = ReadWindowPicture(Canvas());
    const int top = CaretTop(0, 8);
    // The top edge is 76, four pixels above the top line at 80. The 36 is eight steps of 4.5
    // pixels up from the bottom line.
    EXPECT_EQ(top, 157 * 0 + 108 + 4 - 36);
    EXPECT_NE(caret.At(x - 8, top + 3), before.At(x - 8, top + 3));
    EXPECT_NE(caret.At(x + 9, top + 3), before.At(x + 9, top + 3));
    SendMessage(Canvas(), WM_MOUSEMOVE, 0, MAKELPARAM(x, 5));  // off every stave
    EXPECT_EQ(ReadWindowPicture(Canvas()).pixels, before.pixels);
}

TEST_F(StaffInsertTest, LeavingInsertModeTakesTheCaretAway) {
    Open(ScoreOf({TrebleStave({Note(6)})}));
    const auto before = ReadWindowPicture(Canvas());
    const int x = 200;
    // By a right click where the caret stands.
    Choose(TOOL_CHORD, 4);
    SendMessage(Canvas(), WM_MOUSEMOVE, 0, MAKELPARAM(x, kStaffTop));
    ASSERT_NE(ReadWindowPicture(Canvas()).pixels, before.pixels);
    Click(x, kStaffTop, WM_RBUTTONDOWN);
    EXPECT_FALSE(StaffView::InInsertMode());
    EXPECT_EQ(ReadWindowPicture(Canvas()).pixels, before.pixels);
    // From the palette, with the pointer away from the canvas: gone once it comes back.
    Choose(TOOL_CHORD, 4);
    SendMessage(Canvas(), WM_MOUSEMOVE, 0, MAKELPARAM(x - 20, kStaffTop));
    ASSERT_NE(ReadWindowPicture(Canvas()).pixels, before.pixels);
    StaffView::LeaveInsertMode();
    // The pointer comes back 20 pixels to the left and 9 lower than where the caret was drawn.
    // Erasing must therefore use the remembered place, since inverting at the new one would leave
    // two carets behind.
    SendMessage(Canvas(), WM_MOUSEMOVE, 0, MAKELPARAM(x - 40, kStaffTop + 9));
    EXPECT_EQ(ReadWindowPicture(Canvas()).pixels, before.pixels);
}

// Bars formatted before the edit can still point at nodes that are gone. No RunUntilIdle comes
// between the edit and the drag, because a paint would rebuild the bars and hide a click that
// walks the old ones.
TEST_F(StaffViewTest, AClickRightAfterAnEditThatFreedNodesWalksOnlyLiveBars) {
    Open(ScoreOf({TrebleStave({Note(4), Note(4), Note(4), Note(4), Note(6)})}));
    // An editing command takes items away and resets the stave, with no paint between.
    Score* score = view->score;
    for (int i = 0; i < 4; ++i) {
        // The index stays at 2 because each removal moves the next crotchet down into that place.
        // The item is destroyed before its node is unlinked, as it is reached through the node.
        ListNode* node = NodeAt(score->staves[0], 2);
        ItemAt(node)->Destroy();
        LIST_Remove(node);
    }
    // Drops the formatting that refers to the removed nodes. It has to precede BarsStartX and the
    // drag, which both depend on the bars.
    ResetStaveFormatting(score, 0);
    const int start = BarsStartX(score, -1, nullptr);
    Drag(start + 10, start + 60, kMiddleLine);
    EXPECT_TRUE(score->selection.valid);
    EXPECT_TRUE(vell::testing::TakeBeeps().empty());
    EXPECT_EQ(Describe(score->staves[0]), "C T c64");
}

// The context holds plain pointers to a view and its score. Once that view has ended they must
// read null, or later drawing code would follow them into freed memory.
TEST_F(StaffViewTest, TheDrawingContextIsPublishedByPaintAndClearedWhenItsViewEnds) {
    Open(ScoreOf({TrebleStave({Note(4)})}));
    EXPECT_EQ(CurrentDrawingContext().view, view);
    EXPECT_EQ(CurrentDrawingContext().score, view->score);
    view->Destroy();
    // The fixture's pointer is cleared along with the view, so nothing after this line can reach
    // it by way of the fixture.
    view = nullptr;
    vell::testing::RunUntilIdle();
    EXPECT_EQ(CurrentDrawingContext().view, nullptr);
    EXPECT_EQ(CurrentDrawingContext().score, nullptr);
}

}  // namespace
