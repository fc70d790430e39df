// The notation drawn through the platform's GDI with the real pictures and fonts, read
// back as pixels.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "notation/screen_drawing.h"
#include "platform/testing.h"
#include "score_drawing/gdi_drawing.h"
#include "score_drawing/notation_bitmaps.h"
#include "tests/notation/drawing_scenes.h"

using namespace vell::notation;
using namespace vell::score_drawing;

namespace {

constexpr DWORD WHITE = 0xFFFFFF;
constexpr int TOP = 80;

// A white memory bitmap with a drawing device over it.
class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height) {
        screen_ = GetDC(0);
        dc_ = CreateCompatibleDC(screen_);
        bitmap_ = CreateCompatibleBitmap(screen_, width, height);
        previous_ = SelectObject(dc_, bitmap_);
        device_ = std::make_unique<GdiDrawing>(dc_);
        device_->FillWhite(0, 0, width, height);
        SetCurrentDrawing(device_.get());
    }
    ~Canvas() {
        SetCurrentDrawing(nullptr);
        device_.reset();
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
        ReleaseDC(0, screen_);
    }
    DrawingPrimitives* Device() { return device_.get(); }
    HBITMAP Bitmap() const { return bitmap_; }
    vell::testing::Picture Read() {
        SelectObject(dc_, previous_);
        vell::testing::Picture picture = vell::testing::ReadBitmapPicture(bitmap_);
        SelectObject(dc_, bitmap_);
        return picture;
    }

private:
    int width_, height_;
    HDC screen_ = 0, dc_ = 0;
    HBITMAP bitmap_ = 0;
    HGDIOBJ previous_ = 0;
    std::unique_ptr<GdiDrawing> device_;
};

bool Ink(const vell::testing::Picture& p, int x, int y) {
    return (p.At(x, y) & 0xFFFFFF) != WHITE;
}

int InkIn(const vell::testing::Picture& p, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) n += Ink(p, x, y);
    return n;
}

class DrawPixels : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadNotationBitmaps(); }
    static void TearDownTestSuite() { FreeNotationBitmaps(); }
    void TearDown() override {
        for (Score* s : scores) DestroyScore(s, true);
    }
    Score* OneStave(ListNode* list) {
        Score* score = CreateScore(1, &list);
        scores.push_back(score);
        return score;
    }
    std::vector<Score*> scores;
};

TEST_F(DrawPixels, FourCrotchetsMakeABarOf105Pixels) {
    Canvas canvas(300, 200);
    Score* score = OneStave(Stave({Note(4), Note(4), Note(4), Note(4)}));
    DrawScreen(score, canvas.Device(), 0, 300, 200);
    EXPECT_EQ(BarData(score->bars)->widths[0], 105);
    const auto picture = canvas.Read();
    // The end line at 104 fills the space between two staff lines; beyond it nothing.
    for (int y = TOP + 1; y < TOP + 9; ++y) {
        EXPECT_TRUE(Ink(picture, 104, y)) << y;
        EXPECT_FALSE(Ink(picture, 105, y)) << y;
    }
    // Lines stop a pixel short of their end point, as the platform's do.
    for (int line = 0; line < 5; ++line) {
        EXPECT_TRUE(Ink(picture, 0, TOP + 9 * line));
        EXPECT_TRUE(Ink(picture, 103, TOP + 9 * line));
        EXPECT_FALSE(Ink(picture, 106, TOP + 9 * line));
    }
    // Four heads on the middle line: ink around each chord's x.
    for (ListNode* n = score->staves[0]; n; n = n->next) {
        const int x = ItemAt(n)->x;
        EXPECT_GT(InkIn(picture, x, TOP + 14, x + 8, TOP + 21), 30) << x;
    }
}

TEST_F(DrawPixels, SecondsStandBesideEachOther) {
    Canvas canvas(200, 200);
    Chord down(new Voice[2]{{7, 0, 0}, {8, 0, 0}}, 2, 0, 4, false);
    EXPECT_EQ(down.Draw(canvas.Device(), 100, TOP, 0, 30, nullptr), 15);
    auto picture = canvas.Read();
    // Position 8 at the shifted head x 106 (its top at 76); position 7 at 99 (top at 81).
    EXPECT_GT(InkIn(picture, 106, 76, 114, 83), 25);
    EXPECT_GT(InkIn(picture, 99, 84, 104, 88), 10);
    EXPECT_EQ(InkIn(picture, 90, 60, 98, 100), 0);
    EXPECT_EQ(InkIn(picture, 115, 60, 130, 100), 0);
    // The stem hangs at the head x.
    for (int y = 90; y < 105; ++y) EXPECT_TRUE(Ink(picture, 106, y)) << y;
}

TEST_F(DrawPixels, LedgerLinesReachPastTheHeadOnBothSides) {
    Canvas canvas(220, 260);
    Chord low(new Voice[1]{{-4, 0, 0}}, 1, 0, 6, false);
    Chord high(new Voice[1]{{12, 0, 0}}, 1, 0, 6, false);
    Chord tight(new Voice[1]{{-2, 0, 0}}, 1, 0, 2, false);
    const int t = TOP + 60;
    low.Draw(canvas.Device(), 50, t, 0, 30, nullptr);
    high.Draw(canvas.Device(), 120, t, 0, 30, nullptr);
    tight.Draw(canvas.Device(), 170, t, 0, 12, nullptr);
    const auto picture = canvas.Read();
    // Two pixels either side of a head nine wide.
    for (int y : {t + 45, t + 54}) {
        EXPECT_TRUE(Ink(picture, 48, y) && Ink(picture, 60, y)) << y;
        EXPECT_FALSE(Ink(picture, 47, y) || Ink(picture, 61, y)) << y;
    }
    EXPECT_FALSE(Ink(picture, 50, t + 63));
    for (int y : {t - 9, t - 18}) {
        EXPECT_TRUE(Ink(picture, 118, y) && Ink(picture, 130, y)) << y;
        EXPECT_FALSE(Ink(picture, 117, y) || Ink(picture, 131, y)) << y;
    }
    EXPECT_FALSE(Ink(picture, 120, t - 27));
    // Twelve pixels of room: the line stops at the head's right edge, three columns short
    // of the next slot, which the next line may enter by two.
    EXPECT_TRUE(Ink(picture, 168, t + 45) && Ink(picture, 178, t + 45));
    EXPECT_FALSE(Ink(picture, 167, t + 45) || Ink(picture, 179, t + 45));
}

