// Idle cost of a running program: the library's message loop over an MDI frame with
// nothing to do, for a fixed stretch of wall time. Reports the process CPU time as a
// percentage of one core (the goal is below 1), and the loop thread's share of it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "winlib/application.h"
#include "winlib/window_object.h"

using namespace vell::winlib;

namespace {

double CpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

class IdleApplication : public Application {
public:
    IdleApplication() : Application(GetModuleHandle(nullptr), 0, "", SW_SHOW, "Idle") {}
    void InitInstance() override {}
    void InitMainWindow() override {
        mainWindow = new MdiFrame("Idle frame", 0, 0, 640, 480, nullptr);
        mainWindow->Create();
    }
};

void BM_IdleMessageLoop(benchmark::State& state) {
    const auto idleFor = std::chrono::milliseconds(state.range(0));
    double cpuPercent = 0, loopPercent = 0;
    for (auto _ : state) {
        IdleApplication app;
        app.InitMainWindow();
        ShowWindow(app.mainWindow->handle, SW_SHOW);
        const HWND frame = app.mainWindow->handle;
        // Start-up painting is done before the idle stretch is measured.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        MSG pending{};
        while (PeekMessage(&pending, 0, 0, 0, PM_REMOVE)) DispatchMessage(&pending);
        const double cpuBefore = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double loopBefore = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const auto wallBefore = std::chrono::steady_clock::now();
        std::thread closer([frame, idleFor] {
            std::this_thread::sleep_for(idleFor);
            PostMessage(frame, WM_CLOSE, 0, 0);
        });
        app.MessageLoop();
        const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore;
        const double loop = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - loopBefore;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        closer.join();
        cpuPercent = 100.0 * cpu / wall;
        loopPercent = 100.0 * loop / wall;
    }
    // The whole process, and the thread that runs the loop.
    state.counters["idle_cpu_percent"] = cpuPercent;
    state.counters["loop_thread_cpu_percent"] = loopPercent;
}
BENCHMARK(BM_IdleMessageLoop)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same stretch spent in bare PeekMessage polls, without the library: what the
// platform's wait costs on its own.
void BM_IdlePlatformPoll(benchmark::State& state) {
    const auto idleFor = std::chrono::milliseconds(state.range(0));
    double cpuPercent = 0;
    long polls = 0;
    for (auto _ : state) {
        IdleApplication app;
        app.InitMainWindow();
        ShowWindow(app.mainWindow->handle, SW_SHOW);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        MSG msg{};
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
        const double cpuBefore = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const auto wallBefore = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - wallBefore < idleFor) {
            if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
            ++polls;
        }
        const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        cpuPercent = 100.0 * cpu / wall;
    }
    state.counters["idle_cpu_percent"] = cpuPercent;
    state.counters["polls_per_second"] =
        static_cast<double>(polls) / (static_cast<double>(state.range(0)) / 1000.0);
}
BENCHMARK(BM_IdlePlatformPoll)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
