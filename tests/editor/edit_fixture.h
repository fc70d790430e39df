// A staff view on a score given as notation file text, with the selection set on nodes
// and the dialogs and boxes of a command answered as a user would.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "editor/edit_commands.h"
#include "editor/edit_session.h"
#include "notation/file.h"
#include "tests/editor/staff_fixture.h"

// A one-stave score: clef, 4/4, a beamed pair of quavers, a crotchet, a crotchet rest, a
// text, a two-note crotchet (bar 0), then four loose quavers and a minim (bar 1).
// Nodes: 0 clef, 1 time, 2 group, 3-4 quavers, 5 crotchet, 6 rest, 7 text, 8 chord,
// 9-12 quavers, 13 minim.
inline constexpr const char* kOneStave =
    "#!Vellumtide\n#\n#  Musical Notation File\n#\n\n"
    "Staves 1\n\nName Top\nItems 12\n"
    "Clef\n\tClef Name Treble\nTimeSignature\n\tIndication 4 4\n"
    "Group\n\t2 Beamed\n\t: Quaver 0 1 5 0\n\t: Quaver 0 1 4 0\n"
    ": Crotchet 0 1 2 0\nRest\n\tCrotchet rest\nText\n\tString hi\n\tPosition 0\n"
    ": Crotchet 0 2 3 0 5 1\n"
    ": Quaver 0 1 1 0\n: Quaver 0 1 2 0\n: Quaver 0 1 3 0\n: Quaver 0 1 4 2\n"
    ": Minim 0 1 0 0\n\nEnd\n";

inline constexpr const char* kTwoStaves =
    "#!Vellumtide\n#\n#  Musical Notation File\n#\n\n"
    "Staves 2\n\nName Upper\nItems 4\n"
    "Clef\n\tClef Name Treble\nTimeSignature\n\tIndication 3 4\n"
    ": Crotchet 0 1 2 0\n: Crotchet 0 1 3 0\n"
    "\nName Lower\nItems 3\nClef\n\tClef Name Bass\nTimeSignature\n\tIndication 3 4\n"
    ": Minim 0 1 -3 0\n\nEnd\n";

class EditTest : public StaffViewTest {
public:
    void SetUp() override {
        StaffViewTest::SetUp();
        vell::testing::SetDialogInitHook([this](HWND dialog, int id) {
            dialogs.push_back(id);
            auto it = answers.find(id);
            if (it != answers.end()) it->second(dialog);
        });
        vell::testing::ScriptMessageBoxes({});
    }
    void TearDown() override {
        vell::editor::ClearInternalClipboard();
        vell::editor::Remembered() = vell::editor::RememberedDialogValues{};
        StaffViewTest::TearDown();
    }

    StaffView* OpenText(const char* text) {
        Score* score = ReadScoreFromText(text, std::strlen(text));
        EXPECT_NE(score, nullptr) << ReadErrorReport();
        return Open(score);
    }
    ListNode* NodeOf(int stave, int index) {
        return NodeAt(view->score->staves[static_cast<std::size_t>(stave)], index);
    }
    // The bar index holding a node, once the stave is formatted through.
    int BarOf(int stave, ListNode* node) {
        Score* score = view->score;
        FormatStave(score, stave, -1);
        int index = 0;
        for (ListNode* b = score->bars; b; b = b->next, ++index) {
            Bar* bar = BarData(b)->bars[stave];
            if (!bar || !bar->first) continue;
            for (ListNode* n = bar->first; n; n = n->next) {
                if (n == node) return index;
                if (n == bar->last) break;
            }
        }
        return 0;
    }
    // Gaps after node `a` (-1: the head) and after node `b` (-1: none).
    void Select(int stave, int a, int b) {
        Selection& s = view->score->selection;
        s = Selection{};
        s.valid = 1;
        s.stave = static_cast<std::int16_t>(stave);
        s.start.after = a < 0 ? nullptr : NodeOf(stave, a);
        s.end.after = b < 0 ? nullptr : NodeOf(stave, b);
        s.start.x = 10;
        s.end.x = static_cast<std::int16_t>(a == b ? 10 : 40);
        s.markerX = s.start.x;
        s.markerEndX = s.end.x;
        ListNode* at = s.start.after ? s.start.after : view->score->staves[stave];
        s.bar = BarOf(stave, at);
    }
    void Command(WORD id) {
        SendMessage(view->handle, WM_COMMAND, id, 0);
        vell::testing::RunUntilIdle();
    }
    // The file text with plain line ends.
    std::string Text() {
        std::string text = NotationFileText(view->score);
        std::erase(text, '\r');
        return text;
    }
    static void Type(HWND dialog, int id, const std::string& text) {
        SetDlgItemText(dialog, id, text.c_str());
    }
    static void Press(HWND dialog, int id) { vell::testing::ClickDlgItem(dialog, id); }
    static void Ok(HWND dialog) { Press(dialog, 10001); }

    std::map<int, std::function<void(HWND)>> answers;
    std::vector<int> dialogs;
};
