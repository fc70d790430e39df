// Undo and Redo over every command that changes a score: undoing gives back the file text
// from before the command, redoing the text from after it.
#include <gtest/gtest.h>

#include "editor/dialogs_edit.h"
#include "tests/editor/edit_fixture.h"

namespace {

using namespace vell::editor;

// One row of the table: a score, a selection, a command and the answers it needs. The numbers a
// and b are gaps given by the node before them, so 3 and 5 take nodes 4 and 5, while equal numbers
// make an insertion point.
struct UndoCase {
    const char* name;
    const char* score;
    WORD command;
    int stave, a, b;         // the selection; stave -1 for none
    std::vector<int> boxes;  // message box answers
    std::map<int, std::function<void(HWND)>> dialogs;
    std::function<void(EditTest&)> prepare;  // runs before the text is taken
};

void Ok(HWND d) {
    vell::testing::ClickDlgItem(d, 10001);
}

// Builds the rows in code because many need handlers. Each command has to change its score's text,
// or the test stops, so a row whose command needs something to remove puts it there in prepare.
std::vector<UndoCase> Cases() {
    auto click = [](int id) {
        // The id is captured by value, as the handler runs long after this function has returned.
        // In typed the text pointer is copied the same way, which works because the rows pass
        // string literals.
        return [id](HWND d) {
            vell::testing::ClickDlgItem(d, id);
            Ok(d);
        };
    };
    auto typed = [](int id, const char* text) {
        return [id, text](HWND d) {
            SetDlgItemText(d, id, text);
            Ok(d);
        };
    };
    std::vector<UndoCase> cases = {
        {"Delete", kOneStave, CMD_DELETE, 0, 3, 5, {}, {}, nullptr},
        {"Cut", kOneStave, CMD_CUT, 0, 4, 6, {}, {}, nullptr},
        {"Paste",
         kOneStave,
         CMD_PASTE,
         0,
         8,
         8,
         {},
         {},
         [](EditTest& t) {
             // Copies node 5 so that there is something to paste, and then goes back to the
             // insertion point at 8.
             t.Select(0, 4, 5);
             t.Command(CMD_COPY);
             t.Select(0, 8, 8);
         }},
        {"EditChord",
         kOneStave,
         CMD_EDIT_CHORD,
         0,
         7,
         8,
         {},
         {{DIALOG_EDIT_CHORD, click(CHORD_HEAD_UP)}},
         nullptr},
        {"AddStaff", kOneStave, CMD_ADD_STAFF, 0, 5, 5, {}, {{DIALOG_ADD_STAFF, Ok}}, nullptr},
        {"DeleteStaff", kTwoStaves, CMD_DELETE_STAFF, 0, 2, 2, {IDYES}, {}, nullptr},
        {"EmptyStaff", kOneStave, CMD_EMPTY_STAFF, 0, 5, 5, {IDYES}, {}, nullptr},
        {"RenameStaff",
         kOneStave,
         CMD_RENAME_STAFF,
         0,
         5,
         5,
         {},
         {{DIALOG_RENAME_STAFF, typed(RENAME_STAFF_EDIT, "Violin")}},
         nullptr},
        {"Unmark",
         kOneStave,
         CMD_UNMARK,
         0,
         4,
         8,
         {},
         {},
         [](EditTest& t) {
             // Gives the selected notes a mark first; Unmark would otherwise change nothing.
             t.Select(0, 4, 8);
             t.Command(CMD_MARK_FIRST);
         }},
        {"TextAbove",
         kOneStave,
         CMD_TEXT_ABOVE,
         0,
         5,
         5,
         {},
         {{DIALOG_ENTER_TEXT, typed(ENTER_TEXT_EDIT, "dolce")}},
         nullptr},
        {"TextBelowItalic",
         kOneStave,
         CMD_TEXT_BELOW_ITALIC,
         0,
         -1,
         -1,
         {},
         {{DIALOG_ENTER_TEXT, typed(ENTER_TEXT_EDIT, "p")}},
         nullptr},
        {"ClearGroup", kOneStave, CMD_CLEAR_GROUP, 0, 5, 7, {}, {}, nullptr},
        {"ClearBar", kOneStave, CMD_CLEAR_BAR, 0, 5, 5, {}, {}, nullptr},
        {"ClearStaff", kOneStave, CMD_CLEAR_STAFF, 0, 5, 5, {IDYES}, {}, nullptr},
        {"Label",
         kOneStave,
         CMD_LABEL,
         0,
         10,
         10,
         {},
         {{DIALOG_ENTER_TEXT, typed(ENTER_TEXT_EDIT, "B")}},
         nullptr},
        {"RemoveLabel",
         kOneStave,
         CMD_REMOVE_LABEL,
         0,
         10,
         10,
         {},
         {},
         [](EditTest& t) {
             // The label is made through the same dialog a user would see. The answer is removed
             // again afterwards, so that a dialog coming up unexpectedly during the tested command
             // does not find it.
             t.answers[DIALOG_ENTER_TEXT] = [](HWND d) {
                 SetDlgItemText(d, ENTER_TEXT_EDIT, "B");
                 Ok(d);
             };
             t.Select(0, 10, 10);
             t.Command(CMD_LABEL);
             t.answers.erase(DIALOG_ENTER_TEXT);
             t.Select(0, 10, 10);
         }},
        {"DoubleBar", kOneStave, CMD_BAR_DOUBLE, 0, 5, 5, {}, {}, nullptr},
        {"RepeatAtStart", kOneStave, CMD_REPEAT_START, 0, 10, 10, {}, {}, nullptr},
        {"PlainBar",
         kOneStave,
         CMD_BAR_PLAIN,
         0,
         5,
         5,
         {},
         {},
         [](EditTest& t) {
             // Turns the bar line into a repeat first, so that making it plain is a real change.
             t.Select(0, 5, 5);
             t.Command(CMD_REPEAT_END);
             t.Select(0, 5, 5);
         }},
        {"Metronome", kOneStave, CMD_METRONOME, 0, 10, 10, {}, {{DIALOG_METRONOME, Ok}}, nullptr},
        {"RemoveMetronome",
         kOneStave,
         CMD_REMOVE_METRONOME,
         0,
         10,
         10,
         {},
         {},
         [](EditTest& t) {
             // Sets a metronome mark by accepting the dialog as it comes up, which gives the
             // tested command something to remove.
             t.answers[DIALOG_METRONOME] = Ok;
             t.Select(0, 10, 10);
             t.Command(CMD_METRONOME);
             t.Select(0, 10, 10);
         }},
        {"TimeSignature",
         kTwoStaves,
         CMD_TIME_SIGNATURE,
         0,
         2,
         2,
         {IDYES},
         {{DIALOG_TIME_SIGNATURE, click(TIME_NUMERATOR_UP)}},
         nullptr},
        {"RemoveTimeSignature", kOneStave, CMD_REMOVE_TIME_SIGNATURE, 0, 5, 5, {}, {}, nullptr},
        {"KeySignature",
         kOneStave,
         CMD_KEY_SIGNATURE,
         0,
         1,
         1,
         {},
         {{DIALOG_KEY_SIGNATURE, click(KEY_SHARPER)}},
         nullptr},
        {"Chord", kOneStave, CMD_CHORD, 0, 3, 5, {}, {}, nullptr},
        {"Unchord", kOneStave, CMD_UNCHORD, 0, 7, 8, {}, {}, nullptr},
        {"Beam", kOneStave, CMD_BEAM, 0, 8, 12, {}, {}, nullptr},
        {"Tuplet", kOneStave, CMD_TUPLET, 0, 8, 11, {}, {{DIALOG_TUPLET, Ok}}, nullptr},
        {"SimpleTuplet", kOneStave, CMD_SIMPLE_TUPLET, 0, 4, 6, {}, {}, nullptr},
        {"BreakGroup", kOneStave, CMD_BREAK_GROUP, 0, 1, 4, {}, {}, nullptr},
        {"AutoBeamRange", kOneStave, CMD_AUTO_BEAM, 0, 8, 12, {}, {}, nullptr},
        {"AutoBeamWholePiece", kOneStave, CMD_AUTO_BEAM, -1, 0, 0, {IDYES}, {}, nullptr},
        {"Transpose",
         kOneStave,
         CMD_TRANSPOSE,
         0,
         2,
         13,
         {},
         {{DIALOG_TRANSPOSE, click(TRANSPOSE_UP)}},
         nullptr},
        {"TransposeWholePiece",
         kTwoStaves,
         CMD_TRANSPOSE,
         -1,
         0,
         0,
         {},
         {{DIALOG_TRANSPOSE, click(TRANSPOSE_DOWN)}},
         nullptr},
        {"Invert",
         kOneStave,
         CMD_INVERT,
         0,
         7,
         13,
         {},
         {{DIALOG_TRANSPOSE, click(TRANSPOSE_UP)}},
         nullptr},
        {"Retrograde", kOneStave, CMD_RETROGRADE, 0, 8, 12, {}, {}, nullptr},
    };
    // Relies on the mark commands having consecutive numbers. These rows share the name "Mark", so
    // it is the command number that tells them apart.
    for (WORD mark = CMD_MARK_FIRST; mark <= CMD_MARK_LAST; ++mark)
        cases.push_back({"Mark", kOneStave, mark, 0, 4, 8, {}, {}, nullptr});
    return cases;
}

class UndoTable : public EditTest, public ::testing::WithParamInterface<UndoCase> {};

// Checks both the text and the bookkeeping: one command must make exactly one step, however many
// staves it touches, and the modified flag must follow the saved state through undo and redo.
TEST_P(UndoTable, UndoGivesBackTheTextBeforeAndRedoTheTextAfter) {
    const UndoCase& c = GetParam();
    OpenText(c.score);
    // Runs before the text and the step count are taken, so the steps it adds belong to the
    // starting point.
    if (c.prepare) c.prepare(*this);
    // A stave of -1 clears the selection, which is how the rows for the whole piece are run. A
    // stave of 0 with a and b at -1 is still a selection.
    if (c.stave >= 0)
        Select(c.stave, c.a, c.b);
    else
        view->score->selection = Selection{};
    // Insert keeps an answer that is already there, so one left by prepare would win over the
    // row's own for the same dialog.
    answers.insert(c.dialogs.begin(), c.dialogs.end());
    vell::testing::ScriptMessageBoxes(c.boxes);
    const std::string before = Text();
    const std::size_t stepsBefore = view->history.Count();
    // The flag and the history's saved mark are set together, as a real save would leave them.
    // Undo can then come back to unmodified even when prepare has already put steps into the
    // history.
    view->modified = false;
    view->history.MarkSaved();
    Command(c.command);
    const std::string after = Text();
    // If the command did nothing, the comparisons below would hold for any undo, so the test stops
    // here.
    ASSERT_NE(after, before) << "the command changed nothing";
    EXPECT_EQ(view->history.Count(), stepsBefore + 1);
    EXPECT_TRUE(view->modified);
    Command(CMD_UNDO);
    EXPECT_EQ(Text(), before);
    EXPECT_FALSE(view->modified) << "back at the saved state";
    // A selection points at nodes, and undoing may have put others in their place, so it must not
    // outlive the step.
    EXPECT_FALSE(view->score->selection.valid);
    Command(CMD_REDO);
    EXPECT_EQ(Text(), after);
    EXPECT_TRUE(view->modified);
    // And once more, after a paint has formatted the staves again.
    vell::testing::RunUntilIdle();
    Command(CMD_UNDO);
    EXPECT_EQ(Text(), before);
    Command(CMD_REDO);
    EXPECT_EQ(Text(), after);
}

INSTANTIATE_TEST_SUITE_P(EveryModifyingCommand, UndoTable, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<UndoCase>& info) {
                             // Test names must be unique within the suite, hence the command
                             // number after the name.
                             return std::string(info.param.name) + "_" +
                                    std::to_string(info.param.command);
                         });

