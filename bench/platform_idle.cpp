// The cost of a waiting loop and of posting: the polling loop with a window open should
// use next to no CPU; a post from another thread should be cheap.
#include <benchmark/benchmark.h>

#include <ctime>
#include <thread>

#include "platform/user.h"

namespace {

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
double WallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

LRESULT Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProc(w, m, wp, lp);
}

HWND OpenWindow() {
    static HWND window = 0;
    if (window) return window;
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "IdleBench";
    RegisterClass(&wc);
    window = CreateWindow("IdleBench", "idle", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, 0,
                          0, GetModuleHandle(nullptr), nullptr);
    return window;
}

// The library's message loop: poll, and dispatch whatever comes. Reports the share of one
// core the loop used while nothing happened (cpu_share; 1.0 = a spinning core).
void BM_IdlePollingLoop(benchmark::State& state) {
    OpenWindow();
    MSG m;
    for (auto _ : state) {
        const double cpu0 = CpuSeconds(), wall0 = WallSeconds();
        long polls = 0;
        while (WallSeconds() - wall0 < 0.5) {
            if (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
                TranslateMessage(&m);
                DispatchMessage(&m);
            }
            ++polls;
        }
        const double cpu = CpuSeconds() - cpu0, wall = WallSeconds() - wall0;
        state.counters["cpu_share"] = cpu / wall;
        state.counters["polls_per_s"] = static_cast<double>(polls) / wall;
    }
}
BENCHMARK(BM_IdlePollingLoop)->Iterations(3)->Unit(benchmark::kMillisecond);

// Posts from another thread (the timer thread's path), timed on that thread alone; the
// GUI thread drains between rounds.
void BM_CrossThreadPost(benchmark::State& state) {
    OpenWindow();
    MSG m;
    for (auto _ : state) {
        double seconds = 0;
        std::thread poster([&seconds] {
            const double t0 = WallSeconds();
            for (int i = 0; i < 512; ++i) PostMessage(0, WM_USER, static_cast<WPARAM>(i), 0);
            seconds = WallSeconds() - t0;
        });
        poster.join();
        state.SetIterationTime(seconds);
        while (PeekMessage(&m, 0, WM_USER, WM_USER, PM_REMOVE)) {
        }
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_CrossThreadPost)->UseManualTime()->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
