// The track list: its lines, the whole-track commands through their dialogs, undo, and
// the views it opens on single tracks.
#include "sequencer/command_tables.h"
#include "sequencer/track_dialogs.h"
#include "sequencer_fixture.h"

using namespace seq_test;

namespace {

// A stand-in for the two kinds of track view: it counts what the track list tells it.
template <TrackViewKind Kind>
class CountingView : public TrackView {
public:
    using TrackView::TrackView;
    // The template argument alone tells the two instantiations apart: each reports the class name
    // of its own kind, while their bodies are the same.
    LPCSTR ClassName() const override { return TrackViewClassName(Kind); }
    void ReadSelection() override {}
    bool SkipsLightRefresh() override { return false; }
    // Counts without calling TrackView::Refresh, so the number is exactly how often this view was
    // told to refresh.
    void Refresh() override { ++refreshes; }
    void NotifyTime(std::int32_t time) override { times.push_back(time); }
    int refreshes = 0;
    // Kept in order of arrival, so a comparison with a one-element vector also proves that the
    // time came once.
    std::vector<std::int32_t> times;
};
using EventListView = CountingView<TrackViewKind::EventList>;
using PianoRollView = CountingView<TrackViewKind::PianoRoll>;

// A plain function with this signature can be handed to SetTrackViewMaker once per kind. The new
// view goes back as a raw pointer, and the tests here leave its deletion to others.
template <class View>
TrackView* MakeView(MdiFrame* frame, const std::string& caption, int track, TrackListWindow* list) {
    return new View(frame, caption, track, list);
}

class TrackListTest : public SequencerTest {
protected:
    // A piece of the given tracks, as if just opened.
    void Piece(std::vector<ListNode*> tracks) {
        // The order matters: the application must run before it can take a command, and CMD_NEW
        // provides the piece whose contents are then swapped.
        Start();
        Command(CMD_NEW);
        CurrentPiece& piece = ThePiece();
        // The vector holds raw pointers, so assigning over it would leak the lists that CMD_NEW
        // made. They are freed first.
        for (ListNode* t : piece.tracks) Midi_TrackDelete(t);
        piece.tracks = std::move(tracks);
        piece.CountTracks();
        // 96 ticks make a beat. The expected numbers below rest on this, such as 24 ticks for a
        // sixteenth or 25 ticks shown as 0.26.
        piece.header.division = 96;
        // The list window still has the lines of the new piece, so it is rebuilt once the tracks
        // are in place.
        frame->trackList->Rebuild();
    }
    // Gives a track as text, one string per event. "12 91 60 64 10" is time 12, status 91 in hex
    // (a note on channel 1), pitch 60, velocity 64 and duration 10; "0 meta 3 Mixed" is time, meta
    // type and text.
    std::vector<std::string> Track(int i) {
        return Events(ThePiece().tracks[static_cast<std::size_t>(i)]);
    }
    // Runs a command on line `line` with `dialog` doing what the user does in it.
    void OnLine(int line, WORD command, int dialogId, std::function<void(HWND)> dialog) {
        // Whole-track commands act on the selected line, so the selection comes before the
        // command.
        Select(line);
        // The handler has to be in place before the command, which runs its dialog before it
        // returns.
        onDialog[dialogId] = std::move(dialog);
        Command(command);
        // Handlers may hold references to a test's locals and belong to one command only; a later
        // opening of the same dialog must not find this one.
        onDialog.erase(dialogId);
    }
    static void Ok(HWND dialog) { vell::testing::ClickDlgItem(dialog, ID_OK); }
};

// Two channels and three pitches an octave apart, so that each filter leaves a different
// remainder: channel 1 has the note at 12 and the controller at 13, channel 0 the notes 48 and 72.
// Each call builds a new list, because the piece takes over the one it is given.
ListNode* Mixed() {
    return TrackOf({Midi_EventCreateTextEvt(META_TRACK_NAME, 0, "Mixed"),
                    Midi_EventCreateNote(0, 0, 48, 64, 10), Midi_EventCreateNote(12, 1, 60, 64, 10),
                    Midi_EventCreateSoundEvt(0xB0, 13, 1, 7, 100),
                    Midi_EventCreateNote(25, 0, 72, 64, 30)});
}

}  // namespace