TEST_F(EditTest, SlursAndHairpinsComeAndGoWithUndoAndRedo) {
    OpenText(kOneStave);
    // Three commands on the same range, nodes 9 to 11, make three steps. The counts at both ends
    // go 3, 2, 0 and, after one redo, 1, so each undo takes away a single indication.
    for (WORD command : {CMD_SLUR, CMD_CRESCENDO, CMD_DECRESCENDO}) {
        Select(0, 8, 11);
        Command(command);
    }
    EXPECT_EQ(IndicationCount(ItemAt(NodeOf(0, 9))), 3);
    EXPECT_EQ(IndicationCount(ItemAt(NodeOf(0, 11))), 3);
    Command(CMD_UNDO);
    EXPECT_EQ(IndicationCount(ItemAt(NodeOf(0, 9))), 2);
    Command(CMD_UNDO);
    Command(CMD_UNDO);
    EXPECT_EQ(IndicationCount(ItemAt(NodeOf(0, 9))), 0);
    Command(CMD_REDO);
    EXPECT_EQ(IndicationCount(ItemAt(NodeOf(0, 9))), 1);
    EXPECT_EQ(IndicationCount(ItemAt(NodeOf(0, 11))), 1);
}

TEST_F(EditTest, PaletteInsertionsAreStepsAndManyUndoesGoBackToTheStart) {
    OpenText(kOneStave);
    const std::string start = Text();
    StaffView::SetInsertTool(TOOL_CHORD, 0, 4);
    StaffView::EnterInsertMode();
    std::vector<std::string> texts;
    for (int i = 0; i < 4; ++i) {
        // Lets the previous insertion be formatted and painted, so the last item's x and width are
        // current when the click is placed 4 pixels beyond its right edge.
        vell::testing::RunUntilIdle();
        Item* last = ItemAt(LIST_Last(view->score->staves[0]));
        Click(last->x + static_cast<int>(ItemWidth(last)) + 4, 98);
        texts.push_back(Text());
    }
    StaffView::LeaveInsertMode();
    ASSERT_EQ(view->history.Count(), 4u);
    EXPECT_NE(texts.back(), start);
    // The text after insertion i + 1 is in texts[i]. Going down from 3, each text is compared
    // before its undo, and the fourth undo leads back to the start.
    for (int i = 3; i >= 0; --i) {
        EXPECT_EQ(Text(), texts[static_cast<std::size_t>(i)]);
        Command(CMD_UNDO);
    }
    EXPECT_EQ(Text(), start);
    EXPECT_FALSE(view->history.CanUndo());
    Command(CMD_UNDO);  // nothing left: a beep, no change
    EXPECT_EQ(Text(), start);
    for (int i = 0; i < 4; ++i) Command(CMD_REDO);
    EXPECT_EQ(Text(), texts.back());
}

