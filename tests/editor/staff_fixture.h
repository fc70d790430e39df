// A frame with one staff view on a score of the test's making, driven offscreen.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "editor/staff_view.h"
#include "platform/testing.h"
#include "tests/notation/notation_fixture.h"
#include "winlib/winlib.h"

using namespace vell::editor;
using namespace vell::notation;
using namespace vell::winlib;

class StaffTestApplication : public Application {
public:
    StaffTestApplication() : Application(GetModuleHandle(nullptr), 0, "", SW_SHOW, "Staff Test") {}
    void InitInstance() override {}
};

// Stands in for the palette: fixed modifiers, and a count of releases.
class FakeToolSource : public InsertToolSource {
public:
    InsertModifiers Modifiers() override { return modifiers; }
    void ReleaseTools() override { ++releases; }
    // A test sets this before it inserts; the view asks for it through Modifiers().
    InsertModifiers modifiers;
    int releases = 0;
};

// Treble clef, 4/4, then the given items.
inline ListNode* TrebleStave(std::initializer_list<Item*> items) {
    // The clef becomes node 0 and the time signature node 1, so the first given item is node 2.
    // Tests that pick nodes by index count on this.
    ListNode* list = Stave({new Clef(0), new TimeSignature(4, 4)});
    for (Item* item : items) Append(list, item);
    return list;
}

inline Score* ScoreOf(std::initializer_list<ListNode*> staves) {
    // The braces' elements are const, while CreateScore is given a plain array of pointers, so
    // they are copied into a vector first.
    std::vector<ListNode*> lists(staves);
    return CreateScore(static_cast<int>(lists.size()), lists.data());
}

// Supplies the frame and the fake tool source, but no view: Open must come before Canvas, Click or
// Drag, since they go through `view`, which is null until then.
class StaffViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<StaffTestApplication>();
        frame = new MdiFrame("Frame", 0, 0, 900, 700, nullptr);
        frame->Create();
        // StaffView keeps this pointer in static state, so it must be cleared before the fixture
        // that holds `tools` goes away.
        StaffView::SetToolSource(&tools);
        // The result is dropped, so beeps recorded before the test body do not count towards it.
        vell::testing::TakeBeeps();
    }
    void TearDown() override {
        // Insert mode ends while the tool source is still set, and only then is the source taken
        // away. Both are shared by all views and would otherwise carry over to the next test.
        StaffView::LeaveInsertMode();
        StaffView::SetToolSource(nullptr);
        vell::testing::SetDialogInitHook(nullptr);
        vell::testing::ResetMessageBoxes();
        if (frame) frame->Destroy();
        vell::testing::RunUntilIdle();
        app.reset();
    }
    // Opens a view on `score` and lets it paint.
    StaffView* Open(Score* score) {
        // Remembered in the member, so the mouse helpers act on the view opened last.
        view = new StaffView(frame, score, "Composition");
        frame->CreateChild(view);
        vell::testing::RunUntilIdle();
        return view;
    }
    HWND Canvas() const { return view->canvas->handle; }
    void Click(int x, int y, UINT button = WM_LBUTTONDOWN) {
        SendMessage(Canvas(), button, button == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(x, y));
        // A left click is completed with its release. Any other message is sent alone, so a right
        // press comes without one. Nothing here drains the queue, so painting that was only
        // requested is still pending on return.
        if (button == WM_LBUTTONDOWN) SendMessage(Canvas(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    // One move straight from x1 to x2 at the same height, with the left button marked as held; x2
    // may lie left of x1.
    void Drag(int x1, int x2, int y) {
        SendMessage(Canvas(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x1, y));
        SendMessage(Canvas(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x2, y));
        SendMessage(Canvas(), WM_LBUTTONUP, 0, MAKELPARAM(x2, y));
    }
    // The x at the middle of a stave item as last drawn.
    static int MiddleOf(ListNode* node) {
        // The x comes from the last drawing, so the score must have been painted since the item
        // was added. Half the width is cut to a whole pixel.
        Item* item = ItemAt(node);
        return item->x + static_cast<int>(ItemWidth(item)) / 2;
    }

    std::unique_ptr<StaffTestApplication> app;
    MdiFrame* frame = nullptr;
    StaffView* view = nullptr;
    FakeToolSource tools;
};
