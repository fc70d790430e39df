// Live playback through the synthesizer: into a WAV file taken in real time, compared with
// the offline rendering of the same song, and into a JACK server of the test's own, heard
// by a JACK client of the test.
#include <fcntl.h>
#include <jack/jack.h>
#include <signal.h>

#include <atomic>
#include <memory>

#include "midi/playback.h"
#include "platform/user.h"
#include "synth_fixture.h"

using namespace synth_test;

namespace {

// Frames the live output takes at a time (FluidSynth's period) at 48 kHz.
constexpr double kPeriodSeconds = 64.0 / 48000;

// Notes far enough apart for each to start in silence, at multiples of 4 ms so that the
// offline rendering (1 ms steps, 64-frame blocks) starts each exactly on time.
const std::vector<Note> kSparseNotes = {
    {0, 120, 60, 0},    {504, 120, 64, 0},  {1000, 120, 67, 0},
    {1508, 120, 72, 0}, {2000, 120, 69, 0}, {2492, 120, 62, 0},
};

class LiveSynthTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("VELLUMTIDE_HOME", dir.path().c_str(), 1);
        setenv("VELLUMTIDE_MIDI_API", "none", 1);
        unsetenv("VELLUMTIDE_MIDI_CAPTURE");
        finished = RegisterWindowMessage(PLAY_FINISHED_MESSAGE);
    }
    void TearDown() override {
        unsetenv("VELLUMTIDE_AUDIO");
        unsetenv("VELLUMTIDE_HOME");
    }
    // Plays the song through the engine into the synthesizer as the sequencer does, and
    // keeps it open `ringMs` longer for the release.
    void PlayLive(const std::string& song, int ringMs) {
        MidiHeader header{};
        MidiFile* file = Midi_FileOpen(song.c_str(), &header, MIDI_FILE_READ);
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(Midi_FileSkipToNextChunk(file, "MTrk"), 0);
        ListNode* track = Midi_FileReadTrack(file);
        Midi_FileClose(file);
        Midi_TrackAggregateDeltas(track);
        Midi_TrackConvertToOnePointRepre(track);
        const int device = SynthDevice();
        ASSERT_GE(device, 0);
        const HMIDIOUT out = Midi_SeqOpenOutputDevice(static_cast<UINT>(device));
        ASSERT_NE(out, 0u);
        ListNode* heads[] = {track};
        PlayInfo* info = Midi_SeqPlayFile(out, &header, heads, -1, -1, 0, nullptr, 0);
        ASSERT_NE(info, nullptr);
        bool done = false;
        for (int waited = 0; !done && waited < 20000; ++waited) {
            MSG msg;
            while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
                if (msg.message == finished) done = true;
        }
        EXPECT_TRUE(done);
        Midi_SeqStopFile(info);
        Midi_SeqDeletePlayInfo(info);
        SleepMs(ringMs);
        EXPECT_EQ(Midi_SeqCloseOutputDevice(out), MMSYSERR_NOERROR);
        Midi_TrackDelete(track);
    }

    TempDir dir;
    UINT finished = 0;
};

// Where each note starts, in seconds from the start of the file.
std::vector<double> Onsets(const Sound& s, const std::vector<Note>& notes, double origin) {
    std::vector<double> onsets;
    for (const Note& n : notes) {
        const double at = origin + n.startMs / 1000.0;
        onsets.push_back(NoteStart(s, at));
    }
    return onsets;
}

TEST_F(LiveSynthTest, IntoAFileInRealTimeItSoundsAsTheOfflineRendering) {
    ASSERT_TRUE(WriteNotes(dir.File("song.mid"), kSparseNotes));
    setenv("VELLUMTIDE_AUDIO", ("file:" + dir.File("live.wav")).c_str(), 1);
    PlayLive(dir.File("song.mid"), 300);
    const RunResult r = RunTool(
        "render-audio '" + dir.File("song.mid") + "' '" + dir.File("offline.wav") + "'", dir);
    ASSERT_EQ(r.status, 0) << r.output;

    const Sound live = ReadWav(dir.File("live.wav")), offline = ReadWav(dir.File("offline.wav"));
    ASSERT_EQ(live.rate, 48000u);
    ASSERT_EQ(offline.rate, 48000u);
    // The file output starts when the device opens; the song a little later.
    const double liveStart = Onset(live, 0, live.Seconds(), 8.0f / 32768);
    ASSERT_GE(liveStart, 0);
    const std::vector<double> a = Onsets(offline, kSparseNotes, 0);
    const std::vector<double> b = Onsets(live, kSparseNotes, liveStart);
    double lowest = 1e9, highest = -1e9;
    std::string starts;
    for (std::size_t i = 0; i < kSparseNotes.size(); ++i) {
        ASSERT_GE(a[i], 0) << i;
        ASSERT_GE(b[i], 0) << i;
        char line[80];
        std::snprintf(line, sizeof line, "\nnote %zu: offline %.3f ms, live %.3f ms", i,
                      a[i] * 1000, b[i] * 1000);
        starts += line;
        lowest = std::min(lowest, b[i] - a[i]);
        highest = std::max(highest, b[i] - a[i]);
        const double fa = FundamentalHz(offline, a[i] + 0.01, 4096);
        const double fb = FundamentalHz(live, b[i] + 0.01, 4096);
        EXPECT_NEAR(fb / fa, 1.0, 0.01) << i;
    }
    // Live, a message waits at most one period for the output to take it; the timer's
    // own lateness on a loaded machine is allowed a millisecond beyond.
    EXPECT_LE(highest - lowest, kPeriodSeconds + 0.001)
        << "live onsets differ from the rendering's by " << lowest * 1000 << " to "
        << highest * 1000 << " ms" << starts;
    std::printf("live minus offline onsets: %.3f to %.3f ms (period %.3f ms)\n", lowest * 1000,
                highest * 1000, kPeriodSeconds * 1000);
}

