/*
 * Checks the text form of a score in both directions. Scores built in memory go through
 * NotationFileText and are compared with the expected text, while hand-written texts go through
 * ReadFromString or ReadScore and are checked by Describe, by field, or by the messages a refused
 * read leaves behind. Round-trip tests join the two: a saved score must read back as an equal one.
 * The error report and summary belong to the latest read, so a test looks at them before it starts
 * another. The writer ends its lines with CR LF, whereas the input texts put together here use
 * bare LF, which the reader takes as well.
 */
#include <gtest/gtest.h>

#include <random>

#include "tests/notation/notation_fixture.h"

using namespace vell::notation;

namespace {

// The reader checks this head before anything else. A changed character, such as `!' for the last
// `#', makes it refuse the text with a summary of its own, so every input meant to get past the
// head starts with exactly this string.
const std::string kPreamble = "#!Vellumtide\n#\n#  Musical Notation File\n#\n\n";

// The default tail carries the End marker, without which a read fails even when all staves were
// read. Tests of bar styles pass a tail of their own, and tests of texts that stop early add
// kPreamble themselves and leave this function out.
std::string File(const std::string& staves, const std::string& tail = "\n\nEnd\n") {
    return kPreamble + staves + tail;
}

// The count is written as given and never worked out from the items, so a test can state a wrong
// one: -1, or 2 for a single item. It counts top-level items only, so a group with all its members
// is one. No End marker is added here.
std::string OneStave(const std::string& items, int count) {
    return "\nStaves 1\n\n\nName A\nItems " + std::to_string(count) + "\n" + items;
}

// Fixes the whole file to the byte, blank lines and tabs included. A chord line holds the type,
// the marks, the number of voices, then a pitch and an accidental value for each voice, so `:
// Quaver 0 1 5 0' is Note(3, 5) with no marks and one voice at pitch 5.
TEST(NotationWriter, WritesTheExampleScoreByteForByte) {
    ListNode* list = Stave({new Clef(0), new TimeSignature(3, 4), Note(3, 5), Note(3, 4),
                            Note(4, 2), new Rest(4, false)});
    // Positions count from zero, so 2 and 3 are the two quavers. The group then counts as one
    // item, which is why the six items put in the stave are written as `Items 5'. The music lasts
    // 8 + 8 + 16 + 16 = 48, exactly the one bar of 3/4 whose end gets the style.
    list = GroupRange(list, GROUP_BEAMED, 2, 3);
    Score* score = CreateScore(1, &list);
    SetBarStyle(score, 0, false, BAR_DOUBLE);
    const std::string expected =
        "#!Vellumtide\r\n#\r\n#  Musical Notation File\r\n#\r\n\r\n"
        "\r\nStaves 1\r\n\r\n"
        "\r\nName Stave 0\r\nItems 5\r\n"
        "Clef\r\n\tClef Name Treble\r\n"
        "TimeSignature\r\n\tIndication 3 4\r\n"
        "Group\r\n\t2 Beamed\r\n\t: Quaver 0 1 5 0\r\n\t: Quaver 0 1 4 0\r\n"
        ": Crotchet 0 1 2 0\r\n"
        "Rest\r\n\tCrotchet rest\r\n"
        "\r\nBar 0 ends with Double"
        "\r\n\r\nEnd\r\n";
    EXPECT_EQ(NotationFileText(score), expected);
    // The total is 5 line ends for the preamble, 3 around the Staves line, 3 for the stave's
    // heading, 11 for the items and 4 from the bar style to the end. It checks the expected text
    // itself, so an edit that drops or adds a line there is noticed.
    int lines = 0;
    for (char c : expected) lines += c == '\n';
    EXPECT_EQ(lines, 26);
    DestroyScore(score, true);
}

// Covers the forms that the example score leaves out. Marks are written in hex without a prefix
// (0xa4 becomes a4), a dotted length gets the word Dotted in front, and a clef name may carry a
// trailing blank, as `Tenor ' does. After the tuplet is made the stave has seven top-level items.
TEST(NotationWriter, WritesEveryItemKindInItsTextForm) {
    ListNode* list = Stave({new Key(13), new Clef(1), new Metronome(4, true, 66),
                            new Text("dolce", TEXT_BELOW_ITALIC),
                            NewChord(2, true, {{-3, 2, 0}, {9, 5, 0}}, 0xa4), new Rest(3, true),
                            Note(3), Note(3), Note(3)});
    list = GroupRange(list, GROUP_TUPLED, 6, 8);
    Group* tuplet = static_cast<Group*>(ItemAt(NodeAt(list, 6)));
    // A tupled group carries two values of its own, written after its type as `Tupled 16 3'. Here
    // three quavers, 24 long as written, are given the length 16.
    tuplet->tupledLength = 16;
    tuplet->tupledCount = 3;
    Score* score = CreateScore(1, &list);
    SetStaveName(score, 0, "");
    SetBarStyle(score, 0, true, BAR_REPEAT);
    const std::string text = NotationFileText(score);
    // Only this stretch of the file is searched for, from the stave's name to the end marker. The
    // preamble and the stave count are left to the test above.
    const std::string expected = Crlf(
        "\nName <none>\nItems 7\n"
        "Key\n\tKey Name G  maj / E  min\n"
        "Clef\n\tClef Name Tenor \n"
        "Metronome\n\tDotted crotchet 66\n"
        "Text\n\tString dolce\n\tPosition 4\n"
        ": Dotted semiquaver a4 2 -3 2 9 5\n"
        "Rest\n\tDotted quaver rest\n"
        "Group\n\t3 Tupled 16 3\n\t: Quaver 0 1 4 0\n\t: Quaver 0 1 4 0\n\t: Quaver 0 1 4 0\n"
        "\nBar 0 starts with Repeat\n\nEnd\n");
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    DestroyScore(score, true);
}

// Each control character becomes one blank, so CR LF turns into two and the final \x01 into a
// trailing one, while a tab stays as it is. A line break that got through would end the Name or
// String line early and leave its remainder to be read as the next tag.
TEST(NotationWriter, ControlCharactersInNamesAndTextsBecomeSpaces) {
    ListNode* list = Stave({new Text("line one\r\nline\ttwo\x01", TEXT_ABOVE)});
    Score* score = CreateScore(1, &list);
    SetStaveName(score, 0, "Vio\nlin");
    const std::string text = NotationFileText(score);
    EXPECT_NE(text.find("\r\nName Vio lin\r\n"), std::string::npos);
    EXPECT_NE(text.find("\tString line one  line\ttwo \r\n"), std::string::npos);
    Score* back = ReadFromString(text);
    ASSERT_NE(back, nullptr) << ReadErrorReport();
    EXPECT_STREQ(static_cast<Text*>(ItemAt(back->staves[0]))->string, "line one  line\ttwo ");
    DestroyScore(back, true);
    DestroyScore(score, true);
}

TEST(NotationFile, ATextOfControlCharactersSettlesAfterOneSave) {
    // Found by fuzzing: the blanks that stand for control characters lead the line,
    // and the reader skips leading blanks, so the second save differs from the first once.
    ListNode* list = Stave({new Text("\x05", TEXT_ABOVE)});
    Score* score = CreateScore(1, &list);
    // The first save has two blanks after String, one as separator and one for the \x05. The
    // reader skips both and gets a text with nothing in it, so the second save has the separator
    // alone. From then on saving and reading change nothing.
    const std::string first = NotationFileText(score);
    EXPECT_NE(first.find("\tString  \r\n"), std::string::npos);
    Score* back = ReadFromString(first);
    ASSERT_NE(back, nullptr) << ReadErrorReport();
    const std::string second = NotationFileText(back);
    EXPECT_NE(second.find("\tString \r\n"), std::string::npos);
    Score* again = ReadFromString(second);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(NotationFileText(again), second);
    for (Score* s : {score, back, again}) DestroyScore(s, true);
}

// Scores with every item kind, group type, tuplet values, marks and bar styles.
ListNode* RandomStave(std::mt19937& rng, int items) {
    // Gives a number from 0 to n - 1, so n must be above zero. The numbers come straight from the
    // seeded engine, not from a library distribution, whose results may differ between standard
    // libraries.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Makes a chord of 0 to 3 voices. A chord without voices gets a null array, so the form with a
    // voice count of 0 is covered too. Pitches run from -20 to 19 and accidental values from 0 to
    // 7.
    auto chord = [&]() -> Item* {
        const int voices = pick(4);
        Voice* v = voices ? new Voice[voices] : nullptr;
        for (int i = 0; i < voices; ++i)
            v[i] = Voice{static_cast<std::int16_t>(pick(40) - 20),
                         static_cast<std::int16_t>(pick(8)), 0};
        return new Chord(v, voices, static_cast<std::uint32_t>(pick(256)), pick(7), pick(2));
    };
    // Six of the nine outcomes have a case of their own and the other three fall to the default,
    // so about a third of these items are chords. Texts begin with a letter because the reader
    // drops leading blanks, and a text that began with one would not read back equal.
    auto simple = [&]() -> Item* {
        switch (pick(9)) {
            case 0:
                return new Rest(pick(7), pick(2));
            case 1:
                return new Clef(pick(4));
            case 2:
                return new Key(pick(15));
            case 3: {
                static const int denominators[] = {1, 2, 4, 8, 16, 32, 64, 3};
                return new TimeSignature(1 + pick(12), denominators[pick(8)]);
            }
            case 4:
                return new Text(("t" + std::to_string(rng())).c_str(), pick(5));
            case 5:
                return new Metronome(pick(7), pick(2), static_cast<std::uint16_t>(pick(300)));
            default:
                return chord();
        }
    };
    ListNode* list = nullptr;
    for (int i = 0; i < items; ++i) {
        // About one slot in six becomes a group of 1 to 4 members. Members are chords or simple
        // items but never groups, since the reader refuses a group inside a group.
        if (pick(6) == 0) {
            const int members = 1 + pick(4);
            ListNode* firstMember = nullptr;
            for (int m = 0; m < members; ++m) {
                Item* item = pick(3) ? chord() : simple();
                ListNode* node = NewItemNode(item);
                // The node is joined to the end of the stave and the head is kept; for an empty
                // stave the node itself becomes the head. The members are therefore already in the
                // list, one after another, when MakeGroup is called on them.
                list = list ? LIST_Nconc(list, node), list : node;
                if (!firstMember) firstMember = node;
            }
            const int type = pick(4);
            ListNode* groupNode = MakeGroup(type, firstMember, LIST_Last(list), false);
            if (type == GROUP_TUPLED) {
                Group* g = static_cast<Group*>(ItemAt(groupNode));
                g->tupledLength = static_cast<std::int16_t>(pick(64));
                g->tupledCount = static_cast<std::int16_t>(pick(9));
            }
            // The group's node goes in front of its first member. If that member was the first
            // node of the stave, list still points at it, and without this step the group would be
            // missing from the returned stave.
            if (groupNode->next == list) list = groupNode;
        } else {
            list = Append(list, simple());
        }
    }
    return list;
}

// Compares each score with its copy in two ways: the copy must save to the same text, and its item
// lists must have the same description. The seed is fixed, so the engine gives the same numbers on
// every run. An ASSERT that fails prints the text concerned, which is enough to repeat the case by
// hand.
TEST(NotationFile, GeneratedScoresReadBackEqual) {
    std::mt19937 rng(20261222);
    for (int round = 0; round < 30; ++round) {
        const int staves = 1 + static_cast<int>(rng() % 4);
        std::vector<ListNode*> lists;
        // The length is 0 to 59 slots, so empty staves come up as well.
        for (int s = 0; s < staves; ++s)
            lists.push_back(RandomStave(rng, static_cast<int>(rng() % 60)));
        Score* score = CreateScore(staves, lists.data());
        SetStaveName(score, 0, round % 2 ? "<none>" : "Flute & Oboe");
        // Styles alternate between the two sides of a bar: bar 0 gets style 1 at its end, bar 3
        // style 2 at its start, bar 6 style 1 at its end again.
        for (int b = 0; b < score->barCount; b += 3) SetBarStyle(score, b, b % 2, 1 + b % 2);
        const std::string first = NotationFileText(score);
        Score* back = ReadFromString(first);
        ASSERT_NE(back, nullptr) << ReadErrorReport() << first;
        EXPECT_EQ(back->staveCount, staves);
        EXPECT_EQ(NotationFileText(back), first) << "round " << round;
        // The description also shows where formatting split notes at bar lines, so the copy must
        // have been laid out in the same way and not merely hold the same music.
        for (int s = 0; s < staves; ++s)
            EXPECT_EQ(Describe(back->staves[s]), Describe(score->staves[s])) << "round " << round;
        DestroyScore(back, true);
        DestroyScore(score, true);
    }
}

// A bar of 3/8 is 24 long, so the dotted minim of 48 is laid out as 24 and 24. The semibreve stays
// whole, because 24 of its 64 would leave 40, which is no single note length. After saving,
// reading and rejoining, the lengths first written must be there again.
TEST(NotationFile, SavingKeepsChordLengthsSplitByFormatting) {
    ListNode* list = Stave({new TimeSignature(3, 8), Note(5, 0, 0, true), Note(6),
                            Note(4, 3, 0, true), new Rest(6, true)});
    Score* score = CreateScore(1, &list);
    // Makes sure that formatting did split something; otherwise the rest of the test would pass
    // without showing anything.
    ASSERT_NE(Describe(score->staves[0]).find('>'), std::string::npos);
    Score* back = ReadFromString(NotationFileText(score));
    ASSERT_NE(back, nullptr) << ReadErrorReport();
    RejoinStave(&back->staves[0]);
    EXPECT_EQ(Describe(back->staves[0]), "T c48 c64 c24 r96");
    DestroyScore(back, true);
    DestroyScore(score, true);
}

// 40000 is beyond the 32767 that a signed 16-bit number can hold, so a count kept in one anywhere
// between writing and reading would show here.
TEST(NotationFile, LongStavesKeepTheirCounts) {
    ListNode* list = nullptr;
    for (int i = 0; i < 40000; ++i) list = Append(list, new Rest(2, false));
    Score* score = CreateScore(1, &list);
    const std::string text = NotationFileText(score);
    EXPECT_NE(text.find("Items 40000\r\n"), std::string::npos);
    Score* back = ReadFromString(text);
    ASSERT_NE(back, nullptr) << ReadErrorReport();
    EXPECT_EQ(TopLevelItemCount(back->staves[0]), 40000);
    DestroyScore(back, true);
    DestroyScore(score, true);
}

// One accepted spelling: the item text, the number for the Items line, and the description
// expected once split notes are joined again.
struct ReadCase {
    const char* name;
    std::string items;
    int count;
    const char* describe;
};

// Shows how freely a file may be laid out. Line ends count as plain spacing between tokens, so a
// whole group may stand on one line, and names of clefs, keys, chords and rests are matched
// without regard to case.
TEST(NotationReader, AcceptsTheTokenFormsOfTheFormat) {
    // Chord names may be cut short: `crot' is a crotchet, and `Semi', which could also begin
    // Semibreve, is read as a semiquaver, hence c4. In the splicing case the count is 2 because
    // the quaver and the rest belong to the group and only the minim follows it.
    const ReadCase cases[] = {
        {"lower-case tenor clef", "Clef\n\tClef Name tenor\n", 1, "C"},
        {"chord item tag spelt out, prefix names", "Chord Semi 0 1 0 0\nChord crot 0 0\n", 2,
         "c4 c16"},
        {"dotted chord on one line", ": Dotted crotchet 4 2 0 0 5 1\n", 1, "c24"},
        {"rest names in any case", "Rest\n\tdotted QUAVER rest\nRest\n   Minim rest\n", 2,
         "r12 r32"},
        {"group member splicing",
         "Group\n\t2 grace\n\t: Quaver 0 1 1 0\n\tRest\n\t\tQuaver rest\n: Minim 0 0\n", 2,
         "g3 c8 r8 c32"},
        {"tupled group values", "Group\n 3 Tupled 16 3 : Quaver 0 0 : Quaver 0 0 : Quaver 0 0\n", 1,
         "g2 c8 c8 c8"},
        {"LF-only line ends and free spacing", "Text String  hello world  \nPosition 2\n", 1, "X"},
        {"hex with prefix and undefined bits", ": Quaver 0x80000100 1 -4 0X71\n", 1, "c8"},
        {"time signature over three", "TimeSignature\n\tIndication 5 3\n", 1, "T"},
    };
    for (const ReadCase& c : cases) {
        Score* score = ReadFromString(File(OneStave(c.items, c.count)));
        ASSERT_NE(score, nullptr) << c.name << ReadErrorReport();
        // Bar lines may have cut long notes into parts; joining them lets the description be
        // compared with the lengths given in the text.
        RejoinStave(&score->staves[0]);
        EXPECT_EQ(Describe(score->staves[0]), c.describe) << c.name;
        DestroyScore(score, true);
    }
}

// Checks the values behind the descriptions, which leave out pitches, marks, keys and text. The
// stave has no groups, so each step along next leads to the next item of the file.
TEST(NotationReader, ReadsFieldsExactly) {
    Score* score =
        ReadFromString(File(OneStave(": Dotted crotchet 4 2 0 0 5 1\nKey\n\tKey Name g  MAJ / e  "
                                     "MIN\nText\n\tString   hi there\n\tPosition 3\n"
                                     "Metronome\n\tDotted Crot 72\n: Quaver 80000100 1 -4 71\n",
                                     5)));
    ASSERT_NE(score, nullptr) << ReadErrorReport();
    ListNode* n = score->staves[0];
    Chord* chord = static_cast<Chord*>(ItemAt(n));
    // A crotchet of 16 with a dot adds half of itself, giving 24.
    EXPECT_EQ(chord->Length(), 24u);
    EXPECT_EQ(chord->marks, 4u);
    ASSERT_EQ(chord->voiceCount, 2);
    EXPECT_EQ(chord->voices[0].pitch, 0);
    EXPECT_EQ(chord->voices[0].accidentals, 0);
    EXPECT_EQ(chord->voices[1].pitch, 5);
    EXPECT_EQ(chord->voices[1].accidentals, 1);
    // The case of the key name does not matter, but its double spaces do; with single ones the
    // name is refused.
    EXPECT_EQ(static_cast<Key*>(ItemAt(n->next))->key, 13);
    Text* text = static_cast<Text*>(ItemAt(n->next->next));
    // Blanks between String and the text are skipped, however many there are.
    EXPECT_STREQ(text->string, "hi there");
    EXPECT_EQ(text->position, 3);
    Metronome* m = static_cast<Metronome*>(ItemAt(n->next->next->next));
    EXPECT_EQ(m->beatLength, 24u);
    EXPECT_EQ(m->setting, 72);
    // Undefined mark and accidental bits are kept, so the file saves back unchanged.
    Chord* odd = static_cast<Chord*>(ItemAt(n->next->next->next->next));
    EXPECT_EQ(odd->marks, 0x80000100u);
    EXPECT_EQ(odd->voices[0].accidentals, 0x71);
    // Both values go out again in plain hex without a prefix. The marks use the highest of 32
    // bits, so they have to be read and kept as an unsigned number.
    EXPECT_NE(NotationFileText(score).find(": Quaver 80000100 1 -4 71\r\n"), std::string::npos);
    DestroyScore(score, true);
}

// Semibreves fill one default bar each, so the first stave has bar 0 only and the second has bars
// 0 and 1. The styles given for bar 1 are therefore looked up through stave 1.
TEST(NotationReader, NamesBarStylesAndTheEndMarker) {
    const std::string staves =
        "\nStaves 2\n\n\nName <none>\nItems 1\n: Semibreve 0 0\n"
        "\nName   Two words \nItems 2\n: Semibreve 0 0\n: Semibreve 0 0\n";
    // The tags and markers here are matched in any case, and an unknown style name such as
    // `whatever' counts as Repeat. Bars -3 and 99 do not exist; their lines are passed over
    // without failing the read. Nothing after the end marker is looked at.
    const std::string tail =
        "\nBar 1 starts with Double\nBAR 1 ENDS WITH whatever\nBar -3 ends with Double\n"
        "Bar 99 ends with Double\n\nend\nthis is never read";
    Score* score = ReadFromString(File(staves, tail));
    ASSERT_NE(score, nullptr) << ReadErrorReport();
    EXPECT_EQ(score->staveNames[0], "<none>");
    // Blanks before a name are dropped, but the one after it is kept.
    EXPECT_EQ(score->staveNames[1], "Two words ");
    EXPECT_EQ(StaveBar(score, 1, 1)->startStyle, BAR_DOUBLE);
    EXPECT_EQ(StaveBar(score, 1, 1)->endStyle, BAR_REPEAT);
    // Neither of the two lines with impossible bar numbers may have landed on an existing bar.
    EXPECT_EQ(StaveBar(score, 1, 0)->endStyle, BAR_PLAIN);
    const std::string text = NotationFileText(score);
    EXPECT_NE(text.find("\r\nName <none>\r\n"), std::string::npos);
    // Only the first stave's bars carry styles into the file.
    EXPECT_EQ(text.find("Bar 1"), std::string::npos);
    DestroyScore(score, true);
}

// One refused text. The messages need not be complete: each is searched for in the report as a
// piece of it, after the one before.
struct FailCase {
    const char* name;
    std::string text;
    std::vector<std::string> messages;  // in order
    const char* summary;
};

// A failure is reported from the inside out: the step that met it speaks first, then the steps
// that called it. With `Items 2' and one minim, the reader takes End for an item tag, then reports
// too few items, then the stave's lost item list. Only a bad preamble gives the `not a Vellumtide
// notation file' summary; all later failures share the other.
TEST(NotationReader, RefusesBadInputWithItsMessages) {
    const char* notFile = "File is not a Vellumtide notation file.";
    const char* cannot = "Cannot load file, sorry.";
    const FailCase cases[] = {
        {"no preamble", "Staves 1\n", {"File Identifier Preamble missing or corrupted"}, notFile},
        {"wrong preamble marker",
         "#!Vellumtide\n#\n#  Musical Notation File\n!\n",
         {"File Identifier Preamble"},
         notFile},
        {"cut off after the staves",
         kPreamble + OneStave("", 0),
         {"Unexpected EOF (expecting tag)", "End or Bar Style marker apparently missing"},
         cannot},
        {"no Staves tag",
         kPreamble + "Stave 1\n",
         {"Wrong tag (expecting `Staves', got `Stave')",
          "Expected Number-of-Staves Counter not found"},
         cannot},
        {"zero staves",
         File("Staves 0\n"),
         {"Couldn't read Number-of-Staves Counter value"},
         cannot},
        {"negative item count",
         File(OneStave("", -1)),
         {"Couldn't read Number-of-Items Counter value"},
         cannot},
        {"too few items",
         File(OneStave(": Minim 0 0\n", 2)),
         {"Unknown Item Discrimination Tag `End'", "Couldn't read as many Items as expected",
          "Couldn't read Item List for contents of Stave"},
         cannot},
        {"item tags are case-sensitive",
         File(OneStave("rest\n\tMinim rest\n", 1)),
         {"Unknown Item Discrimination Tag `rest'"},
         cannot},
        {"key names need their double spaces",
         File(OneStave("Key\n\tKey Name G maj / E min\n", 1)),
         {"Unknown Key Name `G maj / E min'", "Couldn't read indicated Key Item"},
         cannot},
        {"unknown chord type",
         File(OneStave(": Longa 0 0\n", 1)),
         {"Unknown Chord Type `Longa'"},
         cannot},
        {"unknown metronome type",
         File(OneStave("Metronome\n\tBreve 60\n", 1)),
         {"Unknown Chord Type `Breve'", "Couldn't read indicated Metronome Item"},
         cannot},
        {"negative voice count",
         File(OneStave(": Minim 0 -1\n", 1)),
         {"Expected Chord Voice Count segment not found"},
         cannot},
        {"missing voice",
         File(OneStave(": Minim 0 2 1 0\n", 1)),
         {"Syntax Error (expecting short int)", "First argument of Voice lost or corrupted",
          "Too few Note Voices in Chord segment?"},
         cannot},
        {"bad accidental",
         File(OneStave(": Minim 0 1 1 zz\n", 1)),
         {"Syntax Error (expecting hex unsigned int)",
          "Second argument of Voice lost or corrupted"},
         cannot},
        {"bad marks",
         File(OneStave(": Minim q 1 1 0\n", 1)),
         {"Syntax Error (expecting hex unsigned long int)",
          "Expected Chord Modifier segment not found"},
         cannot},
        {"group in a group",
         File(OneStave("Group\n\t1 Beamed\n\tGroup\n\t\t1 Beamed\n\t\t: Minim 0 0\n", 1)),
         {"This implementation does not support groups within groups",
          "Couldn't read indicated Group Item", "Couldn't read as many Items as expected",
          "Couldn't read Item List for Group"},
         cannot},
        {"group without members",
         File(OneStave("Group\n\t0 Beamed\n", 1)),
         {"Couldn't read Item List for Group"},
         cannot},
        {"unknown group type",
         File(OneStave("Group\n\t1 Slurred\n: Minim 0 0\n", 1)),
         {"Unknown Group Type tag `Slurred'"},
         cannot},
        {"tupled without count",
         File(OneStave("Group\n\t1 Tupled 16\n: Minim 0 0\n", 1)),
         {"Expected Group Tupled Count not found"},
         cannot},
        {"negative tupled length",
         File(OneStave("Group\n\t1 Tupled -5 3\n: Minim 0 0\n", 1)),
         {"Expected Group Tupled Length not found"},
         cannot},
        {"negative tupled count",
         File(OneStave("Group\n\t1 Tupled 16 -1\n: Minim 0 0\n", 1)),
         {"Expected Group Tupled Count not found"},
         cannot},
        {"unknown rest",
         File(OneStave("Rest\n\tLong rest\n", 1)),
         {"Unknown Rest Name `Long rest'"},
         cannot},
        {"rest at end of file",
         kPreamble + OneStave("Rest", 1),
         {"Unexpected EOF", "Unexpected EOF (expecting Rest Name segment)"},
         cannot},
        {"unknown clef",
         File(OneStave("Clef\n\tClef Name Soprano\n", 1)),
         {"Unknown Clef Name `Soprano'"},
         cannot},
        {"clef without Name",
         File(OneStave("Clef\n\tClef Treble\n", 1)),
         {"Wrong tag (expecting `Name', got `Treble')", "Expected Clef Name segment not found"},
         cannot},
        {"text without position",
         File(OneStave("Text\n\tString a\n\tPlace 1\n", 1)),
         {"Expected Text Position segment not found"},
         cannot},
        {"zero numerator",
         File(OneStave("TimeSignature\n\tIndication 0 4\n", 1)),
         {"First argument of Indication lost or corrupted"},
         cannot},
        {"zero denominator",
         File(OneStave("TimeSignature\n\tIndication 4 0\n", 1)),
         {"Second argument of Indication lost or corrupted"},
         cannot},
        {"denominator above 64",
         File(OneStave("TimeSignature\n\tIndication 4 128\n", 1)),
         {"Second argument of Indication lost or corrupted"},
         cannot},
        {"metronome without setting",
         File(OneStave("Metronome\n\tMinim fast\n", 1)),
         {"Syntax Error (expecting unsigned int)", "Couldn't read Metronome Setting segment"},
         cannot},
        {"unexpected tag after staves",
         File(OneStave("", 0), "\nFin\n"),
         {"Unexpected tag `Fin' (expecting `Bar')"},
         cannot},
        {"bar style without number",
         File(OneStave("", 0), "\nBar x\n"),
         {"Couldn't read Bar Style number segment"},
         cannot},
        {"bar style marker",
         File(OneStave("", 0), "\nBar 0 during with Double\n"),
         {"Unknown Bar Style discrimination marker"},
         cannot},
        {"bar style cut off",
         File(OneStave("", 0), "\nBar 0 ends with"),
         {"Bar Style segment partly missing or corrupted"},
         cannot},
    };
    for (const FailCase& c : cases) {
        Score* score = ReadFromString(c.text);
        EXPECT_EQ(score, nullptr) << c.name;
        // EXPECT lets the loop go on, so a score that was read against expectation is freed before
        // the next case.
        if (score) DestroyScore(score, true);
        const std::string& report = ReadErrorReport();
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // the report begins with its heading and the bracket of the first entry.
        EXPECT_EQ(report.rfind("\nRead Error Report\n\n[", 0), 0u) << c.name << report;
        std::size_t at = 0;
        for (const std::string& m : c.messages) {
            const std::size_t found = report.find(m, at);
            EXPECT_NE(found, std::string::npos) << c.name << ": `" << m << "' in" << report;
            // Moving past each match is what enforces the order. When a message is missing the
            // position stays, so the ones after it are still searched for and a failing case lists
            // all that it lacks.
            if (found != std::string::npos) at = found + m.size();
        }
        EXPECT_EQ(ReadErrorSummary(), c.summary) << c.name;
    }
}

// Fixes the layout of the report: a heading, then for each entry the offset in brackets, two
// blanks and the message, and an empty line at the end. The text stops right after `Items 0', so
// both entries carry its full length as their offset.
TEST(NotationReader, ReportEntriesCarryTheOffsetAndAreJoinedByOneNewline) {
    const std::string text = kPreamble + OneStave("", 0);
    EXPECT_EQ(ReadFromString(text), nullptr);
    const std::string at = "[" + std::to_string(text.size()) + "]  ";
    EXPECT_EQ(ReadErrorReport(), "\nRead Error Report\n\n" + at +
                                     "Unexpected EOF (expecting tag)\n" + at +
                                     "End or Bar Style marker apparently missing\n\n");
    // A new read starts a new report.
    Score* score = ReadFromString(File(OneStave("", 0)));
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(ReadErrorReport(), "");
    DestroyScore(score, true);
}

// The first read gives up while inside a group. If the reader still took itself to be in one
// afterwards, the perfectly ordinary group of the second text would be refused as nested.
TEST(NotationReader, AGroupInAGroupLeavesTheNextReadUnharmed) {
    EXPECT_EQ(ReadFromString(File(OneStave("Group\n\t1 Beamed\n\tGroup\n", 1))), nullptr);
    Score* score =
        ReadFromString(File(OneStave("Group\n\t2 Ordinary\n\t: Minim 0 0\n\t: Minim 0 0\n", 1)));
    ASSERT_NE(score, nullptr) << ReadErrorReport();
    EXPECT_EQ(Describe(score->staves[0]), "g0 c32 c32");
    DestroyScore(score, true);
}

// A string keeps at most 498 characters and a tag 49. The Position line after the 2000-character
// text is still found, so the surplus was read past and not left for the next step.
TEST(NotationReader, OverlongTagsAndStringsAreCutAndConsumed) {
    const std::string longTag(300, 'x');
    const std::string longText(2000, 'y');
    Score* score =
        ReadFromString(File(OneStave("Text\n\tString " + longText + "\n\tPosition 1\n", 1)));
    ASSERT_NE(score, nullptr) << ReadErrorReport();
    EXPECT_EQ(std::string(static_cast<Text*>(ItemAt(score->staves[0]))->string),
              std::string(498, 'y'));
    DestroyScore(score, true);
    EXPECT_EQ(ReadFromString(File(OneStave(longTag + " 1\n", 1))), nullptr);
    EXPECT_NE(
        ReadErrorReport().find("Unknown Item Discrimination Tag `" + std::string(49, 'x') + "'"),
        std::string::npos);
    // The rest of the long token is consumed, not read as the next token.
    EXPECT_EQ(ReadFromString(File(OneStave("Clef\n\tClef Name " + longTag + "\n", 1))), nullptr);
    EXPECT_NE(ReadErrorReport().find("Unknown Clef Name `" + std::string(49, 'x') + "'"),
              std::string::npos);
}

// Takes the way in through a FILE, where the other tests use strings. The test does not close f
// itself.
TEST(NotationReader, ReadsFromAnOpenFileAndClosesIt) {
    const std::string text = File(OneStave(": Minim 0 1 3 2\n", 1));
    std::FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    // The position stands at the end after writing. Going back to the start is needed to read the
    // text at all, and C also requires a repositioning between writing to a stream and reading
    // from it.
    std::rewind(f);
    Score* score = ReadScore(f);
    ASSERT_NE(score, nullptr) << ReadErrorReport();
    EXPECT_EQ(static_cast<Chord*>(ItemAt(score->staves[0]))->voices[0].accidentals, 2);
    DestroyScore(score, true);
}

}  // namespace
