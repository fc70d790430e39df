// vellumtide render-audio run as a user would, and the sound it writes listened to:
// pitch, onset, silence between notes, timbre, sameness from run to run.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>

#include "synth_fixture.h"

using namespace synth_test;

namespace {

// Runs the tool in a process of its own and judges it by exit status, error text and the files it
// leaves, chiefly WAV files whose samples are measured. Songs, recordings and decoys lie in the
// fixture's folder, which the environment also names as the program's home. The two parameterised
// fixtures derive from the plain one and so share its folder and environment. Sound checks pair a
// due time, worked out from the song, with an onset, pitch or level measured there. Two tests fork
// the tool themselves, because they need a terminal or a process to interrupt.
constexpr const char* kScale = VELL_SOURCE_DIR "/examples/c-major-scale.mid";

class RenderAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("VELLUMTIDE_HOME", dir.path().c_str(), 1);  // the default SoundFont
        setenv("VELLUMTIDE_MIDI_API", "none", 1);
        unsetenv("VELLUMTIDE_MIDI_CAPTURE");
        // A value left over from the caller's shell would otherwise be inherited. The one test
        // that wants a live output sets the variable itself.
        unsetenv("VELLUMTIDE_AUDIO");
    }
    void TearDown() override { unsetenv("VELLUMTIDE_HOME"); }
    // Both paths are quoted here, while `more` goes in as it is and so may hold several words,
    // such as "--sample-rate 44100".
    RunResult Render(const std::string& in, const std::string& out, const std::string& more = "") {
        return RunTool("render-audio '" + in + "' '" + out + "' " + more, dir);
    }
    TempDir dir;
};

// The scale with the notes of every other crotchet left out, through the MIDI library.
bool WriteOddNotesOnly(const std::string& in, const std::string& out) {
    MidiHeader header{};
    // The header read here is used again for writing, so the copy keeps the division and its times
    // mean the same.
    MidiFile* file = Midi_FileOpen(in.c_str(), &header, MIDI_FILE_READ);
    if (!file) return false;
    std::vector<ListNode*> tracks;
    for (unsigned i = 0; i < header.numTracks && Midi_FileSkipToNextChunk(file, "MTrk") == 0; ++i) {
        ListNode* track = Midi_FileReadTrack(file);
        // From here each event's time counts from the start of the track, which the crotchet test
        // below depends on.
        Midi_TrackAggregateDeltas(track);
        tracks.push_back(track);
    }
    Midi_FileClose(file);
    MidiFile* written = Midi_FileOpen(out.c_str(), &header, MIDI_FILE_WRITE);
    for (ListNode* track : tracks) {
        ListNode* kept = nullptr;
        ListNode* tail = nullptr;
        for (ListNode* n = track; n; n = n->next) {
            MidiEvent* e = LIST_Payload<MidiEvent>(n);
            const int kind = e->status & 0xF0;
            // Whole division gives the crotchet an event falls in: with a division of 480, times 0
            // to 479 give 0 and are dropped, 480 to 959 give 1 and are kept. Note on and note off
            // are judged separately, so a note has to end within the crotchet it starts in. Events
            // of other kinds, such as tempo, pass through.
            if ((kind == 0x80 || kind == 0x90) && (e->time / header.division) % 2 == 0) continue;
            // A node of its own leaves the source list intact for the walk along `next`, and lets
            // the two lists be deleted separately.
            ListNode* node = Midi_EventCreateList(e, 1);
            tail = tail ? LIST_Nconc(tail, node) : node;
            // The first node kept is the head that the writing and the deleting below need.
            if (!kept) kept = node;
        }
        // If the output could not be opened, the loop still runs so that the lists are freed; the
        // function then returns false.
        if (written) Midi_FileWriteTrack(written, kept);
        Midi_TrackDelete(kept);
        Midi_TrackDelete(track);
    }
    return written && Midi_FileClose(written) == 0;
}

