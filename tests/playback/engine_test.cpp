// The playback engine with the real timer thread, heard through the capture device.
#include <algorithm>

#include "playback_fixture.h"

using namespace playback_test;

namespace {

// 96 ticks a quarter at 100000 us a quarter: close to one tick a millisecond.
constexpr std::uint32_t kFast = 100000;

MidiHeader Header(std::uint16_t tracks, std::uint16_t division = 96) {
    return {1, tracks, division};
}

int Data1Of(const std::string& message) {
    std::istringstream in(message);
    unsigned first = 0, second = 0;
    in >> std::hex >> first;
    if (first < 0x80) return static_cast<int>(first);
    in >> std::hex >> second;
    return static_cast<int>(second);
}

class EngineTest : public CaptureTest {
protected:
    PlayInfo* Play(std::vector<ListNode*> heads, std::int32_t start = -1, std::int32_t end = -1,
                   std::int16_t looped = 0, const std::uint8_t* volumes = nullptr) {
        tracks = std::move(heads);
        header = Header(static_cast<std::uint16_t>(tracks.size()));
        return Midi_SeqPlayFile(device, &header, tracks.empty() ? nullptr : tracks.data(), start,
                                end, looped, volumes, 0);
    }
    static void AwaitState(PlayInfo* info, std::int16_t state) {
        for (int i = 0; i < 5000 && info->state.load() != state; ++i) SleepMs(1);
        ASSERT_EQ(info->state.load(), state);
    }
    std::vector<ListNode*> tracks;
    MidiHeader header{};
};

TEST_F(EngineTest, MergesTracksInTimeOrderWithRunningStatusAndNoteOffsAtVelocity64) {
    Track first, second;
    first.Tempo(0, kFast).Note(0, 60, 30).Note(10, 62, 30);
    second.Note(20, 64, 5, 1);
    PlayInfo* info = Play({first.head(), second.head()});
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(RunUntilFinished(info));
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
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"90 3C 64", "3C 64", "80 3C 40", "90 48 64", "80 48 40"}));
}

TEST_F(EngineTest, NoteOnsAbovePitch127AreNotPlayed) {
    Track track;
    track.Tempo(0, kFast).Note(0, 200, 10).Note(5, 60, 10);
    PlayInfo* info = Play({track.head()});
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(RunUntilFinished(info));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"90 3C 64", "80 3C 40"}));
}

TEST_F(EngineTest, AnEventAtTheEndOfTheExtentIsNotPlayed) {
    Track track;
    track.Tempo(0, kFast).Note(0, 60, 5).Note(10, 62, 5).Note(20, 64, 5);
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
    ASSERT_TRUE(WaitForMessages(10));
    Midi_SeqStopFile(info);
    EXPECT_EQ(info->state.load(), PLAY_STOPPED);
    Midi_SeqDeletePlayInfo(info);
    const std::vector<std::string> heard = Messages();
    const std::vector<std::string> round{"90 3C 64", "80 3C 40", "90 3E 64", "80 3E 40"};
    ASSERT_GE(heard.size(), 8u);
    EXPECT_TRUE(std::equal(round.begin(), round.end(), heard.begin()));
    EXPECT_TRUE(std::equal(round.begin(), round.end(), heard.begin() + 4));
    for (const std::string& m : heard) EXPECT_NE(Data1Of(m), 64) << m;
}

TEST_F(EngineTest, LoopingWithoutAnEndPlaysOnceAndThenRunsSilentlyWithoutFinishing) {
    Track track;
    track.Tempo(0, kFast).Note(0, 60, 5).Note(10, 62, 5);
    PlayInfo* info = Play({track.head()}, -1, -1, 1);
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(WaitForMessages(4));
    EXPECT_FALSE(RunUntilFinished(info, 200));
    EXPECT_EQ(info->state.load(), PLAY_RUNNING);
    Midi_SeqStopFile(info);
    EXPECT_EQ(info->state.load(), PLAY_STOPPED);
    Midi_SeqDeletePlayInfo(info);
    EXPECT_EQ(Messages().size(), 4u);
}

TEST_F(EngineTest, StoppingAPausedPlaybackEndsTheTimerAndSilencesSoundingNotes) {
    Track track;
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
    std::fill(std::begin(patches), std::end(patches), std::int16_t{-1});
    patches[0] = 5;
    patches[9] = 0x30;
    Midi_SetInitialPatches(patches);
    std::uint8_t volumes[16];
    for (int i = 0; i < 16; ++i) volumes[i] = static_cast<std::uint8_t>(100 + i);
    PlayInfo* info = Play({}, -1, -1, 0, volumes);
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(RunUntilFinished(info));
    std::vector<std::string> expected;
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
    MidiEvent* a = Midi_EventCreateNote(0, 0, 60, 100, 10);
    MidiEvent* b = Midi_EventCreateNote(0, 0, 62, 100, 10);
    Midi_SeqWriteEvent(info, a);
    Midi_SeqWriteEvent(info, b);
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
    std::vector<std::pair<std::int32_t, std::uint32_t>> tempos;  // time, us per quarter
    std::int32_t length;                                         // data bytes stored
    std::uint16_t division;
    std::int32_t start;
    std::int32_t increment;
};

