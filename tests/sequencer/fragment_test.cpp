// MIDI fragments as clipboard data: the block a copy renders, its text form, and what a
// paste makes of a block, from this program or from any other.
#include "sequencer/fragment.h"

#include <cstring>

#include "tests/sequencer/model_fixture.h"

using namespace seq_test;
using namespace track_test;
using namespace vell::sequencer;

namespace {

using Bytes = std::vector<std::uint8_t>;
using FragmentBlocks = ModelTest;

// Renders a list that is expected to encode. The check is non-fatal, so after a failure the caller
// still gets whatever `out` holds.
Bytes Encode(ListNode* first, int division) {
    Bytes out;
    EXPECT_EQ(EncodeFragment(first, division, &out), FragmentStatus::Ok);
    return out;
}

std::vector<Ev> Decode(const Bytes& bytes, int division,
                       FragmentStatus expect = FragmentStatus::Ok) {
    // A non-null junk pointer goes in, so the null check below shows that a refused decode writes
    // null itself instead of leaving the caller's value alone.
    ListNode* events = reinterpret_cast<ListNode*>(1);
    EXPECT_EQ(DecodeFragment(bytes.data(), bytes.size(), division, &events), expect);
    if (expect != FragmentStatus::Ok) {
        EXPECT_EQ(events, nullptr);
        return {};
    }
    return Drain(events);
}

// Overwrites four bytes in host order. memcpy is used because record fields are not aligned, such
// as the meta length at offset 21. There is no range check: `at + 4` must lie within the vector.
void PutInt(Bytes& b, std::size_t at, std::int32_t v) {
    std::memcpy(b.data() + at, &v, sizeof v);
}

TEST(Fragment, ARunBecomesTheDivisionTheCountAndRecordsWithTimesFromTheFirst) {
    ListNode* track = MakeTrack({On(480, 60, 120, 2, 99), Ctl(600, 7, 100, 2),
                                 Meta(960, META_LYRIC, "twenty characters!!!")});
    const Bytes b = Encode(track, 480);
    // A channel record is 11 bytes: time 4, status, pitch and velocity 1 each, duration 4. A meta
    // record is time 4, status, type, length 4, then the text and its zero, here 10 + 20 + 1 = 31.
    ASSERT_EQ(b.size(), 4u + 11 + 11 + 31) << "a 20-character text takes length + 11 bytes";
    EXPECT_EQ(b[0] | (b[1] << 8), 480);
    EXPECT_EQ(b[2] | (b[3] << 8), 3);
    // The first record as it lies in memory: time 0, status, pitch, velocity, duration.
    EXPECT_EQ(Bytes(b.begin() + 4, b.begin() + 15),
              (Bytes{0, 0, 0, 0, 0x92, 60, 99, 120, 0, 0, 0}));
    EXPECT_EQ(Bytes(b.begin() + 15, b.begin() + 19), (Bytes{120, 0, 0, 0}));
    // The third record starts at 4 + 11 + 11 = 26. Its time 960 - 480 = 480 is stored low byte
    // first as 224 + 1 * 256, and its length 20 leaves out the terminator.
    EXPECT_EQ(Bytes(b.begin() + 26, b.begin() + 36),
              (Bytes{224, 1, 0, 0, 0xFF, META_LYRIC, 20, 0, 0, 0}));
    EXPECT_EQ(b.back(), 0) << "the text's terminator travels with it";
    EXPECT_EQ(Decode(b, 480), (std::vector<Ev>{On(0, 60, 120, 2, 99), Ctl(120, 7, 100, 2),
                                               Meta(480, META_LYRIC, "twenty characters!!!")}));
    EXPECT_EQ(Events(track)[0].time, 480) << "the track is left as it was";
    Midi_TrackDelete(track);

    Bytes none;
    EXPECT_EQ(EncodeFragment(nullptr, 480, &none), FragmentStatus::Empty);
    EXPECT_TRUE(none.empty());
}

TEST(Fragment, ARenderedRunStopsAtTheTailOfItsList) {
    ListNode* track = MakeTrack(
        {On(0, 60, 10), On(100, 62, 10), On(200, 64, 10), On(300, 65, 10), On(400, 67, 10)});
    // The middle three, detached as the views detach a selection for the copy.
    ListNode* second = track->next;
    // The last node is looked up before the first cut, since afterwards the list from `track` ends
    // at its first event.
    ListNode* fifth = LIST_Last(track);
    LIST_Split(second);
    // The node that now ends the middle part is kept so that the fifth event can be joined on
    // again below.
    ListNode* fourth = LIST_Split(fifth);
    const Bytes b = Encode(second, 96);
    EXPECT_EQ(b[2] | (b[3] << 8), 3);
    EXPECT_EQ(b.size(), 4u + 3 * 11);
    // Times count from the first event of the detached part: 100, 200 and 300 become 0, 100 and
    // 200.
    EXPECT_EQ(Decode(b, 96), (std::vector<Ev>{On(0, 62, 10), On(100, 64, 10), On(200, 65, 10)}));
    LIST_Nconc(track, second);
    LIST_Nconc(fourth, fifth);
    EXPECT_EQ(Events(track).size(), 5u);
    Midi_TrackDelete(track);
}

TEST(Fragment, MoreEventsThanTheCountCanHoldAreRefusedWhole) {
    std::vector<Ev> many;
    // The count field has 16 bits, so 65535 is its largest value and 70000 events cannot be
    // written in it.
    for (int i = 0; i < 70000; ++i) many.push_back(Ctl(i, 7, i & 0x7F));
    ListNode* track = MakeTrack(many);
    // The buffer starts with old bytes and the handle below with a junk value, so the checks show
    // that a refusal clears both.
    Bytes b{1, 2, 3};
    EXPECT_EQ(EncodeFragment(track, 480, &b), FragmentStatus::TooManyEvents);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(EncodeFragmentText(track, 480, PatchMap(), &b), FragmentStatus::TooManyEvents);
    HGLOBAL block = 7;
    EXPECT_EQ(RenderFragment(track, 480, &block), FragmentStatus::TooManyEvents);
    EXPECT_EQ(block, 0u);
    Midi_TrackDelete(track);

    // Exactly the limit is accepted. Its count 0xFFFF must be read back as unsigned, or it would
    // turn negative.
    many.resize(FRAGMENT_MAX_EVENTS);
    track = MakeTrack(many);
    EXPECT_EQ(EncodeFragment(track, 480, &b), FragmentStatus::Ok);
    EXPECT_EQ(b[2] | (b[3] << 8), 0xFFFF);
    EXPECT_EQ(Decode(b, 480).size(), FRAGMENT_MAX_EVENTS);
    Midi_TrackDelete(track);
}

TEST(Fragment, PastingRescalesTimesAndDurationsByTheTwoDivisions) {
    ListNode* track = MakeTrack({On(0, 60, 48), Ctl(96, 7, 1), On(97, 61, 1), Meta(192, 1, "t")});
    const Bytes b = Encode(track, 96);
    Midi_TrackDelete(track);
    // The factor is 480 / 96 = 5, so time 97 becomes 485 and duration 1 becomes 5.
    EXPECT_EQ(Decode(b, 480),
              (std::vector<Ev>{On(0, 60, 240), Ctl(480, 7, 1), On(485, 61, 5), Meta(960, 1, "t")}));
    // 97 * 100 / 96 is 101.04 and gives 101; 1 * 100 / 96 is 1.04 and gives 1.
    EXPECT_EQ(Decode(b, 100),
              (std::vector<Ev>{On(0, 60, 50), Ctl(100, 7, 1), On(101, 61, 1), Meta(200, 1, "t")}))
        << "truncated toward zero";
    EXPECT_EQ(Decode(b, 96),
              (std::vector<Ev>{On(0, 60, 48), Ctl(96, 7, 1), On(97, 61, 1), Meta(192, 1, "t")}));

    // A division of 0 or less from another program means no rescaling; huge factors hold
    // at the ends of the time range.
    for (std::uint16_t q : {0x0000, 0x8000, 0xFFFF}) {
        // Only the header's division changes. Read as signed 16-bit numbers, 0x8000 is -32768 and
        // 0xFFFF is -1, so the second event stays at 96 although the target division is 480.
        Bytes other = b;
        other[0] = static_cast<std::uint8_t>(q);
        other[1] = static_cast<std::uint8_t>(q >> 8);
        EXPECT_EQ(Decode(other, 480)[1].time, 96) << q;
    }
    Bytes tiny = b;
    tiny[0] = 1;
    tiny[1] = 0;
    // Offset 26 is the time of the third record. With division 1 read into 30000 the factor is
    // 30000: 96 becomes 2880000, which fits, while 0x7FFFFFFF would overflow and stays at the
    // maximum.
    PutInt(tiny, 4 + 11 + 11, 0x7FFFFFFF);
    const std::vector<Ev> held = Decode(tiny, 30000);
    EXPECT_EQ(held[1].time, 96 * 30000);
    EXPECT_EQ(held[2].time, 0x7FFFFFFF);
}

TEST_F(FragmentBlocks, BlocksComeFromAndGoToGlobalMemoryCheckedByTheirRealSize) {
    ListNode* track = MakeTrack({On(10, 60, 10), Meta(20, META_MARKER, "m")});
    HGLOBAL block = 0;
    ASSERT_EQ(RenderFragment(track, 240, &block), FragmentStatus::Ok);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(GlobalSize(block), 4u + 11 + 12);
    ListNode* events = nullptr;
    ASSERT_EQ(DecodeFragmentBlock(block, 240, &events), FragmentStatus::Ok);
    EXPECT_EQ(Drain(events), (std::vector<Ev>{On(0, 60, 10), Meta(10, META_MARKER, "m")}));
    // A block shorter than its records: the count is checked against the block's size.
    ASSERT_EQ(GlobalReAlloc(block, 4 + 11 + 11, GMEM_MOVEABLE), block);
    // 26 of the 27 bytes remain, so the marker's record lacks the byte of its terminator.
    events = reinterpret_cast<ListNode*>(1);
    EXPECT_EQ(DecodeFragmentBlock(block, 240, &events), FragmentStatus::Unreadable);
    EXPECT_EQ(events, nullptr);
    GlobalFree(block);
    EXPECT_EQ(DecodeFragmentBlock(block, 240, &events), FragmentStatus::Unreadable)
        << "a stale handle";

    ASSERT_EQ(RenderFragmentText(track, 240, PatchMap(), &block), FragmentStatus::Ok);
    const auto* text = static_cast<const char*>(GlobalLock(block));
    // The note lasts 10 of 240 ticks, 0.0417 of a quarter, printed as 0.042; the marker starts at
    // that same time. Channel 0 is printed as 1. The string is built from the block's size, so the
    // final zero is compared too.
    EXPECT_EQ(
        std::string(text, GlobalSize(block)),
        std::string("  0.000:\tNote On:  1\tC \t5\t100\t0.042\n  0.042:\tText Marker: m\n") + '\0');
    GlobalUnlock(block);
    GlobalFree(block);
    Midi_TrackDelete(track);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FragmentBlocks, TheTextFormHasOneLineAnEventWithNamesRelativeTimesAndAFinalZero) {
    PatchSet kit;
    kit.isPercussion = 1;
    SetName(kit, 36, "Kick");
    PatchMap map;
    map.Assign(9, &kit);
    ListNode* track = MakeTrack({On(480, 36, 240, 9, 90), On(960, 38, 240, 9, 90),
                                 Meta(1440, META_TEXT, std::string(300, 'x'))});
    Bytes b;
    ASSERT_EQ(EncodeFragmentText(track, 480, map, &b), FragmentStatus::Ok);
    const std::string text(b.begin(), b.end());
    // Pitch 36 has a name in the kit and 38 has none, so 38 appears as a number. The prefix of the
    // text line is 21 characters, and the 300 x's are cut so that prefix and text fill
    // FRAGMENT_TEXT_LINE - 1 before the newline.
    EXPECT_EQ(text,
              "  0.000:\tNote On: 10\tKick\t 90\t0.500\n  1.000:\tNote On: 10\t38\t 90\t0.500\n"
              "  2.000:\tText Event: " +
                  std::string(FRAGMENT_TEXT_LINE - 1 - 21, 'x') + "\n" + '\0');
    EXPECT_EQ(Events(track)[0].time, 480);
    Midi_TrackDelete(track);
}

// Blocks another program may have put on the clipboard in the fragment's format.
TEST(Fragment, AMalformedBlockIsRefusedWholeAndNothingIsMade) {
    ListNode* track = MakeTrack({On(0, 60, 10), Meta(5, META_TEXT, "abc"), Ctl(9, 1, 2)});
    const Bytes good = Encode(track, 96);
    Midi_TrackDelete(track);
    ASSERT_EQ(good.size(), 4u + 11 + 14 + 11);

    // Each case changes its own copy, so one case's damage does not reach the next.
    auto with = [&](auto change) {
        Bytes b = good;
        change(b);
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // A length of 4 instead of 3 makes the meta record 15 bytes and leaves 10 for the last, which
    // needs 11. In the final case the status becomes 0xFF, so bytes that were velocity and
    // duration are read as a text length.
    const Case cases[] = {
        {"no header", Bytes{}},
        {"half a header", Bytes{96, 0, 1}},
        {"65535 events in 20 bytes",
         Bytes{96, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0x90, 60, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"one record too many", with([](Bytes& b) { b[2] = 4; })},
        {"the last record cut short", Bytes(good.begin(), good.end() - 1)},
        {"a meta length of 0xFFFFFFFF", with([](Bytes& b) { PutInt(b, 4 + 11 + 6, -1); })},
        {"a meta length past the block", with([](Bytes& b) { PutInt(b, 4 + 11 + 6, 4); })},
        {"a meta record no list node holds", with([](Bytes& b) {
             // One more than the longest text that fits a node whose size, link included, is at
             // most 0xFFFF. The block grows as well, so the claimed text does lie inside it and
             // the node's limit is what it breaks.
             PutInt(b, 4 + 11 + 6, static_cast<std::int32_t>(0xFFFF - 11 - LIST_LINK_SIZE + 1));
             b.resize(b.size() + 0xFFFF);
         })},
        {"a channel record turned meta at the end",
         with([](Bytes& b) { b[4 + 11 + 14 + 4] = 0xFF; })},
    };
    for (const Case& c : cases) {
        ListNode* events = reinterpret_cast<ListNode*>(1);
        EXPECT_EQ(DecodeFragment(c.bytes.data(), c.bytes.size(), 480, &events),
                  FragmentStatus::Unreadable)
            << c.what;
        EXPECT_EQ(events, nullptr) << c.what;
    }
    // The largest meta record a node holds is taken; trailing bytes after the records are
    // the block's slack.
    Bytes largest = with([](Bytes& b) { b[2] = 1; });
    // Keeps the header and the first 11 bytes, then rewrites that note as a meta record: status at
    // 8, type at 9, length at 10 to 13, text from 14.
    largest.resize(4 + 11);
    const auto length = static_cast<std::int32_t>(0xFFFF - 11 - LIST_LINK_SIZE);
    largest[8] = 0xFF;
    largest[9] = META_TEXT;
    PutInt(largest, 10, length);
    largest.resize(4 + 11 + length + 100, 'y');
    const std::vector<Ev> big = Decode(largest, 96);
    ASSERT_EQ(big.size(), 1u);
    // Byte 14 is still the zero from the note's duration, so the text begins with a zero and its
    // size has to come from the record's length, not from a search for the terminator.
    EXPECT_EQ(big[0].text.size(), static_cast<std::size_t>(length));
    EXPECT_EQ(Decode(Bytes{96, 0, 0, 0}, 96, FragmentStatus::Empty).size(), 0u);
}

TEST(Fragment, ATextRecordWithoutItsTerminatorStillGivesAString) {
    // The length is 3 and 'Z' stands where the zero belongs. The record has its full 14 bytes, so
    // it is accepted, and the node's copy must end after "abc".
    Bytes b{96, 0, 1, 0, 0, 0, 0, 0, 0xFF, META_TEXT, 3, 0, 0, 0, 'a', 'b', 'c', 'Z'};
    ListNode* events = nullptr;
    ASSERT_EQ(DecodeFragment(b.data(), b.size(), 96, &events), FragmentStatus::Ok);
    const auto* e = LIST_Payload<MidiEvent>(events);
    EXPECT_STREQ(reinterpret_cast<const char*>(e->data), "abc");
    LIST_DestroyList(events);
}

}  // namespace
