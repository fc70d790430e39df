/*
 * Builds small scores in memory, exports them to MusicXML and checks the result by parsing it
 * again. A table pairs each musical feature with a score builder and XPath queries, and one test
 * runs through all its rows. Further tests cover escaping, leaving the score unchanged, the zipped
 * form, overwriting and failing to open a file, and the convert command. Each score built here is
 * owned by its test, which destroys it after taking the text it needs. Schema validation comes
 * last in the tests that use it, because its skip macro returns from the test and would otherwise
 * drop the other checks.
 */
#include <zip.h>

#include <functional>

#include "tests/notation/musicxml_fixture.h"

namespace {

using vell::notation::ExportScoreToMusicXml;
using vell::notation::MusicXmlText;

// Puts the items on a single stave; the caller owns the score and releases it with
// DestroyScore(score, true).
Score* OneStave(std::initializer_list<Item*> items) {
    ListNode* lists[1] = {Stave(items)};
    return CreateScore(1, lists);
}

// A stave whose nodes first..last (indices) form a group; tupled groups get their values.
Score* Grouped(std::initializer_list<Item*> items, int type, int first, int last,
               int tupledLength = 0, int tupledCount = 0) {
    ListNode* lists[1] = {GroupRange(Stave(items), type, first, last)};
    // Grouping leaves the nodes before first where they were, so the new group itself is found at
    // index first. Groups that are not tupled keep the default zeros in both fields.
    ListNode* groupNode = NodeAt(lists[0], first);
    auto* group = static_cast<Group*>(ItemAt(groupNode));
    group->tupledLength = static_cast<std::int16_t>(tupledLength);
    group->tupledCount = static_cast<std::int16_t>(tupledCount);
    return CreateScore(1, lists);
}

// from and to are indices into the stave's items, counted from zero; the pair marks those two
// items as the start and end of the indication.
Score* WithIndication(std::initializer_list<Item*> items, int from, int to, IndicationKind kind) {
    ListNode* lists[1] = {Stave(items)};
    AddIndicationPair(ItemAt(NodeAt(lists[0], from)), ItemAt(NodeAt(lists[0], to)), kind);
    return CreateScore(1, lists);
}

// The cast is needed because braces refuse to narrow an int. Pitches count scale steps, with 0 an
// E whose octave depends on the clef: under Clef(0), -2 is C4, 0 is E4 and 4 is B4.
Voice V(int pitch, std::int16_t accidentals = 0) {
    return Voice{static_cast<std::int16_t>(pitch), accidentals, 0};
}

// One row of the table. build makes a new score at each call and gives it to the caller. Results
// are compared as strings, so a count is written "2", and a query that finds no node gives an
// empty string and fails against any expected text here.
struct Feature {
    const char* name;
    std::function<Score*()> build;
    // XPath expressions and the string each must give.
    std::vector<std::pair<const char*, const char*>> checks;
};

// The table is made once, on the first call, but it holds only builders; no score exists until the
// test calls build.
const std::vector<Feature>& Features() {
    static const std::vector<Feature> features = {
        {"a dotted crotchet lasts three halves of a crotchet and has a dot",
         [] { return OneStave({Note(4, 2, 0, true)}); },
         {{"//note[1]/duration * 2 div //divisions", "3"},
          {"count(//note[1]/dot)", "1"},
          {"//note[1]/type", "quarter"}}},
        {"triplet quavers are 3:2 with a bracket from the first to the last",
         [] {
             // Three quavers of 8 units, 24 in all, are squeezed into 16, the length of a
             // crotchet; 24:16 reduces to 3:2. Each note then lasts a third of a crotchet, and the
             // three add up to one.
             return Grouped({Note(3, 0), Note(3, 1), Note(3, 2)}, GROUP_TUPLED, 0, 2, 16, 3);
         },
         {{"//note[1]/time-modification/actual-notes", "3"},
          {"//note[1]/time-modification/normal-notes", "2"},
          {"//note[2]/duration * 3 div //divisions", "1"},
          {"sum(//note/duration) div //divisions", "1"},
          {"//note[1]/notations/tuplet/@type", "start"},
          {"//note[1]/notations/tuplet//tuplet-number", "3"},
          {"//note[3]/notations/tuplet/@type", "stop"},
          {"count(//note[2]/notations/tuplet)", "0"},
          {"//note[2]/beam[@number=1]", "continue"}}},
        {"a quintuplet chooses divisions that make each note whole",
         [] {
             // Five semiquavers of 4 units make 20 in the time of 16, hence 5:4. The group lasts
             // one crotchet, so with 80 divisions each note gets 80 / 5 = 16; divisions of 16
             // would give 3.2.
             return Grouped({Note(2), Note(2), Note(2), Note(2), Note(2)}, GROUP_TUPLED, 0, 4, 16,
                            5);
         },
         {{"//divisions", "80"},
          {"//note[1]/duration", "16"},
          {"//note[1]/time-modification/actual-notes", "5"},
          {"//note[1]/time-modification/normal-notes", "4"}}},
        {"a note across the bar line is tied with tie and tied",
         [] {
             // Lengths are 2 + 1 + 2 beats, and without a time signature a bar holds 4. The last
             // minim has one beat left in bar 1, so it is written as two tied crotchets, one on
             // each side of the line.
             return OneStave({Note(5), Note(4), Note(5)});
         },
         {{"count(//measure)", "2"},
          {"//measure[1]/note[3]/tie/@type", "start"},
          {"//measure[1]/note[3]/notations/tied/@type", "start"},
          {"//measure[2]/note[1]/tie/@type", "stop"},
          {"//measure[2]/note[1]/notations/tied/@type", "stop"},
          {"//measure[2]/note[1]/duration div //divisions", "1"}}},
        {"clefs give sign and line, pitches their sound",
         [] {
             // The same pitch number moves by whole octaves with the clef: 0 is E4 under Clef(0)
             // and E3 under Clef(2), while 2 is G2 under Clef(3). For the third stave only the
             // clef itself is checked.
             ListNode* lists[4] = {
                 Stave({new Clef(0), Note(4, 0)}), Stave({new Clef(2), Note(4, 0)}),
                 Stave({new Clef(1), Note(4, 0)}), Stave({new Clef(3), Note(4, 2)})};
             return CreateScore(4, lists);
         },
         {{"//part[1]//clef/sign", "G"},
          {"//part[1]//clef/line", "2"},
          {"//part[2]//clef/sign", "C"},
          {"//part[2]//clef/line", "3"},
          {"//part[3]//clef/sign", "C"},
          {"//part[3]//clef/line", "4"},
          {"//part[4]//clef/sign", "F"},
          {"//part[4]//clef/line", "4"},
          {"concat(//part[1]//step, //part[1]//octave)", "E4"},
          {"concat(//part[2]//step, //part[2]//octave)", "E3"},
          {"concat(//part[4]//step, //part[4]//octave)", "G2"}}},
        {"two flats are fifths -2 and a plain B shows its natural",
         [] {
             // Pitch 4 is a B. The note carries no accidental, which means B natural whatever the
             // key says; as the key flattens B, the natural sign has to be printed, while the
             // sound needs no alter.
             return OneStave({new Key(3), Note(4, 4)});
         },
         {{"//key/fifths", "-2"},
          {"//note[1]/pitch/step", "B"},
          {"count(//note[1]/pitch/alter)", "0"},
          {"//note[1]/accidental", "natural"}}},
        {"an accidental is shown once in a bar and sounds in each note",
         [] {
             // Each note holds its own accidental, so the repeated F sharp still needs alter 1
             // though its sign is not printed again. The flat after a sharp in the same bar is
             // printed as natural-flat.
             return OneStave({Note(4, 1, ACCIDENTAL_SHARP), Note(4, 1, ACCIDENTAL_SHARP),
                              Note(4, 1, ACCIDENTAL_FLAT)});
         },
         {{"//note[1]/accidental", "sharp"},
          {"//note[1]/pitch/alter", "1"},
          {"count(//note[2]/accidental)", "0"},
          {"//note[2]/pitch/alter", "1"},
          {"//note[3]/accidental", "natural-flat"},
          {"//note[3]/pitch/alter", "-1"}}},
        {"a time signature gives beats and beat type; none gives a hidden 4/4",
         [] {
             // The second stave has no signature of its own and does not borrow the 6/8 of the
             // first; it gets a 4/4 that is written but not printed.
             ListNode* lists[2] = {Stave({new TimeSignature(6, 8), Note(3)}), Stave({Note(4)})};
             return CreateScore(2, lists);
         },
         {{"//part[1]//time/beats", "6"},
          {"//part[1]//time/beat-type", "8"},
          {"count(//part[1]//time/@print-object)", "0"},
          {"//part[2]//time/beats", "4"},
          {"//part[2]//time/@print-object", "no"}}},
        {"a chord is one note and others marked chord",
         [] {
             // -2, 0 and 2 are C, E and G. The first voice is a plain note and each later one
             // carries the chord element, which tells a reader not to move on in time.
             return OneStave({NewChord(4, false, {V(-2), V(0), V(2)})});
         },
         {{"count(//note)", "3"},
          {"count(//note[chord])", "2"},
          {"count(//note[1]/chord)", "0"},
          {"concat(//note[1]//step, //note[2]//step, //note[3]//step)", "CEG"},
          {"//note[3]//octave", "4"}}},
        {"a rest has its type; a whole-bar rest is a measure rest",
         [] {
             // The crotchet rest leaves its bar unfilled and keeps a type. The dotted minim rest
             // lasts 3 beats, exactly a 3/4 bar, so it becomes a measure rest, with a duration but
             // no type.
             ListNode* lists[2] = {Stave({new Rest(4, false), Note(4)}),
                                   Stave({new TimeSignature(3, 4), new Rest(5, true)})};
             return CreateScore(2, lists);
         },
         {{"//part[1]//note[1]/type", "quarter"},
          {"count(//part[1]//note[1]/rest)", "1"},
          {"//part[2]//note[1]/rest/@measure", "yes"},
          {"count(//part[2]//note[1]/type)", "0"},
          {"//part[2]//note[1]/duration div //part[2]//divisions", "3"}}},
        {"beams go by level: semiquavers get a second beam between them",
         [] {
             // The first beam runs over all four notes. Only the two semiquavers reach the second
             // level, so there the beam begins on note 2 and ends on note 3.
             return Grouped({Note(3), Note(2), Note(2), Note(3)}, GROUP_BEAMED, 0, 3);
         },
         {{"//note[1]/beam[@number=1]", "begin"},
          {"count(//note[1]/beam)", "1"},
          {"//note[2]/beam[@number=2]", "begin"},
          {"//note[3]/beam[@number=1]", "continue"},
          {"//note[3]/beam[@number=2]", "end"},
          {"//note[4]/beam[@number=1]", "end"}}},
        {"a lone semiquaver level is a hook toward its neighbour",
         [] {
             // A dotted quaver and a semiquaver. Only the second note has a second level, so no
             // beam can be drawn there, and its stub points back at the first note.
             return Grouped({Note(3, 4, 0, true), Note(2)}, GROUP_BEAMED, 0, 1);
         },
         {{"//note[1]/beam[@number=1]", "begin"},
          {"//note[2]/beam[@number=1]", "end"},
          {"//note[2]/beam[@number=2]", "backward hook"}}},
        {"grace notes take no time and get no beam",
         [] {
             // The group covers items 0 and 1 alone; the crotchet after it keeps its full beat,
             // since the grace notes take nothing from it.
             return Grouped({Note(3, 5), Note(3, 6), Note(4, 4)}, GROUP_GRACE, 0, 1);
         },
         {{"count(//note[grace])", "2"},
          {"count(//note[grace]/duration)", "0"},
          {"count(//note[grace]/beam)", "0"},
          {"//note[3]/duration div //divisions", "1"}}},
        {"a slur starts on its first chord and stops on its last",
         [] {
             // Both ends must carry the same slur number, as a reader pairs them by it. The middle
             // note gets no notations element at all.
             return WithIndication({Note(4), Note(4, 5), Note(4, 6)}, 0, 2, INDICATION_SLUR);
         },
         {{"//note[1]/notations/slur/@type", "start"},
          {"//note[3]/notations/slur/@type", "stop"},
          {"//note[1]/notations/slur/@number", "1"},
          {"//note[3]/notations/slur/@number", "1"},
          {"count(//note[2]/notations)", "0"}}},
        {"a crescendo is a wedge from its first item to its last",
         [] {
             // The wedge is written as two separate directions among the notes: the start stands
             // before the first note, the stop after two notes and so ahead of the third.
             return WithIndication({Note(4), Note(4, 5), Note(4, 6)}, 0, 2, INDICATION_CRESCENDO);
         },
         {{"//direction[1]//wedge/@type", "crescendo"},
          {"//direction[2]//wedge/@type", "stop"},
          {"count(//direction[1]/preceding-sibling::note)", "0"},
          {"count(//direction[2]/preceding-sibling::note)", "2"}}},
        {"marks read as their pictures",
         [] { return OneStave({NewChord(4, false, {V(4)}, 0xFF)}); },
         {{"count(//articulations/staccato)", "1"},
          {"count(//articulations/tenuto)", "1"},
          {"count(//articulations/accent)", "1"},
          {"//articulations/strong-accent/@type", "up"},
          {"count(//notations/dynamics/rf)", "1"},
          {"count(//ornaments/trill-mark)", "1"},
          {"count(//ornaments/turn)", "1"},
          {"//fermata/@type", "upright"}}},
        {"texts are words at their position",
         [] {
             // A text takes no time; its place in the list decides where its direction is written.
             // Two texts come before the note, and "dolce" has one note ahead of it.
             return OneStave({new Text("Allegro", TEXT_ABOVE), new Text("Big", TEXT_ABOVE_LARGE),
                              Note(4), new Text("dolce", TEXT_BELOW_ITALIC)});
         },
         {{"//direction[1]/@placement", "above"},
          {"//direction[1]//words", "Allegro"},
          {"//direction[2]//words/@font-weight", "bold"},
          {"//direction[3]/@placement", "below"},
          {"//direction[3]//words/@font-style", "italic"},
          {"count(//direction[3]/preceding-sibling::note)", "1"}}},
        {"a metronome mark shows its beat and sets the tempo in crotchets",
         [] {
             // The mark is 80 dotted crotchets a minute, but the sound tempo counts plain
             // crotchets: 80 * 1.5 = 120.
             return OneStave({new Metronome(4, true, 80), Note(4)});
         },
         {{"//metronome/beat-unit", "quarter"},
          {"count(//metronome/beat-unit-dot)", "1"},
          {"//metronome/per-minute", "80"},
          {"//direction/sound/@tempo", "120"}}},
        {"bar styles are barlines",
         [] {
             // Three semibreves fill three 4/4 bars. Bars are numbered from zero here and from one
             // in the output. The flag picks the bar's left line, so the same repeat style gives a
             // forward repeat with true and a backward one with false.
             Score* score = OneStave({Note(6), Note(6), Note(6)});
             SetBarStyle(score, 0, false, BAR_DOUBLE);
             SetBarStyle(score, 1, true, BAR_REPEAT);
             SetBarStyle(score, 2, false, BAR_REPEAT);
             return score;
         },
         {{"//measure[1]/barline/@location", "right"},
          {"//measure[1]/barline/bar-style", "light-light"},
          {"//measure[2]/barline/@location", "left"},
          {"//measure[2]/barline/bar-style", "heavy-light"},
          {"//measure[2]/barline/repeat/@direction", "forward"},
          {"//measure[3]/barline/bar-style", "light-heavy"},
          {"//measure[3]/barline/repeat/@direction", "backward"}}},
        {"a stave that ends early is filled with silent bars",
         [] {
             // The parts must have equally many measures, so the second stave's missing bars 2 and
             // 3 are written as unprinted measure rests.
             ListNode* lists[2] = {Stave({Note(6), Note(6), Note(6)}), Stave({Note(6)})};
             return CreateScore(2, lists);
         },
         {{"count(//part[1]/measure)", "3"},
          {"count(//part[2]/measure)", "3"},
          {"//part[2]/measure[3]/@number", "3"},
          {"//part[2]/measure[2]/note/@print-object", "no"},
          {"//part[2]/measure[2]/note/rest/@measure", "yes"}}},
        {"a clef in the middle of a bar changes the clef and the octaves after it",
         [] {
             // Both notes have pitch 2, yet the first is G4 and the second G2: the clef in force
             // at each note decides its octave. The change needs a second attributes element
             // inside the same measure.
             return OneStave({new Clef(0), Note(4, 2), new Clef(3), Note(4, 2)});
         },
         {{"count(//measure[1]/attributes)", "2"},
          {"//measure[1]/attributes[2]/clef/sign", "F"},
          {"concat(//note[1]//step, //note[1]//octave)", "G4"},
          {"concat(//note[2]//step, //note[2]//octave)", "G2"}}},
        {"a voice beyond any octave is left out; a chord with none left is a silent rest",
         [] {
             // 200 steps is more than 28 octaves up, far outside the 0 to 9 that MusicXML allows.
             // The first chord keeps its other voice; the second has none left and stays as an
             // unprinted rest, so two note elements remain.
             return OneStave({NewChord(4, false, {V(4), V(200)}), Note(4, 200)});
         },
         {{"count(//note)", "2"},
          {"count(//note[1]/pitch)", "1"},
          {"//note[2]/@print-object", "no"},
          {"count(//note[2]/rest)", "1"}}},
    };
    return features;
}

TEST_F(MusicXmlTest, EachFeatureOfTheModelIsWrittenAsMusicXmlSaysIt) {
    std::vector<std::string> files;
    for (const Feature& feature : Features()) {
        SCOPED_TRACE(feature.name);
        Score* score = feature.build();
        const std::string text = MusicXmlText(score, "Feature");
        // Only the text is needed from here on, so the score is released before an assertion can
        // leave the test.
        DestroyScore(score, true);
        pugi::xml_document document;
        // Text that does not parse ends the whole test, while a wrong query result below is
        // recorded and the remaining rows still run.
        ASSERT_TRUE(document.load_string(text.c_str())) << text;
        for (const auto& [query, expected] : feature.checks)
            EXPECT_EQ(pugi::xpath_query(query).evaluate_string(document), expected) << query << "\n"
                                                                                    << text;
        // The count of files saved so far makes the names unique: feature0.musicxml,
        // feature1.musicxml and so on.
        files.push_back(Save("feature" + std::to_string(files.size()) + ".musicxml", text));
    }
    // This has to follow the loop: the queries need no schema, and a skip placed earlier would
    // lose them.
    SKIP_WITHOUT_SCHEMA();
    EXPECT_TRUE(ValidMusicXml(files));
}

TEST_F(MusicXmlTest, NamesAndTitleAreEscapedAndMadeValidText) {
    Score* score = OneStave({Note(4)});
    // The name mixes markup characters with a byte that is not valid UTF-8 and a control character
    // that XML 1.0 forbids. The markup comes back unchanged through the parser, \xFF becomes
    // U+FFFD (EF BF BD) and \x01 a space.
    SetStaveName(score, 0, "Violin <1> & \"2\" \xFF\x01");
    const std::string text = MusicXmlText(score, "Op. 1 \xC3\xA9t\xC3\xA9");
    DestroyScore(score, true);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(text.c_str())) << text;
    EXPECT_STREQ(document.select_node("//part-name").node().child_value(),
                 "Violin <1> & \"2\" \xEF\xBF\xBD ");
    EXPECT_STREQ(document.select_node("//work-title").node().child_value(),
                 "Op. 1 \xC3\xA9t\xC3\xA9");
    // Searched in the raw text, since the parsed name alone would not show a control character
    // elsewhere in the output.
    EXPECT_EQ(text.find('\x01'), std::string::npos);
}

