// The data side of Cut, Copy and Paste: a fragment of the most events it can hold (65,535)
// rendered, its text form made, and pasted back; and the CSound score of a long piece.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "midi/csound_score.h"
#include "midi/track.h"
#include "platform/user.h"
#include "sequencer/fragment.h"

namespace {

// Builds the input for every benchmark here. The fixed seed makes each run measure the same
// events, and the caller frees the list with Midi_TrackDelete.
ListNode* Track(int events) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pitch(36, 96), gap(0, 3), length(1, 480);
    ListNode* head = nullptr;
    ListNode* tail = nullptr;
    std::int32_t t = 0;
    for (int i = 0; i < events; ++i) {
        // Steps are 0, 10, 20 or 30 ticks, so times don't descend and neighbouring events may
        // share a tick.
        t += gap(rng) * 10;
        // Indexes 15, 31, 47 and so on become volume controllers: 65,535 events hold 4,095 of them
        // and 61,440 notes.
        MidiEvent* e = i % 16 == 15
                           ? Midi_EventCreateSoundEvt(0xB0, t, 0, 7, 100)
                           : Midi_EventCreateNote(t, 0, static_cast<std::uint8_t>(pitch(rng)), 90,
                                                  length(rng));
        tail = LIST_Nconc(tail, Midi_EventCreateList(e, 0));
        if (!head) head = tail;
    }
    return head;
}

// GlobalFree runs inside the loop, so releasing the block is part of the measured time.
void BM_FragmentRender(benchmark::State& state) {
    ListNode* track = Track(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        HGLOBAL block = 0;
        vell::sequencer::RenderFragment(track, 480, &block);
        GlobalFree(block);
    }
    Midi_TrackDelete(track);
}
BENCHMARK(BM_FragmentRender)->Arg(65535)->Unit(benchmark::kMillisecond);

void BM_FragmentText(benchmark::State& state) {
    ListNode* track = Track(static_cast<int>(state.range(0)));
    vell::sequencer::PatchMap map;
    for (auto _ : state) {
        HGLOBAL block = 0;
        vell::sequencer::RenderFragmentText(track, 480, map, &block);
        GlobalFree(block);
    }
    Midi_TrackDelete(track);
}
BENCHMARK(BM_FragmentText)->Arg(65535)->Unit(benchmark::kMillisecond);

// The block is rendered once, outside the timing, with 96 where decoding passes 480. Deleting the
// decoded list is timed.
void BM_FragmentPaste(benchmark::State& state) {
    ListNode* track = Track(static_cast<int>(state.range(0)));
    HGLOBAL block = 0;
    vell::sequencer::RenderFragment(track, 96, &block);
    for (auto _ : state) {
        ListNode* events = nullptr;
        vell::sequencer::DecodeFragmentBlock(block, 480, &events);
        Midi_TrackDelete(events);
    }
    GlobalFree(block);
    Midi_TrackDelete(track);
}
BENCHMARK(BM_FragmentPaste)->Arg(65535)->Unit(benchmark::kMillisecond);

void BM_CsoundScore(benchmark::State& state) {
    ListNode* track = Track(static_cast<int>(state.range(0)));
    const MidiHeader header{1, 1, 480};
    // The track is passed by address as an array of one, matching the count of 1; DoNotOptimize
    // keeps the unused score from being optimized away.
    for (auto _ : state) benchmark::DoNotOptimize(vell::midi::CsoundScore(header, &track, 1));
    Midi_TrackDelete(track);
}
BENCHMARK(BM_CsoundScore)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
