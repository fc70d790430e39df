// The playback engine with the real timer thread, heard through the capture device.
#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "playback_fixture.h"

using namespace playback_test;

namespace {

// 96 ticks a quarter at 100000 us a quarter: close to one tick a millisecond.
constexpr std::uint32_t kFast = 100000;

// The default division of 96 goes with kFast: 96 * 100000 / 100000 gives 96 hundredths of a tick
// for each millisecond callback, so a tick count in most tests is nearly the same number of
// milliseconds.
MidiHeader Header(std::uint16_t tracks, std::uint16_t division = 96) {
    return {1, tracks, division};
}

// Takes a message as hex text and gives the first data byte in decimal, whether or not a status
// byte leads. "90 3E 64" starts with 90, so the second byte counts; "3E 64" runs on the earlier
// status, so its first byte counts. Both give 62.
int Data1Of(const std::string& message) {
    std::istringstream in(message);
    unsigned first = 0, second = 0;
    in >> std::hex >> first;
    if (first < 0x80) return static_cast<int>(first);
    in >> std::hex >> second;
    return static_cast<int>(second);
}

// A test that ends with RunUntilFinished returning true makes no delete call; a test that stops
// the playback itself, takes over its timer or waits in AwaitState calls Midi_SeqDeletePlayInfo.
class EngineTest : public CaptureTest {
protected:
    PlayInfo* Play(std::vector<ListNode*> heads, std::int32_t start = -1, std::int32_t end = -1,
                   std::int16_t looped = 0, const std::uint8_t* volumes = nullptr) {
        // The heads and the header live in the fixture, not on this function's stack, so they
        // outlast the call. An empty list is passed as a null pointer with a track count of zero.
        tracks = std::move(heads);
        header = Header(static_cast<std::uint16_t>(tracks.size()));
        return Midi_SeqPlayFile(device, &header, tracks.empty() ? nullptr : tracks.data(), start,
                                end, looped, volumes, 0);
    }
    // Polls about once a millisecond, up to 5000 times. The assertion returns only from this
    // helper, so a caller that runs into the limit still goes on, with the test marked as failed.
    static void AwaitState(PlayInfo* info, std::int16_t state) {
        for (int i = 0; i < 5000 && info->state.load() != state; ++i) SleepMs(1);
        ASSERT_EQ(info->state.load(), state);
    }
    std::vector<ListNode*> tracks;
    MidiHeader header{};
};

TEST_F(EngineTest, MergesTracksInTimeOrderWithRunningStatusAndNoteOffsAtVelocity64) {
    Track first, second;
    // Note takes the tick, the pitch, the length in ticks and optionally the channel. The ends
    // fall at 30 and 40 in the first track and at 25 in the second, so the merge has to order
    // note-offs across tracks as well as note-ons.
    first.Tempo(0, kFast).Note(0, 60, 30).Note(10, 62, 30);
    second.Note(20, 64, 5, 1);
    PlayInfo* info = Play({first.head(), second.head()});
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(RunUntilFinished(info));
    // The second message drops its status because it equals the one before it. The change to
    // channel 1 and back, and from note-on to note-off, each bring the status byte back. Velocity
    // 100 shows as 64 hex, and 64 as 40 hex.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"90 3C 64", "3E 64", "91 40 64", "81 40 40",
                                                    "80 3C 40", "3E 40"}));
    ASSERT_FALSE(ticks.empty());
    EXPECT_TRUE(std::is_sorted(ticks.begin(), ticks.end()));
}

TEST_F(EngineTest, ARepeatedNoteMovesItsPendingNoteOffToTheEndOfTheSecondNote) {
    Track track;
    // The second 60 ends at 50, before the marker note at 75; only one note-off for it.
    track.Tempo(0, kFast).Note(0, 60, 100).Note(20, 60, 30).Note(75, 72, 10);
    PlayInfo* info = Play({track.head()});
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(RunUntilFinished(info));
    // The first note alone would have ended at 100. Had that end been kept beside the new one at
    // 50, another note-off for 3C would follow the marker note.
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"90 3C 64", "3C 64", "80 3C 40", "90 48 64", "80 48 40"}));
}

TEST_F(EngineTest, NoteOnsAbovePitch127AreNotPlayed) {
    Track track;
    // A data byte must stay below 80 hex; 200 is C8 hex and would read as a status byte on the
    // wire. The note at 5 shows that the track goes on after the dropped one, and no note-off
    // appears for the dropped pitch either.
    track.Tempo(0, kFast).Note(0, 200, 10).Note(5, 60, 10);
    PlayInfo* info = Play({track.head()});
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(RunUntilFinished(info));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"90 3C 64", "80 3C 40"}));
}

TEST_F(EngineTest, AnEventAtTheEndOfTheExtentIsNotPlayed) {
    Track track;
    track.Tempo(0, kFast).Note(0, 60, 5).Note(10, 62, 5).Note(20, 64, 5);
    // The extent is half open: the end at 20 coincides with the third note, which must stay
    // silent, while the second note's end at 15 still falls inside.
    PlayInfo* info = Play({track.head()}, -1, 20);
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(RunUntilFinished(info));
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"90 3C 64", "80 3C 40", "90 3E 64", "80 3E 40"}));
}

