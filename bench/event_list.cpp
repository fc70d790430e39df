// The event list, offscreen, on long tracks (a note every 12 ticks at division 480): its
// first screen for a track of 1,000,000 events, a scroll to any line, and Cut, Copy and
// Paste of the largest run a clipboard fragment holds (65,535 events) in a track of
// 1,000,000; Delete, and the refused Cut, of 100,000.
#include "sequencer/event_list.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "bench/offscreen_sequencer.h"
#include "midi/track.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "sequencer/command_ids.h"
#include "sequencer/current_piece.h"
#include "sequencer/sequencer_app.h"
#include "sequencer/sequencer_frame.h"
#include "sequencer/track_list.h"
#include "sequencer/undo_record.h"

namespace {

using namespace vell::sequencer;

constexpr int kMillion = 1000000;
constexpr int kFragmentMost = 65535;
constexpr int kHundredThousand = 100000;

// Builds the list by appending at the tail, so no step walks back from the head. Note i starts at
// i * 12, so the last of a million starts at 11,999,988, well inside 32 bits. Pitches cycle
// through 48 to 71. Zero notes gives a null list.
ListNode* NoteTrack(int notes) {
    ListNode* head = nullptr;
    ListNode* tail = nullptr;
    for (int i = 0; i < notes; ++i) {
        ListNode* node = Midi_EventCreateList(
            Midi_EventCreateNote(i * 12, 0, static_cast<std::uint8_t>(48 + i % 24), 64, 10), 0);
        tail = tail ? LIST_Nconc(tail, node) : node;
        if (!head) head = node;
    }
    return head;
}

// A benchmark calls Track to set the data, Open to get the window, then Choose and Command on it.
// Track closes every view, so a window pointer obtained before a call to Track must not be used
// after it.
struct Program : bench::OffscreenSequencer {
    Program() : OffscreenSequencer("event-list") {
        UseTheFirstDevices();
        // The hook must be in place before CMD_NEW is sent: SendMessage returns only when the
        // command has been handled, and offscreen there is nobody to press OK in a dialog it
        // opens.
        vell::testing::SetDialogInitHook(
            [](HWND dialog, int) { vell::testing::ClickDlgItem(dialog, ID_OK); });
        Start();
        SendMessage(frame->handle, WM_COMMAND, CMD_NEW, 0);
        vell::testing::RunUntilIdle();
    }
    // This body runs before the base destructor, so the piece is already marked unmodified when
    // ShutDown is called there.
    ~Program() { ThePiece().modified = false; }
    // Track 0 becomes `events` notes; any list open on it goes first.
    void Track(int events) {
        // Views and undo steps go first, while the old nodes still exist; the tracks are deleted
        // only after the pending messages of the closing windows have run.
        frame->trackList->CloseAllViews();
        vell::testing::RunUntilIdle();
        TheUndoRecord().Discard();
        CurrentPiece& piece = ThePiece();
        for (ListNode* t : piece.tracks) Midi_TrackDelete(t);
        // The single new track replaces all the old ones, not just track 0. The count and the
        // track list are refreshed afterwards because both must reflect the new vector.
        piece.tracks = {NoteTrack(events)};
        piece.CountTracks();
        piece.header.division = 480;
        frame->trackList->Rebuild();
    }
    // Returns once the message queue is idle, so a timed call covers the work the new window left
    // queued, not just its creation.
    EventListWindow* Open() {
        auto* view = dynamic_cast<EventListWindow*>(frame->trackList->OpenEventList(0));
        vell::testing::RunUntilIdle();
        return view;
    }
    // SendMessage runs the handler before it returns, and RunUntilIdle then handles whatever that
    // queued, such as repainting. A timed call therefore includes both.
    void Command(EventListWindow* view, WORD command) {
        SendMessage(view->handle, WM_COMMAND, command, 0);
        vell::testing::RunUntilIdle();
    }
    // Selects the lines from first to last, both included. The range message adds to what is
    // selected already, so index -1 with FALSE first clears every line. Keep first no greater than
    // last, since a reversed range deselects instead.
    static void Choose(EventListWindow* view, int first, int last) {
        SendMessage(view->listBox.handle, LB_SETSEL, FALSE, -1);
        SendMessage(view->listBox.handle, LB_SELITEMRANGEEX, static_cast<WPARAM>(first), last);
    }
};

// One program serves all the benchmarks, started on first use and ended at process exit. State
// carries over from one benchmark to the next, which is why each begins with Track.
Program& TheProgram() {
    static Program program;
    return program;
}

// Starts from the piece's current head each time, since a command may have put a new list there.
// The walk is linear in the track's length, so call it only while timing is paused.
int Events() {
    int n = 0;
    for (ListNode* node = ThePiece().tracks[0]; node; node = node->next) ++n;
    return n;
}

// From the command to the first screen drawn: the window, its lines and the rows shown.
void BM_OpenTheListOfAMillionEvents(benchmark::State& state) {
    Program& p = TheProgram();
    p.Track(kMillion);
    for (auto _ : state) {
        // The previous iteration's list is closed off the clock, so that Open has to build a new
        // window each time.
        state.PauseTiming();
        p.frame->trackList->CloseAllViews();
        vell::testing::RunUntilIdle();
        state.ResumeTiming();
        EventListWindow* view = p.Open();
        benchmark::DoNotOptimize(view);
    }
    state.counters["lines"] = static_cast<double>(p.Open()->LineCount());
}
BENCHMARK(BM_OpenTheListOfAMillionEvents)->Unit(benchmark::kMillisecond);

// A jump to a random line and the screen drawn there.
void BM_ScrollToAnyLineOfAMillion(benchmark::State& state) {
    Program& p = TheProgram();
    p.Track(kMillion);
    EventListWindow* view = p.Open();
    // The fixed seed gives the same sequence of jumps on every run, so results can be compared.
    // The highest line drawn is 999,960, which leaves 40 lines from there to the end to fill the
    // screen.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> line(0, kMillion - 40);
    for (auto _ : state) {
        SendMessage(view->listBox.handle, LB_SETTOPINDEX, static_cast<WPARAM>(line(random)), 0);
        vell::testing::RunUntilIdle();
    }
}
BENCHMARK(BM_ScrollToAnyLineOfAMillion)->Unit(benchmark::kMillisecond);

void BM_CopyTheLargestFragmentFromAMillion(benchmark::State& state) {
    Program& p = TheProgram();
    p.Track(kMillion);
    EventListWindow* view = p.Open();
    for (auto _ : state) {
        p.Choose(view, 400000, 400000 + kFragmentMost - 1);
        p.Command(view, CMD_COPY);
    }
}
BENCHMARK(BM_CopyTheLargestFragmentFromAMillion)->Unit(benchmark::kMillisecond);

void BM_CutTheLargestFragmentFromAMillion(benchmark::State& state) {
    Program& p = TheProgram();
    p.Track(kMillion);
    EventListWindow* view = p.Open();
    for (auto _ : state) {
        p.Choose(view, 400000, 400000 + kFragmentMost - 1);
        p.Command(view, CMD_CUT);
        state.PauseTiming();
        // The count must be checked before the undo, which puts the events back: 934,465 should
        // remain after the cut. Without the undo the next iteration would start on a shorter
        // track.
        if (Events() != kMillion - kFragmentMost) state.SkipWithError("nothing was cut");
        p.Command(view, CMD_UNDO);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CutTheLargestFragmentFromAMillion)->Unit(benchmark::kMillisecond);

// The fragment merged into the track: a new list of 1,065,535 events, the old one kept
// for undo.
void BM_PasteTheLargestFragmentIntoAMillion(benchmark::State& state) {
    Program& p = TheProgram();
    p.Track(kMillion);
    EventListWindow* view = p.Open();
    // The clipboard is filled once, before timing starts, and every iteration pastes that same
    // fragment.
    p.Choose(view, 0, kFragmentMost - 1);
    p.Command(view, CMD_COPY);
    for (auto _ : state) {
        p.Choose(view, 500000, 500000);
        p.Command(view, CMD_PASTE);
        state.PauseTiming();
        if (Events() != kMillion + kFragmentMost) state.SkipWithError("nothing was pasted");
        // Takes the pasted events out again; otherwise the track would grow by 65,535 events with
        // each iteration.
        p.Command(view, CMD_UNDO);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PasteTheLargestFragmentIntoAMillion)->Unit(benchmark::kMillisecond);

void BM_DeleteAHundredThousandFromAMillion(benchmark::State& state) {
    Program& p = TheProgram();
    p.Track(kMillion);
    EventListWindow* view = p.Open();
    for (auto _ : state) {
        p.Choose(view, 300000, 300000 + kHundredThousand - 1);
        p.Command(view, CMD_DELETE);
        state.PauseTiming();
        if (Events() != kMillion - kHundredThousand) state.SkipWithError("nothing was deleted");
        p.Command(view, CMD_UNDO);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteAHundredThousandFromAMillion)->Unit(benchmark::kMillisecond);

// More than a fragment holds: the message, and the track as it was.
void BM_RefusedCutOfAHundredThousand(benchmark::State& state) {
    Program& p = TheProgram();
    p.Track(kMillion);
    EventListWindow* view = p.Open();
    for (auto _ : state) {
        // The selection is 34,465 events over the fragment's limit. The track should still hold
        // its full million afterwards, so this loop needs no undo.
        p.Choose(view, 300000, 300000 + kHundredThousand - 1);
        p.Command(view, CMD_CUT);
        state.PauseTiming();
        if (Events() != kMillion) state.SkipWithError("the refused cut removed events");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RefusedCutOfAHundredThousand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
