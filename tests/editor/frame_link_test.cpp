// The link to the sequencer: temporary files, Sequence! and Play MIDI against the link's
// stand-in sequencer, and the "Notate" requests the sequencer sends back.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "editor/file_commands.h"
#include "editor/sequencer_link.h"
#include "link/request_file.h"
#include "tests/editor/frame_fixture.h"

using namespace vell::editor;
using namespace vell::notation;
using namespace vell::winlib;

namespace {

// Checks the rules for request files, their exclusive creation and when they may be deleted, by
// calling vell::link directly. It then feeds paths to frame->notate as a peer's request would, and
// counts the views opened and the files left. The last tests go the other way: a menu command
// writes a request file to SeqDir, and a separate harness program records what it received.
// Settings and environment are written before Start, since the application and the program it
// launches take them from there.
const std::string kScale = std::string(VELL_TEST_DATA) + "/../../examples/c-major-scale.mid";
const std::string kHarnessSequencer = std::string(VELL_BIN_DIR) + "/link_peer_sequencer";

// A file not yet written gives no lines, so the result can be polled from the start.
std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The number the next draw makes, leaving the generator where it was.
int NextDraw(unsigned seed) {
    SeedRandom(seed);
    // Multiplies first: a draw of 16384 gives 5000 and 32767 gives 9999, while dividing first
    // would give 0. This has to match the naming in CreateRequestFile, or the name prepared by the
    // test is not the one it tries.
    const int value = RandomNumber() * 10000 / 32768;
    SeedRandom(seed);
    return value;
}

}  // namespace

TEST_F(FrameTest, TemporaryNamesAreCreatedExclusivelyAndATakenNameIsSkipped) {
    const std::string dir = root + "/seq";
    std::filesystem::create_directory(dir);
    // NextDraw has just seeded again with 42, so the first name CreateRequestFile tries is this
    // one and it must draw again.
    const std::string taken = dir + "/tmp" + std::to_string(NextDraw(42)) + ".mid";
    WriteFile(taken, "someone else's");
    const std::string made = vell::link::CreateRequestFile(dir);
    ASSERT_FALSE(made.empty());
    EXPECT_NE(made, taken);
    EXPECT_EQ(ReadFile(taken), "someone else's");
    EXPECT_TRUE(Exists(made));
    EXPECT_TRUE(vell::link::MayDeleteRequestFile(made, "")) << made;
    EXPECT_EQ(made.rfind(dir + "/tmp", 0), 0u);

    // A directory that does not exist gives an empty name, which is how the caller learns of the
    // failure.
    EXPECT_EQ(vell::link::CreateRequestFile(root + "/no/such/dir"), "");
}

TEST_F(FrameTest, OnlyOurOwnRegularTemporaryFilesMayBeDeletedForAPeer) {
    WriteFile(root + "/tmp1.mid", "x");
    WriteFile(root + "/tmp9999.mid", "x");
    WriteFile(root + "/tmp12345.mid", "x");
    WriteFile(root + "/tmpa.mid", "x");
    WriteFile(root + "/song.mid", "x");
    WriteFile(root + "/tmp7.mid.txt", "x");
    WriteFile(root + "/xtmp7.mid", "x");
    std::filesystem::create_directory(root + "/tmp3.mid");
    // The target is a regular file, so a check that followed the link would allow tmp2.mid.
    std::filesystem::create_symlink(root + "/song.mid", root + "/tmp2.mid");
    struct Case {
        const char* name;
        bool deletable;
    };
    // One to four digits between tmp and .mid pass: tmp9999.mid does, tmp12345.mid does not. The
    // others fail on their name, on being a directory or a link, or on being absent.
    const Case cases[] = {
        {"tmp1.mid", true},  {"tmp9999.mid", true},   {"tmp12345.mid", false}, {"tmpa.mid", false},
        {"song.mid", false}, {"tmp7.mid.txt", false}, {"xtmp7.mid", false},    {"tmp3.mid", false},
        {"tmp2.mid", false}, {"tmp4.mid", false},  // absent
    };
    for (const Case& c : cases)
        EXPECT_EQ(vell::link::MayDeleteRequestFile(root + "/" + c.name, ""), c.deletable) << c.name;
    // Owned by another user; only root can give a file away to show it.
    if (getuid() == 0) {
        // Name and kind are acceptable here, so the owner alone decides the refusal.
        WriteFile(root + "/tmp5.mid", "x");
        ASSERT_EQ(chown((root + "/tmp5.mid").c_str(), 65534, 65534), 0);
        EXPECT_FALSE(vell::link::MayDeleteRequestFile(root + "/tmp5.mid", ""));
    }
}

