// Formatting, writing and reading the large score.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/large_score.h"
#include "notation/file.h"

using namespace vell::notation;

namespace {

using bench::BuildScore;
using bench::BuildStave;
using bench::STAVES;

Score* shared = nullptr;
Score* SharedScore() {
    if (!shared) shared = BuildScore();
    return shared;
}

// Opening a score: the view formats each stave up to the last bar on screen.
void BM_FormatFirstScreen(benchmark::State& state) {
    Score* score = SharedScore();
    for (auto _ : state) {
        for (int s = 0; s < STAVES; ++s) ResetStaveFormatting(score, s);
        for (int bar = 0; bar < 12; ++bar)
            for (int s = 0; s < STAVES; ++s) FormatStave(score, s, bar);
    }
}
BENCHMARK(BM_FormatFirstScreen)->Unit(benchmark::kMicrosecond);

// An edit in the middle of one stave: that stave formats again from its start up to the
// screen around bar 2,500; the others are formatted already.
void BM_FormatScreenAfterEdit(benchmark::State& state) {
    Score* score = SharedScore();
    for (int s = 0; s < STAVES; ++s) FormatStave(score, s, -1);
    for (auto _ : state) {
        ResetStaveFormatting(score, 7);
        for (int bar = 2500; bar < 2512; ++bar)
            for (int s = 0; s < STAVES; ++s) FormatStave(score, s, bar);
    }
}
BENCHMARK(BM_FormatScreenAfterEdit)->Unit(benchmark::kMicrosecond);

void BM_FormatWholeScore(benchmark::State& state) {
    Score* score = SharedScore();
    for (auto _ : state) {
        for (int s = 0; s < STAVES; ++s) ResetStaveFormatting(score, s);
        for (int s = 0; s < STAVES; ++s) FormatStave(score, s, -1);
    }
}
BENCHMARK(BM_FormatWholeScore)->Unit(benchmark::kMillisecond);

void BM_WriteScore(benchmark::State& state) {
    Score* score = SharedScore();
    std::size_t bytes = 0;
    for (auto _ : state) bytes = NotationFileText(score).size();
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteScore)->Unit(benchmark::kMillisecond);

// Reading includes creating the score, which formats every stave.
void BM_ReadScore(benchmark::State& state) {
    const std::string text = NotationFileText(SharedScore());
    for (auto _ : state) {
        Score* score = ReadScoreFromText(text.data(), text.size());
        if (!score) state.SkipWithError("read failed");
        state.PauseTiming();
        DestroyScore(score, true);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadScore)->Unit(benchmark::kMillisecond);

// The whole road on one core: format, save, open again.
void BM_FormatWriteRead(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ListNode*> lists;
        for (int s = 0; s < STAVES; ++s) lists.push_back(BuildStave(s));
        state.ResumeTiming();
        Score* score = CreateScore(STAVES, lists.data());
        const std::string text = NotationFileText(score);
        Score* back = ReadScoreFromText(text.data(), text.size());
        if (!back) state.SkipWithError("read failed");
        state.PauseTiming();
        DestroyScore(score, true);
        DestroyScore(back, true);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FormatWriteRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
