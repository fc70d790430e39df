// Geometry of drawn notation that no golden picture is needed for: the pictures of
// neighbouring items keep apart, and tuplet brackets run with their beams and clear of
// their notes. Drawn with the program's pictures and fonts; the ink of every picture is
// found in the real bitmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "notation/file.h"
#include "notation/screen_drawing.h"
#include "platform/testing.h"
#include "score_drawing/notation_bitmaps.h"
#include "score_drawing/paint_score.h"
#include "tests/notation/drawing_recorder.h"
#include "tests/notation/drawing_scenes.h"

using namespace vell::notation;
using namespace vell::score_drawing;

namespace {

constexpr std::int16_t kUndrawn = INT16_MIN;

// Inclusive pixel bounds.
struct Box {
    int left, top, right, bottom;
};

// Boxes that overlap or touch, so no white pixel lies between them.
bool Touch(const Box& a, const Box& b) {
    return a.left <= b.right + 1 && b.left <= a.right + 1 && a.top <= b.bottom + 1 &&
           b.top <= a.bottom + 1;
}

std::string Describe(const Box& b) {
    return "(" + std::to_string(b.left) + ".." + std::to_string(b.right) + ", " +
           std::to_string(b.top) + ".." + std::to_string(b.bottom) + ")";
}

const char* KindName(Item* item) {
    switch (item->Kind()) {
        case ItemKind::Chord:
            return "chord";
        case ItemKind::Rest:
            return "rest";
        case ItemKind::Clef:
            return "clef";
        case ItemKind::Key:
            return "key";
        case ItemKind::Metronome:
            return "metronome";
        default:
            return "item";
    }
}

// The inked part of a bitmap's source rectangle, or false when it is all white.
bool InkOf(HANDLE bitmap, int sourceX, int sourceY, int width, int height, Box* ink) {
    static std::map<HANDLE, vell::testing::Picture> pictures;
    auto found = pictures.find(bitmap);
    if (found == pictures.end())
        found = pictures.emplace(bitmap, vell::testing::ReadBitmapPicture(bitmap)).first;
    const vell::testing::Picture& p = found->second;
    Box box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int y = sourceY; y < std::min(sourceY + height, p.height); ++y)
        for (int x = sourceX; x < std::min(sourceX + width, p.width); ++x) {
            if ((p.At(x, y) & 0xFFFFFF) == 0xFFFFFF) continue;
            box = Box{std::min(box.left, x - sourceX), std::min(box.top, y - sourceY),
                      std::max(box.right, x - sourceX), std::max(box.bottom, y - sourceY)};
        }
    *ink = box;
    return box.left <= box.right;
}

// Records a screen of a score and which item drew each picture. Every item's x starts at a
// value no drawing gives; an item sets its x before it draws, and items are drawn in list
// order, so the item whose x was set last when a primitive comes is the one drawing.
class ItemPictures : public DrawingRecorder {
public:
    struct Drawn {
        Item* item;
        std::vector<Box> ink;  // on the screen
    };

    void DrawScreenOf(Score* score, int firstBar, int width, int height) {
        DrawScreen(score, this, firstBar, width, height);  // formats: splits make new items
        leaves_.clear();
        for (int s = 0; s < score->staveCount; ++s)
            for (ListNode* n = score->staves[s]; n; n = n->next)
                if (ItemAt(n)->Kind() != ItemKind::Group) leaves_.push_back(Leaf{ItemAt(n), s});
        for (Leaf& leaf : leaves_) leaf.item->x = kUndrawn;
        current_ = -1;
        Clear();
        DrawScreen(score, this, firstBar, width, height);
    }

    // The drawn items of stave s that drew pictures, in list order.
    std::vector<Drawn> Stave(int s) const {
        std::vector<Drawn> out;
        for (const Leaf& leaf : leaves_)
            if (leaf.stave == s && !leaf.ink.empty()) out.push_back({leaf.item, leaf.ink});
        return out;
    }
    const std::vector<Box>& InkOf(Item* item) const {
        static const std::vector<Box> none;
        for (const Leaf& leaf : leaves_)
            if (leaf.item == item) return leaf.ink;
        return none;
    }

