// Merging, splitting and inserting tracks.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "tests/midi/track_fixture.h"

using namespace track_test;

namespace {

// Checks merging, splitting and inserting both by the events that result and by who owns the nodes
// afterwards. Merging copies nodes unless one input can serve as the answer, splitting moves nodes
// between two lists, and inserting takes over both lists and returns one. Those differences decide
// what each test frees, so sets of node addresses are compared where copying or moving matters. A
// randomized round trip joins splitting and merging, using an order of events that ignores how
// ties in time were interleaved.
std::set<ListNode*> NodesOf(ListNode* n) {
    std::set<ListNode*> out;
    for (n = LIST_First(n); n; n = n->next) out.insert(n);
    return out;
}

// Events of one time in a canonical order, so that two interleavings compare equal.
std::vector<Ev> ByTimeThenContent(std::vector<Ev> events) {
    // Compares field by field with time first, so sorting can only reorder events that share a
    // time. Two lists then come out equal exactly when each time holds the same events.
    std::sort(events.begin(), events.end(), [](const Ev& a, const Ev& b) {
        return std::tie(a.time, a.status, a.data1, a.data2, a.duration, a.text) <
               std::tie(b.time, b.status, b.data1, b.data2, b.duration, b.text);
    });
    return events;
}

}  // namespace

TEST(TrackMerge, InterleavesByTimeTakingBOnTiesAndKeepsOneEndOfTrack) {
    struct Row {
        const char* name;
        std::vector<Ev> a, b, out;
    } rows[] = {
        {"the later end of track stays",
         {On(0, 60, 5), Ctl(10, 1, 1), EndOfTrack(20)},
         {Ctl(5, 2, 2), Ctl(10, 3, 3), EndOfTrack(30)},
         {On(0, 60, 5), Ctl(5, 2, 2), Ctl(10, 3, 3), Ctl(10, 1, 1), EndOfTrack(30)}},
        {"ending together keeps one end of track",
         {Ctl(3, 1, 1), EndOfTrack(10)},
         {Ctl(0, 2, 2), EndOfTrack(10)},
         {Ctl(0, 2, 2), Ctl(3, 1, 1), EndOfTrack(10)}},
        {"the rest of the longer input is copied whole",
         {Ctl(0, 1, 1)},
         {Ctl(1, 2, 2), EndOfTrack(4), Ctl(5, 3, 3)},
         {Ctl(0, 1, 1), Ctl(1, 2, 2), EndOfTrack(4), Ctl(5, 3, 3)}},
    };
    for (const Row& r : rows) {
        ListNode* a = MakeTrack(r.a);
        ListNode* b = MakeTrack(r.b);
        ListNode* m = Midi_TrackMerge(a, b);
        // No merged node may belong to an input, because all three lists are freed separately
        // below and a shared node would be freed twice.
        for (ListNode* n : NodesOf(m)) EXPECT_FALSE(NodesOf(a).count(n) || NodesOf(b).count(n));
        EXPECT_EQ(Drain(m), r.out) << r.name;
        EXPECT_EQ(Drain(a), r.a);
        EXPECT_EQ(Drain(b), r.b);
    }
}

TEST(TrackMerge, ReturnsAnInputItselfWhereNothingNeedsCopying) {
    ListNode* a = MakeTrack({On(1, 60, 5), EndOfTrack(9)});
    ListNode* eot = MakeTrack({EndOfTrack(0)});
    // Several results here are the same pointer as a, so a is freed once at the end and the
    // results are not freed at all. A caller of Midi_TrackMerge has to compare pointers before
    // freeing in the same way.
    EXPECT_EQ(Midi_TrackMerge(a, a), a);
    EXPECT_EQ(Midi_TrackMerge(a, nullptr), a);
    EXPECT_EQ(Midi_TrackMerge(nullptr, a), a);
    EXPECT_EQ(Midi_TrackMerge(nullptr, nullptr), nullptr);
    EXPECT_EQ(Midi_TrackMerge(eot, a), a) << "a dropped end of track appends nothing";
    LIST_DestroyList(a);
    LIST_DestroyList(eot);
}

