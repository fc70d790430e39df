// The one message queue of the GUI thread: posted and input messages, generated WM_PAINT
// and WM_TIMER, registered message numbers, and the wait that stands in for the old
// cooperative yield.
#include <semaphore.h>
#include <time.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QThread>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/message_queue_internal.h"
#include "platform/name_keys.h"
#include "platform/testing.h"
#include "platform/window_internal.h"

namespace vell::platform {
namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point g_start = Clock::now();

DWORD NowMs() {
    return static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - g_start).count());
}

// ---- cross-thread path: bounded MPSC ring, no allocation, no lock -----------------

struct RingCell {
    std::atomic<std::size_t> sequence;
    QueuedMessage message;
};
constexpr std::size_t kRingSize = 1024;  // power of two

struct Ring {
    std::array<RingCell, kRingSize> cells;
    std::atomic<std::size_t> head{0};  // next to write
    std::size_t tail = 0;              // next to read (GUI thread only)
    Ring() {
        for (std::size_t i = 0; i < kRingSize; ++i) cells[i].sequence.store(i);
    }
    // Any thread; never blocks, never allocates.
    bool Push(const QueuedMessage& m) {
        std::size_t pos = head.load(std::memory_order_relaxed);
        for (;;) {
            RingCell& cell = cells[pos & (kRingSize - 1)];
            const std::size_t seq = cell.sequence.load(std::memory_order_acquire);
            const auto diff = static_cast<std::intptr_t>(seq) - static_cast<std::intptr_t>(pos);
            if (diff == 0) {
                if (head.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                    cell.message = m;
                    cell.sequence.store(pos + 1, std::memory_order_release);
                    return true;
                }
            } else if (diff < 0) {
                return false;  // full
            } else {
                pos = head.load(std::memory_order_relaxed);
            }
        }
    }
    bool Pop(QueuedMessage* out) {
        RingCell& cell = cells[tail & (kRingSize - 1)];
        const std::size_t seq = cell.sequence.load(std::memory_order_acquire);
        if (static_cast<std::intptr_t>(seq) - static_cast<std::intptr_t>(tail + 1) < 0)
            return false;
        *out = cell.message;
        cell.sequence.store(tail + kRingSize, std::memory_order_release);
        ++tail;
        return true;
    }
};

// A waiting post per window and message kept only latest: the newest value replaces the
// one still queued.
struct CoalesceSlot {
    std::atomic<HWND> window{0};
    std::atomic<UINT> message{0};
    std::atomic<std::uint64_t> value{0};  // wParam << 32 | lParam (32 bits each)
    std::atomic<bool> pending{false};
};
constexpr int kSlots = 32;

struct Timer {
    HWND window;
    UINT id;
    UINT interval;
    TIMERPROC proc;
    Clock::time_point due;
    bool dispatching = false;  // its WM_TIMER is being handled: a nested loop skips it
};

// The GUI thread's wake-up. POSIX's semaphore blocks in the kernel at once, where
// std::counting_semaphore (libstdc++ 12) first spins with sched_yield: on a loaded machine
// that turned a wait of a few milliseconds into a hundred and more.
class WakeSignal {
public:
    WakeSignal() { sem_init(&sem_, 0, 0); }
    // Any thread, real-time ones included: no allocation, no lock.
    void Release() { sem_post(&sem_); }
    void WaitFor(int ms) {
        timespec until;
        clock_gettime(CLOCK_MONOTONIC, &until);
        until.tv_sec += ms / 1000;
        until.tv_nsec += (ms % 1000) * 1000000L;
        if (until.tv_nsec >= 1000000000L) {
            ++until.tv_sec;
            until.tv_nsec -= 1000000000L;
        }
        while (sem_clockwait(&sem_, CLOCK_MONOTONIC, &until) != 0 && errno == EINTR) {
        }
    }
    void Drain() {
        while (sem_trywait(&sem_) == 0) {
        }
    }

private:
    sem_t sem_;
};

