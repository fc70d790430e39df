// MIDI output: the capture device, the built-in synthesizer and host ports through RtMidi.
#include <fcntl.h>
#include <rtmidi/RtMidi.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/midi_devices.h"
#include "platform/midi_message_queue.h"
#include "platform/midi_script.h"
#include "platform/synth_internal.h"

using namespace vell::midi_devices;

namespace {

constexpr unsigned kOutputSlots = 16;

std::int64_t MonotonicMicros() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// Takes less than a second: nanosleep rejects a nanosecond field of 1000000000 or more. A signal
// can end the sleep early, so callers poll in a loop.
void SleepMicros(long us) {
    timespec t{0, us * 1000};
    nanosleep(&t, nullptr);
}

// A host port with its own sender thread, so that RtMidi is only ever called from one
// thread and callers never wait on it.
struct HostOutput {
    std::unique_ptr<RtMidiOut> port;
    MessageQueue queue;
    sem_t wake;
    std::atomic<bool> stopping{false};
    std::thread sender;
};

// A handle of 0 marks a free slot. The plain fields are filled in before midiOutOpen publishes the
// handle, and midiOutShortMsg goes on to them only after matching handle and open, so they need no
// atomics of their own.
struct OutputSlot {
    std::atomic<HMIDIOUT> handle{0};
    std::atomic<bool> open{false};
    // Calls of midiOutShortMsg now inside this slot; midiOutClose waits for 0 before it takes the
    // device apart.
    std::atomic<int> users{0};
    // Running status as the callers see it: what a data-only message continues.
    std::atomic<std::uint8_t> lastStatus{0};
    DeviceKind kind = DeviceKind::Capture;
    std::string name;
    int captureFd = -1;
    std::int64_t originMicros = 0;
    std::unique_ptr<HostOutput> host;
    vell::synth::Synth* synth = nullptr;
};

OutputSlot outputs[kOutputSlots];
std::mutex outputTableLock;  // open and close only; never on the sending path

void IgnoreRtMidiError(RtMidiError::Type, const std::string&, void*) {}

// Sender thread of a host port: expands running status and hands whole messages on.
void RunSender(HostOutput* host) {
    std::uint8_t lastStatus = 0;
    for (;;) {
        sem_wait(&host->wake);
        std::uint32_t message;
        while (host->queue.Pop(message)) {
            std::uint8_t bytes[3];
            const std::uint8_t first = message & 0xFF;
            int count;
            if (first < 0x80) {
                if (lastStatus == 0) continue;  // nothing to continue: dropped
                // Example: after a 90, the queued 0x643C goes out as 90 3C 64. After a C0 the
                // length is 2, so the third byte is filled in but not sent.
                bytes[0] = lastStatus;
                bytes[1] = first;
                bytes[2] = (message >> 8) & 0xFF;
            } else {
                bytes[0] = first;
                bytes[1] = (message >> 8) & 0xFF;
                bytes[2] = (message >> 16) & 0xFF;
                // Only channel messages can be continued. Bytes F0 to F7 end running status, while
                // real-time bytes from F8 up may fall between messages and leave it alone.
                if (first < 0xF0)
                    lastStatus = first;
                else if (first < 0xF8)
                    lastStatus = 0;
            }
            count = vell::midi_script::MessageLength(bytes[0]);
            try {
                host->port->sendMessage(bytes, static_cast<size_t>(count));
            } catch (const RtMidiError&) {
            }
        }
        // The queue has been emptied before this test, so what was queued ahead of the stop is
        // still handed on before the thread ends.
        if (host->stopping.load(std::memory_order_acquire) && host->queue.Empty()) return;
    }
}

UINT OpenHost(OutputSlot& slot, const DeviceEntry& entry) {
    auto host = std::make_unique<HostOutput>();
    const HostApi api = ChosenApi();
    if (api == HostApi::None) return MMSYSERR_NODRIVER;
    try {
        host->port = std::make_unique<RtMidiOut>(
            api == HostApi::Alsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK, ClientName());
        // With a callback set, RtMidi reports errors through it and does not throw, which is why a
        // failed openPort has to be found by asking isPortOpen below.
        host->port->setErrorCallback(IgnoreRtMidiError, nullptr);
        // RtMidi counts only connections as open ports, so a virtual one is taken as is.
        if (entry.kind == DeviceKind::VirtualPort)
            host->port->openVirtualPort("output");
        else
            host->port->openPort(entry.hostPort, "output");
        if (entry.kind != DeviceKind::VirtualPort && !host->port->isPortOpen())
            return MMSYSERR_ERROR;
    } catch (const RtMidiError&) {
        return MMSYSERR_ERROR;
    }
    // The semaphore must exist before the thread that waits on it starts.
    sem_init(&host->wake, 0, 0);
    try {
        host->sender = std::thread(RunSender, host.get());
    } catch (...) {
        sem_destroy(&host->wake);
        return MMSYSERR_NOMEM;
    }
    // Moving the unique_ptr leaves the HostOutput at the same address, so the pointer the sender
    // thread already holds stays valid.
    slot.host = std::move(host);
    return MMSYSERR_NOERROR;
}

// Any thread (GUI or timer callback): no allocation, no lock.
UINT SendToSlot(OutputSlot& slot, DWORD message) {
    std::uint8_t bytes[3] = {static_cast<std::uint8_t>(message & 0xFF),
                             static_cast<std::uint8_t>((message >> 8) & 0xFF),
                             static_cast<std::uint8_t>((message >> 16) & 0xFF)};
    int count;
    if (bytes[0] < 0x80) {
        const std::uint8_t running = slot.lastStatus.load(std::memory_order_relaxed);
        if (running == 0) return MMSYSERR_INVALPARAM;
        // Data bytes only: 2 while a 90 is running, 1 after a C0.
        count = vell::midi_script::MessageLength(running) - 1;
    } else {
        count = vell::midi_script::MessageLength(bytes[0]);
        if (bytes[0] == 0xF0 || bytes[0] == 0xF7) return MMSYSERR_INVALPARAM;
    }
    if (slot.kind == DeviceKind::Capture) {
        // The longest line is 19 digits of a 64-bit stamp, 3 characters for each of three bytes
        // and the newline, 29 in all, so it fits.
        char line[48];
        const std::size_t n = vell::midi_script::FormatCaptureLine(
            line, sizeof line, MonotonicMicros() - slot.originMicros, bytes, count);
        // One write per line keeps lines whole when two threads send at once.
        if (::write(slot.captureFd, line, n) != static_cast<ssize_t>(n)) return MMSYSERR_ERROR;
    } else if (slot.kind == DeviceKind::Synth) {
        // The synthesizer takes whole messages: a running-status one gets its status back.
        DWORD whole = message;
        // Example: with 90 running, 0x643C becomes 0x643C90.
        if (bytes[0] < 0x80)
            whole = slot.lastStatus.load(std::memory_order_relaxed) |
                    (static_cast<DWORD>(bytes[0]) << 8) | (static_cast<DWORD>(bytes[1]) << 16);
        const UINT result = vell::synth::Send(slot.synth, whole);
        if (result != MMSYSERR_NOERROR) return result;
    } else {
        // The push comes before the post: a sender woken first could find the queue empty and
        // sleep again, leaving the message there until the next post.
        if (!slot.host->queue.Push(message)) return MIDIERR_NOTREADY;
        sem_post(&slot.host->wake);
    }
    // Reached only when the device took the message. A refused status is not remembered here, and
    // a host port's sender never received it, so neither continues from it.
    if (bytes[0] >= 0x80 && bytes[0] < 0xF0)
        slot.lastStatus.store(bytes[0], std::memory_order_relaxed);
    else if (bytes[0] >= 0xF0 && bytes[0] < 0xF8)
        slot.lastStatus.store(0, std::memory_order_relaxed);
    return MMSYSERR_NOERROR;
}

// The whole handle is compared, not just its slot number, so a slot that now holds another handle
// is not found. Callers hold outputTableLock while they use the result.
OutputSlot* FindSlot(HMIDIOUT out) {
    if (!LooksLikeHandle(out)) return nullptr;
    OutputSlot& slot = outputs[HandleSlot(out)];
    return slot.handle.load(std::memory_order_acquire) == out ? &slot : nullptr;
}

// Expects a zeroed structure: the maker and product numbers are not set here, nor are voices,
// notes and support flags for anything but the synthesizer.
void FillCaps(DeviceKind kind, const std::string& name, MIDIOUTCAPS& c) {
    c.vDriverVersion = 0x0100;
    c.wTechnology = MOD_MIDIPORT;
    c.wChannelMask = 0xFFFF;
    if (kind == DeviceKind::Synth) {
        c.vDriverVersion = vell::synth::DriverVersion();
        c.wTechnology = MOD_SYNTH;
        c.wVoices = vell::synth::SYNTH_VOICES;
        c.wNotes = vell::synth::SYNTH_NOTES;
        c.dwSupport = MIDICAPS_VOLUME;
    }
    CopyName(name, c.szPname);
}

}  // namespace

