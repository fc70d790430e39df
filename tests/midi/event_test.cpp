/*
 * Checks the functions that build MIDI event records and wrap them in list nodes. Channel events
 * carry two data bytes and a duration, while meta events carry a type, a length and that many
 * bytes, followed by a terminator. The tests build an event, compare its fields or raw bytes, and
 * free it with std::free. Once an event has been given to a list node without being kept, the node
 * is what gets destroyed.
 */
#include "midi/event.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "midi/list.h"

namespace {

std::vector<std::uint8_t> MetaData(const MidiEvent* e) {
    return std::vector<std::uint8_t>(e->data, e->data + e->length);
}

TEST(Event, SoundEventAndNoteCombineKindAndChannel) {
    // The kind supplies the high half of the status and the channel the low half: 0xB0 with
    // channel 9 gives 0xB9. The time is signed, so -7 survives.
    MidiEvent* cc = Midi_EventCreateSoundEvt(0xB0, -7, 9, 64, 127);
    EXPECT_EQ(cc->time, -7);
    EXPECT_EQ(cc->status, 0xB9);
    EXPECT_EQ(cc->data1, 64);
    EXPECT_EQ(cc->data2, 127);
    MidiEvent* note = Midi_EventCreateNote(480, 3, 60, 100, 240);
    EXPECT_EQ(note->status, 0x93);
    EXPECT_EQ(note->data1, 60);
    EXPECT_EQ(note->data2, 100);
    EXPECT_EQ(note->duration, 240);
    EXPECT_EQ(Midi_EventSize(note), 11u);
    std::free(cc);
    std::free(note);
}

TEST(Event, TextEventHoldsTheTextAndItsTerminator) {
    MidiEvent* e = Midi_EventCreateTextEvt(META_TRACK_NAME, 12, "Piano");
    EXPECT_EQ(e->status, 0xFF);
    EXPECT_EQ(e->metaType, META_TRACK_NAME);
    EXPECT_EQ(e->length, 5);
    EXPECT_STREQ(reinterpret_cast<const char*>(e->data), "Piano");
    // 11 plus the five letters of "Piano"; a channel event such as the note above measures 11 in
    // all.
    EXPECT_EQ(Midi_EventSize(e), 16u);
    std::free(e);
}

TEST(Event, TempoIsStoredMostSignificantByteFirstAndConvertsBack) {
    struct Case {
        std::int32_t bpm;
        std::vector<std::uint8_t> bytes;
        std::int32_t back;
    };
    const Case cases[] = {
        {120, {0x07, 0xA1, 0x20}, 120},
        {60, {0x0F, 0x42, 0x40}, 60},
        {7, {0x82, 0xCA, 0x24}, 0},  // 8571428: first byte 0x82 and beyond is not supported
        {0, {0xFF, 0xFF, 0xFF}, 3},  // no division by zero: the slowest tempo
    };
    // The bytes hold microseconds per beat, 60000000 / bpm: 120 gives 500000, which is 07 A1 20.
    // For 0 the largest three-byte value, 16777215, is stored, and dividing back gives 3.
    for (const Case& c : cases) {
        MidiEvent* e = Midi_EventCreateTempoEvt(0, c.bpm);
        EXPECT_EQ(e->metaType, META_TEMPO);
        EXPECT_EQ(MetaData(e), c.bytes) << c.bpm;
        // A zero in the table means the way back is not checked for that tempo.
        if (c.back) {
            EXPECT_EQ(Midi_EventConvertTempoToBPM(e), c.back) << c.bpm;
        }
        std::free(e);
    }
}

TEST(Event, TempoConversionIsZeroForAnythingButATempo) {
    // The type just below META_TEMPO with three data bytes, as a tempo has, so the type alone must
    // make the conversion refuse it.
    MidiEvent* text = Midi_EventCreateTextEvt(META_TEMPO - 1, 0, "abc");
    MidiEvent* note = Midi_EventCreateNote(0, 0, 60, 64, 10);
    const std::uint8_t zero[3] = {0, 0, 0};
    // The text "abc" serves to get a tempo event with three data bytes, which are then zeroed. The
    // conversion must answer 0 instead of dividing by that value.
    MidiEvent* zeroTempo = Midi_EventCreateTextEvt(META_TEMPO, 0, "abc");
    std::memcpy(zeroTempo->data, zero, 3);
    EXPECT_EQ(Midi_EventConvertTempoToBPM(text), 0);
    EXPECT_EQ(Midi_EventConvertTempoToBPM(note), 0);
    EXPECT_EQ(Midi_EventConvertTempoToBPM(zeroTempo), 0);
    std::free(text);
    std::free(note);
    std::free(zeroTempo);
}

TEST(Event, TimeSignatureStoresThePowerOfTwoOfTheDenominator) {
    // The stored power is the base-two logarithm rounded down: 6 lies between 4 and 8 and gives 2,
    // and 255 gives 7. A denominator of 0 gives 0, as 1 does.
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {{4, 2}, {8, 3}, {6, 2},  {1, 0},
                                                           {0, 0}, {2, 1}, {32, 5}, {255, 7}};
    for (auto [denominator, power] : cases) {
        MidiEvent* e = Midi_EventCreateTimeSigEvt(0, 3, denominator);
        EXPECT_EQ(MetaData(e), (std::vector<std::uint8_t>{3, power, 0, 0})) << int(denominator);
        std::free(e);
    }
}

TEST(Event, KeySignatureStoresSignedCountAndMode) {
    MidiEvent* e = Midi_EventCreateKeySigEvt(0, -3, 1);
    EXPECT_EQ(e->metaType, META_KEY_SIGNATURE);
    // Three flats are -3, stored as the two's complement byte 0xFD; the 1 after it is the mode.
    EXPECT_EQ(MetaData(e), (std::vector<std::uint8_t>{0xFD, 1}));
    std::free(e);
}

TEST(Event, CreateListCopiesTheWholeRecordIntoOneNode) {
    MidiEvent* meta = Midi_EventCreateTextEvt(META_TEXT, 9, "hello");
    // The second argument 1 leaves the event with the caller, who frees it below. With 0, as in
    // the later calls, the event is handed over and must not be freed here.
    ListNode* node = Midi_EventCreateList(meta, 1);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->next, nullptr);
    EXPECT_EQ(node->prev, nullptr);
    EXPECT_EQ(std::memcmp(LIST_Data(node), meta, 5 + 11), 0);  // terminator included
    EXPECT_EQ(LIST_Payload<MidiEvent>(node)->data[5], 0);
    std::free(meta);  // kept by the caller
    LIST_DestroyList(node);

