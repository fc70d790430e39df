// MIDI input: the scripted device and host ports through RtMidi.
#include <rtmidi/RtMidi.h>
#include <semaphore.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/midi_devices.h"
#include "platform/midi_script.h"

using namespace vell::midi_devices;
using vell::midi_script::TimedMessage;

namespace {

// Cannot grow beyond 16 without changing the handles: NextHandle and HandleSlot keep the slot
// index in four bits.
constexpr unsigned kInputSlots = 16;
constexpr std::streamoff kMaxScriptBytes = 64 << 20;

// The script player waits on this same clock, so start times and deadlines can be compared
// directly, and changes to the wall clock do not disturb them.
std::int64_t MonotonicNanos() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// us must stay below 1000000, because nanosleep rejects a nanosecond part of a full second or
// more.
void SleepMicros(long us) {
    timespec t{0, us * 1000};
    nanosleep(&t, nullptr);
}

// One open input device. A handle of 0 marks the slot as free. The plain fields are filled in by
// midiInOpen before the device's thread or port exists. The slots are static, so pointers to them
// given to RtMidi and the player thread stay valid.
struct InputSlot {
    std::atomic<HMIDIIN> handle{0};
    std::atomic<bool> started{false};
    // Number of threads currently inside Deliver; stop and close wait for it to reach 0.
    std::atomic<int> users{0};
    std::atomic<std::int64_t> startNanos{0};
    DeviceKind kind = DeviceKind::Script;
    MIDIINPROC callback = nullptr;
    DWORD_PTR data = 0;
    std::uint8_t runningStatus = 0;  // device thread's
    std::unique_ptr<RtMidiIn> port;
    // Scripted input.
    std::vector<TimedMessage> script;
    std::thread player;
    sem_t wake;  // posted on start and on close
    std::atomic<bool> closing{false};
    std::atomic<bool> played{false};  // the last message was handed on
};

InputSlot inputs[kInputSlots];
std::mutex inputTableLock;  // open and close only

void IgnoreRtMidiError(RtMidiError::Type, const std::string&, void*) {}

// Device thread: hands one message to the program's callback while input runs.
void Deliver(InputSlot& slot, std::uint32_t packed, std::uint32_t millis) {
    // The count goes up before started is read, while midiInStop clears started before it reads
    // the count. With sequentially consistent order at least one side sees the other: either this
    // message is dropped or the stop waits for it. Weaker ordering would allow both to miss.
    slot.users.fetch_add(1, std::memory_order_seq_cst);
    if (slot.started.load(std::memory_order_seq_cst))
        slot.callback(slot.handle.load(std::memory_order_relaxed), MIM_DATA, slot.data, packed,
                      millis);
    slot.users.fetch_sub(1, std::memory_order_seq_cst);
}

// RtMidi's input thread (ALSA) or JACK's process thread: no allocation, no lock.
void OnHostMessage(double /*delta*/, std::vector<unsigned char>* message, void* user) {
    InputSlot& slot = *static_cast<InputSlot*>(user);
    if (!message || message->empty()) return;
    std::uint8_t b[3] = {0, 0, 0};
    std::size_t at = 0;
    // A message that begins with a data byte reuses the last channel status. After 90 3C 40, the
    // bytes 3E 40 are completed to 90 3E 40. With no status remembered, the message is dropped.
    if ((*message)[0] < 0x80) {
        if (slot.runningStatus == 0) return;
        b[at++] = slot.runningStatus;
    }
    for (std::size_t i = 0; i < message->size() && at < 3; ++i) b[at++] = (*message)[i];
    if (b[0] == 0xF0 || b[0] == 0xF7) return;  // system exclusive needs long buffers
    // Channel statuses are remembered and system common ones clear the memory. Real-time bytes
    // from F8 up leave it alone, since they may arrive between messages that share a status.
    if (b[0] < 0xF0)
        slot.runningStatus = b[0];
    else if (b[0] < 0xF8)
        slot.runningStatus = 0;
    const std::int64_t elapsed = MonotonicNanos() - slot.startNanos.load(std::memory_order_acquire);
    // The status sits in the lowest byte: 90 3C 40 becomes 0x00403C90.
    const std::uint32_t packed =
        b[0] | (static_cast<std::uint32_t>(b[1]) << 8) | (static_cast<std::uint32_t>(b[2]) << 16);
    // A start that happens between the two time readings could make the difference negative, hence
    // the clamp to 0.
    Deliver(slot, packed, static_cast<std::uint32_t>(elapsed < 0 ? 0 : elapsed / 1000000));
}

// Player thread of the scripted input: sends each message at its time after the start.
void RunScript(InputSlot* slot) {
    // Repeats when a signal interrupts the wait. The first post comes from either the start or the
    // close, and closing tells which.
    while (sem_wait(&slot->wake) != 0) {
    }
    if (slot->closing.load(std::memory_order_acquire)) return;
    const std::int64_t origin = slot->startNanos.load(std::memory_order_acquire);
    for (const TimedMessage& m : slot->script) {
        // Deadlines are absolute, so delays do not add up. With a start at 5 s, a message at
        // 1500000 microseconds is due at 6 s plus 500000000 ns. One whose time has already passed
        // is sent at once.
        const std::int64_t due = origin + m.micros * 1000;
        timespec t{static_cast<time_t>(due / 1000000000), static_cast<long>(due % 1000000000)};
        int r;
        while ((r = sem_clockwait(&slot->wake, CLOCK_MONOTONIC, &t)) != 0 && errno == EINTR) {
        }
        // Running into the timeout is the normal way on to the next message. A wait that succeeds
        // means wake was posted early, and the rest of the script is given up.
        if (r == 0 || slot->closing.load(std::memory_order_acquire)) return;
        // Reports the script's own time rather than the measured one, so the time stamps are the
        // same on each run.
        Deliver(*slot, m.packed, static_cast<std::uint32_t>(m.micros / 1000));
    }
    slot->played.store(true, std::memory_order_release);
    // Wait for the close so the thread ends at a known moment.
    while (sem_wait(&slot->wake) != 0) {
    }
}

bool LoadScript(std::vector<TimedMessage>& script) {
    // InputDevices lists the script device only while this variable is set and not empty.
    const char* path = std::getenv("VELLUMTIDE_MIDI_SCRIPT");
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "MIDI script %s: cannot be read\n", path);
        return false;
    }
    file.seekg(0, std::ios::end);
    // Checked before reading, because the whole file is then loaded into memory.
    if (file.tellg() > kMaxScriptBytes) {
        std::fprintf(stderr, "MIDI script %s: larger than 64 MB\n", path);
        return false;
    }
    file.seekg(0);
    std::ostringstream text;
    text << file.rdbuf();
    std::string error;
    if (!vell::midi_script::ParseScript(text.str(), script, error)) {
        std::fprintf(stderr, "MIDI script %s: %s\n", path, error.c_str());
        return false;
    }
    return true;
}