TEST_F(EngineTest, LoopingReturnsToTheStartOfTheExtentWithoutPlayingTheEnd) {
    Track track;
    track.Tempo(0, kFast).Note(0, 60, 5).Note(10, 62, 5).Note(20, 64, 5);
    PlayInfo* info = Play({track.head()}, -1, 20, 1);
    ASSERT_NE(info, nullptr);
    // One round is four messages, so ten means two whole rounds and the start of a third. That
    // leaves eight messages to compare, whatever the stop adds after them.
    ASSERT_TRUE(WaitForMessages(10));
    Midi_SeqStopFile(info);
    EXPECT_EQ(info->state.load(), PLAY_STOPPED);
    Midi_SeqDeletePlayInfo(info);
    const std::vector<std::string> heard = Messages();
    const std::vector<std::string> round{"90 3C 64", "80 3C 40", "90 3E 64", "80 3E 40"};
    ASSERT_GE(heard.size(), 8u);
    EXPECT_TRUE(std::equal(round.begin(), round.end(), heard.begin()));
    EXPECT_TRUE(std::equal(round.begin(), round.end(), heard.begin() + 4));
    // The 64 here is a decimal pitch, 40 hex in the text. It is not the 64 hex that ends the
    // note-on messages.
    for (const std::string& m : heard) EXPECT_NE(Data1Of(m), 64) << m;
}

TEST_F(EngineTest, LoopingWithoutAnEndPlaysOnceAndThenRunsSilentlyWithoutFinishing) {
    Track track;
    track.Tempo(0, kFast).Note(0, 60, 5).Note(10, 62, 5);
    PlayInfo* info = Play({track.head()}, -1, -1, 1);
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(WaitForMessages(4));
    // All four messages are out by now, so a song that could finish would do so within this limit.
    // The false result leaves the record alive, and the test stops and deletes it below.
    EXPECT_FALSE(RunUntilFinished(info, 200));
    EXPECT_EQ(info->state.load(), PLAY_RUNNING);
    Midi_SeqStopFile(info);
    EXPECT_EQ(info->state.load(), PLAY_STOPPED);
    Midi_SeqDeletePlayInfo(info);
    EXPECT_EQ(Messages().size(), 4u);
}

TEST_F(EngineTest, StoppingAPausedPlaybackEndsTheTimerAndSilencesSoundingNotes) {
    Track track;
    // At 0.96 ticks a millisecond this note lasts about 104 seconds, so the note-off heard in the
    // test cannot come from the note's own end.
    track.Tempo(0, kFast).Note(0, 60, 100000);
    PlayInfo* info = Play({track.head()});
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(WaitForMessages(1));
    Midi_SeqPause(info, 1);
    EXPECT_EQ(info->state.load(), PLAY_PAUSED);
    Midi_SeqStopFile(info);
    EXPECT_EQ(info->state.load(), PLAY_STOPPED);
    Midi_SeqDeletePlayInfo(info);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"90 3C 64", "80 3C 40"}));
}

TEST_F(EngineTest, ASongWithoutTracksFinishesAtOnce) {
    PlayInfo* info = Play({});
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(RunUntilFinished(info));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(EngineTest, InitialPatchesAndChannelVolumesPrecedeThePlayback) {
    std::int16_t patches[16];
    // An entry of -1 sends no program change, so only channels 0 and 9 get one.
    std::fill(std::begin(patches), std::end(patches), std::int16_t{-1});
    patches[0] = 5;
    patches[9] = 0x30;
    Midi_SetInitialPatches(patches);
    std::uint8_t volumes[16];
    for (int i = 0; i < 16; ++i) volumes[i] = static_cast<std::uint8_t>(100 + i);
    // Without tracks the song has no notes of its own, so the capture holds the setup messages
    // alone.
    PlayInfo* info = Play({}, -1, -1, 0, volumes);
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(RunUntilFinished(info));
    std::vector<std::string> expected;
    // The order is by channel, with the patch ahead of the volume. Channel 9, for example, gives
    // "C9 30" and then "B9 07 6D", since 100 + 9 is 6D hex.
    for (int ch = 0; ch < 16; ++ch) {
        char line[16];
        if (ch == 0) expected.push_back("C0 05");
        if (ch == 9) expected.push_back("C9 30");
        std::snprintf(line, sizeof line, "B%X 07 %02X", ch, 100 + ch);
        expected.push_back(line);
    }
    EXPECT_EQ(Messages(), expected);
}

TEST_F(EngineTest, AControllerChangeMakesTheNextEventCarryItsStatus) {
    PlayInfo* info = Play({});
    ASSERT_NE(info, nullptr);
    AwaitState(info, PLAY_STOPPED);  // no callback runs on the record any more
    // The test owns both events. Each is written twice and then freed here, so writing an event
    // must not consume it.
    MidiEvent* a = Midi_EventCreateNote(0, 0, 60, 100, 10);
    MidiEvent* b = Midi_EventCreateNote(0, 0, 62, 100, 10);
    Midi_SeqWriteEvent(info, a);
    Midi_SeqWriteEvent(info, b);
    // Controller 7 on channel 0 with value 80 goes out as "B0 07 50". It replaces the status last
    // sent, so the next note must carry its 90 again; without it a receiver would take the note's
    // bytes for another controller change.
    Midi_SeqSetController(info, 7, 0, 80);
    Midi_SeqWriteEvent(info, b);
    Midi_SeqWriteEvent(info, a);
    std::free(a);
    std::free(b);
    Midi_SeqDeletePlayInfo(info);
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"90 3C 64", "3E 64", "B0 07 50", "90 3E 64", "3C 64"}));
}

