/*
 * Builds small scores, exports them to a MIDI file in a scratch directory, and checks the events
 * read back from that file. Export does the round trip: it creates the score, writes out.mid,
 * destroys the score and returns the events track by track. Track 0 is the conductor and track n +
 * 1 belongs to stave n, so a score of one stave gives two tracks. Expected times are ticks, 160 to
 * the crotchet. The last two tests hold on to the score themselves, because they look at what an
 * export does to it or at exports that fail.
 */
#include <sys/stat.h>

#include <functional>

#include "tests/notation/midi_fixture.h"

using namespace vell::notation;

namespace {

class MidiExportTest : public MidiConversionTest {
protected:
    // Exports a score of the given staves and reads the file back.
    ReadFile Export(std::vector<ListNode*> staves, const char* conductor = nullptr) {
        Score* score = CreateScore(static_cast<int>(staves.size()), staves.data());
        // EXPECT does not stop here. After a failed export the caller may get a ReadFile without
        // tracks, so indexing the result relies on the export having worked.
        EXPECT_TRUE(ExportScoreToMidi(score, Path("out.mid").c_str(), conductor))
            << ExportMidiFailureMessage();
        DestroyScore(score, true);
        return ReadBack(Path("out.mid"));
    }
};

// The cast is unchecked: index must be that of a group node, counted from the head of the list.
Group* GroupAt(ListNode* list, int index) {
    return static_cast<Group*>(ItemAt(NodeAt(list, index)));
}

// Both lists are joined before grouping, and the range ends at the last member, so the items of
// after stay outside the group. There must be at least one member, or the range would end at -1.
ListNode* Triplet(std::initializer_list<Item*> members, std::initializer_list<Item*> after = {}) {
    ListNode* list = Stave(members);
    for (Item* item : after) list = Append(list, item);
    list = GroupRange(list, GROUP_TUPLED, 0, static_cast<int>(members.size()) - 1);
    // The group node stands ahead of its members, hence index 0. Lengths here count 16 to a
    // crotchet, so three quavers, 24 units as written, are squeezed into 16.
    GroupAt(list, 0)->tupledLength = 16;
    return list;
}

TEST_F(MidiExportTest, TwoStavesGiveAConductorAndATrackEachAtDivision160) {
    const ReadFile file = Export(
        {Stave({NewChord(4, false, {{-2, 0, 0}, {0, 0, 0}, {2, 0, 0}})}), Stave({Note(5, 5)})});
    EXPECT_EQ(file.header.format, 1);
    EXPECT_EQ(file.header.numTracks, 3);
    EXPECT_EQ(file.header.division, 160);
    ASSERT_EQ(file.tracks.size(), 3u);
    EXPECT_EQ(file.tracks[0][0].metaType, META_TRACK_NAME);
    EXPECT_EQ(file.tracks[0][0].text, "out.mid");
    EXPECT_EQ(file.tracks[1][0].text, "Stave 0");
    EXPECT_EQ(NotesOf(file.tracks[0]), "");
    // Pitches count scale steps from the E at MIDI note 64, so -2, 0 and 2 give 60, 64 and 67.
    EXPECT_EQ(NotesOf(file.tracks[1]), "0:60/160@64 0:64/160@64 0:67/160@64");
    EXPECT_EQ(NotesOf(file.tracks[2]), "0:72/320@64");
    EXPECT_EQ(EndOfTrackTime(file.tracks[1]), 160);
    EXPECT_EQ(EndOfTrackTime(file.tracks[2]), 320);
}

TEST_F(MidiExportTest, TheConductorTrackCarriesTheFirstStavesTempoTimeAndKey) {
    // The stave is a function, so its items are built when the case is reached; Export then
    // destroys them with the score.
    struct Case {
        const char* what;
        std::function<ListNode*()> stave;
        const char* metas;
        std::int32_t end;
    };
    const Case cases[] = {
        {"a dotted crotchet mark of 80 at the start replaces the default tempo",
         [] {
             // 80 dotted crotchets a minute are 80 * 1.5 = 120 crotchets. The mark's tempo comes
             // after the default time signature, whereas a default tempo comes before it, so the
             // order of the words shows which one was written.
             return Stave({new Metronome(4, true, 80), Note(4)});
         },
         "0:time4/4 0:tempo120", 160},
        {"a later mark keeps the default",
         [] {
             return Stave({Note(4), new Metronome(4, false, 90)});
         },
         "0:tempo120 0:time4/4 160:tempo90", 160},
        {"a mark that comes to 0 crotchets a minute writes no tempo",
         [] {
             // One quaver a minute is half a crotchet, which comes to 0. The mark at the start
             // then does not displace the default tempo either.
             return Stave({new Metronome(3, false, 1), Note(4), new Metronome(3, false, 1)});
         },
         "0:tempo120 0:time4/4", 160},
        {"a time signature at the start replaces the default",
         [] {
             return Stave({new TimeSignature(3, 4), Note(4)});
         },
         "0:tempo120 0:time3/4", 160},
        {"a later time signature keeps it",
         [] {
             return Stave({Note(6), new TimeSignature(6, 8), Note(4)});
         },
         "0:tempo120 0:time4/4 640:time6/8", 800},
        {"flat and sharp keys",
         [] {
             return Stave({new Key(10), Note(5), new Key(7)});
         },
         "0:tempo120 0:time4/4 0:key-3,0 320:key2,0", 320},
        {"a tupled group counts its tupled length",
         [] {
             // The triplet takes 160 ticks, not the 240 of its written quavers: 160 + 320 + 160
             // puts the time signature at 640.
             return Triplet({Note(3), Note(3), Note(3)},
                            {Note(5), Note(4), new TimeSignature(2, 4)});
         },
         "0:tempo120 0:time4/4 640:time2/4", 640},
        {"grace members count their own lengths",
         [] {
             return GroupRange(Stave({Note(3), new Key(13), Note(4)}), GROUP_GRACE, 0, 0);
         },
         "0:tempo120 0:time4/4 80:key1,0", 240},
        // A numerator the event's one byte cannot hold is left out, with a warning.
        {"a numerator above 255 writes no signature",
         [] {
             return Stave({new TimeSignature(300, 4), Note(4), new TimeSignature(256, 2)});
         },
         "0:tempo120 0:time4/4", 160},
    };
    for (const Case& c : cases) {
        const ReadFile file = Export({c.stave()});
        ASSERT_EQ(file.tracks.size(), 2u) << c.what;
        // The warning is expected by searching the description for "above 255", so rewording that
        // row changes what is checked.
        const bool leftOut = std::string(c.what).find("above 255") != std::string::npos;
        EXPECT_EQ(ExportMidiWarning().empty(), !leftOut) << c.what;
        EXPECT_EQ(MetasOf(file.tracks[0]), c.metas) << c.what;
        EXPECT_EQ(EndOfTrackTime(file.tracks[0]), c.end) << c.what;
        // The stave's own track must not repeat what went to the conductor.
        EXPECT_EQ(MetasOf(file.tracks[1]), "") << c.what;
    }
}

TEST_F(MidiExportTest, OnlyTheFirstStaveGivesConductorEventsAndTextsStayWithTheirStave) {
    const ReadFile file =
        Export({Stave({Note(4)}), Stave({new Metronome(4, false, 60), new Key(3),
                                         new TimeSignature(2, 2), Note(4), new Text("dolce", 0)})},
               "Temporary File");
    EXPECT_EQ(file.tracks[0][0].text, "Temporary File");
    EXPECT_EQ(MetasOf(file.tracks[0]), "0:tempo120 0:time4/4");
    EXPECT_EQ(MetasOf(file.tracks[2]), "160:text dolce");
}

TEST_F(MidiExportTest, TupletsAreTruncatedToTheTickAndTheirRestsSqueezedAlike) {
    const ReadFile file = Export({Triplet({Note(3), Note(3), Note(3)}, {Note(4)}),
                                  Triplet({Note(3), new Rest(3, false), Note(3)}, {Note(4)})});
    // Each quaver lasts 80 * 16 / 24 = 53.3 ticks, cut to 53, so the crotchet starts at 159. In
    // the second stave the rest takes the same 53, which puts the last quaver at 106.
    EXPECT_EQ(NotesOf(file.tracks[1]), "0:71/53@64 53:71/53@64 106:71/53@64 159:71/160@64");
    EXPECT_EQ(NotesOf(file.tracks[2]), "0:71/53@64 106:71/53@64 159:71/160@64");
    // The stave's track adds up the truncated lengths, 3 * 53 + 160 = 319, while the conductor
    // counts the whole group as 160 and ends at 320.
    EXPECT_EQ(EndOfTrackTime(file.tracks[1]), 319);
    EXPECT_EQ(EndOfTrackTime(file.tracks[0]), 320);
}

TEST_F(MidiExportTest, AccentAloneRaisesTheVelocity) {
    // 0xFB sets the low eight bits except 0x04 and still gives 64, so no other mark among them
    // affects the velocity.
    const std::pair<std::uint32_t, int> cases[] = {
        {0, 64}, {0x04, 100}, {0x01, 64}, {0x05, 100}, {0xFB, 64}};
    for (const auto& [marks, velocity] : cases) {
        const ReadFile file = Export({Stave({NewChord(4, false, {{0, 0, 0}}, marks)})});
        EXPECT_EQ(NotesOf(file.tracks[1]), "0:64/160@" + std::to_string(velocity))
            << "marks " << marks;
    }
}

TEST_F(MidiExportTest, ClefsSetTheOctaveAndNotesOutsideMidiAreLeftOut) {
    const ReadFile file =
        Export({Stave({Note(4, 2), new Clef(3), Note(4, 2), new Clef(0), Note(4, 2)}),
                Stave({NewChord(4, false, {{-2, 0, 0}, {50, 0, 0}}), Note(4, -60),
                       Note(4, -2, ACCIDENTAL_SHARP)})});
    // The note ahead of the first clef already sounds as under that clef, 43 rather than 67. A
    // stave with no clef reads like clef 0, as the second one shows.
    EXPECT_EQ(NotesOf(file.tracks[1]), "0:43/160@64 160:43/160@64 320:67/160@64");
    // Pitch 50 is dropped from its chord while the other voice stays. The note at -60 makes no
    // sound but keeps its 160 ticks, so the next one starts at 320.
    EXPECT_EQ(NotesOf(file.tracks[2]), "0:60/160@64 320:61/160@64");
    EXPECT_EQ(EndOfTrackTime(file.tracks[2]), 480);
}

TEST_F(MidiExportTest, GraceNotesSoundTheirFullLengthAndTakeTime) {
    const ReadFile file =
        Export({GroupRange(Stave({Note(3), Note(2, 1), Note(4)}), GROUP_GRACE, 0, 1)});
    EXPECT_EQ(NotesOf(file.tracks[1]), "0:71/80@64 80:65/40@64 120:71/160@64");
}

TEST_F(MidiExportTest, ExportingRejoinsSplitNotesAndLeavesStavesUnformatted) {
    ListNode* lists[1] = {Stave({Note(4), Note(4), Note(4), Note(5)})};
    Score* score = CreateScore(1, lists);
    // Three crotchets leave 16 units of a 64-unit bar, so the minim of 32 is split in two tied
    // halves. This is asserted first because the test means nothing unless the split is there to
    // be undone.
    ASSERT_EQ(Describe(score->staves[0]), "c16 c16 c16 c16> c16<");
    ASSERT_TRUE(ExportScoreToMidi(score, Path("out.mid").c_str(), nullptr));
    // The export works on the score's own staves: the joined note is still there afterwards and no
    // bar counts as formatted.
    EXPECT_EQ(Describe(score->staves[0]), "c16 c16 c16 c32");
    EXPECT_EQ(score->formats[0].barsFormatted, 0);
    EXPECT_EQ(NotesOf(ReadBack(Path("out.mid")).tracks[1]),
              "0:71/160@64 160:71/160@64 320:71/160@64 480:71/320@64");
    DestroyScore(score, true);
}

TEST_F(MidiExportTest, AFileThatCannotBeOpenedBeepsAndLeavesTheMessage) {
    ListNode* lists[1] = {Stave({Note(4)})};
    Score* score = CreateScore(1, lists);
    const std::string name = Path("no/such/dir/out.mid");
    EXPECT_FALSE(ExportScoreToMidi(score, name.c_str(), nullptr));
    EXPECT_EQ(ExportMidiFailureMessage(), "Sorry, I can't open `" + name + "' for writing.");
    EXPECT_EQ(vell::testing::TakeBeeps(), std::vector<UINT>{MB_ICONEXCLAMATION});
    // With this conductor name the message speaks of a temporary file and leaves the path out.
    EXPECT_FALSE(ExportScoreToMidi(score, name.c_str(), "Temporary File"));
    EXPECT_EQ(ExportMidiFailureMessage(), "Sorry, I can't open a temporary file.");
    struct stat info;
    // The failed attempts must not have created the missing directories.
    EXPECT_NE(stat(Path("no").c_str(), &info), 0);
    // The same score can still be exported after the failures, and success clears the old message.
    EXPECT_TRUE(ExportScoreToMidi(score, Path("out.mid").c_str(), nullptr));
    EXPECT_EQ(ExportMidiFailureMessage(), "");
    DestroyScore(score, true);
}

}  // namespace
