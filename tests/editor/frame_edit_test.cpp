// The editing commands in the running editor: Undo and Redo in the menu, on their keys
// and greyed per view; the internal clipboard shared by the views and the picture a
// copy puts on the system clipboard; paths taken from the final component only.
#include <gtest/gtest.h>

#include "editor/edit_commands.h"
#include "editor/edit_session.h"
#include "editor/file_commands.h"
#include "link/request_file.h"
#include "notation/file.h"
#include "tests/editor/frame_fixture.h"
#include "tests/notation/notation_fixture.h"

namespace {

using namespace vell::editor;
using namespace vell::notation;

// The path climbs two levels out of the test data directory, so it holds as long as the examples
// directory keeps its place relative to that one.
const std::string kScale = std::string(VELL_TEST_DATA) + "/../../examples/c-major-scale.mid";

class FrameEditTest : public FrameTest {
protected:
    // A crotchet inserted with the palette tool at the end of the top stave.
    void InsertCrotchet(StaffView* view) {
        // The tool is chosen and insert mode entered before the click, and the queue is drained
        // before and after it, so the step is complete and in the history when the method returns.
        StaffView::SetInsertTool(TOOL_CHORD, 0, 4);
        StaffView::EnterInsertMode();
        vell::testing::RunUntilIdle();
        // The click goes 4 pixels past the right edge of the last item, so the crotchet lands
        // behind it. The y of 98 is the middle staff line: the lines start at y 80 and are 9
        // pixels apart, and 80 + 2 * 9 = 98. The stave must already hold an item, or there is
        // nothing to measure from.
        Item* last = ItemAt(LIST_Last(view->score->staves[0]));
        const int x = last->x + static_cast<int>(ItemWidth(last)) + 4;
        SendMessage(view->canvas->handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 98));
        SendMessage(view->canvas->handle, WM_LBUTTONUP, 0, MAKELPARAM(x, 98));
        StaffView::LeaveInsertMode();
        vell::testing::RunUntilIdle();
    }
    // A gap is named by the node before it. On a stave with clef, time signature and two
    // crotchets, a = 1 and b = 3 enclose nodes 2 and 3, the crotchets; equal values give an
    // insertion point. This writes fields and sends no message, so a test that reads the greying
    // afterwards has to activate a view first.
    void SelectNodes(StaffView* view, int a, int b) {
        Selection& s = view->score->selection;
        s = Selection{};
        s.valid = 1;
        s.start.after = NodeAt(view->score->staves[0], a);
        s.end.after = NodeAt(view->score->staves[0], b);
        s.markerEndX = a == b ? 0 : 20;
    }
    std::string Text(StaffView* view) { return NotationFileText(view->score); }
    // A key as the program's own loop takes it: through the accelerator table.
    void Key(UINT vk, bool ctrl, bool shift = false) {
        vell::testing::InjectKey(frame->handle, vk, ctrl, shift);
        MSG msg{};
        // The cap of 1000 messages ends the loop even if handling one message keeps posting
        // another.
        for (int i = 0; i < 1000 && PeekMessage(&msg, 0, 0, 0, PM_REMOVE); ++i) {
            // A key found in the table has already run its command inside TranslateAccelerator;
            // dispatching it as well would hand the same key to the window a second time.
            if (TranslateAccelerator(frame->handle, frame->accelerators, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        vell::testing::RunUntilIdle();
    }
};

TEST_F(FrameEditTest, TheEditMenuStartsWithUndoAndRedoGreyedUntilThereIsAStep) {
    Start();
    StaffView* view = NewScore(1);
    // Position 1 is the Edit menu while a view is open. With no view the bar is File, Tools, Help,
    // so the score has to be made first.
    HMENU edit = GetSubMenu(GetMenu(frame->handle), 1);
    char text[64] = {};
    GetMenuString(edit, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&Undo\tCtrl+Z");
    GetMenuString(edit, 1, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&Redo\tCtrl+Y");
    EXPECT_EQ(GetMenuItemID(edit, 2), 0u);  // a separator
    EXPECT_EQ(GetMenuItemID(edit, 3), 202u);
    EXPECT_TRUE(Greyed(CMD_UNDO));
    EXPECT_TRUE(Greyed(CMD_REDO));

    InsertCrotchet(view);
    EXPECT_FALSE(Greyed(CMD_UNDO));
    EXPECT_TRUE(Greyed(CMD_REDO));
    // The history holds one step, so a single Undo swaps the two states: nothing left to undo, one
    // step to redo.
    Command(CMD_UNDO);
    EXPECT_TRUE(Greyed(CMD_UNDO));
    EXPECT_FALSE(Greyed(CMD_REDO));
    // The selection is gone with the step: the range commands are greyed.
    EXPECT_TRUE(Greyed(CMD_DELETE));
}

TEST_F(FrameEditTest, EachViewHasItsOwnHistoryAndTheMenuFollowsTheActiveOne) {
    Start();
    StaffView* first = NewScore(1);
    InsertCrotchet(first);
    StaffView* second = NewScore(2);
    ASSERT_NE(first, second);
    // The new view is the active one, so the step made in the first view must not enable Undo
    // here.
    EXPECT_TRUE(Greyed(CMD_UNDO));
    SendMessage(frame->mdiClient, WM_MDIACTIVATE, first->handle, 0);
    vell::testing::RunUntilIdle();
    EXPECT_FALSE(Greyed(CMD_UNDO));
    const std::string before = Text(first);
    Command(CMD_UNDO);
    EXPECT_NE(Text(first), before);
    EXPECT_FALSE(second->history.CanUndo());
}

TEST_F(FrameEditTest, TheRangeCommandsFollowTheSelectionOfTheViewThatBecomesActive) {
    Start();
    StaffView* first = NewScore(1);
    InsertCrotchet(first);
    InsertCrotchet(first);
    StaffView* second = NewScore(1);
    auto activate = [this](StaffView* view) {
        SendMessage(frame->mdiClient, WM_MDIACTIVATE, view->handle, 0);
        vell::testing::RunUntilIdle();
    };
    // Clef and time signature are nodes 0 and 1, so this range covers the two inserted crotchets.
    // The activation that follows makes the menu read it.
    SelectNodes(first, 1, 3);
    activate(first);
    EXPECT_FALSE(Greyed(CMD_DELETE));
    // Paste needs an insertion point, so a range enables Delete and leaves Paste greyed.
    EXPECT_TRUE(Greyed(CMD_PASTE));
    activate(second);
    EXPECT_TRUE(Greyed(CMD_DELETE)) << "the other view's range is no range here";
    EXPECT_TRUE(Greyed(CMD_PASTE));
    // The second view is already active when its selection changes, so the test goes to the first
    // view and back to have the menu read the new state.
    SelectNodes(second, 1, 1);
    activate(first);
    EXPECT_FALSE(Greyed(CMD_DELETE));
    activate(second);
    EXPECT_TRUE(Greyed(CMD_DELETE));
    EXPECT_FALSE(Greyed(CMD_PASTE)) << "an insertion point";
}

TEST_F(FrameEditTest, CtrlZUndoesAndCtrlYAndCtrlShiftZRedo) {
    Start();
    StaffView* view = NewScore(1);
    const std::string empty = Text(view);
    InsertCrotchet(view);
    const std::string one = Text(view);
    ASSERT_NE(one, empty);
    Key('Z', true);
    EXPECT_EQ(Text(view), empty);
    Key('Y', true);
    EXPECT_EQ(Text(view), one);
    // Undone a second time so that there is a step for Ctrl+Shift+Z to redo.
    Key('Z', true);
    EXPECT_EQ(Text(view), empty);
    Key('Z', true, true);
    EXPECT_EQ(Text(view), one);
}

TEST_F(FrameEditTest, UndoingBackToTheSavedStateClearsModifiedAndRedoingSetsIt) {
    Start();
    StaffView* view = NewScore(1);
    InsertCrotchet(view);
    const std::string name = root + "/saved.vlm";
    ASSERT_TRUE(SaveViewToName(*view, name));
    EXPECT_FALSE(view->modified);
    InsertCrotchet(view);
    EXPECT_TRUE(view->modified);
    Command(CMD_UNDO);
    EXPECT_FALSE(view->modified);
    // This goes back past the saved state: the file holds one crotchet and the score none, so the
    // view counts as modified although it was reached by undoing. The Redo below returns to the
    // saved state.
    Command(CMD_UNDO);
    EXPECT_TRUE(view->modified);
    Command(CMD_REDO);
    EXPECT_FALSE(view->modified);
    EXPECT_TRUE(view->history.CanRedo()) << "a save keeps the history";
}

TEST_F(FrameEditTest, TheClipboardIsSharedByTheViewsAndACopyPutsItsPicture) {
    Start();
    StaffView* from = NewScore(1);
    InsertCrotchet(from);
    InsertCrotchet(from);
    SelectNodes(from, 1, 3);  // the two crotchets
    Command(CMD_COPY);
    ASSERT_TRUE(OpenClipboard(frame->handle));
    // The handle still belongs to the clipboard, so the test reads the picture and does not delete
    // it.
    const HANDLE picture = GetClipboardData(CF_BITMAP);
    CloseClipboard();
    ASSERT_NE(picture, 0u);
    const vell::testing::Picture seen = vell::testing::ReadBitmapPicture(picture);
    EXPECT_EQ(seen.height, 197);
    EXPECT_EQ(seen.width,
              static_cast<int>(static_cast<Bar*>(ItemAt(InternalClipboard()))->Width()));
    // The staff lines are drawn from x 4, 9 pixels apart from y 80.
    for (int y = 80; y <= 116; y += 9) EXPECT_EQ(seen.At(6, y) & 0xFFFFFF, 0u) << y;
    // The y of 84 lies between the lines at 80 and 89, so the background must show. The mask drops
    // the top byte and leaves the colour.
    EXPECT_EQ(seen.At(6, 84) & 0xFFFFFF, 0xFFFFFFu);

    StaffView* to = NewScore(2);
    // The insertion point is the gap after the time signature, in a score that did not make the
    // copy.
    SelectNodes(to, 1, 1);
    Command(CMD_PASTE);
    EXPECT_EQ(Describe(to->score->staves[0]), "C T c16 c16");
}

// ---- paths: each rule applies to the final component, and is never cut ----------------------

TEST_F(FrameEditTest, AMidiFileInADottedDirectoryImportsAndItsBackupStaysBesideIt) {
    Start();
    std::filesystem::create_directories(root + "/x.y");
    std::filesystem::copy_file(kScale, root + "/x.y/song.mid");
    onDialog = [](HWND dialog, int id) {
        if (id == 4120) vell::testing::ClickDlgItem(dialog, 10001);
    };
    frame->OpenByName(root + "/x.y/song.mid");
    EXPECT_EQ(Views().size(), 1u);
    EXPECT_TRUE(Boxes().empty());
    onDialog = nullptr;

    StaffView* view = NewScore(1);
    // The old file gives the save something to back up. Cutting the whole path at its last dot
    // would turn x.y/song into x.bak, so a file of that name is planted to show that it is left
    // alone.
    WriteFile(root + "/x.y/song", "old");
    WriteFile(root + "/x.bak", "unrelated");
    ASSERT_TRUE(SaveViewToName(*view, root + "/x.y/song"));
    EXPECT_EQ(ReadFile(root + "/x.y/song.bak"), "old");
    EXPECT_EQ(ReadFile(root + "/x.bak"), "unrelated");
}

TEST_F(FrameEditTest, SaveAsOpenDropAndSequenceUseADeepPathWhole) {
    Start();
    // Each component adds 41 characters, so the loop stops after eight: 7 * 41 = 287 is short of
    // 300 and 8 * 41 = 328 is past it. The result is longer than the 260 characters of MAX_PATH,
    // while each component stays short enough for the file system.
    std::string deep = root;
    while (deep.size() < root.size() + 300) deep += "/" + std::string(40, 'd');
    std::filesystem::create_directories(deep);
    StaffView* view = NewScore(1);
    InsertCrotchet(view);
    const std::string name = deep + "/deep.vlm";
    fileAnswers.push_back(name);
    Command(CMD_SAVE_AS);
    ASSERT_TRUE(Exists(name));
    EXPECT_EQ(view->fileName, name);
    fileAnswers.push_back(name);
    // Opening a file that already has a view gives it another one, so the count goes from 1 to 2
    // here and to 3 with the drop.
    Command(CMD_OPEN);
    EXPECT_EQ(Views().size(), 2u);
    vell::testing::DropFiles(frame->handle, {name}, POINT{10, 10});
    vell::testing::RunUntilIdle();
    EXPECT_EQ(Views().size(), 3u);
    EXPECT_EQ(Views().back()->fileName, name);
    // Sequence! makes its temporary file in the deep directory itself.
    const std::string temporary = vell::link::CreateRequestFile(deep);
    ASSERT_FALSE(temporary.empty());
    // The comparison stops after the four characters of /tmp, as the rest of the name is left to
    // the function.
    EXPECT_EQ(temporary.substr(0, deep.size() + 4), deep + "/tmp");
    std::filesystem::remove(temporary);
}

}  // namespace
