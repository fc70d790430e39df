// "LISTBOX" with LBS_NODATA: a counted list whose rows its parent writes when asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "test_window.h"

using namespace test_window;

namespace {

// Tests a list box that is given only a row count and asks its parent for the text through
// WM_NOTIFY. RowOwnerProc answers each request and notes the row in RowsAsked; its other messages
// go on to RecordingProc, whose log Notifications searches for WM_COMMAND. The fixture makes a new
// parent and list for each test, lets the first painting finish and then empties both shared logs,
// so that a test sees only what it caused.
std::vector<LONG>& RowsAsked() {
    static std::vector<LONG> asked;
    return asked;
}

// Answers every row as "row N\tend" and records which rows were asked for.
LRESULT RowOwnerProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_NOTIFY) {
        auto* request = reinterpret_cast<NMLBDISPINFO*>(lp);
        if (request->hdr.code == LBN_GETDISPINFO) {
            RowsAsked().push_back(request->item);
            // textMax bounds the write: a row too long for the buffer arrives cut short but still
            // terminated.
            std::snprintf(request->text, static_cast<std::size_t>(request->textMax), "row %d\tend",
                          static_cast<int>(request->item));
            return 0;
        }
    }
    return RecordingProc(w, m, wp, lp);
}

std::string RowText(HWND list, int row) {
    // The row must exist, since LB_ERR turned into a size would make the string constructor throw.
    // The length leaves out the terminator, for which data() has room already.
    std::string text(static_cast<std::size_t>(SendMessage(list, LB_GETTEXTLEN, row, 0)), '\0');
    SendMessage(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text.data()));
    return text;
}

// Codes the parent received, oldest first. The code is in the high word of lParam; a WM_COMMAND
// with lParam 0 is passed over.
std::vector<WORD> Notifications(HWND parent) {
    std::vector<WORD> codes;
    for (const Seen& s : Log())
        if (s.window == parent && s.message == WM_COMMAND && s.lParam != 0)
            codes.push_back(HIWORD(s.lParam));
    return codes;
}

class VirtualListTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterRecordingClass("RowOwner", RowOwnerProc);
        top = MakeTopLevel("RowOwner", 320, 260);
        list = CreateWindow("LISTBOX", "",
                            WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_EXTENDEDSEL |
                                LBS_USETABSTOPS | LBS_NODATA,
                            0, 0, 300, 240, top, static_cast<HMENU>(33), GetModuleHandle(nullptr),
                            nullptr);
        ASSERT_NE(list, 0u);
        vell::testing::RunUntilIdle();
        Log().clear();
        RowsAsked().clear();
    }
    void TearDown() override { DestroyWindow(top); }
    // Answers the first selected row, or LB_ERR when there is none, and stores the last one. Rows
    // between the two need not be selected.
    LONG Bounds(LONG* last) {
        return static_cast<LONG>(
            SendMessage(list, LB_GETSELBOUNDS, 0, reinterpret_cast<LPARAM>(last)));
    }
    HWND top = 0;
    HWND list = 0;
};

}  // namespace

TEST_F(VirtualListTest, AMillionRowsAreCountedAndOnlyTheRowsShownAreAskedFor) {
    EXPECT_EQ(SendMessage(list, LB_SETCOUNT, 1000000, 0), 0);
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 1000000);
    vell::testing::RunUntilIdle();
    EXPECT_FALSE(RowsAsked().empty()) << "the rows on screen were drawn";
    // The list is 240 pixels high, so 200 requests leave room for repeated painting, while a walk
    // over the million rows would go far beyond it.
    EXPECT_LT(RowsAsked().size(), 200u);
    EXPECT_EQ(RowText(list, 999999), "row 999999\tend");
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, 1000000, 0), LB_ERR);

    RowsAsked().clear();
    EXPECT_EQ(SendMessage(list, LB_SETTOPINDEX, 500000, 0), LB_OKAY);
    vell::testing::RunUntilIdle();
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 500000);
    ASSERT_FALSE(RowsAsked().empty());
    for (LONG row : RowsAsked()) {
        EXPECT_GE(row, 500000);
        EXPECT_LT(row, 500200);
    }
    // The old desktop's ways of asking hold no rows here.
    EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x")), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_FINDSTRING, -1, reinterpret_cast<LPARAM>("row")), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 1000000);
}

