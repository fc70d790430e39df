// The sequencer program, offscreen, on a piece of 1,000,000 events in 16 tracks: Open and
// the track list it shows, Save, each whole-track command of the track list on a track of
// 1,000,000 events, and the frame's message handling while a playback runs.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/offscreen_sequencer.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "sequencer/command_ids.h"
#include "sequencer/current_piece.h"
#include "sequencer/sequencer_app.h"
#include "sequencer/sequencer_frame.h"
#include "sequencer/track_dialogs.h"
#include "sequencer/track_list.h"

namespace {

using namespace vell::sequencer;
using bench::Be32;

// A track chunk of `notes` notes (two events each) on `channel`, a note every 12 ticks
// lasting 10, pitches walking over two octaves, with a name.
std::string NoteChunk(int notes, int channel) {
    // The explicit length of 4 keeps the leading zero byte, the delta time, at which a plain C
    // string would end. The last byte, 5, is the length of the name "Track" and must change with
    // it.
    std::string events = std::string("\x00\xFF\x03\x05", 4) + "Track";
    for (int i = 0; i < notes; ++i) {
        const char pitch = static_cast<char>(48 + i % 24);
        // Each note starts 2 ticks after the one before it ended, and that one lasted 10: 2 + 10 =
        // 12. Deltas below 128 fit in one byte, so no longer variable-length form is needed.
        events +=
            {static_cast<char>(i == 0 ? 0 : 2), static_cast<char>(0x90 | channel), pitch, 0x40};
        events += {10, static_cast<char>(0x80 | channel), pitch, 0x40};
    }
    events += std::string("\x00\xFF\x2F\x00", 4);
    // The chunk length counts the end-of-track event too, so it is taken only once all the events
    // are in.
    return "MTrk" + Be32(static_cast<unsigned>(events.size())) + events;
}

std::string Smf(const std::vector<std::string>& chunks) {
    std::string bytes = "MThd" + Be32(6) + std::string("\x00\x01", 2);
    // The track count is written high byte first: 16 chunks give 00 10. The bytes 01 E0 are 1 *
    // 256 + 224 = 480.
    bytes += {static_cast<char>(chunks.size() >> 8), static_cast<char>(chunks.size()), 0x01,
              static_cast<char>(0xE0)};  // division 480
    for (const std::string& chunk : chunks) bytes += chunk;
    return bytes;
}

struct Program : bench::OffscreenSequencer {
    // What to set in a dialog before it is accepted, by dialog id. A dialog with no entry is
    // accepted as it opens.
    std::map<int, std::function<void(HWND)>> dialogs;

