// The editor's Print through the print dialog's hook: "Print to PDF" writes the score,
// its copies and its page range; Cancel prints nothing; a printer that fails says so.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/commdlg.h"
#include "tests/editor/frame_fixture.h"
#include "tests/notation/notation_fixture.h"

namespace {

using vell::testing::PrintDialogAnswer;
using vell::testing::PrintDialogCall;

// pdfinfo's page count of a file, or -1.
int PdfPages(const std::string& path) {
    // The quotes keep a path with spaces as one argument. Errors go to /dev/null, so for a file
    // that is missing or cannot be read no "Pages:" line arrives and the result stays -1.
    std::FILE* pipe = popen(("pdfinfo '" + path + "' 2>/dev/null").c_str(), "r");
    if (!pipe) return -1;
    char line[256];
    int pages = -1;
    // The space in the format matches any run of blanks, so the padding pdfinfo puts before the
    // number does not matter. Other lines fail to match and leave `pages` alone.
    while (std::fgets(line, sizeof line, pipe))
        if (std::sscanf(line, "Pages: %d", &pages) == 1) break;
    pclose(pipe);
    return pages;
}

class PrintTest : public FrameTest {
protected:
    void Answer(std::optional<PrintDialogAnswer> answer) {
        // The hook keeps its own copy of the answer and gives it to every print dialog until the
        // next call to Answer. An empty optional stands for Cancel.
        vell::testing::SetPrintDialogHook([answer](const PrintDialogCall&) { return answer; });
    }
    void TearDown() override {
        // The hook is global to the test platform, so it is cleared here, or a later test would
        // get this one's answer.
        vell::testing::SetPrintDialogHook({});
        FrameTest::TearDown();
    }
};

// Pages 0 to 0 leave the range unset, which prints the whole score.
PrintDialogAnswer ToPdf(const std::string& path, WORD copies = 1, WORD from = 0, WORD to = 0) {
    PrintDialogAnswer answer;
    answer.outputFile = path;
    answer.copies = copies;
    answer.fromPage = from;
    answer.toPage = to;
    return answer;
}

TEST_F(PrintTest, PrintToPdfWritesTheActiveScoreAndCancelWritesNothing) {
    Start();
    NewScore(3);
    const std::string pdf = root + "/score.pdf";
    Answer(ToPdf(pdf));
    Command(CMD_PRINT);
    ASSERT_EQ(vell::testing::PrintDialogCalls().size(), 1u);
    const PrintDialogCall& call = vell::testing::PrintDialogCalls()[0];
    EXPECT_TRUE(call.flags & PD_RETURNDC);
    EXPECT_EQ(call.minPage, 1);
    EXPECT_TRUE(Boxes().empty());
    ASSERT_TRUE(std::filesystem::exists(pdf));
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // A PDF starts with these five bytes, so this tells a real document from an empty or foreign
    // file.
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    EXPECT_EQ(PdfPages(pdf), 1);

    // copies come out one after another; nothing else lies beside the file
    const std::string two = root + "/two.pdf";
    Answer(ToPdf(two, 2));
    Command(CMD_PRINT);
    // The score fills one page, so two copies make a document of two pages.
    EXPECT_EQ(PdfPages(two), 2);

    const std::string cancelled = root + "/cancelled.pdf";
    Answer(std::nullopt);
    Command(CMD_PRINT);
    EXPECT_FALSE(std::filesystem::exists(cancelled));
    EXPECT_TRUE(Boxes().empty());
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root))
        files += entry.path().extension() == ".pdf";
    // The files are score.pdf and two.pdf. A separate file per copy, or one written despite
    // Cancel, would raise the count.
    EXPECT_EQ(files, 2);
}

TEST_F(PrintTest, APrinterThatFailsSaysSoAndLeavesNothing) {
    Start();
    NewScore(1);
    // The folder does not exist, so the output file cannot be created there.
    Answer(ToPdf(root + "/no/such/folder/score.pdf"));
    // Answers the error box in advance, so the print command returns without waiting for a user.
    vell::testing::ScriptMessageBoxes({IDOK});
    Command(CMD_PRINT);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Sorry, I can't print the score.");
    EXPECT_EQ(Boxes()[0].caption, "Error");
    // Looks for the topmost missing folder, so it also catches a print that created directories on
    // its way to failing.
    EXPECT_FALSE(std::filesystem::exists(root + "/no"));

    PrintDialogAnswer missing;
    missing.printer = "No Such Printer Anywhere";
    Answer(missing);
    Command(CMD_PRINT);
    // Boxes() keeps the earlier message, so the second failure is entry 1 of two.
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].text, "Sorry, I can't print the score.");
}

TEST_F(PrintTest, APageRangePrintsThosePagesAlone) {
    // four staves (a system a page) of 24 bars: several pages
    std::vector<ListNode*> lists;
    for (int s = 0; s < 4; ++s) {
        ListNode* list = Stave({new Clef(0), new TimeSignature(4, 4)});
        // In 4/4 four crotchets fill a bar, so 96 of them make the 24 bars; n % 9 runs from 0 to 8
        // and starts again.
        for (int n = 0; n < 96; ++n) Append(list, Note(4, n % 9));
        lists.push_back(list);
    }
    Score* score = CreateScore(4, lists.data());
    const std::string file = root + "/long.vlm";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before Start opens it.
    std::ofstream(file, std::ios::binary) << NotationFileText(score);
    // Only the text went to the file; the score itself stays the test's to destroy.
    DestroyScore(score, true);
    Start(file.c_str());
    ASSERT_NE(ActiveView(), nullptr);

    const std::string all = root + "/all.pdf", range = root + "/range.pdf";
    Answer(ToPdf(all));
    Command(CMD_PRINT);
    const int pages = PdfPages(all);
    // The range below ends at page 3, so the score must be at least that long for the check to
    // mean anything.
    EXPECT_GE(pages, 3);
    Answer(ToPdf(range, 1, 2, 3));
    Command(CMD_PRINT);
    // Both ends count: pages 2 and 3 make two.
    EXPECT_EQ(PdfPages(range), 2);
    EXPECT_TRUE(Boxes().empty());
}

}  // namespace