struct QueueState {
    Ring ring;
    std::array<CoalesceSlot, kSlots> coalesce;
    std::array<std::atomic<UINT>, 8> latestOnly{};  // messages whose newest post replaces
    std::deque<QueuedMessage> queue;                // GUI thread only
    std::vector<Timer> timers;
    std::mutex tasksMutex;
    std::vector<std::function<void()>> tasks;
    std::atomic<bool> tasksPending{false};
    WakeSignal wake;
    std::atomic<bool> wakePosted{false};
    std::atomic<QAbstractEventDispatcher*> dispatcher{nullptr};
    std::atomic<std::thread::id> guiThread{};
    std::atomic<bool> guiThreadSet{false};
    std::atomic<DWORD> lastTime{0};
    std::atomic<long> lastCursor{0};
    DWORD messageTime = 0;
};

QueueState& Q() {
    static QueueState* q = new QueueState;  // lives past static destruction (threads may post)
    return *q;
}

// ---- registered messages ---------------------------------------------------------

struct Atoms {
    std::mutex mutex;
    std::unordered_map<std::string, UINT> byName;  // upper-case name
    std::unordered_map<UINT, std::string> byNumber;
};
Atoms& A() {
    static Atoms* a = new Atoms;
    return *a;
}

// FNV-1a of the upper-cased name decides the number, so processes agree without talking.
UINT HashNumber(const std::string& upper) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : upper) {
        h ^= c;
        h *= 16777619u;
    }
    return 0xC000 + (h % 0x4000);
}

void EnsureGuiThread() {
    QueueState& q = Q();
    if (!q.guiThreadSet.load(std::memory_order_acquire)) {
        q.guiThread.store(std::this_thread::get_id());
        q.guiThreadSet.store(true, std::memory_order_release);
    }
}

bool MessageMatches(const QueuedMessage& m, HWND window, UINT first, UINT last) {
    // a loop filtering on a window still sees the quit
    if (window != 0 && m.window != window && m.message != WM_QUIT) {
        // a filter window takes its children's messages too
        HWND p = m.window;
        bool found = false;
        for (int depth = 0; p != 0 && depth < 64; ++depth) {
            if (p == window) {
                found = true;
                break;
            }
            p = GetParent(p);
        }
        if (!found) return false;
    }
    if (first == 0 && last == 0) return true;
    return m.message >= first && m.message <= last;
}

void DrainRing() {
    QueueState& q = Q();
    QueuedMessage m;
    while (q.ring.Pop(&m)) q.queue.push_back(m);
}

void RunTasks() {
    QueueState& q = Q();
    if (!q.tasksPending.exchange(false)) return;
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(q.tasksMutex);
        tasks.swap(q.tasks);
    }
    for (auto& t : tasks) t();
}

// Resolves a coalesced entry into its latest value.
MSG ToMsg(const QueuedMessage& m) {
    MSG msg{};
    msg.hwnd = m.window;
    msg.message = m.message;
    msg.wParam = m.wParam;
    msg.lParam = m.lParam;
    msg.time = m.time;
    msg.pt.x = GET_X_LPARAM(m.cursor);
    msg.pt.y = GET_Y_LPARAM(m.cursor);
    if (m.slot > 0) {
        CoalesceSlot& s = Q().coalesce[m.slot - 1];
        const std::uint64_t v = s.value.load(std::memory_order_acquire);
        msg.wParam = static_cast<WPARAM>(v >> 32);
        msg.lParam = static_cast<LPARAM>(static_cast<std::int32_t>(v & 0xFFFFFFFFu));
    }
    return msg;
}

void ReleaseSlot(const QueuedMessage& m) {
    if (m.slot > 0) Q().coalesce[m.slot - 1].pending.store(false, std::memory_order_release);
}