    Program() : OffscreenSequencer("sequencer") {
        // 16 tracks of 62,500 events (with the name and the end): 1,000,000 events.
        std::vector<std::string> sixteen;
        // 31,249 notes make 62,498 events, and the name and the end bring them to 62,500. The
        // track number serves as the channel, and 0 to 15 just fits the low half of the status
        // byte.
        for (int t = 0; t < 16; ++t) sixteen.push_back(NoteChunk(31249, t));
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything opens it.
        std::ofstream(dir + "/sixteen.mid", std::ios::binary) << Smf(sixteen);
        // A track of 1,000,000 events as the sequencer holds it (notes carry their
        // durations), and a second for Merge.
        std::ofstream(dir + "/one.mid", std::ios::binary)
            << Smf({NoteChunk(999998, 0), NoteChunk(1000, 1)});
        // The entry runs before the click on OK, so its settings are in place when the dialog is
        // accepted. Without this hook a command would wait in its dialog for a user.
        vell::testing::SetDialogInitHook([this](HWND dialog, int id) {
            const auto found = dialogs.find(id);
            if (found != dialogs.end()) found->second(dialog);
            vell::testing::ClickDlgItem(dialog, ID_OK);
        });
        Start();
    }
    // Clearing the modified mark first lets Close meet a piece marked unchanged, even after a
    // command has edited it.
    void Reopen(const std::string& name) {
        ThePiece().modified = false;
        frame->Close();
        frame->OpenFile(dir + "/" + name);
        vell::testing::RunUntilIdle();
    }
    // SendMessage returns when the command has been handled. Running until idle then takes in the
    // messages it left queued, so a caller's timing covers them as well.
    void Command(WORD command) {
        SendMessage(frame->handle, WM_COMMAND, command, 0);
        vell::testing::RunUntilIdle();
    }
};

// Built on the first call, which the benchmarks make ahead of their timed loops, so writing the
// files is not measured. The piece left open by one benchmark is still there for the next.
Program& TheProgram() {
    static Program program;
    return program;
}

// Counts list nodes over all the tracks. A note held with its duration is one node where the file
// has two events, so this is not the file's count.
std::size_t Events() {
    std::size_t n = 0;
    for (ListNode* t : ThePiece().tracks)
        for (ListNode* node = t; node; node = node->next) ++n;
    return n;
}

void BM_OpenAndListSixteenTracks(benchmark::State& state) {
    Program& p = TheProgram();
    for (auto _ : state) {
        state.PauseTiming();
        ThePiece().modified = false;
        p.frame->Close();
        state.ResumeTiming();
        p.frame->OpenFile(p.dir + "/sixteen.mid");
        vell::testing::RunUntilIdle();
    }
    // The count in the file, 16 * 62,500, and not the number of nodes in memory.
    state.counters["file_events"] = 1000000;
    state.counters["tracks_listed"] = static_cast<double>(p.frame->trackList->listBox.GetCount());
}
BENCHMARK(BM_OpenAndListSixteenTracks)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveSixteenTracks(benchmark::State& state) {
    Program& p = TheProgram();
    p.Reopen("sixteen.mid");
    const std::string path = p.dir + "/saved.mid";
    for (auto _ : state) p.frame->SaveTo(path);
    state.counters["events_in_memory"] = static_cast<double>(Events());
}
BENCHMARK(BM_SaveSixteenTracks)->Unit(benchmark::kMillisecond)->Iterations(5);

// Each whole-track command on the 1,000,000-event track, through its dialog, from the
// menu command to the list shown again.
void TrackCommand(benchmark::State& state, WORD command, int dialog,
                  std::function<void(HWND)> choose) {
    Program& p = TheProgram();
    // Settings left by another command must not reach this one's dialog.
    p.dialogs.clear();
    if (choose) p.dialogs[dialog] = choose;
    std::size_t events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The command changes the track, so every round starts from the file again, with the timer
        // stopped.
        p.Reopen("one.mid");
        events = 0;
        // Counted before the command runs: the counter gives the size of the input, not of the
        // result.
        for (ListNode* node = ThePiece().tracks[0]; node; node = node->next) ++events;
        vell::testing::ScriptMessageBoxes({IDYES});
        p.frame->trackList->SelectLine(0);
        state.ResumeTiming();
        p.Command(command);
    }
    state.counters["track_events"] = static_cast<double>(events);
    p.dialogs.clear();
}
void BM_Quantize(benchmark::State& s) {
    TrackCommand(s, CMD_QUANTIZE, DIALOG_QUANTIZE, [](HWND d) {
        vell::testing::ClickDlgItem(d, QUANTIZE_POSITION_CHECK);
        vell::testing::ClickDlgItem(d, QUANTIZE_DURATION_CHECK);
    });
}
void BM_Transpose(benchmark::State& s) {
    TrackCommand(s, CMD_TRANSPOSE, DIALOG_TRANSPOSE,
                 [](HWND d) { vell::testing::ClickDlgItem(d, TRANSPOSE_UP); });
}
void BM_FilterByChannel(benchmark::State& s) {
    TrackCommand(s, CMD_FILTER_CHANNEL, DIALOG_FILTER_CHANNEL, nullptr);
}
void BM_FilterByEvent(benchmark::State& s) {
    TrackCommand(s, CMD_FILTER_EVENT, DIALOG_FILTER_EVENT,
                 [](HWND d) { vell::testing::ClickDlgItem(d, 1); });
}
void BM_FilterByPitch(benchmark::State& s) {
    TrackCommand(s, CMD_FILTER_PITCH, DIALOG_FILTER_PITCH, nullptr);
}
void BM_ChangeChannel(benchmark::State& s) {
    TrackCommand(s, CMD_CHANGE_CHANNEL, DIALOG_CHANGE_CHANNEL,
                 [](HWND d) { vell::testing::ChooseDlgListItem(d, CHANGE_CHANNEL_TO, 5); });
}
void BM_SplitByChannel(benchmark::State& s) {
    // Every note of this track is on channel 0, so the split meets a single channel.
    TrackCommand(s, CMD_SPLIT_CHANNEL, DIALOG_SPLIT_CHANNEL, nullptr);
}
void BM_SplitByPitch(benchmark::State& s) {
    TrackCommand(s, CMD_SPLIT_PITCH, DIALOG_SPLIT_PITCH, nullptr);
}
void BM_Merge(benchmark::State& s) {
    TrackCommand(s, CMD_MERGE, DIALOG_MERGE, nullptr);
}
void BM_Clone(benchmark::State& s) {
    // With no function to run in a dialog, the dialog id is not used, and 0 will do.
    TrackCommand(s, CMD_CLONE, 0, nullptr);
}
// The number of rounds is fixed because each one also reopens the large file outside the timed
// part, a cost the library would not see when choosing a count itself.
BENCHMARK(BM_Quantize)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Transpose)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FilterByChannel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FilterByEvent)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FilterByPitch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ChangeChannel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SplitByChannel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SplitByPitch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Merge)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Clone)->Unit(benchmark::kMillisecond)->Iterations(3);