// ---- JACK ---------------------------------------------------------------------------

// A JACK client of the test's: two inputs, and the loudest sample of each period with
// the time it arrived.
class Ear {
public:
    struct Period {
        std::int64_t micros;
        float peak;
    };
    bool Open() {
        client_ = jack_client_open("vellumtide-test-ear", JackNoStartServer, nullptr);
        if (!client_) return false;
        left_ = jack_port_register(client_, "left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        right_ = jack_port_register(client_, "right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client_, Process, this);
        return left_ && right_ && jack_activate(client_) == 0;
    }
    ~Ear() {
        if (client_) jack_client_close(client_);
    }
    // Connects every output port of the client whose name starts with `prefix`.
    int ConnectFrom(const std::string& prefix) {
        const char** ports = jack_get_ports(client_, ("^" + prefix).c_str(),
                                            JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
        int connected = 0;
        for (int i = 0; ports && ports[i]; ++i)
            if (jack_connect(client_, ports[i], jack_port_name(i % 2 ? right_ : left_)) == 0)
                ++connected;
        jack_free(ports);
        return connected;
    }
    std::vector<Period> Heard() const {
        const std::size_t n = std::min(count_.load(std::memory_order_acquire), periods_.size());
        return std::vector<Period>(periods_.begin(), periods_.begin() + n);
    }

private:
    // JACK's process thread: no allocation, no lock.
    static int Process(jack_nframes_t frames, void* data) {
        auto* ear = static_cast<Ear*>(data);
        float peak = 0;
        for (jack_port_t* port : {ear->left_, ear->right_}) {
            const auto* in = static_cast<const float*>(jack_port_get_buffer(port, frames));
            for (jack_nframes_t i = 0; i < frames; ++i) peak = std::max(peak, std::fabs(in[i]));
        }
        const std::size_t i = ear->count_.load(std::memory_order_relaxed);
        if (i < ear->periods_.size()) {
            timespec t;
            clock_gettime(CLOCK_MONOTONIC, &t);
            ear->periods_[i] = {static_cast<std::int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000,
                                peak};
            ear->count_.store(i + 1, std::memory_order_release);
        }
        return 0;
    }
    jack_client_t* client_ = nullptr;
    jack_port_t* left_ = nullptr;
    jack_port_t* right_ = nullptr;
    std::vector<Period> periods_ = std::vector<Period>(1 << 16);
    std::atomic<std::size_t> count_{0};
};

std::int64_t NowMicros() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// A private JACK server with the dummy driver, named for this process.
class JackSynthTest : public LiveSynthTest {
protected:
    void SetUp() override {
        LiveSynthTest::SetUp();
        if (access(kJackd, X_OK) != 0) GTEST_SKIP() << "jackd is not installed (Debian jackd2)";
        const std::string name = "vellumtide-synth-test-" + std::to_string(getpid());
        setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        server = StartDummyJackServer(name, serverLog);
        ASSERT_GE(server, 0);
        ear = std::make_unique<Ear>();
        bool open = false;
        for (int i = 0; i < 100 && !(open = ear->Open()); ++i) {
            ear = std::make_unique<Ear>();
            SleepMs(50);
        }
        ASSERT_TRUE(open) << "the JACK server did not start";
    }
    void TearDown() override {
        ear.reset();
        StopJackServer(server);
        unsetenv("JACK_DEFAULT_SERVER");
        unsetenv("JACK_NO_START_SERVER");
        if (HasFailure()) std::fprintf(stderr, "jackd: %s\n", ReadFile(serverLog).c_str());
        LiveSynthTest::TearDown();
    }
    pid_t server = -1;
    std::string serverLog = dir.File("jackd.log");
    std::unique_ptr<Ear> ear;
};

TEST_F(JackSynthTest, WithAJackServerRunningItPlaysIntoJackAndFallsSilentAfterTheNotes) {
    unsetenv("VELLUMTIDE_AUDIO");  // chosen as the desktop expects: JACK, since it runs
    const HMIDIOUT out = Midi_SeqOpenOutputDevice(0);
    ASSERT_NE(out, 0u) << "the synthesizer did not open on JACK";
    ASSERT_EQ(ear->ConnectFrom("Vellumtide Synth:"), 2);
    const std::int64_t start = NowMicros();
    // A chord as the engine would send it, then silence.
    ASSERT_EQ(midiOutShortMsg(out, 0x643C90), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutShortMsg(out, 0x6440), MMSYSERR_NOERROR);
    SleepMs(400);
    ASSERT_EQ(midiOutShortMsg(out, 0x003C80), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutShortMsg(out, 0x0040), MMSYSERR_NOERROR);
    const std::int64_t released = NowMicros();
    SleepMs(2500);  // the release and the reverb die away
    const std::vector<Ear::Period> heard = ear->Heard();
    EXPECT_EQ(Midi_SeqCloseOutputDevice(out), MMSYSERR_NOERROR);

    int sounding = 0, quietWhileSounding = 0, loudAfter = 0, after = 0;
    for (const Ear::Period& p : heard) {
        if (p.micros > start + 50000 && p.micros < start + 350000) {
            ++sounding;
            if (p.peak < 0.002f) ++quietWhileSounding;
        }
        if (p.micros > released + 2000000) {
            ++after;
            if (p.peak > 1e-4f) ++loudAfter;
        }
    }
    EXPECT_GT(sounding, 100);  // 300 ms of 1.3 ms periods, less a loaded machine's gaps
    EXPECT_EQ(quietWhileSounding, 0);
    EXPECT_GT(after, 100);
    EXPECT_EQ(loudAfter, 0);
}

}  // namespace