TEST_F(MusicXmlTest, ExportLeavesTheScoreAsSavingDoes) {
    // A minim across the bar line is split while writing and whole again afterwards.
    Score* score = OneStave({Note(5), Note(4), Note(5)});
    // Taken before the export, so that any lasting change to the score shows in the comparison
    // below.
    const std::string before = NotationFileText(score);
    MusicXmlText(score, "t");
    // The units are 16 for a crotchet and 32 for a minim; a split left in place would break the
    // last 32 into two pieces.
    EXPECT_EQ(Describe(score->staves[0]), "c32 c16 c32");
    EXPECT_EQ(NotationFileText(score), before);
    DestroyScore(score, true);
}

// Lists the entries in archive order and copies out the two that the test inspects. If the archive
// cannot be opened the list is empty and the outputs stay untouched; mimeStored is also left alone
// when there is no mimetype entry, so the caller must set it first.
std::vector<std::string> ZipEntries(const std::string& file, std::string* score,
                                    std::string* container, bool* mimeStored) {
    std::vector<std::string> names;
    int error = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_RDONLY, &error);
    if (!zip) return names;
    // The entry's size is looked up first to make room for the unpacked bytes; the returned stat
    // also tells the caller the compression method.
    auto read = [&](zip_int64_t i, std::string* out) {
        zip_stat_t stat;
        zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat);
        zip_file_t* f = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        out->resize(stat.size);
        zip_fread(f, out->data(), stat.size);
        zip_fclose(f);
        return stat;
    };
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        names.push_back(zip_get_name(zip, static_cast<zip_uint64_t>(i), 0));
        std::string bytes;
        const zip_stat_t stat = read(i, &bytes);
        if (names.back() == "mimetype") *mimeStored = stat.comp_method == ZIP_CM_STORE;
        if (names.back() == "META-INF/container.xml") *container = bytes;
        if (names.back() == "score.musicxml") *score = bytes;
    }
    zip_close(zip);
    return names;
}