bool TakePosted(MSG* msg, HWND window, UINT first, UINT last, bool remove) {
    QueueState& q = Q();
    for (auto it = q.queue.begin(); it != q.queue.end();) {
        // messages for windows destroyed since they were posted are dropped
        if (it->window != 0 && !IsWindow(it->window)) {
            ReleaseSlot(*it);
            it = q.queue.erase(it);
            continue;
        }
        if (MessageMatches(*it, window, first, last)) {
            // released before reading, so a newer value queues anew (at worst the latest
            // value then arrives twice, never an older one after a newer)
            if (remove) ReleaseSlot(*it);
            *msg = ToMsg(*it);
            if (remove) q.queue.erase(it);
            return true;
        }
        ++it;
    }
    return false;
}

bool TakeTimer(MSG* msg, HWND window, UINT first, UINT last, bool remove) {
    QueueState& q = Q();
    const auto now = Clock::now();
    for (Timer& t : q.timers) {
        if (t.due > now || t.dispatching) continue;
        QueuedMessage m{t.window, WM_TIMER,
                        t.id,     reinterpret_cast<LPARAM>(t.proc),
                        NowMs(),  q.lastCursor.load(),
                        0};
        if (!MessageMatches(m, window, first, last)) continue;
        *msg = ToMsg(m);
        if (remove) t.due = now + std::chrono::milliseconds(t.interval);  // late ones coalesce
        return true;
    }
    return false;
}

Clock::time_point NextTimerDue() {
    Clock::time_point next = Clock::time_point::max();
    for (const Timer& t : Q().timers)
        if (!t.dispatching) next = std::min(next, t.due);  // a busy one must not wake the wait
    return next;
}

bool GetAny(MSG* msg, HWND window, UINT first, UINT last, bool remove) {
    RunTasks();
    ProcessQtEvents();
    DrainRing();
    if (TakePosted(msg, window, first, last, remove)) {
        if (remove) NoteKeyMessage(*msg);
        return true;
    }
    if (TakePaint(msg, window, first, last)) return true;
    return TakeTimer(msg, window, first, last, remove);
}

}  // namespace

bool IsGuiThread() {
    QueueState& q = Q();
    if (!q.guiThreadSet.load(std::memory_order_acquire)) return true;  // not yet decided
    return q.guiThread.load() == std::this_thread::get_id();
}

void ClaimGuiThread() {
    EnsureGuiThread();
}

void SetEventDispatcher(QAbstractEventDispatcher* dispatcher) {
    Q().dispatcher.store(dispatcher);
}

void WakeGuiThread() {
    QueueState& q = Q();
    if (!q.wakePosted.exchange(true)) q.wake.Release();
    if (QAbstractEventDispatcher* d = q.dispatcher.load()) d->wakeUp();
}

void RunOnGuiThread(std::function<void()> task) {
    QueueState& q = Q();
    {
        std::lock_guard<std::mutex> lock(q.tasksMutex);
        q.tasks.push_back(std::move(task));
    }
    q.tasksPending.store(true);
    WakeGuiThread();
}

DWORD PostInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    QueueState& q = Q();
    DrainRing();
    const DWORD time = NowMs();
    q.queue.push_back({window, message, wParam, lParam, time, q.lastCursor.load(), 0});
    return time;
}

void PostFrontMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD time) {
    QueueState& q = Q();
    DrainRing();
    q.queue.push_front({window, message, wParam, lParam, time, q.lastCursor.load(), 0});
}

long LastNotedCursor() {
    return Q().lastCursor.load();
}

void NoteCursor(int x, int y) {
    Q().lastCursor.store(static_cast<long>(MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y))));
}

// Waits at most `ms` for a Qt event, a post from another thread or a task.
void WaitForEvents(int ms) {
    QueueState& q = Q();
    const auto timerDue = NextTimerDue();
    if (timerDue != Clock::time_point::max()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(timerDue - Clock::now()).count();
        ms = static_cast<int>(std::max<long long>(0, std::min<long long>(ms, left)));
    }
    if (ms <= 0) return;
    if (HaveApplication() && IsGuiThread()) {
        WaitForQtEvents(ms);
    } else {
        q.wake.WaitFor(ms);
    }
    q.wakePosted.store(false);
    q.wake.Drain();
}

