/*
 * Draws scores, bars and single notation items on a recorder and compares the recorded lines,
 * bitmaps and texts with worked-out pixel positions. A test builds a list of items, may turn a
 * range of it into a group, and wraps it in a score that the fixture destroys at the end. Drawing
 * a screen places the bars and items, so an item's x serves as an expected value only after that.
 * Other tests draw one bar or item at a chosen position. The recorder has to be cleared before a
 * second drawing is checked on its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "notation/draw_context.h"
#include "notation/screen_drawing.h"
#include "tests/notation/drawing_recorder.h"
#include "tests/notation/notation_fixture.h"

using namespace vell::notation;

namespace {

constexpr int HEAD_FILLED = 2018;
// The y of the first stave's top line on a drawn screen. Direct Draw calls pass the same value, so
// both kinds of test share their sums; the staff lines follow 9 apart down to TOP + 36.
constexpr int TOP = 80;

class Drawing : public ::testing::Test {
protected:
    void SetUp() override {
        InstallRecordedBitmaps();
        SetCurrentDrawing(&device);
    }
    void TearDown() override {
        SetCurrentDrawing(nullptr);
        for (Score* s : scores) DestroyScore(s, true);
    }
    Score* MakeScore(std::initializer_list<ListNode*> staves) {
        // This vector ends with the call, so CreateScore may use the array only while it runs; the
        // lists it points to live on in the score.
        std::vector<ListNode*> lists(staves);
        Score* score = CreateScore(static_cast<int>(lists.size()), lists.data());
        scores.push_back(score);
        return score;
    }
    Score* OneStave(ListNode* list) { return MakeScore({list}); }

    std::vector<int> HeadXs() const {
        std::vector<int> xs;
        for (const RecordedBlit& b : device.BlitsOf(HEAD_FILLED)) xs.push_back(b.x);
        return xs;
    }
    // Vertical lines in a column range: the stems.
    std::vector<RecordedLine> Stems(int fromX, int toX) const {
        std::vector<RecordedLine> out;
        for (const RecordedLine& l : device.lines)
            if (l.x1 == l.x2 && l.x1 >= fromX && l.x1 <= toX && l.y1 != l.y2 &&
                !(std::min(l.y1, l.y2) == TOP && std::max(l.y1, l.y2) == TOP + 36))
                out.push_back(l);
        return out;
    }

    DrawingRecorder device;
    std::vector<Score*> scores;
};

// Pitch counts staff steps upward, two from one line to the next: 0 is the bottom line, 4 the
// middle one and 8 the top.
Voice V(int pitch, std::int16_t accidentals = 0) {
    return Voice{static_cast<std::int16_t>(pitch), accidentals, 0};
}

struct WidthCase {
    const char* name;
    std::function<ListNode*()> build;
    int start, end;
    std::uint32_t width;
};

// Note types are 2 for a semiquaver, 3 for a quaver, 4 for a crotchet and 5 for a minim. A plain
// bar is 9 wide with nothing in it, so four crotchets at 105 take 96, or 24 each, and eight
// quavers at 137 take 128, or 16 each. Other bar lines replace the 9: 96 + 5 + 14 + 3 = 118.
TEST_F(Drawing, NaturalBarWidthsFollowTheShortestNoteAndTheBarLines) {
    const WidthCase cases[] = {
        {"four crotchets",
         [] {
             return Stave({Note(4), Note(4), Note(4), Note(4)});
         },
         BAR_PLAIN, BAR_PLAIN, 105},
        {"eight quavers",
         [] {
             return Stave({Note(3), Note(3), Note(3), Note(3), Note(3), Note(3), Note(3), Note(3)});
         },
         BAR_PLAIN, BAR_PLAIN, 137},
        {"two crotchets and a minim (fewer than three shortest)",
         [] {
             return Stave({Note(4), Note(4), Note(5)});
         },
         BAR_PLAIN, BAR_PLAIN, 101},
        {"clef and key add their widths",
         [] {
             return Stave({new Clef(3), new Key(7), Note(4), Note(4), Note(4), Note(4)});
         },
         BAR_PLAIN, BAR_PLAIN, 105 + 27 + 13},
        {"double start, repeat end",
         [] {
             return Stave({Note(4), Note(4), Note(4), Note(4)});
         },
         BAR_DOUBLE, BAR_REPEAT, 96 + 5 + 14 + 3},
    };
    for (const WidthCase& c : cases) {
        Score* score = OneStave(c.build());
        SetBarStyle(score, 0, true, c.start);
        SetBarStyle(score, 0, false, c.end);
        EXPECT_EQ(StaveBar(score, 0, 0)->Width(), c.width) << c.name;
    }
    Bar empty(0, BAR_PLAIN, BAR_PLAIN);
    EXPECT_EQ(empty.Width(), 9u);
}

TEST_F(Drawing, ScreenFromTheStartPutsNamesLeftAndStoresBarWidths) {
    Score* score = MakeScore(
        {Stave({Note(4), Note(4), Note(4), Note(4)}),
         Stave({Note(4), Note(4), Note(4), Note(4), Note(4), Note(4), Note(4), Note(4)})});
    SetStaveName(score, 0, "Flute");
    SetStaveName(score, 1, "Oboe");
    const int drawn = DrawScreen(score, &device, -1, 680, 540);

    EXPECT_EQ(device.fills, 1);
    // "Flute" is 40 wide, "Oboe" 32: right-aligned at 50, the line at 59, bars from 60.
    ASSERT_GE(device.texts.size(), 2u);
    EXPECT_EQ(device.texts[0].style, TEXT_STYLE_LARGE);
    EXPECT_EQ(device.texts[0].x, 10);
    EXPECT_EQ(device.texts[0].y, 102);
    EXPECT_EQ(device.texts[1].x, 18);
    // The second stave lies 157 pixels below the first, so its name is at 102 + 157 = 259 and its
    // line starts at 80 + 157 = 237.
    EXPECT_EQ(device.texts[1].y, 259);
    EXPECT_TRUE(device.HasLine(59, 80, 59, 116));
    EXPECT_TRUE(device.HasLine(59, 237, 59, 273));

    EXPECT_EQ(StaveBar(score, 0, 0)->x, 60);
    EXPECT_EQ(StaveBar(score, 1, 1)->x, 165);
    // Bar 1 has only the second stave; bar 2 has no stave and gets the fixed width.
    EXPECT_EQ(BarData(BarNodeAt(score, 0))->widths[0], 105);
    EXPECT_EQ(BarData(BarNodeAt(score, 1))->widths[1], 105);
    EXPECT_EQ(BarData(BarNodeAt(score, 2))->widths[0], MISSING_BAR_WIDTH);
    // The first stave has one bar and the second has two, so the count of 3 includes a bar past
    // the end of both: drawing goes on while the window has room.
    EXPECT_EQ(drawn, 3);
    EXPECT_EQ(score->barsDrawn, 3);
    EXPECT_TRUE(score->laidOut);
    // Bar 0 joins the staves at its left edge.
    EXPECT_TRUE(device.HasLine(59, 117, 59, 237));
}

TEST_F(Drawing, ScrolledScreenNamesStavesSmallAndCapsWideBars) {
    ListNode* list = nullptr;
    for (int i = 0; i < 24; ++i) list = Append(list, Note(2));  // two bars of semiquavers
    Score* score = OneStave(list);
    const int natural = static_cast<int>(StaveBar(score, 0, 1)->Width());
    // The cap below is 150 - 80 = 70, so the natural width has to be larger for the first drawing
    // to prove the cut. At a window of 90 the same sum leaves only 10, and the bar keeps its
    // natural width even though it runs past the window.
    ASSERT_GT(natural, 100);

    DrawScreen(score, &device, 1, 150, 300);
    ASSERT_FALSE(device.texts.empty());
    EXPECT_EQ(device.texts[0].style, TEXT_STYLE_MEDIUM);
    EXPECT_EQ(device.texts[0].x, 8);
    EXPECT_EQ(device.texts[0].y, 157);
    EXPECT_EQ(StaveBar(score, 0, 1)->x, 0);
    EXPECT_EQ(BarData(BarNodeAt(score, 1))->widths[0], 150 - 80);

    device.Clear();
    DrawScreen(score, &device, 1, 90, 300);  // too narrow to cap
    EXPECT_EQ(BarData(BarNodeAt(score, 1))->widths[0], natural);
    EXPECT_EQ(score->barsDrawn, 1);
}

TEST_F(Drawing, BarSharesItsWidthAndDrawsLinesAndStaff) {
    Score* score = OneStave(Stave({Note(4), Note(4), Note(4), Note(4)}));
    Bar* bar = StaveBar(score, 0, 0);
    bar->Draw(&device, 100, TOP, 0, 105, nullptr);
    // Contents from 107, 92 wide: 23 a crotchet, each moved 4 right.
    EXPECT_EQ(HeadXs(), (std::vector<int>{111, 134, 157, 180}));
    EXPECT_EQ(device.VerticalLinesAt(204), 1);  // plain end line
    for (int line = 0; line < 5; ++line)
        EXPECT_TRUE(device.HasLine(100, TOP + 9 * line, 204, TOP + 9 * line));
    // Middle-line notes have stems up, 20 above the head's top.
    EXPECT_TRUE(device.HasLine(118, 98, 118, 74));

    device.Clear();
    bar->startStyle = BAR_REPEAT;
    bar->endStyle = BAR_REPEAT;
    bar->Draw(&device, 100, TOP, 0, 120, nullptr);
    const auto dots = device.BlitsOf(DOT_BITMAP);
    // There are two dots at each end, the start's first. Their tops at 10 and 19 below the staff's
    // top put them in the two middle spaces.
    ASSERT_EQ(dots.size(), 4u);
    EXPECT_EQ(dots[0].x, 106);
    EXPECT_EQ(dots[0].y, TOP + 10);
    EXPECT_EQ(dots[1].y, TOP + 19);
    EXPECT_EQ(dots[2].x, 220 - 9);
    // The two ends mirror each other: offsets 1, 2 and 5 inward from the left edge at 100 and from
    // 220 on the right.
    for (int x : {101, 102, 105, 219, 218, 215}) EXPECT_EQ(device.VerticalLinesAt(x), 1) << x;
}

struct HeadCase {
    const char* name;
    std::vector<Voice> voices;
    std::vector<int> headXs;  // in drawing order
    int width;
};

// A moved head goes 7 to one side. With the stem up, heads are drawn from the lowest: 100, then
// 107. With it down they are drawn from the highest, and the whole chord first moves right by 6:
// 106, then 106 - 7 = 99, which raises the width from 9 to 15. Of three neighbouring steps, the
// third follows a moved head and so goes back to 100.
TEST_F(Drawing, SecondsPutTheSecondHeadBesideTheStem) {
    const HeadCase cases[] = {
        {"stem up: the upper head goes right", {V(3), V(4)}, {100, 107}, 9},
        {"stem down: the chord moves right and the lower head goes left",
         {V(7), V(8)},
         {106, 99},
         15},
        {"no second, no shift", {V(2), V(4)}, {100, 100}, 9},
        {"three steps: only every other head moves", {V(2), V(3), V(4)}, {100, 107, 100}, 9},
    };
    for (const HeadCase& c : cases) {
        device.Clear();
        // The array is handed to the chord and not deleted here, so each case needs a new one.
        Voice* voices = new Voice[c.voices.size()];
        std::copy(c.voices.begin(), c.voices.end(), voices);
        Chord chord(voices, static_cast<int>(c.voices.size()), 0, 4, false);
        EXPECT_EQ(chord.Draw(&device, 100, TOP, 0, 20, nullptr), c.width) << c.name;
        EXPECT_EQ(HeadXs(), c.headXs) << c.name;
    }
}

TEST_F(Drawing, MiddleCrotchetOfABeamTurnsItsStemDownAndShiftsItsSecond) {
    ListNode* list = Stave({Note(3, 4), NewChord(4, false, {V(3), V(4)}), Note(3, 4), Note(5)});
    list = GroupRange(list, GROUP_BEAMED, 0, 2);
    Score* score = OneStave(list);
    DrawScreen(score, &device, 0, 680, 300);
    // The group's own node stands in front of its members: node 0 is the group, 1 the first quaver
    // and 2 the middle chord.
    Chord* middle = static_cast<Chord*>(ItemAt(NodeAt(score->staves[0], 2)));
    // The downward stem moves the chord 6 to the right, and the lower head goes 7 back, to
    // middle->x - 1. The range from x - 2 to x + 8 therefore takes in both heads.
    const int headX = middle->x + 6;
    const auto heads = device.BlitsOf(HEAD_FILLED);
    std::vector<int> middleHeads;
    for (const RecordedBlit& b : heads)
        if (b.x >= middle->x - 2 && b.x <= middle->x + 8) middleHeads.push_back(b.x);
    EXPECT_EQ(middleHeads, (std::vector<int>{headX, headX - 7}));
    // Its stem hangs from the upper head at the head x, not on the beam.
    const int upperTop = TOP + HeadTop(4);
    EXPECT_TRUE(device.HasLine(headX, upperTop + 4, headX, TOP + HeadTop(3) + 28));
}

TEST_F(Drawing, LedgerLinesRunFromTheStaffToTheHeadAndPastItsSides) {
    struct Case {
        const char* name;
        int pitch;
        std::int16_t shown;
        int slot;
        std::vector<int> ys;  // the lines' heights, from the staff outward
        // A head is 9 wide, so one at 100 gives 98 to 100 + 9 + 2 = 111. With the sign the head is
        // at 107 and the line starts at 106 instead of 105. In the slot of twelve it stops at the
        // head's own edge, 109. Every two steps further out add a line: -2 needs one, -4 needs
        // two.
        int from, to;         // the end point is left out
    };
    // Heads at 100, or 107 after a sign's room; ledger lines two pixels past both sides.
    const Case cases[] = {
        {"below", -4, 0, 20, {TOP + 45, TOP + 54}, 98, 111},
        {"above", 12, 0, 20, {TOP - 9, TOP - 18}, 98, 111},
        {"a sign before the head keeps a white column",
         -2,
         ACCIDENTAL_SHARP,
         30,
         {TOP + 45},
         106,
         118},
        {"a slot of twelve: nothing past the right side", -2, 0, 12, {TOP + 45}, 98, 109},
        {"inside the staff: none", 0, 0, 20, {}, 0, 0},
    };
    for (const Case& c : cases) {
        device.Clear();
        Chord chord(new Voice[1]{V(c.pitch, c.shown)}, 1, 0, 4, false);
        // A chord drawn outside a score has not been laid out, so the sign it shows and the room
        // for that sign are set by hand before drawing.
        chord.voices[0].shown = c.shown;
        chord.accidentalWidth = ShownAccidentalWidth(chord);
        chord.Draw(&device, 100, TOP, 0, c.slot, nullptr);
        std::vector<RecordedLine> ledgers;
        for (const RecordedLine& l : device.lines)
            if (l.y1 == l.y2) ledgers.push_back(l);
        ASSERT_EQ(ledgers.size(), c.ys.size()) << c.name;
        for (std::size_t i = 0; i < ledgers.size(); ++i) {
            EXPECT_EQ(ledgers[i].y1, c.ys[i]) << c.name;
            EXPECT_EQ(ledgers[i].x1, c.from) << c.name;
            EXPECT_EQ(ledgers[i].x2, c.to) << c.name;
        }
    }
}

TEST_F(Drawing, AccidentalsHaveTheirRoomBesideTheTimeShare) {
    // Seven pixels a sign, on top of the 96 four crotchets share.
    Score* score = OneStave(Stave({Note(4), Note(4, 5, ACCIDENTAL_SHARP), Note(4), Note(4)}));
    Bar* bar = StaveBar(score, 0, 0);
    Chord* sharp = static_cast<Chord*>(ItemAt(NodeAt(score->staves[0], 1)));
    EXPECT_EQ(sharp->accidentalWidth, 7u);
    EXPECT_EQ(sharp->Width(), 16u);
    EXPECT_EQ(bar->Width(), 105u + 7);
    bar->Draw(&device, 100, TOP, 0, 112, nullptr);
    // Contents from 107, 99 wide: 23 a crotchet and 7 more for the sign, each moved 4 right.
    EXPECT_EQ(HeadXs(), (std::vector<int>{111, 141, 164, 187}));
    const auto sharps = device.BlitsOf(SHARP_BITMAP);
    ASSERT_EQ(sharps.size(), 1u);
    EXPECT_EQ(sharps[0].x, 134);  // where the chord's own room starts
}

TEST_F(Drawing, AccidentalsDotsFlagsAndMarksSitBesideTheirHead) {
    Chord chord(new Voice[2]{V(2, ACCIDENTAL_FLAT), V(4, ACCIDENTAL_SHARP)}, 2, 0x01 | 0x04, 3,
                true);
    chord.voices[0].shown = ACCIDENTAL_FLAT;
    chord.voices[1].shown = ACCIDENTAL_SHARP | ACCIDENTAL_NATURAL;
    // This puts the heads at 100 + 9 = 109. Two signs of 7 need more room than that, so the
    // natural, the farther one, lands at 109 - 14 = 95, left of the x given to the chord.
    chord.accidentalWidth = 9;
    chord.Draw(&device, 100, TOP, 0, 30, nullptr);
    const int headX = 109;
    const auto sharps = device.BlitsOf(SHARP_BITMAP);
    ASSERT_EQ(sharps.size(), 1u);
    EXPECT_EQ(sharps[0].x, headX - 7);
    EXPECT_EQ(sharps[0].y, TOP + StaffPositionOffset(4) + 25);
    const auto naturals = device.BlitsOf(2044);
    ASSERT_EQ(naturals.size(), 1u);
    EXPECT_EQ(naturals[0].x, headX - 14);
    const auto flats = device.BlitsOf(FLAT_BITMAP);
    ASSERT_EQ(flats.size(), 1u);
    EXPECT_EQ(flats[0].y, TOP + StaffPositionOffset(2) + 23);
    // Dotted quaver, stem up: an up flag 14 high at the stem's end.
    const auto flags = device.BlitsOf(FlagBitmapResource(3, true));
    ASSERT_EQ(flags.size(), 1u);
    EXPECT_EQ(flags[0].x, headX + 8);
    EXPECT_EQ(flags[0].height, 14);
    EXPECT_EQ(flags[0].y, TOP + HeadTop(4) - 20);
    // Dots of both heads and the staccato share bitmap 2008; the accent is the second mark.
    const auto dots = device.BlitsOf(DOT_BITMAP);
    // The heads' own dots are drawn first, so index 2 is the staccato dot. It sits under the lower
    // head because the stem points up.
    ASSERT_EQ(dots.size(), 3u);
    EXPECT_EQ(dots[2].x, headX);
    EXPECT_EQ(dots[2].y, TOP + HeadTop(2) + 8);
    const auto accents = device.BlitsOf(2040);
    ASSERT_EQ(accents.size(), 1u);
    EXPECT_EQ(accents[0].y, TOP + StaffPositionOffset(1) + 39 + 7);
}

int ThickLines(const DrawingRecorder& device) {
    return static_cast<int>(device.LinesOf(LINE_THICK).size());
}

TEST_F(Drawing, BeamsJoinTheStemsOfShortNotes) {
    struct Case {
        const char* name;
        std::vector<int> types;
        int thickLines;
    };
    const Case cases[] = {
        {"four quavers: one beam", {3, 3, 3, 3}, 1},
        {"four semiquavers: two beams", {2, 2, 2, 2}, 2},
        {"two semiquavers and a quaver: one beam and a join", {2, 2, 3}, 2},
        {"quaver and semiquaver: one beam and a stub", {3, 2}, 2},
        {"crotchet and quaver: no beam", {4, 3}, 0},
    };
    for (const Case& c : cases) {
        device.Clear();
        ListNode* list = nullptr;
        for (int type : c.types) list = Append(list, Note(type, 4));
        list = GroupRange(list, GROUP_BEAMED, 0, static_cast<int>(c.types.size()) - 1);
        Score* score = OneStave(list);
        DrawScreen(score, &device, 0, 680, 300);
        // Joins and stubs are thick lines as well: two semiquavers and a quaver give one beam over
        // all three and a join over the first two, 2 in all.
        EXPECT_EQ(ThickLines(device), c.thickLines) << c.name;
        if (c.thickLines == 0) {
            EXPECT_FALSE(device.BlitsOf(FlagBitmapResource(3, true)).empty() &&
                         device.BlitsOf(FlagBitmapResource(3, false)).empty())
                << c.name << ": the quaver keeps its flag";
            continue;
        }
        // The first beam runs from the first stem's end to the last one's.
        const RecordedLine beam = device.LinesOf(LINE_THICK)[0];
        Group* group = static_cast<Group*>(ItemAt(score->staves[0]));
        std::vector<std::pair<int, int>> ends;
        // Drawing has set each member's x, and its stem lies within the 9 pixels of its head. Stem
        // lines run from the head outward, so x1 and y2 give the free end, where the beam must
        // touch. The count checked below makes sure that front and back belong to the first and
        // last member.
        group->ForEachMember([&](Item* m) {
            for (const RecordedLine& l : Stems(m->x, m->x + 9))
                if (l.y2 != l.y1) ends.emplace_back(l.x1, l.y2);
        });
        ASSERT_EQ(ends.size(), c.types.size()) << c.name;
        EXPECT_EQ(beam.x1, ends.front().first) << c.name;
        EXPECT_EQ(beam.y1, ends.front().second) << c.name;
        EXPECT_EQ(beam.x2, ends.back().first) << c.name;
        EXPECT_EQ(beam.y2, ends.back().second) << c.name;
        EXPECT_TRUE(device.BlitsOf(FlagBitmapResource(3, true)).empty()) << c.name;
    }
}

// y grows downward, so a negative slope climbs to the right. The shape counts as well as the
// distance between the ends: a steady fall of 4 gives 0.17, while a mixed group with ends 4 apart
// gets only -0.1.
TEST_F(Drawing, BeamSlopesFollowTheNotes) {
    struct Case {
        std::vector<int> pitches;
        double slope;
        bool stemsDown;
    };
    const Case cases[] = {
        {{0, 1, 2, 5}, -0.3, false},  // steady rise of 5: beam climbs to the right
        {{8, 7, 6, 4}, 0.17, true},   // steady fall of 4
        {{2, 3, 2, 3}, 0.0, false},   // mixed, small change
        {{2, 6, 1, 6}, -0.1, false},  // mixed, ends 4 apart
        {{4, 4, 4, 4}, 0.0, false},
    };
    for (const Case& c : cases) {
        ListNode* list = nullptr;
        for (int p : c.pitches) list = Append(list, Note(3, p));
        list = GroupRange(list, GROUP_BEAMED, 0, 3);
        Score* score = OneStave(list);
        DrawScreen(score, &device, 0, 680, 300);
        Group* group = static_cast<Group*>(ItemAt(score->staves[0]));
        EXPECT_DOUBLE_EQ(group->layout.slope, c.slope) << c.pitches[0];
        EXPECT_EQ(group->layout.stemsDown != 0, c.stemsDown) << c.pitches[0];
        EXPECT_TRUE(group->layoutValid);
    }
}

TEST_F(Drawing, TupletGetsABracketWithItsCount) {
    ListNode* list = Stave({Note(3, 4), Note(3, 4), Note(3, 4), Note(5)});
    list = GroupRange(list, GROUP_TUPLED, 0, 2);
    Group* group = static_cast<Group*>(ItemAt(list));
    group->tupledLength = 16;
    group->tupledCount = 3;
    Score* score = OneStave(list);
    DrawScreen(score, &device, 0, 680, 300);
    auto three = std::find_if(device.texts.begin(), device.texts.end(),
                              [](const RecordedText& t) { return t.text == "3"; });
    ASSERT_NE(three, device.texts.end());
    EXPECT_EQ(three->style, TEXT_STYLE_MEDIUM);
    Item* first = ItemAt(group->first);
    Item* last = ItemAt(group->last);
    // The bracket's ends lie 2 pixels inside the outer edges of the first and last head, and the
    // count starts 4 left of the middle between them.
    const int lx = first->x + 2, rx = last->x + 9 - 2;
    EXPECT_EQ(three->x, (lx + rx) / 2 - 4);
    // Stems are up, so the bracket lies below the notes with hooks pointing up.
    int hooks = 0;
    for (const RecordedLine& l : device.lines)
        if ((l.x1 == lx || l.x1 == rx) && l.x2 == l.x1 && l.y2 - l.y1 == -3 && l.y1 > TOP + 36)
            ++hooks;
    EXPECT_EQ(hooks, 2);

    // A tuplet of count 0 draws as a beamed group.
    device.Clear();
    group->tupledCount = 0;
    // The layout from the first drawing was made for a count of 3 and marked valid, so it is
    // marked stale before the same group is drawn again.
    group->layoutValid = 0;
    DrawScreen(score, &device, 0, 680, 300);
    EXPECT_EQ(ThickLines(device), 1);
    EXPECT_TRUE(std::none_of(device.texts.begin(), device.texts.end(),
                             [](const RecordedText& t) { return t.text == "0"; }));
    EXPECT_EQ(group->type, GROUP_TUPLED);
}

// Three crotchets and a minim make five beats, so the minim is cut in two: one beat ends bar 0 and
// the other starts bar 1. Each bar draws its own part of the tie, from its edge to a hook at its
// note, which accounts for the two polylines.
TEST_F(Drawing, SplitNoteIsTiedAcrossTheBarLine) {
    Score* score = OneStave(Stave({Note(4), Note(4), Note(4), Note(5)}));
    DrawScreen(score, &device, 0, 680, 300);
    Bar* bar0 = StaveBar(score, 0, 0);
    Bar* bar1 = StaveBar(score, 0, 1);
    ASSERT_TRUE(bar0->tiedForward);
    ASSERT_TRUE(bar1->tiedBack);
    Item* before = ItemAt(bar0->last);
    Item* after = ItemAt(bar1->first);
    const int end0 = bar0->x + BarData(score->bars)->widths[0];
    const int y = TOP + 65;  // stems up: below the staff
    EXPECT_TRUE(device.HasLine(end0, y, before->x + 6 + 10, y));
    EXPECT_TRUE(device.HasLine(bar1->x, y, after->x + 3 - 10, y));
    EXPECT_EQ(device.polylines.size(), 2u);
}

TEST_F(Drawing, SlursJoinTheirEndsOrRunToTheEdge) {
    ListNode* list =
        Stave({Note(4), Note(4), Note(4, -2), Note(4), Note(4), Note(4), Note(4), Note(4)});
    Item* a = ItemAt(NodeAt(list, 0));
    Item* b = ItemAt(NodeAt(list, 2));
    Item* c = ItemAt(NodeAt(list, 3));
    Item* d = ItemAt(NodeAt(list, 7));
    // The slur lies within bar 0. The crescendo starts on that bar's last crotchet and ends on the
    // last one of bar 1, so each of the two drawings below shows just one of its ends.
    AddIndicationPair(a, b, INDICATION_SLUR);
    AddIndicationPair(c, d, INDICATION_CRESCENDO);
    Score* score = OneStave(list);
    // Only the first bar fits: the second pair's end is off screen.
    DrawScreen(score, &device, 0, 90, 300);
    ASSERT_EQ(score->barsDrawn, 1);
    const int plain = TOP + 51;
    // Pitch -2 lies lower: k = -6, so 4 + 27 + 33 below the top.
    const int low = TOP + 0 + 27 + 33;
    EXPECT_TRUE(device.HasLine(a->x + 3, plain, b->x + 3, low));
    const int right = 90;  // the window's edge cuts the bar
    EXPECT_TRUE(device.HasLine(c->x + 3, plain, right, plain));

    device.Clear();
    DrawScreen(score, &device, 1, 680, 300);  // the end without its start runs from 0
    EXPECT_TRUE(device.HasLine(0, plain, d->x + 3, plain));
}

TEST_F(Drawing, OtherItemsDrawAtTheirPlaces) {
    Clef clef(3);
    EXPECT_EQ(clef.Draw(&device, 10, TOP, 0, 0, nullptr), 27);
    ASSERT_EQ(device.BlitsOf(2006).size(), 1u);
    EXPECT_EQ(device.BlitsOf(2006)[0].y, TOP - 8);

    device.Clear();
    Key key(7);  // D major: F# and C#
    EXPECT_EQ(key.Draw(&device, 10, TOP, 0, 0, nullptr), 13);
    const auto sharps = device.BlitsOf(SHARP_BITMAP);
    // F sharp is on step 8, the top line, and C sharp three steps lower on 5; the second sign
    // stands 5 to the right of the first.
    ASSERT_EQ(sharps.size(), 2u);
    EXPECT_EQ(sharps[0].x, 10);
    EXPECT_EQ(sharps[0].y, TOP + StaffPositionOffset(8) + 25);
    EXPECT_EQ(sharps[1].x, 15);
    EXPECT_EQ(sharps[1].y, TOP + StaffPositionOffset(5) + 25);

    device.Clear();
    TimeSignature ts(3, 4);
    ts.Draw(&device, 10, TOP, 0, 0, nullptr);
    ASSERT_EQ(device.texts.size(), 2u);
    EXPECT_EQ(device.texts[0].text, " 3");
    EXPECT_EQ(device.texts[0].y, TOP + 16);
    EXPECT_EQ(device.texts[1].y, TOP + 34);

    device.Clear();
    Rest rest(4, true);
    // The rest's width is read from its picture, not fixed in the test. A width of 0 would empty
    // the sums below of meaning, so the test stops before them.
    const int restWidth = PictureSize(2019).first;
    ASSERT_GT(restWidth, 0) << "the crotchet rest's picture";
    EXPECT_EQ(rest.Draw(&device, 10, TOP, 0, 0, nullptr), restWidth + 4);
    ASSERT_EQ(device.BlitsOf(2019).size(), 1u);
    EXPECT_EQ(device.BlitsOf(2019)[0].width, restWidth);
    EXPECT_EQ(device.BlitsOf(2019)[0].height, 37);
    ASSERT_EQ(device.BlitsOf(DOT_BITMAP).size(), 1u);
    EXPECT_EQ(device.BlitsOf(DOT_BITMAP)[0].x, 10 + restWidth);

    struct TextCase {
        int position, style, y;
    };
    for (const TextCase& c : {TextCase{TEXT_ABOVE, TEXT_STYLE_SMALL, TOP - 10 - 18},
                              TextCase{TEXT_ABOVE_LARGE, TEXT_STYLE_LARGE, TOP - 38 - 18},
                              TextCase{TEXT_BELOW, TEXT_STYLE_SMALL, TOP + 83},
                              TextCase{TEXT_BELOW_ITALIC, TEXT_STYLE_ITALIC, TOP + 83}}) {
        device.Clear();
        Text text("dolce", c.position);
        text.Draw(&device, 10, TOP, 0, 0, nullptr);
        ASSERT_EQ(device.texts.size(), 1u);
        EXPECT_EQ(device.texts[0].style, c.style) << c.position;
        EXPECT_EQ(device.texts[0].y, c.y) << c.position;
    }

    device.Clear();
    Metronome metronome(4, false, 96);
    // Although the stave's top is given as 237, the text is expected at 36 and the head at 10 +
    // HeadTop(3), near the top of the screen: the height does not follow the stave.
    metronome.Draw(&device, 30, 237, 0, 0, nullptr);
    ASSERT_EQ(device.texts.size(), 1u);
    EXPECT_EQ(device.texts[0].text, "= 96");
    EXPECT_EQ(device.texts[0].x, 30 + 9 + 11);
    EXPECT_EQ(device.texts[0].y, 36);
    ASSERT_EQ(device.BlitsOf(HEAD_FILLED).size(), 1u);
    EXPECT_EQ(device.BlitsOf(HEAD_FILLED)[0].y, 10 + HeadTop(3));
}

TEST_F(Drawing, BarLabelSitsBeforeTheBar) {
    Score* score =
        OneStave(Stave({new Text("A", TEXT_BAR_LABEL), Note(4), Note(4), Note(4), Note(4)}));
    DrawScreen(score, &device, 0, 680, 300);
    auto label = std::find_if(device.texts.begin(), device.texts.end(),
                              [](const RecordedText& t) { return t.text == "A"; });
    ASSERT_NE(label, device.texts.end());
    // The sums come to 8 left of the bar's own x and 16 above the staff's top line.
    EXPECT_EQ(label->x, StaveBar(score, 0, 0)->x + 5 + 2 - 15);
    EXPECT_EQ(label->y, TOP + 2 - 18);
}

TEST_F(Drawing, GraceNotesAndOneMemberGroupsDrawTheirOwnWay) {
    // Two grace quavers share their natural 18 pixels, 9 each, and get 3 more apiece.
    ListNode* list = Stave({Note(3, 4), Note(3, 4), Note(4), Note(4), Note(4), Note(4)});
    list = GroupRange(list, GROUP_GRACE, 0, 1);
    Score* score = OneStave(list);
    DrawScreen(score, &device, 0, 680, 300);
    Group* grace = static_cast<Group*>(ItemAt(score->staves[0]));
    Item* first = ItemAt(grace->first);
    Item* second = ItemAt(grace->last);
    EXPECT_EQ(first->x, grace->x);
    EXPECT_EQ(second->x, grace->x + 12);
    EXPECT_EQ(ThickLines(device), 0);
    EXPECT_EQ(device.BlitsOf(FlagBitmapResource(3, true)).size(), 2u);

    // A beamed group of one quaver is that quaver: a flag, no beam.
    device.Clear();
    ListNode* single = Stave({Note(3, 4), Note(4), Note(4), Note(4), Note(3, 4)});
    single = GroupRange(single, GROUP_BEAMED, 0, 0);
    Score* alone = OneStave(single);
    DrawScreen(alone, &device, 0, 680, 300);
    EXPECT_EQ(ThickLines(device), 0);
    // One flag belongs to the grouped quaver, the other to the ungrouped quaver at the end of the
    // bar.
    EXPECT_EQ(device.BlitsOf(FlagBitmapResource(3, true)).size(), 2u);
}

TEST_F(Drawing, TiesBackAreHookedAtTheFirstTiedItemOfABar) {
    Score* score = OneStave(Stave({Note(4), Note(4), Note(4), new Rest(5, false), Note(4)}));
    DrawScreen(score, &device, 0, 680, 300);
    Bar* bar1 = StaveBar(score, 0, 1);
    ASSERT_TRUE(bar1->tiedBack);
    // The minim rest starts on the fourth beat and is cut at the bar line like a note, so bar 1
    // opens with its second half. The hook is set by a third of the item's width; for a note 9
    // wide that is the 3 used in the split-note test.
    Item* rest = ItemAt(bar1->first);
    ASSERT_EQ(rest->Kind(), ItemKind::Rest);
    // Rest hooks are always above: the tie runs 28 above the staff.
    EXPECT_TRUE(device.HasLine(bar1->x, TOP - 28,
                               rest->x + static_cast<int>(rest->Width()) / 3 - 10, TOP - 28));
}

TEST_F(Drawing, TupletOverADownwardBeamKeepsItsBracketOffTheStaff) {
    ListNode* list = Stave({Note(3, 5), Note(3, 6), Note(3, 7), Note(5)});
    list = GroupRange(list, GROUP_TUPLED, 0, 2);
    Group* group = static_cast<Group*>(ItemAt(list));
    group->tupledLength = 16;
    group->tupledCount = 3;
    Score* score = OneStave(list);
    DrawScreen(score, &device, 0, 680, 300);
    // The notes lie above the middle line, so their stems point down and the bracket moves above
    // the staff. This is checked first because the hooks' direction below depends on it.
    ASSERT_TRUE(group->layout.stemsDown);
    const int lx = ItemAt(group->first)->x + 2;
    const int rx = ItemAt(group->last)->x + 9 - 2;
    // Both hooks hang toward the notes from above the staff.
    int hooks = 0;
    for (const RecordedLine& l : device.lines)
        if ((l.x1 == lx || l.x1 == rx) && l.x2 == l.x1 && l.y2 - l.y1 == 3) {
            // The limit comes to 80 - 22 + 1 = 59, one pixel of leeway for the bracket.
            EXPECT_LE(l.y1, TOP - 22 + 1) << l.x1;
            ++hooks;
        }
    // The height is checked only for hooks that are found, so without this count a drawing with no
    // bracket would pass.
    EXPECT_EQ(hooks, 2);
}

}  // namespace
