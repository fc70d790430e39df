// Recording: a MIDI input callback fills a fixed buffer; stopping turns it into a track.
#pragma once

#include <cstdint>

#include "midi/event.h"
#include "midi/export.h"
#include "midi/list.h"
#include "platform/mmsystem.h"

constexpr const char* REC_BUFFER_FULL_MESSAGE = "VELLMIDI_RECBUFFERFULL";
// A quarter note lasts this long in a recording, whatever the division.
constexpr int REC_MILLISECONDS_PER_QUARTER = 240;

struct RecordEntry {
    std::uint32_t time;     // milliseconds since input started
    std::uint32_t message;  // status in the low byte, then data1, data2
};
static_assert(sizeof(RecordEntry) == 8);

// Written only by the input callback while recording; read by the program in
// Midi_StopRec, after input has stopped.
struct RecordInfo {
    const MidiHeader* header;
    RecordEntry* buffer;
    RecordEntry* writePosition;
    std::uint32_t capacity;  // entries: buffer bytes / 8
    std::int16_t full;
    HMIDIIN inputDevice;
    HWND window;
};

extern "C" {
// Null when the record, the buffer or the device cannot be had.
VELLMIDI_EXPORT RecordInfo* Midi_StartRec(UINT device, const MidiHeader* header,
                                          std::uint32_t bufferSize, HWND window);
// MIDI input thread: stores one message; allocates nothing and takes no lock.
VELLMIDI_EXPORT void Midi_RecIntCB(HMIDIIN device, UINT kind, DWORD_PTR data, DWORD_PTR message,
                                   DWORD_PTR time);
// The recorded one-point track (null when nothing was recorded); frees the record.
VELLMIDI_EXPORT ListNode* Midi_StopRec(RecordInfo* info);
}
