// Staves, bars, gaps, pitches and ranges under canvas points.
#include "editor/staff_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "notation/screen_drawing.h"
#include "score_drawing/gdi_drawing.h"
#include "tests/editor/staff_fixture.h"

using namespace vell::editor;
using namespace vell::notation;
using namespace vell::score_drawing;
using namespace vell::winlib;

namespace {

struct StaveCase {
    int y;
    int stave;
};

TEST(StaveAt, TheStripAboveEachStaveBelongsToNoneAndBelowTheLastIsTheLast) {
    Score* score = ScoreOf({TrebleStave({}), TrebleStave({}), TrebleStave({})});
    // Staves repeat every 157 pixels, and the first 20 of each belong to none: 176 = 157 + 19 is
    // still in the strip and 177 is stave 1. Below the last stave the answer stays 2, even at 157
    // * 9 + 60, where dividing alone would give 9.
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
    // The top line is pitch 8 and the bottom line, 36 pixels lower, is pitch 0 in clef 0. That is
    // 4.5 pixels a step, so the whole-pixel borders are uneven: 45 still gives -1, 46 gives -2 and
    // 50 gives -3. The results stop at -8 and 25. The same bottom line reads 2, -1 or 1 in the
    // other clefs.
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
    // The top line of stave s lies at 157 * s + 80, so the case for stave 2 is measured from y
    // 394.
    for (const PitchCase& c : cases)
        EXPECT_EQ(PitchAt(157 * c.stave + 80 + c.a, c.stave, c.clef), c.pitch)
            << "a " << c.a << " stave " << c.stave << " clef " << c.clef;
}

TEST(Ranges, BarsRunFromTheStartToTheLastButOneAndStavesScrollOnlyWhenTheyOverflow) {
    Score* one = ScoreOf({TrebleStave({Note(6), Note(6), Note(6)})});
    EXPECT_EQ(one->barCount, 4);
    EXPECT_EQ(HorizontalRange(one).minimum, -1);
    // Four bars give a maximum of 4 - 2 = 2, the last but one; the minimum of -1 is the start,
    // before bar 0.
    EXPECT_EQ(HorizontalRange(one).maximum, 2);
    EXPECT_EQ(VerticalRange(one, 300).maximum, 0);
    DestroyScore(one, true);

    Score* five = ScoreOf(
        {TrebleStave({}), TrebleStave({}), TrebleStave({}), TrebleStave({}), TrebleStave({})});
    // Five staves need 157 * 5 + 40 = 825 pixels, so a canvas of 300 scrolls by up to 525. One of
    // 2000 holds them all, and the range stops at 0 instead of going negative.
    EXPECT_EQ(VerticalRange(five, 300).maximum, 157 * 5 + 40 - 300);
    EXPECT_EQ(VerticalRange(five, 2000).maximum, 0);
    DestroyScore(five, true);
}

TEST(InsertItems, ToolsMakeTheirItemsWithTheModifiersAndRefuseIndicesOutsideTheTables) {
    Item* chord = MakeToolItem({TOOL_CHORD, 0, 4}, {true, 5}, 3);
    ASSERT_NE(chord, nullptr);
    ASSERT_EQ(chord->Kind(), ItemKind::Chord);
    auto* c = static_cast<Chord*>(chord);
    // An undotted crotchet is 16 long and the dot adds half: 16 + 8 = 24. The rest below, a quaver
    // without a dot, stays at 8.
    EXPECT_EQ(c->Length(), 24u);
    ASSERT_EQ(c->voiceCount, 1);
    EXPECT_EQ(c->voices[0].pitch, 3);
    EXPECT_EQ(c->voices[0].accidentals, 5);
    // The item was not put into a score, so the test has to destroy it; the same goes for the
    // rest, clef and key below.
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

    // Chords end at index 6 and clefs at 3, so 7 and 4 are the first refused. For keys 13 is
    // accepted and 15 is not. A kind of 0 gives null as well, so callers must be ready for no
    // item.
    EXPECT_EQ(MakeToolItem({TOOL_CHORD, 0, 7}, {}, 0), nullptr);
    EXPECT_EQ(MakeToolItem({TOOL_CLEF, 0, 4}, {}, 0), nullptr);
    EXPECT_EQ(MakeToolItem({TOOL_KEY, 0, 15}, {}, 0), nullptr);
    EXPECT_EQ(MakeToolItem({0, 0, 0}, {}, 0), nullptr);
}

}  // namespace