TEST_F(VirtualListTest, SelectionsOfAnySizeAreRangesTheProgramSetsWithoutNotifying) {
    SendMessage(list, LB_SETCOUNT, 1000000, 0);
    LONG last = -1;
    EXPECT_EQ(Bounds(&last), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_SELITEMRANGEEX, 10, 700000), LB_OKAY);
    // Both ends count: 700000 - 10 + 1 = 699991.
    EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 699991);
    EXPECT_EQ(Bounds(&last), 10);
    EXPECT_EQ(last, 700000);
    EXPECT_EQ(SendMessage(list, LB_GETSEL, 700000, 0), 1);
    EXPECT_EQ(SendMessage(list, LB_GETSEL, 700001, 0), 0);
    // First after last takes the range away again.
    SendMessage(list, LB_SELITEMRANGEEX, 700000, 100);
    // Taking rows 100 to 700000 out of 10 to 700000 leaves 10 to 99.
    EXPECT_EQ(Bounds(&last), 10);
    EXPECT_EQ(last, 99);
    SendMessage(list, LB_SETSEL, TRUE, 999999);
    EXPECT_EQ(Bounds(&last), 10);
    EXPECT_EQ(last, 999999);
    WORD words[4] = {};
    // The selection is now 10 to 99 and 999999, 91 rows, but the call fills only the four words
    // offered: 10, 11, 12 and 13.
    EXPECT_EQ(SendMessage(list, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(words)), 4);
    EXPECT_EQ(words[0], 10);
    EXPECT_EQ(words[3], 13);
    // Row -1 stands for all rows, so this clears the whole selection.
    SendMessage(list, LB_SETSEL, FALSE, -1);
    EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 0);
    // This message packs both ends into lParam: rows 3, 4 and 5.
    SendMessage(list, LB_SELITEMRANGE, TRUE, MAKELPARAM(3, 5));
    EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 3);
    // A new count is new rows: the selection goes.
    SendMessage(list, LB_SETCOUNT, 5, 0);
    EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 0);
    vell::testing::RunUntilIdle();
    EXPECT_TRUE(Notifications(top).empty());
}

TEST_F(VirtualListTest, ClicksSelectRowsShiftClicksRunsAndTheParentHears) {
    SendMessage(list, LB_SETCOUNT, 100, 0);
    vell::testing::RunUntilIdle();
    vell::testing::InjectMousePress(list, 20, 3, 1);
    vell::testing::InjectMouseRelease(list, 20, 3, 1);
    vell::testing::RunUntilIdle();
    LONG last = -1;
    EXPECT_EQ(Bounds(&last), 0);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(Notifications(top), std::vector<WORD>{LBN_SELCHANGE});
    // The last argument holds Shift, which extends the run from row 0 to the row under y = 100.
    vell::testing::InjectMousePress(list, 20, 100, 1, true);
    vell::testing::InjectMouseRelease(list, 20, 100, 1);
    vell::testing::RunUntilIdle();
    EXPECT_EQ(Bounds(&last), 0);
    // The row reached depends on the row height, so it is only required to lie beyond 1, and the
    // count and caret are checked against it.
    EXPECT_GT(last, 1);
    EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), last + 1);
    EXPECT_EQ(SendMessage(list, LB_GETCARETINDEX, 0, 0), last);
    Log().clear();
    vell::testing::InjectDoubleClick(list, 20, 3, 1);
    vell::testing::RunUntilIdle();
    const std::vector<WORD> codes = Notifications(top);
    EXPECT_NE(std::find(codes.begin(), codes.end(), LBN_DBLCLK), codes.end());
}