TEST_F(MusicXmlTest, TheCompressedFormHoldsTheMimeTypeTheContainerAndTheScore) {
    Score* score = OneStave({new Clef(3), Note(4, 2), Note(5, 3)});
    std::string failure;
    ASSERT_TRUE(ExportScoreToMusicXml(score, Path("out.mxl"), "out", &failure)) << failure;
    // Uses the same title as the export above, because the title is part of the text and the two
    // are compared byte for byte.
    const std::string plain = MusicXmlText(score, "out");
    DestroyScore(score, true);

    std::string inner, container;
    bool mimeStored = false;
    const std::vector<std::string> names =
        ZipEntries(Path("out.mxl"), &inner, &container, &mimeStored);
    // The comparison covers order as well as names: the mimetype entry must come first and, as
    // checked next, uncompressed, so that a program can recognise the format from the first bytes.
    ASSERT_EQ(names,
              (std::vector<std::string>{"mimetype", "META-INF/container.xml", "score.musicxml"}));
    EXPECT_TRUE(mimeStored);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(container.c_str())) << container;
    // A reader finds the score through this path, so it must match the entry's name exactly.
    EXPECT_STREQ(
        document.select_node("/container/rootfiles/rootfile/@full-path").attribute().value(),
        "score.musicxml");
    EXPECT_EQ(inner, plain);
    SKIP_WITHOUT_SCHEMA();
    EXPECT_TRUE(ValidMusicXml({Save("inner.musicxml", inner)}));
}

