// Quantizing starts and durations.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "tests/midi/track_fixture.h"

using namespace track_test;

namespace {

// Checks quantizing of start times and note durations against a table of worked cases, a reference
// rule in plain 32-bit arithmetic and random tracks over the full range of times. This helper
// turns values into a list, quantizes it and returns the result as values, confirming on every
// call that the input list was not changed. The reference is compared only where its products fit
// in 32 bits; the table and the random tracks cover extreme values, where results must stay in
// range, in order and at least one tick long.
std::vector<Ev> Quantize(const std::vector<Ev>& in, std::uint16_t division, int starts,
                         int startShift, int durations, int durationShift) {
    const MidiHeader header{1, 1, division};
    ListNode* t = MakeTrack(in);
    std::vector<Ev> out =
        Drain(Midi_TrackQuantize(t, &header, starts, startShift, durations, durationShift));
    EXPECT_EQ(Drain(t), in) << "the input must be left as it was";
    return out;
}

// The rule in 32-bit arithmetic, for values small enough not to overflow it.
std::int32_t Start32(std::int32_t time, std::int32_t grid) {
    // Grid and time are in thousandths of a tick, so grids that are no whole number of ticks keep
    // their fraction. At division 96 and shift 4 the grid is 384000 >> 4 = 24000: time 11 gives
    // 23000 / 24000 = 0, and time 12 gives 24000 / 24000 = 1, which is tick 24.
    std::int32_t t = time * 1000;
    t = t + grid / 2;
    t = t / grid;
    t = t * grid;
    return t / 1000;
}
std::int32_t Duration32(std::int32_t duration, std::int32_t grid) {
    std::int32_t d = duration * 1000;
    // Anything under half a grid becomes one whole grid, so a note can't vanish. With a grid of
    // 48000, duration 10 becomes 48, 70 gives 94000 / 48000 = 1 and stays at 48, and 73 gives
    // 97000 / 48000 = 2 and becomes 96.
    d = d >= grid / 2 ? ((d + grid / 2) / grid) * grid : grid;
    return d / 1000;
}

}  // namespace

TEST(TrackQuantize, RoundsStartsAndDurationsAsTheTableSays) {
    struct Row {
        const char* name;
        std::vector<Ev> in;
        std::uint16_t division;
        // The two flags switch starts and durations on separately. Each shift halves a whole note
        // of four quarters that many times, so 0 is a whole note, 2 a quarter and 4 a sixteenth.
        int starts, startShift, durations, durationShift;
        std::vector<Ev> out;
    } rows[] = {
        {"sixteenths at 96: halves go up",
         {On(11, 60, 5), On(12, 61, 5), Ctl(13, 7, 1)},
         96,
         1,
         4,
         0,
         0,
         {On(0, 60, 5), On(24, 61, 5), Ctl(24, 7, 1)}},
        {"eighth durations at 96, never zero",
         {On(0, 60, 10), On(0, 61, 24), On(0, 62, 70), On(0, 63, 73), On(0, 64, 0)},
         96,
         0,
         0,
         1,
         3,
         {On(0, 60, 48), On(0, 61, 48), On(0, 62, 48), On(0, 63, 96), On(0, 64, 48)}},
        {"durations of other events are left alone",
         {Off(7, 60), Meta(7, META_TEXT, "x"), Ctl(30, 1, 1)},
         96,
         1,
         2,
         1,
         2,
         {Off(0, 60), Meta(0, META_TEXT, "x"), Ctl(0, 1, 1)}},
        {"a whole-note grid",
         {On(191, 60, 191), On(192, 61, 192)},
         96,
         1,
         0,
         1,
         0,
         {On(0, 60, 384), On(384, 61, 384)}},
        {"nothing asked, nothing changed", {On(11, 60, 13)}, 96, 0, 4, 0, 4, {On(11, 60, 13)}},
        {"times past 37 minutes at 480 a quarter",
         {On(3000241, 60, 2500000), On(2147483000, 61, 1)},
         480,
         1,
         2,
         1,
         2,
         {On(3000480, 60, 2499840), On(2147483040, 61, 480)}},
        {"rounding up past the last tick stays at the last tick",
         {On(INT32_MAX - 1000, 60, INT32_MAX), On(INT32_MAX, 61, 1)},
         1000,
         1,
         0,
         1,
         0,
         {On(INT32_MAX, 60, INT32_MAX), On(INT32_MAX, 61, 4000)}},
        {"negative times round like the 32-bit rule",
         {Ctl(-13, 1, 1), Ctl(-11, 1, 1)},
         96,
         1,
         4,
         0,
         0,
         {Ctl(0, 1, 1), Ctl(0, 1, 1)}},
        {"a grid finer than a tick keeps a note one tick long",
         {On(5, 60, 0), On(6, 61, 3)},
         96,
         1,
         9,
         1,
         9,
         {On(5, 60, 1), On(6, 61, 3)}},
        {"shifts past the arithmetic leave values alone",
         {On(5, 60, 7)},
         96,
         1,
         -1,
         1,
         200,
         {On(5, 60, 7)}},
    };
    // In the row with shift 9 the grid would be 384000 >> 9 = 750, less than a tick, so it is
    // raised to 1000 and a duration of 0 becomes 1. In the negative row, -13 gives -1000 / 24000,
    // which division truncates to 0.
    for (const Row& r : rows)
        EXPECT_EQ(Quantize(r.in, r.division, r.starts, r.startShift, r.durations, r.durationShift),
                  r.out)
            << r.name;
    const MidiHeader header{1, 1, 96};
    EXPECT_EQ(Midi_TrackQuantize(nullptr, &header, 1, 2, 1, 2), nullptr);
}