struct TempoCase {
    const char* name;
    // The time is in ticks. An empty list leaves the song without a tempo event.
    std::vector<std::pair<std::int32_t, std::uint32_t>> tempos;  // time, us per quarter
    std::int32_t length;                                         // data bytes stored
    std::uint16_t division;
    std::int32_t start;
    // Hundredths of a tick for each millisecond: division * 100000 / microseconds a quarter, cut
    // to a whole number and held between 1 and INT32_MAX. For 96 and 250000 that is 38.4, so 38.
    std::int32_t increment;
};

class TempoTest : public EngineTest, public ::testing::WithParamInterface<TempoCase> {};

TEST_P(TempoTest, SetsTheIncrementFromTheTempoInForceAtTheStart) {
    const TempoCase& c = GetParam();
    Track track;
    for (auto [time, micros] : c.tempos) track.Tempo(time, micros, c.length);
    // This far note keeps the song from finishing before the pause. Even at the largest increment,
    // tick 2,000,000,000 is some 93 callbacks away.
    track.Note(2000000000, 60, 10);
    tracks = {track.head()};
    header = Header(1, c.division);
    PlayInfo* info = Midi_SeqPlayFile(device, &header, tracks.data(), c.start, -1, 0, nullptr, 0);
    ASSERT_NE(info, nullptr);
    // Pausing holds the callback still while the increment is read. In the case that starts at 50,
    // the change at 100 is 5000 / 19, about 263 callbacks away, so the pause has to take hold
    // before that.
    Midi_SeqPause(info, 1);
    ASSERT_EQ(info->state.load(), PLAY_PAUSED);
    EXPECT_EQ(info->increment, c.increment);
    Midi_SeqStopFile(info);
    Midi_SeqDeletePlayInfo(info);
}

// The limits in numbers: 9600000 / 16777215 is 0.57 and 200000 / 500000 is 0.4, both raised to 1,
// because an increment of zero would never move the song. 32767 * 100000 / 1 is 3276700000, more
// than 32 bits with a sign can hold. The case names become parts of test names, so they must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Tempos, TempoTest,
    ::testing::Values(
        TempoCase{"Tempo500000AtDivision96", {{0, 500000}}, 3, 96, -1, 19},
        TempoCase{"NoTempoIs120Bpm", {}, 3, 96, -1, 19},
        TempoCase{"ZeroTempoIsIgnored", {{0, 0}}, 3, 96, -1, 19},
        TempoCase{"ShortTempoIsIgnored", {{0, 250000}}, 2, 96, -1, 19},
        TempoCase{"SlowestTempoKeepsAnIncrementOfOne", {{0, 0xFFFFFF}}, 3, 96, -1, 1},
        TempoCase{"TinyDivisionKeepsAnIncrementOfOne", {}, 3, 2, -1, 1},
        TempoCase{"WithoutAStartTheFirstTempoHolds", {{0, 500000}, {100, 250000}}, 3, 96, -1, 19},
        TempoCase{"AStartAfterAChangeUsesTheChange", {{0, 500000}, {100, 250000}}, 3, 96, 150, 38},
        TempoCase{"AStartBeforeAChangeUsesTheFirst", {{0, 500000}, {100, 250000}}, 3, 96, 50, 19},
        TempoCase{"BeforeTheFirstTempoIs120Bpm", {{96, 250000}}, 3, 96, -1, 19},
        TempoCase{"AStartAtATempoEventTakesIt", {{0, 500000}, {100, 250000}}, 3, 96, 100, 38},
        TempoCase{"AnIncrementBeyond32BitsIsTheLargest", {{0, 1}}, 3, 32767, -1, INT32_MAX}),
    [](const ::testing::TestParamInfo<TempoCase>& p) { return std::string(p.param.name); });

struct JumpCase {
    const char* name;
    bool forward;
    std::int32_t start, end;
    // Kept in 64 bits because a valid tick times 100 can exceed 32 bits.
    std::int64_t from;       // the engine's position, hundredths of a tick
    std::int64_t expected;   // after the jump
    // The 32-bit field saturates at INT32_MAX where the 64-bit position goes past it.
    std::int32_t published;  // what `position` then shows
};

class JumpTest : public EngineTest, public ::testing::WithParamInterface<JumpCase> {};

