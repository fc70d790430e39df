// The built-in synthesizer: how fast render-audio renders a three-minute General MIDI song
// against FluidSynth's own file renderer (side by side, on one core, same file and
// SoundFont), and how late note-ons reach the device's door while playing live, against
// the capture device.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "midi/event.h"
#include "midi/file.h"
#include "midi/list.h"
#include "midi/playback.h"
#include "midi/track.h"
#include "platform/mmsystem.h"

extern char** environ;

namespace {

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";
constexpr const char* kFluidSynth = "/usr/bin/fluidsynth";
const std::string kTool = std::string(VELL_BIN_DIR) + "/vellumtide";

double WallSeconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

std::int64_t MonotonicMicros() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

void SleepMs(int ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}

std::string TempDir() {
    char dir[] = "/tmp/vell-bench-synth-XXXXXX";
    return mkdtemp(dir);
}

// ---- A three-minute General MIDI song -------------------------------------------

constexpr std::uint16_t kDivision = 480;
constexpr int kBeatsAt120 = 180;  // 90 s
constexpr int kBeatsAt132 = 198;  // 90 s
constexpr double kSongSeconds = 180.0;

class TrackBuilder {
public:
    void Add(MidiEvent* e) {
        ListNode* node = Midi_EventCreateList(e, 0);
        tail_ = tail_ ? LIST_Nconc(tail_, node) : node;
        if (!head_) head_ = node;
    }
    void Note(std::int32_t t, std::uint8_t ch, std::uint8_t pitch, std::uint8_t vel,
              std::int32_t dur) {
        Add(Midi_EventCreateNote(t, ch, pitch, vel, dur));
    }
    void Sound(std::uint8_t kind, std::int32_t t, std::uint8_t ch, std::uint8_t d1,
               std::uint8_t d2) {
        Add(Midi_EventCreateSoundEvt(kind, t, ch, d1, d2));
    }
    ListNode* head() const { return head_; }

private:
    ListNode* head_ = nullptr;
    ListNode* tail_ = nullptr;
};

// Drums, bass, piano chords, a string pad and a melody over a I-vi-IV-V progression, with
// a tempo change halfway, pan and volume settings and some pitch bends.
std::vector<ListNode*> GeneralMidiSong() {
    const int beats = kBeatsAt120 + kBeatsAt132;
    const std::int32_t q = kDivision;
    const int roots[4] = {48, 45, 41, 43};  // C, A, F, G
    const int thirds[4] = {4, 3, 4, 4};
    std::mt19937 random(20);
    std::vector<TrackBuilder> t(6);
    t[0].Add(Midi_EventCreateTempoEvt(0, 120));
    t[0].Add(Midi_EventCreateTempoEvt(kBeatsAt120 * q, 132));
    struct Part {
        std::uint8_t channel, program, volume, pan;
    };
    const Part parts[5] = {
        {9, 0, 110, 64}, {1, 33, 100, 60}, {0, 0, 90, 40}, {2, 48, 70, 90}, {3, 73, 100, 70}};
    for (int p = 0; p < 5; ++p) {
        TrackBuilder& b = t[p + 1];
        b.Sound(0xC0, 0, parts[p].channel, parts[p].program, 0);
        b.Sound(0xB0, 0, parts[p].channel, 7, parts[p].volume);
        b.Sound(0xB0, 0, parts[p].channel, 10, parts[p].pan);
    }
    for (int beat = 0; beat < beats; ++beat) {
        const std::int32_t at = beat * q;
        const int chord = (beat / 4) % 4;
        const int root = roots[chord];
        // Drums: kick on 1 and 3, snare on 2 and 4, closed hi-hat in quavers.
        t[1].Note(at, 9, beat % 2 == 0 ? 36 : 38, 100, q / 4);
        t[1].Note(at, 9, 42, 70, q / 8);
        t[1].Note(at + q / 2, 9, 42, 60, q / 8);
        if (beat % 16 == 15) t[1].Note(at + q / 2, 9, 49, 90, q);
        // Bass: the root, then the fifth.
        t[2].Note(at, 1, static_cast<std::uint8_t>(root - 12 + (beat % 2 ? 7 : 0)), 95, q * 9 / 10);
        // Piano: the chord on every beat.
        for (int n : {0, thirds[chord], 7})
            t[3].Note(at, 0, static_cast<std::uint8_t>(root + 12 + n), 70, q * 8 / 10);
        // Strings: the chord held through the bar.
        if (beat % 4 == 0)
            for (int n : {0, thirds[chord], 7, 12})
                t[4].Note(at, 2, static_cast<std::uint8_t>(root + n), 60, 4 * q - 10);
        // Melody: quavers on the chord's scale, a bend now and then.
        for (int half = 0; half < 2; ++half) {
            const int step[7] = {0, 2, 4, 5, 7, 9, 11};
            const std::uint8_t pitch = static_cast<std::uint8_t>(72 + step[random() % 7]);
            t[5].Note(at + half * q / 2, 3, pitch, 85, q / 2 - 20);
        }
        if (beat % 8 == 7) {
            t[5].Sound(0xE0, at + q / 4, 3, 0x00, 0x50);
            t[5].Sound(0xE0, at + q / 2, 3, 0x00, 0x40);
        }
    }
    std::vector<ListNode*> tracks;
    for (TrackBuilder& b : t) tracks.push_back(b.head());
    return tracks;
}

bool WriteSong(const std::string& path, const std::vector<ListNode*>& tracks) {
    MidiHeader header{1, static_cast<std::uint16_t>(tracks.size()), kDivision};
    MidiFile* file = Midi_FileOpen(path.c_str(), &header, MIDI_FILE_WRITE);
    if (!file) return false;
    for (ListNode* track : tracks) {
        ListNode* twoPoint = Midi_TrackConvertToTwoPointRepre(track);
        std::int32_t last = 0;
        for (ListNode* n = twoPoint; n; n = n->next)
            last = std::max(last, static_cast<const MidiEvent*>(LIST_Data(n))->time);
        LIST_Nconc(twoPoint,
                   Midi_EventCreateList(Midi_EventCreateTextEvt(META_END_OF_TRACK, last, ""), 0));
        Midi_FileWriteTrack(file, twoPoint);
        Midi_TrackDelete(twoPoint);
    }
    return Midi_FileClose(file) == 0;
}

// Runs a program pinned to one core; answers its wall-clock seconds, or -1 on failure.
double RunPinned(const std::vector<std::string>& words, int cpu) {
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    cpu_set_t before, one;
    sched_getaffinity(0, sizeof before, &before);
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof one, &one);  // the child inherits it
    const double start = WallSeconds();
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    sched_setaffinity(0, sizeof before, &before);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(child, &status, 0);
    const double seconds = WallSeconds() - start;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Both renderers in turn, three times each, on the same core.
void BM_RenderThreeMinuteSongSideBySide(benchmark::State& state) {
    if (access(kSoundFont, R_OK) != 0 || access(kFluidSynth, X_OK) != 0) {
        state.SkipWithError("needs fluid-soundfont-gm and fluidsynth");
        return;
    }
    const std::string dir = TempDir();
    const std::string song = dir + "/song.mid";
    std::vector<ListNode*> tracks = GeneralMidiSong();
    const bool written = WriteSong(song, tracks);
    for (ListNode* t : tracks) Midi_TrackDelete(t);
    if (!written) {
        state.SkipWithError("the song cannot be written");
        return;
    }
    const int cpu = sched_getcpu();
    setenv("VELLUMTIDE_HOME", dir.c_str(), 1);  // no settings of the user's
    const std::vector<std::string> ours44 = {
        kTool,           "render-audio", song,          dir + "/ours.wav",
        "--sample-rate", "44100",        "--soundfont", kSoundFont};
    const std::vector<std::string> ours48 = {
        kTool, "render-audio", song, dir + "/ours48.wav", "--soundfont", kSoundFont};
    const std::vector<std::string> theirs = {kFluidSynth,         "-ni",      "-F",
                                             dir + "/theirs.wav", kSoundFont, song};
    for (auto _ : state) {
        std::vector<double> a, b, c;
        for (int round = 0; round < 3; ++round) {
            a.push_back(RunPinned(ours44, cpu));
            b.push_back(RunPinned(theirs, cpu));
            c.push_back(RunPinned(ours48, cpu));
        }
        if (*std::min_element(a.begin(), a.end()) < 0 ||
            *std::min_element(b.begin(), b.end()) < 0 ||
            *std::min_element(c.begin(), c.end()) < 0) {
            state.SkipWithError("a renderer failed");
            break;
        }
        state.counters["ours_44k_s"] = Median(a);
        state.counters["fluidsynth_44k_s"] = Median(b);
        state.counters["ours_48k_s"] = Median(c);
        state.counters["ours_44k_x_realtime"] = kSongSeconds / Median(a);
        state.counters["fluidsynth_44k_x_realtime"] = kSongSeconds / Median(b);
        state.counters["ours_48k_x_realtime"] = kSongSeconds / Median(c);
        state.counters["ours_over_fluidsynth"] = Median(a) / Median(b);
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

BENCHMARK(BM_RenderThreeMinuteSongSideBySide)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// ---- Lateness at the device's door ------------------------------------------------

// Every message the timer thread hands a device, stamped when the device has taken it.
constexpr std::size_t kMaxStamps = 1 << 20;
std::vector<std::int64_t> doorStamps(kMaxStamps);
std::atomic<std::size_t> doorCount{0};
std::atomic<bool> stamping{false};
pthread_t mainThread;

using ShortMsg = UINT (*)(HMIDIOUT, DWORD);

}  // namespace

// Stands in front of the platform's midiOutShortMsg for the engine, which calls it
// through the PLT: the timer thread's messages are stamped as they leave the door.
UINT midiOutShortMsg(HMIDIOUT out, DWORD message) {
    static const ShortMsg real =
        reinterpret_cast<ShortMsg>(dlsym(RTLD_NEXT, "_Z15midiOutShortMsgjj"));
    const UINT result = real(out, message);
    if (stamping.load(std::memory_order_relaxed) && !pthread_equal(pthread_self(), mainThread)) {
        const std::size_t i = doorCount.fetch_add(1, std::memory_order_relaxed);
        if (i < kMaxStamps) doorStamps[i] = MonotonicMicros();
    }
    return result;
}

namespace {

// 16 tracks, one per channel, each a note every 8 ms lasting 5 ms, offset by channel
// (4000 messages a second, as the engine's own benchmark plays), for `seconds`.
std::vector<ListNode*> DenseSong(int seconds, std::vector<std::int32_t>& dueTicks) {
    std::vector<TrackBuilder> tracks(16);
    tracks[0].Add(Midi_EventCreateTempoEvt(0, 125));  // 480000 us a quarter: a tick a ms
    for (int ch = 0; ch < 16; ++ch)
        for (int t = ch % 8; t < seconds * 1000 - 10; t += 8) {
            tracks[ch].Note(t, static_cast<std::uint8_t>(ch), 36 + (t / 8) % 48, 90, 5);
            dueTicks.push_back(t);
            dueTicks.push_back(t + 5);
        }
    std::sort(dueTicks.begin(), dueTicks.end());
    std::vector<ListNode*> heads;
    for (TrackBuilder& b : tracks) heads.push_back(b.head());
    return heads;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * (v.size() - 1))];
}

// Plays the dense song live into the capture device (0) or the synthesizer (1, into a
// WAV file at real-time pace) and reports how late each message left the door against
// its ideal millisecond.
void BM_DoorLateness(benchmark::State& state) {
    const bool synth = state.range(0) == 1;
    const std::string dir = TempDir();
    setenv("VELLUMTIDE_HOME", dir.c_str(), 1);
    setenv("VELLUMTIDE_MIDI_API", "none", 1);
    if (synth) {
        unsetenv("VELLUMTIDE_MIDI_CAPTURE");
        setenv("VELLUMTIDE_AUDIO", ("file:" + dir + "/live.wav").c_str(), 1);
    } else {
        setenv("VELLUMTIDE_MIDI_CAPTURE", (dir + "/capture.txt").c_str(), 1);
    }
    mainThread = pthread_self();
    for (auto _ : state) {
        std::vector<std::int32_t> due;
        std::vector<ListNode*> tracks = DenseSong(static_cast<int>(state.range(1)), due);
        MidiHeader header{1, 16, 480};
        const HMIDIOUT device = Midi_SeqOpenOutputDevice(0);
        if (!device) {
            state.SkipWithError("the device does not open");
            break;
        }
        doorCount = 0;
        stamping = true;
        PlayInfo* info = Midi_SeqPlayFile(device, &header, tracks.data(), -1, -1, 0, nullptr, 0);
        while (info && info->state.load() != PLAY_STOPPED) SleepMs(50);
        stamping = false;
        Midi_SeqDeletePlayInfo(info);
        Midi_SeqCloseOutputDevice(device);
        const std::size_t heard = std::min({doorCount.load(), due.size(), kMaxStamps});
        std::int64_t origin = INT64_MAX;
        for (std::size_t i = 0; i < heard; ++i)
            origin = std::min<std::int64_t>(origin, doorStamps[i] - due[i] * std::int64_t{1000});
        std::vector<double> lateMs;
        for (std::size_t i = 0; i < heard; ++i)
            lateMs.push_back((doorStamps[i] - origin - due[i] * std::int64_t{1000}) / 1000.0);
        state.counters["messages"] = static_cast<double>(due.size());
        state.counters["at_door"] = static_cast<double>(heard);
        state.counters["late_p50_ms"] = Percentile(lateMs, 0.50);
        state.counters["late_p99_ms"] = Percentile(lateMs, 0.99);
        state.counters["late_max_ms"] =
            lateMs.empty() ? 0 : *std::max_element(lateMs.begin(), lateMs.end());
        for (ListNode* t : tracks) Midi_TrackDelete(t);
    }
    unsetenv("VELLUMTIDE_AUDIO");
    unsetenv("VELLUMTIDE_MIDI_CAPTURE");
    std::system(("rm -rf '" + dir + "'").c_str());
}

BENCHMARK(BM_DoorLateness)
    ->ArgNames({"synth", "seconds"})
    ->Args({0, 30})
    ->Args({1, 30})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