namespace {

// A score laid out by drawing it once, as a paint would.
class LaidOutScore : public ::testing::Test {
protected:
    void SetUp() override {
        // Four crotchets fill bar 0 of the 4/4 stave, and the minim falls into bar 1.
        score = ScoreOf({TrebleStave({Note(4), Note(4), Note(4), Note(4), Note(5)})});
        dc = CreateCompatibleDC(0);
        device = std::make_unique<GdiDrawing>(dc);
        // Set before the score is drawn and measured. It stays set for the test body, where W()
        // asks for item widths without naming a drawing.
        SetCurrentDrawing(device.get());
        // Drawing is what fills in the items' x and the bar widths, so the tests read positions
        // only after this has run.
        DrawScreen(score, device.get(), -1, 680, 300);
    }
    void TearDown() override {
        // The current drawing is a global pointer to `device`, so it is cleared before the fixture
        // destroys that object.
        SetCurrentDrawing(nullptr);
        DestroyScore(score, true);
        DeleteDC(dc);
    }
    ListNode* Node(int index) const { return NodeAt(score->staves[0], index); }
    int X(int index) const { return ItemAt(Node(index))->x; }
    int W(int index) const { return static_cast<int>(ItemWidth(ItemAt(Node(index)))); }

    Score* score = nullptr;
    HDC dc = 0;
    std::unique_ptr<GdiDrawing> device;
};

TEST_F(LaidOutScore, PositionAtFindsTheGapBeforeTheFirstItemWhoseMiddleLiesRightOfX) {
    // Nodes: 0 clef, 1 time signature, 2-5 crotchets (bar 0), 6 minim (bar 1).
    struct Case {
        const char* name;
        int x;
        int bar;
        int after;   // node index, -1 for the head of the stave
        int marker;  // expected marker x
    };
    Bar* first = StaveBar(score, 0, 0);
    // The right edge of bar 0 as drawn: its left edge plus its width.
    const int barEnd = first->x + BarData(score->bars)->widths[0];
    // The marker goes 2 pixels left of the next item, but no nearer than 2 pixels to the right end
    // of the one before, hence the larger of the two. After the last item in a bar it is measured
    // from the bar's end, 5 pixels back. Just past the middle of crotchet 3 the gap moves on, so
    // `after` turns from node 2 to node 3.
    const Case cases[] = {
        {"before the clef", X(0), 0, -1, X(0) - 2},
        {"between the crotchets", X(3) + 1, 0, 2, std::max(X(3) - 2, X(2) + W(2) + 2)},
        {"on a crotchet's right half", X(3) + W(3) / 2 + 1, 0, 3,
         std::max(X(4) - 2, X(3) + W(3) + 2)},
        {"after the last crotchet", barEnd - 2, 0, 5, std::max(barEnd - 5, X(5) + W(5) + 2)},
        {"before the minim in bar 1", X(6), 1, 5, X(6) - 2},
    };
    for (const Case& c : cases) {
        const GapHit gap = PositionAt(score, c.x, 0, c.bar);
        ASSERT_TRUE(gap.found) << c.name;
        // A null `after` means the head of the stave, the gap before the first item. It is a valid
        // answer, which is why `found` is a separate field.
        EXPECT_EQ(gap.after, c.after < 0 ? nullptr : Node(c.after)) << c.name;
        EXPECT_EQ(gap.x, c.marker) << c.name;
    }
    EXPECT_FALSE(PositionAt(score, 10, 0, 5).found);  // no such bar
    EXPECT_FALSE(PositionAt(score, 10, 3, 0).found);  // no such stave
}

TEST_F(LaidOutScore, BarAtWalksTheDrawnWidthsFromTheFirstShownBar) {
    const int start = BarsStartX(score, -1, device.get());
    const int w0 = BarData(score->bars)->widths[0];
    // The bars begin 20 pixels past the stave's name when the view is at its start, position -1.
    EXPECT_EQ(start, score->staveNameWidths[0] + 20);
    EXPECT_EQ(BarAt(score, start - 1, 0, -1, 680, device.get()).bar, -1);
    EXPECT_EQ(BarAt(score, start, 0, -1, 680, device.get()).bar, 0);
    // A bar owns its left edge but not its right one: start + w0 - 1 is the last pixel of bar 0,
    // and start + w0 already belongs to bar 1.
    EXPECT_EQ(BarAt(score, start + w0 - 1, 0, -1, 680, device.get()).bar, 0);
    const BarHit second = BarAt(score, start + w0, 0, -1, 680, device.get());
    EXPECT_EQ(second.bar, 1);
    EXPECT_EQ(second.x, start + w0);
    // From bar 1 the bars start at the left edge; the canvas width ends the walk.
    EXPECT_EQ(BarAt(score, 0, 0, 1, 680, device.get()).bar, 1);
    // The canvas ends exactly where bar 1 would begin, so that bar is not shown and the point hits
    // nothing.
    EXPECT_EQ(BarAt(score, start + w0, 0, -1, start + w0, device.get()).bar, -1);
}

}  // namespace