class TempoTest : public EngineTest, public ::testing::WithParamInterface<TempoCase> {};

TEST_P(TempoTest, SetsTheIncrementFromTheTempoInForceAtTheStart) {
    const TempoCase& c = GetParam();
    Track track;
    for (auto [time, micros] : c.tempos) track.Tempo(time, micros, c.length);
    track.Note(100000, 60, 10);
    tracks = {track.head()};
    header = Header(1, c.division);
    PlayInfo* info = Midi_SeqPlayFile(device, &header, tracks.data(), c.start, -1, 0, nullptr, 0);
    ASSERT_NE(info, nullptr);
    Midi_SeqPause(info, 1);
    ASSERT_EQ(info->state.load(), PLAY_PAUSED);
    EXPECT_EQ(info->increment, c.increment);
    Midi_SeqStopFile(info);
    Midi_SeqDeletePlayInfo(info);
}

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
        TempoCase{"AStartBeforeAChangeUsesTheFirst", {{0, 500000}, {100, 250000}}, 3, 96, 50, 19}),
    [](const ::testing::TestParamInfo<TempoCase>& p) { return std::string(p.param.name); });

struct JumpCase {
    const char* name;
    bool forward;
    std::int32_t start, end;
    std::int32_t from;      // position, hundredths of a tick
    std::int32_t expected;  // position after the jump
};

class JumpTest : public EngineTest, public ::testing::WithParamInterface<JumpCase> {};

// The record is stopped first, so that the positions can be read exactly.
TEST_P(JumpTest, JumpsFourSecondsAtTheCurrentRateWithinTheExtents) {
    const JumpCase& c = GetParam();
    Track track;
    track.Tempo(0, 500000).Note(0, 60, 10).Note(200000, 62, 10);
    PlayInfo* info = Play({track.head()}, -1, -1, 1);
    ASSERT_NE(info, nullptr);
    Midi_SeqStopFile(info);
    ASSERT_EQ(info->state.load(), PLAY_STOPPED);
    Midi_SeqSetPlayExtents(info, c.start, c.end);
    info->position = c.from;
    if (c.forward)
        Midi_SeqFfwd(info);
    else
        Midi_SeqRewind(info);
    EXPECT_EQ(info->position, c.expected);
    Midi_SeqDeletePlayInfo(info);
}

// At 19 hundredths a millisecond four seconds are 760 ticks.
INSTANTIATE_TEST_SUITE_P(
    Jumps, JumpTest,
    ::testing::Values(JumpCase{"ForwardFourSeconds", true, -1, -1, 50000, 126000},
                      JumpCase{"ForwardStopsAtTheEnd", true, -1, 900, 50000, 90000},
                      JumpCase{"BackFourSeconds", false, -1, -1, 100000, 24000},
                      JumpCase{"BackWithinFourSecondsReachesZero", false, -1, -1, 50000, 0},
                      JumpCase{"BackStopsAtTheStart", false, 400, -1, 50000, 40000}),
    [](const ::testing::TestParamInfo<JumpCase>& p) { return std::string(p.param.name); });

TEST_F(EngineTest, FinishingAnEditPlaysTheNewTracksFromTheCurrentTick) {
    Track before, after;
    before.Tempo(0, kFast).Note(10, 60, 5).Note(300, 62, 5);
    after.Tempo(0, kFast).Note(5, 64, 5).Note(300, 67, 5);
    PlayInfo* info = Play({before.head()});
    ASSERT_NE(info, nullptr);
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
    for (const std::string& m : heard) {
        EXPECT_NE(Data1Of(m), 62) << m;
        EXPECT_NE(Data1Of(m), 64) << m;
    }
}

TEST_F(EngineTest, BeyondTheTrackHeapSurplusTracksAreNotPlayed) {
    std::vector<Track> songTracks(PLAY_TRACK_HEAP_SIZE + 1);
    std::vector<ListNode*> heads;
    for (int i = 0; i < PLAY_TRACK_HEAP_SIZE + 1; ++i) {
        if (i == 0) songTracks[i].Tempo(0, kFast);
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
    for (UINT id;
         (id = timeSetEvent(
              1, 1, [](UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}, 0, TIME_PERIODIC));)
        timers.push_back(id);
    ASSERT_FALSE(timers.empty());
    Track track;
    track.Note(0, 60, 10);
    EXPECT_EQ(Play({track.head()}), nullptr);
    for (UINT id : timers) EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    EXPECT_TRUE(Messages().empty());
}

}  // namespace