// Under the user's pause, so that the positions can be read exactly; the jump leaves the
// playback paused.
TEST_P(JumpTest, JumpsFourSecondsAtTheCurrentRateWithinTheExtents) {
    const JumpCase& c = GetParam();
    Track track;
    track.Tempo(0, 500000).Note(0, 60, 10).Note(200000, 62, 10);
    // Looping without an end keeps the playback from finishing by itself, which matters for the
    // cases that place the position far beyond the last note.
    PlayInfo* info = Play({track.head()}, -1, -1, 1);
    ASSERT_NE(info, nullptr);
    Midi_SeqPause(info, 1);
    ASSERT_EQ(info->state.load(), PLAY_PAUSED);
    Midi_SeqSetPlayExtents(info, c.start, c.end);
    // Written straight into the record, which works only because the pause is confirmed: a paused
    // callback neither reads on nor advances the position.
    info->runningPosition = c.from;
    if (c.forward)
        Midi_SeqFfwd(info);
    else
        Midi_SeqRewind(info);
    // The jump is 19 * 4000 = 76000 hundredths, then limited by the extents. From 50000 forward it
    // reaches 126000, or 90000 when the end is tick 900. Backward from 50000 it would be negative
    // and becomes 0, or 40000 when the start is tick 400.
    EXPECT_EQ(info->runningPosition, c.expected);
    EXPECT_EQ(info->position, c.published);
    EXPECT_EQ(info->state.load(), PLAY_PAUSED);
    Midi_SeqStopFile(info);
    Midi_SeqDeletePlayInfo(info);
}

// At 19 hundredths a millisecond four seconds are 760 ticks.
INSTANTIATE_TEST_SUITE_P(
    Jumps, JumpTest,
    ::testing::Values(JumpCase{"ForwardFourSeconds", true, -1, -1, 50000, 126000, 126000},
                      JumpCase{"ForwardStopsAtTheEnd", true, -1, 900, 50000, 90000, 90000},
                      JumpCase{"ForwardStopsAtTheLastTick", true, -1, -1, 214748360000LL,
                               214748364700LL, INT32_MAX},
                      JumpCase{"BackFourSeconds", false, -1, -1, 100000, 24000, 24000},
                      JumpCase{"BackFromBeyondThirtyTwoBits", false, -1, -1, 300000000000LL,
                               299999924000LL, INT32_MAX},
                      JumpCase{"BackWithinFourSecondsReachesZero", false, -1, -1, 50000, 0, 0},
                      JumpCase{"BackStopsAtTheStart", false, 400, -1, 50000, 40000, 40000}),
    [](const ::testing::TestParamInfo<JumpCase>& p) { return std::string(p.param.name); });

TEST_F(EngineTest, FastForwardAroundARunningPlaybackJumpsAndPlaysOn) {
    // At 96 hundredths a millisecond four seconds are 3840 ticks: the note at 3900 comes
    // soon after the jump, the one at 2000 never.
    Track track;
    // Without the jump the note at 2000 would come after about 2083 milliseconds and the one at
    // 3900 after about 4060.
    track.Tempo(0, kFast).Note(0, 60, 5).Note(2000, 62, 5).Note(3900, 64, 5);
    PlayInfo* info = Play({track.head()});
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(WaitForMessages(1));
    Midi_SeqFfwd(info);
    EXPECT_EQ(info->state.load(), PLAY_RUNNING);
    ASSERT_TRUE(RunUntilFinished(info, 1500));
    const std::vector<std::string> heard = Messages();
    // The status byte is expected here whichever way the first note ended, because its note-off
    // came between the two note-ons.
    EXPECT_NE(std::find(heard.begin(), heard.end(), "90 40 64"), heard.end());
    for (const std::string& m : heard) EXPECT_NE(Data1Of(m), 62) << m;
}

TEST_F(EngineTest, RewindAroundARunningPlaybackPlaysTheStartAgain) {
    Track track;
    // The note at 100 keeps the song alive for about 104 milliseconds, which is the time the test
    // has to rewind. The rewind reaches back further than the song has played, so it lands on the
    // start and the first note comes again.
    track.Tempo(0, kFast).Note(0, 60, 3).Note(100, 62, 5);
    PlayInfo* info = Play({track.head()});
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(WaitForMessages(1));
    Midi_SeqRewind(info);
    EXPECT_EQ(info->state.load(), PLAY_RUNNING);
    ASSERT_TRUE(RunUntilFinished(info));
    // Pitch alone would also count the note-offs. Note-ons end in velocity 64 hex and note-offs in
    // 40 hex.
    int noteOns = 0;
    for (const std::string& m : Messages())
        if (Data1Of(m) == 60 && m.compare(m.size() - 2, 2, "64") == 0) ++noteOns;
    EXPECT_EQ(noteOns, 2);
}