    void Line(int mode, int x1, int y1, int x2, int y2) override {
        Attribute();
        DrawingRecorder::Line(mode, x1, y1, x2, y2);
    }
    void Polyline(int mode, const DrawPoint* points, int count) override {
        Attribute();
        DrawingRecorder::Polyline(mode, points, count);
    }
    void Blit(HANDLE bitmap, int sourceX, int sourceY, int width, int height, int x,
              int y) override {
        Attribute();
        DrawingRecorder::Blit(bitmap, sourceX, sourceY, width, height, x, y);
        Box ink;
        if (current_ < 0 || !::InkOf(bitmap, sourceX, sourceY, width, height, &ink)) return;
        leaves_[static_cast<std::size_t>(current_)].ink.push_back(
            Box{x + ink.left, y + ink.top, x + ink.right, y + ink.bottom});
    }
    void TextOut(int style, int x, int y, const char* text, int length) override {
        Attribute();
        DrawingRecorder::TextOut(style, x, y, text, length);
    }
    // Metrics are the real device's, bitmap handles the real pictures.
    int TextAscent(int style) override { return MeasuringDevice().TextAscent(style); }
    int TextExtent(int style, const char* text, int length) override {
        return MeasuringDevice().TextExtent(style, text, length);
    }
    int BitmapWidth(HANDLE bitmap) override { return MeasuringDevice().BitmapWidth(bitmap); }

private:
    struct Leaf {
        Item* item;
        int stave;
        std::vector<Box> ink = {};
        bool started = false;
    };

    void Attribute() {
        for (std::size_t i = 0; i < leaves_.size(); ++i)
            if (leaves_[i].item->x != kUndrawn && !leaves_[i].started) {
                leaves_[i].started = true;
                current_ = static_cast<int>(i);
            }
    }

    std::vector<Leaf> leaves_;
    int current_ = -1;
};

// Every pair of neighbouring items on a stave whose pictures touch, one line each.
std::string TouchingNeighbours(const ItemPictures& drawn, int staveCount) {
    std::string out;
    for (int s = 0; s < staveCount; ++s) {
        const auto items = drawn.Stave(s);
        for (std::size_t i = 1; i < items.size(); ++i)
            for (const Box& a : items[i - 1].ink)
                for (const Box& b : items[i].ink)
                    if (Touch(a, b))
                        out += "stave " + std::to_string(s) + ": " + KindName(items[i - 1].item) +
                               " at " + std::to_string(items[i - 1].item->x) + " " + Describe(a) +
                               " touches " + KindName(items[i].item) + " at " +
                               std::to_string(items[i].item->x) + " " + Describe(b) + "\n";
    }
    return out;
}

Score* ReadExample(const char* name) {
    const std::string path = std::string(VELL_TEST_DATA) + "/../../examples/" + name;
    std::FILE* file = std::fopen(path.c_str(), "r");
    return file ? ReadScore(file) : nullptr;
}

Score* OneStaveScore(ListNode* list, const char* name = nullptr) {
    Score* score = CreateScore(1, &list);
    if (name) SetStaveName(score, 0, name);
    return score;
}

// A rest of type t as the only note that short in its bar: it gets the least room.
ListNode* LoneRest(int type) {
    return Stave({Note(4), new Rest(type, false), Note(4, 8), Note(4, 3, ACCIDENTAL_SHARP)});
}

// Rests of type t between notes of the same type, some with accidentals, one dotted. Notes
// shorter than a quaver are beamed, as they are written: an unbeamed one's flag reaches
// past its room into the next. A dotted hemidemisemiquaver lasts no longer than a plain
// one, so its dot has no room of its own: that rest is left plain.
ListNode* RestsAmongNotes(int type) {
    ListNode* list = Stave({Note(type, 2), new Rest(type, false), Note(type, 3, ACCIDENTAL_SHARP),
                            new Rest(type, false), Note(type, 8), Note(type, 4, ACCIDENTAL_FLAT),
                            new Rest(type, type > 0), Note(type, 6),
                            Note(type, 1, ACCIDENTAL_NATURAL), new Rest(type, false)});
    if (type >= 3) return list;
    list = GroupRange(list, GROUP_BEAMED, 0, 2);
    list = GroupRange(list, GROUP_BEAMED, 5, 6);
    return GroupRange(list, GROUP_BEAMED, 9, 10);
}

struct Scene {
    std::string name;
    std::function<Score*()> build;
};