TEST(TrackQuantize, MatchesThe32BitRuleWhereverItDoesNotOverflow) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> division(1, 960), shift(0, 6);
    for (int round = 0; round < 2000; ++round) {
        const auto div = static_cast<std::uint16_t>(division(rng));
        const int ss = shift(rng), ds = shift(rng);
        const std::int32_t sg = (div * 4000) >> ss, dg = (div * 4000) >> ds;
        if (sg < 1000 || dg < 1000) continue;  // sub-tick grids are floored at one tick
        // Keeps value * 1000 plus half a grid inside 32 bits, as overflow would make the reference
        // itself undefined. For a grid of 3840000 the largest value is 2143643.
        std::uniform_int_distribution<std::int32_t> value(0, (INT32_MAX - std::max(sg, dg)) / 1000);
        std::vector<Ev> in;
        for (int i = 0; i < 20; ++i) in.push_back(On(value(rng), 60, value(rng)));
        // Sorted before expected is copied from it, so both lists pair up event by event even
        // where times are equal.
        std::sort(in.begin(), in.end(), [](const Ev& a, const Ev& b) { return a.time < b.time; });
        std::vector<Ev> expected = in;
        for (Ev& e : expected) {
            e.time = Start32(e.time, sg);
            e.duration = Duration32(e.duration, dg);
        }
        ASSERT_EQ(Quantize(in, div, 1, ss, 1, ds), expected) << "division " << div;
    }
}

TEST(TrackQuantize, KeepsRandomTracksInTimeOrder) {
    std::mt19937 rng(5);
    // Covers negative times and durations as well as values near both limits, where rounding in 32
    // bits would overflow and could break the order.
    std::uniform_int_distribution<std::int32_t> anyTime(INT32_MIN, INT32_MAX);
    std::uniform_int_distribution<int> division(1, 65535), shift(0, 12);
    for (int round = 0; round < 300; ++round) {
        std::vector<Ev> in;
        for (int i = 0; i < 50; ++i) in.push_back(On(anyTime(rng), 60, anyTime(rng)));
        std::sort(in.begin(), in.end(), [](const Ev& a, const Ev& b) { return a.time < b.time; });
        const std::vector<Ev> out =
            Quantize(in, static_cast<std::uint16_t>(division(rng)), 1, shift(rng), 1, shift(rng));
        ASSERT_EQ(out.size(), in.size());
        ASSERT_TRUE(NonDecreasing(out)) << "round " << round;
        // Holds even for negative durations and for grids that shift down to nothing, such as
        // division 1 with shift 12, where 4000 >> 12 is 0: the grid is then one tick, and a note
        // gets at least one grid.
        for (const Ev& e : out) ASSERT_GT(e.duration, 0) << "round " << round;
    }
}