TEST_F(MusicXmlTest, AFailedExportSaysWhyAndLeavesTheOldFileAlone) {
    Score* score = OneStave({Note(4)});
    std::string failure;
    // The parent folders do not exist, so the target cannot be opened and the message must name
    // the full path.
    EXPECT_FALSE(ExportScoreToMusicXml(score, Path("no/such/folder/x.musicxml"), "x", &failure));
    EXPECT_EQ(failure,
              "Sorry, I can't open `" + Path("no/such/folder/x.musicxml") + "' for writing.");

    // Written over: the new text replaces the old file, and keeps its permissions.
    Save("old.xml", "old");
    // 0640 differs from the 0644 a new file gets under the common umask 022, so a replacement that
    // lost the old mode would be noticed.
    chmod(Path("old.xml").c_str(), 0640);
    ASSERT_TRUE(ExportScoreToMusicXml(score, Path("old.xml"), "x", &failure)) << failure;
    struct stat after {};
    stat(Path("old.xml").c_str(), &after);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(after.st_mode & 0777, 0640u);
    EXPECT_EQ(ReadWhole(Path("old.xml")), MusicXmlText(score, "x"));
    DestroyScore(score, true);
    // Nothing is left beside the target.
    const ToolRun list = RunCommand("ls -A " + Quote(dir));
    // ls -A lists hidden names too, so a leftover temporary file would show, as would a folder
    // made by the failed export.
    EXPECT_EQ(list.output, "old.xml\n");
}

