// Copies, filters, re-channelling and transposing.
#include <gtest/gtest.h>

#include <string>

#include "midi/error.h"
#include "platform/testing.h"
#include "tests/midi/track_fixture.h"

using namespace track_test;

namespace {

// Checks the track operations that clone, filter, re-channel and transpose by building a list from
// plain values, running one operation and comparing what it yields with expected values. The clone
// and the filters return new lists, so the tests drain the result and then look at the input again
// to see that it is unchanged; transposing works on the list it is given. Draining a list also
// frees it, so each list may be drained once, after its last use. One table of event kinds feeds
// both the clone and the event filter tests.
Ev Sys(std::int32_t t, std::uint8_t status) {
    return {t, status, 0, 0};
}
// The second data byte is fixed at 1. Equality of Ev ignores that byte for statuses 0xC0 and 0xD0,
// which carry a single data byte in MIDI.
Ev Chan(std::int32_t t, std::uint8_t status, std::uint8_t d1 = 60) {
    return {t, status, d1, 1};
}

// One event of every kind the event filter knows, plus the ones it never keeps, each
// paired with its bit (-1: never kept).
const std::vector<std::pair<Ev, int>>& EveryKind() {
    // Times rise by one from 0 to 25, so every entry is distinct and a lost or reordered event
    // shows up in the comparison. The bits run from 0 to 19, and a new kind needs its entry here
    // to be covered by the filter test.
    static const std::vector<std::pair<Ev, int>> kinds = {
        {Chan(0, 0x80), 0},
        {Chan(1, 0x91), 1},
        {Chan(2, 0xA2), 2},
        {Chan(3, 0xB3), 3},
        {Chan(4, 0xC4), 4},
        {Chan(5, 0xD5), 5},
        {Chan(6, 0xE6), 6},
        {Sys(7, 0xF0), 7},
        {Sys(8, 0xF2), -1},
        {Sys(9, 0xF6), -1},
        {Meta(10, 0x00, "s"), -1},
        {Meta(11, META_TEXT, "t"), 8},
        {Meta(12, META_TEMPO, "abc"), 9},
        {Meta(13, META_SMPTE_OFFSET, "smpte"), 10},
        {Meta(14, META_TIME_SIGNATURE, "ts"), 11},
        {Meta(15, META_KEY_SIGNATURE, "k"), 12},
        {Meta(16, META_SEQUENCER_SPECIFIC, "x"), 13},
        {Meta(17, META_COPYRIGHT, "c"), 14},
        {Meta(18, META_TRACK_NAME, "n"), 15},
        {Meta(19, META_INSTRUMENT, "i"), 16},
        {Meta(20, META_LYRIC, "l"), 17},
        {Meta(21, META_MARKER, "m"), 18},
        {Meta(22, META_CUE_POINT, "q"), 19},
        {Sys(23, 0xF8), -1},
        {Meta(24, 0x20, "p"), -1},
        {EndOfTrack(25), -1},
    };
    return kinds;
}

std::vector<Ev> EveryKindTrack() {
    std::vector<Ev> out;
    for (const auto& [e, bit] : EveryKind()) out.push_back(e);
    return out;
}

// Collects message box texts for as long as it lives. The hook holds a pointer to this object, so
// it must stay where it was built, and the destructor unhooks it before that pointer goes stale.
// The hook is shared by the process, so two of these at once would displace each other.
struct Warnings {
    std::vector<std::string> texts;
    Warnings() {
        vell::testing::SetMessageBoxHook(
            [this](HWND, const std::string& text, const std::string& caption, UINT) {
                EXPECT_EQ(caption, "MIDI Error");
                texts.push_back(text);
                return 1;
            });
    }
    ~Warnings() { vell::testing::SetMessageBoxHook({}); }
};

}  // namespace

TEST(TrackClone, CopiesEveryEventFromTheNodeOnAndLeavesTheInput) {
    const std::vector<Ev> in = EveryKindTrack();
    ListNode* t = MakeTrack(in);
    ListNode* copy = Midi_TrackClone(t);
    EXPECT_NE(copy, t);
    // The clone must be a list of its own, with no link back into the input.
    EXPECT_EQ(copy->prev, nullptr);
    EXPECT_EQ(Drain(copy), in);
    // Cloning from the third node skips the two before it, which is why the expected events start
    // at begin() + 2.
    EXPECT_EQ(Drain(Midi_TrackClone(t->next->next)), std::vector<Ev>(in.begin() + 2, in.end()));
    Midi_TrackDelete(t->next);  // frees the whole list, from its head (checked under ASan)
    EXPECT_EQ(Midi_TrackClone(nullptr), nullptr);
}

TEST(TrackFilterByEvent, KeepsEachKindOnlyForItsBit) {
    const std::vector<Ev> in = EveryKindTrack();
    ListNode* t = MakeTrack(in);
    // Bits 20 to 31 match no entry, so the expected list is empty there and a filter that let
    // something through would fail.
    for (int bit = 0; bit < 32; ++bit) {
        std::vector<Ev> expected;
        for (const auto& [e, b] : EveryKind())
            if (b == bit) expected.push_back(e);
        EXPECT_EQ(Drain(Midi_TrackFilterByEvent(t, 1u << bit)), expected) << "bit " << bit;
    }
    std::vector<Ev> all;
    for (const auto& [e, b] : EveryKind())
        if (b >= 0) all.push_back(e);
    EXPECT_EQ(Drain(Midi_TrackFilterByEvent(t, 0xFFFFFFFFu)), all)
        << "end of track, song position, tune request and sequence number are never kept";
    EXPECT_EQ(Drain(Midi_TrackFilterByEvent(t, TRACK_KIND_NOTE_ON | TRACK_KIND_TEMPO)),
              (std::vector<Ev>{Chan(1, 0x91), Meta(12, META_TEMPO, "abc")}));
    EXPECT_EQ(Drain(t), in);
}