// The saved state is the one after Delete. Undoing leaves it, and the new text step then discards
// Delete, so neither undo nor redo can reach the saved text again and the score has to stay
// modified.
TEST_F(EditTest, ANewStepDropsWhatCouldBeRedoneAndTheSavedStateWithIt) {
    OpenText(kOneStave);
    Select(0, 3, 5);
    Command(CMD_DELETE);
    // Marks the place after the deletion, as saving there would; the undo that follows must
    // therefore report a change.
    view->history.MarkSaved();
    view->modified = false;
    Command(CMD_UNDO);
    EXPECT_TRUE(view->modified);
    Select(0, 8, 8);
    answers[DIALOG_ENTER_TEXT] = [](HWND d) {
        SetDlgItemText(d, ENTER_TEXT_EDIT, "x");
        Ok(d);
    };
    Command(CMD_TEXT_ABOVE);
    EXPECT_FALSE(view->history.CanRedo());
    Command(CMD_UNDO);
    EXPECT_TRUE(view->modified) << "the saved state is gone from the history";
}

}  // namespace

namespace {

using namespace vell::editor;

// Takes out the carriage returns, so texts are compared the same whichever line ending the writer
// uses.
std::string PlainText(Score* score) {
    std::string text = NotationFileText(score);
    std::erase(text, '\r');
    return text;
}

// A step that covers one stave twice takes in what lies between, and still undoes exactly.
TEST(StepRecorderTest, CoveringAStaveAgainWidensItsRunAroundTheCommandsWork) {
    Score* score = ReadScoreFromText(kOneStave, std::strlen(kOneStave));
    ASSERT_NE(score, nullptr);
    const std::string before = PlainText(score);
    UndoHistory history;
    {
        StepRecorder recorder(score);
        ListNode* crotchet = NodeAt(score->staves[0], 5);
        // A range is covered before it is changed, so that its old contents are on record. The
        // node to change is then asked of Map, because covering need not leave the caller's
        // pointer as the one to edit.
        recorder.CoverRange(0, crotchet, crotchet);
        static_cast<Chord*>(ItemAt(recorder.Map(crotchet)))->marks = 0x04;
        // The quavers of bar 1 on the right, then the clef on the left, and a gap.
        ListNode* quaver = NodeAt(score->staves[0], 10);
        recorder.CoverRange(0, quaver, quaver);
        static_cast<Chord*>(ItemAt(recorder.Map(quaver)))->voices[0].pitch = 6;
        // Covering the gap first makes the inserted text part of the recorded run; undo has to
        // take that node out again.
        recorder.CoverGap(0, nullptr);
        InsertNodeAfter(NewItemNode(new vell::notation::Text("x", 0)), score->staves[0]);
        // Finish closes the step, so it comes after the last change. One step then holds all three
        // edits, and a single Undo has to reverse them together.
        history.Push(recorder.Finish());
    }
    const std::string after = PlainText(score);
    ASSERT_NE(after, before);
    history.Undo(score);
    EXPECT_EQ(PlainText(score), before);
    history.Redo(score);
    EXPECT_EQ(PlainText(score), after);
    // The steps are let go while the score they were recorded from still exists.
    history.Clear();
    DestroyScore(score, true);
}

}  // namespace
