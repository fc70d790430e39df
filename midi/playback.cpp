// The program side of the engine: starting, steering and ending a playback, and the
// output device operations.
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "midi/error.h"
#include "midi/playback_internal.h"
#include "platform/user.h"

using namespace vell::playback;

namespace {

// Messages sent from the program thread may wait this long for a busy device.
constexpr std::int64_t kProgramRetryMicros = 1000000;
// A callback answers within a millisecond or two; after this the timer is dead.
constexpr int kHandshakeLooks = 2000;

std::int16_t initialPatches[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

void SleepBriefly() {
    timespec t{0, 1000000};
    nanosleep(&t, nullptr);
}

// Waits for the callback to move the state to `answer`. When it never does, the timer
// is ended from here, so that afterwards nothing runs on the record either way.
void AwaitAnswer(PlayInfo* info, std::int16_t answer) {
    for (int look = 0; look < kHandshakeLooks; ++look) {
        if (info->state.load(std::memory_order_acquire) == answer) return;
        SleepBriefly();
    }
    if (info->state.load(std::memory_order_acquire) == answer) return;
    timeKillEvent(info->timerId);
    info->state.store(PLAY_STOPPED, std::memory_order_release);
}

// Asks a playing callback to pause and waits for it; false when it was not playing.
bool RequestPause(PlayInfo* info) {
    std::int16_t expected = PLAY_RUNNING;
    if (!info->state.compare_exchange_strong(expected, PLAY_PAUSE_REQUESTED,
                                             std::memory_order_acq_rel))
        return false;
    AwaitAnswer(info, PLAY_PAUSED);
    return true;
}

// Holds the callback so that the program may change what it reads. Answers whether it
// made the pause: ResumeFromWork ends only such a one, so a pause the user made stays.
bool PauseForWork(PlayInfo* info) {
    return RequestPause(info);
}

void ResumeFromWork(PlayInfo* info, bool madeThePause) {
    if (madeThePause) Midi_SeqPause(info, 0);
}

// An end that does not come after the start would loop on the start's events at once.
std::int32_t EndAfter(std::int32_t start, std::int32_t end) {
    return end >= 0 && end > std::max<std::int32_t>(start, 0) ? end : -1;
}

void FreeParts(PlayInfo* info) {
    DestroyBHeap(info->trackHeap);
    DestroyBHeap(info->noteOffHeap);
    std::free(info->trackPositions);
    std::free(info->noteOffPool);
    std::free(info->noteOffPending);
    info->trackHeap = nullptr;
    info->noteOffHeap = nullptr;
    info->trackPositions = nullptr;
    info->noteOffPool = nullptr;
    info->noteOffPending = nullptr;
}

PlayInfo* NewPlayInfo(const MidiHeader& header) {
    auto* info = static_cast<PlayInfo*>(std::calloc(1, sizeof(PlayInfo)));
    if (!info) return nullptr;
    new (&info->state) std::atomic<std::int16_t>(PLAY_RUNNING);
    info->header = header;
    info->trackHeap = CreateBHeap(PLAY_TRACK_HEAP_SIZE, Midi_EventListTimeLessP);
    info->noteOffHeap = CreateBHeap(PLAY_NOTE_OFF_HEAP_SIZE, Midi_EventTimeLessP);
    info->noteOffPool =
        static_cast<MidiEvent*>(std::calloc(PLAY_NOTE_OFF_POOL_SIZE, sizeof(MidiEvent)));
    info->noteOffPending = static_cast<bool*>(std::calloc(PLAY_NOTE_OFF_POOL_SIZE, sizeof(bool)));
    // One slot at least, so that a song without tracks is not taken for a failure.
    const std::size_t tracks = header.numTracks ? header.numTracks : 1;
    info->trackPositions = static_cast<ListNode**>(std::calloc(tracks, sizeof(ListNode*)));
    if (!info->trackHeap || !info->noteOffHeap || !info->noteOffPool || !info->noteOffPending ||
        !info->trackPositions) {
        FreeParts(info);
        std::free(info);
        return nullptr;
    }
    return info;
}

// Until the first tempo event, 120 beats a minute, as every Standard MIDI File reader
// takes it; a tempo event at or before the start holds from the start.
void FindStartTempo(PlayInfo* info) {
    info->increment = IncrementForMicrosPerQuarter(info->header, 500000);
    if (info->header.numTracks == 0) return;
    const std::int64_t from = info->start == -1 ? 0 : info->start;
    for (ListNode* node = info->trackPositions[0];
         node && static_cast<const MidiEvent*>(LIST_Data(node))->time <= from; node = node->next) {
        const std::int32_t increment =
            IncrementForTempo(info->header, static_cast<const MidiEvent*>(LIST_Data(node)));
        if (increment > 0) info->increment = increment;
    }
}

void SendInitialMessages(PlayInfo* info) {
    MIDIOUTCAPS caps;
    midiOutGetDevCaps(info->outputDevice, &caps, sizeof caps);
    midiOutSetVolume(info->outputDevice, 0xFFFFFFFF);
    for (int channel = 0; channel < 16; ++channel) {
        if (initialPatches[channel] != -1)
            SendRetrying(info->outputDevice,
                         static_cast<DWORD>(0xC0 | channel) |
                             (static_cast<DWORD>(initialPatches[channel] & 0x7F) << 8),
                         kProgramRetryMicros);
        if (info->channelVolumes)
            SendRetrying(info->outputDevice,
                         static_cast<DWORD>(0xB0 | channel) | (7u << 8) |
                             (static_cast<DWORD>(info->channelVolumes[channel]) << 16),
                         kProgramRetryMicros);
    }
}

}  // namespace

HMIDIOUT Midi_SeqOpenOutputDevice(UINT device) {
    HMIDIOUT handle = 0;
    const UINT result = midiOutOpen(&handle, device, 0, 0, 0);
    if (result != MMSYSERR_NOERROR) {
        char text[128];
        midiInGetErrorText(result, text, sizeof text);
        ErrorHandler(ERROR_WARNING, text, __LINE__, "SEQUENCE");
        return 0;
    }
    return handle;
}

UINT Midi_SeqCloseOutputDevice(HMIDIOUT device) {
    UINT result = midiOutClose(device);
    for (int look = 0; result == MIDIERR_STILLPLAYING && look < 1000; ++look) {
        SleepBriefly();
        result = midiOutClose(device);
    }
    return result;
}

void Midi_SetInitialPatches(const std::int16_t* patches) {
    if (patches) std::memcpy(initialPatches, patches, sizeof initialPatches);
}

PlayInfo* Midi_SeqPlayFile(HMIDIOUT device, const MidiHeader* header, ListNode** tracks,
                           std::int32_t start, std::int32_t end, std::int16_t looped,
                           const std::uint8_t* channelVolumes, HWND window) {
    if (!header || (header->numTracks && !tracks)) return nullptr;
    timeIndicationMessage.store(RegisterWindowMessage(PLAY_TIME_INDICATION_MESSAGE));
    KeepOnlyLatestPost(timeIndicationMessage.load());  // a busy program sees the newest tick
    finishedMessage.store(RegisterWindowMessage(PLAY_FINISHED_MESSAGE));
    PlayInfo* info = NewPlayInfo(*header);
    if (!info) return nullptr;
    info->outputDevice = device;
    info->window = window;
    info->start = start;
    info->end = EndAfter(start, end);
    info->looped = looped;
    info->channelVolumes = channelVolumes;
    for (int i = 0; i < header->numTracks; ++i) info->trackPositions[i] = tracks[i];
    Reposition(info, start);
    FindStartTempo(info);
    SendInitialMessages(info);
    timeBeginPeriod(1);
    info->timerId =
        timeSetEvent(1, 1, Midi_SeqIntCB, reinterpret_cast<DWORD_PTR>(info), TIME_PERIODIC);
    if (info->timerId == 0) {
        FreeParts(info);
        std::free(info);
        return nullptr;
    }
    return info;
}

void Midi_SeqStopFile(PlayInfo* info) {
    if (!info) return;
    std::int16_t expected = PLAY_RUNNING;
    bool requested = info->state.compare_exchange_strong(expected, PLAY_STOP_REQUESTED,
                                                         std::memory_order_acq_rel);
    if (!requested && expected == PLAY_PAUSED) {
        // A paused timer still runs; it must be told to end too.
        requested = info->state.compare_exchange_strong(expected, PLAY_STOP_REQUESTED,
                                                        std::memory_order_acq_rel);
    }
    if (requested) AwaitAnswer(info, PLAY_STOPPED);
    if (info->state.load(std::memory_order_acquire) == PLAY_STOPPED) Midi_SeqAllNotesOff(info);
}

void Midi_SeqDeletePlayInfo(PlayInfo* info) {
    if (!info) return;
    // Returns once the timer thread has stopped, also when the callback ended it.
    timeKillEvent(info->timerId);
    FreeParts(info);
    info->state.~atomic();
    std::free(info);
}

void Midi_SeqPause(PlayInfo* info, int pause) {
    if (!info) return;
    if (pause) {
        RequestPause(info);
    } else {
        std::int16_t expected = PLAY_PAUSED;
        info->state.compare_exchange_strong(expected, PLAY_RUNNING, std::memory_order_acq_rel);
    }
}

void Midi_SeqFfwd(PlayInfo* info) {
    if (!info) return;
    const bool paused = PauseForWork(info);
    std::int64_t tick =
        (info->runningPosition + static_cast<std::int64_t>(info->increment) * 4000) / 100;
    if (info->end != -1 && tick > info->end) tick = info->end;
    if (tick > LAST_TICK) tick = LAST_TICK;
    Reposition(info, tick);
    ResumeFromWork(info, paused);
}

void Midi_SeqRewind(PlayInfo* info) {
    if (!info) return;
    const bool paused = PauseForWork(info);
    std::int64_t tick =
        (info->runningPosition - static_cast<std::int64_t>(info->increment) * 4000) / 100;
    if (info->start != -1 && tick < info->start) tick = info->start;
    if (info->start == -1 && tick < 0) tick = 0;
    // The notes sounding end now: their ends lie ahead of the old position, which the
    // rewound playback reaches only seconds later.
    Midi_SeqAllNotesOff(info);
    Reposition(info, tick);
    ResumeFromWork(info, paused);
}

void Midi_SeqSetPlayExtents(PlayInfo* info, std::int32_t start, std::int32_t end) {
    if (!info) return;
    const bool paused = PauseForWork(info);
    info->start = start;
    info->end = EndAfter(start, end);
    ResumeFromWork(info, paused);
}

void Midi_SeqSetLooped(PlayInfo* info, std::int16_t looped) {
    if (!info) return;
    const bool paused = PauseForWork(info);
    info->looped = looped;
    ResumeFromWork(info, paused);
}

void Midi_SeqSetChannelVolume(PlayInfo* info, std::uint8_t channel, std::uint8_t volume) {
    if (!info) return;
    const bool paused = PauseForWork(info);
    Midi_SeqWriteSingleEvent(info->outputDevice, 0xB0, channel, 7, volume);
    info->lastStatus = 0;
    ResumeFromWork(info, paused);
}

void Midi_SeqSetController(PlayInfo* info, std::uint8_t controller, std::uint8_t channel,
                           std::uint8_t value) {
    if (!info) return;
    const bool paused = PauseForWork(info);
    Midi_SeqWriteSingleEvent(info->outputDevice, 0xB0, channel, controller, value);
    info->lastStatus = 0;
    ResumeFromWork(info, paused);
}

UINT Midi_SeqWriteSingleEvent(HMIDIOUT device, std::uint8_t kind, std::uint8_t channel,
                              std::uint8_t data1, std::uint8_t data2) {
    const DWORD message = static_cast<DWORD>((kind & 0xF0) | (channel & 0x0F)) |
                          (static_cast<DWORD>(data1) << 8) | (static_cast<DWORD>(data2) << 16);
    return SendRetrying(device, message, kProgramRetryMicros);
}

void Midi_SeqStartEdit(PlayInfo* info) {
    if (!info) return;
    info->pausedForEdit = PauseForWork(info);
}

// Playing goes on after the events already sent: those at the current tick are not sent
// again.
void Midi_SeqFinishEdit(PlayInfo* info, ListNode** tracks) {
    if (!info) return;
    for (int i = 0; tracks && i < info->header.numTracks; ++i) info->trackPositions[i] = tracks[i];
    ResumeAfterPlayed(info);
    info->lastStatus = 0;
    const bool paused = info->pausedForEdit;
    info->pausedForEdit = false;
    ResumeFromWork(info, paused);
}
