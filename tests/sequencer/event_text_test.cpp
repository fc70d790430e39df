// The event text: one line for every kind of event, as the event list shows it.
#include "sequencer/event_text.h"

#include "tests/sequencer/model_fixture.h"

using namespace seq_test;
using namespace vell::sequencer;

namespace {

// Gives the tests one percussion set on channel 9, whose names go by key, and one melodic set on
// channel 2, whose names go by program. Channels count from 0 here and in the low four bits of a
// status byte, but from 1 in the text: 0x99 is shown as channel 10.
class EventTextTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        drums.name = "Drums";
        drums.isPercussion = 1;
        SetName(drums, 36, "Kick");
        synth.name = "Synth";
        SetName(synth, 5, "Harpsichord");
        map.Assign(9, &drums);
        map.Assign(2, &synth);
    }
    // Takes over the node: it is destroyed once the text is in the buffer, so a caller must not
    // touch it after the call or pass it twice.
    std::string Line(ListNode* node, int division = 480) {
        // The extra byte holds the terminator of a line of the full EVENT_TEXT_LIMIT characters.
        char buffer[EVENT_TEXT_LIMIT + 1];
        // With the buffer full of '#', text that FormatEvent fails to write or to terminate shows
        // up in the returned string instead of passing by luck.
        std::fill(std::begin(buffer), std::end(buffer), '#');
        FormatEvent(node, buffer, sizeof buffer, division, map);
        LIST_DestroyList(node);
        return buffer;
    }
    PatchSet drums, synth;
    PatchMap map;
};

