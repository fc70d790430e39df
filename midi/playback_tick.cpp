// The timer side of the engine: everything here may run on the timer thread, so it
// allocates nothing and takes no lock.
#include <time.h>

#include <utility>

#include "midi/playback_internal.h"
#include "platform/user.h"

namespace vell::playback {

std::atomic<UINT> timeIndicationMessage{0};
std::atomic<UINT> finishedMessage{0};

namespace {

constexpr std::int64_t kCallbackRetryMicros = 1000;

std::int64_t MonotonicMicros() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// Timer thread: the heap's least item, or null.
void* HeapTop(const BHeap* heap) {
    return heap->count > 0 ? heap->items[1] : nullptr;
}

// Timer thread: takes one item out of the middle of the heap and restores the order.
void HeapRemove(BHeap* heap, void* item) {
    void** items = heap->items;
    int i = 1;
    while (i <= heap->count && items[i] != item) ++i;
    if (i > heap->count) return;
    items[i] = items[heap->count];
    --heap->count;
    const int count = heap->count;
    if (i > count) return;
    while (i > 1 && heap->less(items[i], items[i / 2])) {
        std::swap(items[i], items[i / 2]);
        i /= 2;
    }
    for (;;) {
        int j = 2 * i;
        if (j > count) break;
        if (j + 1 <= count && heap->less(items[j + 1], items[j])) ++j;
        if (!heap->less(items[j], items[i])) break;
        std::swap(items[i], items[j]);
        i = j;
    }
}

// Timer thread, as are the helpers below: no allocation, no lock.
const MidiEvent* EventOf(const ListNode* node) {
    return static_cast<const MidiEvent*>(LIST_Data(node));
}

bool IsChannelEvent(const MidiEvent* e) {
    return e->status >= 0x80 && e->status < 0xF0;
}

bool IsNoteOn(const MidiEvent* e) {
    return (e->status & 0xF0) == 0x90;
}

// Timer thread: every note-off due by `now`.
void SendDueNoteOffs(PlayInfo* info, std::int64_t now) {
    while (const void* top = HeapTop(info->noteOffHeap)) {
        const auto* record = static_cast<const MidiEvent*>(top);
        if (record->time > now) break;
        ExtractMin(info->noteOffHeap);
        info->noteOffPending[record - info->noteOffPool] = false;
        Midi_SeqWriteEvent(info, record);
    }
}

// Timer thread. Keeps exactly one heap entry per channel and pitch: a pending note-off moves to the
// end of the new note.
void ScheduleNoteOff(PlayInfo* info, const MidiEvent* noteOn) {
    const int channel = noteOn->status & 0x0F;
    const int index = channel * 128 + noteOn->data1;
    MidiEvent* record = &info->noteOffPool[index];
    if (info->noteOffPending[index]) HeapRemove(info->noteOffHeap, record);
    // A note that would end past the last tick ends there.
    const std::int64_t end = static_cast<std::int64_t>(noteOn->time) + noteOn->duration;
    record->time = static_cast<std::int32_t>(end > LAST_TICK   ? LAST_TICK
                                             : end < INT32_MIN ? INT32_MIN
                                                               : end);
    record->status = static_cast<std::uint8_t>(0x80 | channel);
    record->data1 = noteOn->data1;
    record->data2 = 64;
    record->duration = 0;
    const auto before = info->noteOffHeap->count;
    BHeapInsert(info->noteOffHeap, record);
    info->noteOffPending[index] = info->noteOffHeap->count != before;
}

// Timer thread: one due event of a track.
void PlayEvent(PlayInfo* info, const MidiEvent* e) {
    if (e->status == MIDI_META) {
        if (e->metaType == META_TEMPO) {
            const std::int32_t increment = IncrementForTempo(info->header, e);
            if (increment > 0) info->increment = increment;
        }
        return;
    }
    if (!IsChannelEvent(e)) return;
    // A pitch above 127 has no pool record; such a note is not played at all.
    if (IsNoteOn(e) && e->data1 > 127) return;
    Midi_SeqWriteEvent(info, e);
    if (IsNoteOn(e)) ScheduleNoteOff(info, e);
}

// Timer thread: every track event due by `now`, in heap order.
void SendDueEvents(PlayInfo* info, std::int64_t now) {
    while (void* top = HeapTop(info->trackHeap)) {
        auto* node = static_cast<ListNode*>(top);
        const MidiEvent* e = EventOf(node);
        if (e->time > now) break;
        PlayEvent(info, e);
        ExtractMin(info->trackHeap);
        if (node->next) BHeapInsert(info->trackHeap, node->next);
    }
    info->playedThrough = now;
}

// Any thread: the next node of every track from `tick` on.
void FillTrackHeap(PlayInfo* info, std::int64_t tick) {
    info->trackHeap->count = 0;
    for (int i = 0; i < info->header.numTracks; ++i) {
        ListNode* node = info->trackPositions[i];
        while (node && EventOf(node)->time < tick) node = node->next;
        if (node) BHeapInsert(info->trackHeap, node);
    }
}

// Any thread: the tempo of the first track's last tempo event before `tick`; the one in
// force stays when there is none.
void TakeTempoBefore(PlayInfo* info, std::int64_t tick) {
    if (info->header.numTracks == 0) return;
    std::int32_t increment = 0;
    for (ListNode* node = info->trackPositions[0]; node && EventOf(node)->time < tick;
         node = node->next) {
        const std::int32_t candidate = IncrementForTempo(info->header, EventOf(node));
        if (candidate > 0) increment = candidate;
    }
    if (increment > 0) info->increment = increment;
}

// Timer thread: ends the playback for good; the record is not touched once the
// final state is set. "Finished" is posted before that state, so a program that sees
// the playback stopped knows the message, if any, is already on its way; one that frees
// the record on the message waits for this thread in Midi_SeqDeletePlayInfo.
void Finish(PlayInfo* info, UINT timer, std::int16_t state) {
    timeKillEvent(timer);
    if (state == PLAY_FINISHING) {
        Midi_SeqAllNotesOff(info);
        PostMessage(info->window, finishedMessage.load(std::memory_order_relaxed), 0,
                    reinterpret_cast<LPARAM>(info));
    }
    info->state.store(PLAY_STOPPED, std::memory_order_release);
}

// Timer thread: answers a request, or ends the playback.
void HandleState(PlayInfo* info, UINT timer, std::int16_t state) {
    switch (state) {
        case PLAY_PAUSE_REQUESTED:
            info->state.store(PLAY_PAUSED, std::memory_order_release);
            return;
        case PLAY_STOP_REQUESTED:
        case PLAY_FINISHING:
            Finish(info, timer, state);
            return;
        default:
            return;
    }
}

// Timer thread: moves from playing to finishing unless a request came first.
void RequestFinish(PlayInfo* info, UINT timer) {
    std::int16_t expected = PLAY_RUNNING;
    if (info->state.compare_exchange_strong(expected, PLAY_FINISHING, std::memory_order_acq_rel))
        expected = PLAY_FINISHING;
    HandleState(info, timer, expected);
}

}  // namespace

// Any thread, the timer's included. A tempo too short for 32 bits plays at the largest
// increment rather than not at all.
std::int32_t IncrementForMicrosPerQuarter(const MidiHeader& header, std::int64_t tempo) {
    if (tempo <= 0) return 0;
    const std::int64_t increment = static_cast<std::int64_t>(header.division) * 100000 / tempo;
    if (increment > INT32_MAX) return INT32_MAX;
    return increment < 1 ? 1 : static_cast<std::int32_t>(increment);
}

// Any thread, the timer's included.
std::int32_t IncrementForTempo(const MidiHeader& header, const MidiEvent* e) {
    if (e->status != MIDI_META || e->metaType != META_TEMPO || e->length < 3) return 0;
    const std::int64_t tempo =
        (static_cast<std::int64_t>(e->data[0]) << 16) | (e->data[1] << 8) | e->data[2];
    return IncrementForMicrosPerQuarter(header, tempo);
}

// Any thread, the timer's included: the retry is bounded by time, not by count.
UINT SendRetrying(HMIDIOUT device, DWORD message, std::int64_t boundMicros) {
    UINT result = midiOutShortMsg(device, message);
    if (result != MIDIERR_NOTREADY) return result;
    const std::int64_t giveUp = MonotonicMicros() + boundMicros;
    while (result == MIDIERR_NOTREADY && MonotonicMicros() < giveUp)
        result = midiOutShortMsg(device, message);
    return result;
}

// Any thread.
void SetRunningPosition(PlayInfo* info, std::int64_t position) {
    info->runningPosition = position;
    info->position = static_cast<std::int32_t>(position > INT32_MAX   ? INT32_MAX
                                               : position < INT32_MIN ? INT32_MIN
                                                                      : position);
}

// Timer thread (looping) or the program under a pause: walks lists, allocates nothing.
void Reposition(PlayInfo* info, std::int64_t tick) {
    FillTrackHeap(info, tick);
    SetRunningPosition(info, tick * 100);
    info->playedThrough = tick - 1;
    TakeTempoBefore(info, tick);
}

// The program under a pause: as Reposition, from the first tick not yet played.
void ResumeAfterPlayed(PlayInfo* info) {
    const std::int64_t first = info->playedThrough + 1;
    FillTrackHeap(info, first);
    TakeTempoBefore(info, first);
}

}  // namespace vell::playback