    ListNode* chan = Midi_EventCreateList(Midi_EventCreateNote(1, 2, 3, 4, 5), 0);
    EXPECT_EQ(LIST_Payload<MidiEvent>(chan)->duration, 5);
    LIST_DestroyList(chan);
}

TEST(Event, CreateListRefusesAMetaEventTooLargeForANode) {
    // Its node size would wrap at 16 bits and the copy would overrun the node.
    std::string text(0xFFFF - 11 - LIST_LINK_SIZE + 1, 'x');
    // With 11 bytes for the record and LIST_LINK_SIZE for the links, this text brings the node to
    // 0x10000 bytes, one more than 16 bits can count.
    ListNode* node = Midi_EventCreateList(Midi_EventCreateTextEvt(META_TEXT, 0, text.c_str()), 0);
    EXPECT_EQ(node, nullptr);
    // One letter fewer makes exactly 0xFFFF, the largest node size, which must be accepted with
    // its terminator in place.
    text.pop_back();
    node = Midi_EventCreateList(Midi_EventCreateTextEvt(META_TEXT, 0, text.c_str()), 0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(LIST_Payload<MidiEvent>(node)->data[text.size()], 0);
    LIST_DestroyList(node);
}

TEST(Event, TimePredicatesCompareSignedTimes) {
    // A negative and a positive time: compared as unsigned numbers, -5 would come after 3 and both
    // answers would turn round. The comparison is strict, so an event is not earlier than itself.
    MidiEvent* a = Midi_EventCreateNote(-5, 0, 60, 64, 0);
    MidiEvent* b = Midi_EventCreateNote(3, 0, 60, 64, 0);
    EXPECT_TRUE(Midi_EventTimeLessP(a, b));
    EXPECT_FALSE(Midi_EventTimeLessP(b, a));
    EXPECT_FALSE(Midi_EventTimeLessP(a, a));
    ListNode* na = Midi_EventCreateList(a, 0);
    ListNode* nb = Midi_EventCreateList(b, 0);
    EXPECT_TRUE(Midi_EventListTimeLessP(na, nb));
    EXPECT_FALSE(Midi_EventListTimeLessP(nb, na));
    LIST_DestroyList(na);
    LIST_DestroyList(nb);
}

}  // namespace