TEST(TrackFilterByChannel, CopiesTheChannelsEventsAndNoMetaOrSystemEvents) {
    // The status 0xF2 has 2 as its low nibble, just like an event on channel 2, so a filter that
    // looked only at that nibble would wrongly keep it.
    ListNode* t = MakeTrack({On(0, 60, 5, 2), Meta(0, META_TEXT, "x"), Ctl(1, 7, 9, 2),
                             Off(2, 61, 3), Sys(3, 0xF2), EndOfTrack(4)});
    EXPECT_EQ(Drain(Midi_TrackFilterByChannel(t, 2)),
              (std::vector<Ev>{On(0, 60, 5, 2), Ctl(1, 7, 9, 2)}));
    EXPECT_EQ(Drain(Midi_TrackFilterByChannel(t, 0)), std::vector<Ev>{});
    EXPECT_EQ(Drain(Midi_TrackFilterByChannel(t, 15)), std::vector<Ev>{})
        << "a meta event's low nibble is no channel";
    LIST_DestroyList(t);
}

TEST(TrackFilterByPitch, DropsOnlyTheNoteOnsOutsideTheRange) {
    const std::vector<Ev> in = {On(0, 48),    On(1, 60),         Off(2, 48),   On(3, 72),
                                Ctl(4, 1, 1), Chan(5, 0xA0, 30), EndOfTrack(6)};
    ListNode* t = MakeTrack(in);
    // With 1 as the last argument, note-ons from pitch 60 up are kept, and with 0 those up to 60;
    // pitch 60 itself passes both ways. The note-off at 48 and the aftertouch at 30 pass too,
    // because only note-ons are tested.
    EXPECT_EQ(Drain(Midi_TrackFilterByPitch(t, 60, 1)),
              (std::vector<Ev>{On(1, 60), Off(2, 48), On(3, 72), Ctl(4, 1, 1), Chan(5, 0xA0, 30),
                               EndOfTrack(6)}));
    EXPECT_EQ(Drain(Midi_TrackFilterByPitch(t, 60, 0)),
              (std::vector<Ev>{On(0, 48), On(1, 60), Off(2, 48), Ctl(4, 1, 1), Chan(5, 0xA0, 30),
                               EndOfTrack(6)}));
    EXPECT_EQ(Drain(t), in);
}

TEST(TrackChangeChannel, MovesOnlyTheFromChannelsEventsKeepingTheirKind) {
    const std::vector<Ev> in = {On(0, 60, 5, 1), Ctl(1, 7, 9, 1), Chan(2, 0xE1, 3),
                                Off(3, 60, 2),   Sys(4, 0xF1),    Meta(5, META_TEXT, "a")};
    ListNode* t = MakeTrack(in);
    // Only the low nibble changes, so 0xE1 becomes 0xE9. The status 0xF1 also ends in 1 but must
    // stay, since system messages have no channel.
    EXPECT_EQ(Drain(Midi_TrackChangeChannel(t, 1, 9)),
              (std::vector<Ev>{On(0, 60, 5, 9), Ctl(1, 7, 9, 9), Chan(2, 0xE9, 3), Off(3, 60, 2),
                               Sys(4, 0xF1), Meta(5, META_TEXT, "a")}));
    // A meta event's status is 0xFF, so treating its low nibble as channel 15 would turn it into
    // 0xF0, the start of a system exclusive message.
    EXPECT_EQ(Drain(Midi_TrackChangeChannel(t, 15, 0)), in)
        << "meta and system events are no channel's";
    EXPECT_EQ(Drain(t), in);
}

TEST(TrackTranspose, MovesNoteKindsAndWarnsOncePerNoteLeftAlone) {
    struct Row {
        const char* name;
        std::vector<Ev> in;
        int semitones;
        std::vector<Ev> out;
        // Counts note events left alone, note-offs included: at +12 both the note-on and the
        // note-off at pitch 120 would reach 132, which gives two warnings.
        std::size_t warnings;
    } rows[] = {
        {"notes and polyphonic aftertouch move",
         {On(0, 60, 5), Off(1, 61), Chan(2, 0xA0, 62), Ctl(3, 60, 1), Chan(4, 0xC0, 60)},
         12,
         {On(0, 72, 5), Off(1, 73), Chan(2, 0xA0, 74), Ctl(3, 60, 1), Chan(4, 0xC0, 60)},
         0},
        {"a note past 127 stays, the others move",
         {On(0, 120), On(1, 100), Off(2, 120)},
         12,
         {On(0, 120), On(1, 112), Off(2, 120)},
         2},
        {"a note below 0 stays", {On(0, 3), On(1, 5)}, -4, {On(0, 3), On(1, 1)}, 1},
        {"the range ends are reachable", {On(0, 127), On(1, 0)}, 0, {On(0, 127), On(1, 0)}, 0},
    };
    for (const Row& r : rows) {
        // Built anew for each row, so the count starts at zero.
        Warnings w;
        ListNode* t = MakeTrack(r.in);
        Midi_TrackTranspose(t, r.semitones);
        EXPECT_EQ(Drain(t), r.out) << r.name;
        ASSERT_EQ(w.texts.size(), r.warnings) << r.name;
        // rfind with position 0 is a prefix test, so the line number that ends the message is free
        // to change.
        for (const std::string& text : w.texts)
            EXPECT_EQ(text.rfind("Error: Transposed note outside valid MIDI note range.\nLeaving "
                                 "unchanged. occurred in TRACK at line ",
                                 0),
                      0u)
                << text;
    }
}
