// The editing operations every track view shares: delete, cut, copy, paste, insert,
// modify and the Track menu on a selection, and the undo records they leave.
#include "track_view_fixture.h"

using namespace seq_test;

namespace {

// Three notes and a controller at 0, 96, 100 and 192 ticks, which are beats 0, 1, a little more,
// and 2. Tests pick events by their index in this order.
ListNode* Four() {
    return TrackOf({Note(0, 60), Note(96, 62), Controller(100, 7, 90), Note(192, 64)});
}

}  // namespace

// The undo record here holds a run and its place, so the cases differ in what surrounds the run.
TEST_F(TrackViewTest, DeletingARunRemovesExactlyItAndUndoPutsItBackInPlace) {
    struct Case {
        int first, last;
        std::vector<std::string> left;
    };
    // A run in the middle has neighbours on both sides, one at the start changes the head of the
    // list, one at the end has nothing after it, and the whole track leaves a null list to put the
    // events back into.
    const Case cases[] = {
        {1, 1, {"0 90 60 64 10", "100 b0 7 90", "192 90 64 64 10"}},
        {0, 1, {"100 b0 7 90", "192 90 64 64 10"}},
        {2, 3, {"0 90 60 64 10", "96 90 62 64 10"}},  // the end: back after the last event
        {0, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        Piece({Four()});
        const std::vector<std::string> before = Track(0);
        IndexedView* view = View(0);
        view->Select(c.first, c.last);
        // Takes the events out of the track and refreshes the view, which drops node pointers that
        // no longer belong to it.
        view->DeleteSelection();
        EXPECT_EQ(Track(0), c.left);
        EXPECT_TRUE(ThePiece().modified);
        EXPECT_GE(view->refreshes, 1);
        EXPECT_EQ(view->selFirst, nullptr) << "the display's selection went with the refresh";
        EXPECT_FALSE(Greyed(CMD_UNDO));
        // Sent to the view's window as its menu would send it, so the path from the command to the
        // undo is tried too.
        SendMessage(view->handle, WM_COMMAND, CMD_UNDO, 0);
        EXPECT_EQ(Track(0), before);
        // Piece starts a new application in each round, so this one is ended first: shut down, let
        // the waiting messages run, then destroy it. The view pointer must not be used after that.
        app->ShutDown();
        vell::testing::RunUntilIdle();
        app.reset();
    }
}

// Time decides the place; the selection matters only among events of equal time.
TEST_F(TrackViewTest, InsertedEventsGoInTimeOrder) {
    struct Case {
        int selected;  // -1: none
        std::int32_t time;
        std::vector<std::string> after;
    };
    // With nothing selected, an event at 96 goes after the note already there. With that note
    // selected it goes before it. A selection at 192 does not hold back an event for time 0, which
    // still follows the note at 0.
    const Case cases[] = {
        {-1,
         500,
         {"0 90 60 64 10", "96 90 62 64 10", "100 b0 7 90", "192 90 64 64 10", "500 b0 1 2"}},
        {1, 96, {"0 90 60 64 10", "96 b0 1 2", "96 90 62 64 10", "100 b0 7 90", "192 90 64 64 10"}},
        {-1,
         96,
         {"0 90 60 64 10", "96 90 62 64 10", "96 b0 1 2", "100 b0 7 90", "192 90 64 64 10"}},
        {3, 0, {"0 90 60 64 10", "0 b0 1 2", "96 90 62 64 10", "100 b0 7 90", "192 90 64 64 10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        Piece({Four()});
        IndexedView* view = View(0);
        // An index of -1 leaves the view without a selection, which is how the cases marked none
        // are set up.
        view->Select(c.selected, c.selected);
        view->InsertInTimeOrder(Midi_EventCreateList(Controller(c.time, 1, 2), 0));
        EXPECT_EQ(Track(0), c.after);
        app->ShutDown();
        vell::testing::RunUntilIdle();
        app.reset();
    }
    // A null track has no node to link to, so the inserted list itself must become the track.
    Piece({nullptr});
    IndexedView* view = View(0);
    view->InsertInTimeOrder(Midi_EventCreateList(Controller(7, 1, 2), 0));
    EXPECT_EQ(Track(0), std::vector<std::string>{"7 b0 1 2"}) << "an empty track takes it alone";
}

TEST_F(TrackViewTest, InsertCommandsOfferTheRememberedValuesAndKeepWhatTheDialogChose) {
    Piece({Four()});
    IndexedView* view = View(0);
    // Index 1 is the note at 96 ticks, so the dialog offers beat 1.00.
    view->Select(1, 1);
    std::vector<std::string> offered;
    OnDialog(DIALOG_NOTE_EVENT, [&](HWND d) {
        offered = {GetDlgItemString(d, NOTE_TIME), GetDlgItemString(d, NOTE_VELOCITY),
                   GetDlgItemString(d, NOTE_DURATION)};
        // The pitch offered is put together from two boxes: octave 5 and note 0 make 5 * 12 + 0 =
        // 60.
        EXPECT_EQ(SendDlgItemMessage(d, NOTE_NAME, CB_GETCURSEL, 0, 0), 0);    // C
        EXPECT_EQ(SendDlgItemMessage(d, NOTE_OCTAVE, CB_GETCURSEL, 0, 0), 5);  // 60
        // Only the note name changes, the octave stays at 5: 5 * 12 + 4 = 64.
        vell::testing::ChooseDlgListItem(d, NOTE_NAME, 4);                     // E
        vell::testing::ChooseDlgListItem(d, NOTE_CHANNEL, 2);
        SetText(d, NOTE_VELOCITY, "100");
        SetText(d, NOTE_DURATION, "0.5");
        Ok(d);
    });
    view->InsertNoteEvent();
    EXPECT_EQ(offered, (std::vector<std::string>{"1.00", "63", "1.00"}))
        << "the selection's time, velocity 63 and a beat";
    // Half a beat is 48 ticks. The new note stands before the selected one at the same time, so it
    // takes index 1.
    EXPECT_EQ(Track(0)[1], "96 92 64 100 48");
    // What the dialog chose is kept in the view and becomes the offer of later inserts, also for
    // events of other kinds.
    EXPECT_EQ(view->lastPitch, 64);
    EXPECT_EQ(view->lastChannel, 2);
    EXPECT_EQ(view->lastVelocity, 100);
    EXPECT_EQ(view->lastDuration, 48);

    // Each kind makes its event; the aftertouches remember channel and pressure.
    OnDialog(DIALOG_CHANNEL_AFTERTOUCH, [](HWND d) {
        vell::testing::ChooseDlgListItem(d, CHANNEL_AFTERTOUCH_CHANNEL, 5);
        SetText(d, CHANNEL_AFTERTOUCH_PRESSURE, "33");
        Ok(d);
    });
    OnDialog(DIALOG_TEXT_EVENT, [](HWND d) {
        vell::testing::ChooseDlgListItem(d, TEXT_KIND, 5);
        SetText(d, TEXT_TEXT, "Coda");
        Ok(d);
    });
    OnDialog(DIALOG_TEMPO_EVENT, [](HWND d) {
        SetText(d, TEMPO_BPM, "90.7");
        Ok(d);
    });
    OnDialog(DIALOG_PROGRAM_CHANGE, Ok);
    OnDialog(DIALOG_CONTROLLER_EVENT, [](HWND d) {
        SetText(d, CONTROLLER_NUMBER, "10");
        SetText(d, CONTROLLER_VALUE, "127");
        Ok(d);
    });
    OnDialog(DIALOG_POLY_AFTERTOUCH, Ok);
    // Without a selection the inserts that follow go to time 0, each after the events already
    // there, so the result shows them in the order of the calls.
    view->Select(-1, -1);
    view->InsertChannelAftertouch();
    EXPECT_EQ(view->lastChannel, 5);
    // Pressure and velocity share one remembered value: the 33 typed here comes back as the
    // pressure of the poly aftertouch.
    EXPECT_EQ(view->lastVelocity, 33);
    view->InsertTextEvent();
    view->InsertTempoEvent();
    view->InsertProgramChange();
    view->InsertControllerChange();
    view->InsertPolyAftertouch();
    // The events without a channel of their own choosing take channel 5 from the aftertouch, and
    // the poly aftertouch its pitch 64 from the note. The tempo is cut to 90 whole beats a minute:
    // 60000000 / 90 = 666666 microseconds, the bytes 0A 2C 2A. Text item 5 gives meta type 6, as
    // the items count from zero.
    EXPECT_EQ(Track(0), (std::vector<std::string>{
                            "0 90 60 64 10", "0 d5 33 0", "0 meta 6 Coda", "0 meta 81 \x0A\x2C\x2A",
                            "0 c5 0 0", "0 b5 10 127", "0 a5 64 33", "96 92 64 100 48",
                            "96 90 62 64 10", "100 b0 7 90", "192 90 64 64 10"}));
    // Pitch Change inserts nothing; a cancelled dialog neither.
    const std::vector<std::string> before = Track(0);
    view->InsertPitchChange();
    // Without a handler the next note dialog is cancelled, which must leave both the track and the
    // remembered pitch alone.
    onDialog.clear();
    view->InsertNoteEvent();
    EXPECT_EQ(Track(0), before);
    EXPECT_EQ(view->lastPitch, 64);
}

// A fragment keeps the distances between its events and starts at zero: notes at 480 and 600 are
// held as 0 and 120.
TEST_F(TrackViewTest, PasteAsksForATimeWithoutASelectionAndMergesAtTheSelectionWithOne) {
    Piece({Four(), TrackOf({Note(480, 50), Note(600, 52)})});
    IndexedView* source = View(1);
    source->Select(0, 1);
    source->CopySelection();
    // A new view has no selection yet, so the paste has to ask for its time.
    IndexedView* view = View(0);
    OnDialog(DIALOG_SELECT_TIME, [](HWND d) {
        EXPECT_EQ(GetDlgItemString(d, SELECT_TIME_TIME), "0.00");
        SetText(d, SELECT_TIME_TIME, "1.5");
        Ok(d);
    });
    view->PasteAtSelection();
    EXPECT_EQ(dialogsShown, std::vector<int>{DIALOG_SELECT_TIME});
    // 1.5 beats are 144 ticks. The fragment lands at 144 and 144 + 120 = 264, in among the events
    // already there.
    EXPECT_EQ(Track(0),
              (std::vector<std::string>{"0 90 60 64 10", "96 90 62 64 10", "100 b0 7 90",
                                        "144 90 50 64 10", "192 90 64 64 10", "264 90 52 64 10"}));
    // With the selection at beat 2 the fragment's first event lands there.
    view->Select(4, 4);
    view->PasteAtSelection();
    // A pasted event goes before the selected one of the same time; the second follows at 192 +
    // 120 = 312.
    EXPECT_EQ(Track(0)[4], "192 90 50 64 10");
    EXPECT_EQ(Track(0)[5], "192 90 64 64 10");
    EXPECT_EQ(Track(0)[7], "312 90 52 64 10");
    // Still the one dialog from the first paste: with a selection the time is known.
    EXPECT_EQ(dialogsShown.size(), 1u);
    // Undo gives the track before the last paste.
    SendMessage(view->handle, WM_COMMAND, CMD_UNDO, 0);
    // Six events are the four at the start and the two from the first paste, so one step back
    // undoes one paste.
    EXPECT_EQ(Track(0).size(), 6u);
}

// With no events to merge into, the pasted list becomes the track. The edits that follow replace
// the undo record, which must not free nodes the track is still using.
TEST_F(TrackViewTest, PastingIntoANewEmptyTrackKeepsThePastedListAndLaterEditsWork) {
    Piece({Four()});
    IndexedView* source = View(0);
    source->Select(1, 2);
    source->CopySelection();
    SendMessage(frame->trackList->handle, WM_COMMAND, CMD_NEW_TRACK, 0);
    ASSERT_EQ(ThePiece().TrackCount(), 2);
    // The view can be made only now, as its track did not exist before the new-track command.
    IndexedView* view = View(1);
    OnDialog(DIALOG_SELECT_TIME, Ok);
    view->PasteAt();
    // The copied events were at 96 and 100, so the fragment has 0 and 4, and the dialog's default
    // time adds nothing.
    EXPECT_EQ(Track(1), (std::vector<std::string>{"0 90 62 64 10", "4 b0 7 90"}));
    view->Select(0, 0);
    view->DeleteSelection();
    EXPECT_EQ(Track(1), std::vector<std::string>{"4 b0 7 90"});
    view->Select(0, 0);
    view->PasteAtSelection();
    // The fragment goes in at the selected event's time, 4: its note at 4 + 0 stands before the
    // selection and its controller lands at 4 + 4 = 8.
    EXPECT_EQ(Track(1), (std::vector<std::string>{"4 90 62 64 10", "4 b0 7 90", "8 b0 7 90"}));
}

// Type 0x2F is the end-of-track meta event. A paste drops it, so this fragment has nothing to add,
// and the undo record from the delete must stay as it was.
TEST_F(TrackViewTest, AFragmentOfOnlyAnEndOfTrackLeavesTheTrackAndItsUndoAlone) {
    Piece({Four(), TrackOf({Midi_EventCreateTextEvt(0x2F, 0, "")})});
    IndexedView* source = View(1);
    source->Select(0, 0);
    source->CopySelection();
    IndexedView* view = View(0);
    view->Select(0, 0);
    view->DeleteSelection();  // an undo record that puts a run back
    const std::vector<std::string> before = Track(0);
    view->Select(0, 0);
    view->PasteAtSelection();
    EXPECT_EQ(Track(0), before);
    // If the record pointed at the live list, the next edit would free the track along with the
    // old record.
    EXPECT_NE(TheUndoRecord().saved, ThePiece().tracks[0]);
    // The next edits record and free only what left the track.
    view->Select(0, 0);
    view->DeleteSelection();
    view->Select(0, 0);
    view->DeleteSelection();
    // The three deletes took the events at 0, 96 and 100. Undo then brings back the last of them
    // only, which makes two.
    EXPECT_EQ(Track(0), std::vector<std::string>{"192 90 64 64 10"});
    SendMessage(view->handle, WM_COMMAND, CMD_UNDO, 0);
    EXPECT_EQ(Track(0).size(), 2u);
}

TEST_F(TrackViewTest, CopyPutsExactlyTheSelectedRunOnTheClipboard) {
    Piece({Four()});
    IndexedView* view = View(0);
    view->Select(1, 3);
    view->CopySelection();
    EXPECT_EQ(Track(0).size(), 4u);
    // The fragment read back is a list of its own that belongs to the caller, so the test frees it
    // below.
    ListNode* fragment = frame->PasteFragment();
    // Times count from the first selected event: 96, 100 and 192 become 0, 4 and 96. The event
    // before the run is not in it.
    EXPECT_EQ(Events(fragment),
              (std::vector<std::string>{"0 90 62 64 10", "4 b0 7 90", "96 90 64 64 10"}));
    Midi_TrackDelete(fragment);
    EXPECT_FALSE(ThePiece().modified);
}

// A cut may remove events only once the clipboard has them. When the copy fails, the track and its
// modified flag must stay untouched, or the events would be lost.
TEST_F(TrackViewTest, CutOfMoreEventsThanAFragmentHoldsSaysSoAndRemovesNothing) {
    ListNode* head = nullptr;
    ListNode* tail = nullptr;
    // The loop builds 70000 controllers at rising times, with values kept within 0 to 127.
    for (int i = 0; i < 70000; ++i) {
        ListNode* node = Midi_EventCreateList(Controller(i, 1, i % 128), 0);
        tail = tail ? LIST_Nconc(tail, node) : node;
        if (!head) head = node;
    }
    Piece({head});
    IndexedView* view = View(0);
    view->Select(0, 69999);
    Answers({IDOK});
    view->CutSelection();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "Error!");
    std::size_t n = 0;
    for (ListNode* node = ThePiece().tracks[0]; node; node = node->next) ++n;
    EXPECT_EQ(n, 70000u);
    EXPECT_FALSE(ThePiece().modified);
    // A run the clipboard can take is cut.
    view->Select(0, 65534);
    view->CutSelection();
    n = 0;
    for (ListNode* node = ThePiece().tracks[0]; node; node = node->next) ++n;
    EXPECT_EQ(n, 70000u - 65535u);
    // Still the one box from the failed cut: the second raised no error.
    EXPECT_EQ(Boxes().size(), 1u);
}

// The selection is walked in track order, one dialog after another. The 0x80 event has no dialog,
// so it is passed over and stays unchanged.
TEST_F(TrackViewTest, ModifyOpensTheDialogOfEachEditableEventOfTheSelection) {
    Piece({TrackOf({Note(0, 60), Midi_EventCreateSoundEvt(0x80, 10, 0, 60, 64),
                    Midi_EventCreateTempoEvt(20, 100)})});
    IndexedView* view = View(0);
    OnDialog(DIALOG_NOTE_EVENT, [](HWND d) {
        SetText(d, NOTE_VELOCITY, "99");
        Ok(d);
    });
    OnDialog(DIALOG_TEMPO_EVENT, [](HWND d) {
        EXPECT_EQ(GetDlgItemString(d, TEMPO_BPM), "100");
        Ok(d);
    });
    view->Select(0, 2);
    view->ModifyEvents();
    EXPECT_EQ(dialogsShown, (std::vector<int>{DIALOG_NOTE_EVENT, DIALOG_TEMPO_EVENT}));
    EXPECT_EQ(Track(0)[0], "0 90 60 99 10");
    EXPECT_EQ(Track(0)[1], "10 80 60 64");
    SendMessage(view->handle, WM_COMMAND, CMD_UNDO, 0);
    EXPECT_EQ(Track(0)[0], "0 90 60 64 10") << "a clone of the track was the undo record";
}

// Moving an event while the selection is being walked must not lead the walk astray: it goes on
// with the event that followed the old place.
TEST_F(TrackViewTest, AnEventMovedToALaterTimeFollowsTheEventsBeforeItAndSavesItsTimes) {
    Piece({TrackOf({Note(96, 60), Controller(192, 7, 100), Note(240, 62)})});
    IndexedView* view = View(0);
    int notes = 0;
    OnDialog(DIALOG_NOTE_EVENT, [&notes](HWND d) {
        // The first opening moves the note, later ones are cancelled, so just one event changes.
        if (notes++ > 0) return vell::testing::ClickDlgItem(d, ID_CANCEL);
        SetText(d, NOTE_TIME, "3");  // beat 1 to beat 3
        Ok(d);
    });
    view->Select(0, 2);
    view->ModifyEvents();
    EXPECT_EQ(dialogsShown,
              (std::vector<int>{DIALOG_NOTE_EVENT, DIALOG_CONTROLLER_EVENT, DIALOG_NOTE_EVENT}))
        << "the moved note is not offered again";
    // Beat 3 is 3 * 96 = 288, past the events at 192 and 240, so the note moves to the end of the
    // list.
    EXPECT_EQ(Track(0),
              (std::vector<std::string>{"192 b0 7 100", "240 90 62 64 10", "288 90 60 64 10"}));
    // A MIDI file stores each time as the distance from the event before. A list out of order
    // would give a negative distance, so reading the file back checks the order as well.
    ASSERT_TRUE(frame->SaveTo(root + "/moved.mid"));
    const auto back = ReadBack(root + "/moved.mid");
    ASSERT_EQ(back.size(), 1u);
    // The end of track follows the last note's end: 288 + 10 = 298.
    EXPECT_EQ(back[0], (std::vector<std::string>{"192 b0 7 100", "240 90 62 64 10",
                                                 "288 90 60 64 10", "298 meta 47 "}));
}

TEST_F(TrackViewTest, QuantizeWithoutASelectionRecordsACloneSoTheNextEditFreesNothingLive) {
    Piece({TrackOf({Note(5, 60), Note(101, 62), Note(190, 64)})});
    IndexedView* view = View(0);
    OnDialog(DIALOG_QUANTIZE, [](HWND d) {
        vell::testing::ClickDlgItem(d, QUANTIZE_POSITION_CHECK);
        // Item 2 is a grid of one beat, 96 ticks: 5 goes down to 0, 101 down to 96 and 190 up to
        // 192.
        vell::testing::ChooseDlgListItem(d, QUANTIZE_POSITION_COMBO, 2);  // crotchets
        Ok(d);
    });
    SendMessage(view->handle, WM_COMMAND, CMD_QUANTIZE, 0);
    const std::vector<std::string> quantized = {"0 90 60 64 10", "96 90 62 64 10",
                                                "192 90 64 64 10"};
    EXPECT_EQ(Track(0), quantized);
    // The record still has the times from before, so it is a separate list and did not change
    // along with the track.
    EXPECT_EQ(Events(TheUndoRecord().saved),
              (std::vector<std::string>{"5 90 60 64 10", "101 90 62 64 10", "190 90 64 64 10"}));
    view->Select(1, 1);
    // This edit replaces the record and frees what it held. That has to be the clone; were it the
    // track's own list, the check and the save below would read freed nodes.
    view->DeleteSelection();
    EXPECT_EQ(Track(0), (std::vector<std::string>{"0 90 60 64 10", "192 90 64 64 10"}));
    ASSERT_TRUE(frame->SaveTo(root + "/q.mid"));
    const auto back = ReadBack(root + "/q.mid");
    ASSERT_EQ(back.size(), 1u);
    // The last note starts at 192 and lasts 10, which puts the end of track at 202.
    EXPECT_EQ(back[0],
              (std::vector<std::string>{"0 90 60 64 10", "192 90 64 64 10", "202 meta 47 "}));
}

// Rounding can carry selected events past an unselected one, so the track needs sorting
// afterwards. Events of equal time must keep their order: the controllers 1 and 2 both land on 0
// and stay in that sequence.
TEST_F(TrackViewTest, AQuantizedRunThatRoundsPastItsNeighbourIsSortedBackStably) {
    Piece({TrackOf({Note(10, 40), Controller(40, 1, 1), Controller(40, 2, 2), Note(60, 60)})});
    IndexedView* view = View(0);
    OnDialog(DIALOG_QUANTIZE, [](HWND d) {
        vell::testing::ClickDlgItem(d, QUANTIZE_POSITION_CHECK);
        vell::testing::ChooseDlgListItem(d, QUANTIZE_POSITION_COMBO, 2);  // crotchets
        Ok(d);
    });
    view->Select(1, 3);  // 40 and 40 round to 0, before the unselected note at 10
    SendMessage(view->handle, WM_COMMAND, CMD_QUANTIZE, 0);
    // Below the halfway point of 48, 40 goes to 0; above it, 60 goes to 96. The note at 10 was not
    // selected and keeps its time.
    EXPECT_EQ(Track(0), (std::vector<std::string>{"0 b0 1 1", "0 b0 2 2", "10 90 40 64 10",
                                                  "96 90 60 64 10"}));
}

// With no selection the command takes the whole track. Controllers are left alone, since their
// first data byte is a number and not a pitch.
TEST_F(TrackViewTest, TransposeWithoutASelectionTransposesTheWholeTrack) {
    Piece({TrackOf({Note(0, 60), Controller(5, 7, 1), Note(9, 120)})});
    IndexedView* view = View(0);
    OnDialog(DIALOG_TRANSPOSE, [](HWND d) {
        for (int i = 0; i < 12; ++i) vell::testing::ClickDlgItem(d, TRANSPOSE_UP);
        Ok(d);
    });
    // The note that cannot be moved raises a message box, which needs an answer ready.
    Answers({IDOK});
    SendMessage(view->handle, WM_COMMAND, CMD_TRANSPOSE, 0);
    // 60 + 12 = 72 is in range, but 120 + 12 = 132 is above 127, so that note keeps its pitch
    // while the others move.
    EXPECT_EQ(Track(0), (std::vector<std::string>{"0 90 72 64 10", "5 b0 7 1", "9 90 120 64 10"}));
    ASSERT_EQ(Boxes().size(), 1u) << "120 + 12 stays, with the library's warning";
    EXPECT_EQ(Boxes()[0].caption, "MIDI Error");
}

// Within the selection the commands work as they do on a whole track; events outside it stay,
// whether or not they match.
TEST_F(TrackViewTest, FiltersAndChangeChannelReplaceTheSelectionAndCanBeUndone) {
    Piece({TrackOf({Note(0, 60, 10, 0), Note(5, 61, 10, 1), Note(9, 62, 10, 1), Note(12, 63)})});
    IndexedView* view = View(0);
    const std::vector<std::string> before = Track(0);
    OnDialog(DIALOG_FILTER_CHANNEL, Ok);  // channel 1: keeps channel 0
    // Both selected notes are on channel 1 and are dropped. Their neighbours on channel 0 are
    // outside the run and are not looked at.
    view->Select(1, 2);
    SendMessage(view->handle, WM_COMMAND, CMD_FILTER_CHANNEL, 0);
    EXPECT_EQ(Track(0), (std::vector<std::string>{"0 90 60 64 10", "12 90 63 64 10"}));
    SendMessage(view->handle, WM_COMMAND, CMD_UNDO, 0);
    EXPECT_EQ(Track(0), before);

    OnDialog(DIALOG_CHANGE_CHANNEL, [](HWND d) {
        vell::testing::ChooseDlgListItem(d, CHANGE_CHANNEL_FROM, 1);
        vell::testing::ChooseDlgListItem(d, CHANGE_CHANNEL_TO, 3);
        Ok(d);
    });
    // Of the two selected notes one is on channel 1 and moves to 3. The note at 9 is on channel 1
    // as well but not selected, so it stays there.
    view->Select(0, 1);
    SendMessage(view->handle, WM_COMMAND, CMD_CHANGE_CHANNEL, 0);
    EXPECT_EQ(Track(0), (std::vector<std::string>{"0 90 60 64 10", "5 93 61 64 10", "9 91 62 64 10",
                                                  "12 90 63 64 10"}));

    OnDialog(DIALOG_FILTER_PITCH, [](HWND d) {
        // Only the note is chosen and the octave is left as the dialog opens it: 5 * 12 + 2 = 62.
        vell::testing::ChooseDlgListItem(d, FILTER_PITCH_NOTE, 2);  // D 5 = 62, above
        Ok(d);
    });
    view->Select(0, 2);
    SendMessage(view->handle, WM_COMMAND, CMD_FILTER_PITCH, 0);
    // 62 is the bound itself and is kept; 60 and 61 lie below it and go.
    EXPECT_EQ(Track(0), (std::vector<std::string>{"9 91 62 64 10", "12 90 63 64 10"}));
}

TEST_F(TrackViewTest, SplitMovesTheSelectionsEventsOfAChannelToANewTrack) {
    // All three notes are on the channel that is split off, so the one left behind shows that the
    // selection limits the split.
    Piece({TrackOf({Note(0, 60, 10, 1), Note(5, 61, 10, 1), Note(9, 62, 10, 1)})});
    IndexedView* view = View(0);
    OnDialog(DIALOG_SPLIT_CHANNEL, [](HWND d) {
        vell::testing::ChooseDlgListItem(d, SPLIT_CHANNEL_COMBO, 1);
        Ok(d);
    });
    Answers({IDNO});
    view->Select(1, 2);
    SendMessage(view->handle, WM_COMMAND, CMD_SPLIT_CHANNEL, 0);
    EXPECT_EQ(ThePiece().TrackCount(), 1) << "the question answered No";
    Answers({IDYES});
    // Selected again, so that the second try does not depend on what the refused one left behind.
    view->Select(1, 2);
    SendMessage(view->handle, WM_COMMAND, CMD_SPLIT_CHANNEL, 0);
    ASSERT_EQ(ThePiece().TrackCount(), 2);
    EXPECT_EQ(Track(0), std::vector<std::string>{"0 91 60 64 10"});
    // The moved events keep their times of 5 and 9; a split does not shift them to zero as a copy
    // does.
    EXPECT_EQ(Track(1), (std::vector<std::string>{"5 91 61 64 10", "9 91 62 64 10"}));
}

// Only the selected events move, and unlike the track list's merge this keeps both tracks.
TEST_F(TrackViewTest, MergingASelectionIntoAnEmptyTrackMovesItThere) {
    Piece({Four(), nullptr});
    IndexedView* view = View(0);
    // With two tracks there is one partner to choose, and the dialog opens with it selected.
    OnDialog(DIALOG_MERGE, Ok);  // the other track, 1
    view->Select(1, 2);
    SendMessage(view->handle, WM_COMMAND, CMD_MERGE, 0);
    EXPECT_EQ(Track(0), (std::vector<std::string>{"0 90 60 64 10", "192 90 64 64 10"}));
    EXPECT_EQ(Track(1), (std::vector<std::string>{"96 90 62 64 10", "100 b0 7 90"}));
    // And into a full one; a cancelled merge still marks the piece.
    view->Select(0, 0);
    SendMessage(view->handle, WM_COMMAND, CMD_MERGE, 0);
    EXPECT_EQ(Track(0), std::vector<std::string>{"192 90 64 64 10"});
    // The note at 0 goes before the events already there, as merging follows time and not the
    // order of arrival.
    EXPECT_EQ(Track(1),
              (std::vector<std::string>{"0 90 60 64 10", "96 90 62 64 10", "100 b0 7 90"}));
    // Without a handler the dialog is cancelled. The flag is cleared as well, so that what sets it
    // can only be this last command.
    onDialog.clear();
    ThePiece().modified = false;
    view->Select(0, 0);
    SendMessage(view->handle, WM_COMMAND, CMD_MERGE, 0);
    EXPECT_TRUE(ThePiece().modified);
    EXPECT_EQ(Track(0).size(), 1u);
}

TEST_F(TrackViewTest, CloneAppendsACopyOfTheSelectionAndTheRelayedCommandsReachTheTrackList) {
    Piece({Four(), Four()});
    IndexedView* view = View(1);
    view->Select(2, 3);
    // Copies the selected events into a new last track. They stay in the view's own track and keep
    // their times, 100 and 192.
    SendMessage(view->handle, WM_COMMAND, CMD_CLONE, 0);
    ASSERT_EQ(ThePiece().TrackCount(), 3);
    EXPECT_EQ(Track(2), (std::vector<std::string>{"100 b0 7 90", "192 90 64 64 10"}));
    EXPECT_EQ(Track(1).size(), 4u);
    // Track Info is the track list's, for the view's track.
    std::string events;
    OnDialog(DIALOG_TRACK_INFO, [&](HWND d) {
        events = GetDlgItemString(d, TRACK_INFO_EVENTS);
        Ok(d);
    });
    // The view passes this on to the track list, which has to show track 1, the view's, and not
    // whichever line was selected before.
    SendMessage(view->handle, WM_COMMAND, CMD_TRACK_INFO, 0);
    EXPECT_EQ(events, "4");
    // The relay leaves the view's track selected in the list.
    EXPECT_EQ(frame->trackList->SelectedTrack(), 1);
}