TEST(TrackSplit, MovesTheMatchingNodesKeepingBothOrders) {
    // Mixes channels 0 and 1, pitches on both sides of 60, a note-off and meta events, so each row
    // has both near misses and matches.
    const std::vector<Ev> in = {On(0, 48),       Ctl(1, 7, 1), On(2, 60, 3, 1),
                                On(3, 72),       Off(4, 48),   Meta(5, META_TEXT, "t"),
                                On(6, 59, 1, 1), EndOfTrack(7)};
    struct Row {
        const char* name;
        bool byPitch;
        std::uint8_t value;
        std::vector<Ev> taken, left;
    } rows[] = {
        {"pitch 60 takes the note-ons at or below it",
         true,
         60,
         {On(0, 48), On(2, 60, 3, 1), On(6, 59, 1, 1)},
         {Ctl(1, 7, 1), On(3, 72), Off(4, 48), Meta(5, META_TEXT, "t"), EndOfTrack(7)}},
        {"channel 1 takes its events only",
         false,
         1,
         {On(2, 60, 3, 1), On(6, 59, 1, 1)},
         {On(0, 48), Ctl(1, 7, 1), On(3, 72), Off(4, 48), Meta(5, META_TEXT, "t"), EndOfTrack(7)}},
        {"channel 0 takes no meta event",
         false,
         0,
         {On(0, 48), Ctl(1, 7, 1), On(3, 72), Off(4, 48)},
         {On(2, 60, 3, 1), Meta(5, META_TEXT, "t"), On(6, 59, 1, 1), EndOfTrack(7)}},
        {"nothing matches", true, 10, {}, in},
        {"channel 15 takes nothing from meta events", false, 15, {}, in},
    };
    for (const Row& r : rows) {
        ListNode* track = MakeTrack(in);
        // Addresses are taken before the split, since the split relinks these nodes and may change
        // track itself.
        const std::set<ListNode*> before = NodesOf(track);
        // The split gets the address of track because the head can be among the nodes taken: at
        // pitch 60 the first note goes, and track must move on to the controller at time 1.
        ListNode* taken = r.byPitch ? Midi_TrackSplitByPitch(&track, r.value)
                                    : Midi_TrackSplitByChannel(&track, r.value);
        std::set<ListNode*> after = NodesOf(track);
        after.merge(NodesOf(taken));
        EXPECT_EQ(after, before) << r.name << ": nodes are moved, never copied or freed";
        // Events starts at the pointer it is given, unlike Drain, which first goes back to the
        // head. A pointer left in the middle of a list would therefore show up as missing events,
        // and a wrong back link throws.
        EXPECT_EQ(Events(track), r.left) << r.name;
        EXPECT_EQ(Events(taken), r.taken) << r.name;
        LIST_DestroyList(track);
        LIST_DestroyList(taken);
    }
}

TEST(TrackSplit, LeavesNullWhenEverythingIsTaken) {
    ListNode* track = MakeTrack({On(0, 40), On(1, 50)});
    ListNode* taken = Midi_TrackSplitByPitch(&track, 60);
    EXPECT_EQ(track, nullptr);
    EXPECT_EQ(Drain(taken), (std::vector<Ev>{On(0, 40), On(1, 50)}));
    // The track is null by now, so this covers splitting an empty list; the next line covers
    // having no list pointer at all.
    EXPECT_EQ(Midi_TrackSplitByChannel(&track, 0), nullptr);
    EXPECT_EQ(Midi_TrackSplitByPitch(nullptr, 0), nullptr);
}

