// The playback engine: plays one-point tracks through a MIDI output device from a
// 1 ms timer callback, and the output device operations the sequencer uses.
#pragma once

#include <atomic>
#include <cstdint>

#include "midi/event.h"
#include "midi/export.h"
#include "midi/heap.h"
#include "midi/list.h"
#include "platform/mmsystem.h"

constexpr std::int16_t PLAY_RUNNING = 0;
constexpr std::int16_t PLAY_PAUSE_REQUESTED = 1;
constexpr std::int16_t PLAY_PAUSED = 2;
constexpr std::int16_t PLAY_STOP_REQUESTED = 3;
constexpr std::int16_t PLAY_FINISHING = 4;
constexpr std::int16_t PLAY_STOPPED = 5;

constexpr int PLAY_TRACK_HEAP_SIZE = 1024;
constexpr int PLAY_NOTE_OFF_HEAP_SIZE = 2048;
constexpr int PLAY_NOTE_OFF_POOL_SIZE = 16 * 128;

constexpr const char* PLAY_TIME_INDICATION_MESSAGE = "VELLMIDI Time Indication";
constexpr const char* PLAY_FINISHED_MESSAGE = "VELLMIDI Finished";

// Shared with the timer callback: the program changes what the callback reads only
// while `state` holds it paused (2) or stopped (5).
struct PlayInfo {
    MidiHeader header;
    std::int32_t position;   // hundredths of a tick, as far as 32 bits reach: see runningPosition
    std::int32_t increment;  // hundredths of a tick per millisecond
    BHeap* trackHeap;        // next node of every track with events left
    ListNode** trackPositions;
    std::atomic<std::int16_t> state;
    std::uint8_t lastStatus;  // running status of Midi_SeqWriteEvent, 0 for none
    HMIDIOUT outputDevice;
    UINT timerId;
    HWND window;
    BHeap* noteOffHeap;
    MidiEvent* noteOffPool;  // one record per channel and pitch: channel * 128 + pitch
    std::int32_t start;      // ticks, -1 for none
    std::int32_t end;        // ticks, -1 for none
    std::int16_t looped;
    std::int16_t indicationCounter;
    const std::uint8_t* channelVolumes;  // 16 bytes, or null
    // Whether each pool record is in the note-off heap, so it is never there twice.
    bool* noteOffPending;
    // The engine's own position in hundredths of a tick, in 64 bits so that a long song
    // plays to its end; `position` publishes it, saturated. Under a pause a program (or a
    // test) may set it, as fast-forward does, with the track heap left as it is.
    std::int64_t runningPosition;
    std::int64_t playedThrough;  // the last tick whose events were sent
    bool pausedForEdit;          // Midi_SeqStartEdit made the pause that FinishEdit ends
};

extern "C" {
VELLMIDI_EXPORT HMIDIOUT Midi_SeqOpenOutputDevice(UINT device);
VELLMIDI_EXPORT UINT Midi_SeqCloseOutputDevice(HMIDIOUT device);
// 16 program numbers, -1 for none; sent at the start of every playback.
VELLMIDI_EXPORT void Midi_SetInitialPatches(const std::int16_t* patches);
// Null when the record or the timer cannot be had.
VELLMIDI_EXPORT PlayInfo* Midi_SeqPlayFile(HMIDIOUT device, const MidiHeader* header,
                                           ListNode** tracks, std::int32_t start, std::int32_t end,
                                           std::int16_t looped, const std::uint8_t* channelVolumes,
                                           HWND window);
VELLMIDI_EXPORT void Midi_SeqStopFile(PlayInfo* info);
// Waits until the timer thread has stopped, then frees the record and all it holds.
VELLMIDI_EXPORT void Midi_SeqDeletePlayInfo(PlayInfo* info);
VELLMIDI_EXPORT void Midi_SeqPause(PlayInfo* info, int pause);
VELLMIDI_EXPORT void Midi_SeqFfwd(PlayInfo* info);
VELLMIDI_EXPORT void Midi_SeqRewind(PlayInfo* info);
VELLMIDI_EXPORT void Midi_SeqSetPlayExtents(PlayInfo* info, std::int32_t start, std::int32_t end);
VELLMIDI_EXPORT void Midi_SeqSetLooped(PlayInfo* info, std::int16_t looped);
VELLMIDI_EXPORT void Midi_SeqSetChannelVolume(PlayInfo* info, std::uint8_t channel,
                                              std::uint8_t volume);
VELLMIDI_EXPORT void Midi_SeqSetController(PlayInfo* info, std::uint8_t controller,
                                           std::uint8_t channel, std::uint8_t value);
VELLMIDI_EXPORT UINT Midi_SeqWriteSingleEvent(HMIDIOUT device, std::uint8_t kind,
                                              std::uint8_t channel, std::uint8_t data1,
                                              std::uint8_t data2);
VELLMIDI_EXPORT void Midi_SeqStartEdit(PlayInfo* info);
VELLMIDI_EXPORT void Midi_SeqFinishEdit(PlayInfo* info, ListNode** tracks);
VELLMIDI_EXPORT void Midi_SeqAllNotesOff(PlayInfo* info);
// Timer thread or GUI thread (under a pause): sends with running status.
VELLMIDI_EXPORT void Midi_SeqWriteEvent(PlayInfo* info, const MidiEvent* event);
// Timer thread: the 1 ms callback; allocates nothing and takes no lock.
VELLMIDI_EXPORT void Midi_SeqIntCB(UINT timer, UINT message, DWORD_PTR data, DWORD_PTR, DWORD_PTR);
}