double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}
// CPU time of the calling thread alone. It has to be called on the GUI thread, and what the
// posting thread uses is left out.
double ThreadCpu() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Written by the posting thread and read by the GUI thread, hence atomic. Both use the monotonic
// clock, so the difference is a true wait.
std::atomic<double> postedAt{0};
// Points at the running benchmark's local vector and is null otherwise. Only the window procedure
// adds to it, on the GUI thread, so it needs no lock.
std::vector<double>* latencies = nullptr;

LRESULT ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER + 7) {
        if (latencies) latencies->push_back(Now() - postedAt.load());
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// While the sixteen tracks play, another thread posts a message every 50 ms to a window
// of the GUI thread, which runs the program's own loop: the wait until each is handled.
// Also the GUI thread's CPU while playing (time indications 50 a second) and while not.
void BM_MessagesWhilePlaying(benchmark::State& state) {
    Program& p = TheProgram();
    p.Reopen("sixteen.mid");
    WNDCLASS wc{};
    wc.lpfnWndProc = ProbeProc;
    wc.lpszClassName = "BenchProbe";
    RegisterClass(&wc);
    const HWND probe = CreateWindow("BenchProbe", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
    std::vector<double> waits;
    latencies = &waits;
    double playingCpu = 0, idleCpu = 0, seconds = 0;
    // Polls without sleeping until the time is up. A key taken as an accelerator is not dispatched
    // a second time as an ordinary message.
    const auto loop = [&](double forSeconds) {
        const double end = Now() + forSeconds;
        MSG msg{};
        while (Now() < end) {
            if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) continue;
            if (TranslateAccelerator(p.frame->handle, p.frame->accelerators, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    };
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::thread poster([&] {
            while (!done.load()) {
                // Sleeping first puts the first post 50 ms into the round. Over the 7 seconds of a
                // round this makes about 140 posts.
                usleep(50000);
                postedAt.store(Now());
                PostMessage(probe, WM_USER + 7, 0, 0);
            }
        });
        // The idle share is measured with the same loop before playback starts, so the polling
        // itself weighs on both figures alike.
        double cpu = ThreadCpu();
        loop(2.0);
        idleCpu += ThreadCpu() - cpu;
        p.frame->Play();
        cpu = ThreadCpu();
        loop(5.0);
        playingCpu += ThreadCpu() - cpu;
        seconds += 5.0;
        p.frame->StopPlaying();
        // The thread may post once more after the flag is set, as it looks only at the top of its
        // loop. Joining it before running until idle means that last message is handled while the
        // vector and the window still exist.
        done.store(true);
        poster.join();
        vell::testing::RunUntilIdle();
    }
    latencies = nullptr;
    DestroyWindow(probe);
    std::sort(waits.begin(), waits.end());
    // -1 marks a run in which no message was handled, which a wait of 0 could not show.
    state.counters["wait_median_ms"] = waits.empty() ? -1 : waits[waits.size() / 2] * 1000;
    state.counters["wait_max_ms"] = waits.empty() ? -1 : waits.back() * 1000;
    state.counters["gui_cpu_playing_pct"] = playingCpu / seconds * 100;
    // Each round adds 5 seconds of playing and spends 2 idle, so the idle time is 2/5 of the sum:
    // after two rounds, 10 * 2 / 5 = 4 seconds.
    state.counters["gui_cpu_idle_pct"] = idleCpu / (seconds * 2 / 5) * 100;
}
BENCHMARK(BM_MessagesWhilePlaying)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
