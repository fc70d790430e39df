// Scores on paper through the tool: a PDF that says its pages, size, title and stave
// names, whose first page at 300 dpi has the screen's notation at the same places with
// sharp glyph edges; an SVG with one path a notation symbol that draws as the PDF page;
// and documents that either take their name whole or leave nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "notation/screen_drawing.h"
#include "platform/testing.h"
#include "score_drawing/gdi_drawing.h"
#include "score_drawing/notation_bitmaps.h"
#include "score_drawing/page_layout.h"
#include "score_drawing/paint_score.h"
#include "tests/notation/notation_fixture.h"

using namespace vell::score_drawing;
using vell::testing::Picture;

namespace {

namespace fs = std::filesystem;

constexpr double kMarginMm = 15;
constexpr int kBars = 2;  // one system: the first page holds them all

bool Ink(DWORD pixel) {
    return GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel) < 3 * 128;
}

// Every ink pixel of `a` in the box has ink of `b` within `radius` of where `map` puts it.
int Unmatched(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1, int radius,
              double scale, double dx, double dy) {
    int misses = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (!Ink(a.At(x, y))) continue;
            const int cx = static_cast<int>(std::lround((x + 0.5) * scale + dx));
            const int cy = static_cast<int>(std::lround((y + 0.5) * scale + dy));
            bool found = false;
            for (int v = cy - radius; v <= cy + radius && !found; ++v)
                for (int u = cx - radius; u <= cx + radius && !found; ++u)
                    found = u >= 0 && v >= 0 && u < b.width && v < b.height && Ink(b.At(u, v));
            misses += !found;
        }
    return misses;
}

// Counts the pictures a drawing blits, drawing nothing.
class BlitCounter : public GdiDrawing {
public:
    BlitCounter() : GdiDrawing(MeasuringDevice().Dc()) {}
    void Blit(HANDLE, int, int, int, int, int, int) override { ++blits; }
    void Line(int, int, int, int, int) override {}
    void Polyline(int, const DrawPoint*, int) override {}
    void FillWhite(int, int, int, int) override {}
    void TextOut(int, int, int, const char*, int) override {}
    int blits = 0;
};

class PaperOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("vell-paper-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        score_ = (dir / "quartet.vlm").string();
        Score* score = Quartet(kBars);
        std::ofstream(score_, std::ios::binary) << NotationFileText(score);
        DestroyScore(score, true);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Four named staves of `bars` bars: crotchets, a beamed pair of quavers with
    // accidentals, a minim and a rest.
    static Score* Quartet(int bars) {
        const char* names[] = {"Violin", "Viola", "Cello", "Bass"};
        std::vector<ListNode*> lists;
        for (int s = 0; s < 4; ++s) {
            ListNode* list = Stave({new Clef(s), new Key(3), new TimeSignature(4, 4)});
            for (int b = 0; b < bars; ++b) {
                Append(list, Note(4, b % 7));
                ListNode* q = NewItemNode(Note(3, 2, 1));
                LIST_Nconc(list, q);
                Append(list, Note(3, 6, 2));
                MakeGroup(GROUP_BEAMED, q, q->next, false);
                Append(list, Note(5, (b + s) % 9 - 1));
                Append(list, new Rest(4, false));
            }
            lists.push_back(list);
        }
        Score* score = CreateScore(4, lists.data());
        for (int s = 0; s < 4; ++s) SetStaveName(score, s, names[s]);
        return score;
    }

    std::string Path(const char* name) const { return (dir / name).string(); }
    fs::path dir;
    std::string score_;
};