TEST_F(MusicXmlTest, ConvertWritesMusicXmlFromNotationAndFromMidiFiles) {
    // The notes last 1 + 1 + 2 beats and fill one 4/4 bar, so none is split by a bar line; the
    // note count after the MIDI round trip relies on this.
    Score* score = OneStave({new Metronome(4, false, 100), Note(4, -2), Note(4, 0), Note(5, 2)});
    SetStaveName(score, 0, "Piano");
    Save("in.vlm", NotationFileText(score));
    DestroyScore(score, true);
    // The output's extension chooses the format, and "out.XML" checks that upper case is accepted.
    for (const char* out : {"out.musicxml", "out.XML", "out.mxl"}) {
        const ToolRun run = RunTool("convert " + Path("in.vlm") + " " + Path(out));
        EXPECT_EQ(run.status, 0) << out << ": " << run.output;
    }
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(Path("out.musicxml").c_str()));
    // The title is the input's file name, not the output's, which is why out.XML and out.musicxml
    // can be compared byte for byte below.
    EXPECT_STREQ(document.select_node("//work-title").node().child_value(), "in.vlm");
    EXPECT_STREQ(document.select_node("//part-name").node().child_value(), "Piano");
    EXPECT_EQ(ReadWhole(Path("out.XML")), ReadWhole(Path("out.musicxml")));

    // A MIDI file goes through the import first.
    ASSERT_EQ(RunTool("convert " + Path("in.vlm") + " " + Path("in.mid")).status, 0);
    const ToolRun fromMidi = RunTool("convert " + Path("in.mid") + " " + Path("mid.musicxml"));
    EXPECT_EQ(fromMidi.status, 0) << fromMidi.output;
    ASSERT_TRUE(document.load_file(Path("mid.musicxml").c_str()));
    // Rests are note elements too, so only those with a pitch are counted; a note split in two by
    // the import would raise the number above 3.
    EXPECT_EQ(pugi::xpath_query("count(//note[pitch])").evaluate_number(document), 3);

    // A score that cannot be read writes nothing.
    Save("bad.vlm", "not a score");
    // The exit status must be 1, and the output file must not exist afterwards, not even empty.
    const ToolRun bad = RunTool("convert " + Path("bad.vlm") + " " + Path("bad.musicxml"));
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(access(Path("bad.musicxml").c_str(), F_OK), 0);
    SKIP_WITHOUT_SCHEMA();
    // out.mxl is not in the list because it is a zip archive, and xmllint reads plain XML.
    EXPECT_TRUE(ValidMusicXml({Path("out.musicxml"), Path("mid.musicxml")}));
}

}  // namespace