void ForgetQueueState(HWND window) {
    QueueState& q = Q();
    std::erase_if(q.timers, [window](const Timer& t) { return t.window == window; });
    // Its posts still waiting are dropped unread, so its slots can serve another window.
    DrainRing();
    std::erase_if(q.queue, [window](const QueuedMessage& m) { return m.window == window; });
    for (CoalesceSlot& s : q.coalesce) {
        if (s.window.load(std::memory_order_acquire) != window) continue;
        s.message.store(0, std::memory_order_release);
        s.pending.store(false, std::memory_order_release);
        s.window.store(0, std::memory_order_release);
    }
}

}  // namespace vell::platform

using namespace vell::platform;

UINT RegisterWindowMessage(LPCSTR name) {
    if (!name || !*name) return 0;
    Atoms& a = A();
    const std::string upper = UpperCase(name);
    std::lock_guard<std::mutex> lock(a.mutex);
    auto it = a.byName.find(upper);
    if (it != a.byName.end()) return it->second;
    UINT n = HashNumber(upper);
    while (a.byNumber.count(n)) n = n == 0xFFFF ? 0xC000 : n + 1;
    a.byName.emplace(upper, n);
    a.byNumber.emplace(n, upper);
    return n;
}

namespace {
bool KeepsOnlyLatest(UINT message) {
    for (const auto& m : Q().latestOnly)
        if (m.load(std::memory_order_acquire) == message) return true;
    return false;
}

int ClaimSlot(HWND window, UINT message) {
    QueueState& q = Q();
    for (int i = 0; i < kSlots; ++i) {
        CoalesceSlot& s = q.coalesce[i];
        HWND h = s.window.load(std::memory_order_acquire);
        if (h == window && s.message.load(std::memory_order_acquire) == message) return i + 1;
        if (h == 0) {
            // claimed for the window first, then named: a reader that sees the window
            // waits for the message before it compares
            s.message.store(0, std::memory_order_release);
            HWND expected = 0;
            if (s.window.compare_exchange_strong(expected, window)) {
                s.message.store(message, std::memory_order_release);
                return i + 1;
            }
        }
    }
    return 0;
}
}  // namespace

BOOL KeepOnlyLatestPost(UINT message) {
    if (message == 0) return FALSE;
    if (KeepsOnlyLatest(message)) return TRUE;
    for (auto& m : Q().latestOnly) {
        UINT expected = 0;
        if (m.compare_exchange_strong(expected, message) || expected == message) return TRUE;
    }
    return FALSE;
}

// Any thread, real-time ones included: no allocation and no lock off the GUI thread.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    QueueState& q = Q();
    const bool gui = IsGuiThread() && q.guiThreadSet.load();
    if (gui && window != 0 && !IsWindow(window)) return FALSE;
    QueuedMessage m{window, message, wParam, lParam, NowMs(), q.lastCursor.load(), 0};
    // only values the slot holds exactly are coalesced (a tick is 32 bits)
    if (wParam <= 0xFFFFFFFFu && lParam == static_cast<LPARAM>(static_cast<std::int32_t>(lParam)) &&
        KeepsOnlyLatest(message)) {
        const int slot = ClaimSlot(window, message);
        if (slot > 0) {
            CoalesceSlot& s = q.coalesce[slot - 1];
            const std::uint64_t v =
                (static_cast<std::uint64_t>(wParam) << 32) | static_cast<std::uint32_t>(lParam);
            s.value.store(v, std::memory_order_release);
            if (s.pending.exchange(true, std::memory_order_acq_rel)) {
                WakeGuiThread();
                return TRUE;  // the waiting one now carries this value
            }
            m.slot = slot;
            const bool queued = gui ? (DrainRing(), q.queue.push_back(m), true) : q.ring.Push(m);
            if (!queued) {
                s.pending.store(false);
                return FALSE;
            }
            if (!gui) WakeGuiThread();
            return TRUE;
        }
    }
    if (gui) {
        DrainRing();
        q.queue.push_back(m);
        return TRUE;
    }
    if (!q.ring.Push(m)) return FALSE;
    WakeGuiThread();
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    EnsureGuiThread();
    PostMessage(0, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
    if (!msg) return FALSE;
    EnsureGuiThread();
    const bool take = (remove & PM_REMOVE) != 0;
    if (GetAny(msg, window, first, last, take)) {
        Q().messageTime = msg->time;
        return TRUE;
    }
    // Nothing waiting: wait a little for an event, as the cooperative platform yielded.
    WaitForEvents(kPeekWaitMs);
    if (GetAny(msg, window, first, last, take)) {
        Q().messageTime = msg->time;
        return TRUE;
    }
    return FALSE;
}

BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last) {
    if (!msg) return -1;
    EnsureGuiThread();
    while (!GetAny(msg, window, first, last, true)) WaitForEvents(100);
    Q().messageTime = msg->time;
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WaitMessage() {
    EnsureGuiThread();
    MSG msg;
    while (!GetAny(&msg, 0, 0, 0, false)) WaitForEvents(100);
    return TRUE;
}

DWORD GetMessageTime() {
    return Q().messageTime;
}

namespace {
// Marks a timer as being handled for as long as the object lives.
struct TimerDispatch {
    HWND window;
    UINT id;
    TimerDispatch(HWND w, UINT i) : window(w), id(i) { Set(true); }
    ~TimerDispatch() { Set(false); }
    void Set(bool on) {
        for (Timer& t : Q().timers)
            if (t.window == window && t.id == id) t.dispatching = on;
    }
};
}  // namespace

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER) {
        TimerDispatch busy(msg->hwnd, static_cast<UINT>(msg->wParam));
        if (msg->lParam != 0) {
            auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
            proc(msg->hwnd, WM_TIMER, static_cast<UINT>(msg->wParam), msg->time);
            return 0;
        }
        return msg->hwnd ? SendMessage(msg->hwnd, WM_TIMER, msg->wParam, msg->lParam) : 0;
    }
    if (msg->hwnd == 0) return 0;
    WindowRecord* w = FindWindowRecord(msg->hwnd);
    if (!w) return 0;
    if (msg->message == WM_PAINT) {
        const LRESULT r = SendMessage(msg->hwnd, WM_PAINT, msg->wParam, msg->lParam);
        // A procedure that did not paint must not be asked again and again.
        if ((w = FindWindowRecord(msg->hwnd)) != nullptr) ValidateRect(msg->hwnd, nullptr);
        return r;
    }
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT SetTimer(HWND window, UINT id, UINT milliseconds, TIMERPROC proc) {
    EnsureGuiThread();
    if (window != 0 && !IsWindow(window)) return 0;
    auto& timers = Q().timers;
    const auto due = Clock::now() + std::chrono::milliseconds(std::max(1u, milliseconds));
    if (window == 0) {
        // a thread timer gets a fresh id
        UINT fresh = 1;
        for (bool used = true; used;) {
            used = false;
            for (const Timer& t : timers)
                if (t.window == 0 && t.id == fresh) used = true, ++fresh;
        }
        id = fresh;
    }
    for (Timer& t : timers) {
        if (t.window == window && t.id == id) {
            t.interval = std::max(1u, milliseconds);
            t.proc = proc;
            t.due = due;
            return id ? id : 1;
        }
    }
    timers.push_back({window, id, std::max(1u, milliseconds), proc, due});
    return id ? id : 1;
}

BOOL KillTimer(HWND window, UINT id) {
    auto& timers = Q().timers;
    const auto before = timers.size();
    std::erase_if(timers, [&](const Timer& t) { return t.window == window && t.id == id; });
    return timers.size() != before;
}