std::vector<Scene> Scenes() {
    std::vector<Scene> scenes = {
        {"beamed tuplet slur", [] { return OneStaveScore(BeamedTupletSlurStave(), "Flute"); }},
        {"chords marks rests", [] { return OneStaveScore(ChordsMarksRestsStave(), "Flute"); }},
        {"two staves with repeats", TwoStavesWithRepeats},
        {"chorale.vlm", [] { return ReadExample("chorale.vlm"); }},
        {"chorale-from-midi.vlm", [] { return ReadExample("chorale-from-midi.vlm"); }},
        {"quavers-and-tuplets.vlm", [] { return ReadExample("quavers-and-tuplets.vlm"); }},
        {"semiquavers with accidentals",
         [] {
             ListNode* list = Stave({Note(2, 2), Note(2, 3, ACCIDENTAL_SHARP), Note(2, 4),
                                     Note(2, 3, ACCIDENTAL_FLAT), Note(3, 2, 0, true),
                                     Note(2, 5, ACCIDENTAL_NATURAL), Note(4, 6),
                                     Note(4, 5, ACCIDENTAL_FLAT | ACCIDENTAL_NATURAL)});
             list = GroupRange(list, GROUP_BEAMED, 0, 3);
             return OneStaveScore(GroupRange(list, GROUP_BEAMED, 5, 6));
         }},
    };
    for (int type = 0; type < 7; ++type) {
        scenes.push_back({"lone rest of type " + std::to_string(type),
                          [type] { return OneStaveScore(LoneRest(type)); }});
        scenes.push_back({"rests among notes of type " + std::to_string(type),
                          [type] { return OneStaveScore(RestsAmongNotes(type)); }});
    }
    return scenes;
}

class GlyphClearance : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadNotationBitmaps(); }
    static void TearDownTestSuite() { FreeNotationBitmaps(); }
    void SetUp() override { SetCurrentDrawing(&MeasuringDevice()); }
    void TearDown() override {
        SetCurrentDrawing(nullptr);
        for (Score* s : scores) DestroyScore(s, true);
    }
    Score* Keep(Score* score) {
        if (score) scores.push_back(score);
        return score;
    }
    std::vector<Score*> scores;
};

TEST_F(GlyphClearance, NeighbouringItemsKeepAWhitePixelBetweenTheirPictures) {
    for (const Scene& scene : Scenes()) {
        Score* score = Keep(scene.build());
        ASSERT_NE(score, nullptr) << scene.name;
        ItemPictures drawn;
        drawn.DrawScreenOf(score, -1, 20000, 200 + STAVE_SPACING * score->staveCount);
        EXPECT_EQ(TouchingNeighbours(drawn, score->staveCount), "") << scene.name;
    }
}

// A tuplet bracket as drawn: its ends (the hooks' roots) and the way its hooks point.
struct Bracket {
    int lx, ly, rx, ry, hook;
};

bool IsHook(const RecordedLine& l, int x) {
    return l.mode == LINE_PLAIN && l.x1 == x && l.x2 == x && std::abs(l.y2 - l.y1) == 3;
}

// The bracket of a drawn tuplet, found by its hooks at the ends the drawing gives them.
bool FindBracket(const DrawingRecorder& drawn, Group* group, Bracket* out) {
    Item* first = ItemAt(group->first);
    Item* last = ItemAt(group->last);
    const int lx = first->x + 2;
    const int rx = last->x + static_cast<int>(last->Width()) - 2;
    const RecordedLine* left = nullptr;
    const RecordedLine* right = nullptr;
    for (const RecordedLine& l : drawn.lines) {
        if (!left && IsHook(l, lx)) left = &l;
        if (IsHook(l, rx)) right = &l;
    }
    if (!left || !right) return false;
    *out = Bracket{lx, left->y1, rx, right->y1, left->y2 - left->y1};
    return true;
}

// The first beam of a drawn group: the thick line from its first stem to its last.
bool FindBeam(const DrawingRecorder& drawn, Group* group, RecordedLine* out) {
    Item* first = ItemAt(group->first);
    Item* last = ItemAt(group->last);
    for (const RecordedLine& l : drawn.lines)
        if (l.mode == LINE_THICK && l.x1 >= first->x && l.x1 <= first->x + 20 && l.x2 >= last->x &&
            l.x2 <= last->x + 20) {
            *out = l;
            return true;
        }
    return false;
}

double HeightOn(const RecordedLine& l, int x) {
    return l.y1 + double(l.y2 - l.y1) * (x - l.x1) / (l.x2 - l.x1);
}

// What of the bracket comes within a pixel of a member's pictures, one line each.
std::string BracketTouches(const ItemPictures& drawn, Group* group, const Bracket& b) {
    std::string out;
    auto yAt = [&](int x) {
        return b.ly +
               static_cast<int>(std::lround(double(b.ry - b.ly) * (x - b.lx) / (b.rx - b.lx)));
    };
    group->ForEachMember([&](Item* m) {
        for (const Box& ink : drawn.InkOf(m)) {
            const Box near{ink.left - 1, ink.top - 1, ink.right + 1, ink.bottom + 1};
            bool touches = false;
            for (int x = std::max(near.left, b.lx); x <= std::min(near.right, b.rx); ++x)
                touches = touches || (yAt(x) + 1 >= near.top && yAt(x) <= near.bottom);
            for (const auto& [x, y] : {std::pair{b.lx, b.ly}, std::pair{b.rx, b.ry}})
                touches = touches || (x >= near.left && x <= near.right &&
                                      std::max(y, y + b.hook) >= near.top &&
                                      std::min(y, y + b.hook) <= near.bottom);
            if (touches)
                out += "the bracket from (" + std::to_string(b.lx) + ", " + std::to_string(b.ly) +
                       ") to (" + std::to_string(b.rx) + ", " + std::to_string(b.ry) +
                       ") touches the member at " + std::to_string(m->x) + " " + Describe(ink) +
                       "\n";
        }
    });
    return out;
}

