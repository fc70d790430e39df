// `vellumtide copy` over conformance files: what the sequencer's Open then Save keeps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "midi/file.h"
#include "platform/testing.h"
#include "tests/corpus.h"
#include "tests/midi/track_fixture.h"

// Runs the vellumtide tool as a child process and checks its exit status and what it leaves on
// disk. For copies, one reader loads both the input and the tool's output into plain values, so a
// copy is judged by the events that come back and not by its bytes. The exit statuses expected
// here are 0 for a full copy, 3 for a copy of a damaged input, 1 for a file that can't be read or
// written and 2 for bad arguments. Files made by a test go into a temporary directory that lives
// as long as that test.
extern char** environ;

using namespace track_test;
namespace fs = std::filesystem;

namespace {

struct Song {
    // Stays false when the file could not be opened as MIDI, and then the other fields say nothing
    // about it.
    bool read = false;
    bool damaged = false;
    MidiHeader header{};
    // Holds the tracks actually read, which can be fewer than header.numTracks when a chunk is
    // missing.
    std::vector<std::vector<Ev>> tracks;
};

// Reads as the sequencer does: every announced track, absolute times, one-point notes.
Song ReadOnePoint(const fs::path& path) {
    Song song;
    MidiFile* file = Midi_FileOpen(path.c_str(), &song.header, MIDI_FILE_READ);
    if (!file) return song;
    song.read = true;
    for (unsigned i = 0; i < song.header.numTracks; ++i) {
        // Stopping here leaves song.tracks shorter than the announced count, which marks the song
        // as damaged further down.
        if (Midi_FileSkipToNextChunk(file, "MTrk") != 0) break;
        ListNode* track = Midi_FileReadTrack(file);
        // Delta times become absolute before notes are paired, since a note's duration is the
        // distance between two absolute times.
        Midi_TrackAggregateDeltas(track);
        Midi_TrackConvertToOnePointRepre(track);
        song.tracks.push_back(Drain(track));
    }
    // Must be read before Midi_FileClose, while the file object is still there. The second test
    // catches a file that ends before its last announced track.
    song.damaged = file->damaged || song.tracks.size() < song.header.numTracks;
    Midi_FileClose(file);
    return song;
}

// Runs the tool without a shell; its standard output goes to `output` when one is named.
int RunTool(const std::vector<std::string>& words, const fs::path& output = {}) {
    const std::string tool = std::string(VELL_BIN_DIR) + "/vellumtide";
    // The pointers borrow from tool and words, so both must outlive the spawn, and the list must
    // end in a null pointer.
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 is replaced in the child only; without an output path the child shares the
    // test's standard output.
    if (!output.empty())
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    pid_t pid;
    const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A tool that could not start or was killed by a signal gives -1, a status no test here
    // expects, so a crash can't pass for a refusal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class TrackCopy : public ::testing::Test {
protected:
    void SetUp() override {
        // Answers message boxes raised by reads in this process. The tool runs in a process of its
        // own, which this hook doesn't reach.
        vell::testing::SetMessageBoxHook(
            [](HWND, const std::string&, const std::string&, UINT) { return 1; });
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // created.
        char pattern[] = "/tmp/track-copy-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        vell::testing::SetMessageBoxHook({});
        fs::remove_all(dir);
    }
    // Every readable file of `from` copies to a file that reads back the same (status 3
    // when the input was damaged); a refused one leaves nothing.
    void ExpectEveryFileCopies(const fs::path& from) {
        int copied = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
            if (entry.path().extension() != ".mid") continue;
            const fs::path out = dir / entry.path().filename();
            const Song in = ReadOnePoint(entry.path());
            const int status = RunTool({"copy", entry.path(), out});
            if (!in.read) {
                EXPECT_EQ(status, 1) << entry.path();
                EXPECT_FALSE(fs::exists(out)) << entry.path();
                continue;
            }
            // A failed ASSERT leaves only this helper, so the remaining files of the directory are
            // then not checked.
            ASSERT_EQ(status, in.damaged ? 3 : 0) << entry.path();
            const Song back = ReadOnePoint(out);
            ASSERT_TRUE(back.read) << entry.path();
            EXPECT_EQ(back.header.format, in.header.format) << entry.path();
            EXPECT_EQ(back.header.division, in.header.division) << entry.path();
            // Compared with the tracks read, not with the input's header: a damaged input may
            // announce more tracks than the copy can hold.
            EXPECT_EQ(back.header.numTracks, in.tracks.size()) << entry.path();
            EXPECT_EQ(back.tracks, in.tracks) << entry.path();
            ++copied;
        }
        // Without this, a directory with no readable .mid file would pass with nothing tested.
        EXPECT_GT(copied, 0) << from;
    }
    fs::path dir;
};

}  // namespace

