// vellumtide dump reads a file as the sequencer does and prints it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/corpus.h"

namespace {

// Carries what one run of the tool left behind. The status is the exit code, or -1 when the
// process did not end by exiting, so a crash matches none of the statuses the tests expect.
struct ToolRun {
    int status;
    std::string out, err;
};

// Runs the tool through the shell and waits for it to end. popen hands back one stream, so
// standard output comes through the pipe while standard error goes to a file named after this
// process. That name is the same for every call, which works because each call finishes with the
// file before returning.
ToolRun Dump(const std::string& file) {
    const std::string err = "/tmp/vell-dump-err-" + std::to_string(getpid());
    const std::string cmd = std::string(VELL_BIN_DIR) + "/vellumtide dump '" + file + "' 2>" + err;
    ToolRun run{};
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    // The pipe is drained to its end before pclose, which waits for the child; a tool still
    // blocked on a full pipe could not finish.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) run.out.append(buf, n);
    const int status = pclose(p);
    // pclose returns a wait status, not an exit code: WEXITSTATUS means something only after
    // WIFEXITED has confirmed a normal exit.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(err);
    run.err.assign(std::istreambuf_iterator<char>(in), {});
    std::remove(err.c_str());
    return run;
}

TEST(Dump, PrintsTheHeaderThenEveryTrackWithAbsoluteTicksAndDeltas) {
    const ToolRun run = Dump(std::string(VELL_EXAMPLES) + "/c-major-scale.mid");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // rfind with start position 0 can match only at the beginning, so this tests a prefix without
    // searching the rest of the output.
    EXPECT_EQ(run.out.rfind("format 1, 2 tracks, division 480\ntrack 1, 5 events\n", 0), 0u)
        << run.out;
    // The first two columns are absolute tick and delta. The note at 480 shows 24 because the note
    // before it was released at 456; the conductor track's end stands 3840 ticks after its other
    // events at 0.
    for (const char* line : {"         0        0  FF 03 \"C major scale\"\n",
                             "         0        0  FF 51 07 A1 20\n", "track 2, 19 events\n",
                             "       480       24  90 3E 50\n", "      3840     3840  FF 2F\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line;
}

TEST(Dump, RefusedFileExitsNonzeroWithTheLibrarysMessage) {
    const ToolRun run = Dump(vell_test::OwnMidiFixture("not-midi.mid"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("is not a standard midi format file."), std::string::npos) << run.err;
}

TEST(Dump, ADamagedFileIsShownAsFarAsItReadsAndExitsWithItsOwnStatus) {
    const std::string file = vell_test::OwnMidiFixture("cut-in-third-track.mid");
    const ToolRun run = Dump(file);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out.rfind("format 1, 5 tracks, division 96\ntrack 1, 18 events\n", 0), 0u)
        << run.out;
    // The cut track still counts as read: its 9 events are printed, it makes up the third of "3 of
    // 5 tracks", and track 4 must not appear.
    EXPECT_NE(run.out.find("track 3, 9 events\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("track 4"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("vellumtide dump: " + file +
                           " is damaged: 3 of 5 tracks and 45 events could be read\n"),
              std::string::npos)
        << run.err;
}

// Each file prints (whole, or as far as it reads with status 3 and a line saying so), or
// is refused with a word and nothing printed.
void ExpectEveryFilePrintsOrIsRefused(const std::string& dir) {
    // Counts the files tried, so that an empty directory fails at the end instead of passing with
    // nothing checked.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // The comparison is case-sensitive: a name ending in .MID is passed over and not counted.
        if (entry.path().extension() != ".mid") continue;
        ++files;
        const ToolRun run = Dump(entry.path());
        // The three accepted outcomes exclude one another by status (0, 3, 1). Any other status,
        // or a right status with the wrong output, fails, and the loop goes on to the next file.
        const bool printed = run.status == 0 && run.out.rfind("format ", 0) == 0;
        const bool salvaged = run.status == 3 && run.out.rfind("format ", 0) == 0 &&
                              run.err.find(" is damaged: ") != std::string::npos;
        const bool refused = run.status == 1 && run.out.empty() && !run.err.empty();
        EXPECT_TRUE(printed || salvaged || refused)
            << entry.path() << " status " << run.status << "\n"
            << run.err;
    }
    EXPECT_GT(files, 0) << dir;
}

TEST(Dump, EveryOwnFixturePrintsOrIsRefused) {
    ExpectEveryFilePrintsOrIsRefused(std::string(VELL_TEST_DATA) + "/midi");
}

TEST(Dump, EveryCorpusFilePrintsOrIsRefused) {
    const std::string corpus = vell_test::CorpusSmfDirectory();
    // An empty path means there is no corpus to read, which skips the test rather than failing it.
    if (corpus.empty()) GTEST_SKIP() << vell_test::CorpusSkipMessage();
    ExpectEveryFilePrintsOrIsRefused(corpus);
}

}  // namespace