TEST_F(PaperOutputTest, APdfSaysItsPagesSizeTitleAndStaveNames) {
    ASSERT_EQ(RunTool("render " + score_ + " " + Path("a4.pdf")).status, 0);
    const ToolRun info = RunCommand("pdfinfo " + Path("a4.pdf"));
    ASSERT_EQ(info.status, 0) << info.output;
    EXPECT_NE(info.output.find("Pages:           1\n"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("(A4)"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Title:           quartet.vlm"), std::string::npos);
    const ToolRun text = RunCommand("pdftotext " + Path("a4.pdf") + " -");
    for (const char* word : {"quartet.vlm", "Violin", "Viola", "Cello", "Bass"})
        EXPECT_NE(text.output.find(word), std::string::npos) << word << "\n" << text.output;

    // Many bars: as many pages as the layout has, on the paper asked for.
    const std::string longScore = Path("long.vlm");
    Score* score = Quartet(120);
    std::ofstream(longScore, std::ios::binary) << NotationFileText(score);
    LoadNotationBitmaps();
    DEVMODE mode{};
    mode.dmFields = DM_PAPERSIZE;
    mode.dmPaperSize = DMPAPER_LETTER;
    const HDC dc = CreateDC(PDF_DRIVER, nullptr, nullptr, &mode);
    const std::size_t pages = LayOutPages(score, PaperSizeOf(dc), 0, -1).size();
    DeleteDC(dc);
    FreeNotationBitmaps();
    DestroyScore(score, true);
    ASSERT_GT(pages, 3u);
    ASSERT_EQ(RunTool("render " + longScore + " " + Path("letter.pdf") + " --paper letter").status,
              0);
    const ToolRun letter = RunCommand("pdfinfo " + Path("letter.pdf"));
    EXPECT_NE(letter.output.find("Pages:           " + std::to_string(pages) + "\n"),
              std::string::npos)
        << letter.output;
    EXPECT_NE(letter.output.find("(letter)"), std::string::npos) << letter.output;
    // the paper follows the locale when not given
    EXPECT_EQ(RunCommand("LC_ALL= LC_PAPER=en_CA.UTF-8 " + std::string(VELL_BIN_DIR) +
                         "/vellumtide render " + score_ + " " + Path("ca.pdf"))
                  .status,
              0);
    EXPECT_NE(RunCommand("pdfinfo " + Path("ca.pdf")).output.find("(letter)"), std::string::npos);
}

TEST_F(PaperOutputTest, PageOneAt300DpiHasTheScreensNotationAtTheSamePlacesWithSharpEdges) {
    ASSERT_EQ(RunTool("render " + score_ + " " + Path("out.pdf")).status, 0);
    ASSERT_EQ(RunTool("render " + score_ + " " + Path("screen.png") + " --width 1200 --height 700")
                  .status,
              0);
    ASSERT_EQ(RunCommand("pdftoppm -r 300 -f 1 -l 1 -png -singlefile " + Path("out.pdf") + " " +
                         Path("page"))
                  .status,
              0);
    const Picture screen = vell::testing::ReadPictureFile(Path("screen.png").c_str());
    const Picture page = vell::testing::ReadPictureFile(Path("page.png").c_str());
    ASSERT_GT(screen.width, 0);
    ASSERT_GT(page.width, 0);

    // The first system starts at the margins, below the title band, a screen pixel to
    // 300/96 of the page's.
    const double scale = 300.0 / 96;
    const double dx = kMarginMm / 25.4 * 300, dy = dx + TITLE_BAND * scale;
    // The bars, staff lines, stems and heads (the names and the title lie outside).
    int barsStart = 0;
    for (int x = 0; x < screen.width && !barsStart; ++x)
        if (Ink(screen.At(x, 80)) && Ink(screen.At(x, 116))) barsStart = x + 1;
    ASSERT_GT(barsStart, 0);
    int lastInk = 0;
    for (int x = 0; x < screen.width; ++x)
        if (Ink(screen.At(x, 80))) lastInk = x;
    for (int stave = 0; stave < 4; ++stave) {
        const int top = StaffTop(stave) - 24, bottom = StaffTop(stave) + 60;
        SCOPED_TRACE("stave " + std::to_string(stave));
        EXPECT_EQ(Unmatched(screen, page, barsStart, top, lastInk + 1, bottom, 4, scale, dx, dy),
                  0);
        // and back: paper's ink lies on the screen's, within two screen pixels, but for
        // the hairlines of glyphs too fine for a screen pixel
        const int x0 = static_cast<int>(barsStart * scale + dx);
        const int x1 = static_cast<int>((lastInk + 1) * scale + dx);
        const int y0 = static_cast<int>(top * scale + dy),
                  y1 = static_cast<int>(bottom * scale + dy);
        int paperInk = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) paperInk += Ink(page.At(x, y));
        EXPECT_GT(paperInk, 20000);
        EXPECT_LE(Unmatched(page, screen, x0, y0, x1, y1, 2, 1 / scale, -dx / scale, -dy / scale),
                  paperInk / 100);
    }

    // Sharp: glyph edges are one device pixel of grey, never blocks of an enlarged screen
    // pixel's size.
    auto grey = [&](int x, int y) {
        const int v = GetRValue(page.At(x, y));
        return v > 40 && v < 215;
    };
    int greyBlocks = 0;
    for (int y = 0; y + 3 <= page.height; y += 1)
        for (int x = 0; x + 3 <= page.width; x += 1) {
            if (!grey(x, y)) continue;
            bool block = true;
            for (int v = y; v < y + 3 && block; ++v)
                for (int u = x; u < x + 3 && block; ++u) block = grey(u, v);
            greyBlocks += block;
        }
    EXPECT_EQ(greyBlocks, 0);
}

TEST_F(PaperOutputTest, AnSvgHasOnePathANotationSymbolAndDrawsAsThePdfPage) {
    ASSERT_EQ(RunTool("render " + score_ + " " + Path("out.svg")).status, 0);
    ASSERT_EQ(RunTool("render " + score_ + " " + Path("out.pdf")).status, 0);
    EXPECT_EQ(RunCommand("xmllint --noout " + Path("out.svg")).status, 0);

    std::ifstream in(Path("out.svg"));
    const std::string svg((std::istreambuf_iterator<char>(in)), {});
    std::ptrdiff_t paths = 0;
    for (std::size_t at = svg.find("<path "); at != std::string::npos;
         at = svg.find("<path ", at + 1))
        ++paths;
    // the symbols the screen blits, drawing the same bars from the start
    Score* score = Quartet(kBars);
    LoadNotationBitmaps();
    BlitCounter counter;
    {
        DeviceInstallation installed(&counter);
        DrawScreen(score, &counter, -1, 100000, 1000);
    }
    FreeNotationBitmaps();
    DestroyScore(score, true);
    EXPECT_GT(counter.blits, 60);
    EXPECT_EQ(paths, counter.blits);

    // Qt's SVG renderer and poppler, both at 96 dpi: the same ink, a pixel or two apart
    ASSERT_EQ(RunCommand("pdftoppm -r 96 -f 1 -l 1 -png -singlefile " + Path("out.pdf") + " " +
                         Path("page"))
                  .status,
              0);
    const Picture page = vell::testing::ReadPictureFile(Path("page.png").c_str());
    const Picture drawn =
        vell::testing::RenderSvgPicture(Path("out.svg").c_str(), page.width, page.height);
    ASSERT_EQ(drawn.width, page.width);
    int ink = 0;
    for (DWORD p : drawn.pixels) ink += Ink(p);
    EXPECT_GT(ink, 5000);
    EXPECT_LE(Unmatched(drawn, page, 0, 0, page.width, page.height, 2, 1, 0, 0), ink / 200);
    EXPECT_LE(Unmatched(page, drawn, 0, 0, page.width, page.height, 2, 1, 0, 0), ink / 200);
}

TEST_F(PaperOutputTest, RefusalsAndFailuresLeaveNoFileBehind) {
    struct Case {
        std::string words;
        int status;
    };
    const std::string out = Path("out.pdf");
    const Case cases[] = {
        {score_ + " " + Path("out.jpg"), 2},
        {score_ + " " + out + " --paper a5", 2},
        {score_ + " " + out + " --width 300", 2},
        {score_ + " " + out + " --first-bar 4 --last-bar 2", 2},
        {score_ + " " + Path("out.png") + " --last-bar 2", 2},
        {score_ + " " + out + " --last-bar 99", 1},
        {score_ + " " + Path("no/such/dir.pdf"), 1},
        {score_ + " " + Path("no/such/dir.svg"), 1},
    };
    for (const Case& c : cases) EXPECT_EQ(RunTool("render " + c.words).status, c.status) << c.words;
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().extension(), ".vlm") << entry.path();

    // A document abandoned, or never given a page, leaves nothing; a finished one takes
    // its name; an SVG takes one page.
    for (const char* driver : {PDF_DRIVER, SVG_DRIVER}) {
        const HDC dc = CreateDC(driver, nullptr, nullptr, nullptr);
        ASSERT_NE(dc, 0u);
        const std::string name = Path("doc");
        DOCINFO info{sizeof(DOCINFO), "doc", name.c_str()};
        ASSERT_GT(StartDoc(dc, &info), 0);
        ASSERT_GT(StartPage(dc), 0);
        EXPECT_EQ(StartDoc(dc, &info), SP_ERROR);
        EXPECT_EQ(AbortDoc(dc), 1);
        EXPECT_GT(StartDoc(dc, &info), 0);
        EXPECT_EQ(EndDoc(dc), SP_ERROR);
        EXPECT_FALSE(fs::exists(name));
        ASSERT_GT(StartDoc(dc, &info), 0);
        ASSERT_GT(StartPage(dc), 0);
        MoveTo(dc, 10, 10);
        LineTo(dc, 100, 10);
        EXPECT_GT(EndPage(dc), 0);
        EXPECT_EQ(StartPage(dc) > 0, driver == PDF_DRIVER);
        if (driver == PDF_DRIVER) EndPage(dc);
        EXPECT_GT(EndDoc(dc), 0);
        EXPECT_TRUE(fs::exists(name));
        fs::remove(name);
        const std::string missing = Path("no/such/doc");
        DOCINFO nowhere{sizeof(DOCINFO), "doc", missing.c_str()};
        EXPECT_EQ(StartDoc(dc, &nowhere), SP_ERROR);
        DOCINFO none{sizeof(DOCINFO), "doc", nullptr};
        EXPECT_EQ(StartDoc(dc, &none), SP_ERROR);
        DeleteDC(dc);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
