// The piano roll: its scales and styles, the picture at known notes, the tools with the
// mouse, the ruler, audition, the play cursor, zoom and scrolling, and its own commands.
#include "sequencer/piano_roll.h"

#include <algorithm>
#include <array>
#include <random>

#include "sequencer/command_tables.h"
#include "sequencer/fragment.h"
#include "sequencer/patch_map.h"
#include "sequencer/patch_set.h"
#include "sequencer/pattern_dialogs.h"
#include "sequencer/piano_roll_geometry.h"
#include "sequencer/track_dialogs.h"
#include "sequencer/track_index.h"
#include "sequencer_fixture.h"

using namespace seq_test;

namespace {

constexpr DWORD kWhite = 0xFFFFFF;
constexpr DWORD kBlack = 0x000000;
constexpr int kKeys = 48;  // the octave bitmap's width: the keyboard strip

// A pixel, or CLR_INVALID outside the picture.
DWORD At(const vell::testing::Picture& p, int x, int y) {
    // CLR_INVALID has bits above the 24 of a colour, so a probe outside the picture cannot match
    // an expected colour by accident.
    return x < 0 || y < 0 || x >= p.width || y >= p.height ? CLR_INVALID : p.At(x, y);
}

// A track of notes (time, pitch, length, velocity) on channel 0, as the sequencer holds it.
struct Note {
    std::int32_t time;
    int pitch;
    std::int32_t length;
    // The default velocity turns up in three forms below: 64 in the event texts, 40 in the
    // hexadecimal device messages, and entry 8 of the colour ramp.
    int velocity = 64;
};
// The notes are chained in the order given, without sorting, so callers list them by rising time.
// An empty vector gives a null list, which is an empty track.
ListNode* NoteTrack(const std::vector<Note>& notes) {
    ListNode* head = nullptr;
    ListNode* tail = nullptr;
    for (const Note& n : notes) {
        ListNode* node = Midi_EventCreateList(
            Midi_EventCreateNote(n.time, 0, static_cast<std::uint8_t>(n.pitch),
                                 static_cast<std::uint8_t>(n.velocity), n.length),
            0);
        tail = tail ? LIST_Nconc(tail, node) : node;
        if (!head) head = node;
    }
    return head;
}

// Tests run in a fixed order: Settings if the style matters, then Open, which starts the program
// and fills `roll`, then the mouse helpers, and last Track or Picture for the result. The helpers
// need `roll`, so none of them works before Open.
class PianoRollTest : public SequencerTest {
protected:
    void SetUp() override {
        SequencerTest::SetUp();
        // A quit an earlier test's Exit left in the queue would end every loop at once.
        MSG stale{};
        while (PeekMessage(&stale, 0, 0, 0, PM_REMOVE)) {
        }
        // Style 0 is the keyboard. A test that wants the staff writes style 1 before it calls
        // Open.
        Settings("PianoRollStyle=0\n");
    }
    void TearDown() override {
        // The clipboard is the process's: later suites expect no fragment on it.
        if (OpenClipboard(0)) {
            EmptyClipboard();
            CloseClipboard();
        }
        SequencerTest::TearDown();
    }
    // The whole file is written anew each time, so lines from an earlier call are gone and do not
    // add up.
    void Settings(const std::string& lines) {
        WriteFile(root + "/home/VELL.INI",
                  "[Seq Defaults]\nInputDevice=0\nOutputDevice=0\n" + lines);
    }
    // A piece of division 96 with these tracks, and the piano roll of track `track`.
    PianoRoll* Open(std::vector<ListNode*> tracks, int track = 0, int division = 96) {
        Start();
        Command(CMD_NEW);
        CurrentPiece& piece = ThePiece();
        // The piece owns its lists, so the tracks that New made are freed before the vector is
        // replaced. From then on the lists handed to Open belong to the piece and the test must
        // not delete them.
        for (ListNode* t : piece.tracks) Midi_TrackDelete(t);
        piece.tracks = std::move(tracks);
        piece.CountTracks();
        piece.header.division = static_cast<std::uint16_t>(division);
        // Cleared so that a later check of the flag sees only the test's own edits.
        piece.modified = false;
        // The track list must know the new tracks before one of them can be selected, and the
        // piano roll opens on the selected one.
        frame->trackList->Rebuild();
        Select(track);
        Command(CMD_PIANO_ROLL);
        roll = dynamic_cast<PianoRoll*>(frame->FindActiveChild());
        // An EXPECT, because the ASSERT macros cannot be used in a function that returns a value.
        EXPECT_NE(roll, nullptr);
        vell::testing::RunUntilIdle();
        return roll;
    }
    HWND Canvas() const { return roll->canvas->handle; }
    vell::testing::Picture Picture() {
        // Pending paint messages must be handled first, or the picture would show the state before
        // the last change.
        vell::testing::RunUntilIdle();
        return vell::testing::ReadWindowPicture(Canvas());
    }
    void Save(const char* name) {
        vell::testing::RunUntilIdle();
        vell::testing::SaveWindowPicture(Canvas(), (std::string("/tmp/pr-shots/") + name).c_str());
    }
    // Button 1 is the left, 2 the right and 3 the middle one. The queue is emptied after each
    // step, so the state can be checked as soon as a helper returns.
    void Press(int x, int y, int button = 1, bool shift = false) {
        vell::testing::InjectMousePress(Canvas(), x, y, button, shift);
        vell::testing::RunUntilIdle();
    }
    // `left` says whether the left button is held during the move: true for a drag, false for a
    // pointer that only hovers.
    void Move(int x, int y, bool left = true) {
        vell::testing::InjectMouseMove(Canvas(), x, y, left);
        vell::testing::RunUntilIdle();
    }
    void Release(int x, int y, int button = 1) {
        vell::testing::InjectMouseRelease(Canvas(), x, y, button);
        vell::testing::RunUntilIdle();
    }
    void Click(int x, int y, int button = 1, bool shift = false) {
        Press(x, y, button, shift);
        Release(x, y, button);
    }
    // Each text reads time, status, pitch, velocity, length. The status is hexadecimal and carries
    // the channel, so "96 93 67 100 24" is a note at 96 on channel 3.
    std::vector<std::string> Track(int i = 0) {
        return Events(ThePiece().tracks[static_cast<std::size_t>(i)]);
    }
    // The screen y of the top of pitch n's bar in the keyboard style at zoom 1:
    // K (11 - octave) - E(key) - 17, below the ruler and scrolled.
    int KeyboardY(int pitch) const {
        // These are the distances from an octave's bottom edge to the top of each key. Middle C is
        // octave 5, key 0: 9 + 56 * 6 - 6 - 17 = 322, less the scroll offset. The formula has no
        // zoom in it; at other zooms use the canvas's Scale.
        static const int upper[12] = {6, 10, 14, 18, 24, 30, 34, 38, 42, 46, 50, 56};
        return 9 + 56 * (11 - pitch / 12) - upper[pitch % 12] - 17 - roll->canvas->verticalOffset;
    }
    // The messages the capture device was sent, without their times.
    std::vector<std::string> Sent() {
        std::vector<std::string> messages;
        std::ifstream in(root + "/capture.txt");
        for (std::string line; std::getline(in, line);)
            if (const auto space = line.find(' '); space != std::string::npos)
                messages.push_back(line.substr(space + 1));
        return messages;
    }

    PianoRoll* roll = nullptr;
};

}  // namespace

// ---- scales -------------------------------------------------------------------------

TEST(PianoRollScales, TicksAndPointersFollowTheZoomAndTheFirstBar) {
    struct Case {
        // A quarter note is 48 r pixels wide, with r = 1, 1.5, 2 and 2.5 for zoom 1 to 4. So x =
        // 48 + (tick - first bar's tick) * 48 r / division; at division 480, zoom 3, tick 2160
        // with bar 1 first gives 48 + 240 * 96 / 480 = 96.
        int division, zoom, firstBar;
        std::int64_t tick;
        int x;
    } cases[] = {
        {96, 1, 0, 96, 48 + 48},           // a quarter note is 48 pixels at zoom 1
        {96, 4, 0, 96, 48 + 120},          // and 120 at zoom 4
        {96, 2, 0, 384, 48 + 288},         // a bar is 192 r
        {480, 1, 2, 3840, 48},             // the first shown bar starts at the strip's edge
        {480, 3, 1, 1920 + 240, 48 + 48},  // r = 2: 240 ticks are 48 pixels
    };
    for (const Case& c : cases) {
        RollScale scale;
        scale.division = c.division;
        scale.zoom = c.zoom;
        scale.firstBar = c.firstBar;
        scale.keyboardWidth = kKeys;
        EXPECT_EQ(scale.TickX(c.tick, kKeys), c.x) << c.division << " " << c.zoom << " " << c.tick;
        // The way back is checked too. The ticks in the table fall on whole pixels, so no rounding
        // blurs the round trip.
        EXPECT_EQ(scale.PointerTick(c.x), c.tick) << c.division << " " << c.zoom << " " << c.x;
    }
    RollScale scale;
    scale.keyboardWidth = kKeys;
    scale.firstBar = 3;
    EXPECT_EQ(scale.PointerTick(10), 3 * 384) << "left of the strip's edge: the view's start";
    // The visible end: floor(width / 192 r) + 1 bars on from T0.
    EXPECT_EQ(scale.VisibleEnd(700), 3 * 384 + 4 * 384);
    // 700 pixels hold three full bars of 192 and part of a fourth; the visible end counts that
    // part, this figure does not.
    EXPECT_EQ(scale.WholeBarsVisible(700), 3);
    // No whole bar fits into 100 pixels, yet the answer is 1, so a view that pages on by this
    // number still moves.
    EXPECT_EQ(scale.WholeBarsVisible(100), 1);
}