// Times and durations are ticks divided by 480, so 240 gives 0.500 and a length of 120 gives
// 0.250. A pitch bend joins two 7-bit values, low one first: 0 and 64 give 64 * 128 = 8192. Tempo
// bytes 07 A1 20 are 500000 microseconds per quarter note, and 60000000 / 500000 = 120 bpm. A time
// signature's second byte is a power of two, printed in full up to 2^30. A key's first byte is
// signed: 0xF9 is -7, seven flats.
TEST_F(EventTextTest, EveryKindOfEventHasItsLine) {
    struct Case {
        ListNode* node;
        const char* line;
    };
    // Short payloads are part of the table: missing bytes count as zero, so an empty time
    // signature reads 0/1, since 2^0 is 1. A key signature's mode is minor for 1 alone; 2 still
    // gives Maj.
    const Case cases[] = {
        // Notes: note names by pitch class and octave pitch / 12, or the key map's names.
        {SoundNode(240, 0x99, 36, 100, 120), "  0.500:\tNote On: 10\tKick\t100\t0.250"},
        {SoundNode(240, 0x90 | 3, 36, 100, 120), "  0.500:\tNote On:  4\tC \t3\t100\t0.250"},
        {SoundNode(240, 0x99, 38, 100, 120), "  0.500:\tNote On: 10\t38\t100\t0.250"},
        {SoundNode(0, 0x92, 61, 7, 480), "  0.000:\tNote On:  3\tC#\t5\t  7\t1.000"},
        {SoundNode(0, 0x90, 127, 0, 0), "  0.000:\tNote On:  1\tG \t10\t  0\t0.000"},
        {SoundNode(960, 0x80, 70, 64), "  2.000:\tNote Off:  1\tA#\t5\t 64"},
        {SoundNode(960, 0x89, 36, 64), "  2.000:\tNote Off: 10\tKick\t 64"},
        {SoundNode(960, 0x89, 0, 64), "  2.000:\tNote Off: 10\t0\t 64"},
        {SoundNode(120, 0xA5, 64, 33), "  0.250:\tPolyphonic Aftertouch:  6 E  5  33"},
        {SoundNode(120, 0xBF, 7, 127), "  0.250:\tController Change: 16 7 127"},
        // Programs take the names of a melodic set only.
        {SoundNode(0, 0xC2, 5), "  0.000:\tProgram Change:  3 Harpsichord"},
        {SoundNode(0, 0xC2, 6), "  0.000:\tProgram Change:  3 6"},
        {SoundNode(0, 0xC9, 36), "  0.000:\tProgram Change: 10 36"},
        {SoundNode(0, 0xC0, 127), "  0.000:\tProgram Change:  1 127"},
        {SoundNode(0, 0xD0, 90), "  0.000:\tMonophonic Aftertouch:  1 90"},
        {SoundNode(0, 0xE0, 0, 64), "  0.000:\tPitch Bend:  1 8192"},
        {SoundNode(0, 0xE1, 127, 127), "  0.000:\tPitch Bend:  2 16383"},
        // Meta events.
        {RawMetaNode(0, 0x00, {0, 1}), "  0.000:\tSequence Number:"},
        {track_test::NodeOf(track_test::Meta(480, 0x01, "hello")), "  1.000:\tText Event: hello"},
        {track_test::NodeOf(track_test::Meta(0, 0x02, "(c)")), "  0.000:\tCopyright Notice: (c)"},
        {track_test::NodeOf(track_test::Meta(480, 0x03, "abc")), "  1.000:\tTrack Name: abc"},
        {track_test::NodeOf(track_test::Meta(0, 0x04, "Oboe")), "  0.000:\tInstrument Name: Oboe"},
        {track_test::NodeOf(track_test::Meta(0, 0x05, "la")), "  0.000:\tLyric: la"},
        {track_test::NodeOf(track_test::Meta(0, 0x06, "A")), "  0.000:\tText Marker: A"},
        {track_test::NodeOf(track_test::Meta(0, 0x07, "")), "  0.000:\tCue Point: "},
        {RawMetaNode(0, 0x01, {'a', 0, 'b'}), "  0.000:\tText Event: a"},
        {track_test::NodeOf(track_test::EndOfTrack(4800)), " 10.000:\tEnd of Track."},
        {RawMetaNode(0, 0x51, {0x07, 0xA1, 0x20}), "  0.000:\tSet Tempo. 120 bpm"},
        {RawMetaNode(0, 0x51, {0x00, 0x00, 0x00}), "  0.000:\tSet Tempo. 0 bpm"},
        {RawMetaNode(0, 0x51, {0x07}), "  0.000:\tSet Tempo. 0 bpm"},
        {RawMetaNode(0, 0x54, {1, 2, 3, 4, 5}), "  0.000:\tSet SMPTE Offset:"},
        {RawMetaNode(0, 0x58, {6, 3, 24, 8}), "  0.000:\tSet Time Signature. 6/8"},
        {RawMetaNode(0, 0x58, {4, 30, 0, 0}), "  0.000:\tSet Time Signature. 4/1073741824"},
        {RawMetaNode(0, 0x58, {4, 31, 0, 0}), "  0.000:\tSet Time Signature. 4/2^31"},
        {RawMetaNode(0, 0x58, {4, 40, 0, 0}), "  0.000:\tSet Time Signature. 4/2^40"},
        {RawMetaNode(0, 0x58, {}), "  0.000:\tSet Time Signature. 0/1"},
        {RawMetaNode(0, 0x59, {0xF9, 1}), "  0.000:\tSet Key Signature. Ab Min"},
        {RawMetaNode(0, 0x59, {0xF9, 0}), "  0.000:\tSet Key Signature. Cb Maj"},
        {RawMetaNode(0, 0x59, {0, 1}), "  0.000:\tSet Key Signature. A Min"},
        {RawMetaNode(0, 0x59, {7, 2}), "  0.000:\tSet Key Signature. C# Maj"},
        {RawMetaNode(0, 0x59, {7, 1}), "  0.000:\tSet Key Signature. A# Min"},
        {RawMetaNode(0, 0x59, {9, 0}), "  0.000:\tSet Key Signature. 9 sharps"},
        {RawMetaNode(0, 0x59, {0xF8, 1}), "  0.000:\tSet Key Signature. 8 flats"},
        {RawMetaNode(0, 0x59, {0x80, 0}), "  0.000:\tSet Key Signature. 128 flats"},
        {RawMetaNode(0, 0x7F, {0x43}), "  0.000:\tSequencer Specific Event:"},
        {RawMetaNode(0, 0x21, {0, 1}), "  0.000:\tUnsupported Event: ff 21 2 0 1 "},
        {RawMetaNode(0, 0x20, {}), "  0.000:\tUnsupported Event: ff 20 0 "},
        {RawMetaNode(-480, 0x60, {0xAB}), " -1.000:\tUnsupported Event: ff 60 1 ab "},
    };
    for (const Case& c : cases) {
        std::string line = Line(c.node);
        EXPECT_EQ(line, c.line);
    }
    // Unknown meta events are dumped as hex in the line itself and must not raise the warning box
    // that system events do.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(EventTextTest, LongTextIsShownTo255CharactersAndTheLineIsCutToItsBuffer) {
    // 300 characters is more than the line has room for, so the end of the text has to go.
    const std::string text(300, 'x');
    ListNode* node = track_test::NodeOf(track_test::Meta(0, META_LYRIC, text));
    // The prefix takes 16 characters: 8 for the time and colon, a tab, and 7 for "Lyric: ". The
    // rest of the limit is left for the text.
    EXPECT_EQ(EventText(LIST_Payload<MidiEvent>(node), 480, map),
              std::string("  0.000:\tLyric: ") + std::string(EVENT_TEXT_LIMIT - 16, 'x'));
    // Twelve bytes leave 11 characters and the terminator: 8 of time, the tab and "Ly".
    char small[12];
    FormatEvent(node, small, sizeof small, 480, map);
    EXPECT_STREQ(small, "  0.000:\tLy");
    LIST_DestroyList(node);

    // A dumped byte takes three characters, "ee ", so 4000 of them would need 12000; the dump has
    // to stop at the limit.
    ListNode* bytes = RawMetaNode(0, 0x22, std::vector<std::uint8_t>(4000, 0xEE));
    EXPECT_EQ(EventText(LIST_Payload<MidiEvent>(bytes), 480, map).size(), EVENT_TEXT_LIMIT);
    LIST_DestroyList(bytes);

    char untouched[4] = "abc";
    FormatEvent(nullptr, untouched, sizeof untouched, 480, map);
    EXPECT_STREQ(untouched, "abc") << "a null node writes nothing";
}