// A later name replaces an earlier one only while no instrument has been found. Once both are in
// hand the line is settled: First, Second, Organ gives "Second (Organ)", but Kept, Organ, Later
// gives "Kept (Organ)".
TEST(TrackLines, NamesAndInstrumentsAreFoundAsTheScanMeetsThem) {
    struct Case {
        std::vector<std::pair<std::uint8_t, const char*>> metas;
        const char* line;
    };
    const Case cases[] = {
        {{}, "Track 3:   Un-named"},
        {{{META_TRACK_NAME, "Piano"}}, "Track 3:   Piano"},
        {{{META_INSTRUMENT, "Grand"}, {META_TRACK_NAME, "Piano"}}, "Track 3:   Piano (Grand)"},
        {{{META_TRACK_NAME, "First"}, {META_TRACK_NAME, "Second"}, {META_INSTRUMENT, "Organ"}},
         "Track 3:   Second (Organ)"},
        {{{META_TRACK_NAME, "Kept"}, {META_INSTRUMENT, "Organ"}, {META_TRACK_NAME, "Later"}},
         "Track 3:   Kept (Organ)"},
        {{{META_INSTRUMENT, "Only"}}, "Track 3:   Un-named (Only)"},
    };
    for (const Case& c : cases) {
        // Stays null for the case without metas, so TrackLine is also tried on an empty track,
        // which must read as un-named.
        ListNode* track = nullptr;
        ListNode* tail = nullptr;
        for (const auto& [type, text] : c.metas) {
            // Each event is wrapped in a list node of its own and joined on behind the others;
            // `track` keeps the first node, as the head is what TrackLine and the delete need.
            ListNode* node = Midi_EventCreateList(Midi_EventCreateTextEvt(type, 0, text), 0);
            tail = tail ? LIST_Nconc(tail, node) : node;
            if (!track) track = node;
        }
        EXPECT_EQ(TrackLine(3, track), c.line);
        if (track) Midi_TrackDelete(track);
    }
}

