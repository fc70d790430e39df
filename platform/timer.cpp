// The periodic multimedia timer: one thread per timer on absolute deadlines.
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/mmsystem.h"
#include "platform/timer_internal.h"

namespace {

constexpr int kTimerSlots = 16;
// Beyond this many missed ticks the process was suspended rather than late: the
// grid restarts instead of firing a burst of stale callbacks.
constexpr std::int64_t kMaxCatchUpTicks = 1000;

struct TimerSlot {
    UINT id = 0;  // 0: free
    std::thread thread;
    std::atomic<bool> killed{false};
    std::atomic<bool> done{false};
    LPTIMECALLBACK callback = nullptr;
    DWORD_PTR data = 0;
    UINT delay = 1;
    UINT flags = 0;
    // On the simulated clock: no thread; milliseconds since the last callback.
    bool simulated = false;
    UINT elapsed = 0;
};

TimerSlot slots[kTimerSlots];
std::mutex tableLock;  // never taken by a timer thread
unsigned generation = 0;
thread_local UINT currentTimer = 0;
std::atomic<bool> simulatedClock{false};

std::int64_t Nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

timespec Timespec(std::int64_t ns) {
    timespec t;
    t.tv_sec = static_cast<time_t>(ns / 1000000000);
    t.tv_nsec = static_cast<long>(ns % 1000000000);
    return t;
}

std::int64_t MonotonicNow() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return Nanoseconds(t);
}

// Timer thread: calls the callback once per elapsed period; allocates nothing.
void RunTimer(TimerSlot* slot, UINT id) {
    vell::timer::RaiseToRealTimePriority();
    currentTimer = id;
    const std::int64_t period = static_cast<std::int64_t>(slot->delay) * 1000000;
    std::int64_t deadline = MonotonicNow() + period;
    while (!slot->killed.load(std::memory_order_acquire)) {
        timespec wake = Timespec(deadline);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) != 0) {
        }
        const std::int64_t now = MonotonicNow();
        if (now - deadline > kMaxCatchUpTicks * period) deadline = now;
        while (deadline <= now && !slot->killed.load(std::memory_order_acquire)) {
            slot->callback(id, 0, slot->data, 0, 0);
            deadline += period;
            if (!(slot->flags & TIME_PERIODIC)) slot->killed.store(true, std::memory_order_release);
        }
    }
    slot->done.store(true, std::memory_order_release);
}

// With tableLock held: joins and frees slots whose thread has ended by itself.
void ReapFinished() {
    for (TimerSlot& s : slots) {
        if (s.id != 0 && s.done.load(std::memory_order_acquire)) {
            if (s.thread.joinable()) s.thread.join();
            s.id = 0;
        }
    }
}

}  // namespace

void vell::timer::RaiseToRealTimePriority() {
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 40;
    if (param.sched_priority > sched_get_priority_max(SCHED_FIFO))
        param.sched_priority = sched_get_priority_max(SCHED_FIFO);
    // Refused without the right to real-time scheduling.
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

UINT timeBeginPeriod(UINT period) {
    return period >= 1 ? TIMERR_NOERROR : TIMERR_NOCANDO;
}

UINT timeEndPeriod(UINT period) {
    return period >= 1 ? TIMERR_NOERROR : TIMERR_NOCANDO;
}

UINT timeSetEvent(UINT delay, UINT /*resolution*/, LPTIMECALLBACK callback, DWORD_PTR data,
                  UINT flags) {
    if (!callback || delay == 0 || delay > 1000000) return 0;
    std::lock_guard<std::mutex> lock(tableLock);
    ReapFinished();
    for (int i = 0; i < kTimerSlots; ++i) {
        TimerSlot& s = slots[i];
        if (s.id != 0) continue;
        generation = (generation + 1) % 0xFFF;
        s.id = 1 + (generation << 4) + static_cast<UINT>(i);
        s.killed.store(false);
        s.done.store(false);
        s.callback = callback;
        s.data = data;
        s.delay = delay;
        s.flags = flags;
        s.simulated = simulatedClock.load(std::memory_order_acquire);
        s.elapsed = 0;
        if (s.simulated) return s.id;
        try {
            s.thread = std::thread(RunTimer, &s, s.id);
        } catch (...) {
            s.id = 0;
            return 0;
        }
        return s.id;
    }
    return 0;
}

UINT timeKillEvent(UINT timer) {
    if (timer == 0) return TIMERR_NOCANDO;
    if (timer == currentTimer) {
        // Inside the callback: the thread ends once the callback returns.
        const int i = static_cast<int>((timer - 1) & 0xF);
        slots[i].killed.store(true, std::memory_order_release);
        return TIMERR_NOERROR;
    }
    std::lock_guard<std::mutex> lock(tableLock);
    const int i = static_cast<int>((timer - 1) & 0xF);
    TimerSlot& s = slots[i];
    if (s.id != timer) return TIMERR_NOCANDO;
    s.killed.store(true, std::memory_order_release);
    if (s.thread.joinable()) s.thread.join();
    s.id = 0;
    return TIMERR_NOERROR;
}

namespace vell::timer {

void BeginSimulatedClock() {
    simulatedClock.store(true, std::memory_order_release);
}

void EndSimulatedClock() {
    std::lock_guard<std::mutex> lock(tableLock);
    simulatedClock.store(false, std::memory_order_release);
    for (TimerSlot& s : slots)
        if (s.id != 0 && s.simulated) s.id = 0;
}

void AdvanceSimulatedClock() {
    for (TimerSlot& s : slots) {
        UINT id;
        {
            std::lock_guard<std::mutex> lock(tableLock);
            id = s.id;
            if (id == 0 || !s.simulated || s.killed.load(std::memory_order_acquire)) continue;
            if (++s.elapsed < s.delay) continue;
            s.elapsed = 0;
        }
        // Called without the lock, as from a thread of its own: it may end its timer.
        const UINT outer = currentTimer;
        currentTimer = id;
        s.callback(id, 0, s.data, 0, 0);
        currentTimer = outer;
        std::lock_guard<std::mutex> lock(tableLock);
        if (s.id != id) continue;
        if (!(s.flags & TIME_PERIODIC)) s.killed.store(true, std::memory_order_release);
        if (s.killed.load(std::memory_order_acquire)) s.done.store(true, std::memory_order_release);
    }
}

}  // namespace vell::timer
