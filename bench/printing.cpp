// A score written as a PDF file as the tool writes it: laid out in pages, drawn page by
// page through the platform's PDF device. The peak memory of the process is reported
// with each run (the large score itself included).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/large_score.h"
#include "score_drawing/notation_bitmaps.h"
#include "score_drawing/page_layout.h"

using namespace vell::notation;
using namespace vell::score_drawing;

namespace {

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void WritePdf(benchmark::State& state, int staves, int bars) {
    LoadNotationBitmaps();
    Score* score = bench::BuildScore(staves, bars);
    const std::string out = "/tmp/vell-bench-printing-" + std::to_string(getpid()) + ".pdf";
    std::size_t pages = 0;
    for (auto _ : state) {
        // a fresh layout each time, as a new document has
        for (int s = 0; s < staves; ++s) ResetStaveFormatting(score, s);
        const HDC dc = CreateDC(PDF_DRIVER, nullptr, nullptr, nullptr);
        const std::vector<PrintedPage> layout = LayOutPages(score, PaperSizeOf(dc), 0, -1);
        pages = layout.size();
        if (!PrintScore(score, dc, layout, "bench", out.c_str(), 0, 0, 1))
            state.SkipWithError("the PDF was not written");
        DeleteDC(dc);
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["peak_MB"] = PeakMegabytes();
    std::remove(out.c_str());
    DestroyScore(score, true);
    FreeNotationBitmaps();
}

void BM_PdfOfAQuartetOf200Bars(benchmark::State& state) {
    WritePdf(state, 4, 200);
}
BENCHMARK(BM_PdfOfAQuartetOf200Bars)->Unit(benchmark::kMillisecond);

void BM_PdfOfTheLargeScore(benchmark::State& state) {
    WritePdf(state, bench::STAVES, bench::BARS);
}
BENCHMARK(BM_PdfOfTheLargeScore)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
