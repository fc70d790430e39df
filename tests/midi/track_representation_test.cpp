// Delta aggregation and the two representations of notes.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/midi/track_fixture.h"

using namespace track_test;

namespace {

struct Case {
    const char* name;
    std::vector<Ev> in;
    std::vector<Ev> out;
};

// The conversion works in place, and t is still read as the head afterwards. That holds because a
// note-on only takes a note-off that comes after it, so the first node stays in the list.
std::vector<Ev> OnePoint(const std::vector<Ev>& in) {
    ListNode* t = MakeTrack(in);
    Midi_TrackConvertToOnePointRepre(t);
    return Drain(t);
}

std::vector<Ev> TwoPoint(const std::vector<Ev>& in) {
    ListNode* t = MakeTrack(in);
    std::vector<Ev> out = Drain(Midi_TrackConvertToTwoPointRepre(t));
    EXPECT_EQ(Drain(t), in) << "the input must be left as it was";
    return out;
}

// The pairing rule taken word for word: each note-on in turn searches ahead.
std::vector<Ev> SearchAheadOnePoint(std::vector<Ev> ev) {
    std::vector<bool> gone(ev.size(), false);
    auto endsNote = [](const Ev& e) {
        return (e.status & 0xF0) == 0x80 || ((e.status & 0xF0) == 0x90 && e.data2 == 0);
    };
    for (std::size_t i = 0; i < ev.size(); ++i) {
        // A velocity-0 note-on that no earlier note has taken gets past this test and starts a
        // note itself. The same event can therefore end one note or begin another, depending on
        // what came before.
        if (gone[i] || ev[i].status == MIDI_META || (ev[i].status & 0xF0) != 0x90) continue;
        std::size_t j = i + 1;
        for (; j < ev.size(); ++j)
            if (!gone[j] && ev[j].status != MIDI_META &&
                (ev[j].status & 0x0F) == (ev[i].status & 0x0F) && ev[j].data1 == ev[i].data1 &&
                endsNote(ev[j]))
                break;
        if (j < ev.size()) {
            ev[i].duration = ev[j].time - ev[i].time;
            gone[j] = true;
        } else {
            // With no note-off to take, the note lasts to the last event not yet taken. The step
            // back stops at i at the latest, since event i itself is not taken. For On(0, 60),
            // On(10, 62), Off(20, 60) the first note takes index 2, so the second steps back to
            // itself and gets 0.
            std::size_t last = ev.size() - 1;
            while (gone[last]) --last;
            ev[i].duration = ev[last].time - ev[i].time;
        }
    }
    std::vector<Ev> out;
    for (std::size_t i = 0; i < ev.size(); ++i)
        if (!gone[i]) out.push_back(ev[i]);
    return out;
}

// Two-point tracks with everything a file can hold: overlapping notes of one key,
// velocity-0 note-ons, stray note-offs, notes that never end.
std::vector<Ev> RandomTwoPointTrack(std::mt19937& rng, int count) {
    std::vector<Ev> out;
    // Four pitches on two channels give only eight keys, so notes of one key often overlap and the
    // order of pairing matters.
    std::uniform_int_distribution<int> kind(0, 9), pitch(60, 63), chan(0, 1), step(0, 20);
    std::int32_t t = 0;
    for (int i = 0; i < count; ++i) {
        // These are two separate draws: 12 of the 21 values of the first give a step of 0,
        // otherwise a second draw sets the step. Many events share a time, and times never go
        // down.
        t += step(rng) < 12 ? 0 : step(rng);
        const auto p = static_cast<std::uint8_t>(pitch(rng));
        const auto ch = static_cast<std::uint8_t>(chan(rng));
        const int k = kind(rng);
        if (k < 4)
            out.push_back(On(t, p, 0, ch));
        else if (k < 6)
            out.push_back(On(t, p, 0, ch, 0));
        else if (k < 9)
            out.push_back(Off(t, p, ch));
        else
            out.push_back(Ctl(t, 1, 2, ch));
    }
    return out;
}

}  // namespace

TEST(TrackAggregateDeltas, TurnsDeltasIntoAbsoluteTimesInPlace) {
    ListNode* t = MakeTrack({On(5, 60), Off(0, 60), Ctl(10, 7, 1), EndOfTrack(7)});
    Midi_TrackAggregateDeltas(t);
    // Each time is the running sum: 5, 5 + 0 = 5, 5 + 10 = 15, 15 + 7 = 22.
    EXPECT_EQ(Drain(t), (std::vector<Ev>{On(5, 60), Off(5, 60), Ctl(15, 7, 1), EndOfTrack(22)}));
    Midi_TrackAggregateDeltas(nullptr);
}

// Pairing is first in, first out. In the first case the note at 0 takes the note-off at 20 and the
// note at 10 the one at 30, so both last 20; pairing the newest note first would give 30 and 10.
TEST(TrackOnePoint, PairsNotesAsTheTableSays) {
    const Case cases[] = {
        {"first on pairs with first off",
         {On(0, 60), On(10, 60), Off(20, 60), Off(30, 60)},
         {On(0, 60, 20), On(10, 60, 20)}},
        {"an unmatched note lasts to the last event",
         {On(0, 60), Ctl(50, 7, 1), EndOfTrack(80)},
         {On(0, 60, 80), Ctl(50, 7, 1), EndOfTrack(80)}},
        {"a velocity-0 note-on ends the note",
         {On(0, 60), On(40, 60, 0, 0, 0), EndOfTrack(50)},
         {On(0, 60, 40), EndOfTrack(50)}},
        {"a lone velocity-0 note-on is a note of its own",
         {On(5, 60, 0, 0, 0), Off(15, 60)},
         {On(5, 60, 10, 0, 0)}},
        {"other channels and pitches do not end a note",
         {On(0, 60), Off(10, 60, 1), Off(20, 61), EndOfTrack(30)},
         {On(0, 60, 30), Off(10, 60, 1), Off(20, 61), EndOfTrack(30)}},
        {"an unmatched note before the last note-off reaches it",
         {On(0, 62), On(10, 60), Off(20, 60)},
         {On(0, 62, 20), On(10, 60, 10)}},
        {"a last node taken by an earlier note no longer counts",
         {On(0, 60), On(10, 62), Off(20, 60)},
         {On(0, 60, 20), On(10, 62, 0)}},
        {"note-offs without a note stay", {Off(0, 60), Ctl(3, 1, 1)}, {Off(0, 60), Ctl(3, 1, 1)}},
    };
    for (const Case& c : cases) EXPECT_EQ(OnePoint(c.in), c.out) << c.name;
}

