// Exporting the large score as MusicXML, plain and compressed, to a file as the editor
// and the tool do. Peak memory is the whole process's, the score itself included.
#include "notation/musicxml.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "bench/large_score.h"

namespace {

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Export(benchmark::State& state, const char* extension) {
    vell::notation::Score* score = bench::BuildScore();
    const std::string name = "/tmp/bench-musicxml-" + std::to_string(getpid()) + extension;
    for (auto _ : state) {
        std::string failure;
        if (!vell::notation::ExportScoreToMusicXml(score, name, "bench", &failure))
            state.SkipWithError(failure.c_str());
    }
    struct stat written {};
    stat(name.c_str(), &written);
    state.counters["bytes"] = static_cast<double>(written.st_size);
    state.counters["peak_MB"] = PeakMegabytes();
    unlink(name.c_str());
    DestroyScore(score, true);
}

void BM_ExportMusicXml(benchmark::State& state) {
    Export(state, ".musicxml");
}
BENCHMARK(BM_ExportMusicXml)->Unit(benchmark::kMillisecond);

void BM_ExportCompressedMusicXml(benchmark::State& state) {
    Export(state, ".mxl");
}
BENCHMARK(BM_ExportCompressedMusicXml)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