// Each command but the last is undone before the next, so all of them start from the same five
// events and their expected results can be read independently.
TEST_F(TrackListTest, FiltersChangeChannelAndQuantizeReplaceTheTrackAndCanBeUndone) {
    Piece({Mixed()});
    const std::vector<std::string> before = Track(0);
    EXPECT_TRUE(Greyed(CMD_UNDO));
    OnLine(0, CMD_FILTER_CHANNEL, DIALOG_FILTER_CHANNEL, [](HWND d) {
        vell::testing::ChooseDlgListItem(d, FILTER_CHANNEL_COMBO, 1);
        Ok(d);
    });
    // Only events on channel 1 survive. The name has no channel and goes too, unlike under the
    // pitch filter below, which keeps events that have no pitch.
    EXPECT_EQ(Track(0), (std::vector<std::string>{"12 91 60 64 10", "13 b1 7 100"}));
    EXPECT_TRUE(ThePiece().modified);
    EXPECT_FALSE(Greyed(CMD_UNDO)) << "an undo record exists";
    Command(CMD_UNDO);
    EXPECT_EQ(Track(0), before);
    // The one undo has used up the record, so there is nothing left to take back and the command
    // is grey again.
    EXPECT_TRUE(Greyed(CMD_UNDO));

    OnLine(0, CMD_FILTER_PITCH, DIALOG_FILTER_PITCH, [](HWND d) {
        // The pitch is octave * 12 + note, here 5 * 12 + 0 = 60. The bound itself counts as above,
        // so of the notes 48, 60 and 72 just 48 is dropped.
        vell::testing::ChooseDlgListItem(d, FILTER_PITCH_OCTAVE, 5);  // C 5 = 60, above
        Ok(d);
    });
    EXPECT_EQ(Track(0), (std::vector<std::string>{"0 meta 3 Mixed", "12 91 60 64 10", "13 b1 7 100",
                                                  "25 90 72 64 30"}));
    Command(CMD_UNDO);
    OnLine(0, CMD_FILTER_PITCH, DIALOG_FILTER_PITCH, [](HWND d) {
        // The button works as a switch: one click turns the filter from above to below, and its
        // own caption shows which is in force.
        vell::testing::ClickDlgItem(d, FILTER_PITCH_DIRECTION);  // below
        EXPECT_EQ(vell::testing::ShownText(GetDlgItem(d, FILTER_PITCH_DIRECTION)), "Below");
        vell::testing::ChooseDlgListItem(d, FILTER_PITCH_OCTAVE, 4);
        vell::testing::ChooseDlgListItem(d, FILTER_PITCH_NOTE, 2);  // D 4 = 50
        Ok(d);
    });
    EXPECT_EQ(Track(0),
              (std::vector<std::string>{"0 meta 3 Mixed", "0 90 48 64 10", "13 b1 7 100"}));
    Command(CMD_UNDO);

    OnLine(0, CMD_CHANGE_CHANNEL, DIALOG_CHANGE_CHANNEL, [](HWND d) {
        vell::testing::ChooseDlgListItem(d, CHANGE_CHANNEL_FROM, 1);
        vell::testing::ChooseDlgListItem(d, CHANGE_CHANNEL_TO, 15);
        Ok(d);
    });
    // Index 0 is the name and 1 the note on channel 0, so 2 and 3 are the channel 1 events. Their
    // low status digit turns from 1 to f; the kind of event, 9 or b, stays.
    EXPECT_EQ(Track(0)[2], "12 9f 60 64 10");
    EXPECT_EQ(Track(0)[3], "13 bf 7 100");
    Command(CMD_UNDO);

    OnLine(0, CMD_QUANTIZE, DIALOG_QUANTIZE, [](HWND d) {
        // The grid can be chosen only after its check box is ticked, so the click has to come
        // before the choice.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, QUANTIZE_POSITION_COMBO)));
        vell::testing::ClickDlgItem(d, QUANTIZE_POSITION_CHECK);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, QUANTIZE_POSITION_COMBO)));
        vell::testing::ChooseDlgListItem(d, QUANTIZE_POSITION_COMBO, 4);  // sixteenths: 24 ticks
        Ok(d);
    });
    // To the nearest multiple of 24: 12 lies halfway and goes up to 24, 13 goes up and 25 goes
    // down to it. The three events now at 24 keep their order, and durations stay at 10 and 30
    // because only positions were ticked.
    EXPECT_EQ(Track(0),
              (std::vector<std::string>{"0 meta 3 Mixed", "0 90 48 64 10", "24 91 60 64 10",
                                        "24 b1 7 100", "24 90 72 64 30"}));
}

// Ticked kinds are kept and everything else is dropped, notes included. With just the name ticked,
// one event of five remains.
TEST_F(TrackListTest, FilterByEventKeepsTheCheckedKindsAndTheSequencerSpecificBoxStaysClear) {
    Piece({Mixed()});
    OnLine(0, CMD_FILTER_EVENT, DIALOG_FILTER_EVENT, [](HWND d) {
        vell::testing::ClickDlgItem(d, 15);  // Track Name
        // A click on this box must leave it unchecked, so it adds no kind to those kept.
        vell::testing::ClickDlgItem(d, FILTER_EVENT_SEQUENCER_SPECIFIC);
        EXPECT_EQ(IsDlgButtonChecked(d, FILTER_EVENT_SEQUENCER_SPECIFIC), BST_UNCHECKED);
        EXPECT_EQ(vell::testing::ShownText(GetDlgItem(d, ID_OK)), "Filter");
        // Help must leave the dialog open, otherwise the OK that follows would have nothing to
        // press.
        vell::testing::ClickDlgItem(d, FILTER_EVENT_HELP);
        Ok(d);
    });
    EXPECT_EQ(Track(0), std::vector<std::string>{"0 meta 3 Mixed"});
}

