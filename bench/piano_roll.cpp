// The piano roll, offscreen, on a track of 1,000,000 events (a note every 12 ticks at
// division 480, 160 to a bar): a full repaint of the window at the start, the middle and
// the end of the track, at its own size and at a large one; the play cursor followed through
// a minute of playback at the speed the time indications come; and Cut, Copy and Paste with
// a time selection of the largest fragment the clipboard's format holds (65,535 events), and
// of 100,000 events, which the clipboard refuses.
#include "sequencer/piano_roll.h"

#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/offscreen_sequencer.h"
#include "midi/track.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "sequencer/command_ids.h"
#include "sequencer/current_piece.h"
#include "sequencer/sequencer_app.h"
#include "sequencer/sequencer_frame.h"
#include "sequencer/track_list.h"

namespace {

using namespace vell::sequencer;
using bench::Be32;

// `notes` notes on channel 0, one every 12 ticks lasting 10, pitches walking over two
// octaves, with a name; at division 480.
std::string Smf(int notes) {
    std::string events = std::string("\x00\xFF\x03\x05", 4) + "Track";
    for (int i = 0; i < notes; ++i) {
        const char pitch = static_cast<char>(48 + i % 24);
        events += {static_cast<char>(i == 0 ? 0 : 2), static_cast<char>(0x90), pitch, 0x40};
        events += {10, static_cast<char>(0x80), pitch, 0x40};
    }
    events += std::string("\x00\xFF\x2F\x00", 4);
    return "MThd" + Be32(6) + std::string("\x00\x01\x00\x01\x01\xE0", 6) + "MTrk" +
           Be32(static_cast<unsigned>(events.size())) + events;
}

double ThreadCpu() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

struct Program : bench::OffscreenSequencer {
    PianoRoll* roll = nullptr;

    Program() : OffscreenSequencer("piano-roll") {
        UseTheFirstDevices("PianoRollStyle=0\n");
        std::ofstream(dir + "/million.mid", std::ios::binary) << Smf(999998);
        Start();
        frame->OpenFile(dir + "/million.mid");
        vell::testing::RunUntilIdle();
        roll = dynamic_cast<PianoRoll*>(frame->trackList->OpenPianoRoll(0));
        vell::testing::RunUntilIdle();
        pristine = Midi_TrackClone(ThePiece().tracks[0]);
    }
    ~Program() { Midi_TrackDelete(pristine); }
    // The track as it was read, again.
    void Restore() {
        frame->StartEdit();
        ListNode* old = ThePiece().tracks[0];
        ThePiece().tracks[0] = Midi_TrackClone(pristine);
        frame->FinishEdit();
        Midi_TrackDelete(old);
        roll->Refresh();
    }
    ListNode* pristine = nullptr;
    std::size_t TrackEvents() const {
        std::size_t n = 0;
        for (ListNode* node = ThePiece().tracks[0]; node; node = node->next) ++n;
        return n;
    }
};

Program& TheProgram() {
    static Program program;
    return program;
}

// A paint of the whole canvas, as after a scroll: invalidated, then painted at once.
void Repaint(PianoRoll* roll) {
    roll->canvas->Redraw();
    UpdateWindow(roll->canvas->handle);
}

// Args: where (0 start, 1 middle, 2 end of the track), and the window (0 its own 744 x 400,
// 1 a large 1600 x 1000).
void BM_FullRepaint(benchmark::State& state) {
    Program& p = TheProgram();
    PianoRoll* roll = p.roll;
    if (state.range(1) == 1)
        roll->Move(0, 0, 1600, 1000);
    else
        roll->Move(0, 0, PIANO_ROLL_WIDTH, PIANO_ROLL_HEIGHT);
    vell::testing::RunUntilIdle();
    const int bars = roll->lastBar - 19;
    const int bar = state.range(0) == 0 ? 0 : state.range(0) == 1 ? bars / 2 : bars - 2;
    roll->ScrollToBar(bar);
    Repaint(roll);  // the index is made once, on the first paint after opening
    for (auto _ : state) Repaint(roll);
    std::size_t drawn = 0;
    const RollScale scale = roll->canvas->Scale();
    roll->Index().ForEachNote(scale.FirstTick(), scale.VisibleEnd(roll->canvas->width),
                              [&](std::size_t) { ++drawn; });
    state.counters["track_events"] = static_cast<double>(roll->Index().Size());
    state.counters["notes_drawn"] = static_cast<double>(drawn);
    state.counters["canvas_w"] = roll->canvas->width;
    state.counters["canvas_h"] = roll->canvas->height;
}
BENCHMARK(BM_FullRepaint)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// The index made again, as after another view changed the track.
void BM_IndexRebuild(benchmark::State& state) {
    Program& p = TheProgram();
    for (auto _ : state) {
        p.roll->Refresh();
        benchmark::DoNotOptimize(p.roll->Index().Size());
    }
}
BENCHMARK(BM_IndexRebuild)->Unit(benchmark::kMillisecond);

// A minute of playback as the piano roll sees it: a time indication every 20 ms, advancing
// by what 20 ms are at 120 beats a minute (19.2 ticks at division 480), each handled and
// painted as the message loop does; the view pages every few bars. The GUI thread's CPU
// over the minute is the share of a core the cursor takes.
void BM_FollowPlayCursor(benchmark::State& state) {
    Program& p = TheProgram();
    PianoRoll* roll = p.roll;
    roll->Move(0, 0, PIANO_ROLL_WIDTH, PIANO_ROLL_HEIGHT);
    roll->ScrollToBar(1000);
    vell::testing::RunUntilIdle();
    const int indications = 60 * 50;
    double cpu = 0;
    int pages = 0;
    for (auto _ : state) {
        p.frame->trackList->NotifyPlayStart(1000 * 1920);
        vell::testing::RunUntilIdle();
        const int firstBar = roll->firstBar;
        const double start = ThreadCpu();
        for (int i = 1; i <= indications; ++i) {
            SendMessage(p.frame->handle, p.frame->timeIndicationMessage, 0,
                        static_cast<LPARAM>(1000 * 1920 + i * 192 / 10));
            vell::testing::RunUntilIdle();
        }
        cpu += ThreadCpu() - start;
        pages += (roll->firstBar - firstBar) /
                 roll->canvas->Scale().WholeBarsVisible(roll->canvas->width);
        p.frame->trackList->NotifyStopped();
        vell::testing::RunUntilIdle();
    }
    const double seconds = 60.0 * static_cast<double>(state.iterations());
    state.counters["core_pct"] = cpu / seconds * 100;
    state.counters["pages_per_minute"] = pages / static_cast<double>(state.iterations());
    state.counters["cpu_per_indication_us"] =
        cpu / (indications * static_cast<double>(state.iterations())) * 1e6;
}
BENCHMARK(BM_FollowPlayCursor)->Unit(benchmark::kMillisecond)->Iterations(2);

// Paste with a selection of 65,535 events into the 1,000,000-event track, from the command
// to the picture shown again; the track is put back before each round.
void BM_PasteAtSelection(benchmark::State& state) {
    Program& p = TheProgram();
    PianoRoll* roll = p.roll;
    // The first 65,535 events of the track on the clipboard.
    ListNode* last = p.pristine;
    for (int i = 1; i < 65535; ++i) last = last->next;
    ListNode* rest = last->next;
    last->next = nullptr;
    p.frame->CopyFragment(p.pristine);
    last->next = rest;
    std::size_t events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        p.Restore();
        roll->ScrollToBar(500);
        roll->canvas->selectionStart = roll->canvas->selectionEnd = 500 * 1920;
        roll->canvas->shown = true;
        vell::testing::RunUntilIdle();
        state.ResumeTiming();
        SendMessage(roll->handle, WM_COMMAND, CMD_PASTE, 0);
        vell::testing::RunUntilIdle();
        state.PauseTiming();
        events = p.TrackEvents();
        state.ResumeTiming();
    }
    p.Restore();
    state.counters["track_events_after"] = static_cast<double>(events);
}
BENCHMARK(BM_PasteAtSelection)->Unit(benchmark::kMillisecond)->Iterations(5);

