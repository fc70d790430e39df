// vellumtide play, record and devices, run as a user would, over our own devices.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>

#include "midi/file.h"
#include "playback_fixture.h"

using namespace playback_test;

namespace {

// Runs the built command-line tool in a child process and judges it by its exit code, its printed
// text and the messages that reach the capture file. The fixture picks the devices through
// environment variables, which the child inherits, so they must be set before the tool starts.
// Songs are written through the engine's own file writer, and takes are read back with the tool's
// dump command.
const std::string kTool = std::string(VELL_BIN_DIR) + "/vellumtide";

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("VELLUMTIDE_MIDI_API", "none", 1);
        setenv("VELLUMTIDE_MIDI_CAPTURE", capturePath.c_str(), 1);
        setenv("VELLUMTIDE_MIDI_SCRIPT", scriptPath.c_str(), 1);
        // Holds nothing but a clock message, so the input device opens but a recording of it stays
        // empty unless a test writes its own script.
        std::ofstream(scriptPath) << "0 F8\n";
    }
    void TearDown() override {
        unsetenv("VELLUMTIDE_MIDI_CAPTURE");
        unsetenv("VELLUMTIDE_MIDI_SCRIPT");
    }
    // Writes a one-track file at division 96 and 100000 us a quarter (a tick a ms or so).
    void WriteSong(const std::string& path, Track& track, std::uint16_t division = 96) {
        MidiHeader header{1, 1, division};
        MidiFile* file = Midi_FileOpen(path.c_str(), &header, MIDI_FILE_WRITE);
        ASSERT_NE(file, nullptr);
        // The converted list has nodes of its own: it is deleted below, while the Track still
        // frees the original ones.
        ListNode* twoPoint = Midi_TrackConvertToTwoPointRepre(track.head());
        LIST_Nconc(twoPoint,
                   Midi_EventCreateList(Midi_EventCreateTextEvt(META_END_OF_TRACK, 100000, ""), 0));
        Midi_FileWriteTrack(file, twoPoint);
        Midi_TrackDelete(twoPoint);
        ASSERT_EQ(Midi_FileClose(file), 0);
    }
    // Each run overwrites out.txt, so Output() shows the latest run only. An abnormal end gives
    // -1, which no expected exit code equals.
    int Run(const std::string& args) {
        const int status =
            std::system((kTool + " " + args + " >" + dir.File("out.txt") + " 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Output() const {
        std::string all;
        for (const std::string& line : ReadLines(dir.File("out.txt"))) all += line + "\n";
        return all;
    }

    // Must come before the paths, whose initializers call it.
    TempDir dir;
    std::string capturePath = dir.File("capture.txt");
    std::string scriptPath = dir.File("script.txt");
    std::string songPath = dir.File("song.mid");
};

TEST_F(ToolTest, DevicesListsOurOwnDevicesWithTheirNumbers) {
    MIDIOUTCAPS synth{};  // its version is FluidSynth's
    ASSERT_EQ(midiOutGetDevCaps(1, &synth, sizeof synth), MMSYSERR_NOERROR);
    char synthLine[80];
    // The high byte is the major version and the low byte the minor: 0x0203 prints as 2.3.
    std::snprintf(synthLine, sizeof synthLine, "   1  %s  (version %d.%d)\n", synth.szPname,
                  synth.vDriverVersion >> 8, synth.vDriverVersion & 0xFF);
    ASSERT_EQ(Run("devices"), 0);
    EXPECT_EQ(Output(), "output devices: 2\n   0  Vellumtide capture  (version 1.0)\n" +
                            std::string(synthLine) +
                            "input devices: 1\n   0  Vellumtide script  (version 1.0)\n");
}

TEST_F(ToolTest, PlayPlaysTheExtentAndWaitsForTheEnd) {
    Track track;
    track.Tempo(0, 100000).Note(0, 60, 20).Note(96, 62, 20).Note(192, 64, 20);
    WriteSong(songPath, track);
    // Beats 1 to 2 at division 96 are ticks 96 to 192: the note at 96 sounds, and the one starting
    // right at 192 is left out.
    ASSERT_EQ(Run("play '" + songPath + "' --start 1 --end 2 --device 0"), 0) << Output();
    EXPECT_EQ(CapturedMessages(capturePath), (std::vector<std::string>{"90 3E 64", "80 3E 40"}));
}

TEST_F(ToolTest, PlayRefusesWhatItCannotDo) {
    Track track;
    track.Note(0, 60, 20);
    WriteSong(songPath, track);
    // Exit code 1 means the work failed, 2 that the command line was wrong.
    EXPECT_EQ(Run("play '" + songPath + "' --device 3"), 1);
    EXPECT_NE(Output().find("There is no MIDI device with that number."), std::string::npos)
        << Output();
    EXPECT_EQ(Run("play '" + dir.File("missing.mid") + "'"), 1);
    EXPECT_EQ(Run("play '" + songPath + "' --start 2 --end 1"), 2);
    EXPECT_EQ(Run("play '" + songPath + "' --start -1"), 2);
    EXPECT_EQ(Run("play"), 2);
}

TEST_F(ToolTest, PlayFromABeatFarBeyondTheSongPlaysNothing) {
    Track track;
    track.Note(0, 60, 20).Note(480, 62, 20);
    WriteSong(songPath, track, 480);
    // 9,000,000 beats at 480 a beat pass the 32 bits of a tick.
    ASSERT_EQ(Run("play '" + songPath + "' --start 9000000"), 0) << Output();
    // A capture file that is missing and one that is empty both read as no messages.
    EXPECT_EQ(CapturedMessages(capturePath), std::vector<std::string>{});
}

TEST_F(ToolTest, InterruptingPlayStopsWithEverySoundingNoteEnded) {
    Track track;
    // 100000 ticks at 96 per 100 ms last about 104 seconds, so both notes still sound when the
    // signal comes.
    track.Tempo(0, 100000).Note(0, 60, 100000).Note(0, 64, 100000, 1);
    WriteSong(songPath, track);
    // Started without a shell, so that the signal goes to the tool itself.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(kTool.c_str(), "vellumtide", "play", songPath.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Both notes must have begun before the interrupt, or there would be nothing to end.
    for (int i = 0; i < 5000 && CapturedMessages(capturePath).size() < 2; ++i) SleepMs(1);
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // 128 plus 2, the number of SIGINT, returned by a normal exit.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    std::vector<std::string> heard = CapturedMessages(capturePath);
    ASSERT_EQ(heard.size(), 4u);
    // The two note-offs may come in either order.
    std::sort(heard.begin() + 2, heard.end());
    EXPECT_EQ(std::vector<std::string>(heard.begin() + 2, heard.end()),
              (std::vector<std::string>{"80 3C 40", "81 40 40"}));
}

TEST_F(ToolTest, RecordSavesTheTakeAsAMidiFile) {
    std::ofstream(scriptPath) << "0 F8\n120000 90 3C 64\n360000 80 3C 40\n";
    const std::string out = dir.File("take.mid");
    ASSERT_EQ(Run("record '" + out + "' --seconds 0.6"), 0) << Output();
    ASSERT_EQ(Run("dump '" + out + "'"), 0) << Output();
    const std::string dump = Output();
    EXPECT_NE(dump.find("division 480"), std::string::npos) << dump;
    // At two ticks a millisecond, 120 ms is tick 240 and 360 ms is tick 720. The second column is
    // the distance from the event before: 720 - 240 = 480.
    EXPECT_NE(dump.find("       240      240  90 3C 64"), std::string::npos) << dump;
    EXPECT_NE(dump.find("       720      480  80 3C"), std::string::npos) << dump;
}

TEST_F(ToolTest, RecordWritesNothingWhenNothingCame) {
    const std::string out = dir.File("take.mid");
    EXPECT_EQ(Run("record '" + out + "' --seconds 0.1"), 1);
    EXPECT_NE(Output().find("nothing was recorded"), std::string::npos) << Output();
    // A failed take must not leave a file behind.
    EXPECT_NE(access(out.c_str(), F_OK), 0);
    EXPECT_EQ(Run("record '" + out + "' --device 4 --seconds 0.1"), 1);
    EXPECT_EQ(Run("record '" + out + "' --seconds soon"), 2);
}

}  // namespace