std::vector<Group*> Tuplets(Score* score) {
    std::vector<Group*> out;
    for (int s = 0; s < score->staveCount; ++s)
        for (ListNode* n = score->staves[s]; n; n = n->next)
            if (ItemAt(n)->Kind() == ItemKind::Group &&
                static_cast<Group*>(ItemAt(n))->type == GROUP_TUPLED)
                out.push_back(static_cast<Group*>(ItemAt(n)));
    return out;
}

// A triplet of quavers at three staff positions, then a crotchet and a minim.
Score* Triplet(int a, int b, int c) {
    ListNode* list = Stave({Note(3, a), Note(3, b), Note(3, c), Note(4), Note(5)});
    list = GroupRange(list, GROUP_TUPLED, 0, 2);
    Group* group = static_cast<Group*>(ItemAt(list));
    group->tupledLength = 16;
    group->tupledCount = 3;
    return OneStaveScore(list);
}

TEST_F(GlyphClearance, TupletBracketsRunParallelToTheirBeamsAndClearOfTheirNotes) {
    std::vector<Scene> scenes = {
        {"quavers-and-tuplets.vlm", [] { return ReadExample("quavers-and-tuplets.vlm"); }},
        {"beamed tuplet slur", [] { return OneStaveScore(BeamedTupletSlurStave(), "Flute"); }},
    };
    const int contours[][3] = {{6, 5, 4}, {4, 5, 6}, {3, 5, 7},  {7, 5, 3},  {0, 1, 2}, {2, 1, 0},
                               {8, 8, 8}, {9, 6, 3}, {3, 6, 10}, {-2, 2, 6}, {1, 4, 1}};
    for (const auto& c : contours)
        scenes.push_back({"triplet " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " +
                              std::to_string(c[2]),
                          [c] { return Triplet(c[0], c[1], c[2]); }});
    for (const Scene& scene : scenes) {
        Score* score = Keep(scene.build());
        ASSERT_NE(score, nullptr) << scene.name;
        ItemPictures drawn;
        drawn.DrawScreenOf(score, -1, 20000, 300);
        const auto tuplets = Tuplets(score);
        ASSERT_FALSE(tuplets.empty()) << scene.name;
        for (Group* group : tuplets) {
            const std::string where = scene.name + ", tuplet at " + std::to_string(group->x);
            Bracket bracket;
            RecordedLine beam;
            ASSERT_TRUE(FindBracket(drawn, group, &bracket)) << where;
            ASSERT_TRUE(FindBeam(drawn, group, &beam)) << where;
            // Level with the beam: the ends differ in height as the beam does under them.
            const double beamRise = HeightOn(beam, bracket.rx) - HeightOn(beam, bracket.lx);
            EXPECT_LE(std::fabs((bracket.ry - bracket.ly) - beamRise), 1.0)
                << where << ": ends " << bracket.ly << " and " << bracket.ry << ", beam from "
                << beam.y1 << " to " << beam.y2;
            EXPECT_EQ(BracketTouches(drawn, group, bracket), "") << where;
        }
    }
}

// The first triplet of the example's second bar: its beam falls 3 pixels from the
// bracket's left end to its right, and the bracket above the notes would crowd the staff
// at both ends (59 and 62, below 58), so both move up by 16.
TEST_F(GlyphClearance, BothEndsOfACrowdingBracketMoveOutTogether) {
    Score* score = Keep(ReadExample("quavers-and-tuplets.vlm"));
    ASSERT_NE(score, nullptr);
    ItemPictures drawn;
    drawn.DrawScreenOf(score, -1, 1200, 300);
    Group* group = Tuplets(score).at(0);
    ASSERT_TRUE(group->layout.stemsDown);
    Bracket bracket;
    ASSERT_TRUE(FindBracket(drawn, group, &bracket));
    EXPECT_EQ(bracket.lx, 268);
    EXPECT_EQ(bracket.rx, 297);
    EXPECT_EQ(bracket.ly, 43);
    EXPECT_EQ(bracket.ry, 46);
    EXPECT_EQ(bracket.hook, 3);
}

}  // namespace
