// vellumtide render: a picture of one screen, its size, and refusals that write nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/notation/notation_fixture.h"
#include "tests/notation/png_size.h"

using namespace vell::notation;

namespace {

namespace fs = std::filesystem;

// Runs the built tool in a child process and judges it by its exit status and by the files it
// leaves. RunTool puts the program and its command before the given words and answers the status,
// or -1 when a signal ended the child. The fixture first writes a one-stave score into a directory
// of its own, which the tests then draw from or try to, and TearDown removes it with everything in
// it.
int RunTool(std::vector<std::string> words, const char* qtPlatform = nullptr) {
    words.insert(words.begin(), {std::string(VELL_BIN_DIR) + "/vellumtide", "render"});
    std::vector<char*> argv;
    // The pointers reach into the strings of words, so words must not change from here until
    // execv.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stderr);
        if (qtPlatform) {
            setenv("QT_QPA_PLATFORM", qtPlatform, 1);
            setenv("DISPLAY", ":9999", 1);  // no such server
        }
        execv(argv[0], argv.data());
        // Reached only when execv failed. 127 matches no status the tests expect, and _exit skips
        // the exit handlers and buffers copied from the test process.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("vell-render-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        ListNode* list = Stave({new Clef(0), new TimeSignature(4, 4), Note(4), Note(4), Note(5),
                                Note(6), Note(3), Note(3), Note(3), Note(3), Note(5)});
        Score* score = CreateScore(1, &list);
        score_ = (dir / "tune.vlm").string();
        // The temporary stream closes at the end of the statement, so the score is whole on disk
        // before the tool reads it.
        std::ofstream(score_, std::ios::binary) << NotationFileText(score);
        DestroyScore(score, true);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    std::string score_;
};

TEST_F(RenderTest, DrawsOneScreenAtTheDefaultOrTheGivenSize) {
    const fs::path out = dir / "tune.png";
    ASSERT_EQ(RunTool({score_, out.string()}), 0);
    EXPECT_EQ(PngSize(out), std::make_pair(680, 540));
    const fs::path small = dir / "small.png";
    ASSERT_EQ(
        RunTool({score_, small.string(), "--first-bar", "1", "--width", "300", "--height", "200"}),
        0);
    EXPECT_EQ(PngSize(small), std::make_pair(300, 200));
}

TEST_F(RenderTest, DrawsOffScreenWhateverDisplayTheSessionNames) {
    const fs::path out = dir / "tune.png";
    // With a display that cannot be reached, status 0 shows that the tool never needed one.
    ASSERT_EQ(RunTool({score_, out.string()}, "xcb"), 0);
    EXPECT_EQ(PngSize(out), std::make_pair(680, 540));
}

TEST_F(RenderTest, RefusalsWriteNoPicture) {
    const fs::path garbage = dir / "garbage.vlm";
    std::ofstream(garbage) << "not a score\n";
    const fs::path out = dir / "out.png";
    struct Case {
        std::vector<std::string> words;
        int status;
    };
    // Status 1 is for work that fails, such as an unreadable score, a bar out of range or a
    // missing directory; 2 is for words the command line does not take.
    const Case cases[] = {
        {{garbage.string(), out.string()}, 1},
        {{(dir / "missing.vlm").string(), out.string()}, 1},
        {{score_, out.string(), "--first-bar", "999"}, 1},
        {{score_, (dir / "no" / "such" / "dir.png").string()}, 1},
        {{score_, out.string(), "--width", "0"}, 2},
        {{score_, out.string(), "--height", "12x"}, 2},
        {{score_, out.string(), "--width"}, 2},
        {{score_, out.string(), "--colour", "red"}, 2},
        {{score_}, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunTool(c.words), c.status) << c.words.back();
        EXPECT_FALSE(fs::exists(out)) << c.words.back();
    }
    // The tool must not create the missing directories on the way to a picture.
    EXPECT_FALSE(fs::exists(dir / "no"));
}

}  // namespace