UINT midiOutGetDevCaps(UINT device, MIDIOUTCAPS* caps, UINT size) {
    if (!caps || size == 0) return MMSYSERR_INVALPARAM;
    MIDIOUTCAPS c{};
    if (LooksLikeHandle(device)) {
        std::lock_guard<std::mutex> lock(outputTableLock);
        OutputSlot* slot = FindSlot(device);
        if (!slot) return MMSYSERR_INVALHANDLE;
        FillCaps(slot->kind, slot->name, c);
    } else {
        const std::vector<DeviceEntry> list = OutputDevices();
        if (device >= list.size()) return MMSYSERR_BADDEVICEID;
        FillCaps(list[device].kind, list[device].name, c);
    }
    // A caller with a shorter structure gets just its leading bytes; with a longer one, the rest
    // stays untouched.
    std::memcpy(caps, &c, size < sizeof c ? size : sizeof c);
    return MMSYSERR_NOERROR;
}

UINT midiOutOpen(HMIDIOUT* out, UINT device, DWORD_PTR /*callback*/, DWORD_PTR /*data*/,
                 DWORD /*flags*/) {
    if (!out) return MMSYSERR_INVALPARAM;
    *out = 0;
    const std::vector<DeviceEntry> list = OutputDevices();
    if (device >= list.size()) return MMSYSERR_BADDEVICEID;
    const DeviceEntry& entry = list[device];
    std::lock_guard<std::mutex> lock(outputTableLock);
    unsigned index = kOutputSlots;
    for (unsigned i = 0; i < kOutputSlots; ++i) {
        if (outputs[i].handle.load() == 0) {
            index = i;
            break;
        }
    }
    if (index == kOutputSlots) return MMSYSERR_ALLOCATED;
    OutputSlot& slot = outputs[index];
    slot.kind = entry.kind;
    slot.name = entry.name;
    // A new handle has no status to continue, so a data-only first message is refused.
    slot.lastStatus.store(0);
    if (entry.kind == DeviceKind::Capture) {
        const char* path = std::getenv("VELLUMTIDE_MIDI_CAPTURE");
        slot.captureFd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
        if (slot.captureFd < 0) return MMSYSERR_ERROR;
        slot.originMicros = MonotonicMicros();
    } else if (entry.kind == DeviceKind::Synth) {
        const UINT result = vell::synth::Open(&slot.synth);
        if (result != MMSYSERR_NOERROR) return result;
    } else {
        const UINT result = OpenHost(slot, entry);
        if (result != MMSYSERR_NOERROR) return result;
    }
    // The handle is published last, once the device is ready. The error returns above leave it at
    // 0, so the slot still counts as free and the next open can take it.
    const HMIDIOUT handle = NextHandle(index);
    slot.handle.store(handle, std::memory_order_release);
    slot.open.store(true, std::memory_order_release);
    *out = handle;
    return MMSYSERR_NOERROR;
}

