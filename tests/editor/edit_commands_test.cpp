// The editing, bar and group commands through the view's messages: what each does, what
// it refuses, and the faults it must not have.
#include <gtest/gtest.h>

#include <cstdio>

#include "editor/dialogs_edit.h"
#include "midi/file.h"
#include "notation/midi_export.h"
#include "tests/editor/edit_fixture.h"

namespace {

using namespace vell::editor;
using vell::testing::MessageBoxCalls;
using vell::testing::TakeBeeps;

// Describe's short line for one stave, one word per item in list order. A letter tells the kind,
// and the number of a chord or rest its length: a quaver is 8, a crotchet 16, a minim 32. The
// words' positions, from 0, are the node numbers the tests pass to NodeOf and Select.
std::string Items(StaffView* view, int stave = 0) {
    return Describe(view->score->staves[static_cast<std::size_t>(stave)]);
}

// Goes on one character after each find, so overlapping matches count too: "aa" in "aaa" gives 2.
int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// ---- the faults the commands must not have ----------------------------------------------

TEST_F(EditTest, ASecondDeleteAfterADeleteBeepsAndLeavesTheStaveAlone) {
    OpenText(kOneStave);
    // Drag from before the crotchet to after the rest, as a user selects two items.
    const int from = MiddleOf(NodeOf(0, 10)) - 4;
    const int to = MiddleOf(NodeOf(0, 11)) + 1;
    Drag(from, to, 98);
    ASSERT_TRUE(view->score->selection.valid);
    // A selection is two gaps, each named by the node before it. Here the run starts after node 9
    // and ends after node 11, so nodes 10 and 11 are the ones deleted.
    ASSERT_EQ(view->score->selection.start.after, NodeOf(0, 9));
    ASSERT_EQ(view->score->selection.end.after, NodeOf(0, 11));
    Command(CMD_DELETE);
    const std::string once = Items(view);
    EXPECT_EQ(once, "C T g1 c8 c8 c16 r16 X c16 c8 c8 c32");
    EXPECT_FALSE(view->score->selection.valid);
    // Empties the list of beeps, so that the one counted below can only come from the second
    // Delete.
    TakeBeeps();
    Command(CMD_DELETE);
    EXPECT_EQ(TakeBeeps().size(), 1u);
    EXPECT_EQ(Items(view), once);
}

// The selection keeps its markers as x positions, so the test measures them from the crotchet and
// expects the same two distances after each scroll that leaves it on the screen.
TEST_F(EditTest, TheMarkersFollowTheSelectedItemsAsTheViewScrollsAndStayOffWhileTheyAreNotShown) {
    OpenText(kOneStave);
    // The crotchet of bar 0, as a user drags over it.
    Drag(MiddleOf(NodeOf(0, 5)) - 4, MiddleOf(NodeOf(0, 6)) + 1, 98);
    const Selection& s = view->score->selection;
    ASSERT_TRUE(s.valid);
    ASSERT_EQ(s.start.after, NodeOf(0, 4));
    ASSERT_EQ(s.end.after, NodeOf(0, 5));
    const int before = ItemAt(NodeOf(0, 5))->x;
    const int left = s.markerX - before, right = s.markerEndX - before;
    auto bracketInk = [this] {  // dark pixels along the markers' top line
        const vell::testing::Picture p = vell::testing::ReadWindowPicture(Canvas());
        int ink = 0;
        for (int x = 0; x < p.width; ++x) ink += (p.At(x, MarkerTop(0)) & 0xFFFFFF) == 0;
        return ink;
    };
    EXPECT_GT(bracketInk(), 0);

    view->ScrollToBar(0);  // the stave names go: the items move left
    vell::testing::RunUntilIdle();
    // Guards the two checks after it: had the items not moved, markers left where they were would
    // pass as well.
    ASSERT_NE(ItemAt(NodeOf(0, 5))->x, before);
    EXPECT_EQ(s.markerX - ItemAt(NodeOf(0, 5))->x, left);
    EXPECT_EQ(s.markerEndX - ItemAt(NodeOf(0, 5))->x, right);

    view->ScrollToBar(1);  // bar 0 is off the screen, and so are the markers
    vell::testing::RunUntilIdle();
    EXPECT_EQ(bracketInk(), 0);
    view->ScrollToBar(-1);
    vell::testing::RunUntilIdle();
    EXPECT_EQ(s.markerX - ItemAt(NodeOf(0, 5))->x, left);
    EXPECT_GT(bracketInk(), 0);
    // The selection is still the one made: Delete takes the crotchet.
    Command(CMD_DELETE);
    EXPECT_EQ(Items(view), "C T g1 c8 c8 r16 X c16 c8 c8 c8 c8 c32");
}

TEST_F(EditTest, ARangeEndingAtAGroupsOwnNodeEndsBeforeTheGroup) {
    OpenText(kOneStave);
    // The gap after the group's node lies before its first member.
    Select(0, 0, 2);
    Command(CMD_DELETE);
    EXPECT_EQ(Items(view), "C g1 c8 c8 c16 r16 X c16 c8 c8 c8 c8 c32");
    Command(CMD_UNDO);
    EXPECT_EQ(Items(view), "C T g1 c8 c8 c16 r16 X c16 c8 c8 c8 c8 c32");
}

TEST_F(EditTest, ClearBarThenPasteAtAPointAfterTheRemovedTextDoesNotCrash) {
    OpenText(kOneStave);
    // Puts the crotchet on the clipboard, so that the paste further down is refused for want of a
    // place and not because there is nothing to paste.
    Select(0, 4, 5);
    Command(CMD_COPY);
    Select(0, 7, 7);  // right after the text
    Command(CMD_CLEAR_BAR);
    EXPECT_FALSE(view->score->selection.valid) << "its gap node has gone";
    TakeBeeps();
    Command(CMD_PASTE);
    EXPECT_EQ(TakeBeeps().size(), 1u);
    EXPECT_EQ(CountOf(Text(), "String hi"), 0);
}

TEST_F(EditTest, AddStaffFirstMovesTheSelectionWithItsStave) {
    OpenText(kOneStave);
    // Equal numbers make an empty range, a bare insertion point after that node.
    Select(0, 5, 5);
    ListNode* gap = view->score->selection.start.after;
    answers[DIALOG_ADD_STAFF] = Ok;
    Command(CMD_ADD_STAFF);
    ASSERT_EQ(view->score->staveCount, 2);
    EXPECT_EQ(view->score->staveNames[0], "unnamed");
    // The new stave takes index 0 and pushes the old one to 1. The selection's number must follow
    // while its gap node stays the same, or it would name a node of one stave under the index of
    // another.
    EXPECT_EQ(view->score->selection.stave, 1);
    EXPECT_EQ(view->score->selection.start.after, gap);
}

TEST_F(EditTest, PastedNotesSaveAndReadBackWithEverythingAfterThem) {
    OpenText(kOneStave);
    Select(0, 4, 6);  // the crotchet and the rest
    Command(CMD_COPY);
    Select(0, 10, 10);
    Command(CMD_PASTE);
    Command(CMD_PASTE);  // twice: two independent copies
    const std::string text = Text();
    Score* read = ReadScoreFromText(text.c_str(), text.size());
    ASSERT_NE(read, nullptr) << ReadErrorReport();
    EXPECT_EQ(Describe(read->staves[0]), Items(view));
    EXPECT_EQ(Items(view), "C T g1 c8 c8 c16 r16 X c16 c8 c8 c16 r16 c16 r16 c8 c8 c32");
    DestroyScore(read, true);
    // The clipboard's own items go with the next copy; what was pasted stays.
    Select(0, 12, 13);
    // Node 13 is the second pasted crotchet. Copying it replaces the clipboard's contents, and had
    // a paste shared its items with the clipboard, the stave would now hold freed ones.
    Command(CMD_COPY);
    vell::testing::RunUntilIdle();
    EXPECT_EQ(Items(view), "C T g1 c8 c8 c16 r16 X c16 c8 c8 c16 r16 c16 r16 c8 c8 c32");
}

TEST_F(EditTest, EditChordThenDeleteTheChordAndCloseKeepsEachVoiceArrayWithOneOwner) {
    OpenText(kOneStave);
    Select(0, 7, 8);
    answers[DIALOG_EDIT_CHORD] = [](HWND d) {
        Press(d, CHORD_HEAD_UP);
        Press(d, CHORD_LONGER);
        Ok(d);
    };
    Command(CMD_EDIT_CHORD);
    EXPECT_NE(Text().find(": Dotted crotchet 0 2 3 1 5 1\n"), std::string::npos) << Text();
    Select(0, 7, 8);
    Command(CMD_DELETE);
    // No expectation follows the closing: the test passes by reaching its end, as a voice array
    // freed twice would damage the heap during the teardown. The fixture's pointer is cleared
    // because the frame is gone.
    frame->Destroy();
    frame = nullptr;
    vell::testing::RunUntilIdle();
}

// The script changes only the beat, so the 95 expected in the text is the rate the dialog came up
// with.
TEST_F(EditTest, SteppingTheMetronomeBeatFiveTimesThenOkPlacesTheLastBeat) {
    OpenText(kOneStave);
    Select(0, 5, 5);
    answers[DIALOG_METRONOME] = [](HWND d) {
        for (int i = 0; i < 5; ++i) Press(d, METRONOME_LONGER);
        Ok(d);
    };
    Command(CMD_METRONOME);
    // Crotchet, then dotted crotchet, minim, dotted minim, semibreve, dotted semibreve.
    EXPECT_NE(Text().find("Metronome\n\tDotted semibreve 95"), std::string::npos) << Text();
    EXPECT_EQ(Remembered().beatType, 6);
}

TEST_F(EditTest, ARefusedChordLeavesTheBeamOfTheRange) {
    OpenText(kOneStave);
    const std::string before = Text();
    // Nodes 2 to 6 include the rest, which a chord cannot take in. The refusal must leave the
    // group whole, or the pair would lose its beam although nothing was chorded.
    Select(0, 1, 6);  // the beamed pair, a crotchet and a rest
    Command(CMD_CHORD);
    ASSERT_EQ(MessageBoxCalls().size(), 1u);
    EXPECT_EQ(MessageBoxCalls()[0].text, "You can only chord notes, not other musical objects.");
    EXPECT_EQ(Text(), before);
    EXPECT_EQ(Items(view).substr(0, 6), "C T g1");
    vell::testing::RunUntilIdle();  // the layout must not hold the group freed
}

TEST_F(EditTest, InvertingAndTransposingFarOutsideTheMidiRangeExportsOnlyRealNotes) {
    OpenText(kOneStave);
    // Around MIDI 24 (the first note, 72, less 48) the passage up to 72 lands far below 0.
    Select(0, 2, 13);
    int steps = -48;
    // Captures `steps` by reference, so one script serves both commands: 48 presses down for
    // Invert, then 100 for Transpose once the number has changed.
    answers[DIALOG_TRANSPOSE] = [&](HWND d) {
        for (int i = 0; i < (steps < 0 ? -steps : steps); ++i)
            Press(d, steps < 0 ? TRANSPOSE_DOWN : TRANSPOSE_UP);
        Ok(d);
    };
    // The dialog's number moves the axis of the inversion away from the first note: 72 - 48 = 24,
    // and a pitch p becomes 2 * 24 - p.
    Command(CMD_INVERT);
    int lowest = 1000;
    for (ListNode* n = view->score->staves[0]; n; n = n->next)
        if (ItemAt(n)->Kind() == ItemKind::Chord) {
            auto* chord = static_cast<Chord*>(ItemAt(n));
            for (int v = 0; v < chord->voiceCount; ++v)
                lowest = std::min(lowest, MidiNoteOfVoice(chord->voices[v], 0));
        }
    // 48 - 73 = -25, so the highest note has become the lowest. The score keeps a pitch below 0 as
    // it is, which is why the exported file is checked afterwards.
    EXPECT_EQ(lowest, 2 * 24 - 73);  // the C sharp of the two-note chord
    steps = -100;
    Select(0, 2, 13);
    Command(CMD_TRANSPOSE);
    const std::string path = ::testing::TempDir() + "/inverted.mid";
    ASSERT_TRUE(ExportScoreToMidi(view->score, path.c_str(), nullptr));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<unsigned char> bytes;
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
    // Every note-on's data bytes are below 0x80.
    for (std::size_t i = 0; i + 2 < bytes.size(); ++i)
        if ((bytes[i] & 0xF0) == 0x90 && bytes[i + 1] >= 0x80) ADD_FAILURE() << "at " << i;
    std::remove(path.c_str());
}

TEST_F(EditTest, TheMetronomeRefusesNoBeatsPerMinuteAndFewerAndStaysOpen) {
    OpenText(kOneStave);
    Select(0, 5, 5);
    std::vector<std::string> shown;
    answers[DIALOG_METRONOME] = [&](HWND d) {
        // Zero and a negative number are tried in the same open dialog. Each OK has to be turned
        // down with a message and leave the window alive for the next.
        for (const char* value : {"0", "-5"}) {
            SetDlgItemText(d, METRONOME_EDIT, value);
            Ok(d);
            shown.push_back(IsWindow(d) ? "open" : "closed");
        }
        Press(d, 10002);
    };
    Command(CMD_METRONOME);
    EXPECT_EQ(shown, (std::vector<std::string>{"open", "open"}));
    ASSERT_EQ(MessageBoxCalls().size(), 2u);
    EXPECT_EQ(MessageBoxCalls()[0].text, "There must be at least 1 beat per minute");
    EXPECT_EQ(MessageBoxCalls()[0].caption, "Error!");
    EXPECT_EQ(CountOf(Text(), "Metronome"), 0);
}

TEST_F(EditTest, AMetronomeMarkOfZeroExportsNoZeroTempo) {
    // A replace of length 0 is an insertion: the mark goes in just before the first clef. Were the
    // search text not found, replace would throw for the position npos, so a changed sample score
    // cannot slip through.
    const std::string text = std::string(kOneStave).replace(
        std::string(kOneStave).find("Clef\n\tClef Name Treble\n"), 0, "Metronome\n\tCrotchet 0\n");
    std::string fixed = text;
    // The stave's item count has to grow with the added mark, from 12 to 13.
    fixed.replace(fixed.find("Items 12"), 8, "Items 13");
    Score* score = ReadScoreFromText(fixed.c_str(), fixed.size());
    ASSERT_NE(score, nullptr) << ReadErrorReport();
    const std::string path = ::testing::TempDir() + "/zero-tempo.mid";
    ASSERT_TRUE(ExportScoreToMidi(score, path.c_str(), nullptr));
    DestroyScore(score, true);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<unsigned char> bytes;
    // `c` is an int so that EOF stays apart from the byte 0xFF, which begins each meta event in a
    // MIDI file.
    for (int c; f && (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<unsigned char>(c));
    if (f) std::fclose(f);
    std::remove(path.c_str());
    int tempos = 0;
    for (std::size_t i = 0; i + 5 < bytes.size(); ++i) {
        // FF 51 03 is the set-tempo meta event, with the microseconds per crotchet in its three
        // data bytes. A rate of 0 beats per minute has no such value.
        if (bytes[i] != 0xFF || bytes[i + 1] != 0x51 || bytes[i + 2] != 3) continue;
        ++tempos;
        EXPECT_NE(bytes[i + 3] | bytes[i + 4] | bytes[i + 5], 0);
    }
    EXPECT_EQ(tempos, 1) << "the default tempo only";
}

TEST_F(EditTest, TheTupletDialogRefusesANumberThatIsNotPositiveAndStaysOpen) {
    OpenText(kOneStave);
    // Nodes 9 to 11 are three quavers, a range a tuplet can be made of, so the refusals are due to
    // the numbers typed.
    Select(0, 8, 11);
    const std::string before = Text();
    std::vector<bool> open;
    answers[DIALOG_TUPLET] = [&](HWND d) {
        for (const char* value : {"0", "-3"}) {
            SetDlgItemText(d, TUPLET_EDIT, value);
            Ok(d);
            open.push_back(IsWindow(d));
        }
        Press(d, 10002);
    };
    Command(CMD_TUPLET);
    EXPECT_EQ(open, (std::vector<bool>{true, true}));
    EXPECT_EQ(MessageBoxCalls().size(), 2u);
    EXPECT_EQ(Text(), before);
}

// ---- Edit ----------------------------------------------------------------------------

TEST_F(EditTest, DeleteFromTheHeadWorksButNotOfTheWholeStave) {
    OpenText(kTwoStaves);
    // -1 stands for the gap before the first node, so this range takes in all four items. The
    // refusal leaves them in place, and the shorter range then removes only the clef and the time
    // signature.
    Select(0, -1, 3);
    Command(CMD_DELETE);
    ASSERT_EQ(MessageBoxCalls().size(), 1u);
    EXPECT_EQ(MessageBoxCalls()[0].text, "You can't remove all the items from a staff.");
    EXPECT_EQ(Items(view), "C T c16 c16");
    Select(0, -1, 1);
    Command(CMD_DELETE);
    EXPECT_EQ(Items(view), "c16 c16");
}

TEST_F(EditTest, PasteWithNothingCopiedSaysSoAndCopyChangesNoItem) {
    OpenText(kOneStave);
    Select(0, 5, 5);
    Command(CMD_PASTE);
    ASSERT_EQ(MessageBoxCalls().size(), 1u);
    EXPECT_EQ(MessageBoxCalls()[0].text, "The clipboard is empty.");
    const std::string before = Text();
    // The range starts after the group's node and so covers its two quavers without the group
    // itself.
    Select(0, 2, 8);
    Command(CMD_COPY);
    EXPECT_EQ(Text(), before);
    EXPECT_FALSE(view->modified);
    // The clipboard holds the Bar over copies of the items, no group.
    ListNode* clip = InternalClipboard();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(ItemAt(clip)->Kind(), ItemKind::Bar);
    EXPECT_EQ(Describe(clip->next), "c8 c8 c16 r16 X c16");
}

TEST_F(EditTest, MarksAreFoundByNameAndOnlyChordsTakeThem) {
    OpenText(kOneStave);
    Select(0, 4, 5);
    // Each mark has the bit of its command's offset, so offsets 3 and 7 give 0x08 | 0x80 = 0x88.
    // The second mark joins the first and does not replace it.
    Command(CMD_MARK_FIRST + 3);  // Sforzando
    Command(CMD_MARK_FIRST + 7);  // Pause
    EXPECT_EQ(static_cast<Chord*>(ItemAt(NodeOf(0, 5)))->marks, 0x88u);
    Select(0, 5, 6);  // the rest alone
    Command(CMD_MARK_FIRST);
    Command(CMD_UNMARK);
    ASSERT_EQ(MessageBoxCalls().size(), 2u);
    EXPECT_EQ(MessageBoxCalls()[0].text, "You can only add marks to chords.");
    EXPECT_EQ(MessageBoxCalls()[1].text, "You can only remove marks from chords.");
}

// ---- Stave and Text -------------------------------------------------------------------

TEST_F(EditTest, AddingAndDeletingStavesKeepsTheBarLines) {
    OpenText(kTwoStaves);
    Select(0, 2, 2);
    Command(CMD_BAR_DOUBLE);
    ASSERT_EQ(CountOf(Text(), "Bar 0 ends with Double"), 1);
    answers[DIALOG_ADD_STAFF] = Ok;
    Command(CMD_ADD_STAFF);
    EXPECT_EQ(CountOf(Text(), "Bar 0 ends with Double"), 1);
    // The bar line is counted after each change of staves, since a double bar must neither be lost
    // nor be written once per stave.
    Select(0, 1, 1);
    vell::testing::ScriptMessageBoxes({IDYES});
    Command(CMD_DELETE_STAFF);
    EXPECT_EQ(view->score->staveCount, 2);
    EXPECT_EQ(CountOf(Text(), "Bar 0 ends with Double"), 1);
}

TEST_F(EditTest, DeleteStaffAsksAndLeavesTheOtherWithItsNameAndTheViewAtTheStart) {
    OpenText(kTwoStaves);
    view->ScrollToBar(0);
    Select(0, 2, 2);
    // The answers are used up in order: No for the first question, Yes for the second.
    vell::testing::ScriptMessageBoxes({IDNO, IDYES});
    Command(CMD_DELETE_STAFF);
    EXPECT_EQ(view->score->staveCount, 2);
    Command(CMD_DELETE_STAFF);  // the selection stays after No
    ASSERT_EQ(view->score->staveCount, 1);
    EXPECT_EQ(view->score->staveNames[0], "Lower");
    EXPECT_EQ(view->firstShownBar, -1);
    EXPECT_EQ(MessageBoxCalls()[0].text, "Are you sure you want to delete this staff?");
    Select(0, 1, 1);
    Command(CMD_DELETE_STAFF);
    EXPECT_EQ(MessageBoxCalls().back().text, "You can't delete the only remaining staff.");
}

TEST_F(EditTest, EmptyStaffKeepsTheFirstClefAfterTheQuestion) {
    OpenText(kOneStave);
    Select(0, 5, 5);
    vell::testing::ScriptMessageBoxes({IDYES});
    Command(CMD_EMPTY_STAFF);
    EXPECT_EQ(Items(view), "C");
    EXPECT_EQ(MessageBoxCalls()[0].text, "Are you sure you want to empty this whole staff?");
    EXPECT_EQ(view->firstShownBar, -1);
    EXPECT_TRUE(view->modified);
    // Only node 0 is left, so the selection has to be made anew there.
    Select(0, 0, 0);
    Command(CMD_EMPTY_STAFF);
    EXPECT_EQ(MessageBoxCalls().back().text, "You can't remove the only item in a staff.");
}

TEST_F(EditTest, NamesAndTextsFromTheDialogsFitALineOfTheFile) {
    OpenText(kOneStave);
    Select(0, 5, 5);
    // 300 characters of two bytes each: 256 of them are read, 512 bytes, and those are
    // cut to the line's 498 at a character boundary.
    std::string typed;
    for (int i = 0; i < 300; ++i) typed += "\xC3\xA9";
    answers[DIALOG_ENTER_TEXT] = [&](HWND d) {
        SetDlgItemText(d, ENTER_TEXT_EDIT, typed.c_str());
        Ok(d);
    };
    Command(CMD_TEXT_BELOW);
    auto* text = static_cast<vell::notation::Text*>(ItemAt(NodeOf(0, 6)));
    // The 512 bytes are cut to 498, which is 249 whole characters, and the text must then read
    // back from the file just as it stands in the score.
    EXPECT_EQ(std::strlen(text->string), NOTATION_LINE_LIMIT);
    EXPECT_EQ(text->position, TEXT_BELOW);
    const std::string saved = Text();
    Score* read = ReadScoreFromText(saved.c_str(), saved.size());
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(static_cast<vell::notation::Text*>(ItemAt(NodeAt(read->staves[0], 6)))->string,
                 text->string);
    DestroyScore(read, true);
    EXPECT_EQ(CutToFileLine(std::string(600, 'a')).size(), NOTATION_LINE_LIMIT);
}

TEST_F(EditTest, ClearStaffAsksFirstAndThenSaysWhenThereIsNoText) {
    OpenText(kTwoStaves);
    Select(0, 2, 2);
    // Only the question needs an answer; the second box is the notice that nothing was found.
    vell::testing::ScriptMessageBoxes({IDYES});
    Command(CMD_CLEAR_STAFF);
    ASSERT_EQ(MessageBoxCalls().size(), 2u);
    EXPECT_EQ(MessageBoxCalls()[0].caption, "Confirm");
    EXPECT_EQ(MessageBoxCalls()[1].text, "There is no text on that staff.");
}

TEST_F(EditTest, LabelGoesBeforeTheBarAndRemoveLabelTakesOnlyLabels) {
    OpenText(kOneStave);
    // Node 11 lies inside bar 1. The label goes in at node 9, where that bar starts: the notes and
    // the rest before it last 8 + 8 + 16 + 16 + 16 = 64, one full bar.
    Select(0, 11, 11);
    answers[DIALOG_ENTER_TEXT] = [](HWND d) {
        SetDlgItemText(d, ENTER_TEXT_EDIT, "B");
        Ok(d);
    };
    Command(CMD_LABEL);
    EXPECT_EQ(Items(view), "C T g1 c8 c8 c16 r16 X c16 X c8 c8 c8 c8 c32");
    EXPECT_EQ(static_cast<vell::notation::Text*>(ItemAt(NodeOf(0, 9)))->position, TEXT_BAR_LABEL);
    // The first command takes out the label, and the second finds none in the bar and says so. The
    // ordinary text at node 7 stays.
    Select(0, 11, 11);
    Command(CMD_REMOVE_LABEL);
    Select(0, 11, 11);
    Command(CMD_REMOVE_LABEL);
    EXPECT_EQ(MessageBoxCalls().back().text, "That bar isn't labelled.");
    EXPECT_EQ(Items(view), "C T g1 c8 c8 c16 r16 X c16 c8 c8 c8 c8 c32");
}

// ---- Bar and Group ---------------------------------------------------------------------

TEST_F(EditTest, ADoubleBarNeedsABarInEveryStaveAndPlainDoesNot) {
    OpenText(kTwoStaves);  // the lower stave ends in bar 0
    Select(0, 3, 3);
    EXPECT_EQ(view->score->selection.bar, 0);
    Command(CMD_BAR_DOUBLE);
    EXPECT_EQ(CountOf(Text(), "Bar 0 ends with Double"), 1);
    // A bar only the upper stave reaches.
    const std::string upper =
        "#!Vellumtide\n#\n#  Musical Notation File\n#\n\nStaves 2\n\n"
        "Name A\nItems 3\n: Minim 0 1 0 0\n: Minim 0 1 0 0\n"
        ": Minim 0 1 0 0\n\nName B\nItems 1\n: Minim 0 1 0 0\n\nEnd\n";
    view->Destroy();
    vell::testing::RunUntilIdle();
    OpenText(upper.c_str());
    // Two minims, 32 + 32, fill bar 0, so the third opens bar 1, which the lower stave with its
    // single minim does not reach.
    Select(0, 2, 2);
    ASSERT_EQ(view->score->selection.bar, 1);
    Command(CMD_BAR_DOUBLE);
    ASSERT_EQ(MessageBoxCalls().size(), 1u);
    EXPECT_EQ(MessageBoxCalls()[0].text, "There must be a bar here in every staff.");
    Command(CMD_BAR_PLAIN);
    EXPECT_EQ(MessageBoxCalls().size(), 1u);
    EXPECT_TRUE(view->modified);
}

TEST_F(EditTest, TupletChoicesListEveryFittingDurationWithTheDefaultFromTheUndotted) {
    int chosen = -1;
    std::vector<std::string> texts;
    // A choice fits when its length divides 24 into at least two notes. A demisemiquaver is 2,
    // which gives 12; a dotted quaver is 12, which gives 2; a crotchet of 16 does not divide 24
    // and is not listed.
    for (const TupletChoice& c : TupletChoices(24, &chosen)) texts.push_back(c.text);
    EXPECT_EQ(texts,
              (std::vector<std::string>{"24 hemidemisemiquavers", "12 demisemiquavers",
                                        "8 dotted demisemiquavers", "6 semiquavers",
                                        "4 dotted semiquavers", "3 quavers", "2 dotted quavers"}));
    EXPECT_EQ(texts[static_cast<std::size_t>(chosen)], "3 quavers");
    // 32 / 16 = 2 crotchets: the default is the longest undotted length that fits, as the quaver
    // was for 24.
    const auto two = TupletChoices(32, &chosen);
    EXPECT_EQ(two[static_cast<std::size_t>(chosen)].text, "2 crotchets");
    EXPECT_EQ(SimpleTupletNumber(3), 2);
    EXPECT_EQ(SimpleTupletNumber(2), 3);
}

TEST_F(EditTest, SimpleTupletMakesThreeInTheTimeOfTwo) {
    OpenText(kOneStave);
    Select(0, 8, 11);
    // Three quavers last 24 and are squeezed into the time of two, 16.
    Command(CMD_SIMPLE_TUPLET);
    EXPECT_NE(Text().find("Group\n\t3 Tupled 16 3\n"), std::string::npos) << Text();
    Select(0, 4, 6);
    // Two items go the other way, into the time of three: the crotchet and the rest last 32 and
    // now take 3 * 16 = 48.
    Command(CMD_SIMPLE_TUPLET);
    EXPECT_NE(Text().find("Group\n\t2 Tupled 48 2\n"), std::string::npos) << Text();
}

TEST_F(EditTest, ChordKeepsASharedNoteOnceAndUnchordGivesOneChordPerVoice) {
    const std::string text =
        "#!Vellumtide\n#\n#  Musical Notation File\n#\n\nStaves 1\n\n"
        "Name A\nItems 3\n: Crotchet 0 2 0 0 2 0\n: Quaver 4 2 2 0 4 0\n"
        ": Minim 0 1 0 0\n\nEnd\n";
    OpenText(text.c_str());
    // The first two chords hold steps 0, 2 and 2, 4. Joined they give 0, 2, 4 with the shared 2
    // once, and the result is a quaver, not a crotchet.
    Select(0, -1, 1);
    Command(CMD_CHORD);
    EXPECT_NE(Text().find(": Quaver 4 3 0 0 2 0 4 0\n"), std::string::npos) << Text();
    Select(0, -1, 0);
    Command(CMD_UNCHORD);
    EXPECT_EQ(Items(view), "c8 c8 c8 c32");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<Chord*>(ItemAt(NodeOf(0, i)))->voices[0].pitch, 2 * i);
    Select(0, -1, 1);
    Command(CMD_UNCHORD);
    EXPECT_EQ(MessageBoxCalls().back().text, "You can only unchord a single chord.");
}

TEST_F(EditTest, TransposeInAFlatKeySpellsFlatsAndInvertMirrorsAroundTheFirstNote) {
    const std::string text =
        "#!Vellumtide\n#\n#  Musical Notation File\n#\n\nStaves 1\n\n"
        "Name A\nItems 3\nKey\n\tKey Name F  maj / D  min\n"
        ": Crotchet 0 1 0 0\n: Crotchet 0 1 2 0\n\nEnd\n";
    OpenText(text.c_str());
    // Starts after the key, so only the two notes change. Step 0 is E 64 here, and step 2 is G 67.
    Select(0, 0, 2);
    answers[DIALOG_TRANSPOSE] = [](HWND d) {
        Press(d, TRANSPOSE_UP);
        Ok(d);
    };
    Command(CMD_TRANSPOSE);  // E 64 -> F 65, G 67 -> A flat 68
    EXPECT_NE(Text().find(": Crotchet 0 1 1 0\n: Crotchet 0 1 3 2\n"), std::string::npos) << Text();
    // OK without a press leaves the shift at 0, so the axis is the first note itself: 2 * 65 - 68
    // = 62.
    answers[DIALOG_TRANSPOSE] = Ok;
    Select(0, 0, 2);
    Command(CMD_INVERT);  // around 65: 68 -> 62, D
    EXPECT_NE(Text().find(": Crotchet 0 1 1 0\n: Crotchet 0 1 -1 0\n"), std::string::npos)
        << Text();
}

TEST_F(EditTest, RetrogradeNeedsAStartAfterANodeAndReversesTheItems) {
    OpenText(kOneStave);
    // A range from the very start has no node before it, and the command answers that with a beep.
    Select(0, -1, 3);
    TakeBeeps();
    Command(CMD_RETROGRADE);
    EXPECT_EQ(TakeBeeps().size(), 1u);
    // Nodes 9 to 12 hold steps 1, 2, 3, 4. They come out as 4, 3, 2, 1, and the flat on step 4
    // moves with its note.
    Select(0, 8, 12);
    Command(CMD_RETROGRADE);
    const std::string text = Text();
    EXPECT_NE(text.find(": Quaver 0 1 4 2\n: Quaver 0 1 3 0\n: Quaver 0 1 2 0\n: Quaver 0 1 1 0"),
              std::string::npos)
        << text;
}

TEST_F(EditTest, KeyNamesReadInWordsAndTheKeyButtonsStepByOneAccidental) {
    EXPECT_EQ(KeyDialogName("A  maj / F# min"), "A major or F# minor");
    OpenText(kOneStave);
    Select(0, 1, 1);
    answers[DIALOG_KEY_SIGNATURE] = [](HWND d) {
        // The dialog starts at index 12. One press sharper gives 13, and two presses flatter give
        // 11, one below the start.
        Press(d, KEY_SHARPER);
        EXPECT_EQ(SendDlgItemMessage(d, KEY_COMBO, CB_GETCURSEL, 0, 0), 13);  // G major
        Press(d, KEY_FLATTER);
        Press(d, KEY_FLATTER);
        EXPECT_EQ(SendDlgItemMessage(d, KEY_COMBO, CB_GETCURSEL, 0, 0), 11);  // F major
        Ok(d);
    };
    Command(CMD_KEY_SIGNATURE);
    EXPECT_NE(Text().find("Key\n\tKey Name F  maj / D  min\n"), std::string::npos);
}

TEST_F(EditTest, TheDialogButtonsStopAtTheirEnds) {
    OpenText(kOneStave);
    Select(0, 5, 5);
    answers[DIALOG_TIME_SIGNATURE] = [](HWND d) {
        // From 4/4, three presses bring the numerator to 1, and four bring the denominator through
        // 8, 16 and 32 to 64. The presses left over must change nothing.
        for (int i = 0; i < 5; ++i) Press(d, TIME_NUMERATOR_DOWN);
        for (int i = 0; i < 5; ++i) Press(d, TIME_DENOMINATOR_UP);
        Ok(d);
    };
    Command(CMD_TIME_SIGNATURE);
    EXPECT_NE(Text().find("Indication 1 64"), std::string::npos) << Text();
    EXPECT_EQ(Remembered().numerator, 1);
    std::vector<std::string> labels;
    answers[DIALOG_TRANSPOSE] = [&](HWND d) {
        char text[32];
        for (int id :
             {TRANSPOSE_UP, TRANSPOSE_UP, TRANSPOSE_DOWN, TRANSPOSE_DOWN, TRANSPOSE_DOWN}) {
            Press(d, id);
            GetDlgItemText(d, TRANSPOSE_LABEL, text, sizeof text);
            labels.push_back(text);
        }
        Press(d, 10002);
    };
    Command(CMD_TRANSPOSE);
    EXPECT_EQ(labels, (std::vector<std::string>{"1 semitone", "2 semitones", "1 semitone",
                                                "0 semitones", "-1 semitone"}));
}

TEST_F(EditTest, RaisingAHeadGivesASharpThenTheNextStepWithAFlat) {
    OpenText(kOneStave);
    Select(0, 4, 5);
    // The second press leaves the head on step 3 with a flat, so a raise can change both the step
    // and the accidental of the voice.
    answers[DIALOG_EDIT_CHORD] = [](HWND d) {
        Press(d, CHORD_HEAD_UP);
        Press(d, CHORD_HEAD_UP);
        Ok(d);
    };
    Command(CMD_EDIT_CHORD);
    const Voice v = static_cast<Chord*>(ItemAt(NodeOf(0, 5)))->voices[0];
    EXPECT_EQ(v.pitch, 3);
    EXPECT_EQ(v.accidentals, ACCIDENTAL_FLAT);
}

TEST_F(EditTest, ATimeSignatureAfterAMetronomeMarkReplacesTheBarsOwnAndRemoveFindsIt) {
    OpenText(kOneStave);
    Select(0, 5, 5);
    answers[DIALOG_METRONOME] = [](HWND d) { Ok(d); };
    Command(CMD_METRONOME);
    // The mark goes in at the front of the bar, so the nodes behind it move on by one, and the gap
    // that was 5 is 6 from here on.
    ASSERT_EQ(Items(view).substr(0, 5), "M C T");
    answers[DIALOG_TIME_SIGNATURE] = [](HWND d) {
        Press(d, TIME_NUMERATOR_UP);
        Press(d, TIME_NUMERATOR_UP);
        Press(d, TIME_DENOMINATOR_UP);
        Ok(d);
    };
    Select(0, 6, 6);
    // The bar's own time signature sits behind the mark and the clef. The search has to go past
    // both, or the bar would get a second signature.
    Command(CMD_TIME_SIGNATURE);
    EXPECT_EQ(Items(view).substr(0, 7), "M C T g");
    EXPECT_EQ(CountOf(Text(), "TimeSignature"), 1) << Text();
    EXPECT_NE(Text().find("Indication 6 8"), std::string::npos);
    Select(0, 6, 6);
    Command(CMD_REMOVE_TIME_SIGNATURE);
    EXPECT_TRUE(MessageBoxCalls().empty());
    EXPECT_EQ(Items(view).substr(0, 5), "M C g") << Text();
}

TEST_F(EditTest, RemoveMetronomeAndTimeSignatureSayWhenThereIsNoneAndStillCountAsChanged) {
    OpenText(kOneStave);
    // Node 11 is in bar 1, while the only time signature is in bar 0, so both commands find
    // nothing.
    Select(0, 11, 11);
    Command(CMD_REMOVE_METRONOME);
    Command(CMD_REMOVE_TIME_SIGNATURE);
    ASSERT_EQ(MessageBoxCalls().size(), 2u);
    EXPECT_EQ(MessageBoxCalls()[0].text,
              "There doesn't seem to be a metronome mark there to remove.");
    EXPECT_EQ(MessageBoxCalls()[1].text,
              "There doesn't seem to be a time signature there to remove.");
    // The score counts as modified although nothing was removed, but no undo step is kept for it.
    EXPECT_TRUE(view->modified);
    EXPECT_EQ(view->history.Count(), 0u);
}

}  // namespace
