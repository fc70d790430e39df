// Undo on the large score: recording a small step and undoing it each stay well under
// 5 ms, and a history of 100 small edits under 10 MB, whatever the score's size.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "bench/large_score.h"
#include "editor/undo_history.h"

using namespace vell::editor;
using namespace vell::notation;

namespace {

using bench::BuildScore;
using bench::STAVES;

Score* SharedScore() {
    static Score* score = [] {
        Score* s = BuildScore();
        for (int i = 0; i < STAVES; ++i) FormatStave(s, i, 12);
        return s;
    }();
    return score;
}

// The first chord after about `fraction` of a stave's nodes.
ListNode* ChordAt(Score* score, int stave, double fraction) {
    ListNode* head = score->staves[static_cast<std::size_t>(stave)];
    const int target = static_cast<int>(LIST_Length(head) * fraction);
    ListNode* n = head;
    for (int i = 0; n && i < target; ++i) n = n->next;
    while (n && ItemAt(n)->Kind() != ItemKind::Chord) n = n->next;
    return n;
}

// A small edit: an accent on one chord, as the Mark command records it.
ListNode* MarkChord(Score* score, UndoHistory& history, int stave, ListNode* chord) {
    StepRecorder recorder(score);
    recorder.CoverRange(stave, chord, chord);
    ListNode* copy = recorder.Map(chord);
    static_cast<Chord*>(ItemAt(copy))->marks ^= 0x04;
    history.Push(recorder.Finish());
    return copy;
}

void BM_RecordSmallStep(benchmark::State& state) {
    Score* score = SharedScore();
    UndoHistory history;
    ListNode* chord = ChordAt(score, 12, 0.5);
    for (auto _ : state) {
        chord = MarkChord(score, history, 12, chord);
        if (history.Count() == 100) {
            state.PauseTiming();
            while (history.CanUndo()) history.Undo(score);
            chord = ChordAt(score, 12, 0.5);
            history.Clear();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_RecordSmallStep)->Unit(benchmark::kMicrosecond);

void BM_UndoSmallStep(benchmark::State& state) {
    Score* score = SharedScore();
    UndoHistory history;
    MarkChord(score, history, 12, ChordAt(score, 12, 0.5));
    for (auto _ : state) {
        history.Undo(score);
        state.PauseTiming();
        history.Redo(score);
        state.ResumeTiming();
    }
    history.Undo(score);
}
BENCHMARK(BM_UndoSmallStep)->Unit(benchmark::kMicrosecond);

void BM_RedoSmallStep(benchmark::State& state) {
    Score* score = SharedScore();
    UndoHistory history;
    MarkChord(score, history, 12, ChordAt(score, 12, 0.5));
    for (auto _ : state) {
        state.PauseTiming();
        history.Undo(score);
        state.ResumeTiming();
        history.Redo(score);
    }
    history.Undo(score);
}
BENCHMARK(BM_RedoSmallStep)->Unit(benchmark::kMicrosecond);

// 100 small edits spread over every stave: the history's own estimate and the heap the
// program holds more than before them.
void BM_HistoryOf100SmallEdits(benchmark::State& state) {
    Score* score = SharedScore();
    for (auto _ : state) {
        UndoHistory history;
        const std::size_t before = mallinfo2().uordblks;
        for (int i = 0; i < 100; ++i)
            MarkChord(score, history, i % STAVES, ChordAt(score, i % STAVES, 0.01 * i));
        const std::size_t after = mallinfo2().uordblks;
        state.counters["history_MB"] = static_cast<double>(history.Bytes()) / (1 << 20);
        state.counters["heap_MB"] = static_cast<double>(after - before) / (1 << 20);
        state.counters["steps"] = static_cast<double>(history.Count());
        while (history.CanUndo()) history.Undo(score);
    }
}
BENCHMARK(BM_HistoryOf100SmallEdits)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