// No handler is installed, so the fixture cancels each dialog as it opens.
TEST_F(TrackListTest, CancelledDialogsChangeNothing) {
    Piece({Mixed()});
    // Piece does not clear this flag itself. Cleared here, it can only be set again by one of the
    // commands.
    ThePiece().modified = false;
    const std::vector<std::string> before = Track(0);
    Select(0);
    for (WORD command :
         {CMD_FILTER_CHANNEL, CMD_FILTER_EVENT, CMD_FILTER_PITCH, CMD_SPLIT_CHANNEL,
          CMD_SPLIT_PITCH, CMD_CHANGE_CHANNEL, CMD_QUANTIZE, CMD_TRANSPOSE, CMD_RENAME})
        Command(command);
    // Nine commands and nine dialogs: an unchanged track then means that cancelling worked, not
    // that a command was ignored.
    EXPECT_EQ(dialogsShown.size(), 9u);
    EXPECT_EQ(Track(0), before);
    EXPECT_FALSE(ThePiece().modified);
    EXPECT_EQ(ThePiece().TrackCount(), 1);
}

// Rebuilding leaves no line selected, so the commands arrive with no track to act on and must open
// neither a dialog nor a message box.
TEST_F(TrackListTest, CommandsThatNeedATrackDoNothingWithoutASelection) {
    Piece({Mixed()});
    for (WORD command :
         {CMD_DELETE, CMD_RENAME, CMD_FILTER_EVENT, CMD_CLONE, CMD_TRANSPOSE, CMD_QUANTIZE})
        Command(command);
    EXPECT_TRUE(dialogsShown.empty());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(ThePiece().TrackCount(), 1);
    EXPECT_TRUE(Greyed(CMD_DELETE));
    // One selection is enough to bring the command back, without any change to the piece.
    Select(0);
    EXPECT_FALSE(Greyed(CMD_DELETE));
}

// Clicks beyond a limit are lost rather than stored up. 1 + 120 stops at 100, 100 - 250 stops at
// -100, and 112 steps up from there give 12. Had the surplus been counted, the sum would have been
// 1 + 120 - 250 + 112 = -17.
TEST_F(TrackListTest, TransposeStepsStopAtAHundredEitherWay) {
    Piece({Mixed()});
    OnLine(0, CMD_TRANSPOSE, DIALOG_TRANSPOSE, [](HWND d) {
        EXPECT_EQ(vell::testing::ShownText(GetDlgItem(d, TRANSPOSE_LABEL)), "0 semitones");
        vell::testing::ClickDlgItem(d, TRANSPOSE_UP);
        EXPECT_EQ(vell::testing::ShownText(GetDlgItem(d, TRANSPOSE_LABEL)), "1 semitone");
        for (int i = 0; i < 120; ++i) vell::testing::ClickDlgItem(d, TRANSPOSE_UP);
        EXPECT_EQ(vell::testing::ShownText(GetDlgItem(d, TRANSPOSE_LABEL)), "100 semitones");
        for (int i = 0; i < 250; ++i) vell::testing::ClickDlgItem(d, TRANSPOSE_DOWN);
        EXPECT_EQ(vell::testing::ShownText(GetDlgItem(d, TRANSPOSE_LABEL)), "-100 semitones");
        for (int i = 0; i < 112; ++i) vell::testing::ClickDlgItem(d, TRANSPOSE_UP);
        EXPECT_EQ(vell::testing::ShownText(GetDlgItem(d, TRANSPOSE_LABEL)), "12 semitones");
        Ok(d);
    });
    // Twelve semitones up: 48 becomes 60 and 72 becomes 84, with times, velocities and durations
    // as before.
    EXPECT_EQ(Track(0)[1], "0 90 60 64 10");
    EXPECT_EQ(Track(0)[4], "25 90 84 64 30");
    EXPECT_TRUE(ThePiece().modified);
    EXPECT_TRUE(Greyed(CMD_UNDO)) << "transposing keeps no undo record";
}