// A note sounding when playback jumps back ends then: its end lies ahead of the old
// position, which the rewound playback would reach only seconds later.
TEST_F(EngineTest, RewindEndsTheNotesThatAreSounding) {
    Track track;
    track.Tempo(0, 500000).Note(0, 60, 100000).Note(2000, 64, 5);
    PlayInfo* info = Play({track.head()});
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(WaitForMessages(1));
    Midi_SeqPause(info, 1);
    info->runningPosition = 100000;  // tick 1000; four seconds back is tick 240
    Midi_SeqRewind(info);
    // Checked before the stop below, so that the note-off cannot be the stop's doing.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"90 3C 64", "80 3C 40"}));
    Midi_SeqStopFile(info);
    Midi_SeqDeletePlayInfo(info);
}

// One operation on a playback. Each case runs twice, once under the user's pause and once while
// playing, and has to leave the state as it found it.
struct WorkCase {
    const char* name;
    std::function<void(PlayInfo*)> work;
};

class WorkUnderPauseTest : public EngineTest, public ::testing::WithParamInterface<WorkCase> {
protected:
    // Fifty notes ten ticks apart, and fifty more where a fast-forward from the start lands
    // (3840 ticks on).
    PlayInfo* PlayFifty() {
        fifty.Tempo(0, kFast);
        for (int i = 0; i < 50; ++i) fifty.Note(i * 10, static_cast<std::uint8_t>(40 + i), 5);
        for (int i = 0; i < 50; ++i)
            fifty.Note(3900 + i * 10, static_cast<std::uint8_t>(40 + i), 5);
        return Play({fifty.head()});
    }
    // Controller messages on channel 0 are left out by their B0 status, since their value could
    // also be 64 hex. Note-offs drop out by their velocity of 40 hex.
    std::size_t NoteOnsHeard() const {
        std::size_t n = 0;
        for (const std::string& m : Messages())
            if (m.compare(m.size() - 2, 2, "64") == 0 && m.rfind("B0", 0) != 0) ++n;
        return n;
    }
    // A member rather than a local in PlayFifty, so that the events live on while the playback
    // reads them.
    Track fifty;
};

// What the sequencer does while the user has paused (Loop, play times, the mixer): the
// pause stays, and nothing plays until the user resumes.
TEST_P(WorkUnderPauseTest, LeavesAPausedPlaybackPausedAndSilent) {
    PlayInfo* info = PlayFifty();
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(WaitForMessages(1));
    Midi_SeqPause(info, 1);
    ASSERT_EQ(info->state.load(), PLAY_PAUSED);
    GetParam().work(info);
    EXPECT_EQ(info->state.load(), PLAY_PAUSED);
    // Counted after the work, and as note-ons only, because the work may itself send controller
    // messages or note-offs.
    const std::size_t before = NoteOnsHeard();
    const std::int64_t position = info->runningPosition;
    // From here the test runs the callback itself, so the fifty calls below are certain to happen
    // and do not depend on the machine's timing.
    TakeOverTheTimer(info);
    Tick(info, 50);
    EXPECT_EQ(NoteOnsHeard(), before);
    EXPECT_EQ(info->runningPosition, position);
    // Once the timer is taken over, these tests silence the notes directly and never call
    // Midi_SeqStopFile.
    Midi_SeqAllNotesOff(info);
    Midi_SeqDeletePlayInfo(info);
}

TEST_P(WorkUnderPauseTest, KeepsARunningPlaybackPlaying) {
    PlayInfo* info = PlayFifty();
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(WaitForMessages(1));
    GetParam().work(info);
    EXPECT_EQ(info->state.load(), PLAY_RUNNING);
    // Taken after the work, so that messages the work sends do not pass for playback going on.
    const std::size_t before = Messages().size();
    EXPECT_TRUE(WaitForMessages(before + 2));
    Midi_SeqStopFile(info);
    Midi_SeqDeletePlayInfo(info);
}

INSTANTIATE_TEST_SUITE_P(
    Work, WorkUnderPauseTest,
    ::testing::Values(
        WorkCase{"PlayExtents", [](PlayInfo* i) { Midi_SeqSetPlayExtents(i, 0, 400); }},
        WorkCase{"Looped", [](PlayInfo* i) { Midi_SeqSetLooped(i, 1); }},
        WorkCase{"ChannelVolume", [](PlayInfo* i) { Midi_SeqSetChannelVolume(i, 0, 90); }},
        WorkCase{"Controller", [](PlayInfo* i) { Midi_SeqSetController(i, 10, 0, 64); }},
        WorkCase{"FastForward", [](PlayInfo* i) { Midi_SeqFfwd(i); }},
        WorkCase{"Rewind", [](PlayInfo* i) { Midi_SeqRewind(i); }},
        WorkCase{"Edit",
                 [](PlayInfo* i) {
                     // Under the user's pause the playback is already paused here, and finishing
                     // the edit must not resume it; from a running playback the same call must.
                     // Handing back the record's own trackPositions continues with the same
                     // tracks.
                     Midi_SeqStartEdit(i);
                     EXPECT_EQ(i->state.load(), PLAY_PAUSED);
                     Midi_SeqFinishEdit(i, i->trackPositions);
                 }}),
    [](const ::testing::TestParamInfo<WorkCase>& p) { return std::string(p.param.name); });

