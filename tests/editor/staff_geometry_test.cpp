// Staves, pitches and ranges under canvas points.
#include "editor/staff_geometry.h"

#include <gtest/gtest.h>

#include "tests/editor/staff_fixture.h"

namespace {

struct StaveCase {
    int y;
    int stave;
};

TEST(StaveAt, TheStripAboveEachStaveBelongsToNoneAndBelowTheLastIsTheLast) {
    Score* score = ScoreOf({TrebleStave({}), TrebleStave({}), TrebleStave({})});
    const StaveCase cases[] = {
        {0, -1},  {19, -1},           {20, 0},           {156, 0},          {176, -1},
        {177, 1}, {157 * 2 + 19, -1}, {157 * 2 + 20, 2}, {157 * 9 + 60, 2}, {-5, -1}};
    for (const StaveCase& c : cases) EXPECT_EQ(StaveAt(score, c.y), c.stave) << "y " << c.y;
    DestroyScore(score, true);
}

struct PitchCase {
    int a;  // below the staff's top line
    int stave;
    int clef;
    int pitch;
};

TEST(PitchAt, StepsFollowTheLinesAndStopAtTheExtremes) {
    const PitchCase cases[] = {
        {0, 0, 0, 8},    // top line
        {36, 0, 0, 0},   // bottom line
        {40, 0, 0, -1},  // first space below
        {45, 0, 0, -1},  {46, 0, 0, -2},   {50, 0, 0, -3},
        {31, 0, 0, 1},   {-5, 0, 0, 9},    {200, 0, 0, -8},  // far below stops
        {73, 0, 0, -8},  {-400, 0, 0, 25},                   // far above stops
        {-76, 0, 0, 25}, {0, 2, 0, 8},                       // another stave
        {36, 0, 3, 2},                                       // bass: the bottom line is pitch 2
        {36, 1, 1, -1},                                      // tenor
        {36, 0, 2, 1},                                       // alto
    };
    for (const PitchCase& c : cases)
        EXPECT_EQ(PitchAt(157 * c.stave + 80 + c.a, c.stave, c.clef), c.pitch)
            << "a " << c.a << " stave " << c.stave << " clef " << c.clef;
}

TEST(Ranges, BarsRunFromTheStartToTheLastButOneAndStavesScrollOnlyWhenTheyOverflow) {
    Score* one = ScoreOf({TrebleStave({Note(6), Note(6), Note(6)})});
    EXPECT_EQ(one->barCount, 4);
    EXPECT_EQ(HorizontalRange(one).minimum, -1);
    EXPECT_EQ(HorizontalRange(one).maximum, 2);
    EXPECT_EQ(VerticalRange(one, 300).maximum, 0);
    DestroyScore(one, true);

    Score* five = ScoreOf(
        {TrebleStave({}), TrebleStave({}), TrebleStave({}), TrebleStave({}), TrebleStave({})});
    EXPECT_EQ(VerticalRange(five, 300).maximum, 157 * 5 + 40 - 300);
    EXPECT_EQ(VerticalRange(five, 2000).maximum, 0);
    DestroyScore(five, true);
}

TEST(InsertItems, ToolsMakeTheirItemsWithTheModifiersAndRefuseIndicesOutsideTheTables) {
    Item* chord = MakeToolItem({TOOL_CHORD, 0, 4}, {true, 5}, 3);
    ASSERT_NE(chord, nullptr);
    ASSERT_EQ(chord->Kind(), ItemKind::Chord);
    auto* c = static_cast<Chord*>(chord);
    EXPECT_EQ(c->Length(), 24u);
    ASSERT_EQ(c->voiceCount, 1);
    EXPECT_EQ(c->voices[0].pitch, 3);
    EXPECT_EQ(c->voices[0].accidentals, 5);
    chord->Destroy();

    Item* rest = MakeToolItem({TOOL_REST, 0, 3}, {false, 1}, 3);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->Length(), 8u);
    rest->Destroy();
    Item* clef = MakeToolItem({TOOL_CLEF, 0, 3}, {}, 0);
    ASSERT_NE(clef, nullptr);
    EXPECT_EQ(static_cast<Clef*>(clef)->clef, 3);
    clef->Destroy();
    Item* key = MakeToolItem({TOOL_KEY, 0, 13}, {}, 0);
    ASSERT_NE(key, nullptr);
    key->Destroy();

    EXPECT_EQ(MakeToolItem({TOOL_CHORD, 0, 7}, {}, 0), nullptr);
    EXPECT_EQ(MakeToolItem({TOOL_CLEF, 0, 4}, {}, 0), nullptr);
    EXPECT_EQ(MakeToolItem({TOOL_KEY, 0, 15}, {}, 0), nullptr);
    EXPECT_EQ(MakeToolItem({0, 0, 0}, {}, 0), nullptr);
}

}  // namespace