TEST(TrackSplit, MergeOfASplitByChannelGivesBackTheTrack) {
    // A fixed seed makes a failing round repeat with the same standard library.
    std::mt19937 rng(13);
    for (int round = 0; round < 40; ++round) {
        const std::vector<Ev> in = RandomOnePointTrack(rng, 500, 4);
        ListNode* rest = MakeTrack(in);
        // The tracks use channels 0 to 3, so every fifth round asks for channel 4, which takes
        // nothing and leaves the merge with one empty input.
        ListNode* taken = Midi_TrackSplitByChannel(&rest, static_cast<std::uint8_t>(round % 5));
        ListNode* merged = Midi_TrackMerge(rest, taken);
        const std::vector<Ev> out = Events(LIST_First(merged));
        EXPECT_TRUE(NonDecreasing(out));
        // Exact order can't be expected: the merge takes from its second input on ties, so the
        // events split off move ahead of others at the same time.
        ASSERT_EQ(ByTimeThenContent(out), ByTimeThenContent(in)) << "round " << round;
        // The merge may hand back rest or taken itself, and freeing it here as well would free
        // that list twice.
        if (merged != rest && merged != taken) LIST_DestroyList(merged);
        LIST_DestroyList(rest);
        LIST_DestroyList(taken);
    }
}

TEST(TrackInsert, ShiftsTheInsertedTrackAndEverythingAfterIt) {
    struct Row {
        const char* name;
        std::int32_t time;
        std::vector<Ev> insert, target;
        // 0 asks for the length to be measured. In the first row the notes end at 0+10 and 100+50,
        // so the length is 150 and the target's events at 200 and 300 move to 350 and 450. A
        // target event exactly at the insertion time moves as well: in the second row 10 becomes
        // 17.
        std::int32_t length;
        std::vector<Ev> out;
    } rows[] = {
        {"length 0 reaches the end of the last note",
         200,
         {On(0, 60, 10), On(100, 61, 50), Ctl(120, 1, 1)},
         {On(0, 50, 5), Ctl(200, 2, 2), EndOfTrack(300)},
         0,
         {On(0, 50, 5), On(200, 60, 10), On(300, 61, 50), Ctl(320, 1, 1), Ctl(350, 2, 2),
          EndOfTrack(450)}},
        {"a given length",
         10,
         {Ctl(0, 1, 1)},
         {Ctl(5, 2, 2), Ctl(10, 3, 3), Ctl(11, 4, 4)},
         7,
         {Ctl(5, 2, 2), Ctl(10, 1, 1), Ctl(17, 3, 3), Ctl(18, 4, 4)}},
        {"inserting at the start makes a new head",
         0,
         {Ctl(0, 1, 1)},
         {Ctl(0, 2, 2)},
         0,
         {Ctl(0, 1, 1), Ctl(0, 2, 2)}},
        {"past the end it is appended",
         50,
         {On(0, 60, 5)},
         {Ctl(0, 2, 2), EndOfTrack(40)},
         0,
         {Ctl(0, 2, 2), EndOfTrack(40), On(50, 60, 5)}},
        {"into nothing", 30, {Ctl(1, 1, 1)}, {}, 0, {Ctl(31, 1, 1)}},
        {"nothing inserted", 30, {}, {Ctl(1, 1, 1)}, 0, {Ctl(1, 1, 1)}},
        {"times stay inside 32 bits",
         10,
         {Ctl(0, 1, 1)},
         {Ctl(10, 2, 2), Ctl(INT32_MAX - 3, 3, 3)},
         100,
         {Ctl(10, 1, 1), Ctl(110, 2, 2), Ctl(INT32_MAX, 3, 3)}},
    };
    for (const Row& r : rows) {
        // Both lists are given up to the call and only the joined one is freed. In the last row
        // INT32_MAX - 3 plus 100 would overflow, so the time stops at INT32_MAX.
        ListNode* joined =
            Midi_TrackInsert(r.time, MakeTrack(r.insert), MakeTrack(r.target), r.length);
        // Checked on its own because Drain finds the head by itself and would hide a result that
        // points into the middle, such as the old head after an insertion at time 0.
        EXPECT_EQ(joined, LIST_First(joined)) << r.name;
        EXPECT_EQ(Drain(joined), r.out) << r.name;
    }
}