TEST_F(EngineTest, APausedCallbackNeitherPlaysNorMoves) {
    Track track;
    track.Tempo(0, kFast).Note(0, 60, 5).Note(1, 62, 5).Note(2, 64, 5);
    PlayInfo* info = Play({track.head()});
    ASSERT_NE(info, nullptr);
    Midi_SeqPause(info, 1);
    ASSERT_EQ(info->state.load(), PLAY_PAUSED);
    TakeOverTheTimer(info);
    // Some of the notes may have sounded before the pause took hold, so the test compares counts
    // and not a fixed list.
    const std::size_t heard = Messages().size();
    const std::int64_t position = info->runningPosition;
    // If the callback did play, 100 calls would cover 96 ticks, enough for all three notes.
    Tick(info, 100);
    EXPECT_EQ(Messages().size(), heard);
    EXPECT_EQ(info->runningPosition, position);
    Midi_SeqAllNotesOff(info);
    Midi_SeqDeletePlayInfo(info);
}

TEST_F(EngineTest, ATempoEventChangesTheRateFromItsTick) {
    Track track;
    track.Tempo(0, 500000).Note(0, 60, 5).Tempo(10, 250000).Note(30, 62, 5);
    PlayInfo* info = Play({track.head()});
    ASSERT_NE(info, nullptr);
    TakeOverTheTimer(info);
    // From -100 in steps of 19 the position first passes 1000 at 1002, after 58 steps. The
    // position is the one the next callback will play, hence the extra call below. The bound on i
    // ends the loop if the position stops moving.
    for (int i = 0; i < 1000 && info->runningPosition <= 1000; ++i) Tick(info);
    Tick(info);  // the callback at or past tick 10 has played the change
    EXPECT_EQ(info->increment, 38);
    const std::int64_t before = info->runningPosition;
    Tick(info);
    EXPECT_EQ(info->runningPosition - before, 38);
    Midi_SeqAllNotesOff(info);
    Midi_SeqDeletePlayInfo(info);
}

TEST_F(EngineTest, TheTimeIndicationComesEveryTwentiethCallbackWithTheCurrentTick) {
    Track track;
    track.Tempo(0, 500000).Note(100000, 60, 5);
    PlayInfo* info = Play({track.head()});
    ASSERT_NE(info, nullptr);
    TakeOverTheTimer(info);
    // Brings the counter to the point where the very next callback sends an indication, however
    // many callbacks the real timer ran first.
    for (int i = 0; i < 20 && info->indicationCounter != 0; ++i) Tick(info);
    ASSERT_EQ(info->indicationCounter, 0);
    // Empties what was sent so far, so that only indications from the calls below are checked.
    TakeTimeIndications();
    // The next callback tells, then nineteen stay silent, then the twentieth tells again.
    const std::int32_t first = info->position / 100;
    Tick(info, 20);
    const std::int32_t second = info->position / 100;
    Tick(info, 20);
    const std::vector<std::int32_t> told = TakeTimeIndications();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), second);  // a busy program gets only the newest
    for (std::int32_t tick : told) EXPECT_TRUE(tick == first || tick == second) << tick;
    // Twenty callbacks of 19 are 380 hundredths, nearly four ticks, so the two values must differ;
    // if they did not, the checks above could not tell a new indication from an old one.
    EXPECT_NE(first, second);
    Midi_SeqDeletePlayInfo(info);
}

TEST_F(EngineTest, LoopingSilencesTheNotesStillSoundingBeforeItStartsAgain) {
    Track track;
    track.Tempo(0, kFast).Note(0, 60, 1000).Note(10, 62, 1000);
    PlayInfo* info = Play({track.head()}, -1, 20, 1);
    ASSERT_NE(info, nullptr);
    // Both notes would sound until ticks 1000 and 1010, so the note-offs in the first six messages
    // can only come from the loop at tick 20. Later messages depend on when the stop comes and are
    // not compared.
    ASSERT_TRUE(WaitForMessages(6));
    Midi_SeqStopFile(info);
    Midi_SeqDeletePlayInfo(info);
    const std::vector<std::string> heard = Messages();
    EXPECT_EQ(
        std::vector<std::string>(heard.begin(), heard.begin() + 6),
        (std::vector<std::string>{"90 3C 64", "3E 64", "80 3C 40", "3E 40", "90 3C 64", "3E 64"}));
}

TEST_F(EngineTest, AnEndThatIsNotAfterTheStartIsIgnored) {
    Track track;
    track.Tempo(0, kFast).Note(0, 60, 5).Note(10, 62, 5).Note(20, 64, 5);
    // Looping from 10 with an end at 10 would send the start's note every millisecond.
    PlayInfo* info = Play({track.head()}, 10, 10, 1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->end, -1);
    // Starting at 10 leaves the notes at 10 and 20, two messages each. With no end in force the
    // looped playback then stays alive in silence, ready for the second call.
    ASSERT_TRUE(WaitForMessages(4));
    Midi_SeqSetPlayExtents(info, 15, 5);
    EXPECT_EQ(info->end, -1);
    TakeOverTheTimer(info);
    // Fifty callbacks cover 48 ticks, enough to play the note at 20 again if the position had gone
    // back to 15.
    Tick(info, 50);
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"90 3E 64", "80 3E 40", "90 40 64", "80 40 40"}));
    Midi_SeqDeletePlayInfo(info);
}

