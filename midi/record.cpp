/*
 * Records MIDI input into a fixed buffer and turns it into a track. Starting opens the device with
 * the record as callback data; the callback then appends channel messages until the buffer is full
 * and posts one window message at that point. Stopping closes the input first, so the buffer is
 * read with no writer left, then builds the event list and frees the record.
 */
#include "midi/record.h"

#include <atomic>
#include <cstdlib>

#include "midi/track.h"
#include "platform/user.h"

namespace {

std::atomic<UINT> bufferFullMessage{0};

// Scales by division / 240: with a division of 480, 120 ms gives 240 ticks. Without a header, one
// millisecond is one tick.
std::int32_t TicksFor(std::uint32_t millis, const MidiHeader* header) {
    const double division = header ? header->division : REC_MILLISECONDS_PER_QUARTER;
    return static_cast<std::int32_t>(static_cast<double>(millis) * division /
                                     REC_MILLISECONDS_PER_QUARTER);
}

}  // namespace

RecordInfo* Midi_StartRec(UINT device, const MidiHeader* header, std::uint32_t bufferSize,
                          HWND window) {
    bufferFullMessage.store(RegisterWindowMessage(REC_BUFFER_FULL_MESSAGE));
    // Rounds down to whole entries: 20 bytes hold 2, and fewer than 8 bytes refuse the recording.
    const std::uint32_t capacity = bufferSize / sizeof(RecordEntry);
    if (capacity == 0) return nullptr;
    auto* info = static_cast<RecordInfo*>(std::calloc(1, sizeof(RecordInfo)));
    if (!info) return nullptr;
    // The buffer exists before the device opens: input starts inside the open.
    info->buffer = static_cast<RecordEntry*>(std::malloc(bufferSize));
    if (!info->buffer) {
        std::free(info);
        return nullptr;
    }
    // Kept as a pointer and read again in Midi_StopRec, so the header must outlive the recording.
    info->header = header;
    info->writePosition = info->buffer;
    info->capacity = capacity;
    info->full = 0;
    info->window = window;
    HMIDIIN handle = 0;
    if (midiInOpen(&handle, device, reinterpret_cast<DWORD_PTR>(Midi_RecIntCB),
                   reinterpret_cast<DWORD_PTR>(info), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
        std::free(info->buffer);
        std::free(info);
        return nullptr;
    }
    info->inputDevice = handle;
    return info;
}

// MIDI input thread (MIM_OPEN: the opening thread): no allocation, no lock.
void Midi_RecIntCB(HMIDIIN device, UINT kind, DWORD_PTR data, DWORD_PTR message, DWORD_PTR time) {
    auto* info = reinterpret_cast<RecordInfo*>(data);
    if (kind == MIM_OPEN) {
        // Uses the callback's own handle, since inputDevice is assigned only after midiInOpen
        // returns.
        midiInStart(device);
        return;
    }
    if (kind != MIM_DATA || info->full) return;
    // System messages (clock, active sensing) would only fill the buffer.
    if ((message & 0xFF) >= 0xF0) return;
    info->writePosition->time = static_cast<std::uint32_t>(time);
    info->writePosition->message = static_cast<std::uint32_t>(message);
    ++info->writePosition;
    if (info->writePosition == info->buffer + info->capacity) {
        // The write position is now one past the buffer; this flag stops further writes and a
        // second post.
        info->full = 1;
        PostMessage(info->window, bufferFullMessage.load(std::memory_order_relaxed), 0, 0);
    }
}

ListNode* Midi_StopRec(RecordInfo* info) {
    if (!info) return nullptr;
    midiInStop(info->inputDevice);
    midiInClose(info->inputDevice);
    ListNode* head = nullptr;
    ListNode* tail = nullptr;
    for (const RecordEntry* entry = info->buffer; entry < info->writePosition; ++entry) {
        const std::uint8_t status = entry->message & 0xFF;
        if (status >= 0xF0) continue;
        MidiEvent* event = Midi_EventCreateSoundEvt(
            status & 0xF0, TicksFor(entry->time, info->header), status & 0x0F,
            (entry->message >> 8) & 0xFF, (entry->message >> 16) & 0xFF);
        if (!event) continue;
        ListNode* node = Midi_EventCreateList(event, 0);
        if (!node) continue;
        tail = tail ? LIST_Nconc(tail, node) : node;
        if (!head) head = node;
    }
    std::free(info->buffer);
    std::free(info);
    // The head stays valid: conversion removes only note-offs paired with an earlier note-on,
    // never the first node.
    if (head) Midi_TrackConvertToOnePointRepre(head);
    return head;
}
