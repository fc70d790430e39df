// Behaviour that holds before any window exists: scroll bar arithmetic, toolbar layout,
// construction defaults and the parent/child links.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "winlib/controls.h"
#include "winlib/toolbar.h"
#include "winlib_fixture.h"

using namespace vell::winlib;

namespace {

// One row of the table below. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores. The thumb value matters to the two SB_THUMB codes; the
// other rows pass 0.
struct ScrollCase {
    const char* name;
    int start;
    int code;
    int thumb;
    int expected;
};

class ScrollBarActions : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(ScrollBarActions, MoveThePositionAndClampToTheRange) {
    const ScrollCase& c = GetParam();
    ScrollBar bar(nullptr, 1);
    bar.SetRange(20, 0);  // given either way round
    // SetPosition ignores values outside the range, so every start in the table lies within 0 to
    // 20; otherwise the case would begin from another position than the one it names.
    bar.SetPosition(c.start);
    bar.Scroll(c.code, c.thumb);
    EXPECT_EQ(bar.position, c.expected);
}

// A line moves by 1 and a page by 10. Page up from 15 gives 5, page up from 3 would give -7 and
// stops at 0, and page down from 15 would give 25 and stops at 20.
INSTANTIATE_TEST_SUITE_P(
    Codes, ScrollBarActions,
    ::testing::Values(ScrollCase{"LineDownAtMaximumStays", 20, SB_LINEDOWN, 0, 20},
                      ScrollCase{"LineDown", 5, SB_LINEDOWN, 0, 6},
                      ScrollCase{"LineUpAtMinimumStays", 0, SB_LINEUP, 0, 0},
                      ScrollCase{"PageDownClamps", 15, SB_PAGEDOWN, 0, 20},
                      ScrollCase{"PageUp", 15, SB_PAGEUP, 0, 5},
                      ScrollCase{"PageUpClamps", 3, SB_PAGEUP, 0, 0},
                      ScrollCase{"ThumbPositionClampsHigh", 3, SB_THUMBPOSITION, 99, 20},
                      ScrollCase{"ThumbPositionClampsLow", 3, SB_THUMBPOSITION, -4, 0},
                      ScrollCase{"ThumbTrack", 3, SB_THUMBTRACK, 12, 12},
                      ScrollCase{"Top", 9, SB_TOP, 0, 0},
                      ScrollCase{"Bottom", 9, SB_BOTTOM, 0, 20}),
    [](const ::testing::TestParamInfo<ScrollCase>& info) { return info.param.name; });

TEST(ScrollBar, SetPositionOutsideTheRangeIsIgnoredAndSetRangeLeavesThePosition) {
    ScrollBar bar(nullptr, 1);
    EXPECT_EQ(bar.maximum, 100);
    EXPECT_EQ(bar.position, 1);
    // 101 is the first value past the default maximum and is dropped whole, not clamped to 100;
    // the maximum itself is accepted.
    bar.SetPosition(101);
    EXPECT_EQ(bar.position, 1);
    bar.SetPosition(100);
    EXPECT_EQ(bar.position, 100);
    bar.SetRange(10, 50);
    EXPECT_EQ(bar.minimum, 10);
    EXPECT_EQ(bar.maximum, 50);
    EXPECT_EQ(bar.position, 100);
    // SetRange left the position at 100, above the new maximum of 50. The step gives 101 first,
    // and clamping then brings it to 50.
    bar.LineDown();  // from outside the range it is brought back inside
    EXPECT_EQ(bar.position, 50);
}

// The toolbar places buttons from left to right as they are added, and Relayout computes their
// places again for a given width. None of this needs a platform window, so the stored coordinates
// can be checked directly.
TEST(Toolbar, RelayoutNarrowerThanItsButtonsWrapsTheRestToRowsAtXZero) {
    auto toolbar = std::make_unique<Toolbar>(nullptr, 24, 4, 4);
    EXPECT_EQ(toolbar->height, 24 + 2 * 4 + 2);
    std::vector<std::unique_ptr<Window>> buttons;
    for (int i = 0; i < 5; ++i) {
        buttons.push_back(std::make_unique<Window>(toolbar.get(), "", nullptr));
        toolbar->PlaceChild(buttons.back().get(), 40, 24);
        // The gap follows the second button, which ends at 44 + 40 = 84, so the third starts at 84
        // + 8 = 92.
        if (i == 1) toolbar->AddGap(8);
    }
    EXPECT_EQ(buttons[0]->x, 4);
    EXPECT_EQ(buttons[1]->x, 44);
    EXPECT_EQ(buttons[2]->x, 92);  // after the gap
    EXPECT_EQ(buttons[4]->y, 4);

    toolbar->Relayout(100);
    EXPECT_EQ(toolbar->width, 100);
    // At width 100 the third button would end at 92 + 40 = 132, so it starts a new row at x 0 and
    // y 4 + 24 + 4 = 32. The fourth fits from 40 to 80. The fifth would end at 120 and opens the
    // row at 32 + 28 = 60.
    const int expected[5][2] = {{4, 4}, {44, 4}, {0, 32}, {40, 32}, {0, 60}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(buttons[i]->x, expected[i][0]) << "button " << i;
        EXPECT_EQ(buttons[i]->y, expected[i][1]) << "button " << i;
        EXPECT_EQ(buttons[i]->width, 40);
    }
    // The parent goes first, as the platform destroys parents before children: the
    // children must not unlink from it afterwards.
    toolbar.reset();
    for (auto& button : buttons) EXPECT_EQ(button->parent, nullptr);
}

TEST(Window, ConstructorsChooseStyleAndMdiFlagFromTheParent) {
    Window top(nullptr, nullptr, nullptr);
    EXPECT_EQ(top.style, WS_VISIBLE | WS_OVERLAPPEDWINDOW);
    EXPECT_STREQ(top.title, "");
    // The expected value is narrowed to 16 bits before the comparison, so only the low half of
    // CW_USEDEFAULT counts.
    EXPECT_EQ(top.x, static_cast<std::int16_t>(CW_USEDEFAULT));
    EXPECT_EQ(top.showCommand, 5);
    EXPECT_EQ(top.windowMenuPosition, -1);

    // A non-zero client handle is what makes the short constructor flag its window as an MDI
    // child. The toolbar stays unflagged under the same parent, and so does the window built with
    // an explicit position, which also gets the overlapped style instead of the child style.
    top.mdiClient = 9;  // as a frame once its client exists
    auto child = std::make_unique<Window>(&top, "Doc", nullptr);
    EXPECT_EQ(child->style, WS_CHILD | WS_VISIBLE);
    EXPECT_EQ(child->isMdiChild, 1);
    auto toolbar = std::make_unique<Toolbar>(&top, 20, 2, 2);
    EXPECT_EQ(toolbar->isMdiChild, 0);
    EXPECT_EQ(toolbar->style, WS_CHILD | WS_VISIBLE | WS_BORDER);
    auto owned = std::make_unique<Window>(&top, "Palette", 10, 20, 104, 300, nullptr);
    EXPECT_EQ(owned->style, WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(owned->isMdiChild, 0);

    // The cursor yields children in the order they were constructed. The overlapped window is
    // linked too, although its style is not WS_CHILD.
    ChildList::Cursor cursor(top.children);
    EXPECT_EQ(cursor.Next(), child.get());
    EXPECT_EQ(cursor.Next(), toolbar.get());
    EXPECT_EQ(cursor.Next(), owned.get());
    EXPECT_EQ(cursor.Next(), nullptr);
    toolbar.reset();  // a child that ends first leaves its parent's list
    ChildList::Cursor after(top.children);
    EXPECT_EQ(after.Next(), child.get());
    EXPECT_EQ(after.Next(), owned.get());
    // 9 was never a real client window, so the field is cleared before top is destroyed.
    top.mdiClient = 0;
}

TEST(ListBox, OutsideADialogSelectionChangesAndDoubleClicksGoToTheParentAndNothingElse) {
    Recording<Window> parent(nullptr, "Parent", nullptr);
    // Allocated with new and not deleted here, because the list deletes itself when it handles
    // WM_DESTROY below. The pointer must not be used after that.
    auto* list = new ListBox(&parent, 12);
    EXPECT_EQ(list->style & LBS_NOTIFY, LBS_NOTIFY);
    // The notification code travels in the high word of lParam, with the control's id in wParam.
    // The low word is 0 because the list has no window.
    list->HandleMessage(MessageRecord{WM_COMMAND, 12, MAKELPARAM(0, LBN_SELCHANGE)});
    list->HandleMessage(MessageRecord{WM_COMMAND, 12, MAKELPARAM(0, LBN_DBLCLK)});
    ASSERT_EQ(parent.seen.size(), 2u);
    EXPECT_EQ(HIWORD(parent.seen[1].lParam), LBN_DBLCLK);
    // A record of message 2 is the list's own WM_DESTROY: the list ends, and passed on
    // it would end the parent too.
    list->HandleMessage(MessageRecord{WM_DESTROY, 0, 0});
    // The count staying at 2 shows that WM_DESTROY was not forwarded, and the empty child list
    // shows that the ended list box unlinked itself from its parent.
    EXPECT_EQ(parent.seen.size(), 2u);
    EXPECT_TRUE(parent.children.Empty());
}

}  // namespace
