// Standard MIDI File reading and writing.
#pragma once

#include <cstdint>

#include "midi/event.h"
#include "midi/export.h"
#include "midi/list.h"
#include "platform/mmsystem.h"

constexpr std::uint16_t MIDI_FILE_READ = 0;
constexpr std::uint16_t MIDI_FILE_WRITE = 1;
constexpr std::uint16_t MIDI_FILE_READWRITE = 2;

// The handle of an open MIDI file. Callers read its fields but never set them.
struct MidiFile {
    HMMIO mmioHandle;
    std::int32_t remaining;    // unread bytes of the current chunk (writing: not yet overwritten)
    std::int32_t chunkLength;  // length of the current chunk (writing: bytes written to it)
    std::uint16_t mode;
    std::uint8_t firstChunk;  // 1 until a chunk header has been written
    std::int32_t lastTime;    // absolute time of the last event written to the chunk

    // The reader's and writer's own bookkeeping.
    std::int64_t position;           // logical offset in the file
    std::int64_t fileSize;           // bounds the chunk lengths a file may claim
    std::uint8_t failed;             // a write, seek or close went wrong since opening
    std::uint8_t damaged;            // a track read through this handle ended at damage
    std::int64_t trackTime;          // reading: the sum of the current chunk's deltas so far
    std::uint8_t warnedUnsupported;  // "Unsupported event." shown for the current chunk
    std::uint8_t warnedTooLarge;     // an oversized meta event skipped in the current chunk
    std::uint8_t writing;            // the buffer holds bytes to write, not bytes read ahead
    std::uint32_t bufferUsed;
    std::uint32_t bufferPos;
    char* buffer;
};

extern "C" {
// Opens for MIDI_FILE_READ (fills the header), MIDI_FILE_WRITE (writes the header
// chunk from it) or MIDI_FILE_READWRITE; null, after a warning, when refused.
VELLMIDI_EXPORT MidiFile* Midi_FileOpen(const char* name, MidiHeader* header, int mode);
// 0 when everything written reached the file; nonzero when a write or the close
// failed, in which case a file being written is removed and an older one kept.
VELLMIDI_EXPORT int Midi_FileClose(MidiFile* file);

// 0 when the chunk is found and current; -1 (after a warning) at the end of the file.
VELLMIDI_EXPORT int Midi_FileSkipToNextChunk(MidiFile* file, const char* id);
// The events of the current chunk with delta times; null for an empty chunk. A damaged
// chunk ends the list early with a warning, keeping what was read.
VELLMIDI_EXPORT ListNode* Midi_FileReadTrack(MidiFile* file);
// The next event in the reader's own record, valid until the next call; null when the
// chunk has no further readable event (its rest is then skipped).
VELLMIDI_EXPORT MidiEvent* Midi_FileReadNextEvent(MidiFile* file);
VELLMIDI_EXPORT int Midi_FileReadVarNum(MidiFile* file, std::uint32_t* value);
VELLMIDI_EXPORT int Midi_FileReadBytes(MidiFile* file, void* buffer, std::uint16_t count);
VELLMIDI_EXPORT int Midi_FileRewindNBytes(MidiFile* file, std::uint16_t n);
VELLMIDI_EXPORT int Midi_FileFfwdNBytes(MidiFile* file, std::uint16_t n);

// Writers answer 0, or nonzero once anything written through the handle has failed.
VELLMIDI_EXPORT int Midi_FileWriteNewChunkHeader(MidiFile* file, const char* id);
VELLMIDI_EXPORT int Midi_FileWriteTrack(MidiFile* file, ListNode* track);
VELLMIDI_EXPORT int Midi_FileWriteEvent(MidiFile* file, const MidiEvent* event);
VELLMIDI_EXPORT int Midi_FileWriteVarNum(MidiFile* file, std::uint32_t value);
VELLMIDI_EXPORT int Midi_FileWriteByte(MidiFile* file, std::uint8_t byte);
VELLMIDI_EXPORT int Midi_FileWriteBytes(MidiFile* file, const void* buffer, std::uint16_t count);

// The encoded form keeps the first byte of the file at its lowest address.
VELLMIDI_EXPORT std::uint32_t Midi_ConvFixedToVariable(std::uint32_t value);
VELLMIDI_EXPORT std::uint32_t Midi_ConvVariableToFixed(std::uint32_t encoded);
}
