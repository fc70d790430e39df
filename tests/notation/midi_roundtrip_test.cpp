/*
 * Checks that scores survive the trip to a standard MIDI file and back, first mostly through
 * library calls and then through the command-line tool. The first group builds staves in memory,
 * reduces them to strings with Timeline and Marks, and compares these with what the imported score
 * gives. The second group is about the tool, whose exit status is 0 when done, 1 when it refuses a
 * file, 2 for bad arguments and 3 for a damaged file that was still imported. Strings must be
 * taken before DestroyScore, and staves rejoined before Timeline, since a score holds notes cut at
 * bar lines.
 */
#include <dirent.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iterator>

#include "tests/corpus.h"
#include "tests/notation/midi_fixture.h"

using namespace vell::notation;

namespace {

// What a stave sounds like: "start:kind length[notes]" words in notation units, where
// kind is c for a chord and r for a rest; clefs are applied, nothing else is kept.
std::string Timeline(ListNode* stave) {
    // Chords and rests move the clock on by their own length; other kinds are passed over without
    // adding time. A crotchet of pitch 0 under clef 0 and then a crotchet rest give "0:c16[64]
    // 16:r16".
    std::string out;
    std::uint32_t time = 0;
    int clef = 0;
    for (ListNode* n = stave; n; n = n->next) {
        Item* item = ItemAt(n);
        // A clef holds until the next one. Since MIDI numbers are written and not stave positions,
        // an import that picks another clef or spells a note differently still matches if it
        // sounds the same.
        if (item->Kind() == ItemKind::Clef) clef = static_cast<Clef*>(item)->clef;
        if (item->Kind() != ItemKind::Chord && item->Kind() != ItemKind::Rest) continue;
        if (!out.empty()) out += ' ';
        out += std::to_string(time) + ":" + (item->Kind() == ItemKind::Chord ? "c" : "r") +
               std::to_string(item->Length());
        if (item->Kind() == ItemKind::Chord) {
            auto* chord = static_cast<Chord*>(item);
            out += '[';
            for (int v = 0; v < chord->voiceCount; ++v)
                out += (v ? "," : "") + std::to_string(MidiNoteOfVoice(chord->voices[v], clef));
            out += ']';
        }
        time += item->Length();
    }
    return out;
}

// The non-timed items of a stave, in order, as "kind:value" words.
std::string Marks(ListNode* stave) {
    std::string out;
    for (ListNode* n = stave; n; n = n->next) {
        Item* item = ItemAt(n);
        std::string word;
        switch (item->Kind()) {
            case ItemKind::Metronome:
                word = "M" + std::to_string(static_cast<Metronome*>(item)->setting);
                break;
            case ItemKind::Key:
                word = "K" + std::to_string(static_cast<Key*>(item)->key);
                break;
            case ItemKind::TimeSignature:
                word = "T" + std::to_string(static_cast<TimeSignature*>(item)->numerator) + "/" +
                       std::to_string(static_cast<TimeSignature*>(item)->denominator);
                break;
            case ItemKind::Text:
                word = std::string("X") + static_cast<Text*>(item)->string;
                break;
            default:
                // This continues the loop, not just the switch, so chords, rests and clefs add
                // neither a word nor a space.
                continue;
        }
        out += (out.empty() ? "" : " ") + word;
    }
    return out;
}

// Adds nothing to the fixture but a suite name of its own.
class MidiRoundTripTest : public MidiConversionTest {};

TEST_F(MidiRoundTripTest, ExportedScoresImportWithTheSameNotesRestsAndMarks) {
    ListNode* lists[3] = {
        Stave({new Clef(0), new Key(10), new TimeSignature(3, 4), new Metronome(4, false, 96),
               Note(4, 0), NewChord(4, false, {{-2, 0, 0}, {2, 0, 0}, {5, 0, 0}}, 0x04),
               new Rest(4, false), Note(5, 1), Note(4, 3, ACCIDENTAL_FLAT),
               new Text("rit.", TEXT_BELOW_ITALIC), Note(3, 2), Note(3, 1), Note(5, 0, 0, true)}),
        Stave({new Clef(3), Note(5, 0), Note(4, 2), new Rest(4, false), Note(5, -1), Note(4, 4)}),
        Stave({new Clef(2), Note(4, 7), Note(4, 5), Note(4, 4, ACCIDENTAL_SHARP),
               new Rest(3, false), Note(3, 6), Note(4, 5), Note(4, 7), Note(4, 8)}),
    };
    Score* score = CreateScore(3, lists);
    SetStaveName(score, 0, "Oboe");
    SetStaveName(score, 2, "Viola");
    // Filled before the export because DestroyScore takes the staves away, and the imported score
    // is compared with them much later.
    std::vector<std::string> timelines, marks;
    for (int s = 0; s < 3; ++s) {
        // The last note of stave 0 starts at unit 112 and lasts 48, so with bars of 48 units it
        // crosses the bar line at 144. Unless its parts were joined, Timeline would show two
        // shorter notes there.
        RejoinStave(&score->staves[s]);  // the file holds whole notes, not bar-line parts
        timelines.push_back(Timeline(score->staves[s]));
        marks.push_back(Marks(score->staves[s]));
    }
    const std::string name = Path("piece.mid");
    // No title is given here; the one read back below is the file's own name.
    ASSERT_TRUE(ExportScoreToMidi(score, name.c_str(), nullptr));
    DestroyScore(score, true);

    std::string title;
    Score* back = ImportMidiFile(name.c_str(), false, &title);
    ASSERT_NE(back, nullptr) << ImportMidiFailureMessage();
    EXPECT_EQ(title, "piece.mid");
    ASSERT_EQ(back->staveCount, 3);
    EXPECT_EQ(back->staveNames[0], "Oboe");
    // This stave was left unnamed, so its name is a default made from its number, counted from 0.
    EXPECT_EQ(back->staveNames[1], "Stave 1");
    EXPECT_EQ(back->staveNames[2], "Viola");
    for (int s = 0; s < 3; ++s) {
        RejoinStave(&back->staves[s]);
        EXPECT_EQ(Timeline(back->staves[s]), timelines[s]) << "stave " << s;
    }
    // Tempo goes to the first stave only; key and time signature to every stave.
    EXPECT_EQ(marks[0], "K10 T3/4 M96 Xrit.");
    // The import puts the tempo ahead of the key and time signature, while the stave had it after
    // them. The order differs from marks[0], so the expected string is written out.
    EXPECT_EQ(Marks(back->staves[0]), "M96 K10 T3/4 Xrit.");
    EXPECT_EQ(Marks(back->staves[1]), "K10 T3/4");
    EXPECT_EQ(Marks(back->staves[2]), "K10 T3/4");
    // Exporting the imported score gives the same file events again.
    const ReadFile first = ReadBack(name);
    // Passing "piece.mid" keeps the title that the first export took from its file name, although
    // this file is called again.mid.
    ASSERT_TRUE(ExportScoreToMidi(back, Path("again.mid").c_str(), "piece.mid"));
    const ReadFile again = ReadBack(Path("again.mid"));
    ASSERT_EQ(again.tracks.size(), first.tracks.size());
    // Track 0 carries the title, tempo and time signature and not a stave, so the notes of stave s
    // are in track s + 1.
    for (std::size_t t = 1; t < first.tracks.size(); ++t) {
        // Velocities are not kept by notation; everything else is.
        std::string a = NotesOf(first.tracks[t]), b = NotesOf(again.tracks[t]);
        // Brings velocity 100 down to 64 in both strings. The replacement doesn't contain "@100",
        // so each pass removes one and the search ends.
        for (std::string* s : {&a, &b})
            for (std::size_t at; (at = s->find("@100")) != std::string::npos;)
                s->replace(at, 4, "@64");
        EXPECT_EQ(b, a) << "track " << t;
    }
    DestroyScore(back, true);
}

TEST_F(MidiRoundTripTest, TupletsComeBackInTimeOnTheFinestGrid) {
    ListNode* stave = Stave({Note(3, 0), Note(3, 1), Note(3, 2), Note(4, 3), Note(5, 4)});
    stave = GroupRange(stave, GROUP_TUPLED, 0, 2);
    // Three quavers of 8 units would take 24. The group squeezes them into 16 units, which are 160
    // ticks, so each note gets a third of that, about 53 ticks.
    static_cast<Group*>(ItemAt(stave))->tupledLength = 16;
    ListNode* lists[2] = {Stave({new TimeSignature(2, 4), new Metronome(4, true, 60), Note(6, 0)}),
                          stave};
    Score* score = CreateScore(2, lists);
    const std::string name = Path("tuplets.mid");
    ASSERT_TRUE(ExportScoreToMidi(score, name.c_str(), "Tuplets"));
    DestroyScore(score, true);

    Score* back = ImportMidiFile(name.c_str(), false, nullptr);
    ASSERT_NE(back, nullptr);
    RejoinStave(&back->staves[1]);
    // The triplet's notes land on the grid nearest their ticks (0, 53, 106 become 0, 50,
    // 110); the crotchet after it is back on the beat.
    const std::string line = Timeline(back->staves[1]);
    // Cutting the line at unit 16 leaves the rounded triplet out of the comparison. What remains
    // must start exactly at 16 and 32, so a rounding error inside the triplet may not push later
    // notes along.
    EXPECT_EQ(line.substr(line.find(" 16:")), " 16:c16[69] 32:c32[71]") << line;
    // MIDI tempo counts crotchets. Sixty dotted crotchets a minute are 60 * 24 / 16 = 90 plain
    // ones, so the dotted beat itself doesn't come back.
    EXPECT_EQ(Marks(back->staves[0]), "M90 T2/4");
    DestroyScore(back, true);
}

// Texts longer than a notation file's line are cut on import, once, so that a save and
// an open give back what the import gave.
TEST_F(MidiRoundTripTest, LongNamesAndTextsAreCutOnImportAndReadBackEqual) {
    const std::string name(1000, 'n'), first(3000, 'a'), second(600, 'b');
    // With 96 ticks to the crotchet the two notes are a crotchet each, and the second text falls
    // where the second note starts.
    Save("long.mid", smf::File(0, 96,
                               {smf::Track(smf::Join({{smf::Name(0, name)},
                                                      {smf::TextEvent(0, first)},
                                                      smf::Sound(0, 60, 96),
                                                      {smf::TextEvent(96, second)},
                                                      smf::Sound(96, 62, 96)}))}));
    std::string title;
    Score* score = ImportMidiFile(Path("long.mid").c_str(), false, &title);
    ASSERT_NE(score, nullptr);
    // The track name and the two texts count one each.
    EXPECT_EQ(LastImportReport().textsCut, 3);
    EXPECT_EQ(ImportMidiWarning(),
              "Names and texts longer than 498 characters were cut to that length.");
    EXPECT_EQ(score->staveNames[0], std::string(498, 'n'));
    EXPECT_EQ(Marks(score->staves[0]), "X" + std::string(498, 'a') + " X" + std::string(498, 'b'));
    Score* back =
        ReadScoreFromText(NotationFileText(score).c_str(), NotationFileText(score).size());
    ASSERT_NE(back, nullptr);
    // An empty string shows that the saved lines fit the reader's limit, so nothing was cut a
    // second time.
    EXPECT_EQ(ReadWarnings(), "");
    EXPECT_EQ(back->staveNames[0], score->staveNames[0]);
    EXPECT_EQ(Marks(back->staves[0]), Marks(score->staves[0]));
    DestroyScore(back, true);
    DestroyScore(score, true);

    // The tool says so, once, and saves what reads back whole.
    const ToolRun run = RunTool("convert " + Path("long.mid") + " " + Path("long.vlm"));
    EXPECT_EQ(run.status, 0) << run.output;
    // Equal first and last positions mean the words occur at most once. They would also be equal
    // if the words were absent, which the next check rules out.
    EXPECT_EQ(run.output.find("were cut"), run.output.rfind("were cut")) << run.output;
    EXPECT_NE(run.output.find("were cut"), std::string::npos) << run.output;
    EXPECT_EQ(RunTool("check " + Path("long.vlm")).output.find("cut"), std::string::npos);
}

TEST_F(MidiRoundTripTest, TheReaderSaysWhenItCutsALongLine) {
    const std::string file = "#!Vellumtide\n#\n#  Musical Notation File\n#\n\nStaves 1\nName " +
                             std::string(600, 'n') + "\nItems 0\n\nEnd\n";
    Score* score = ReadScoreFromText(file.c_str(), file.size());
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->staveNames[0], std::string(498, 'n'));
    // The number in brackets is the offset of the long string in the file: the lines before it
    // take 13 + 2 + 25 + 2 + 1 + 9 = 52 bytes, and "Name " takes 5 more.
    EXPECT_EQ(ReadWarnings(), "[57]  A string of 600 characters was cut to 498\n");
    DestroyScore(score, true);
    const ToolRun run = RunTool("check " + Save("long.vlm", file));
    EXPECT_NE(run.output.find("A string of 600 characters was cut to 498"), std::string::npos)
        << run.output;
}

}  // namespace