TEST_F(TrackListTest, RenameAddsANameAtTheStartAndThenReplacesIt) {
    Piece({TrackOf({Midi_EventCreateNote(5, 0, 60, 64, 10)})});
    // The maker must be set before the roll is opened, as the track list creates its views through
    // it.
    SetTrackViewMaker(TrackViewKind::PianoRoll, MakeView<PianoRollView>);
    TrackView* roll = frame->trackList->OpenPianoRoll(0);
    ASSERT_NE(roll, nullptr);
    // The first round finds no name and adds one at time 0, before the note at 5. The second finds
    // "Lead" and replaces it, so the track still has two events and not three.
    for (const char* name : {"Lead", "Solo"}) {
        OnLine(0, CMD_RENAME, DIALOG_RENAME, [name](HWND d) {
            SetDlgItemText(d, RENAME_EDIT, name);
            Ok(d);
        });
        EXPECT_EQ(Track(0),
                  (std::vector<std::string>{std::string("0 meta 3 ") + name, "5 90 60 64 10"}));
        EXPECT_EQ(Lines()[0], std::string("Track 0:   ") + name);
        // An open view carries the track's line in its caption, so renaming has to reach the view
        // as well as the list.
        EXPECT_EQ(WindowText(roll->handle), std::string("Track 0:   ") + name + " (Piano Roll)");
    }
    OnLine(0, CMD_RENAME, DIALOG_RENAME, [](HWND d) {
        EXPECT_EQ(GetDlgItemString(d, RENAME_EDIT), "Solo") << "the dialog starts with the name";
        vell::testing::ClickDlgItem(d, ID_CANCEL);
    });
}

TEST_F(TrackListTest, TrackInfoShowsNamesCountsLengthAndRange) {
    Piece({Mixed(), TrackOf({Midi_EventCreateTextEvt(META_TEXT, 200, "words")})});
    std::map<int, std::string> shown;
    // Used for both tracks. It reads every id of the range again, so nothing from the first track
    // can linger in the map when the second is checked.
    const auto read = [&shown](HWND d) {
        // Relies on the info ids being consecutive from the name to the lowest note.
        for (int id = TRACK_INFO_NAME; id <= TRACK_INFO_LOWEST; ++id)
            shown[id] = vell::testing::ShownText(GetDlgItem(d, id));
        Ok(d);
    };
    OnLine(0, CMD_TRACK_INFO, DIALOG_TRACK_INFO, read);
    EXPECT_EQ(shown[TRACK_INFO_NAME], "Mixed");
    EXPECT_EQ(shown[TRACK_INFO_INSTRUMENT], "-");
    // The name event is counted along with the three notes and the controller.
    EXPECT_EQ(shown[TRACK_INFO_EVENTS], "5");
    // The length is in beats and reaches to the start of the last event: 25 / 96 = 0.26. With that
    // note's duration of 30 it would be 55 / 96 = 0.57.
    EXPECT_EQ(shown[TRACK_INFO_LENGTH], " 0.26");
    // The number after the letter is the pitch divided by 12: 72 gives C 6 and 48 gives C 4. A
    // track without notes has a dash for both.
    EXPECT_EQ(shown[TRACK_INFO_HIGHEST], "C 6");
    EXPECT_EQ(shown[TRACK_INFO_LOWEST], "C 4");
    OnLine(1, CMD_TRACK_INFO, DIALOG_TRACK_INFO, read);
    EXPECT_EQ(shown[TRACK_INFO_NAME], "Un-named");
    // 200 / 96 = 2.08. A track of text alone still has a length, since it does not depend on
    // notes.
    EXPECT_EQ(shown[TRACK_INFO_LENGTH], " 2.08");
    EXPECT_EQ(shown[TRACK_INFO_HIGHEST], "-");
    EXPECT_EQ(shown[TRACK_INFO_LOWEST], "-");
}