TEST_F(TrackCopy, EveryReadableOwnFixtureReadsBackToTheSameOnePointEvents) {
    ExpectEveryFileCopies(fs::path(VELL_TEST_DATA) / "midi");
}

TEST_F(TrackCopy, EveryReadableCorpusFileReadsBackToTheSameOnePointEvents) {
    const std::string corpus = vell_test::CorpusSmfDirectory();
    if (corpus.empty()) GTEST_SKIP() << vell_test::CorpusSkipMessage();
    ExpectEveryFileCopies(corpus);
}

TEST_F(TrackCopy, ADamagedFileCopiesWhatCouldBeReadAndExitsWithItsOwnStatus) {
    const std::string cut = vell_test::OwnMidiFixture("cut-in-third-track.mid");
    const fs::path out = dir / "out.mid";
    const fs::path said = dir / "said.txt";
    // The summary goes to the error stream; standard output stays empty.
    ASSERT_EQ(RunTool({"copy", cut, out}, said), 3);
    EXPECT_TRUE(fs::is_empty(said));
    const Song back = ReadOnePoint(out);
    ASSERT_EQ(back.tracks.size(), 3u);
    // The copy is a whole file again: its header counts the three tracks it holds, although the
    // input broke off in the third.
    EXPECT_FALSE(back.damaged);
    EXPECT_EQ(back.header.numTracks, 3);
}

TEST_F(TrackCopy, RefusesBadArgumentsAndUnwritablePlacesWithoutLeavingAFile) {
    const std::string good = vell_test::OwnMidiFixture("c-major-scale.mid");
    ASSERT_TRUE(fs::exists(good));
    EXPECT_EQ(RunTool({"copy", good}), 2);
    EXPECT_EQ(RunTool({"copy", (dir / "missing.mid").string(), (dir / "o.mid").string()}), 1);
    EXPECT_EQ(RunTool({"copy", good, (dir / "no-such-dir" / "o.mid").string()}), 1);
    // The output paths that were tried lie under dir, so an empty directory shows that neither
    // refusal left a partial file.
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(TrackCopy, DumpOnePointShowsNotesWithDurationsAndNoNoteOffs) {
    const std::string scale = vell_test::OwnMidiFixture("c-major-scale.mid");
    ASSERT_EQ(RunTool({"dump", "--one-point", scale}, dir / "one.txt"), 0);
    ASSERT_EQ(RunTool({"dump", scale}, dir / "two.txt"), 0);
    auto read = [](const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    const std::string one = read(dir / "one.txt"), two = read(dir / "two.txt");
    // Folding each note-off into its note-on accounts for the two counts: 18 events less 8
    // note-offs leaves 10.
    EXPECT_NE(one.find("track 1, 10 events\n"), std::string::npos) << one;
    EXPECT_NE(two.find("track 1, 18 events\n"), std::string::npos) << two;
    // Status 90 is a note-on on channel 0, 3C is pitch 60 and 7F is velocity 127; the duration is
    // in ticks.
    EXPECT_NE(one.find("         0        0  90 3C 7F  dur 96\n"), std::string::npos) << one;
    EXPECT_EQ(one.find("  80 "), std::string::npos) << one;
    EXPECT_EQ(two.find(" dur "), std::string::npos) << two;
}