InputSlot* FindSlot(HMIDIIN in) {
    // Needed for more than speed: a handle of 0 would map to slot 0 and match it whenever that
    // slot is free.
    if (!LooksLikeHandle(in)) return nullptr;
    InputSlot& slot = inputs[HandleSlot(in)];
    // Comparing the full value rejects an old handle whose slot has since been given to another
    // device.
    return slot.handle.load(std::memory_order_acquire) == in ? &slot : nullptr;
}

// Leaves slot.port empty on each failure, so the caller has only the script and the handle to
// reset.
UINT OpenHost(InputSlot& slot, const DeviceEntry& entry) {
    const HostApi api = ChosenApi();
    if (api == HostApi::None) return MMSYSERR_NODRIVER;
    try {
        slot.port = std::make_unique<RtMidiIn>(
            api == HostApi::Alsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK, ClientName());
        slot.port->setErrorCallback(IgnoreRtMidiError, nullptr);
        // Clock and active sensing are delivered; the recorder decides about them.
        slot.port->ignoreTypes(true, false, false);
        // Set before the port opens so that early messages already find their receiver; Deliver
        // drops them until input is started.
        slot.port->setCallback(OnHostMessage, &slot);
        // RtMidi counts only connections as open ports, so a virtual one is taken as is.
        if (entry.kind == DeviceKind::VirtualPort)
            slot.port->openVirtualPort("input");
        else
            slot.port->openPort(entry.hostPort, "input");
        // With the error callback in place a failed open may not throw, so the result is checked
        // here.
        if (entry.kind != DeviceKind::VirtualPort && !slot.port->isPortOpen()) {
            slot.port.reset();
            return MMSYSERR_ERROR;
        }
    } catch (const RtMidiError&) {
        slot.port.reset();
        return MMSYSERR_ERROR;
    }
    return MMSYSERR_NOERROR;
}

}  // namespace