TEST_F(TrackListTest, CloneNewTrackAndMerge) {
    Piece({Mixed(), TrackOf({Midi_EventCreateNote(6, 2, 40, 64, 4)})});
    Select(1);
    // Both the clone and the new track go to the end of the list, whichever line is selected.
    Command(CMD_CLONE);
    Command(CMD_NEW_TRACK);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Track 0:   Mixed", "Track 1:   Un-named",
                                                 "Track 2:   Un-named", "Track 3:   Un-named"}));
    EXPECT_EQ(Track(2), Track(1));
    // A new track is a null list, not a list with an empty event in it; code that walks tracks has
    // to allow for that.
    EXPECT_EQ(ThePiece().tracks[3], nullptr);

    // Merge track 2 into track 0: track 2 goes, track 0 holds both.
    OnLine(2, CMD_MERGE, DIALOG_MERGE, [](HWND d) {
        EXPECT_EQ(vell::testing::ShownText(GetDlgItem(d, MERGE_LABEL)), "Merge Track 2 with");
        // Four tracks less the one being merged, which is not offered as its own partner.
        EXPECT_EQ(SendDlgItemMessage(d, MERGE_COMBO, CB_GETCOUNT, 0, 0), 3);
        Ok(d);  // the first other track, 0
    });
    ASSERT_EQ(ThePiece().TrackCount(), 3);
    // The merge goes by time: the note at 6 lands between those at 0 and 12.
    EXPECT_EQ(Track(0),
              (std::vector<std::string>{"0 meta 3 Mixed", "0 90 48 64 10", "6 92 40 64 4",
                                        "12 91 60 64 10", "13 b1 7 100", "25 90 72 64 30"}));
    // Merging into an empty track takes the other list itself.
    OnLine(1, CMD_MERGE, DIALOG_MERGE, [](HWND d) {
        vell::testing::ChooseDlgListItem(d, MERGE_COMBO, 1);  // track 2, the empty one
        Ok(d);
    });
    ASSERT_EQ(ThePiece().TrackCount(), 2);
    EXPECT_EQ(Track(1), std::vector<std::string>{"6 92 40 64 4"});
    // Cleared so that the check after the cancelled merge sees that command's effect and not the
    // earlier merges'.
    ThePiece().modified = false;
    OnLine(0, CMD_MERGE, DIALOG_MERGE, [](HWND d) { vell::testing::ClickDlgItem(d, ID_CANCEL); });
    EXPECT_TRUE(ThePiece().modified) << "a cancelled merge still marks the piece";
    EXPECT_EQ(ThePiece().TrackCount(), 2);
}

// What is split off goes into a new track at the end, and the rest stays where it was. Each split
// needs its own answer to the warning; No leaves the piece as it is.
TEST_F(TrackListTest, SplitsAskFirstAndAppendWhatTheyTakeOut) {
    Piece({Mixed()});
    Answers({IDNO});
    OnLine(0, CMD_SPLIT_CHANNEL, DIALOG_SPLIT_CHANNEL, Ok);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Splitting a track cannot be undone. Continue?");
    EXPECT_EQ(Boxes()[0].caption, "Warning");
    EXPECT_EQ(ThePiece().TrackCount(), 1);
    Answers({IDYES});
    OnLine(0, CMD_SPLIT_CHANNEL, DIALOG_SPLIT_CHANNEL, [](HWND d) {
        vell::testing::ChooseDlgListItem(d, SPLIT_CHANNEL_COMBO, 1);
        Ok(d);
    });
    ASSERT_EQ(ThePiece().TrackCount(), 2);
    EXPECT_EQ(Track(1), (std::vector<std::string>{"12 91 60 64 10", "13 b1 7 100"}));
    Answers({IDYES});
    OnLine(0, CMD_SPLIT_PITCH, DIALOG_SPLIT_PITCH, [](HWND d) {
        vell::testing::ChooseDlgListItem(d, SPLIT_PITCH_OCTAVE, 4);  // up to C 4 = 48
        Ok(d);
    });
    ASSERT_EQ(ThePiece().TrackCount(), 3);
    // Channel 1 has already gone, so the split at 48 has two notes to choose between. 48 itself is
    // included and moves; the name has no pitch and stays behind.
    EXPECT_EQ(Track(0), (std::vector<std::string>{"0 meta 3 Mixed", "25 90 72 64 30"}));
    EXPECT_EQ(Track(2), std::vector<std::string>{"0 90 48 64 10"});
    Answers({IDYES});
    OnLine(0, CMD_SPLIT_PITCH, DIALOG_SPLIT_PITCH, [](HWND d) {
        vell::testing::ChooseDlgListItem(d, SPLIT_PITCH_OCTAVE, 11);
        vell::testing::ChooseDlgListItem(d, SPLIT_PITCH_NOTE, 9);  // 141: no such pitch
        Ok(d);
    });
    // 11 * 12 + 9 = 141 is above 127, the highest MIDI pitch. The question is answered Yes, yet no
    // track is added.
    EXPECT_EQ(ThePiece().TrackCount(), 3);
}