using namespace vell::playback;

// Timer thread, or the program while the callback is held: no allocation, no lock.
void Midi_SeqWriteEvent(PlayInfo* info, const MidiEvent* event) {
    const std::uint8_t status = event->status;
    DWORD message = 0;
    int shift = 0;
    const bool withStatus = status != info->lastStatus;
    if (withStatus) {
        message = status;
        shift = 8;
    }
    message |= static_cast<DWORD>(event->data1) << shift;
    const std::uint8_t kind = status & 0xF0;
    if (kind != 0xC0 && kind != 0xD0) message |= static_cast<DWORD>(event->data2) << (shift + 8);
    const UINT result = SendRetrying(info->outputDevice, message, kCallbackRetryMicros);
    if (withStatus) info->lastStatus = result == MMSYSERR_NOERROR ? status : 0;
}

// Timer thread, or the program while the callback is held.
void Midi_SeqAllNotesOff(PlayInfo* info) {
    while (void* top = ExtractMin(info->noteOffHeap)) {
        const auto* record = static_cast<const MidiEvent*>(top);
        info->noteOffPending[record - info->noteOffPool] = false;
        Midi_SeqWriteEvent(info, record);
    }
}

// Timer thread, every millisecond: no allocation, no lock, bounded work per event.
void Midi_SeqIntCB(UINT timer, UINT /*message*/, DWORD_PTR data, DWORD_PTR, DWORD_PTR) {
    auto* info = reinterpret_cast<PlayInfo*>(data);
    const std::int16_t state = info->state.load(std::memory_order_acquire);
    if (state == PLAY_PAUSED || state == PLAY_STOPPED) return;
    if (state != PLAY_RUNNING) {
        HandleState(info, timer, state);
        return;
    }
    std::int64_t now = info->runningPosition / 100;
    if (info->indicationCounter == 0)
        PostMessage(info->window, timeIndicationMessage.load(std::memory_order_relaxed),
                    static_cast<WPARAM>(info->outputDevice), static_cast<LPARAM>(now));
    info->indicationCounter = static_cast<std::int16_t>((info->indicationCounter + 1) % 20);

    SendDueNoteOffs(info, now);
    if (info->end != -1 && info->end <= now) {
        if (!info->looped) {
            RequestFinish(info, timer);
            return;
        }
        Midi_SeqAllNotesOff(info);
        Reposition(info, info->start);
        now = info->runningPosition / 100;
    }
    SendDueEvents(info, now);
    if (info->trackHeap->count == 0 && info->noteOffHeap->count == 0 && !info->looped) {
        RequestFinish(info, timer);
        return;
    }
    const std::int64_t next = info->runningPosition + info->increment;
    SetRunningPosition(info, next > LAST_POSITION ? LAST_POSITION : next);
}