UINT midiInOpen(HMIDIIN* in, UINT device, DWORD_PTR callback, DWORD_PTR data, DWORD /*flags*/) {
    if (!in) return MMSYSERR_INVALPARAM;
    *in = 0;
    const std::vector<DeviceEntry> list = InputDevices();
    if (device >= list.size()) return MMSYSERR_BADDEVICEID;
    const DeviceEntry& entry = list[device];
    HMIDIIN handle = 0;
    InputSlot* opened = nullptr;
    {
        // Held until the device is open, so two callers cannot take the same slot.
        std::lock_guard<std::mutex> lock(inputTableLock);
        unsigned index = kInputSlots;
        for (unsigned i = 0; i < kInputSlots; ++i) {
            if (inputs[i].handle.load() == 0) {
                index = i;
                break;
            }
        }
        if (index == kInputSlots) return MMSYSERR_ALLOCATED;
        InputSlot& slot = inputs[index];
        slot.kind = entry.kind;
        slot.callback = reinterpret_cast<MIDIINPROC>(callback);
        slot.data = data;
        slot.runningStatus = 0;
        slot.started.store(false);
        slot.closing.store(false);
        slot.played.store(false);
        handle = NextHandle(index);
        // Taken before the port opens: the handle is what device threads hand on.
        slot.handle.store(handle, std::memory_order_release);
        UINT result = MMSYSERR_NOERROR;
        if (entry.kind == DeviceKind::Script) {
            if (!LoadScript(slot.script)) {
                result = MMSYSERR_INVALPARAM;
            } else {
                // The semaphore must exist before the thread does, as RunScript waits on it
                // straight away.
                sem_init(&slot.wake, 0, 0);
                try {
                    slot.player = std::thread(RunScript, &slot);
                } catch (...) {
                    // No close will follow a failed open, so the semaphore is released here.
                    sem_destroy(&slot.wake);
                    result = MMSYSERR_NOMEM;
                }
            }
        } else {
            result = OpenHost(slot, entry);
        }
        if (result != MMSYSERR_NOERROR) {
            // Parsing may have stopped partway, so leftovers are removed before the slot is marked
            // free.
            slot.script.clear();
            slot.handle.store(0);
            return result;
        }
        opened = &slot;
    }
    *in = handle;
    // Outside the table lock: the program's callback may call midiInStart from here.
    if (opened->callback) opened->callback(handle, MIM_OPEN, opened->data, 0, 0);
    return MMSYSERR_NOERROR;
}

// May be called from inside the open notification.
UINT midiInStart(HMIDIIN in) {
    InputSlot* slot = FindSlot(in);
    if (!slot) return MMSYSERR_INVALHANDLE;
    // A repeated start keeps the time origin and must not post wake again, since RunScript takes a
    // further post as the signal to end.
    if (slot->started.load()) return MMSYSERR_NOERROR;
    // The time is stored before started is set and before the player wakes, so a message let
    // through is measured from this start.
    slot->startNanos.store(MonotonicNanos(), std::memory_order_release);
    slot->started.store(true, std::memory_order_seq_cst);
    if (slot->kind == DeviceKind::Script) sem_post(&slot->wake);
    return MMSYSERR_NOERROR;
}

UINT midiInStop(HMIDIIN in) {
    InputSlot* slot = FindSlot(in);
    if (!slot) return MMSYSERR_INVALHANDLE;
    // Once this returns, no data callback is still running. It must therefore not be called from
    // inside one: it would wait for itself.
    slot->started.store(false, std::memory_order_seq_cst);
    while (slot->users.load(std::memory_order_seq_cst) != 0) SleepMicros(100);
    return MMSYSERR_NOERROR;
}

UINT midiInClose(HMIDIIN in) {
    // Held through the close notification too, so a callback handling MIM_CLOSE must not open or
    // close an input: the mutex is not recursive.
    std::lock_guard<std::mutex> lock(inputTableLock);
    InputSlot* slot = FindSlot(in);
    if (!slot) return MMSYSERR_INVALHANDLE;
    slot->started.store(false, std::memory_order_seq_cst);
    if (slot->kind == DeviceKind::Script) {
        // Set before the post so that the woken player finds it.
        slot->closing.store(true, std::memory_order_release);
        sem_post(&slot->wake);
        // The player uses both the semaphore and the script, so it has to end before either is
        // released.
        slot->player.join();
        sem_destroy(&slot->wake);
        slot->script.clear();
    } else if (slot->port) {
        try {
            // Errors while closing are swallowed so that the slot is still freed.
            slot->port->cancelCallback();
            slot->port->closePort();
        } catch (const RtMidiError&) {
        }
        slot->port.reset();
    }
    while (slot->users.load(std::memory_order_seq_cst) != 0) SleepMicros(100);
    // The handle remains valid during this notification and the slot is given up only afterwards.
    if (slot->callback) slot->callback(in, MIM_CLOSE, slot->data, 0, 0);
    slot->handle.store(0, std::memory_order_release);
    return MMSYSERR_NOERROR;
}

// False for unknown handles and for host ports. Once true it stays so until the input is closed.
bool vell::midi_script::ScriptPlayed(HMIDIIN in) {
    const InputSlot* slot = FindSlot(in);
    return slot && slot->kind == DeviceKind::Script && slot->played.load(std::memory_order_acquire);
}