TEST_F(FrameTest, NotateImportsTheFileAndDeletesOnlyATemporaryFileOfOurs) {
    Start();
    onDialog = [](HWND dialog, int id) {
        if (id == 4120) vell::testing::ClickDlgItem(dialog, 10001);
    };
    const std::string temporary = root + "/tmp123.mid";
    const std::string kept = root + "/precious.mid";
    const std::string link = root + "/tmp124.mid";
    std::filesystem::copy_file(kScale, temporary);
    std::filesystem::copy_file(kScale, kept);
    // The link bears a temporary name but leads to a file worth keeping; both must outlive the
    // import.
    std::filesystem::create_symlink(kept, link);

    for (const std::string& path : {temporary, kept, link}) {
        // The length passed counts the terminating null.
        frame->notate->ProcessRequest(path.c_str(), static_cast<DWORD>(path.size() + 1));
        vell::testing::RunUntilIdle();
    }
    EXPECT_EQ(Views().size(), 3u);
    EXPECT_FALSE(Exists(temporary));
    EXPECT_TRUE(Exists(kept));
    EXPECT_TRUE(Exists(link));

    // A file that does not load is still a temporary file to remove.
    const std::string broken = root + "/tmp125.mid";
    WriteFile(broken, "garbage");
    vell::testing::ScriptMessageBoxes({});
    frame->notate->ProcessRequest(broken.c_str(), static_cast<DWORD>(broken.size() + 1));
    EXPECT_EQ(Boxes().back().text, "File failed to load");
    EXPECT_FALSE(Exists(broken));
    EXPECT_EQ(Views().size(), 3u);
}

TEST_F(FrameTest, WithASharedSeqDirOnlyATemporaryFileInItIsDeleted) {
    std::filesystem::create_directory(root + "/seq");
    // Written before Start, which reads SeqDir. Both files have temporary names, and outside lies
    // in the working directory, so just the directory makes the difference.
    WriteFile(root + "/home/VELL.INI", "[Common Defaults]\nSeqDir=" + root + "/seq\n");
    Start();
    onDialog = [](HWND dialog, int id) {
        if (id == 4120) vell::testing::ClickDlgItem(dialog, 10001);
    };
    const std::string inside = root + "/seq/tmp11.mid";
    const std::string outside = root + "/tmp12.mid";
    std::filesystem::copy_file(kScale, inside);
    std::filesystem::copy_file(kScale, outside);
    for (const std::string& path : {inside, outside}) {
        frame->notate->ProcessRequest(path.c_str(), static_cast<DWORD>(path.size() + 1));
        vell::testing::RunUntilIdle();
    }
    EXPECT_EQ(Views().size(), 2u) << "both are imported";
    EXPECT_FALSE(Exists(inside));
    EXPECT_TRUE(Exists(outside));
}

TEST_F(FrameTest, SequenceAndPlaySendTheTemporaryFileToTheSequencerWhichDeletesIt) {
    ASSERT_TRUE(Exists(kHarnessSequencer)) << kHarnessSequencer;
    const std::string seqDir = root + "/seq";
    const std::string record = root + "/record.txt";
    std::filesystem::create_directory(seqDir);
    // The harness program inherits these, so they are set before a command can launch it.
    setenv("LINK_PEER_RECORD", record.c_str(), 1);
    setenv("LINK_PEER_LIFETIME_MS", "4000", 1);
    WriteFile(root + "/home/VELL.INI",
              "[Common Defaults]\nSeqDir=" + seqDir + "\nSequencerExe=" + kHarnessSequencer + "\n");
    Start();
    NewScore(2);

    Command(CMD_SEQUENCE);
    // The receiver records " missing" when the file was not there for it, so the lines below
    // show the file waited in SeqDir until the receiver had it (looking here would race it).
    const auto files = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(seqDir))
            names.push_back(e.path().filename().string());
        return names;
    };
    // Pumping keeps the link's messages moving while the other process starts and answers; a plain
    // sleep would stall the exchange.
    ASSERT_TRUE(PumpUntil([&] { return Lines(record).size() >= 1; }, 15000));
    Command(CMD_PLAY_MIDI);
    ASSERT_TRUE(PumpUntil([&] { return Lines(record).size() >= 2; }, 15000));
    const std::vector<std::string> lines = Lines(record);
    // "<role> <request> <file>", with " missing" when the file was not there.
    EXPECT_EQ(lines[0].rfind("sequencer Sequence tmp", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("sequencer Play tmp", 0), 0u) << lines[1];
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("missing"), std::string::npos) << line;
        EXPECT_NE(line.find(".mid"), std::string::npos) << line;
    }
    // Looked at after both lines are in, by when the receiver has taken and deleted its files.
    EXPECT_TRUE(files().empty());
    EXPECT_TRUE(Boxes().empty());
    unsetenv("LINK_PEER_RECORD");
    unsetenv("LINK_PEER_LIFETIME_MS");
}

TEST_F(FrameTest, SequenceSendsNothingWhenNoTemporaryFileCanBeMade) {
    // The directory is named but not created, so making the request file fails before anything is
    // sent, and no request stays pending.
    WriteFile(root + "/home/VELL.INI", "[Common Defaults]\nSeqDir=" + root + "/absent\n");
    Start();
    NewScore(1);
    Command(CMD_SEQUENCE);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Sorry, I can't open a temporary file.");
    EXPECT_EQ(Boxes()[0].caption, "Error");
    EXPECT_FALSE(frame->client->pending);
}