TEST_F(EngineTest, ASongLongerThanThirtyTwoBitPositionsPlaysToItsEndAndFinishes) {
    // Tick 30,000,000 at division 15,360 is about 16 minutes in; the position is set
    // just before it under a pause, as fast-forward would. The note lasts 25 callbacks,
    // more than the 20 between time indications, whatever ran before the pause took hold.
    Track track;
    track.Note(30000000, 60, 768);
    tracks = {track.head()};
    header = Header(1, 15360);
    PlayInfo* info = Midi_SeqPlayFile(device, &header, tracks.data(), -1, -1, 0, nullptr, 0);
    ASSERT_NE(info, nullptr);
    Midi_SeqPause(info, 1);
    ASSERT_EQ(info->state.load(), PLAY_PAUSED);
    EXPECT_EQ(info->increment, 3072);  // 120 beats a minute
    // The LL matters: 30000000 * 100 is 3,000,000,000, too large for a 32-bit int. Three
    // increments before it leave a few callbacks of silence ahead of the note.
    info->runningPosition = 30000000LL * 100 - 3072 * 3;
    Midi_SeqPause(info, 0);
    ASSERT_TRUE(RunUntilFinished(info, 2000));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"90 3C 64", "80 3C 40"}));
    // The time indications went on past what 32 bits of hundredths hold (21,474,836).
    ASSERT_FALSE(ticks.empty());
    EXPECT_GT(ticks.back(), 29990000);
}

TEST_F(EngineTest, AStartBeyondThirtyTwoBitPositionsPlaysFromThere) {
    Track track;
    track.Tempo(0, kFast).Note(10, 60, 5).Note(25000020, 62, 5);
    PlayInfo* info = Play({track.head()}, 25000000);
    ASSERT_NE(info, nullptr);
    Midi_SeqPause(info, 1);
    ASSERT_EQ(info->state.load(), PLAY_PAUSED);
    EXPECT_GE(info->runningPosition, 2500000000LL);
    // The upper bound is the note's own tick, 25000020. The pause must take hold within those 20
    // ticks, about 21 callbacks, so that the note is still to come.
    EXPECT_LT(info->runningPosition, 2500002000LL);
    EXPECT_EQ(info->position, INT32_MAX);  // the published field saturates
    EXPECT_EQ(info->increment, 96);        // the tempo before the start holds
    Midi_SeqPause(info, 0);
    ASSERT_TRUE(RunUntilFinished(info));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"90 3E 64", "80 3E 40"}));
}

TEST_F(EngineTest, BeforeTheFirstTempoEventTheSongPlaysAt120BeatsAMinute) {
    // Notes at 0 and 48, the first tempo (250000 us a quarter) at 96: the first 48 ticks
    // take 4800 / 19 = 253 callbacks (250 ms at 120 beats a minute, the increment being
    // 19.2 truncated), not the 127 the later tempo would give them.
    Track track;
    track.Note(0, 60, 10).Note(48, 62, 10).Tempo(96, 250000).Note(200, 64, 10);
    PlayInfo* info = Play({track.head()});
    ASSERT_NE(info, nullptr);
    TakeOverTheTimer(info);
    EXPECT_EQ(info->increment, 19);
    // Accepts the note with or without its status byte, so the timing check does not rest on
    // running status.
    auto heardNote62 = [this] {
        for (const std::string& m : Messages())
            if (m == "90 3E 64" || m == "3E 64") return true;
        return false;
    };
    for (int i = 0; i < 400 && !heardNote62(); ++i) Tick(info);
    ASSERT_TRUE(heardNote62());
    // From -100 (before tick 0) in steps of 19: the callback at 4802, the first at or past
    // tick 48, sent it; 253 of those steps lie between tick 0 and it.
    EXPECT_EQ(info->runningPosition, 4802 + 19);
    EXPECT_EQ((4802 - 0 + 18) / 19, 253);
    // The event lies at 9600. With steps of at most 38 the position cannot pass 9700 before a
    // callback at or past 9600 has run, and the note at tick 200 is still far off.
    for (int i = 0; i < 400 && info->runningPosition <= 9700; ++i) Tick(info);
    EXPECT_EQ(info->increment, 38);  // the tempo event holds from its tick
    Midi_SeqAllNotesOff(info);
    Midi_SeqDeletePlayInfo(info);
}

