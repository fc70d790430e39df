// Whole-program timing of the engine: a dense minute played into the capture device.
// Reports the lateness of each message against its ideal millisecond, the messages
// lost, and the CPU the timer thread used while playing and while paused.
#include "midi/playback.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "midi/event.h"
#include "midi/list.h"
#include "midi/track.h"
#include "platform/mmsystem.h"

namespace {

// Division 480 at 480000 us a quarter: exactly one tick a millisecond, so a message
// due at tick t belongs to the callback t + 1 ms after the timer started.
constexpr std::uint16_t kDivision = 480;
constexpr std::uint32_t kTempo = 480000;
constexpr int kSeconds = 60;

double CpuSeconds() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double WallSeconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

void SleepMs(int ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}

ListNode* Append(ListNode*& head, ListNode* tail, MidiEvent* e) {
    ListNode* node = Midi_EventCreateList(e, 0);
    if (!head) head = node;
    return tail ? LIST_Nconc(tail, node) : node;
}

// 16 tracks, one per channel, each a note every 8 ms lasting 5 ms, offset by channel:
// 4000 messages a second. Answers the ticks at which messages fall due.
std::vector<ListNode*> DenseSong(std::vector<std::int32_t>& dueTicks) {
    std::vector<ListNode*> tracks(16, nullptr);
    for (int ch = 0; ch < 16; ++ch) {
        ListNode* tail = nullptr;
        if (ch == 0) {
            MidiEvent* tempo = Midi_EventCreateTempoEvt(0, 125);  // 480000 us a quarter
            tail = Append(tracks[ch], tail, tempo);
        }
        for (int t = ch % 8; t < kSeconds * 1000 - 10; t += 8) {
            tail = Append(
                tracks[ch], tail,
                Midi_EventCreateNote(t, static_cast<std::uint8_t>(ch), 36 + (t / 8) % 48, 90, 5));
            dueTicks.push_back(t);
            dueTicks.push_back(t + 5);
        }
    }
    std::sort(dueTicks.begin(), dueTicks.end());
    return tracks;
}

std::vector<std::int64_t> CaptureStamps(const std::string& path) {
    std::vector<std::int64_t> stamps;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) stamps.push_back(std::stoll(line));
    return stamps;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * (v.size() - 1))];
}

void BM_PlayDenseMinuteIntoCapture(benchmark::State& state) {
    char dir[] = "/tmp/vell-bench-XXXXXX";
    const std::string capture = std::string(mkdtemp(dir)) + "/capture.txt";
    setenv("VELLUMTIDE_MIDI_CAPTURE", capture.c_str(), 1);
    setenv("VELLUMTIDE_MIDI_API", "none", 1);
    for (auto _ : state) {
        std::vector<std::int32_t> due;
        std::vector<ListNode*> tracks = DenseSong(due);
        MidiHeader header{1, 16, kDivision};
        const HMIDIOUT device = Midi_SeqOpenOutputDevice(0);
        if (!device) {
            state.SkipWithError("the capture device does not open");
            return;
        }
        const double cpuBefore = CpuSeconds();
        const double wallBefore = WallSeconds();
        PlayInfo* info = Midi_SeqPlayFile(device, &header, tracks.data(), -1, -1, 0, nullptr, 0);
        while (info && info->state.load() != PLAY_STOPPED) SleepMs(100);
        const double playingCpu = (CpuSeconds() - cpuBefore) / (WallSeconds() - wallBefore);
        Midi_SeqDeletePlayInfo(info);

        // A paused playback keeps its timer: what that costs while nothing plays.
        PlayInfo* paused = Midi_SeqPlayFile(device, &header, tracks.data(), -1, -1, 1, nullptr, 0);
        Midi_SeqPause(paused, 1);
        const double pausedCpuBefore = CpuSeconds();
        const double pausedWallBefore = WallSeconds();
        SleepMs(5000);
        const double pausedCpu =
            (CpuSeconds() - pausedCpuBefore) / (WallSeconds() - pausedWallBefore);
        Midi_SeqStopFile(paused);
        Midi_SeqDeletePlayInfo(paused);
        Midi_SeqCloseOutputDevice(device);

        std::vector<std::int64_t> stamps = CaptureStamps(capture);
        const std::size_t heard = std::min(stamps.size(), due.size());
        // Time zero of the grid: taken from the message least behind its millisecond.
        std::int64_t origin = INT64_MAX;
        for (std::size_t i = 0; i < heard; ++i)
            origin = std::min<std::int64_t>(origin, stamps[i] - (due[i] + 1) * std::int64_t{1000});
        std::vector<double> lateMs;
        for (std::size_t i = 0; i < heard; ++i)
            lateMs.push_back(
                static_cast<double>(stamps[i] - origin - (due[i] + 1) * std::int64_t{1000}) /
                1000.0);
        state.counters["messages"] = static_cast<double>(due.size());
        state.counters["lost"] = static_cast<double>(due.size()) -
                                 static_cast<double>(std::min(stamps.size(), due.size()));
        state.counters["late_p50_ms"] = Percentile(lateMs, 0.50);
        state.counters["late_p99_ms"] = Percentile(lateMs, 0.99);
        state.counters["late_max_ms"] =
            lateMs.empty() ? 0 : *std::max_element(lateMs.begin(), lateMs.end());
        state.counters["cpu_playing_pct"] = playingCpu * 100;
        state.counters["cpu_paused_pct"] = pausedCpu * 100;
        for (ListNode* t : tracks) Midi_TrackDelete(t);
    }
    unlink(capture.c_str());
    rmdir(dir);
}

BENCHMARK(BM_PlayDenseMinuteIntoCapture)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The callback's own work: the dense song's minute driven by hand, one call a millisecond
// of engine time, to no device (so no message costs anything past the engine).
void BM_CallbackOverADenseMinute(benchmark::State& state) {
    std::vector<std::int32_t> due;
    std::vector<ListNode*> tracks = DenseSong(due);
    MidiHeader header{1, 16, kDivision};
    constexpr int kCallbacks = kSeconds * 1000;
    for (auto _ : state) {
        state.PauseTiming();
        PlayInfo* info = Midi_SeqPlayFile(0, &header, tracks.data(), -1, -1, 0, nullptr, 0);
        timeKillEvent(info->timerId);
        state.ResumeTiming();
        for (int ms = 0; ms < kCallbacks; ++ms)
            Midi_SeqIntCB(0, 0, reinterpret_cast<DWORD_PTR>(info), 0, 0);
        state.PauseTiming();
        Midi_SeqDeletePlayInfo(info);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCallbacks);
    for (ListNode* t : tracks) Midi_TrackDelete(t);
}

BENCHMARK(BM_CallbackOverADenseMinute)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