namespace {

// Ignores case, so "out.MID" counts. The size must exceed 4, so a file called just ".mid" doesn't,
// and the subtraction can't go below zero.
bool HasMidiExtension(const std::string& name) {
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".mid") == 0;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class ConvertToolTest : public MidiConversionTest {
protected:
    // Every file of `from` imports and saves (status 3 and a line saying so when it was
    // damaged), and the saved score reads and exports again; or it is refused saying why,
    // leaving nothing. Answers how many imported, of how many files.
    std::pair<int, int> ImportEveryFile(const std::string& from) {
        DIR* directory = opendir(from.c_str());
        // ASSERT_NE returns without a value and can't be used in a function that answers a pair.
        // So the failure is recorded here and the next line leaves by hand.
        EXPECT_NE(directory, nullptr) << from;
        if (!directory) return {0, 0};
        std::vector<std::string> names;
        // The name is copied into a string at once because readdir may reuse its entry on the next
        // call.
        while (dirent* entry = readdir(directory))
            if (HasMidiExtension(entry->d_name)) names.push_back(entry->d_name);
        closedir(directory);
        // readdir gives no fixed order; sorting makes runs and their failure messages repeatable.
        std::sort(names.begin(), names.end());
        int imported = 0;
        for (const std::string& name : names) {
            const std::string out = Path(name + ".vlm");
            const ToolRun convert = RunTool("convert '" + from + "/" + name + "' '" + out + "'");
            if (convert.status == 1) {
                EXPECT_TRUE(
                    Contains(convert.output, "doesn't seem to be a standard MIDI file.") ||
                    Contains(convert.output, "Sorry, I can't read sequential-track MIDI files."))
                    << name << ": " << convert.output;
                // A refused file must leave no output behind, not even an empty one.
                EXPECT_NE(access(out.c_str(), F_OK), 0) << name;
                continue;
            }
            const bool salvaged =
                convert.status == 3 &&
                Contains(convert.output, "convert: " + from + "/" + name + " is damaged: ");
            EXPECT_TRUE(convert.status == 0 || salvaged) << name << ": " << convert.output;
            // Whatever wasn't refused with status 1 is counted, even when the check above has just
            // failed; that failure is already recorded against the test.
            ++imported;
            const ToolRun check = RunTool("check '" + out + "'");
            EXPECT_EQ(check.status, 0) << name << ": " << check.output;
            // The output name ends in the original MIDI extension, and that makes this second run
            // an export.
            const ToolRun back = RunTool("convert '" + out + "' '" + Path(name) + "'");
            EXPECT_EQ(back.status, 0) << name << ": " << back.output;
        }
        return {imported, static_cast<int>(names.size())};
    }
};

TEST_F(ConvertToolTest, EveryReadableOwnFixtureImportsSavesAndReadsBack) {
    // Of our own files, two are no standard MIDI file.
    const auto [imported, files] = ImportEveryFile(std::string(VELL_TEST_DATA) + "/midi");
    // The count must match exactly, so a file that is newly refused and one that is newly accepted
    // both show up here. Adding an unreadable fixture means changing the 2.
    EXPECT_EQ(imported, files - 2);
}

TEST_F(ConvertToolTest, EveryReadableCorpusFileImportsSavesAndReadsBack) {
    const std::string corpus = vell_test::CorpusSmfDirectory();
    if (corpus.empty()) GTEST_SKIP() << vell_test::CorpusSkipMessage();
    // The corpus holds three files that are no standard MIDI file or sequential-track ones.
    const auto [imported, files] = ImportEveryFile(corpus);
    // Up to three refusals are allowed. If the directory can't be opened the answer is 0 of 0,
    // which passes here, but the helper has then already failed the test.
    EXPECT_GE(imported, files - 3);
}

TEST_F(ConvertToolTest, ConvertExportsAndImportsByTheExtensionsAndRefusesClearly) {
    ListNode* lists[1] = {
        Stave({new Metronome(4, false, 100), Note(4, -2), Note(4, 0), Note(5, 2)})};
    Score* score = CreateScore(1, lists);
    SetStaveName(score, 0, "Piano");
    Save("in.vlm", NotationFileText(score));
    DestroyScore(score, true);

    ToolRun run = RunTool("convert " + Path("in.vlm") + " " + Path("out.MID"));
    ASSERT_EQ(run.status, 0) << run.output;
    const ReadFile file = ReadBack(Path("out.MID"));
    ASSERT_EQ(file.tracks.size(), 2u);
    EXPECT_EQ(file.tracks[0][0].text, "out.MID");
    // The stave has no time signature, and the export writes 4/4 for it.
    EXPECT_EQ(MetasOf(file.tracks[0]), "0:time4/4 0:tempo100");
    // Pitches -2, 0 and 2 sound as 60, 64 and 67. Their lengths of 16, 16 and 32 units become 160,
    // 160 and 320 ticks, ten ticks to the unit.
    EXPECT_EQ(NotesOf(file.tracks[1]), "0:60/160@64 160:64/160@64 320:67/320@64");

    run = RunTool("convert --position 2 --duration 3 " + Path("out.MID") + " " + Path("back.vlm"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "\"out.MID\", 1 stave")) << run.output;
    run = RunTool("check " + Path("back.vlm"));
    EXPECT_TRUE(Contains(run.output, "stave 0 \"Piano\": 6 items")) << run.output;

    // The first argument is the MIDI format; format 2 holds independent sequential tracks, which
    // the import refuses.
    Save("two.mid", smf::File(2, 96, {smf::Track(smf::Sound(0, 60, 96))}));
    // The output exists beforehand, so the check below shows that a refused import leaves an older
    // file as it was and doesn't empty it first.
    Save("keep.vlm", "keep me");
    run = RunTool("convert " + Path("two.mid") + " " + Path("keep.vlm"));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.output, "Sorry, I can't read sequential-track MIDI files."))
        << run.output;
    std::ifstream kept(Path("keep.vlm"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");

    run = RunTool("convert " + Path("in.vlm") + " " + Path("no/dir/out.mid"));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(
        Contains(run.output, "Sorry, I can't open `" + Path("no/dir/out.mid") + "' for writing."))
        << run.output;

    // In turn: no files, one file, two MIDI files, two notation files, a position out of range, an
    // option that swallows a file name as its value, and a file too many. Status 2 sets these
    // apart from the 1 of a file that can't be converted.
    for (const char* bad : {"", "one.mid", "a.mid b.mid", "a.vlm b.vlm", "--position 7 a.mid b.vlm",
                            "--duration a.mid b.vlm", "a.mid b.vlm c.vlm"})
        EXPECT_EQ(RunTool(std::string("convert ") + bad).status, 2) << bad;
}

}  // namespace