TEST_F(EngineTest, EditsAtTheTickOfANoteDoNotSendItAgain) {
    // The slowest rate, 1 hundredth a millisecond: tick 0 lasts 100 callbacks. The test
    // runs the callback itself, so the position stays on the note's tick however long the
    // edits take on a loaded machine.
    Track track;
    track.Tempo(0, 0xFFFFFF).Note(0, 60, 10).Note(1, 62, 1);
    PlayInfo* info = Play({track.head()}, 0);
    ASSERT_NE(info, nullptr);
    TakeOverTheTimer(info);
    Tick(info);
    ASSERT_EQ(Messages(), std::vector<std::string>{"90 3C 64"});
    for (int edit = 0; edit < 2; ++edit) {
        // Starting an edit waits for the callback to answer its pause, as the timer's would.
        std::atomic<bool> paused{false};
        // Starting the edit needs its own thread: it blocks until a callback answers, and that
        // callback has to come from this one.
        std::thread editor([&] {
            Midi_SeqStartEdit(info);
            paused.store(true);
        });
        // Runs the callback only while a pause is being asked for, so it is the answer to the
        // request and not further playing.
        while (!paused.load())
            if (info->state.load() == PLAY_PAUSE_REQUESTED) Tick(info);
        editor.join();
        ASSERT_EQ(info->state.load(), PLAY_PAUSED);
        Midi_SeqFinishEdit(info, tracks.data());
        ASSERT_EQ(info->state.load(), PLAY_RUNNING);
        const std::int64_t before = info->runningPosition;
        // At one hundredth a callback each edit moves the song by 20, so both together stay well
        // within tick 0.
        Tick(info, 20);
        EXPECT_EQ(info->runningPosition, before + 20) << "the callbacks after the edit did not run";
    }
    EXPECT_EQ(info->runningPosition / 100, 0);
    Midi_SeqAllNotesOff(info);
    Midi_SeqDeletePlayInfo(info);
    // One note-on in spite of two edits. The note's end at tick 10 is never reached, so its
    // note-off comes from silencing the notes above.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"90 3C 64", "80 3C 40"}));
}

TEST_F(EngineTest, FinishingAnEditPlaysTheNewTracksFromTheCurrentTick) {
    Track before, after;
    before.Tempo(0, kFast).Note(10, 60, 5).Note(300, 62, 5);
    after.Tempo(0, kFast).Note(5, 64, 5).Note(300, 67, 5);
    PlayInfo* info = Play({before.head()});
    ASSERT_NE(info, nullptr);
    // The first message comes at tick 10, so the edit starts after the new track's note at 5 and,
    // if prompt, well before the notes at 300.
    ASSERT_TRUE(WaitForMessages(1));
    Midi_SeqStartEdit(info);
    ASSERT_EQ(info->state.load(), PLAY_PAUSED);
    ListNode* heads[] = {after.head()};
    Midi_SeqFinishEdit(info, heads);
    ASSERT_TRUE(RunUntilFinished(info));
    // The new track's note before the current tick is skipped; its next one carries
    // its status again after the edit.
    const std::vector<std::string> heard = Messages();
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard[0], "90 3C 64");
    EXPECT_EQ(std::vector<std::string>(heard.end() - 2, heard.end()),
              (std::vector<std::string>{"90 43 64", "80 43 40"}));
    // Pitch 62 belongs only to the replaced track, and 64 only to the note the new track has
    // already passed.
    for (const std::string& m : heard) {
        EXPECT_NE(Data1Of(m), 62) << m;
        EXPECT_NE(Data1Of(m), 64) << m;
    }
}

TEST_F(EngineTest, BeyondTheTrackHeapSurplusTracksAreNotPlayed) {
    // Sized in full at the start, so the tracks stay in place while their heads are collected.
    std::vector<Track> songTracks(PLAY_TRACK_HEAP_SIZE + 1);
    std::vector<ListNode*> heads;
    for (int i = 0; i < PLAY_TRACK_HEAP_SIZE + 1; ++i) {
        if (i == 0) songTracks[i].Tempo(0, kFast);
        // Pitch and channel together differ for each track, so no note counts as a repeat of
        // another. Track 130, for example, has pitch 2 on channel 1.
        songTracks[i].Note(0, static_cast<std::uint8_t>(i % 128), 5,
                           static_cast<std::uint8_t>(i / 128));
        heads.push_back(songTracks[i].head());
    }
    PlayInfo* info = Play(heads);
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(RunUntilFinished(info));
    // Note-ons end in velocity 64 hex, note-offs in 40; track 1025 is never heard.
    int noteOns = 0;
    for (const std::string& m : Messages())
        if (m.size() >= 5 && m.compare(m.size() - 2, 2, "64") == 0) ++noteOns;
    EXPECT_EQ(noteOns, PLAY_TRACK_HEAP_SIZE);
}

TEST_F(EngineTest, PlayFileAnswersNullWhenNoTimerCanStart) {
    std::vector<UINT> timers;
    // Uses up the process's timers: timeSetEvent answers 0 when it can create no more, which ends
    // the loop.
    for (UINT id;
         (id = timeSetEvent(
              1, 1, [](UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}, 0, TIME_PERIODIC));)
        timers.push_back(id);
    ASSERT_FALSE(timers.empty());
    Track track;
    track.Note(0, 60, 10);
    // An expectation and not an assertion, so that the timers are given back below even if it
    // fails.
    EXPECT_EQ(Play({track.head()}), nullptr);
    for (UINT id : timers) EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    EXPECT_TRUE(Messages().empty());
}

}  // namespace