TEST_F(RenderAudioTest, TheCMajorScaleSoundsEachNoteAtItsPitchAndOnTime) {
    const RunResult r = Render(kScale, dir.File("scale.wav"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.errors, "");  // no progress when standard error is no terminal
    const Sound s = ReadWav(dir.File("scale.wav"));
    ASSERT_EQ(s.rate, 48000u);
    ASSERT_EQ(s.channels, 2u);
    // Each note starts over the release of the one before. The synthesizer adds voices up,
    // so the scale less its odd notes is its even notes alone, each starting in silence.
    ASSERT_TRUE(WriteOddNotesOnly(kScale, dir.File("odd.mid")));
    ASSERT_EQ(Render(dir.File("odd.mid"), dir.File("odd.wav")).status, 0);
    const Sound odd = ReadWav(dir.File("odd.wav"));
    const Sound even = Difference(s, odd);
    const int pitches[8] = {60, 62, 64, 65, 67, 69, 71, 72};
    for (int i = 0; i < 8; ++i) {
        const double due = 0.5 * i;  // a crotchet at 120 a minute
        // Note 3, for example, is due at 1.5 s in crotchet 3, which WriteOddNotesOnly keeps, so
        // its start is sought in `odd`. Note 4, due at 2 s, is sought in the difference.
        const double start = NoteStart(i % 2 ? odd : even, due);
        EXPECT_GE(start, due) << "note " << i;
        EXPECT_LE(start, due + 0.005) << "note " << i;
        const double f = FundamentalHz(s, due + 0.05);
        // Neighbouring semitones lie about 6% apart, so a tolerance of 1% cannot take one note for
        // the next.
        EXPECT_NEAR(f / PitchHz(pitches[i]), 1.0, 0.01) << "note " << i << ": " << f << " Hz";
    }
    // The last note ends at 4 s; its release and the reverb ring out, then the file ends.
    EXPECT_GT(s.Seconds(), 4.0);
    EXPECT_LT(s.Seconds(), 6.0);
    EXPECT_LT(Rms(s, s.Seconds() - 0.01, s.Seconds()), 1e-4);
}

// Notes of known pitch, program and length, with silence between them; the piano's A4
// comes twice, so that the timbre test has a measure of sameness too.
const std::vector<Note> kKnownNotes = {
    {0, 400, 57, 0},      // A3, piano
    {1000, 400, 69, 0},   // A4, piano
    {2000, 400, 76, 73},  // E5, flute
    {3000, 400, 69, 73},  // A4, flute
    {4000, 400, 64, 56},  // E4, trumpet
    {5000, 400, 69, 0},   // A4, piano again
};

// The parameter is the sample rate in Hz.
class KnownNotesTest : public RenderAudioTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(KnownNotesTest, SoundAtTheirPitchOnTimeWithSilenceBetween) {
    const unsigned rate = GetParam();
    ASSERT_TRUE(WriteNotes(dir.File("notes.mid"), kKnownNotes));
    const RunResult r = Render(dir.File("notes.mid"), dir.File("notes.wav"),
                               "--sample-rate " + std::to_string(rate));
    ASSERT_EQ(r.status, 0) << r.output;
    const Sound s = ReadWav(dir.File("notes.wav"));
    ASSERT_EQ(s.rate, rate);
    for (const Note& n : kKnownNotes) {
        const double start = n.startMs / 1000.0, end = (n.startMs + n.lengthMs) / 1000.0;
        const double onset = NoteStart(s, start);
        EXPECT_GE(onset, start) << n.startMs;
        EXPECT_LE(onset, start + 0.005) << n.startMs;
        const double f = FundamentalHz(s, start + 0.04);
        EXPECT_NEAR(f / PitchHz(n.pitch), 1.0, 0.01) << n.startMs << ": " << f << " Hz";
        // The last tenth of a second before the next note is silent: 40 dB below the note.
        const double note = Rms(s, start + 0.05, end);
        // Measured against the note itself, so a quiet program is held to the same drop as a loud
        // one. The window opens half a second after the note ends, leaving the release time to
        // fade.
        EXPECT_LT(Rms(s, start + 0.9, start + 1.0), note / 100) << n.startMs;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, KnownNotesTest, ::testing::Values(48000u, 44100u));

TEST_F(RenderAudioTest, AProgramChangeChangesTheSpectrumAndTheSameSongRendersToTheSameSamples) {
    ASSERT_TRUE(WriteNotes(dir.File("notes.mid"), kKnownNotes));
    ASSERT_EQ(Render(dir.File("notes.mid"), dir.File("one.wav")).status, 0);
    ASSERT_EQ(Render(dir.File("notes.mid"), dir.File("two.wav")).status, 0);
    const std::string one = ReadFile(dir.File("one.wav"));
    // A plain WAV header takes 44 bytes. Without this check two files with no sound in them would
    // pass as equal.
    ASSERT_GT(one.size(), 44u);
    // EXPECT_EQ would print both files in full on a failure.
    EXPECT_TRUE(one == ReadFile(dir.File("two.wav")));

    const Sound s = ReadWav(dir.File("one.wav"));
    // The three profiles are taken 40 ms into the notes at 1, 3 and 5 s, all A4 at 440 Hz, so that
    // pitch does not enter into the comparison.
    const std::vector<double> piano = HarmonicProfile(s, 1.04, 440.0);
    const std::vector<double> flute = HarmonicProfile(s, 3.04, 440.0);
    const std::vector<double> pianoAgain = HarmonicProfile(s, 5.04, 440.0);
    const double change = Distance(piano, flute), same = Distance(piano, pianoAgain);
    EXPECT_LT(same, 0.1) << same;
    EXPECT_GT(change, 0.3) << change;
}

TEST_F(RenderAudioTest, ShowsThePercentOfTheSongOnATerminal) {
    int terminal = -1;
    // The child gets the new terminal as its standard input, output and error, so the progress
    // hidden in the scale test is shown here.
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string out = dir.File("scale.wav");
        execl(kTool.c_str(), "vellumtide", "render-audio", kScale, out.c_str(),
              static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit ends the child without running the test program's own
        // exit handlers, and 127 fails the status check below.
        _exit(127);
    }
    std::string shown;
    char buffer[256];
    // The output is read to its end before waitpid, since a child that fills the terminal's buffer
    // would block and never exit. On Linux the read fails with EIO once the child's side is
    // closed, so an error ends the loop just as zero does.
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) shown.append(buffer, n);
    int status = 0;
    waitpid(child, &status, 0);
    close(terminal);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
    EXPECT_NE(shown.find("rendering:  50%"), std::string::npos) << shown;
    EXPECT_NE(shown.find("rendering: 100%"), std::string::npos) << shown;
    EXPECT_EQ(shown.back(), '\n');
}

// One refused command line. `name` becomes part of the test's name, so it may hold only letters
// and digits. In the cases below, status 2 goes with a wrong command line and 1 with files that
// cannot be used.
struct BadCall {
    const char* name;
    const char* args;  // IN, OUT and DIR stand for the test's files
    int status;
    const char* message;
};

class RenderAudioRefusalTest : public RenderAudioTest,
                               public ::testing::WithParamInterface<BadCall> {};

TEST_P(RenderAudioRefusalTest, SaysWhatIsWrongAndWritesNothing) {
    const BadCall& c = GetParam();
    ASSERT_TRUE(WriteNotes(dir.File("in.mid"), {{0, 100, 60, 0}}));
    std::ofstream(dir.File("garbage.mid")) << "no MIDI here";
    // The second note ends at 23,000.1 s, about 6:23:20. At 48000 Hz in two channels that is some
    // 2.2 thousand million samples, which even at two bytes each exceed the 4 GiB that a WAV
    // file's 32-bit size can state.
    ASSERT_TRUE(WriteNotes(dir.File("hours.mid"), {{0, 100, 60, 0}, {23000000, 100, 62, 0}}));
    std::string args = c.args;
    for (const auto& [what, with] : {std::pair<std::string, std::string>{"IN", dir.File("in.mid")},
                                     {"OUT", dir.File("out.wav")},
                                     {"DIR", dir.path()}})
        for (std::size_t at = args.find(what); at != std::string::npos; at = args.find(what))
            args.replace(at, what.size(), with);
    const RunResult r = RunTool("render-audio " + args, dir);
    EXPECT_EQ(r.status, c.status) << r.output;
    std::string message = c.message;
    // Only DIR is replaced here, because the usage message contains IN and OUT as literal text.
    for (std::size_t at = message.find("DIR"); at != std::string::npos; at = message.find("DIR"))
        message.replace(at, 3, dir.path());
    EXPECT_NE(r.errors.find(message), std::string::npos) << r.errors;
    EXPECT_FALSE(Exists(dir.File("out.wav")));
    // The pattern also catches a leftover whose name merely begins with out.wav.
    for (const std::string& name : FindFiles(dir.path().c_str(), "out.wav*")) ADD_FAILURE() << name;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, RenderAudioRefusalTest,
    ::testing::Values(
        BadCall{"NoOutput", "IN", 2, "usage: vellumtide render-audio IN.mid OUT.wav"},
        BadCall{"RateTooLow", "IN OUT --sample-rate 4000", 2, "--sample-rate wants 8000 to 96000"},
        BadCall{"RateNotANumber", "IN OUT --sample-rate fast", 2, "--sample-rate wants"},
        BadCall{"UnknownOption", "IN OUT --loud", 2, "unknown or incomplete option `--loud'"},
        BadCall{"MissingInput", "DIR/absent.mid OUT", 1, "cannot read DIR/absent.mid"},
        BadCall{"NotMidi", "DIR/garbage.mid OUT", 1, "cannot read DIR/garbage.mid"},
        BadCall{"MissingSoundFont", "IN OUT --soundfont DIR/absent.sf2", 1,
                "The synthesizer's SoundFont DIR/absent.sf2 is missing."},
        BadCall{"TooLongForAWavFile", "DIR/hours.mid OUT", 1,
                "DIR/hours.mid lasts 6:23:20, longer than a WAV file at 48000 Hz holds"},
        BadCall{"OutputInAMissingFolder", "IN DIR/no/out.wav", 1,
                "cannot create a file beside DIR/no/out.wav: No such file or directory"}),
    [](const ::testing::TestParamInfo<BadCall>& info) { return info.param.name; });

TEST_F(RenderAudioTest, InterruptedItLeavesTheFileThatWasThere) {
    // Ten minutes of song: far longer than the test waits.
    ASSERT_TRUE(WriteNotes(dir.File("long.mid"), {{0, 100, 60, 0}, {600000, 100, 62, 0}}));
    std::ofstream(dir.File("out.wav")) << "the user's own file";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        // Keeps the child's progress and messages out of the test's own output.
        dup2(null, 2);
        const std::string in = dir.File("long.mid"), out = dir.File("out.wav");
        execl(kTool.c_str(), "vellumtide", "render-audio", in.c_str(), out.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // Interrupted once the sound is being written (into the save's temporary).
    for (int i = 0; i < 2000 && FindFiles(dir.path().c_str(), ".vellsave-*").empty(); ++i)
        SleepMs(5);
    SleepMs(100);
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    // The tool has to catch the signal and exit by itself; a process killed by SIGINT would not
    // count as exited.
    ASSERT_TRUE(WIFEXITED(status));
    // 128 plus 2, the number of SIGINT, as shells report an interrupted command.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_EQ(ReadFile(dir.File("out.wav")), "the user's own file");
    EXPECT_EQ(FindFiles(dir.path().c_str(), ".vellsave-*"), std::vector<std::string>{});
}

// ---- play, as the sequencer plays, into the synthesizer -------------------------------

TEST_F(RenderAudioTest, PlayPlaysThroughTheSynthesizerLikeAnyDevice) {
    setenv("VELLUMTIDE_AUDIO", ("file:" + dir.File("live.wav")).c_str(), 1);
    ASSERT_TRUE(WriteNotes(dir.File("in.mid"), {{0, 300, 69, 0}}));
    const RunResult r = RunTool("play '" + dir.File("in.mid") + "' --device 0", dir);
    // Cleared before the first assertion that can leave the test, since TearDown does not clear
    // it.
    unsetenv("VELLUMTIDE_AUDIO");
    ASSERT_EQ(r.status, 0) << r.output;
    const Sound s = ReadWav(dir.File("live.wav"));
    ASSERT_EQ(s.rate, 48000u);
    // The whole file is searched, because a live recording also holds the time before the song
    // starts and the note has no fixed place in it.
    const double onset = Onset(s, 0, s.Seconds(), 0.002);
    ASSERT_GE(onset, 0);
    EXPECT_NEAR(FundamentalHz(s, onset + 0.03, 8192) / 440.0, 1.0, 0.01);
}

}  // namespace
