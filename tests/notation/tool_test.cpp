/*
 * Runs the command-line tool as a separate process on small scores and judges it by exit status,
 * printed text and the bytes left on disk. Scores are built in memory, turned to text with
 * NotationFileText and saved, so the expected file content is known before the tool starts. The
 * fixture gives each test a scratch folder and removes it afterwards. The writers' test makes a
 * second folder of its own, because its body may run in a child process under another user, and it
 * reports failures as text for the parent to check.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/notation/notation_fixture.h"
#include "tests/ordinary_user.h"

using namespace vell::notation;

namespace {

// A file that can't be opened gives an empty string, the same as an empty file.
std::string Slurp(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/vell-notation-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string Path(const char* name) const { return dir + "/" + name; }
    void Save(const std::string& name, const std::string& text) const {
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // tool run reads it.
        std::ofstream(name, std::ios::binary) << text;
    }
    std::string dir;
};

TEST_F(ToolTest, CheckSummarisesAWrittenScoreAndFormatWritesItBackUnchanged) {
    ListNode* lists[2] = {Stave({new Clef(3), Note(5), Note(5), Note(5), Note(3), Note(3)}),
                          Stave({new Text("Andante", TEXT_ABOVE), Note(6)})};
    // Nodes 4 and 5 are the two Note(3) items. Grouped, they leave clef, three notes and one group
    // at the top level: the 5 items expected below, or 7 when the two members are counted too.
    lists[0] = GroupRange(lists[0], GROUP_BEAMED, 4, 5);
    Score* score = CreateScore(2, lists);
    SetStaveName(score, 1, "Cello");
    SetBarStyle(score, 1, false, BAR_REPEAT);
    const std::string text = NotationFileText(score);
    // The text was taken first, since the score can't be read after this.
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
    // Comparing the whole text also covers the stave name, the repeat bar and the beam group, none
    // of which the summary lines prove.
    EXPECT_EQ(Slurp(Path("out.vlm")), text);
}

TEST_F(ToolTest, BadFilesGiveTheReportAndLeaveTheOutputAlone) {
    Save(Path("bad.vlm"),
         "#!Vellumtide\n#\n#  Musical Notation File\n#\n\nStaves 1\nName A\nItems 1\nRest\n\tLong "
         "rest\n");
    // A marker text: if the failed format run opened its output for writing, this would be lost.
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
    // A missing argument gives 2, while a file that can't be loaded gives 1.
    EXPECT_EQ(RunTool("check").status, 2);
}

// Every command that writes a file saves as the programs do: an existing file keeps its
// mode, a read-only one is refused with the command's message, a link is followed.
TEST_F(ToolTest, EveryWriterKeepsTheFilesIdentityOrRefusesItAsItWas) {
    ListNode* lists[1] = {Stave({new Clef(0), Note(4), Note(4), Note(5)})};
    Score* score = CreateScore(1, lists);
    const std::string score_text = NotationFileText(score);
    DestroyScore(score, true);
    const struct Writer {
        const char* command;  // %s: the folder, then the output
        const char* extension;
        // Each piece is searched for separately, so the path printed between them need not be
        // spelled out.
        std::vector<std::string> refusal;  // what a refused save says
    } writers[] = {
        {"format %s/in.vlm %s", ".vlm", {"vellumtide: cannot write `", "': Permission denied"}},
        {"convert %s/in.mid %s", ".vlm", {"vellumtide: cannot write `", "': Permission denied"}},
        {"convert %s/in.vlm %s", ".mid", {"Unable to open file: ", "Sorry, I can't open `"}},
        {"copy %s/in.mid %s", ".mid", {"Unable to open file: ", "vellumtide copy: cannot write "}},
    };
    // The body may run in a forked child, where a gtest failure would not reach this process. It
    // therefore collects failures as text and returns them; score_text is built beforehand and is
    // carried over by the fork.
    const std::string failures = vell_test::AsOrdinaryUser([&] {
        vell_test::Failures f;
        // Made inside the body so that the ordinary user owns it. The fixture's folder belongs to
        // whoever started the test, and mkdtemp gives access to the owner alone.
        char pattern[] = "/tmp/vell-writers-XXXXXX";
        if (!mkdtemp(pattern)) return std::string("no directory\n");
        const std::string d = pattern;
        std::ofstream(d + "/in.vlm", std::ios::binary) << score_text;
        // The MIDI input for the convert and copy rows comes from the tool itself, so a failure
        // here ends the body early.
        if (RunTool("convert " + d + "/in.vlm " + d + "/in.mid").status != 0)
            return std::string("no MIDI input\n");
        auto run = [&](const Writer& w, const std::string& out) {
            char command[512];
            // Fills the row's two %s in order: the folder, then the output path.
            std::snprintf(command, sizeof command, w.command, d.c_str(), out.c_str());
            return RunTool(command);
        };
        auto mode = [](const std::string& name) {
            struct stat st {};
            stat(name.c_str(), &st);
            // Drops the file type bits, leaving permissions that compare directly with values such
            // as 0600. stat follows links, so for a link this is the target's mode.
            return st.st_mode & 07777;
        };
        for (const Writer& w : writers) {
            const std::string label = std::string(w.command) + ": ";
            const std::string out = d + "/out" + w.extension;
            std::ofstream(out) << "old";
            // 0600 is narrower than a newly created file usually gets, so a save that replaced the
            // file with a new one would tend to show.
            chmod(out.c_str(), 0600);
            ToolRun r = run(w, out);
            f.Expect(r.status == 0, label + "a private file was not saved: " + r.output);
            f.Expect(mode(out) == 0600, label + "the mode was not kept");
            f.Expect(Slurp(out) != "old", label + "nothing written");

            std::filesystem::remove(out);
            std::ofstream(out) << "old";
            // The mode is set after writing, because an ordinary user could not open a 0444 file
            // to put "old" in it.
            chmod(out.c_str(), 0444);
            r = run(w, out);
            f.Expect(r.status == 1, label + "a read-only file was not refused");
            for (const std::string& said : w.refusal)
                f.Expect(r.output.find(said) != std::string::npos, label + "no `" + said + "'");
            f.Expect(Slurp(out) == "old", label + "the read-only file changed");
            // Deleting needs write permission on the folder, not on the file. The name must be
            // free for the link made next.
            std::filesystem::remove(out);

            std::filesystem::create_directory(d + "/real");
            // The target sits in another folder, so a file written beside the link can't be
            // mistaken for it.
            const std::string real = d + "/real/target" + w.extension;
            std::ofstream(real) << "old";
            chmod(real.c_str(), 0640);
            std::filesystem::create_symlink(real, out);
            r = run(w, out);
            f.Expect(r.status == 0, label + "a link was not saved through: " + r.output);
            f.Expect(std::filesystem::is_symlink(out), label + "the link was replaced");
            f.Expect(Slurp(real) != "old" && mode(real) == 0640, label + "the target");
            std::filesystem::remove(out);
            std::filesystem::remove_all(d + "/real");
        }
        std::filesystem::remove_all(d);
        return f.Text();
    });
    EXPECT_EQ(failures, "");
}

}  // namespace