TEST_F(EventTextTest, SystemEventsGiveAnEmptyLineAndTheWarning) {
    // 0x00 and 0x7F lie below 0x80 and so are no status bytes at all, yet they are handled like
    // the system events.
    for (std::uint8_t status : {0xF0, 0xF2, 0xF6, 0xFE, 0x00, 0x7F}) {
        // Cleared for each status, so that the count of one below belongs to this event alone.
        boxes.clear();
        // An empty result means a terminator was written at the very start, because Line fills its
        // buffer with '#' beforehand.
        EXPECT_EQ(Line(SoundNode(0, status, 1, 2)), "") << int{status};
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Error: Unsupported event. occurred in PARSE at line 307");
        EXPECT_EQ(boxes[0].caption, "MIDI Error");
    }
}

TEST_F(EventTextTest, TheProcesssPatchMapNamesByDefault) {
    // Without a map argument FormatEvent uses the map shared by the whole process, so names left
    // there by earlier code are cleared before this test adds its own.
    ClearPatchMap();
    AssignChannel(9, &drums);
    ListNode* node = SoundNode(0, 0x99, 36, 90, 480);
    char line[EVENT_TEXT_LIMIT];
    FormatEvent(node, line, sizeof line, 480);
    EXPECT_STREQ(line, "  0.000:\tNote On: 10\tKick\t 90\t1.000");
    // With no set on the channel the same event falls back to its note name: key 36 is pitch class
    // 0, C, in octave 36 / 12 = 3. Clearing also keeps this test's names from reaching later ones.
    ClearPatchMap();
    FormatEvent(node, line, sizeof line, 480);
    EXPECT_STREQ(line, "  0.000:\tNote On: 10\tC \t3\t 90\t1.000");
    LIST_DestroyList(node);
}

}  // namespace
