#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/notation/notation_fixture.h"

using namespace vell::notation;

namespace {

std::string Slurp(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vell-notation-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string Path(const char* name) const { return dir + "/" + name; }
    void Save(const std::string& name, const std::string& text) const {
        std::ofstream(name, std::ios::binary) << text;
    }
    std::string dir;
};

TEST_F(ToolTest, CheckSummarisesAWrittenScoreAndFormatWritesItBackUnchanged) {
    ListNode* lists[2] = {Stave({new Clef(3), Note(5), Note(5), Note(5), Note(3), Note(3)}),
                          Stave({new Text("Andante", TEXT_ABOVE), Note(6)})};
    lists[0] = GroupRange(lists[0], GROUP_BEAMED, 4, 5);
    Score* score = CreateScore(2, lists);
    SetStaveName(score, 1, "Cello");
    SetBarStyle(score, 1, false, BAR_REPEAT);
    const std::string text = WriteToString(score);
    DestroyScore(score, true);
    Save(Path("in.vlm"), text);

    const ToolRun check = RunTool("check " + Path("in.vlm"));
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find(": 2 staves, 2 bars\n"), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("stave 0 \"Stave 0\": 5 items (7 with group members), 2 bars"),
              std::string::npos)
        << check.output;
    EXPECT_NE(check.output.find("stave 1 \"Cello\": 2 items (2 with group members), 1 bar\n"),
              std::string::npos)
        << check.output;

    const ToolRun format = RunTool("format " + Path("in.vlm") + " " + Path("out.vlm"));
    EXPECT_EQ(format.status, 0) << format.output;
    EXPECT_EQ(Slurp(Path("out.vlm")), text);
}

TEST_F(ToolTest, BadFilesGiveTheReportAndLeaveTheOutputAlone) {
    Save(Path("bad.vlm"),
         "#!Vellumtide\n#\n#  Musical Notation File\n#\n\nStaves 1\nName A\nItems 1\nRest\n\tLong "
         "rest\n");
    Save(Path("out.vlm"), "keep me");
    const ToolRun check = RunTool("check " + Path("bad.vlm"));
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.output.find("Read Error Report"), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("Unknown Rest Name `Long rest'"), std::string::npos)
        << check.output;
    EXPECT_NE(check.output.find("Cannot load file, sorry."), std::string::npos) << check.output;

    const ToolRun format = RunTool("format " + Path("bad.vlm") + " " + Path("out.vlm"));
    EXPECT_EQ(format.status, 1);
    EXPECT_EQ(Slurp(Path("out.vlm")), "keep me");

    Save(Path("text.txt"), "hello\n");
    const ToolRun notNotation = RunTool("check " + Path("text.txt"));
    EXPECT_EQ(notNotation.status, 1);
    EXPECT_NE(notNotation.output.find("File is not a Vellumtide notation file."),
              std::string::npos);
    EXPECT_EQ(RunTool("check " + Path("missing.vlm")).status, 1);
    EXPECT_EQ(RunTool("check").status, 2);
}

}  // namespace
