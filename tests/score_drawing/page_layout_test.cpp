// Scores laid out in pages: systems per page and bars per system for scores of few and
// many staves, of narrow and wide bars; no bar lost or laid out twice.
#include "score_drawing/page_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "score_drawing/notation_bitmaps.h"
#include "tests/notation/notation_fixture.h"

using namespace vell::score_drawing;

namespace {

enum class Bars { Narrow, Wide };

// `staves` staves of `bars` bars of 4/4: a semibreve a bar (narrow), or 64
// hemidemisemiquavers (wider than a page).
Score* BuildScore(int staves, int bars, Bars kind) {
    std::vector<ListNode*> lists;
    for (int s = 0; s < staves; ++s) {
        ListNode* list = Stave({new Clef(s % 4), new Key(2), new TimeSignature(4, 4)});
        for (int b = 0; b < bars; ++b) {
            if (kind == Bars::Narrow)
                Append(list, Note(6, 4));
            else
                for (int n = 0; n < 64; ++n) Append(list, Note(0, n % 8));
        }
        lists.push_back(list);
    }
    Score* score = CreateScore(staves, lists.data());
    for (int s = 0; s < staves; ++s)
        SetStaveName(score, s, ("Staff " + std::to_string(s + 1)).c_str());
    return score;
}

PaperSize A4() {
    DEVMODE mode{};
    mode.dmFields = DM_PAPERSIZE;
    mode.dmPaperSize = DMPAPER_A4;
    const HDC dc = CreateDC(PDF_DRIVER, nullptr, nullptr, &mode);
    const PaperSize paper = PaperSizeOf(dc);
    DeleteDC(dc);
    return paper;
}

// Systems per page, then bars per system, as "3 3 | 2" style text.
std::string Shape(const std::vector<PrintedPage>& pages, bool bars) {
    std::string out;
    for (const PrintedPage& page : pages) {
        if (!out.empty()) out += " | ";
        if (!bars) {
            out += std::to_string(page.systems.size());
            continue;
        }
        for (std::size_t i = 0; i < page.systems.size(); ++i) {
            if (i) out += ' ';
            out += std::to_string(page.systems[i].lastBar - page.systems[i].firstBar + 1);
        }
    }
    return out;
}

class PageLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { LoadNotationBitmaps(); }
    void TearDown() override { FreeNotationBitmaps(); }
};

// The bars of all systems, in order, are bars first..last, each once; every system lies
// inside its page.
void ExpectEveryBarOnce(const std::vector<PrintedPage>& pages, int first, int last,
                        const PaperSize& paper, int staves) {
    int next = first;
    const double pageHeight = paper.height * 96.0 / paper.dpiY;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        ASSERT_FALSE(pages[p].systems.empty()) << "page " << p + 1;
        for (const PrintedSystem& system : pages[p].systems) {
            EXPECT_EQ(system.firstBar, next);
            EXPECT_GE(system.lastBar, system.firstBar);
            EXPECT_LE(system.top + 157 * staves * system.scale, pageHeight - FOOTER_BAND + 1);
            next = system.lastBar + 1;
        }
    }
    EXPECT_EQ(next, last + 1);
}

TEST_F(PageLayoutTest, SystemsPerPageAndBarsPerSystemFollowTheStavesAndTheBarWidths) {
    struct Case {
        int staves;
        Bars kind;
        int bars;
        const char* systemsPerPage;
        const char* barsPerSystem;
    };
    // A score's last bar node is the empty bar after its music. A wide bar is a system
    // of its own, shrunk to the page's width; 24 staves are shrunk to the page's height,
    // where wide bars (their naturals in B major taking room of their own) fit two to a
    // system, the empty last bar beside them.
    const Case cases[] = {
        {1, Bars::Narrow, 40, "5", "8 10 10 10 3"},
        {1, Bars::Wide, 12, "8 | 5", "1 1 1 1 1 1 1 1 | 1 1 1 1 1"},
        {4, Bars::Narrow, 40, "1 | 1 | 1 | 1 | 1", "8 | 10 | 10 | 10 | 3"},
        {4, Bars::Wide, 12, "2 | 2 | 2 | 2 | 2 | 2 | 1", "1 1 | 1 1 | 1 1 | 1 1 | 1 1 | 1 1 | 1"},
        {24, Bars::Narrow, 40, "1", "41"},
        {24, Bars::Wide, 4, "1 | 1", "2 | 3"},
    };
    const PaperSize paper = A4();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.staves) + (c.kind == Bars::Narrow ? " narrow" : " wide"));
        Score* score = BuildScore(c.staves, c.bars, c.kind);
        const std::vector<PrintedPage> pages = LayOutPages(score, paper, 0, -1);
        EXPECT_EQ(Shape(pages, false), c.systemsPerPage);
        EXPECT_EQ(Shape(pages, true), c.barsPerSystem);
        ExpectEveryBarOnce(pages, 0, score->barCount - 1, paper, c.staves);
        EXPECT_TRUE(pages[0].systems[0].staveNames);
        for (std::size_t p = 0; p < pages.size(); ++p)
            for (std::size_t i = 0; i < pages[p].systems.size(); ++i) {
                const PrintedSystem& system = pages[p].systems[i];
                EXPECT_EQ(system.staveNames, p == 0 && i == 0);
                // every system but the first starts with the clef and key in force
                if (system.firstBar < score->barCount - 1) {
                    EXPECT_EQ(system.clefKeyWidth > 0, system.firstBar > 0) << system.firstBar;
                }
            }
        DestroyScore(score, true);
    }
}

TEST_F(PageLayoutTest, ARangeOfBarsLaysOutThoseBarsAlone) {
    Score* score = BuildScore(2, 40, Bars::Narrow);
    const PaperSize paper = A4();
    const std::vector<PrintedPage> pages = LayOutPages(score, paper, 5, 24);
    ExpectEveryBarOnce(pages, 5, 24, paper, 2);
    EXPECT_EQ(Shape(pages, true), "9 10 | 1");
    EXPECT_TRUE(LayOutPages(score, paper, 30, 20).empty());
    EXPECT_EQ(LayOutPages(score, paper, 38, 999).back().systems.back().lastBar,
              score->barCount - 1);
    DestroyScore(score, true);
}

}  // namespace