// A view holds the index of its track, so removing a track has two effects on views: its own view
// closes, and those of later tracks move down by one.
TEST_F(TrackListTest, DeleteAsksAndViewsOfLaterTracksAreRenumbered) {
    Piece({Mixed(), Mixed(), Mixed()});
    SetTrackViewMaker(TrackViewKind::EventList, MakeView<EventListView>);
    for (int line = 0; line < 3; ++line) DoubleClick(line);
    ASSERT_EQ(frame->trackList->views.size(), 3u);
    // The cast holds because the maker set above creates this type for event lists. Views are kept
    // in the order they were opened, so the third is on track 2.
    auto* third = static_cast<EventListView*>(frame->trackList->views[2]);
    EXPECT_EQ(WindowText(third->handle), "Track 2:   Mixed (Event List)");
    Answers({IDCANCEL});
    Select(1);
    Command(CMD_DELETE);
    EXPECT_EQ(ThePiece().TrackCount(), 3);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Delete Track 1? (Deleting a track cannot be undone)");
    EXPECT_EQ(Boxes()[0].flags, static_cast<UINT>(MB_OKCANCEL | MB_ICONQUESTION));
    Answers({IDOK});
    Command(CMD_DELETE);
    ASSERT_EQ(ThePiece().TrackCount(), 2);
    ASSERT_EQ(frame->trackList->views.size(), 2u);
    EXPECT_EQ(frame->trackList->views[0]->trackIndex, 0);
    // The same object as before, now one place earlier: the view is renumbered, not closed and
    // opened anew.
    EXPECT_EQ(frame->trackList->views[1], third);
    EXPECT_EQ(third->trackIndex, 1);
    EXPECT_GE(third->refreshes, 1);
    EXPECT_EQ(WindowText(third->handle), "Track 1:   Mixed (Event List)");
    // The only track gone: the list stays, empty.
    Answers({IDOK, IDOK});
    Select(0);
    Command(CMD_DELETE);
    Select(0);
    Command(CMD_DELETE);
    EXPECT_EQ(ThePiece().TrackCount(), 0);
    EXPECT_NE(frame->trackList, nullptr);
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(frame->trackList->views.empty());
}

TEST_F(TrackListTest, ADoubleClickOpensTheChosenViewsAndArrangesThemWhenBoth) {
    Piece({Mixed()});
    SetTrackViewMaker(TrackViewKind::EventList, MakeView<EventListView>);
    SetTrackViewMaker(TrackViewKind::PianoRoll, MakeView<PianoRollView>);
    app->settings.raisePianoRoll = 1;
    DoubleClick(0);
    ASSERT_EQ(frame->trackList->views.size(), 2u);
    // Asking for a view that is already open returns that one, which gives the test its pointers
    // without adding to the list.
    TrackView* events = frame->trackList->OpenEventList(0);
    TrackView* roll = frame->trackList->OpenPianoRoll(0);
    EXPECT_EQ(frame->trackList->views.size(), 2u) << "found again, not made twice";
    EXPECT_EQ(frame->FindActiveChild(), roll);
    // The frame is shared out at e: the piano roll has the upper two thirds, the event list the
    // rest. The division comes first, so a height of 500 gives 166 * 2 = 332 and not 333; the
    // comparisons are exact and need the same rounding.
    const int w = frame->Width(), h = frame->Height();
    const int t = GetSystemMetrics(SM_CYCAPTION), f = GetSystemMetrics(SM_CYFRAME),
              x = GetSystemMetrics(SM_CXFRAME), e = (h / 3) * 2;
    EXPECT_EQ(roll->y, 0);
    EXPECT_EQ(roll->Width(), w - 2 * x);
    EXPECT_EQ(roll->Height(), e - t - f - 1);
    EXPECT_EQ(events->y, e);
    EXPECT_EQ(events->Height(), h - e - 2 * f - t + 1);
    // The play position reaches the views.
    SendMessage(frame->handle, app->timeIndicationMessage, 0, 1234);
    EXPECT_EQ(static_cast<EventListView*>(events)->times, std::vector<std::int32_t>{1234});
}

// Without a maker the commands must do nothing, and above all must not put a null view into the
// list.
TEST_F(TrackListTest, EventListAndPianoRollOpenNothingWithoutTheirViews) {
    Piece({Mixed()});
    SetTrackViewMaker(TrackViewKind::EventList, nullptr);
    SetTrackViewMaker(TrackViewKind::PianoRoll, nullptr);
    Select(0);
    Command(CMD_EVENT_LIST);
    Command(CMD_PIANO_ROLL);
    EXPECT_TRUE(frame->trackList->views.empty());
}