TEST(TrackOnePoint, StartsFromTheHeadWhateverNodeIsGiven) {
    ListNode* t = MakeTrack({On(0, 60), Off(10, 60), On(20, 61), Off(25, 61)});
    ListNode* head = t;
    // The node passed is the second note-on, past the whole first pair. If the conversion began
    // there, the first note would keep its note-off.
    Midi_TrackConvertToOnePointRepre(t->next->next);
    EXPECT_EQ(Drain(head), (std::vector<Ev>{On(0, 60, 10), On(20, 61, 5)}));
    Midi_TrackConvertToOnePointRepre(nullptr);
}

TEST(TrackOnePoint, AgreesWithTheSearchAheadRuleOnRandomTracks) {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        // Lengths run from 1 to 60 events, each used five times.
        const std::vector<Ev> in = RandomTwoPointTrack(rng, 1 + round % 60);
        ASSERT_EQ(OnePoint(in), SearchAheadOnePoint(in)) << "round " << round;
    }
}

// Each note-off stands at its note's time plus duration: 0 + 96 = 96 and 96 + 10 = 106 in the
// first case. The tie case fixes the order 64, 60, 62, so a change in how the heap breaks ties
// shows up here.
TEST(TrackTwoPoint, PlacesNoteOffsAsTheTableSays) {
    const Case cases[] = {
        {"a note-off goes before a note-on of its time, with velocity 127",
         {On(0, 60, 96, 0, 90), On(96, 62, 10, 0, 80), EndOfTrack(200)},
         {On(0, 60, 96, 0, 90), Off(96, 60, 0, 127), On(96, 62, 10, 0, 80), Off(106, 62, 0, 127),
          EndOfTrack(200)}},
        {"note-offs after the last event follow it",
         {On(0, 60, 50, 3), EndOfTrack(10)},
         {On(0, 60, 50, 3), EndOfTrack(10), Off(50, 60, 3, 127)}},
        {"equal note-off times come out in the heap's tie order",
         {On(0, 60, 10), On(0, 62, 10), On(0, 64, 10), EndOfTrack(20)},
         {On(0, 60, 10), On(0, 62, 10), On(0, 64, 10), Off(10, 64, 0, 127), Off(10, 60, 0, 127),
          Off(10, 62, 0, 127), EndOfTrack(20)}},
        {"a zero-length note ends before the next event of its time",
         {On(5, 60, 0), Ctl(5, 7, 1)},
         {On(5, 60, 0), Off(5, 60, 0, 127), Ctl(5, 7, 1)}},
        {"other events are copied as they are",
         {Ctl(0, 7, 100), Meta(0, META_TRACK_NAME, "Piano"), Off(3, 40)},
         {Ctl(0, 7, 100), Meta(0, META_TRACK_NAME, "Piano"), Off(3, 40)}},
    };
    for (const Case& c : cases) EXPECT_EQ(TwoPoint(c.in), c.out) << c.name;
    EXPECT_EQ(Midi_TrackConvertToTwoPointRepre(nullptr), nullptr);
}

TEST(TrackTwoPoint, KeepsEveryNoteOffWhenManyNotesSound) {
    // 200 and 40000 sounding at once: past the old 96 and past 16-bit counts.
    for (int notes : {96, 200, 40000}) {
        std::vector<Ev> in;
        // Eight notes start at each time, the last at 39999 / 8 = 4999 in the largest run, and
        // each lasts 1000000, so none ends before all have started. There are 128 * 16 = 2048
        // keys, so 40000 notes also pile up on the same key.
        for (int i = 0; i < notes; ++i)
            in.push_back(On(i / 8, static_cast<std::uint8_t>(i % 128), 1000000,
                            static_cast<std::uint8_t>(i / 128 % 16)));
        in.push_back(EndOfTrack(notes));
        const std::vector<Ev> out = TwoPoint(in);
        const auto offs = std::count_if(out.begin(), out.end(),
                                        [](const Ev& e) { return (e.status & 0xF0) == 0x80; });
        EXPECT_EQ(offs, notes);
        EXPECT_EQ(out.size(), in.size() + static_cast<std::size_t>(notes));
        EXPECT_TRUE(NonDecreasing(out));
    }
}

TEST(TrackRoundTrip, TwoPointThenOnePointGivesBackTheTrack) {
    std::mt19937 rng(11);
    for (int round = 0; round < 20; ++round) {
        const std::vector<Ev> track = RandomOnePointTrack(rng, 2000, 1 + round % 4);
        ListNode* two = MakeTrack(TwoPoint(track));
        EXPECT_TRUE(NonDecreasing(Events(two)));
        Midi_TrackConvertToOnePointRepre(two);
        // For equality, the pairing has to take out each note-off that the first conversion put in
        // and reach the same duration from the times.
        ASSERT_EQ(Drain(two), track) << "round " << round;
    }
}
