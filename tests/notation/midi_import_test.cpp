/*
 * Builds MIDI files in memory with the smf helpers, imports them, and checks the resulting scores.
 * Import saves the bytes as in.mid and returns a score that the caller must destroy; Staves goes
 * on to turn each stave into a line of words and frees the score itself. In those words a crotchet
 * is 16 units long, so at the usual division of 96 one unit is 6 ticks. ChordIn and FirstOf pick
 * single items out of a stave where the words say too little. Refusals are checked by the null
 * score, the message and the beep.
 */
#include <array>

#include "tests/notation/midi_fixture.h"

using namespace vell::notation;

namespace {

using namespace smf;

class MidiImportTest : public MidiConversionTest {
protected:
    // Passes false for the quantization question, so no dialog function is needed. The title goes
    // to a local string when the test does not want it. A null result means the file was refused.
    Score* Import(const std::string& bytes, std::string* title = nullptr) {
        std::string ignored;
        return ImportMidiFile(Save("in.mid", bytes).c_str(), false, title ? title : &ignored);
    }
    // The stave's words (notation_fixture's Describe) and the score freed.
    std::vector<std::string> Staves(const std::string& bytes, std::string* title = nullptr) {
        // A refused file gives an empty list, so the caller's comparison fails without touching a
        // null score.
        Score* score = Import(bytes, title);
        std::vector<std::string> out;
        if (!score) return out;
        for (int s = 0; s < score->staveCount; ++s) out.push_back(Describe(score->staves[s]));
        DestroyScore(score, true);
        return out;
    }
};

// The index counts chords alone: seen goes up only when the kind matches, so clefs, rests and
// group nodes are passed over. Returns null when there are too few chords.
Chord* ChordIn(ListNode* list, int index) {
    int seen = 0;
    for (ListNode* n = list; n; n = n->next)
        if (ItemAt(n)->Kind() == ItemKind::Chord && seen++ == index)
            return static_cast<Chord*>(ItemAt(n));
    return nullptr;
}

// The cast is not checked, so T must be the class that belongs to kind. Returns null if the stave
// has no such item.
template <class T>
T* FirstOf(ListNode* list, ItemKind kind) {
    for (ListNode* n = list; n; n = n->next)
        if (ItemAt(n)->Kind() == kind) return static_cast<T*>(ItemAt(n));
    return nullptr;
}

TEST_F(MidiImportTest, AConductorTrackTitlesTheScoreAndSharesItsTempoTimeAndKey) {
    // The first track has no notes, so it becomes the conductor and not a stave. Its name titles
    // the score, and its early events are handed to the staves made from the other two tracks.
    const std::string bytes = File(
        1, 96,
        {Track({Name(0, "Song"), Tempo(0, 500000), TimeSig(0, 3, 2), KeySig(0, 2),
                TimeSig(960, 2, 2)}),
         Track(Join({{Name(0, "Flute")}, Sound(0, 72, 96), Sound(96, 74, 96), Sound(192, 76, 96)})),
         Track(Join({Sound(0, 48, 288)}))});
    std::string title;
    Score* score = Import(bytes, &title);
    ASSERT_NE(score, nullptr) << ImportMidiFailureMessage();
    EXPECT_EQ(title, "Song");
    ASSERT_EQ(score->staveCount, 2);
    EXPECT_EQ(score->staveNames[0], "Flute");
    // A track without a name is called after its stave number, which starts at 0 and does not
    // count the conductor.
    EXPECT_EQ(score->staveNames[1], "Stave 1");
    // The late time signature is past the end of both tracks, so neither gets it.
    EXPECT_EQ(Describe(score->staves[0]), "C K M T c16 c16 c16");
    // The key and time signature reach both staves, but the metronome mark goes to the first
    // alone. The note of 288 ticks is 288 / 6 = 48 units.
    EXPECT_EQ(Describe(score->staves[1]), "C K T c48");
    auto* mark = FirstOf<Metronome>(score->staves[0], ItemKind::Metronome);
    // 500000 microseconds per crotchet give 60000000 / 500000 = 120.
    EXPECT_EQ(mark->setting, 120);
    EXPECT_EQ(mark->beat.Type(), 4);
    EXPECT_FALSE(mark->beat.Dotted());
    EXPECT_EQ(FirstOf<Key>(score->staves[1], ItemKind::Key)->key, 7);  // D major
    auto* time = FirstOf<TimeSignature>(score->staves[1], ItemKind::TimeSignature);
    EXPECT_EQ(time->numerator, 3);
    EXPECT_EQ(time->denominator, 4);
    EXPECT_EQ(static_cast<Clef*>(ItemAt(score->staves[1]))->clef, 3);
    DestroyScore(score, true);
}

TEST_F(MidiImportTest, ASingleTrackIsAlwaysAStaveTitledMidiFile) {
    std::string title;
    // The track's own name does not become the title, since a lone track is not taken as a
    // conductor.
    EXPECT_EQ(Staves(File(0, 96, {Track(Join({{Name(0, "Solo")}, Sound(0, 64, 96)}))}), &title),
              std::vector<std::string>{"C c16"});
    EXPECT_EQ(title, "Midi File");
    // Without notes it is still a stave: a score needs one.
    EXPECT_EQ(Staves(File(0, 96, {Track({Name(0, "Empty"), Tempo(0, 500000)})}), &title),
              std::vector<std::string>{"C M"});
    EXPECT_EQ(title, "Midi File");
    // With two tracks and notes in the first, both are staves.
    EXPECT_EQ(Staves(File(1, 96, {Track(Sound(0, 64, 96)), Track({Name(0, "Empty")})}), &title),
              (std::vector<std::string>{"C c16", "C"}));
    EXPECT_EQ(title, "Midi File");
}

TEST_F(MidiImportTest, ATriadBecomesOneChordAndTheClefFollowsTheAveragePitch) {
    Score* score =
        Import(File(0, 96, {Track(Join({Sound(0, 60, 96), Sound(0, 64, 96), Sound(0, 67, 96)}))}));
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(Describe(score->staves[0]), "C c16");
    // The average of 60, 64 and 67 is about 63.7, within the range that gets clef 2.
    EXPECT_EQ(static_cast<Clef*>(ItemAt(score->staves[0]))->clef, 2);  // alto
    Chord* chord = ChordIn(score->staves[0], 0);
    ASSERT_EQ(chord->voiceCount, 3);
    EXPECT_EQ(chord->Type(), 4);
    // Pitches are relative to the clef: under clef 2 the triad lies seven steps higher than the
    // -2, 0 and 2 it would have under clef 0. The loop below turns them back into MIDI notes.
    EXPECT_EQ(chord->voices[0].pitch, 5);
    EXPECT_EQ(chord->voices[1].pitch, 7);
    EXPECT_EQ(chord->voices[2].pitch, 9);
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(MidiNoteOfVoice(chord->voices[v], 2), (std::array<int, 3>{60, 64, 67}[v]));
    DestroyScore(score, true);

    struct Case {
        int note;
        int clef;
    };
    // With one note the average is the note itself, so the pairs 52 and 53, and 64 and 65, pin the
    // limits between clefs exactly. The notes 57 and 59 leave the limit between clefs 1 and 2 open
    // at 58.
    for (const Case c : {Case{40, 3}, Case{52, 3}, Case{53, 1}, Case{57, 1}, Case{59, 2},
                         Case{64, 2}, Case{65, 0}, Case{84, 0}}) {
        Score* one = Import(File(0, 96, {Track(Sound(0, c.note, 96))}));
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(static_cast<Clef*>(ItemAt(one->staves[0]))->clef, c.clef) << "note " << c.note;
        EXPECT_EQ(MidiNoteOfVoice(ChordIn(one->staves[0], 0)->voices[0], c.clef), c.note);
        DestroyScore(one, true);
    }
}

TEST_F(MidiImportTest, ChordsTakeTheirShortestNoteAndAFollowingEventCutsANote) {
    // The lengths are 32, 16 and 24 units, and the shortest one, 16, goes to the whole chord.
    EXPECT_EQ(Staves(File(0, 96,
                          {Track(Join({Sound(0, 60, 192), Sound(0, 64, 96), Sound(0, 67, 144)}))})),
              std::vector<std::string>{"C c16"});
    EXPECT_EQ(Staves(File(0, 96, {Track(Join({Sound(0, 60, 144), Sound(0, 64, 144)}))})),
              std::vector<std::string>{"C c24"});
    // The second note starts a crotchet into the first minim.
    EXPECT_EQ(Staves(File(0, 96, {Track(Join({Sound(0, 60, 192), Sound(96, 62, 96)}))})),
              std::vector<std::string>{"C c16 c16"});
}

TEST_F(MidiImportTest, GapsBecomeRestsByTheBeat) {
    struct Case {
        const char* what;
        std::vector<Event> head;  // what comes before the note
        std::uint32_t noteAt;
        int division;
        const char* stave;
    };
    // A gap is first filled up to the next beat, then with whole beats, then with what is left. In
    // the off-beat row the note ends at 48 and the next starts at 240, so the rests are 48, 96 and
    // 48 ticks: r8 r16 r8. In 6/8 the beat is 144 ticks, so a gap from 48 to 288 becomes r16 up to
    // the beat and then r24. In the last row a unit is 100 / 16 = 6.25 ticks, and a gap of 6 does
    // not reach one.
    const Case cases[] = {
        {"a quaver into 4/4", {TimeSig(0, 4, 2)}, 48, 96, "C T r8 c16"},
        {"a quaver with no time signature", {}, 48, 96, "C r8 c16"},
        {"whole beats from the start, then the rest", {}, 240, 96, "C r16 r16 r8 c16"},
        {"off the beat: to the beat, then whole beats", Sound(0, 71, 48), 240, 96,
         "C c8 r8 r16 r8 c16"},
        {"dotted crotchet beats in 6/8", Join({{TimeSig(0, 6, 3)}, Sound(0, 71, 48)}), 288, 96,
         "C T c8 r16 r24 c16"},
        {"and in 3/4, whose numerator is a multiple of 3",
         Join({{TimeSig(0, 3, 2)}, Sound(0, 71, 48)}), 288, 96, "C T c8 r16 r24 c16"},
        {"less than a unit of gap is dropped", {}, 6, 100, "C c16"},
    };
    for (const Case& c : cases) {
        // The closing note lasts one crotchet whatever the division, which is why the rows all end
        // in c16.
        const std::vector<Event> events = Join({c.head, Sound(c.noteAt, 71, c.division)});
        EXPECT_EQ(Staves(File(0, c.division, {Track(events)})), std::vector<std::string>{c.stave})
            << c.what;
    }
}

TEST_F(MidiImportTest, StavesAreBeamedWithTheLastTimeSignature) {
    // Quavers follow each other without gaps, 48 ticks each, so no rests get between the beams.
    auto quavers = [](int count) {
        std::vector<Event> events;
        for (int i = 0; i < count; ++i) events = Join({events, Sound(48 * i, 71, 48)});
        return events;
    };
    // In 4/4 the quavers are beamed in fours, in 6/8 in threes. The last check has no time
    // signature and gives fours again, with the remaining two as a group of their own.
    EXPECT_EQ(Staves(File(0, 96, {Track(Join({{TimeSig(0, 4, 2)}, quavers(8)}))})),
              std::vector<std::string>{"C T g1 c8 c8 c8 c8 g1 c8 c8 c8 c8"});
    EXPECT_EQ(Staves(File(0, 96, {Track(Join({{TimeSig(0, 6, 3)}, quavers(6)}))})),
              std::vector<std::string>{"C T g1 c8 c8 c8 g1 c8 c8 c8"});
    // The time signature of an earlier track still holds in the next, even where it was
    // too late to be shared there.
    const std::vector<std::string> staves =
        Staves(File(1, 96, {Track(Join({quavers(1), {TimeSig(336, 6, 3)}})), Track(quavers(6))}));
    ASSERT_EQ(staves.size(), 2u);
    // There is no T in the words, yet the beams come in threes: the second stave gets no time
    // signature of its own but is still beamed by the earlier one.
    EXPECT_EQ(staves[1], "C g1 c8 c8 c8 g1 c8 c8 c8");
    EXPECT_EQ(Staves(File(0, 96, {Track(quavers(6))})),
              std::vector<std::string>{"C g1 c8 c8 c8 c8 g1 c8 c8"});
}

TEST_F(MidiImportTest, BlackNotesAreSpeltByTheLastKeySignatureAcrossTracks) {
    struct Case {
        // Note 61 can be written as a sharp on step -2 or a flat on step -1. Both sound the same,
        // so the step and the accidental are checked as well as the sound.
        const char* what;
        std::vector<std::string> tracks;
        int pitch;
        int accidentals;
    };
    const Case cases[] = {
        {"no key: sharps", {Track(Sound(0, 61, 96))}, -2, ACCIDENTAL_SHARP},
        {"one flat", {Track(Join({{KeySig(0, -1)}, Sound(0, 61, 96)}))}, -1, ACCIDENTAL_FLAT},
        {"the preference carries into the next track",
         {Track(Join({{KeySig(0, -2)}, Sound(0, 60, 96)})), Track(Sound(0, 61, 96))},
         -1,
         ACCIDENTAL_FLAT},
        {"a sharp key after a flat one",
         {Track(Join({{KeySig(0, -2), KeySig(0, 3)}, Sound(0, 61, 96)}))},
         -2,
         ACCIDENTAL_SHARP},
    };
    for (const Case& c : cases) {
        // Several tracks need format 1. The last stave is the one examined, because in the
        // two-track row it has no key of its own and must take over the preference.
        Score* score = Import(File(c.tracks.size() > 1 ? 1 : 0, 96, c.tracks));
        ASSERT_NE(score, nullptr) << c.what;
        Chord* chord = ChordIn(score->staves[score->staveCount - 1], 0);
        const int clef = static_cast<Clef*>(ItemAt(score->staves[score->staveCount - 1]))->clef;
        // Takes off the clef's offset so that the expected pitch reads as under clef 0: clef 3
        // lies 14 steps away, the other two 7. Note 61 on its own gets clef 2, so a stored pitch
        // of 5 becomes -2.
        EXPECT_EQ(chord->voices[0].pitch - (clef == 0 ? 0 : clef == 3 ? 14 : 7), c.pitch) << c.what;
        EXPECT_EQ(chord->voices[0].accidentals, c.accidentals) << c.what;
        EXPECT_EQ(MidiNoteOfVoice(chord->voices[0], clef), 61) << c.what;
        DestroyScore(score, true);
    }
}

TEST_F(MidiImportTest, KeySignaturesChooseTheirKeyAndUnknownOnesTheFirst) {
    // Pairs of sharps or flats and key index. Counts beyond seven either way fall back to index 0.
    const std::pair<int, int> cases[] = {{0, 4},  {-3, 10}, {7, 6}, {-7, 5},
                                         {1, 13}, {8, 0},   {-8, 0}};
    for (const auto& [sf, key] : cases)
        EXPECT_EQ(KeyIndexForSignature(static_cast<std::int8_t>(sf)), key) << sf;
    // An unknown signature still puts a key on the stave.
    EXPECT_EQ(Staves(File(0, 96, {Track(Join({{KeySig(0, 9)}, Sound(0, 71, 96)}))})),
              std::vector<std::string>{"C K c16"});
}

TEST_F(MidiImportTest, MetasBecomeTextsAndBadTemposAndTimeSignaturesAreSkipped) {
    const std::string bytes = File(0, 96,
                                   {Track(Join({{TextEvent(0, "text", 0x01),
                                                 TextEvent(0, "lyric", 0x05),
                                                 TextEvent(0, "marker", 0x06),
                                                 TextEvent(0, "cue", 0x07),
                                                 TextEvent(0, "copyright", 0x02),
                                                 TextEvent(0, "instrument", 0x04),
                                                 {0, Meta(0x51, Bytes({0, 0, 0}))},
                                                 TimeSig(0, 0, 2),
                                                 TimeSig(0, 4, 7),
                                                 Tempo(0, 1000000)},
                                                Sound(0, 71, 96)}))});
    Score* score = Import(bytes);
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(Describe(score->staves[0]), "C X X X X M c16");
    std::vector<std::string> texts;
    for (ListNode* n = score->staves[0]; n; n = n->next)
        if (ItemAt(n)->Kind() == ItemKind::Text) {
            auto* text = static_cast<Text*>(ItemAt(n));
            texts.push_back(text->string);
            EXPECT_EQ(text->position, TEXT_BELOW_ITALIC);
        }
    // The events share time 0, so this also checks that their order in the file is kept.
    EXPECT_EQ(texts, (std::vector<std::string>{"text", "lyric", "marker", "cue"}));
    EXPECT_EQ(FirstOf<Metronome>(score->staves[0], ItemKind::Metronome)->setting, 60);
    DestroyScore(score, true);
}

TEST_F(MidiImportTest, QuantizationIsAskedOnlyWithTheFlagAndCancelImportsNothing) {
    const std::string name = Save("piece.mid", File(0, 96, {Track(Sound(40, 71, 90))}));
    std::string title;
    std::vector<std::string> captions;
    auto answer = [&captions](int position, int duration, bool ok) {
        return [&captions, position, duration, ok](const std::string& caption,
                                                   QuantizeShifts* shifts) {
            captions.push_back(caption);
            EXPECT_EQ(shifts->position, -1);
            shifts->position = position;
            shifts->duration = duration;
            return ok;
        };
    };
    // A crotchet grid moves the note to the start; the finest grid leaves a quaver's gap before it.
    Score* score = ImportMidiFile(name.c_str(), true, &title, answer(2, 2, true));
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(Describe(score->staves[0]), "C c16");
    DestroyScore(score, true);
    EXPECT_EQ(captions, std::vector<std::string>{"Quantization for MIDI file `piece.mid'"});

    score = ImportMidiFile(name.c_str(), true, &title, answer(-1, -1, true));
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(Describe(score->staves[0]),
              "C r4 r2 r1 c16");  // 40 ticks: 42 on the finest grid, 7 units
    DestroyScore(score, true);

    // Without the flag the answer is not asked for: the crotchet grid it offers has no effect, the
    // result matches the finest grid, and the caption count below stays at 2.
    score = ImportMidiFile(name.c_str(), false, &title, answer(2, 2, true));
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(Describe(score->staves[0]), "C r4 r2 r1 c16");
    DestroyScore(score, true);
    EXPECT_EQ(captions.size(), 2u);

    vell::testing::TakeBeeps();
    // Cancelling also returns null, but unlike a refusal it leaves an empty message and no beep.
    // Callers can tell the two apart by the message.
    EXPECT_EQ(ImportMidiFile(name.c_str(), true, &title, answer(2, 2, false)), nullptr);
    EXPECT_EQ(ImportMidiFailureMessage(), "");
    EXPECT_TRUE(vell::testing::TakeBeeps().empty());
}

TEST_F(MidiImportTest, RefusedFilesBeepAndLeaveTheirMessage) {
    // One track more than the limit of 25; the end of the test imports exactly 25.
    std::vector<std::string> many(26, Track(Sound(0, 64, 96)));
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;  // with %s for the file name
    };
    const Case cases[] = {
        {"format 2", File(2, 96, {Track(Sound(0, 64, 96))}),
         "Sorry, I can't read sequential-track MIDI files."},
        {"26 tracks", File(1, 96, many), "Sorry, `%s' has 26 tracks; I can read at most 25."},
        {"no tracks", File(1, 96, {}), "Sorry, `%s' has 0 tracks; I can read at most 25."},
        {"time-code timing", File(1, 0xE728, {Track(Sound(0, 64, 96))}),
         "`%s' doesn't seem to be a standard MIDI file."},
        {"division 0", File(1, 0, {Track(Sound(0, 64, 96))}),
         "`%s' doesn't seem to be a standard MIDI file."},
        {"not MIDI at all", "hello, world\n", "`%s' doesn't seem to be a standard MIDI file."},
        {"a header and no track chunk", File(0, 96, {}, 1),
         "`%s' doesn't seem to be a standard MIDI file."},
        {"a time beyond what notation can hold", File(0, 1, {Track(Sound(0x0FFFFFFF, 64, 1))}),
         "Sorry, `%s' is too long to notate."},
    };
    for (const Case& c : cases) {
        const std::string name = Save("refused.mid", c.bytes);
        // Emptied for each row, so that exactly one beep must come from this import.
        vell::testing::TakeBeeps();
        // Starts with a known value to show that a refused import does not write the title.
        std::string title = "untouched";
        EXPECT_EQ(ImportMidiFile(name.c_str(), false, &title), nullptr) << c.what;
        std::string message = c.message;
        // The message for format 2 has no file name, so the placeholder may be absent. Where it is
        // present it stands for the full path, unlike the quantization caption, which shows the
        // bare name.
        if (const auto at = message.find("%s"); at != std::string::npos)
            message.replace(at, 2, name);
        EXPECT_EQ(ImportMidiFailureMessage(), message) << c.what;
        EXPECT_EQ(vell::testing::TakeBeeps(), std::vector<UINT>{MB_ICONEXCLAMATION}) << c.what;
        EXPECT_EQ(title, "untouched") << c.what;
    }
    // A missing file gets the same message as one that is not MIDI. The title pointer may be null
    // here, since the import ends without a title to hand back.
    EXPECT_EQ(ImportMidiFile(Path("missing.mid").c_str(), false, nullptr), nullptr);
    EXPECT_EQ(ImportMidiFailureMessage(),
              "`" + Path("missing.mid") + "' doesn't seem to be a standard MIDI file.");
    // 25 tracks are still read.
    std::vector<std::string> most(25, Track(Sound(0, 64, 96)));
    // The first track has notes, so none is used up as a conductor and 25 tracks give 25 staves.
    Score* score = Import(File(1, 96, most));
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->staveCount, 25);
    DestroyScore(score, true);
}

TEST_F(MidiImportTest, UnpairedEventsAndOtherKindsMakeNoNotes) {
    // A stray note-off, a velocity-0 note-on without a partner, a controller and a program change.
    const std::string bytes = File(0, 96,
                                   {Track(Join({{{0, Bytes({0x80, 60, 0})},
                                                 {0, Bytes({0xB0, 7, 100})},
                                                 {0, Bytes({0xC0, 5})},
                                                 {0, Bytes({0x90, 62, 0})}},
                                                Sound(96, 71, 96)}))});
    // The four events at time 0 add no item to the stave; the crotchet before the real note, 96
    // ticks, is simply a rest.
    EXPECT_EQ(Staves(bytes), std::vector<std::string>{"C r16 c16"});
}

}  // namespace