TEST(PianoRollScales, SnappingIsDownToTheGridAndNoneKeepsTheTime) {
    struct Case {
        // The grid is `snap` quarter notes, that is snap * division ticks: 0.375 at 480 is 180, so
        // 600 goes down to 540. On the 12.5 grid the answer loses its fraction, and 13 becomes 12.
        std::int64_t tick;
        double snap;
        int division;
        std::int32_t snapped;
    } cases[] = {
        {100, 0.25, 96, 96},
        {95, 0.25, 96, 72},
        {96, 1.0, 96, 96},
        {191, 1.0, 96, 96},
        {77, 0.0, 96, 77},
        {13, 0.125, 100, 12},  // a 12.5-tick grid
        {26, 0.125, 100, 25},
        {600, 0.375, 480, 540},
        {0, 4.0, 480, 0},
        // Long tracks pass 2^31 / 1000 ticks; the thousandths must not wrap.
        {3'000'001, 1.0, 480, 3'000'000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SnapTick(c.tick, c.snap, c.division), c.snapped)
            << c.tick << " " << c.snap << " " << c.division;
}

TEST(PianoRollScales, EachStylePlacesPitchesWhereTheScaleSays) {
    struct Case {
        // The values are content coordinates, before zoom, ruler and scrolling. A named row is 12
        // high, so pitch n lies at 1525 - 12 n: 805 for 60. The keyboard gives 56 to an octave,
        // and the staff gives a sharp the place of the note below it.
        int pitch, staff, keyboard, named;
    } cases[] = {
        {60, 168, 313, 805},  // middle C, below the treble staff
        {64, 159, 295, 757},  // E on the treble staff's bottom line (its bar is centred on 162)
        {62, 164, 305, 781},  // D
        {61, 168, 309, 793},  // C# shares C's staff step
        {0, 326, 593, 1525}, {127, -7, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StaffPitchY(c.pitch), c.staff) << c.pitch;
        EXPECT_EQ(KeyboardPitchY(c.pitch), c.keyboard) << c.pitch;
        EXPECT_EQ(NamedPitchY(c.pitch), c.named) << c.pitch;
    }
    EXPECT_EQ(ContentHeight(RollStyle::Staff), 315);
    EXPECT_EQ(ContentHeight(RollStyle::Keyboard), 600);
    // 128 rows of 12 pixels.
    EXPECT_EQ(ContentHeight(RollStyle::Named), 1536);
}

TEST(PianoRollScales, APointerOnANotesBarMeansItsPitchAtEveryZoomAndOffset) {
    for (int zoom = 1; zoom <= 4; ++zoom)
        for (int offset : {0, 37, 200}) {
            RollScale scale;
            scale.zoom = zoom;
            scale.verticalOffset = offset;
            for (int pitch = 0; pitch < 128; ++pitch) {
                // Two pixels down is inside the keyboard style's bar, and five is the middle of
                // the ten-pixel bar of a named row. Each of the 128 pitches has to come back from
                // its own place.
                const int keyboard = scale.ScreenY(KeyboardPitchY(pitch) + 2);
                const int named = scale.ScreenY(NamedPitchY(pitch) + 5);
                EXPECT_EQ(KeyboardPointerPitch(scale, keyboard), pitch) << zoom << " " << offset;
                EXPECT_EQ(NamedPointerPitch(scale, named), pitch) << zoom << " " << offset;
            }
        }
    RollScale scale;
    EXPECT_EQ(KeyboardPointerPitch(scale, -200), 127) << "above octave 10";
    EXPECT_EQ(KeyboardPointerPitch(scale, 2000), 0) << "below octave 0";
    EXPECT_EQ(NamedPointerPitch(scale, 5000), 0) << "outside 0-127";
    // The two styles treat the outside differently: the keyboard answers the nearest end, 127
    // above and 0 below, while named rows answer 0 on both sides.
    EXPECT_EQ(NamedPointerPitch(scale, -100), 0);
}

TEST(PianoRollScales, VelocitiesAndRampEntriesStayInRange) {
    // The velocity is twice the distance from the canvas's bottom edge, held to 0 to 127: y 290 of
    // 300 gives 20, and y 236 gives 128 and so 127.
    EXPECT_EQ(StripVelocity(300, 290), 20);
    EXPECT_EQ(StripVelocity(300, 236), 127) << "the top of the strip is 128, held to 127";
    EXPECT_EQ(StripVelocity(300, 320), 0) << "below the canvas";
    EXPECT_EQ(StripVelocity(300, 300), 0);
    EXPECT_EQ(RampIndex(0), 0);
    EXPECT_EQ(RampIndex(127), 15);
    EXPECT_EQ(RampIndex(200), 15);
    // The ramp has 16 entries of 8 velocities each, so 64 / 8 is entry 8. Values past 127 stop at
    // entry 15 and do not index beyond the array.
    EXPECT_EQ(RampIndex(64), 8);
}

// ---- the index ------------------------------------------------------------------------

TEST(TrackIndexTest, FindsWhatAWalkFromTheHeadFindsAndFollowsInsertsAndRemovals) {
    // The fixed seed gives the same track and the same edits in each run, so a failure can be
    // repeated.
    std::mt19937 random(7);
    std::vector<Note> notes;
    std::int32_t time = 0;
    for (int i = 0; i < 3000; ++i) {
        time += static_cast<std::int32_t>(random() % 20);
        // Now and then a long note that sounds over many later ones.
        const std::int32_t length = random() % 50 == 0 ? 5000 : 1 + random() % 40;
        // The step in time can be 0, so the track also holds events that share a time, while the
        // times never go down.
        notes.push_back({time, static_cast<int>(random() % 128), length});
    }
    ListNode* track = NoteTrack(notes);
    TrackIndex index;
    index.Build(track);
    const auto walk = [&](std::int64_t from, std::int64_t to) {
        std::vector<ListNode*> found;
        for (ListNode* n = track; n; n = n->next) {
            const MidiEvent* e = TrackIndex::EventOf(n);
            // This is the reference the index must match: a note counts if it starts before `to`
            // and ends at or after `from`. A long note that began far ahead of the range counts
            // too, so looking only at starts inside the range is not enough.
            if (e->time < to && e->time + static_cast<std::int64_t>(e->duration) >= from)
                found.push_back(n);
        }
        return found;
    };
    const auto indexed = [&](std::int64_t from, std::int64_t to) {
        std::vector<ListNode*> found;
        index.ForEachNote(from, to, [&](std::size_t i) { found.push_back(index.At(i)); });
        return found;
    };
    for (int round = 0; round < 200; ++round) {
        // The range may begin up to 99 ticks past the last start, so queries that find little or
        // nothing are tried as well.
        const std::int64_t from = random() % (time + 100);
        const std::int64_t to = from + random() % 400;
        ASSERT_EQ(indexed(from, to), walk(from, to)) << from << " " << to;
        // An insert or a removal, done to the list and told to the index.
        const std::size_t at = index.LowerBound(from);
        if (round % 2 == 0 && at < index.Size()) {
            // The new note takes the time of the event it goes in front of, which keeps the list
            // in order. Its length of 3000 reaches over many later events, so an index that kept
            // its old idea of note ends would miss it in a later round.
            ListNode* node =
                Midi_EventCreateList(Midi_EventCreateNote(index.TimeAt(at), 0, 60, 64, 3000), 0);
            LIST_Insert(node, index.At(at));
            // An insert in front of the first event changes the head, and both the test and the
            // index have to follow.
            if (at == 0) track = node;
            index.Inserted(at, node);
        } else if (at < index.Size() && index.Size() > 1) {
            ListNode* node = index.At(at);
            // The next node is read before LIST_Remove unlinks this one. The condition above
            // leaves at least one event, so the head does not become null.
            if (node == track) track = node->next;
            LIST_Remove(node);
            index.Removed(at);
        }
        ASSERT_EQ(index.Head(), track);
    }
    const std::size_t first = index.FirstSoundingAt(2000, [](std::size_t) { return true; });
    ASSERT_NE(first, TrackIndex::npos);
    for (ListNode* n = track; n != index.At(first); n = n->next) {
        const MidiEvent* e = TrackIndex::EventOf(n);
        // Here a note no longer sounds at the tick where it ends, unlike the range query above,
        // which counts a note ending exactly at `from`.
        EXPECT_FALSE(e->time <= 2000 && e->time + e->duration > 2000) << "an earlier one sounds";
    }
    Midi_TrackDelete(track);
}

// ---- the window and its picture -------------------------------------------------------

TEST_F(PianoRollTest, TheViewIsAPianoRollChildLaidOutAroundItsCanvas) {
    Open({NoteTrack({{0, 60, 96}})});
    ASSERT_NE(roll, nullptr);
    EXPECT_STREQ(roll->ClassName(), "PIANOROLL");
    EXPECT_EQ(WindowText(roll->handle), "Track 0:   Un-named (Piano Roll)");
    // The frame takes its enable table from the active child, so the menu now follows the piano
    // roll's rules.
    EXPECT_EQ(frame->enableTable, PIANO_ROLL_COMMAND_TABLE) << "its table greys the menu";
    roll->Move(0, 0, 600, 420);
    vell::testing::RunUntilIdle();
    const int s = GetSystemMetrics(SM_CXVSCROLL);
    const int w = roll->Width(), h = roll->Height();
    EXPECT_EQ(roll->canvas->width, w - s);
    // From the bottom up come the toolbar with 29 pixels, the bar scroll and the canvas; the pitch
    // scroll stands at the right. Both scroll bars begin one pixel past the canvas's edge, hence
    // 28 in their terms and 29 here.
    EXPECT_EQ(roll->canvas->height, h - s - 29);
    EXPECT_EQ(roll->pitchScroll.x, w - s + 1);
    EXPECT_EQ(roll->pitchScroll.height, h - s - 28);
    EXPECT_EQ(roll->barScroll.y, h - s - 28);
    EXPECT_EQ(roll->barScroll.width, w);
    EXPECT_EQ(roll->toolbar->y, h - 29);
    EXPECT_EQ(roll->canvas->keyboardWidth, kKeys);
}

TEST_F(PianoRollTest, NotesAreDrawnAtTheirTimeAndPitchWithRampColoursAndStems) {
    // Division 96: a quarter note is 48 pixels at zoom 1, 120 at zoom 4.
    Open({NoteTrack({{96, 60, 96, 64}, {192, 64, 48, 200}, {288, 62, 48, 0}})});
    auto picture = Picture();
    Save("notes.png");
    const int h = roll->canvas->height;
    const int y60 = KeyboardY(60);
    const std::array<COLORREF, 16>& ramp = app->colourRamp;
    EXPECT_EQ(At(picture, kKeys + 48, y60), kBlack) << "the bar's outline";
    EXPECT_EQ(At(picture, kKeys + 50, y60 + 2), (ramp[8])) << "velocity 64: entry 8";
    EXPECT_EQ(At(picture, kKeys + 46, y60 + 2), kWhite) << "nothing before the note";
    // The bar covers pixels 48 to 95 and its last column is outline, so 95 is black and 97 is
    // white again.
    EXPECT_EQ(At(picture, kKeys + 48 + 47, y60 + 2), kBlack) << "96 ticks are 48 pixels";
    EXPECT_EQ(At(picture, kKeys + 48 + 49, y60 + 2), kWhite);
    // Velocity 200 (bad data) takes the ramp's last colour, and its stem stays in the strip.
    const int y64 = KeyboardY(64);
    EXPECT_EQ(At(picture, kKeys + 98, y64 + 2), (ramp[15]));
    // Tick 288 is 144 pixels from the strip. Velocity 0 takes the first ramp colour and is still
    // drawn as a note.
    EXPECT_EQ(At(picture, kKeys + 146, KeyboardY(62) + 2), (ramp[0]));
    // Stems: 4 pixels wide from (height - velocity / 2) to the bottom.
    EXPECT_EQ(At(picture, kKeys + 48, h - 32), kBlack);
    // Velocity 64 makes a stem 32 pixels high, from h - 32 down, with the outline at its first
    // column. The pixel at h - 33 and the fifth column are white.
    EXPECT_EQ(At(picture, kKeys + 49, h - 20), (ramp[8]));
    EXPECT_EQ(At(picture, kKeys + 52, h - 20), kWhite);
    EXPECT_EQ(At(picture, kKeys + 48, h - 33), kWhite);
    // Half of 200 would be 100 pixels, but the strip is only 64 high, so the stem must stop at its
    // top.
    EXPECT_EQ(At(picture, kKeys + 97, roll->canvas->NoteBottom() - 1), kWhite)
        << "velocity 200 does not reach into the note area";
    // At zoom 4 (r = 2.5) the quarter note at 96 is 120 pixels right of the strip.
    Command(CMD_ZOOM_IN);
    Command(CMD_ZOOM_IN);
    Command(CMD_ZOOM_IN);
    Command(CMD_ZOOM_IN);
    // The fourth command found the zoom at its limit and changed nothing.
    EXPECT_EQ(roll->canvas->zoom, 4);
    picture = Picture();
    // Each zoom step also moves the vertical offset, so the scale is read after the last one.
    // KeyboardY holds for zoom 1 only.
    const RollScale scale = roll->canvas->Scale();
    const int y = scale.ScreenY(KeyboardPitchY(60));
    EXPECT_EQ(At(picture, kKeys + 120, y + 3), kBlack);
    EXPECT_EQ(At(picture, kKeys + 122, y + 3), (ramp[8]));
    EXPECT_EQ(At(picture, kKeys + 118, y + 3), kWhite);
}

TEST_F(PianoRollTest, TheStaffStyleDrawsTwoStavesClefsAndGreyNotes) {
    Settings("PianoRollStyle=1\n");
    Open({NoteTrack({{0, 60, 96}, {96, 61, 96}, {192, 64, 96}})});
    EXPECT_EQ(roll->Style(), RollStyle::Staff);
    const auto picture = Picture();
    Save("staff.png");
    const RollScale scale = roll->canvas->Scale();
    const int x = 300;  // clear of clefs and notes
    // The values are the top lines of the treble and the bass staff, in content coordinates. Their
    // lines are 9 apart, so the staves span 126 to 162 and 180 to 216.
    for (int top : {126, 180})
        for (int line = 0; line < 5; ++line)
            EXPECT_EQ(At(picture, x, scale.ScreenY(top + 9 * line)), kBlack) << top << " " << line;
    EXPECT_EQ(At(picture, x, scale.ScreenY(130)), kWhite);
    // The first bar shows the clefs: the time origin moves right by 24.
    const int y60 = scale.ScreenY(168), y61 = scale.ScreenY(168), y64 = scale.ScreenY(159);
    // There is no keyboard strip in this style, so time 0 is at x 24, right after the clefs, and
    // tick 96 is at 24 + 48.
    EXPECT_EQ(At(picture, 24, y60), kBlack);
    EXPECT_EQ(At(picture, 26, y60 + 2), RGB(128, 128, 128)) << "C: grey";
    // C and C# share one staff step and so the same y. The lighter grey is what tells them apart.
    EXPECT_EQ(At(picture, 24 + 48 + 2, y61 + 2), RGB(192, 192, 192)) << "C#: light grey";
    EXPECT_EQ(At(picture, 24 + 96 + 2, y64 + 2), RGB(128, 128, 128));
    int clef = 0;
    for (int y = scale.ScreenY(126); y < scale.ScreenY(162); ++y)
        for (int x = 0; x < 24; ++x) clef += At(picture, x, y) == kBlack;
    EXPECT_GT(clef, 60) << "the treble clef";
    // The first bar ends at tick 384, which is x 24 + 192. Content y 140 lies inside the treble
    // staff, and 170 lies in the gap between 162 and 180.
    EXPECT_EQ(At(picture, 24 + 192, scale.ScreenY(140)), kBlack) << "a bar line joins the lines";
    EXPECT_EQ(At(picture, 24 + 192, scale.ScreenY(170)), kWhite) << "but not the staves";
}

TEST_F(PianoRollTest, APercussionMapNamesTheRowsAndUnnamedKeysShowTheirNumbers) {
    // A drum track on channel 10 whose set names only key 36.
    ListNode* drums = Midi_EventCreateList(Midi_EventCreateNote(0, 9, 38, 100, 48), 0);
    LIST_Nconc(drums, Midi_EventCreateList(Midi_EventCreateNote(48, 9, 36, 100, 48), 0));
    Open({drums});
    ASSERT_EQ(roll->channel, 9) << "taken from the track";
    // With no set assigned to the channel the named rows have nothing to show, and the view falls
    // back to the style in the settings.
    ThePatchMap().Assign(9, nullptr);
    roll->Refresh();
    EXPECT_EQ(roll->Style(), RollStyle::Keyboard) << "a channel without a key map";
    auto set = CreatePatchSet();
    set->name = "Kit";
    set->isPercussion = 1;
    SetName(*set, 36, "Kick");
    // The collection takes the set over, so from here on it is used only through what Append
    // returns. Refresh must follow, since the view chooses its style there.
    ThePatchMap().Assign(9, frame->patchSets.Append(std::move(set)));
    roll->Refresh();
    EXPECT_EQ(roll->Style(), RollStyle::Named);
    auto picture = Picture();
    Save("named.png");
    EXPECT_EQ(roll->canvas->keyboardWidth, 64);
    const RollScale scale = roll->canvas->Scale();
    // Rows of 12 pixels, pitch 127 at the top; the bar of pitch n at 1525 - 12 n, 10 high.
    for (int pitch : {36, 38}) {
        // Pitch 36 starts at tick 48, which is 24 pixels on, and pitch 38 at 0. Velocity 100 gives
        // ramp entry 100 / 8 = 12.
        const int y = scale.ScreenY(1525 - 12 * pitch);
        EXPECT_EQ(At(picture, 64 + (pitch == 36 ? 24 : 0), y), kBlack) << pitch;
        EXPECT_EQ(At(picture, 64 + (pitch == 36 ? 24 : 0) + 2, y + 5), app->colourRamp[12]);
        // The row's name (or number) is written in the strip.
        int ink = 0;
        // Any ink will do: the test wants a name or number to be there and does not depend on the
        // font. The rows dy 1 to 10 stay clear of the row's edges.
        for (int x = 0; x < 60; ++x)
            for (int dy = 1; dy < 11; ++dy)
                if (At(picture, x, scale.ScreenY(12 * (127 - pitch)) + dy) != kWhite) ++ink;
        EXPECT_GT(ink, 4) << pitch;
    }
    // The pointer's information names the key, or gives the time alone.
    Move(200, scale.ScreenY(1525 - 12 * 36) + 5, false);
    // The strip is 64 wide here, so x 200 is 136 pixels or 272 ticks on, and 272 / 96 is 2.833
    // quarter notes.
    EXPECT_EQ(roll->toolbar->pointerText, "2.833 Kick");
    Move(200, scale.ScreenY(1525 - 12 * 38) + 5, false);
    EXPECT_EQ(roll->toolbar->pointerText, "2.833");
    // Key 38 has no name, so the text above gave only the time, but its row is still highlighted.
    EXPECT_EQ(roll->canvas->highlight, 38);
    picture = Picture();
    EXPECT_EQ(At(picture, 62, scale.ScreenY(12 * (127 - 38)) + 2), RGB(192, 192, 192))
        << "the pointer's row is marked";
    // A channel whose set names no keys goes back to the keyboard.
    roll->SetChannel(0);
    EXPECT_EQ(roll->Style(), RollStyle::Keyboard);
    // The marked row belonged to the style just left, so the highlight is cleared with it.
    EXPECT_EQ(roll->canvas->highlight, -1);
}

// ---- the tools --------------------------------------------------------------------------

TEST_F(PianoRollTest, TheDrawToolMakesNotesSnappedAndOfTheChosenLength) {
    struct Case {
        int grid;  // the Pos and Len combo item: 0 None, 2 "0.250"
        // At zoom 1 and division 96 a pixel is two ticks, and grid item 2 is a quarter of 96, 24
        // ticks. The length is measured from the snapped start, not from the press: 260 - 192 = 68
        // and not 60, which goes down to 48.
        int pressX, releaseX;
        const char* note;
    } cases[] = {
        // Press at tick 200 snaps to 192; a release in place gives the default length.
        {2, kKeys + 100, kKeys + 100, "192 90 60 64 24"},
        // Shorter than the default: still the default.
        {2, kKeys + 100, kKeys + 105, "192 90 60 64 24"},
        // Longer: the distance snapped down to whole lengths (68 ticks: 48).
        {2, kKeys + 100, kKeys + 130, "192 90 60 64 48"},
        // Neither grid: the times as the pointer gives them.
        {0, kKeys + 101, kKeys + 121, "202 90 60 64 40"},
    };
    for (const Case& c : cases) {
        // One note before and one after the drawn time show that the new one is linked in by time
        // and not appended.
        Open({NoteTrack({{0, 72, 10}, {500, 72, 10}})});
        SendMessage(roll->handle, WM_COMMAND, CMD_TOOL_DRAW, 0);
        vell::testing::ChooseDlgListItem(roll->toolbar->handle, ROLL_SNAP_COMBO, c.grid);
        vell::testing::ChooseDlgListItem(roll->toolbar->handle, ROLL_LENGTH_COMBO, c.grid);
        const int y = KeyboardY(60) + 2;
        Press(c.pressX, y);
        // Between press and release the note exists as pending state of the canvas; the track is
        // compared only after the release.
        EXPECT_TRUE(roll->canvas->pending);
        Move(c.releaseX, y);
        Release(c.releaseX, y);
        EXPECT_EQ(Track(), (std::vector<std::string>{"0 90 72 64 10", c.note, "500 90 72 64 10"}))
            << c.pressX << " " << c.releaseX;
        EXPECT_FALSE(roll->canvas->pending);
        EXPECT_TRUE(ThePiece().modified);
        // Open starts the program anew for each case, so this one is closed first and its messages
        // handled before the object goes. The piece outlives the program, which is why it is reset
        // separately and last.
        app->ShutDown();
        vell::testing::RunUntilIdle();
        app.reset();
        ThePiece().Reset();
    }
}

TEST_F(PianoRollTest, ADrawnNoteIsShownWhereItWasDrawnAndTheChannelAndVelocityAreTheViews) {
    // A null list is a track without events, so the first drawn note has to become the head of the
    // list.
    Open({nullptr});
    Click(kKeys + 10, 100);  // a selection, which the edit keeps
    ASSERT_FALSE(Disabled(COND_NO_SELECTION));
    SendMessage(roll->handle, WM_COMMAND, CMD_TOOL_DRAW, 0);
    vell::testing::ChooseDlgListItem(roll->toolbar->handle, ROLL_CHANNEL_COMBO, 3);
    vell::testing::ChooseDlgListItem(roll->toolbar->handle, ROLL_VELOCITY_COMBO, 100);
    Click(kKeys + 48, KeyboardY(67) + 2);
    EXPECT_EQ(Track(), std::vector<std::string>{"96 93 67 100 24"}) << "into an empty track";
    EXPECT_FALSE(Disabled(COND_NO_SELECTION)) << "the Edit commands stay enabled";
    const auto picture = Picture();
    EXPECT_EQ(At(picture, kKeys + 48, KeyboardY(67)), kBlack);
    EXPECT_EQ(At(picture, kKeys + 50, KeyboardY(67) + 2), app->colourRamp[12]);
}

TEST_F(PianoRollTest, ErasingRemovesTheEarlierOfTwoOverlappingNotesOnly) {
    Open({NoteTrack({{0, 60, 200}, {96, 60, 200}, {96, 62, 200}})});
    SendMessage(roll->handle, WM_COMMAND, CMD_TOOL_ERASE, 0);
    // The first note of pitch 60 sounds from 0 to 200 and the second from 96 to 296. One click
    // takes the earlier, and a second click at the same place takes the other.
    const int x = kKeys + 75;  // tick 150: both notes of pitch 60 sound
    Click(x, KeyboardY(60) + 2);
    EXPECT_EQ(Track(), (std::vector<std::string>{"96 90 60 64 200", "96 90 62 64 200"}));
    Click(x, KeyboardY(60) + 2);
    EXPECT_EQ(Track(), std::vector<std::string>{"96 90 62 64 200"});
    Click(x, KeyboardY(60) + 2);
    EXPECT_EQ(Track(), std::vector<std::string>{"96 90 62 64 200"}) << "nothing left to erase";
    // The draw tool's right button erases too, and a drag erases what it passes.
    SendMessage(roll->handle, WM_COMMAND, CMD_TOOL_DRAW, 0);
    // The right button erases while the draw tool stays selected.
    Press(x, KeyboardY(62) + 2, 2);
    Release(x, KeyboardY(62) + 2, 2);
    // When the last event goes, the track becomes a null pointer, the same form an empty track has
    // elsewhere.
    EXPECT_EQ(ThePiece().tracks[0], nullptr);
    EXPECT_TRUE(ThePiece().modified);
}

TEST_F(PianoRollTest, TheVelocityStripSetsAndRemovesNotesNearThePointerWithinRange) {
    // Division 96: within 4 ticks of the pointer.
    Open({NoteTrack({{96, 60, 10}, {100, 62, 10}, {102, 64, 10}, {200, 65, 10}})});
    SendMessage(roll->handle, WM_COMMAND, CMD_TOOL_DRAW, 0);
    const int h = roll->canvas->height;
    // The notes at 96 and 100 are two ticks away and change. The one at 102 is exactly four away
    // and does not, so that limit is exclusive.
    const int x = kKeys + 49;  // tick 98
    Press(x, h - 10);
    EXPECT_EQ(Track(), (std::vector<std::string>{"96 90 60 20 10", "100 90 62 20 10",
                                                 "102 90 64 64 10", "200 90 65 64 10"}));
    // Dragged below the canvas: velocity 0, never below.
    Move(x, h + 40);
    Release(x, h + 40);
    // Velocity 0 leaves the note in the track; only the right button takes it out.
    EXPECT_EQ(Track()[0], "96 90 60 0 10");
    Press(x, roll->canvas->NoteBottom());
    Release(x, roll->canvas->NoteBottom());
    EXPECT_EQ(Track()[0], "96 90 60 127 10") << "the strip's top is 128, held to 127";
    // The right button removes them.
    Press(x, h - 10, 2);
    Release(x, h - 10, 2);
    EXPECT_EQ(Track(), (std::vector<std::string>{"102 90 64 64 10", "200 90 65 64 10"}));
}

TEST_F(PianoRollTest, TheKeyboardStripAuditionsThePitchUnderThePointer) {
    Open({NoteTrack({{0, 60, 96}})});
    Press(10, KeyboardY(60) + 2);
    Move(10, KeyboardY(62) + 2);
    Move(10, KeyboardY(62) + 3);  // the same pitch: nothing new
    Release(10, KeyboardY(62) + 2);
    // 3C and 3E are pitches 60 and 62, and 40 is velocity 64. A change of pitch ends the old note
    // before the new one starts, and the release ends the last, so no note is left sounding.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"90 3C 40", "80 3C 40", "90 3E 40", "80 3E 40"}));
    EXPECT_EQ(Track(), std::vector<std::string>{"0 90 60 64 96"}) << "the track is unchanged";
}

TEST_F(PianoRollTest, TheRulerSetsThePlayExtentsAtSnappedTimes) {
    // Inside this test the name hides the fixture's Click, which is why the call below is
    // qualified with the class.
    struct Click {
        int button, x;
        std::int32_t start, stop;
    };
    Open({NoteTrack({{0, 60, 96}})});
    // The rows build on one another, and a stop of -1 means no end. In the third row tick 40 snaps
    // to 24, before the start of 192, so 24 and 192 result. In the fourth 800 snaps to 792, past
    // the end, and the old end 192 becomes the start.
    const Click clicks[] = {
        {1, kKeys + 100, 192, -1},  // tick 200 snaps to 192
        {2, kKeys + 300, 192, 600},
        {2, kKeys + 20, 24, 192},    // before the start: the old start becomes the end
        {1, kKeys + 400, 192, 792},  // after the end: the whole extent moves forward
        {1, kKeys + 50, 96, 792},
    };
    for (const Click& c : clicks) {
        PianoRollTest::Click(c.x, 3, c.button);
        EXPECT_EQ(frame->playStart, c.start) << c.button << " " << c.x;
        EXPECT_EQ(frame->playStop, c.stop) << c.button << " " << c.x;
    }
    // The markers: 20109 ends at the start, 20110 begins at the end.
    const auto picture = Picture();
    // The start marker's last column is just left of tick 96 at pixel 48, and the end marker's
    // first column is at 792 / 2 = 396. The pixels beyond them are still plain ruler.
    EXPECT_EQ(At(picture, kKeys + 47, 4), kBlack);
    EXPECT_EQ(At(picture, kKeys + 49, 1), kWhite);
    EXPECT_EQ(At(picture, kKeys + 396, 4), kBlack);
    EXPECT_EQ(At(picture, kKeys + 395, 1), kWhite);
}

TEST_F(PianoRollTest, TheMiddleButtonStepsThroughTheTools) {
    Open({NoteTrack({{0, 60, 96}})});
    // The view opens with the select tool, so the first step leads to draw and the third comes
    // back.
    const int expected[] = {ROLL_TOOL_DRAW, ROLL_TOOL_ERASE, ROLL_TOOL_SELECT, ROLL_TOOL_DRAW};
    for (int tool : expected) {
        Click(300, 100, 3);
        EXPECT_EQ(roll->tool, tool);
        // The tool numbers are also the indexes of the buttons, and exactly the current one is
        // pressed.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(roll->toolbar->tools[i]->pressed, i == tool ? 1 : 0);
    }
}

// ---- the time selection -----------------------------------------------------------------

TEST_F(PianoRollTest, ADragMarksASnappedTimeSelectionShownInvertedOverTheWholeHeight) {
    Open({NoteTrack({{0, 60, 48}, {96, 62, 48}, {192, 64, 48}, {288, 65, 48}})});
    EXPECT_TRUE(Disabled(COND_NO_SELECTION));
    const auto before = Picture();
    Press(kKeys + 50, 100);  // tick 100: 96
    Move(kKeys + 150, 100);  // tick 300: 288
    EXPECT_TRUE(roll->canvas->selecting);
    Release(kKeys + 150, 100);
    EXPECT_EQ(roll->canvas->selectionStart, 96);
    EXPECT_EQ(roll->canvas->selectionEnd, 288);
    EXPECT_FALSE(Disabled(COND_NO_SELECTION)) << "the Edit commands are enabled";
    const auto picture = Picture();
    // The pattern inverts every other pixel, from the top to the bottom of the canvas.
    for (int y : {2, 100, roll->canvas->height - 2}) {
        const int x = kKeys + 100;
        // Neighbouring pixels must differ inside the selection, and at least one of the two must
        // differ from the picture taken before. Checking a single pixel could hit one that the
        // pattern leaves alone.
        EXPECT_NE(At(picture, x, y), At(picture, x + 1, y)) << y;
        EXPECT_TRUE(At(picture, x, y) != At(before, x, y) ||
                    At(picture, x + 1, y) != At(before, x + 1, y));
    }
    EXPECT_EQ(At(picture, kKeys + 47, 100), At(before, kKeys + 47, 100)) << "left of it";
    // The end at 288 is pixel 144, which no longer belongs to the selection.
    EXPECT_EQ(At(picture, kKeys + 145, 100), At(before, kKeys + 145, 100)) << "right of it";
    roll->ReadSelection();
    ASSERT_NE(roll->selFirst, nullptr);
    EXPECT_EQ(TrackIndex::EventOf(roll->selFirst)->time, 96);
    // ReadSelection turns the times into the first and last event inside them. The range is 96 up
    // to but not including 288, so the note at 288 is out and the one at 192 is last.
    EXPECT_EQ(TrackIndex::EventOf(roll->selLast)->time, 192) << "events before the end only";
    // Shift moves the nearer end: the end past the middle, the start before it.
    Click(kKeys + 200, 100, 1, true);
    EXPECT_EQ(roll->canvas->selectionStart, 96);
    // 400 snaps to 384 and lies past the middle, 192, so the end moves. The next click at tick 20
    // snaps to 0, lies before the new middle 240, and moves the start.
    EXPECT_EQ(roll->canvas->selectionEnd, 384);
    Click(kKeys + 10, 100, 1, true);
    EXPECT_EQ(roll->canvas->selectionStart, 0);
    EXPECT_EQ(roll->canvas->selectionEnd, 384);
    // A new drag replaces it; the picture loses the old one.
    Click(kKeys + 300, 100);
    EXPECT_EQ(roll->canvas->selectionStart, 600);
    // A click without a drag gives a selection of no length. It still counts as a place, for
    // instance for Paste, and is drawn as one line.
    EXPECT_EQ(roll->canvas->selectionEnd, 600);
    const auto line = Picture();
    EXPECT_EQ(At(line, kKeys + 100, 100), At(before, kKeys + 100, 100));
    EXPECT_NE(At(line, kKeys + 300, 100), At(before, kKeys + 300, 100)) << "a single line";
}

TEST_F(PianoRollTest, ASelectionHoldingNoEventIsNoSelection) {
    // Events at 50 and 300, a selection of [100, 200).
    Open({NoteTrack({{50, 60, 10}, {300, 62, 10}})});
    // With the grid off the pointer's ticks 100 and 200 are taken as they are.
    vell::testing::ChooseDlgListItem(roll->toolbar->handle, ROLL_SNAP_COMBO, 0);
    Press(kKeys + 50, 100);
    Move(kKeys + 100, 100);
    Release(kKeys + 100, 100);
    ASSERT_EQ(roll->canvas->selectionStart, 100);
    ASSERT_EQ(roll->canvas->selectionEnd, 200);
    roll->ReadSelection();
    // There is time in the selection but no event, and both ends are null. Commands have to test
    // for this before they walk from the first to the last.
    EXPECT_EQ(roll->selFirst, nullptr);
    EXPECT_EQ(roll->selLast, nullptr);
    const std::vector<std::string> before = Track();
    Command(CMD_DUPLICATE);
    EXPECT_EQ(Track(), before) << "nothing to duplicate";
}

TEST_F(PianoRollTest, SelectBarsWidensToWholeBarsAndSelectAllTakesEveryBar) {
    Open({NoteTrack({{0, 60, 48}, {1000, 62, 48}})});
    Press(kKeys + 100, 100);  // 192
    Move(kKeys + 250, 100);   // 500 snaps to 480
    Release(kKeys + 250, 100);
    Command(CMD_SELECT_BARS);
    // A bar is 384 ticks: the start goes down from 192 to 0, and the end goes up from 480 to 768.
    EXPECT_EQ(roll->canvas->selectionStart, 0);
    EXPECT_EQ(roll->canvas->selectionEnd, 768) << "the end up to the next whole bar";
    // lastBar: the bar of the latest last event plus 19.
    EXPECT_EQ(roll->lastBar, 1000 / 384 - 1 + 20);
    Command(CMD_SELECT_ALL);
    EXPECT_EQ(roll->canvas->selectionStart, 0);
    // The last event is in bar 2, so lastBar is 2 - 1 + 20 = 21 and the selection ends at 8064,
    // well past the music.
    EXPECT_EQ(roll->canvas->selectionEnd, roll->lastBar * 384);
    EXPECT_FALSE(Disabled(COND_NO_SELECTION));
}

TEST_F(PianoRollTest, DuplicateRepeatsTheSelectionAfterItAndMovesLaterEventsOn) {
    Open({NoteTrack({{0, 60, 48}, {96, 62, 48}, {384, 64, 48}, {500, 65, 48}})});
    Press(kKeys + 1, 100);
    Move(kKeys + 96, 100);  // [0, 192)
    Release(kKeys + 96, 100);
    Command(CMD_DUPLICATE);
    // The selection is 192 long, so its two notes come again at 192 and 288. What followed moves
    // by the same 192: 384 to 576 and 500 to 692. The copy repeats the selected time, not just the
    // span of the notes.
    EXPECT_EQ(Track(),
              (std::vector<std::string>{"0 90 60 64 48", "96 90 62 64 48", "192 90 60 64 48",
                                        "288 90 62 64 48", "576 90 64 64 48", "692 90 65 64 48"}));
    EXPECT_TRUE(ThePiece().modified);
    // The picture follows: the copy of the first note at 192.
    const auto picture = Picture();
    EXPECT_EQ(At(picture, kKeys + 96, KeyboardY(60)), kBlack);
    EXPECT_EQ(At(picture, kKeys + 98, KeyboardY(60) + 2), app->colourRamp[8]);
}

TEST_F(PianoRollTest, PasteWithASelectionMergesTheClipboardAtItsStartAndKeepsTheOldTrackForUndo) {
    Open({NoteTrack({{0, 60, 48}, {400, 62, 48}}), NoteTrack({{10, 70, 40}, {30, 71, 40}})});
    ASSERT_TRUE(frame->CopyFragment(ThePiece().tracks[1]));
    Press(kKeys + 100, 100);  // 192
    Release(kKeys + 100, 100);
    ListNode* old = ThePiece().tracks[0];
    Command(CMD_PASTE);
    // The fragment's first event is put at the selection's start and the rest keep their distance:
    // 10 and 30 become 192 and 212. The note at 400 does not move.
    EXPECT_EQ(Track(), (std::vector<std::string>{"0 90 60 64 48", "192 90 70 64 40",
                                                 "212 90 71 64 40", "400 90 62 64 48"}));
    // The list itself is kept, not a copy, so the track must by now be a different list.
    EXPECT_EQ(TheUndoRecord().saved, old) << "the previous list is the undo record";
    EXPECT_EQ(TheUndoRecord().position, nullptr);
    EXPECT_TRUE(ThePiece().modified);
    const auto picture = Picture();
    EXPECT_EQ(At(picture, kKeys + 96 + 2, KeyboardY(70) + 2), app->colourRamp[8]);
}

TEST_F(PianoRollTest, PasteIntoAnEmptyTrackOrOfAnEndOfTrackAloneFreesNothingLive) {
    ListNode* endOnly = Midi_EventCreateList(Midi_EventCreateTextEvt(META_TEXT, 0, "x"), 0);
    MidiEvent* eot = static_cast<MidiEvent*>(LIST_Data(endOnly));
    // The event is made as a text and then turned into an end of track, which gives a fragment
    // that holds nothing a merge would keep.
    eot->metaType = META_END_OF_TRACK;
    Open({nullptr, NoteTrack({{10, 70, 5}}), endOnly, NoteTrack({{5, 40, 5}})});
    // Into the empty track: the fragment itself becomes the track.
    ASSERT_TRUE(frame->CopyFragment(ThePiece().tracks[1]));
    Click(kKeys + 100, 100);
    Command(CMD_PASTE);
    EXPECT_EQ(Track(), std::vector<std::string>{"192 90 70 64 5"});
    EXPECT_TRUE(TheUndoRecord().IsEmpty()) << "nothing was there to keep";
    // A fragment of an end-of-track alone: the merge answers the track itself.
    ListNode* before = ThePiece().tracks[0];
    ASSERT_TRUE(frame->CopyFragment(ThePiece().tracks[2]));
    Command(CMD_PASTE);
    EXPECT_EQ(ThePiece().tracks[0], before);
    EXPECT_EQ(Track(), std::vector<std::string>{"192 90 70 64 5"});
    // If the undo record held the live list, the next edit to record an undo would free the track
    // that is still in use.
    EXPECT_NE(TheUndoRecord().saved, ThePiece().tracks[0]) << "never its own undo";
    // The next edit that records an undo frees only the old record.
    ASSERT_TRUE(frame->CopyFragment(ThePiece().tracks[3]));
    Command(CMD_PASTE);
    // The pasted note comes before the one already there at the same time.
    EXPECT_EQ(Track(), (std::vector<std::string>{"192 90 40 64 5", "192 90 70 64 5"}));
    Command(CMD_PASTE);
    EXPECT_EQ(Track().size(), 3u);
}

// ---- playing, zooming and scrolling --------------------------------------------------------

TEST_F(PianoRollTest, ThePlayCursorFollowsTheTimeIndicationsAndPagesTheView) {
    Open({NoteTrack({{0, 60, 96}, {3000, 62, 96}})});
    SendMessage(roll->handle, WM_COMMAND, CMD_TOOL_DRAW, 0);
    const auto before = Picture();
    const int bottom = roll->canvas->NoteBottom();
    const auto inverted = [&](const vell::testing::Picture& p, int x, int y) {
        // The cursor inverts what is under it, so each pixel must be the complement of the picture
        // taken before playing, within the 24 colour bits.
        return At(p, x, y) == (~At(before, x, y) & 0xFFFFFF);
    };
    frame->trackList->NotifyPlayStart(-1);  // from the beginning
    auto picture = Picture();
    for (int y : {0, 100, bottom - 1}) EXPECT_TRUE(inverted(picture, kKeys, y)) << y;
    EXPECT_EQ(At(picture, kKeys, bottom + 5), At(before, kKeys, bottom + 5)) << "to noteBottom";
    // The time indication carries the tick in its last parameter; 96 is 48 pixels from the strip.
    // The old place must be inverted back before the cursor is drawn at the new one.
    SendMessage(frame->handle, app->timeIndicationMessage, 0, 96);
    picture = Picture();
    EXPECT_EQ(At(picture, kKeys, 100), At(before, kKeys, 100)) << "erased where it was";
    EXPECT_TRUE(inverted(picture, kKeys + 48, 100));
    // At or after the visible end the view pages on by the whole bars it shows.
    const int bars = roll->canvas->width / 192;
    // This is the first tick past the bar that is only partly shown. One tick less leaves the view
    // alone, and this tick or a later one turns the page.
    const std::int32_t end = (bars + 1) * 384;
    SendMessage(frame->handle, app->timeIndicationMessage, 0, end - 1);
    EXPECT_EQ(roll->firstBar, 0);
    SendMessage(frame->handle, app->timeIndicationMessage, 0, end + 24);
    EXPECT_EQ(roll->firstBar, bars);
    EXPECT_EQ(roll->barScroll.position, bars);
    picture = Picture();
    // The page moved on by `bars`, so the cursor at end + 24 is 384 + 24 ticks, or 204 pixels,
    // into the view. On a white ground the inverted pixel is black.
    EXPECT_EQ(At(picture, kKeys + (end + 24 - bars * 384) / 2, 100), kBlack) << "the cursor, paged";
    // Before the first shown bar (a rewind): the bar of the tick.
    SendMessage(frame->handle, app->timeIndicationMessage, 0, 400);
    // 400 / 384 puts the tick in bar 1, and the view goes straight there and not back by a page.
    EXPECT_EQ(roll->firstBar, 1);
    frame->trackList->NotifyStopped();
    EXPECT_EQ(roll->tool, ROLL_TOOL_SELECT) << "stopping sets the select tool";
    // The view returns to bar 0 because the picture to compare with was taken there.
    roll->ScrollToBar(0);
    picture = Picture();
    for (int x : {kKeys, kKeys + 48, kKeys + 8})
        EXPECT_EQ(At(picture, x, 100), At(before, x, 100)) << "no cursor left at " << x;
}

TEST_F(PianoRollTest, ZoomStepsWithinItsRangeAndMovesTheOffsetByAnEighthOfTheCanvas) {
    Open({NoteTrack({{0, 60, 96}})});
    const int eighth = roll->canvas->height / 8;
    const int offset = roll->canvas->verticalOffset;
    Command(CMD_ZOOM_OUT);
    EXPECT_EQ(roll->canvas->zoom, 1) << "not below 1";
    // A step that is refused must leave the offset alone too, or repeated commands at the limit
    // would make the picture drift.
    EXPECT_EQ(roll->canvas->verticalOffset, offset);
    Command(CMD_ZOOM_IN);
    EXPECT_EQ(roll->canvas->zoom, 2);
    EXPECT_EQ(roll->canvas->verticalOffset, offset + eighth);
    // The range: the content less what the note area shows at r = 1.5.
    const int range = 600 - static_cast<int>((roll->canvas->NoteBottom() - 9) / 1.5);
    // 600 is the height of the keyboard style's content, and 9 is the ruler, which does not
    // scroll. Dividing by r turns the visible pixels back into content units.
    EXPECT_EQ(roll->pitchScroll.maximum, range);
    EXPECT_EQ(roll->pitchScroll.lineStep, range / 10);
    EXPECT_EQ(roll->pitchScroll.pageStep, range / 40);
    // Two of the four steps reach zoom 4 and the other two are refused.
    for (int i = 0; i < 4; ++i) Command(CMD_ZOOM_IN);
    EXPECT_EQ(roll->canvas->zoom, 4) << "not above 4";
    Command(CMD_ZOOM_OUT);
    EXPECT_EQ(roll->canvas->zoom, 3);
    // The toolbar's buttons send the same commands.
    const HWND zoomIn =
        roll->toolbar->tools[0] ? GetDlgItem(roll->toolbar->handle, CMD_ZOOM_IN) : 0;
    // The button has the command's number as its control id, which is how it is found here.
    ASSERT_NE(zoomIn, 0u);
    vell::testing::InjectMousePress(zoomIn, 5, 5, 1);
    vell::testing::InjectMouseRelease(zoomIn, 5, 5, 1);
    vell::testing::RunUntilIdle();
    EXPECT_EQ(roll->canvas->zoom, 4);
}

TEST_F(PianoRollTest, TheScrollBarsMoveTheBarsAndThePitchScale) {
    Open({NoteTrack({{0, 60, 96}, {384 * 10, 62, 96}})});
    // The last event starts at 3840, in bar 10, and the range goes 19 bars past that.
    EXPECT_EQ(roll->barScroll.maximum, 10 - 1 + 20);
    vell::testing::ScrollBarAction(roll->barScroll.handle, SB_CTL, SB_LINEDOWN);
    vell::testing::RunUntilIdle();
    EXPECT_EQ(roll->firstBar, 1);
    vell::testing::ScrollBarAction(roll->barScroll.handle, SB_CTL, SB_PAGEDOWN);
    vell::testing::RunUntilIdle();
    // A page is ten bars, so 1 becomes 11.
    EXPECT_EQ(roll->firstBar, 11);
    // Bar 10's note now sits one bar in.
    auto picture = Picture();
    // With bar 11 first, the note in bar 10 lies to the left of the view. One line back puts it
    // right at the edge of the strip.
    EXPECT_EQ(At(picture, kKeys + 2, KeyboardY(62) + 2), kWhite);
    vell::testing::ScrollBarAction(roll->barScroll.handle, SB_CTL, SB_LINEUP);
    picture = Picture();
    EXPECT_EQ(At(picture, kKeys + 2, KeyboardY(62) + 2), app->colourRamp[8]);
    const int offset = roll->canvas->verticalOffset;
    vell::testing::ScrollBarAction(roll->pitchScroll.handle, SB_CTL, SB_LINEDOWN);
    vell::testing::RunUntilIdle();
    // KeyboardY reads the offset at the time of the call, so the same expression finds the note
    // again after the scroll.
    EXPECT_EQ(roll->canvas->verticalOffset, offset + roll->pitchScroll.lineStep);
    picture = Picture();
    EXPECT_EQ(At(picture, kKeys + 2, KeyboardY(62) + 2), app->colourRamp[8]) << "moved up with it";
    vell::testing::ScrollBarAction(roll->pitchScroll.handle, SB_CTL, SB_TOP);
    vell::testing::RunUntilIdle();
    EXPECT_EQ(roll->canvas->verticalOffset, 0);
}

TEST_F(PianoRollTest, DraggingPastAnEdgeScrollsOnTheTimerUntilThePointerComesBack) {
    Open({NoteTrack({{0, 60, 96}})});
    const int w = roll->canvas->width;
    Press(kKeys + 48, 100);  // 96
    Move(w + 20, 100);
    // The move past the edge scrolls by a bar at once; the timer then carries on while the pointer
    // stays outside.
    EXPECT_EQ(roll->firstBar, 1);
    EXPECT_TRUE(roll->canvas->autoScrolling);
    const std::int32_t end = roll->canvas->selectionEnd;
    // The timer message is sent directly, so the test neither waits nor depends on how fast the
    // timer runs.
    SendMessage(roll->canvas->handle, WM_TIMER, ROLL_AUTO_SCROLL_TIMER, 0);
    EXPECT_EQ(roll->firstBar, 2);
    EXPECT_EQ(roll->canvas->selectionEnd, end + 384) << "the end grows by a bar a tick";
    Move(w - 20, 100);
    EXPECT_FALSE(roll->canvas->autoScrolling);
    Release(w - 20, 100);
    EXPECT_EQ(roll->canvas->selectionStart, 96);
    EXPECT_GT(roll->canvas->selectionEnd, 2 * 384);
    // Past the left edge the view goes back, the length of a note never below 1.
    SendMessage(roll->handle, WM_COMMAND, CMD_TOOL_DRAW, 0);
    Press(kKeys + 100, KeyboardY(60) + 2);
    Move(10, KeyboardY(60) + 2);
    EXPECT_EQ(roll->firstBar, 1);
    SendMessage(roll->canvas->handle, WM_TIMER, ROLL_AUTO_SCROLL_TIMER, 0);
    EXPECT_EQ(roll->firstBar, 0);
    // The pointer is now before the note's start, which would give a negative length; it is held
    // to 1.
    EXPECT_EQ(roll->canvas->pendingLength, 1);
    Release(10, KeyboardY(60) + 2);
    EXPECT_FALSE(roll->canvas->autoScrolling);
    // The view stood at bar 2 when the button went down: 768 + 200 = 968, which snaps to 960.
    // Scrolling during the drag does not move the start.
    EXPECT_EQ(Track().back(), "960 90 60 64 1") << "started at 192 in bar 2";
}

TEST_F(PianoRollTest, TempoEventsCanOnlyBeInsertedInTheFirstTrack) {
    Open({NoteTrack({{0, 60, 96}}), NoteTrack({{0, 62, 96}})}, 1);
    // Track 1 is shown, so the command answers with a message box, the only one the test expects.
    Command(CMD_TEMPO_EVENT);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Tempo Events can only be inserted in track 0");
    EXPECT_EQ(Boxes()[0].caption, "Error!");
}

TEST_F(PianoRollTest, PatternsAreStoredFromTheSelectionAndInsertedOrPastedAtItsStart) {
    Open({NoteTrack({{0, 60, 48}, {96, 62, 48}, {384, 64, 48}})});
    Press(kKeys + 1, 100);
    Move(kKeys + 96, 100);  // [0, 192)
    Release(kKeys + 96, 100);
    onDialog[DIALOG_STORE_PATTERN] = [](HWND d) {
        vell::testing::ClickDlgItem(d, STORE_PATTERN_NEW);
    };
    onDialog[DIALOG_PATTERN_NAME] = [](HWND d) {
        SetDlgItemText(d, PATTERN_NAME_EDIT, "Two");
        vell::testing::ClickDlgItem(d, ID_OK);
    };
    Command(CMD_STORE_PATTERN);
    ASSERT_EQ(frame->patterns.size(), 1u);
    EXPECT_EQ(frame->patterns.at(0).patternName, "Two");
    // The length is that of the selection, 192, and not the 144 at which the last note ends, so
    // the pattern keeps its trailing rest.
    EXPECT_EQ(frame->patterns.at(0).patternLength, 192);
    EXPECT_EQ(Events(frame->patterns.at(0).track),
              (std::vector<std::string>{"0 90 60 64 48", "96 90 62 64 48"}));
    // Insert at a selection starting at 384: the later events move on by the length.
    Click(kKeys + 192, 100);
    onDialog[DIALOG_CHOOSE_PATTERN] = [](HWND d) {
        vell::testing::ChooseDlgListItem(d, CHOOSE_PATTERN_LIST, 0);
        vell::testing::ClickDlgItem(d, ID_OK);
    };
    Command(CMD_INSERT_PATTERN);
    // Insert makes room: the pattern goes to 384 and 480, and the note that was at 384 moves by
    // 192 to 576.
    EXPECT_EQ(Track(),
              (std::vector<std::string>{"0 90 60 64 48", "96 90 62 64 48", "384 90 60 64 48",
                                        "480 90 62 64 48", "576 90 64 64 48"}));
    // Paste merges at the selection's start; the view shows the track it gets back.
    Click(kKeys + 360, 100);  // 720
    Command(CMD_PASTE_PATTERN);
    EXPECT_EQ(Track().size(), 7u);
    // Paste adds two notes to the five and moves none. Tick 720 is past the last of them at 576,
    // so the pasted pair comes at the end.
    EXPECT_EQ(Track()[5], "720 90 60 64 48");
    const auto picture = Picture();
    EXPECT_EQ(At(picture, kKeys + 360 + 2, KeyboardY(60) + 2), app->colourRamp[8]);
}

// ---- the track changed elsewhere, or while playing -------------------------------------------

TEST_F(PianoRollTest, TheViewFollowsTheTrackListsChangesAndItsUndo) {
    Open({NoteTrack({{100, 60, 96}, {300, 62, 96}})});
    // The commands go to the track list's window, not to the roll, so the roll has to learn from
    // elsewhere that its track is now a different list.
    const HWND list = frame->trackList->handle;
    Select(0);
    onDialog[DIALOG_QUANTIZE] = [](HWND d) {
        vell::testing::ClickDlgItem(d, QUANTIZE_POSITION_CHECK);
        vell::testing::ChooseDlgListItem(d, QUANTIZE_POSITION_COMBO, 2);  // crotchets
        vell::testing::ClickDlgItem(d, ID_OK);
    };
    SendMessage(list, WM_COMMAND, CMD_QUANTIZE, 0);
    vell::testing::RunUntilIdle();
    // Both notes go to the 24-tick grid: 100 to 96 and 300 to 288. They are nearest below, with
    // lengths unchanged.
    ASSERT_EQ(Track(), (std::vector<std::string>{"96 90 60 64 96", "288 90 62 64 96"}));
    auto picture = Picture();
    EXPECT_EQ(At(picture, kKeys + 48, KeyboardY(60)), kBlack) << "drawn from the new list";
    EXPECT_EQ(At(picture, kKeys + 144, KeyboardY(62)), kBlack);
    // Undo frees the quantized list and brings the old one back.
    SendMessage(list, WM_COMMAND, CMD_UNDO, 0);
    vell::testing::RunUntilIdle();
    ASSERT_EQ(Track(), (std::vector<std::string>{"100 90 60 64 96", "300 90 62 64 96"}));
    picture = Picture();
    EXPECT_EQ(At(picture, kKeys + 50, KeyboardY(60)), kBlack);
    // The note is back at tick 100, so its outline starts at pixel 50 and the quantized place at
    // 48 must be empty again.
    EXPECT_EQ(At(picture, kKeys + 48, KeyboardY(60)), kWhite);
    EXPECT_EQ(At(picture, kKeys + 144, KeyboardY(62)), kWhite);
    // The view's own tools work on what the track is now.
    SendMessage(roll->handle, WM_COMMAND, CMD_TOOL_ERASE, 0);
    // Tick 320 lies within the restored note at 300, which is 96 long. Finding it shows that the
    // index was built again from the list that came back.
    Click(kKeys + 160, KeyboardY(62) + 2);
    EXPECT_EQ(Track(), std::vector<std::string>{"100 90 60 64 96"});
}

TEST_F(PianoRollTest, TheToolsEditATrackWhileItPlays) {
    std::vector<Note> notes;
    // Pitches run from 60 to 64, which leaves the row of 72 empty for the notes drawn below.
    for (int i = 0; i < 40; ++i) notes.push_back({i * 96, 60 + i % 5, 90});
    Open({NoteTrack(notes)});
    frame->Play();
    ASSERT_TRUE(frame->Playing());
    SendMessage(roll->handle, WM_COMMAND, CMD_TOOL_DRAW, 0);
    // Each click is a quarter note on from the last: ticks 60, 156, 252 and so on, five new notes
    // between the old ones. The track changes while it is being played.
    for (int i = 0; i < 5; ++i) Click(kKeys + 30 + 48 * i, KeyboardY(72) + 2);
    SendMessage(roll->handle, WM_COMMAND, CMD_TOOL_ERASE, 0);
    // Tick 20 lies in the first note, 0 to 90 at pitch 60, so this takes away exactly one.
    Click(kKeys + 10, KeyboardY(60) + 2);
    // The queue is pumped until the cursor has moved, for five seconds at most, so the test
    // follows the playback without a fixed wait.
    EXPECT_TRUE(vell::testing::PumpUntil([&] { return roll->canvas->cursorTick > 0; }, 5000))
        << "the cursor follows the playback";
    frame->StopPlaying();
    vell::testing::RunUntilIdle();
    EXPECT_EQ(roll->tool, ROLL_TOOL_SELECT) << "stopped: the select tool again";
    const std::vector<std::string> track = Track();
    EXPECT_EQ(track.size(), 40u + 5u - 1u);
    EXPECT_EQ(
        std::count_if(track.begin(), track.end(),
                      [](const std::string& e) { return e.find(" 90 72 ") != std::string::npos; }),
        5);
    // Still in time order.
    std::int32_t last = -1;
    for (ListNode* n = ThePiece().tracks[0]; n; n = n->next) {
        // Equal times are allowed, falling ones are not.
        EXPECT_GE(TrackIndex::EventOf(n)->time, last);
        last = TrackIndex::EventOf(n)->time;
    }
}

TEST_F(PianoRollTest, ThePointerMarksItsKeyAndShowsItsTimeAndPitch) {
    Open({NoteTrack({{0, 60, 96}})});
    const auto before = Picture();
    Move(kKeys + 96, KeyboardY(62) + 2, false);
    // 96 pixels are 192 ticks, two quarter notes. The octave number is pitch / 12, so 62 is D 5
    // here.
    EXPECT_EQ(roll->toolbar->pointerText, "2.000  D 5");
    EXPECT_EQ(roll->canvas->highlight, 62);
    auto picture = Picture();
    // D's key band (10-14 from the octave's bottom) is drawn marked in the strip.
    EXPECT_EQ(At(picture, 10, KeyboardY(62) + 3), RGB(160, 160, 160));
    EXPECT_EQ(At(before, 10, KeyboardY(62) + 3), kWhite);
    // Into another octave: the first is drawn plain again.
    Move(kKeys + 96, KeyboardY(74) + 2, false);
    picture = Picture();
    EXPECT_EQ(At(picture, 10, KeyboardY(62) + 3), kWhite);
    // The octaves are drawn separately, so leaving one for another has to redraw both: the old
    // without its mark and the new with it.
    EXPECT_EQ(At(picture, 10, KeyboardY(74) + 3), RGB(160, 160, 160));
}

TEST_F(PianoRollTest, TheEditCommandsOnARegionHoldingNoEventLeaveTheTrackAsItWas) {
    Open({NoteTrack({{50, 60, 10}, {300, 62, 10}})});
    vell::testing::ChooseDlgListItem(roll->toolbar->handle, ROLL_SNAP_COMBO, 0);
    Press(kKeys + 50, 100);  // [100, 200): between the two notes
    Move(kKeys + 100, 100);
    Release(kKeys + 100, 100);
    ListNode* head = ThePiece().tracks[0];
    const std::vector<std::string> before = Track();
    // The dialogs are given answers so that a command which wrongly opened one would finish and
    // then show up in `dialogsShown` or in the track.
    onDialog[DIALOG_QUANTIZE] = [](HWND d) {
        vell::testing::ClickDlgItem(d, QUANTIZE_POSITION_CHECK);
        vell::testing::ClickDlgItem(d, ID_OK);
    };
    onDialog[DIALOG_TRANSPOSE] = [](HWND d) {
        vell::testing::ClickDlgItem(d, TRANSPOSE_UP);
        vell::testing::ClickDlgItem(d, ID_OK);
    };
    for (WORD command : {CMD_DELETE, CMD_CUT, CMD_COPY, CMD_QUANTIZE, CMD_TRANSPOSE,
                         CMD_CHANGE_CHANNEL, CMD_FILTER_CHANNEL, CMD_MODIFY_EVENT, CMD_DUPLICATE}) {
        SendMessage(roll->handle, WM_COMMAND, command, 0);
        vell::testing::RunUntilIdle();
        EXPECT_EQ(Track(), before) << command;
        // The head must be the same node: the list may not even be replaced by an equal copy.
        EXPECT_EQ(ThePiece().tracks[0], head) << command;
    }
    EXPECT_TRUE(dialogsShown.empty()) << "nothing to ask about";
    EXPECT_FALSE(ThePiece().modified);
    // The region widened over a note: now they act on it alone.
    Click(kKeys + 140, 100, 1, true);  // the end to 280... and 300 is still outside
    // The end moves from 280 to 320, since 320 is past the middle of 100 to 280. The note at 300
    // is now inside and the one at 50 still is not.
    Click(kKeys + 160, 100, 1, true);  // 320
    SendMessage(roll->handle, WM_COMMAND, CMD_TRANSPOSE, 0);
    vell::testing::RunUntilIdle();
    // Only the note in the region goes up, by one semitone from 62 to 63.
    EXPECT_EQ(Track(), (std::vector<std::string>{"50 90 60 64 10", "300 90 63 64 10"}));
}

TEST_F(PianoRollTest, CuttingMoreEventsThanAFragmentHoldsSaysSoAndKeepsTheTrack) {
    // 70,000 controller events, one a tick, and a note after them.
    ListNode* head = nullptr;
    ListNode* tail = nullptr;
    for (int i = 0; i < 70000; ++i) {
        // Controller events have no length and one stands on each tick, so the number of selected
        // events equals the ticks in the selection.
        ListNode* node = Midi_EventCreateList(Midi_EventCreateSoundEvt(0xB0, i, 0, 7, 100), 0);
        tail = tail ? LIST_Nconc(tail, node) : node;
        if (!head) head = node;
    }
    LIST_Nconc(tail, Midi_EventCreateList(Midi_EventCreateNote(70000, 0, 60, 64, 96), 0));
    Open({head});
    roll->canvas->selectionStart = 0;
    roll->canvas->selectionEnd = 70000;
    // The selection is set directly in the canvas, with `shown` marking that there is one. The
    // range takes in all 70,000 controllers and leaves out the note at 70000.
    roll->canvas->shown = true;
    Command(CMD_CUT);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, FRAGMENT_TOO_MANY_EVENTS);
    EXPECT_EQ(ThePiece().tracks[0], head);
    // The fragment has to be made before anything is removed; a cut that removed first would lose
    // the events when the copy is refused.
    EXPECT_EQ(roll->Index().Size(), 70001u) << "nothing was cut";
    EXPECT_FALSE(ThePiece().modified);
    // A selection the fragment holds is cut, and pasted back where it was.
    roll->canvas->selectionStart = 69000;
    // The range from 69000 to 70000 holds 1000 events, which the fragment does take.
    Command(CMD_CUT);
    EXPECT_EQ(roll->Index().Size(), 70001u - 1000u);
    // The end is drawn back to the start, leaving only the place at 69000 where Paste puts the
    // fragment.
    roll->canvas->selectionEnd = 69000;
    Command(CMD_PASTE);
    EXPECT_EQ(roll->Index().Size(), 70001u);
    // The events are back at their old times: index and time agree again up to the last
    // controller.
    EXPECT_EQ(TrackIndex::EventOf(roll->Index().At(69999))->time, 69999);
}