// Any thread: see SendToSlot.
UINT midiOutShortMsg(HMIDIOUT out, DWORD message) {
    if (!LooksLikeHandle(out)) return MMSYSERR_INVALHANDLE;
    OutputSlot& slot = outputs[HandleSlot(out)];
    // Counting in comes before the checks. midiOutClose clears open and then reads users, so with
    // sequentially consistent order either this call sees the slot closed or the close sees the
    // count and waits. Checking first would let the device vanish in between.
    slot.users.fetch_add(1, std::memory_order_seq_cst);
    UINT result = MMSYSERR_INVALHANDLE;
    if (slot.handle.load(std::memory_order_seq_cst) == out &&
        slot.open.load(std::memory_order_seq_cst))
        result = SendToSlot(slot, message);
    slot.users.fetch_sub(1, std::memory_order_seq_cst);
    return result;
}

UINT midiOutSetVolume(HMIDIOUT out, DWORD volume) {
    // External ports and the capture have no volume of their own.
    std::lock_guard<std::mutex> lock(outputTableLock);
    OutputSlot* slot = FindSlot(out);
    if (!slot) return MMSYSERR_INVALHANDLE;
    if (slot->kind == DeviceKind::Synth) vell::synth::SetVolume(slot->synth, volume);
    return MMSYSERR_NOERROR;
}

UINT midiOutClose(HMIDIOUT out) {
    // Held until the device is gone, so opening, closing, volume and queries by handle wait
    // meanwhile, even for other devices. midiOutShortMsg takes no lock and carries on.
    std::lock_guard<std::mutex> lock(outputTableLock);
    OutputSlot* slot = FindSlot(out);
    if (!slot) return MMSYSERR_INVALHANDLE;
    slot->open.store(false, std::memory_order_seq_cst);
    while (slot->users.load(std::memory_order_seq_cst) != 0) SleepMicros(100);
    UINT result = MMSYSERR_NOERROR;
    if (slot->kind == DeviceKind::Capture) {
        ::close(slot->captureFd);
        slot->captureFd = -1;
    } else if (slot->kind == DeviceKind::Synth) {
        result = vell::synth::Close(slot->synth);
        slot->synth = nullptr;
    } else if (slot->host) {
        HostOutput& host = *slot->host;
        // Let what is queued reach the port, for at most a second.
        for (int i = 0; i < 1000 && !host.queue.Empty(); ++i) SleepMicros(1000);
        // Set before the post, so that the sender finds it when this post wakes it.
        host.stopping.store(true, std::memory_order_release);
        sem_post(&host.wake);
        host.sender.join();
        // Only after the join, since the sender waits on this semaphore. The reset below needs the
        // join too: destroying a joinable std::thread ends the process.
        sem_destroy(&host.wake);
        try {
            host.port->closePort();
        } catch (const RtMidiError&) {
        }
        slot->host.reset();
    }
    slot->handle.store(0, std::memory_order_release);
    return result;
}
