/*
 * Pins down the notation model without any MIDI file or tool: duration and bar arithmetic, pitch
 * to MIDI number, the fixed tables, and how items are built, grouped, cloned, destroyed and
 * measured. Most tests build items with the fixture's helpers and check exact numbers. Items made
 * on the heap are released with Destroy, while those handed to CreateScore go with DestroyScore.
 * Width tests put FixedMetrics in place of a real drawing surface, so their results don't depend
 * on fonts or bitmaps.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "notation/drawing.h"
#include "tests/notation/notation_fixture.h"

using namespace vell::notation;

namespace {

TEST(Duration, LengthsFollowTypeAndDotWithADottedShortestNoteOneUnitLong) {
    const std::uint32_t plain[7] = {1, 2, 4, 8, 16, 32, 64};
    // A dot adds half the plain length in whole units: 16 becomes 24 and 2 becomes 3, but half of
    // 1 is 0, so the shortest note stays at 1.
    const std::uint32_t dotted[7] = {1, 3, 6, 12, 24, 48, 96};
    for (int t = 0; t < 7; ++t) {
        EXPECT_EQ(DurationLength(t, false), plain[t]) << t;
        EXPECT_EQ(DurationLength(t, true), dotted[t]) << t;
    }
}

// The cases fit a search from the longest duration down that takes the first one no longer than
// the length plus an eighth of it. For 56 that is 63, just short of 64, so the answer is the
// dotted 48; for 14 it is 15, short of 16, so the answer is the dotted 12. Trying dotted first
// matters at length 1, where both forms of type 0 fit.
TEST(Duration, ForLengthAllowsAnEighthOverAndTriesDottedFirst) {
    struct Case {
        std::uint32_t length;
        int type;
        bool dotted;
    } cases[] = {{70, 6, false}, {14, 3, true},  {1, 0, true},   {0, 0, false}, {96, 6, true},
                 {48, 5, true},  {16, 4, false}, {40, 5, false}, {56, 5, true}};
    for (const Case& c : cases) {
        const Duration d = DurationForLength(c.length);
        EXPECT_EQ(d.type, c.type) << c.length;
        EXPECT_EQ(d.dotted, c.dotted) << c.length;
    }
}

// The results fit halving 64 * n once for each halving of the denominator down to 1. So 3/3 counts
// as 3/2 (192 to 96), and 2/128 is 128 halved seven times, 1. Denominators of 0 or less give no
// halving, as 5/-2 is 320, and a numerator of 0 or less gives an empty bar.
TEST(Duration, BarLengthTerminatesForEveryDenominator) {
    struct Case {
        int n, d;
        std::uint32_t length;
    } cases[] = {{4, 4, 64},  {6, 8, 48},  {3, 2, 96}, {3, 3, 96}, {1, 64, 1},
                 {2, 128, 1}, {4, 0, 256}, {0, 4, 0},  {-3, 4, 0}, {5, -2, 320}};
    for (const Case& c : cases)
        EXPECT_EQ(TimeSignatureBarLength(c.n, c.d), c.length) << c.n << "/" << c.d;
}

// Pitch counts scale steps from an E, seven to the octave, and clefs shift the sound by whole
// octaves: pitch 0 is 64 under clef 0, 52 under 1 and 2, and 40 under 3. Accidental 1 adds a
// semitone, 2 takes one off and 4 changes nothing. The extreme pitches need division that rounds
// down: -32768 is 7 * -4682 + 6, a D.
TEST(Pitch, MidiNotesFollowClefAndAccidentals) {
    struct Case {
        int pitch, accidentals, clef, note;
    } cases[] = {
        {0, 0, 0, 64},
        {8, 0, 0, 77},
        {2, 0, 3, 43},
        {-3, 0, 3, 35},
        {8, 2, 0, 76},
        {8, 1, 0, 78},
        {8, 4, 0, 77},
        {5, 0, 0, 72},
        {7, 0, 0, 76},
        {-7, 0, 0, 52},
        {0, 0, 1, 52},
        {0, 0, 2, 52},
        {-32768, 0, 0, 12 * (5 - 4682 + 1) + 2},
        {32767, 0, 3, 12 * (5 + 4681 - 2) + 4},
    };
    for (const Case& c : cases) {
        Voice v{static_cast<std::int16_t>(c.pitch), static_cast<std::int16_t>(c.accidentals), 0};
        EXPECT_EQ(MidiNoteOfVoice(v, c.clef), c.note) << c.pitch << " clef " << c.clef;
    }
    EXPECT_EQ(ClefDrawingOffset(1), 1);
    EXPECT_EQ(ClefDrawingOffset(3), -2);
}

TEST(Tables, NamesArePaddedAsShownAndCountsMatch) {
    EXPECT_STREQ(AccidentalTable()[0].name, "Sharp  ");
    EXPECT_STREQ(MarkTable()[0].name, "Staccato   ");
    EXPECT_STREQ(MarkTable()[4].name, "Rinforzando");
    EXPECT_STREQ(ClefTable()[2].name, "Alto  ");
    EXPECT_STREQ(KeyTable()[13].name, "G  maj / E  min");
    EXPECT_EQ(KeyTable()[13].sharps, 1);
    EXPECT_EQ(KeyTable()[5].count, 7);
    EXPECT_STREQ(DurationInfoFor(0, true).name, "Dotted hemidemisemiquaver");
    EXPECT_EQ(DurationInfoFor(6, false).hasStem, 0);
    EXPECT_EQ(DurationInfoFor(3, true).tails, 1);
    EXPECT_STREQ(RestInfoFor(4, true).name, "Dotted crotchet rest");
    EXPECT_EQ(RestTable()[0].bitmapResource, 2021);
    // Equal lengths keep the names lined up, so a new mark name must be padded to 11 characters.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(std::strlen(MarkTable()[i].name), 11u);
}

// Two voices of one pitch both stay if their accidentals differ; only the exact repeat of {5, 1}
// goes, leaving three of four. At the same pitch the order is flat (2), plain (0), sharp (1), not
// the order of the numbers.
TEST(ChordConstruction, SortsByPitchFlatsFirstAndDropsRepeats) {
    Chord* chord = NewChord(4, false, {{5, 1, 0}, {5, 0, 0}, {5, 1, 0}, {2, 2, 0}});
    ASSERT_EQ(chord->voiceCount, 3);
    EXPECT_EQ(chord->voices[0].pitch, 2);
    EXPECT_EQ(chord->voices[0].accidentals, 2);
    EXPECT_EQ(chord->voices[1].accidentals, 0);
    EXPECT_EQ(chord->voices[2].accidentals, 1);
    EXPECT_EQ(chord->Length(), 16u);
    EXPECT_EQ(chord->HighestVoice().pitch, 5);
    EXPECT_EQ(chord->LowestVoice().pitch, 2);
    chord->Destroy();
}

// With no voices the highest (-10) lies below the lowest (20). The Item functions accept null as
// well: the length is 0, yet ItemAsChord still gives a usable chord, of length 96.
TEST(ChordConstruction, EmptyChordHasNeutralExtremes) {
    Chord* chord = NewChord(3, false, {});
    EXPECT_EQ(chord->HighestVoice().pitch, -10);
    EXPECT_EQ(chord->LowestVoice().pitch, 20);
    EXPECT_EQ(ItemHighestVoice(nullptr).pitch, -10);
    EXPECT_EQ(ItemLength(nullptr), 0u);
    EXPECT_EQ(ItemAsChord(nullptr)->Length(), 96u);
    chord->Destroy();
}

TEST(Groups, LengthDependsOnTypeAndMeasuresComeFromMembers) {
    ListNode* list = Stave({Note(3, 7), Note(2, -1), Note(3, 2)});
    list = GroupRange(list, GROUP_TUPLED, 0, 2);
    Group* group = static_cast<Group*>(ItemAt(list));
    group->tupledLength = 12;
    EXPECT_EQ(group->Length(), 12u);
    // The type is changed in place on the same three members, so the differing results come from
    // the type alone: a grace group takes no time, and a beamed one takes 8 + 4 + 8 = 20.
    group->type = GROUP_GRACE;
    EXPECT_EQ(group->Length(), 0u);
    EXPECT_EQ(group->AsChord()->Length(), 96u);
    EXPECT_EQ(group->HighestVoice().pitch, -10);
    group->type = GROUP_BEAMED;
    EXPECT_EQ(group->Length(), 20u);
    EXPECT_EQ(group->AsChord()->Length(), 4u);
    EXPECT_EQ(group->HighestVoice().pitch, 7);
    EXPECT_EQ(group->LowestVoice().pitch, -1);
    EXPECT_EQ(group->Width(), 27u);
    // Items are reached through the nodes, so they must be destroyed before the list is.
    for (ListNode* n = list; n; n = n->next) ItemAt(n)->Destroy();
    LIST_DestroyList(list);
}

TEST(Items, RestStandsInAsAnEmptyChordOfItsDuration) {
    Rest* rest = new Rest(4, true);
    // Only the rest is destroyed below; the chord it hands out is not the caller's to release.
    Chord* chord = rest->AsChord();
    EXPECT_EQ(chord->Length(), 24u);
    EXPECT_EQ(chord->voiceCount, 0);
    EXPECT_EQ(rest->Length(), 24u);
    rest->Destroy();
}

TEST(Items, ClonesCopyOwnedDataButNotTiesOrIndications) {
    Chord* chord = NewChord(4, true, {{1, 1, 0}, {3, 0, 0}}, 0x5);
    chord->tiedForward = 1;
    Text* text = new Text("dolce", TEXT_BELOW_ITALIC);
    AddIndicationPair(chord, text, INDICATION_SLUR);
    Chord* copy = static_cast<Chord*>(chord->Clone());
    Text* textCopy = static_cast<Text*>(text->Clone());
    // Separate voice arrays let either chord be destroyed without touching the other's data; the
    // text's string is checked in the same way below.
    EXPECT_NE(copy->voices, chord->voices);
    EXPECT_EQ(copy->voiceCount, 2);
    EXPECT_EQ(copy->marks, 0x5u);
    EXPECT_EQ(copy->Length(), 24u);
    EXPECT_EQ(copy->tiedForward, 0);
    EXPECT_EQ(copy->indications, nullptr);
    EXPECT_NE(textCopy->string, text->string);
    EXPECT_STREQ(textCopy->string, "dolce");
    Metronome* m = new Metronome(4, true, 80);
    Metronome* mc = static_cast<Metronome*>(m->Clone());
    EXPECT_EQ(mc->beatLength, 24u);
    EXPECT_EQ(mc->beat.voices[0].pitch, 3);
    EXPECT_EQ(mc->setting, 80);
    for (Item* i : std::initializer_list<Item*>{chord, text, copy, textCopy, m, mc}) i->Destroy();
}

// The three items are joined in a triangle. Destroying b removes both pairs that end at it,
// leaving just the one between a and c; destroying a then clears c. A survivor never keeps an
// indication whose other end is gone.
TEST(Items, DestroyingEitherEndTakesTheWholeIndicationAway) {
    Chord* a = Note(4);
    Chord* b = Note(4);
    Chord* c = Note(4);
    AddIndicationPair(a, b, INDICATION_SLUR);
    AddIndicationPair(c, b, INDICATION_CRESCENDO);
    AddIndicationPair(a, c, INDICATION_DECRESCENDO);
    EXPECT_EQ(IndicationCount(b), 2);
    b->Destroy();
    EXPECT_EQ(IndicationCount(a), 1);
    EXPECT_EQ(IndicationCount(c), 1);
    a->Destroy();
    EXPECT_EQ(c->indications, nullptr);
    c->Destroy();
}

// Draws nothing and answers sizes that can be worked out by hand: 11 for each character in text
// style 6, and for a bitmap the last two digits of its handle.
class FixedMetrics : public DrawingPrimitives {
public:
    void Line(int, int, int, int, int) override {}
    void Polyline(int, const DrawPoint*, int) override {}
    void FillWhite(int, int, int, int) override {}
    void Blit(HANDLE, int, int, int, int, int, int) override {}
    void TextOut(int, int, int, const char*, int) override {}
    int TextAscent(int) override { return 18; }
    int TextExtent(int style, const char*, int length) override {
        return style == 6 ? 11 * length : 0;
    }
    int BitmapWidth(HANDLE bitmap) override { return static_cast<int>(bitmap) % 100; }
};

// The "12" measures 22 and gives a width of 30, while single digits measure 11 and give 25, so the
// margin around the number isn't constant.
TEST(Widths, FixedItemsAndTimeSignaturesMeasureAsDrawn) {
    FixedMetrics metrics;
    SetCurrentDrawing(&metrics);
    TimeSignature narrow(3, 4), wide(12, 8);
    EXPECT_EQ(narrow.Width(), 25u);
    EXPECT_EQ(wide.Width(), 30u);
    // The current drawing is shared by all tests and metrics is a local, so the pointer must be
    // cleared before this test ends.
    SetCurrentDrawing(nullptr);
    Clef clef(3);
    Key key(12);
    EXPECT_EQ(clef.Width(), 27u);
    EXPECT_EQ(key.Width(), 33u);
    Chord* dotted = Note(4, 0, 0, true);
    dotted->accidentalWidth = 9;
    EXPECT_EQ(dotted->Width(), 22u);
    dotted->Destroy();
}

TEST(Widths, InstalledBitmapsGiveRestWidths) {
    FixedMetrics metrics;
    // Each handle is simply its resource number, so resource 2019 measures 19. The dot then adds
    // 4, giving 23.
    InstallNotationBitmaps([](int id) { return static_cast<HANDLE>(id); }, metrics);
    Rest rest(4, false), dottedRest(4, true);
    EXPECT_EQ(rest.Width(), 19u);  // resource 2019
    EXPECT_EQ(dottedRest.Width(), 23u);
    EXPECT_EQ(ClefTable()[3].bitmap, 2006u);
    EXPECT_EQ(DurationInfoFor(5, false).headBitmap, 2017u);
}

TEST(Widths, BarNaturalWidthSharesTimeByTheShortestNote) {
    ListNode* list = Stave({Note(4), Note(4), Note(4), Note(4)});
    Score* score = CreateScore(1, &list);
    Bar* bar = StaveBar(score, 0, 0);
    ASSERT_NE(bar, nullptr);
    // Four crotchets of 16 units fill one bar of 64. The repeat at the start then adds 6 and the
    // double line at the end 7, on top of the same note spacing.
    EXPECT_EQ(bar->Width(), 105u);
    bar->startStyle = BAR_REPEAT;
    bar->endStyle = BAR_DOUBLE;
    EXPECT_EQ(bar->Width(), 105u + 6 + 7);
    Bar empty(0, BAR_PLAIN, BAR_PLAIN);
    EXPECT_EQ(empty.Width(), 9u);
    DestroyScore(score, true);
}

}  // namespace
