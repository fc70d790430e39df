// The event list: its lines, its selection and the commands it runs on it, as the user
// reaches them through the menus, the keys and the mouse.
#include "sequencer/event_list.h"

#include "sequencer/command_tables.h"
#include "sequencer/patch_map.h"
#include "sequencer/patch_set.h"
#include "sequencer/piano_roll.h"
#include "tests/sequencer/model_fixture.h"
#include "track_view_fixture.h"

using namespace seq_test;

namespace {

// Exercises the event list through the commands, keys and list box messages a user's actions
// produce, and checks the lines shown against the events of the track itself. A test lays down a
// piece, opens a track's list with Open, marks lines with Choose and then runs a command; dialogs
// and message boxes are answered by handlers and answers set up beforehand. Track gives each event
// as text, for a note its time, status in hexadecimal, pitch, velocity and duration. Since an edit
// refreshes the list and drops its selection, lines are chosen anew before the next command that
// needs them. The later tests edit one track through two views, or let other work arrive in the
// middle of an edit.
class EventListTest : public TrackViewTest {
protected:
    // The track's event list, opened as Ctrl+E opens it, and active.
    EventListWindow* Open(int track) {
        Select(track);
        Command(CMD_EVENT_LIST);
        // The cast gives null when the active child is some other window. The check does not stop
        // the test, so a caller may get null back.
        auto* view = dynamic_cast<EventListWindow*>(frame->FindActiveChild());
        EXPECT_NE(view, nullptr);
        return view;
    }
    std::vector<std::string> Shown(EventListWindow* view) {
        std::vector<std::string> lines;
        const HWND box = view->listBox.handle;
        const auto count = static_cast<int>(SendMessage(box, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            std::string text(static_cast<std::size_t>(SendMessage(box, LB_GETTEXTLEN, i, 0)), '\0');
            SendMessage(box, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
            lines.push_back(text);
        }
        return lines;
    }
    // The lines selected as a user's clicks select them, and the list told of it.
    void Choose(EventListWindow* view, std::initializer_list<int> lines) {
        const HWND box = view->listBox.handle;
        // With the index -1, LB_SETSEL applies to every line, so this clears what was selected
        // before.
        SendMessage(box, LB_SETSEL, FALSE, -1);
        for (int line : lines) SendMessage(box, LB_SETSEL, TRUE, line);
        // A list box does not notify its parent when it is told by message to select, so the
        // notification is sent by hand. It has the 16-bit layout: the control's ID in wParam, its
        // handle and the code packed in lParam.
        SendMessage(view->handle, WM_COMMAND, EVENT_LIST_BOX_ID,
                    MAKELPARAM(static_cast<WORD>(box), LBN_SELCHANGE));
    }
};

// Six events whose line numbers the tests rely on: 0 the name, 1 to 2 the notes C and D, 3 the
// controller, 4 to 5 the notes E and F.
ListNode* Named() {
    return TrackOf({Midi_EventCreateTextEvt(META_TRACK_NAME, 0, "Tune"), Note(0, 60), Note(96, 62),
                    Controller(100, 7, 90), Note(192, 64), Note(288, 65)});
}

}  // namespace

TEST_F(EventListTest, TheListShowsALineForEveryEventWithItsMenuAndCommandTable) {
    Piece({Named(), nullptr});
    EventListWindow* view = Open(0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(WindowText(view->handle), "Track 0:   Tune (Event List)");
    EXPECT_EQ(GetFocus(), view->listBox.handle) << "the active list takes the keys";
    // Times and durations are in beats of 96 ticks: the controller at tick 100 shows 1.042 and a
    // note of 10 ticks 0.104. Pitch 60 is 5 x 12 + 0, shown as C in octave 5.
    EXPECT_EQ(Shown(view), (std::vector<std::string>{"  0.000:\tTrack Name: Tune",
                                                     "  0.000:\tNote On:  1\tC \t5\t 64\t0.104",
                                                     "  1.000:\tNote On:  1\tD \t5\t 64\t0.104",
                                                     "  1.042:\tController Change:  1 7 90",
                                                     "  2.000:\tNote On:  1\tE \t5\t 64\t0.104",
                                                     "  3.000:\tNote On:  1\tF \t5\t 64\t0.104"}));
    EXPECT_NE(vell::testing::MenuBarText(frame->handle).find("E&vent"), std::string::npos);
    EXPECT_EQ(frame->enableTable, EVENT_LIST_COMMAND_TABLE);
    EXPECT_TRUE(Disabled(COND_NO_SELECTION));
    EXPECT_TRUE(Disabled(COND_NOT_SINGLE_EVENT));
    EXPECT_TRUE(Greyed(CMD_DELETE));
    EXPECT_FALSE(Greyed(CMD_PIANO_ROLL));
    // The list box fills the window, less one pixel each way.
    RECT inner{}, box{};
    GetClientRect(view->handle, &inner);
    GetWindowRect(view->listBox.handle, &box);
    EXPECT_EQ(box.right - box.left, inner.right - 1);
    EXPECT_EQ(box.bottom - box.top, inner.bottom - 1);
    // Ctrl+E finds it again; the empty track's list is empty.
    EXPECT_EQ(Open(0), view);
    EventListWindow* empty = Open(1);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(Shown(empty).empty());
}

TEST_F(EventListTest, TheSelectionRunsFromTheFirstToTheLastSelectedLineAndSetsTheConditions) {
    Piece({Named()});
    EventListWindow* view = Open(0);
    Choose(view, {2});
    EXPECT_FALSE(Disabled(COND_NO_SELECTION));
    EXPECT_FALSE(Disabled(COND_NOT_SINGLE_EVENT));
    Choose(view, {2, 5});
    EXPECT_FALSE(Disabled(COND_NO_SELECTION));
    EXPECT_TRUE(Disabled(COND_NOT_SINGLE_EVENT));
    view->ReadSelection();
    EXPECT_EQ(view->selFirst, view->EventOfLine(2));
    EXPECT_EQ(view->selLast, view->EventOfLine(5));
    Command(CMD_DELETE);
    EXPECT_EQ(Track(0), (std::vector<std::string>{"0 meta 3 Tune", "0 90 60 64 10"}));
    EXPECT_EQ(Shown(view).size(), 2u);
    EXPECT_TRUE(Disabled(COND_NO_SELECTION)) << "the refresh took the selection away";
    Command(CMD_UNDO);
    EXPECT_EQ(Shown(view).size(), 6u);
    Command(CMD_SELECT_ALL);
    EXPECT_EQ(SendMessage(view->listBox.handle, LB_GETSELCOUNT, 0, 0), 6);
    EXPECT_TRUE(Disabled(COND_NOT_SINGLE_EVENT));
    Command(CMD_CUT);
    // A track with no events left is a null list, so the view must cope with its track's head
    // becoming null.
    EXPECT_EQ(ThePiece().tracks[0], nullptr);
    EXPECT_TRUE(Shown(view).empty());
}

TEST_F(EventListTest, AClickAndTheDeleteKeyRemoveTheEventUnderThePointer) {
    Piece({Named()});
    EventListWindow* view = Open(0);
    vell::testing::RunUntilIdle();
    vell::testing::InjectMousePress(view->listBox.handle, 30, 3, 1);
    vell::testing::InjectMouseRelease(view->listBox.handle, 30, 3, 1);
    RunLoopUntilIdle();
    EXPECT_FALSE(Disabled(COND_NO_SELECTION));
    PressKey(VK_DELETE);
    EXPECT_EQ(Track(0).size(), 5u);
    EXPECT_EQ(Track(0)[0], "0 90 60 64 10") << "the first line, the name, went";
}

TEST_F(EventListTest, ADoubleClickModifiesTheEventAndEveryInsertCommandReadsTheSelection) {
    Piece({Named()});
    EventListWindow* view = Open(0);
    OnDialog(DIALOG_CONTROLLER_EVENT, [](HWND d) {
        SetText(d, CONTROLLER_VALUE, "12");
        Ok(d);
    });
    Choose(view, {3});
    SendMessage(view->handle, WM_COMMAND, EVENT_LIST_BOX_ID,
                MAKELPARAM(static_cast<WORD>(view->listBox.handle), LBN_DBLCLK));
    EXPECT_EQ(Track(0)[3], "100 b0 7 12");
    EXPECT_EQ(Shown(view)[3], "  1.042:\tController Change:  1 7 12");
    // Insert at the selected line's time, before it.
    std::string offered;
    OnDialog(DIALOG_TEXT_EVENT, [&](HWND d) {
        offered = GetDlgItemString(d, TEXT_TIME);
        SetText(d, TEXT_TEXT, "here");
        Ok(d);
    });
    Choose(view, {4});
    Command(CMD_TEXT_EVENT);
    EXPECT_EQ(offered, "2.00");
    EXPECT_EQ(Track(0)[4], "192 meta 1 here");
    OnDialog(DIALOG_PROGRAM_CHANGE, Ok);
    OnDialog(DIALOG_NOTE_EVENT, Ok);
    OnDialog(DIALOG_CONTROLLER_EVENT, Ok);
    OnDialog(DIALOG_CHANNEL_AFTERTOUCH, Ok);
    OnDialog(DIALOG_POLY_AFTERTOUCH, Ok);
    for (WORD command : {CMD_PROGRAM_EVENT, CMD_NOTE_EVENT, CMD_CONTROLLER_EVENT,
                         CMD_CHANNEL_AFTERTOUCH_EVENT, CMD_POLY_AFTERTOUCH_EVENT}) {
        // Chosen again each time because the refresh after an insertion clears the selection.
        Choose(view, {1});
        Command(command);
    }
    // Six events at first, one text event and five more from the loop.
    EXPECT_EQ(Track(0).size(), 12u);
    EXPECT_EQ(Shown(view).size(), 12u);
}

TEST_F(EventListTest, TempoEventsGoOnlyIntoTheFirstTrack) {
    Piece({Named(), Named()});
    EventListWindow* second = Open(1);
    Answers({IDOK});
    Command(CMD_TEMPO_EVENT);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Tempo Events can only be inserted in track 0");
    EXPECT_EQ(Boxes()[0].caption, "Error!");
    EXPECT_EQ(Boxes()[0].flags & MB_ICONEXCLAMATION, MB_ICONEXCLAMATION);
    // The refusal comes before the tempo dialog is ever shown, not after it is answered.
    EXPECT_TRUE(dialogsShown.empty());
    EXPECT_EQ(Track(1).size(), 6u);
    ASSERT_NE(second, nullptr);
    Open(0);
    OnDialog(DIALOG_TEMPO_EVENT, Ok);
    Command(CMD_TEMPO_EVENT);
    EXPECT_EQ(Track(0).size(), 7u);
}

TEST_F(EventListTest, PastingIntoTheListOfANewTrackShowsTheEventsAndLaterEditsWork) {
    Piece({Named()});
    EventListWindow* source = Open(0);
    // The D at tick 96 and the controller at 100. Pasting moves them so that the first falls on
    // the chosen time: at 0 they land on ticks 0 and 4, and 4 / 96 shows as 0.042.
    Choose(source, {2, 3});
    Command(CMD_COPY);
    SendMessage(frame->trackList->handle, WM_COMMAND, CMD_NEW_TRACK, 0);
    ASSERT_EQ(ThePiece().TrackCount(), 2);
    EventListWindow* fresh = Open(1);
    OnDialog(DIALOG_SELECT_TIME, Ok);
    Command(CMD_PASTE);  // no selection: the time is asked
    EXPECT_EQ(Shown(fresh), (std::vector<std::string>{"  0.000:\tNote On:  1\tD \t5\t 64\t0.104",
                                                      "  0.042:\tController Change:  1 7 90"}));
    Choose(fresh, {0});
    // Deletes the head of a track that was empty when its list was opened, so both the view and
    // the piece must have taken up the new head.
    Command(CMD_DELETE);
    EXPECT_EQ(Track(1), std::vector<std::string>{"4 b0 7 90"});
    Command(CMD_UNDO);
    EXPECT_EQ(Track(1).size(), 2u);
}

TEST_F(EventListTest, AViewsQuantizeThenADeleteInTheListKeepTheTrackWholeAndSaveTheSame) {
    Piece({TrackOf({Note(5, 60), Note(101, 62), Note(190, 64)})});
    IndexedView* roll = View(0);  // the other view of the track
    OnDialog(DIALOG_QUANTIZE, [](HWND d) {
        // The position choice made here moves 5, 101 and 190 to 0, 96 and 192. The list is opened
        // only afterwards and must work on the moved events.
        vell::testing::ClickDlgItem(d, QUANTIZE_POSITION_CHECK);
        vell::testing::ChooseDlgListItem(d, QUANTIZE_POSITION_COMBO, 2);
        Ok(d);
    });
    SendMessage(roll->handle, WM_COMMAND, CMD_QUANTIZE, 0);
    EventListWindow* view = Open(0);
    Choose(view, {1});
    Command(CMD_DELETE);
    EXPECT_EQ(Track(0), (std::vector<std::string>{"0 90 60 64 10", "192 90 64 64 10"}));
    EXPECT_EQ(Shown(view).size(), 2u);
    ASSERT_TRUE(frame->SaveTo(root + "/q.mid"));
    const auto back = ReadBack(root + "/q.mid");
    ASSERT_EQ(back.size(), 1u);
    // The saved track closes with the end-of-track event, meta 47, at 202, where the last note
    // ends: 192 + 10.
    EXPECT_EQ(back[0],
              (std::vector<std::string>{"0 90 60 64 10", "192 90 64 64 10", "202 meta 47 "}));
}

TEST_F(EventListTest, EventsWithoutALineWarnOnEveryRefreshAndOddValuesShowSafely) {
    Piece({TrackOf({Note(0, 38, 10, 9), Note(0, 36, 10, 9), Controller(1, 7, 1)})});
    // A percussion set that names key 36 alone, kept by the frame as its own sets are.
    PatchSet* drums = frame->patchSets.Append(CreatePatchSet());
    drums->name = "Drums";
    drums->isPercussion = 1;
    SetName(*drums, 36, "Kick");
    AssignChannel(9, drums);
    ListNode* track = ThePiece().tracks[0];
    // These events are added before the list is opened, because the list is filled on opening.
    // Nine sharps is beyond the seven a key signature can have, and the list must still show it as
    // stored.
    LIST_Nconc(LIST_Last(track), RawMetaNode(2, META_KEY_SIGNATURE, {9, 0}));
    // The second byte is the denominator as a power of two. 2 to the 40th does not fit in 32 bits,
    // so the line shows the power itself.
    LIST_Nconc(LIST_Last(track), RawMetaNode(3, META_TIME_SIGNATURE, {4, 40, 0, 0}));
    LIST_Nconc(LIST_Last(track), SoundNode(4, 0xF0, 1, 2));
    // One answer for the fill and one for the refresh after the delete; the third is spare.
    Answers({IDOK, IDOK, IDOK});
    EventListWindow* view = Open(0);
    ASSERT_NE(view, nullptr);
    const std::vector<std::string> lines = Shown(view);
    ASSERT_EQ(lines.size(), 6u);
    // Channel 9 is shown as 10. The set has no name for key 38, so the bare number stands where
    // key 36 shows its name.
    EXPECT_EQ(lines[0], "  0.000:\tNote On: 10\t38\t 64\t0.104");
    EXPECT_EQ(lines[1], "  0.000:\tNote On: 10\tKick\t 64\t0.104");
    EXPECT_EQ(lines[3], "  0.021:\tSet Key Signature. 9 sharps");
    EXPECT_EQ(lines[4], "  0.031:\tSet Time Signature. 4/2^40");
    // An event without a line still takes up an empty one, which keeps line numbers and events in
    // step.
    EXPECT_EQ(lines[5], "");
    ASSERT_EQ(Boxes().size(), 1u) << "the system event, once for the fill";
    EXPECT_EQ(Boxes()[0].caption, "MIDI Error");
    vell::testing::RunUntilIdle();  // painting the lines warns of nothing
    EXPECT_EQ(Boxes().size(), 1u);
    Choose(view, {2});
    Command(CMD_DELETE);
    EXPECT_EQ(Boxes().size(), 2u) << "and once for the refresh";
}

TEST_F(EventListTest, ALongTrackScrollsAndSelectsPastSixteenBitLines) {
    // Well past 65535. An index cut to 16 bits would turn 150000 into 18928 and 199999 into 3391,
    // and the checks below would find other lines.
    const int events = 200000;
    ListNode* head = nullptr;
    ListNode* tail = nullptr;
    for (int i = 0; i < events; ++i) {
        ListNode* node = Midi_EventCreateList(Controller(i, 1, i % 128), 0);
        tail = tail ? LIST_Nconc(tail, node) : node;
        if (!head) head = node;
    }
    Piece({head});
    EventListWindow* view = Open(0);
    const HWND box = view->listBox.handle;
    EXPECT_EQ(SendMessage(box, LB_GETCOUNT, 0, 0), events);
    SendMessage(box, LB_SETTOPINDEX, 150000, 0);
    vell::testing::RunUntilIdle();
    EXPECT_EQ(SendMessage(box, LB_GETTOPINDEX, 0, 0), 150000);
    std::string text(static_cast<std::size_t>(SendMessage(box, LB_GETTEXTLEN, 199999, 0)), '\0');
    SendMessage(box, LB_GETTEXT, 199999, reinterpret_cast<LPARAM>(text.data()));
    // 199999 / 96 is 2083.323, and 199999 % 128 leaves 63.
    EXPECT_EQ(text, "2083.323:\tController Change:  1 1 63");
    // The EX form takes whole indices; LB_SELITEMRANGE packs both into 16-bit halves.
    SendMessage(box, LB_SELITEMRANGEEX, 150000, 150002);
    SendMessage(view->handle, WM_COMMAND, EVENT_LIST_BOX_ID,
                MAKELPARAM(static_cast<WORD>(box), LBN_SELCHANGE));
    Command(CMD_DELETE);
    EXPECT_EQ(SendMessage(box, LB_GETCOUNT, 0, 0), events - 3);
    ListNode* node = ThePiece().tracks[0];
    for (int i = 0; i < 150000; ++i) node = node->next;
    // Times equal indices at first, so with 150000 to 150002 gone the event at index 150000 is the
    // one from 150003.
    EXPECT_EQ(LIST_Payload<MidiEvent>(node)->time, 150003);
}

TEST_F(EventListTest, TheTrackListsMergeOfAnEmptyAndAFullTrackKeepsOneTrackWithTheEvents) {
    // Both orders are tried, since the empty track may be the one merged into or the one merged
    // from.
    for (const bool emptyFirst : {true, false}) {
        SCOPED_TRACE(emptyFirst);
        Piece(emptyFirst ? std::vector<ListNode*>{nullptr, Named()}
                         : std::vector<ListNode*>{Named(), nullptr});
        OnDialog(DIALOG_MERGE, Ok);
        Select(0);
        Command(CMD_MERGE);
        ASSERT_EQ(ThePiece().TrackCount(), 1);
        EXPECT_EQ(Track(0).size(), 6u);
        EventListWindow* view = Open(0);
        Choose(view, {1});
        Command(CMD_DELETE);
        EXPECT_EQ(Track(0).size(), 5u);
        // Shuts the application down and lets its last messages run before it is destroyed, so
        // that the second pass starts from a new one.
        app->ShutDown();
        vell::testing::RunUntilIdle();
        app.reset();
    }
}

TEST_F(EventListTest, APianoRollsQuantizeThenADeleteInTheListLeaveBothViewsWithTheWholeTrack) {
    Piece({TrackOf({Note(5, 60), Note(101, 62), Note(190, 64)})});
    Select(0);
    Command(CMD_PIANO_ROLL);
    auto* roll = dynamic_cast<PianoRoll*>(frame->FindActiveChild());
    ASSERT_NE(roll, nullptr);
    OnDialog(DIALOG_QUANTIZE, [](HWND d) {
        vell::testing::ClickDlgItem(d, QUANTIZE_POSITION_CHECK);
        vell::testing::ChooseDlgListItem(d, QUANTIZE_POSITION_COMBO, 2);
        Ok(d);
    });
    Command(CMD_QUANTIZE);  // no time selection: the whole track
    EXPECT_EQ(Track(0),
              (std::vector<std::string>{"0 90 60 64 10", "96 90 62 64 10", "192 90 64 64 10"}));
    EventListWindow* view = Open(0);
    Choose(view, {1});
    Command(CMD_DELETE);
    const std::vector<std::string> left = {"0 90 60 64 10", "192 90 64 64 10"};
    EXPECT_EQ(Track(0), left);
    EXPECT_EQ(Shown(view).size(), 2u);
    // The delete was made in the other view, so the roll's index must be rebuilt from the track
    // and not keep the removed note.
    EXPECT_EQ(roll->Index().Size(), 2u) << "the piano roll follows the track";
    vell::testing::RunUntilIdle();
    ASSERT_TRUE(frame->SaveTo(root + "/both.mid"));
    const auto back = ReadBack(root + "/both.mid");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0],
              (std::vector<std::string>{"0 90 60 64 10", "192 90 64 64 10", "202 meta 47 "}));
}

TEST_F(EventListTest, APianoRollsDeleteAndCutTakeItsTimeSelectionThroughTheTrackView) {
    Piece({TrackOf({Note(50, 60), Note(100, 61), Note(300, 62)})});
    Select(0);
    Command(CMD_PIANO_ROLL);
    auto* roll = dynamic_cast<PianoRoll*>(frame->FindActiveChild());
    ASSERT_NE(roll, nullptr);
    const std::vector<std::string> before = Track(0);
    // A region holding no event: nothing to delete or cut.
    roll->canvas->selectionStart = 150;
    roll->canvas->selectionEnd = 250;
    roll->canvas->shown = true;
    Command(CMD_DELETE);
    Command(CMD_CUT);
    EXPECT_EQ(Track(0), before);
    // Takes in the notes starting at 100 and 300 and leaves only the one at 50.
    roll->canvas->selectionStart = 100;
    roll->canvas->selectionEnd = 301;
    roll->canvas->shown = true;
    Command(CMD_CUT);
    EXPECT_EQ(Track(0), std::vector<std::string>{"50 90 60 64 10"});
    EventListWindow* view = Open(0);
    Command(CMD_PASTE_AT);  // cancelled
    OnDialog(DIALOG_SELECT_TIME, Ok);
    Command(CMD_PASTE_AT);
    // One note left and two pasted. Had the cancelled command pasted too, there would be five.
    EXPECT_EQ(Shown(view).size(), 3u);
    // Pasted at 0, the cut notes keep their distance of 200 ticks, so pitch 61 comes first, ahead
    // of the note at 50.
    EXPECT_EQ(Track(0)[0], "0 90 61 64 10");
}

TEST_F(EventListTest, BetweenTheDialogsOfAModifyTheListShowsTheEventsAsTheyAreNow) {
    Piece({Named()});
    EventListWindow* view = Open(0);
    std::vector<std::string> shownAtSecond;
    int dialogs = 0;
    OnDialog(DIALOG_NOTE_EVENT, [&](HWND d) {
        // At the second dialog the first note has already been changed. Painting now would show an
        // old velocity, or read an event no longer in the track, if the list were refreshed only
        // at the end.
        if (dialogs++ == 1) {
            vell::testing::RunUntilIdle();  // the list is painted under the dialog
            shownAtSecond = Shown(view);
        }
        SetText(d, NOTE_VELOCITY, "99");
        Ok(d);
    });
    Choose(view, {1, 2});
    Command(CMD_MODIFY_EVENT);
    ASSERT_EQ(dialogs, 2);
    ASSERT_GE(shownAtSecond.size(), 3u);
    EXPECT_EQ(shownAtSecond[1], "  0.000:\tNote On:  1\tC \t5\t 99\t0.104");
    EXPECT_EQ(Shown(view)[2], "  1.000:\tNote On:  1\tD \t5\t 99\t0.104");
}

TEST_F(EventListTest, ASequenceRequestWaitsUntilTheDialogOfAModifyIsAnswered) {
    Piece({Named()});
    ASSERT_TRUE(frame->SaveTo(root + "/request.mid"));  // the editor's file: the piece as it is
    // Marks the piece as changed so that the request has work to ask about; the file saved above
    // still holds velocity 64.
    ThePiece().modified = true;
    EventListWindow* view = Open(0);
    int dialogs = 0;
    OnDialog(DIALOG_NOTE_EVENT, [&](HWND d) {
        // Only the first dialog queues the request, so it has to wait through the second one as
        // well.
        if (dialogs++ == 0) {
            // The editor's request comes while the dialog shows; the view and its track
            // must outlive it.
            frame->QueueRequest(false, root + "/request.mid");
            vell::testing::RunUntilIdle();
            EXPECT_TRUE(Boxes().empty()) << "nothing is asked while the dialog is open";
        }
        SetText(d, NOTE_VELOCITY, "99");
        Ok(d);
    });
    Answers({IDYES, IDNO});  // discard the work, without saving it
    Choose(view, {1, 2});
    Command(CMD_MODIFY_EVENT);
    EXPECT_EQ(dialogs, 2);
    // Checked before messages are pumped again, while the request is still waiting: both changes
    // went into the old piece.
    EXPECT_EQ(Track(0)[1], "0 90 60 99 10") << "the modify ends on the piece it began on";
    // Lets the loop deliver the waiting request, which asks its two questions and replaces the
    // piece.
    vell::testing::PumpUntil([] { return ThePiece().untitled; }, 5000);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0].caption, "Incoming Sequence Request");
    ASSERT_GE(Track(0).size(), 2u);
    // Velocity 64 comes from the file, which shows that the piece with 99 was replaced and not
    // saved over it.
    EXPECT_EQ(Track(0)[1], "0 90 60 64 10") << "then the request's piece is opened";
}