// A view greys the command that opens its own kind; back in the track list both are offered.
TEST_F(TrackListTest, TheTrackListOffersEventListAndPianoRollAfterAViewWasActive) {
    Piece({Mixed()});
    SetTrackViewMaker(TrackViewKind::PianoRoll, MakeView<PianoRollView>);
    SetTrackViewMaker(TrackViewKind::EventList, MakeView<EventListView>);
    for (const CommandEnableTable table : {PIANO_ROLL_COMMAND_TABLE, EVENT_LIST_COMMAND_TABLE}) {
        Select(0);
        // Opens the view whose command table is tried in this round, so both kinds have been the
        // active one by the end.
        Command(table == PIANO_ROLL_COMMAND_TABLE ? CMD_PIANO_ROLL : CMD_EVENT_LIST);
        frame->UseCommandTable(table);  // as the active view does
        // Going back to a line of the track list is what must restore the frame's own table;
        // without it the command greyed by the view would stay grey.
        Select(0);
        EXPECT_EQ(frame->enableTable, FRAME_COMMAND_TABLE);
        EXPECT_FALSE(Greyed(CMD_PIANO_ROLL));
        EXPECT_FALSE(Greyed(CMD_EVENT_LIST));
    }
}

// Cancel keeps both piece and window. No gives up the changes and closes both.
TEST_F(TrackListTest, ClosingTheTrackListClosesThePieceAfterTheQuestion) {
    Piece({Mixed()});
    ThePiece().modified = true;
    Answers({IDCANCEL});
    SendMessage(frame->trackList->handle, WM_CLOSE, 0, 0);
    // Closing may go on through posted messages, so these are run before the result is looked at.
    vell::testing::RunUntilIdle();
    EXPECT_TRUE(ThePiece().Loaded());
    EXPECT_NE(frame->trackList, nullptr);
    Answers({IDNO});
    SendMessage(frame->trackList->handle, WM_CLOSE, 0, 0);
    vell::testing::RunUntilIdle();
    EXPECT_FALSE(ThePiece().Loaded());
    EXPECT_EQ(frame->trackList, nullptr);
}

TEST_F(TrackListTest, CopyCutAndPasteMoveWholeTracksThroughTheClipboard) {
    Piece({Mixed(), TrackOf({Midi_EventCreateNote(30, 2, 40, 64, 4)})});
    EXPECT_TRUE(Greyed(CMD_PASTE)) << "nothing copied yet";
    Answers({});
    // The command is sent although its menu item is grey, so the handler has to cope with an
    // unsuitable clipboard by itself.
    Command(CMD_PASTE);
    ASSERT_EQ(Boxes().size(), 1u) << "another program's text is no fragment";
    EXPECT_EQ(Boxes()[0].text, "Unsupported Clipboard Format");
    EXPECT_EQ(Boxes()[0].caption, "Error!");
    EXPECT_EQ(ThePiece().TrackCount(), 2);

    Select(0);
    Command(CMD_COPY);
    EXPECT_FALSE(Greyed(CMD_PASTE));
    Command(CMD_PASTE);
    ASSERT_EQ(ThePiece().TrackCount(), 3);
    // The pasted track is added at the end. It equals its source because that one starts at time
    // 0, so making the times relative changes nothing.
    EXPECT_EQ(Track(2), Track(0));

    // Cut takes the track away without asking; its times come back relative to its first.
    vell::testing::ResetMessageBoxes();
    Answers({});
    Select(1);
    Command(CMD_CUT);
    EXPECT_TRUE(Boxes().empty());
    ASSERT_EQ(ThePiece().TrackCount(), 2);
    Command(CMD_PASTE);
    ASSERT_EQ(ThePiece().TrackCount(), 3);
    // The note was at 30 and is the first of its fragment, so it comes back at 30 - 30 = 0.
    EXPECT_EQ(Track(2), std::vector<std::string>{"0 92 40 64 4"});
    EXPECT_TRUE(ThePiece().modified);
}