// Copy (arg 0) and Cut (arg 1) of a time selection of `events` events (arg 2) from the
// 1,000,000-event track, from the command to the picture shown again; a run of more than
// 65,535 events is refused with a message and the track kept. The track is put back
// before each round.
void BM_CutCopy(benchmark::State& state) {
    Program& p = TheProgram();
    PianoRoll* roll = p.roll;
    const bool cut = state.range(0) == 1;
    const auto events = static_cast<std::int32_t>(state.range(1));
    std::size_t left = 0, refused = 0;
    for (auto _ : state) {
        state.PauseTiming();
        p.Restore();
        vell::testing::ResetMessageBoxes();
        vell::testing::ScriptMessageBoxes({});
        roll->ScrollToBar(100);
        // Notes every 12 ticks: the selection holds `events` of them.
        roll->canvas->selectionStart = 100 * 1920;
        roll->canvas->selectionEnd = 100 * 1920 + events * 12;
        roll->canvas->shown = true;
        vell::testing::RunUntilIdle();
        state.ResumeTiming();
        SendMessage(roll->handle, WM_COMMAND, cut ? CMD_CUT : CMD_COPY, 0);
        vell::testing::RunUntilIdle();
        state.PauseTiming();
        left = p.TrackEvents();
        refused = vell::testing::MessageBoxCalls().size();
        state.ResumeTiming();
    }
    p.Restore();
    state.counters["track_events_after"] = static_cast<double>(left);
    state.counters["refused"] = static_cast<double>(refused);
}
BENCHMARK(BM_CutCopy)
    ->Args({0, 65535})
    ->Args({1, 65535})
    ->Args({0, 100000})
    ->Args({1, 100000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The same through a real playback of the piece into the capture device: the GUI thread's
// CPU while the piano roll follows it (arg 1), and for the same time with no view open
// (arg 0), the message loop's own share.
void BM_FollowRealPlayback(benchmark::State& state) {
    Program& p = TheProgram();
    if (state.range(0) == 0) {
        p.frame->trackList->CloseAllViews();
        p.roll = nullptr;
    } else if (!p.roll) {
        p.roll = dynamic_cast<PianoRoll*>(p.frame->trackList->OpenPianoRoll(0));
    }
    if (p.roll) p.roll->Move(0, 0, PIANO_ROLL_WIDTH, PIANO_ROLL_HEIGHT);
    vell::testing::RunUntilIdle();
    double cpu = 0;
    const double seconds = 10;
    for (auto _ : state) {
        p.frame->Play();
        const double start = ThreadCpu();
        vell::testing::PumpUntil([] { return false; }, static_cast<int>(seconds * 1000));
        cpu += ThreadCpu() - start;
        p.frame->StopPlaying();
        vell::testing::RunUntilIdle();
    }
    state.counters["gui_core_pct"] =
        cpu / (seconds * static_cast<double>(state.iterations())) * 100;
    state.counters["cursor_tick"] = p.roll ? p.roll->canvas->cursorTick : 0;
}
BENCHMARK(BM_FollowRealPlayback)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