TEST_F(DrawPixels, QuaversShareAThreePixelBeam) {
    Canvas canvas(300, 200);
    // Wide chords vote for stems up, and the beam clears the staff.
    auto wide = [] { return NewChord(3, false, {{-2, 0, 0}, {5, 0, 0}}); };
    ListNode* list = Stave({wide(), wide(), wide(), wide(), Note(5)});
    list = GroupRange(list, GROUP_BEAMED, 0, 3);
    Score* score = OneStave(list);
    DrawScreen(score, canvas.Device(), 0, 300, 200);
    Group* group = static_cast<Group*>(ItemAt(score->staves[0]));
    ASSERT_DOUBLE_EQ(group->layout.slope, 0.0);
    const int beamY = TOP + group->layout.intercept;
    const auto picture = canvas.Read();
    const int firstStem = ItemAt(group->first)->x + 7;
    const int lastStem = ItemAt(group->last)->x + 7;
    // Between the stems, three rows of beam and white above it (above the staff here).
    ASSERT_LT(beamY - 2, TOP);
    for (int x = firstStem + 1; x < lastStem; x += 3) {
        EXPECT_TRUE(Ink(picture, x, beamY - 1) && Ink(picture, x, beamY) &&
                    Ink(picture, x, beamY + 1))
            << x;
        EXPECT_FALSE(Ink(picture, x, beamY - 2)) << x;
    }
    EXPECT_FALSE(Ink(picture, lastStem + 3, beamY));
}

// Golden pictures: drawn again and compared pixel by pixel with a small tolerance, since
// font rendering may differ a little between machines. VELL_UPDATE_GOLDEN=1 rewrites them.
std::string GoldenPath(const char* name) {
    return std::string(VELL_TEST_DATA) + "/drawing/" + name + ".png";
}

vell::testing::Picture ReadPng(const std::string& path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    static std::vector<std::vector<char>> kept;  // registered resources must stay alive
    kept.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    *ok = !kept.back().empty();
    if (!*ok) return {};
    static int serial = 0;
    static std::vector<std::string> names;
    names.push_back("golden" + std::to_string(serial++));
    ResourceEntry entry{ResourceKind::Bitmap, names.back().c_str(), kept.back().data(),
                        kept.back().size()};
    RegisterResources(&entry, 1);
    const HBITMAP bitmap = LoadBitmap(GetModuleHandle(nullptr), names.back().c_str());
    *ok = bitmap != 0;
    vell::testing::Picture picture = vell::testing::ReadBitmapPicture(bitmap);
    DeleteObject(bitmap);
    return picture;
}

void CompareWithGolden(Canvas& canvas, const char* name) {
    const auto drawn = canvas.Read();
    const std::string path = GoldenPath(name);
    if (std::getenv("VELL_UPDATE_GOLDEN")) {
        ASSERT_TRUE(SaveBitmapFile(canvas.Bitmap(), path.c_str()));
        return;
    }
    bool ok = false;
    const auto golden = ReadPng(path, &ok);
    ASSERT_TRUE(ok) << path;
    ASSERT_EQ(golden.width, drawn.width);
    ASSERT_EQ(golden.height, drawn.height);
    int differing = 0, ink = 0;
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x) {
            ink += Ink(golden, x, y);
            differing += Ink(golden, x, y) != Ink(drawn, x, y);
        }
    ASSERT_GT(ink, 500) << name << ": the golden picture is nearly blank";
    EXPECT_LE(differing, ink / 50)
        << name << ": " << differing << " of " << ink << " ink pixels differ";
}

TEST_F(DrawPixels, ScoresMatchTheirGoldenPictures) {
    struct Golden {
        const char* name;
        std::function<ListNode*()> build;
    };
    const Golden goldens[] = {
        {"beamed_tuplet_slur", BeamedTupletSlurStave},
        {"chords_marks_rests", ChordsMarksRestsStave},
    };
    for (const Golden& g : goldens) {
        Canvas canvas(680, 200);
        Score* score = OneStave(g.build());
        SetStaveName(score, 0, "Flute");
        DrawScreen(score, canvas.Device(), -1, 680, 200);
        CompareWithGolden(canvas, g.name);
    }
}

TEST_F(DrawPixels, TwoStavesWithRepeatsTempoAndTextsMatchTheirGoldenPicture) {
    Score* score = TwoStavesWithRepeats();
    scores.push_back(score);
    Canvas canvas(680, 360);
    DrawScreen(score, canvas.Device(), -1, 680, 360);
    CompareWithGolden(canvas, "two_staves_repeats");

    // Scrolled by a bar: names in the smaller font at the left, bars from x = 0.
    Canvas scrolled(680, 360);
    DrawScreen(score, scrolled.Device(), 1, 680, 360);
    CompareWithGolden(scrolled, "two_staves_scrolled");
}

}  // namespace
