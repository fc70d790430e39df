// Inside the engine: pieces shared by the program side and the timer side.
#pragma once

#include <atomic>
#include <cstdint>

#include "midi/playback.h"

namespace vell::playback {

extern std::atomic<UINT> timeIndicationMessage;
extern std::atomic<UINT> finishedMessage;

// The last tick an event can have, and the furthest the engine's position goes.
constexpr std::int64_t LAST_TICK = INT32_MAX;
constexpr std::int64_t LAST_POSITION = LAST_TICK * 100 + 99;

// Any thread: the next node of every track from T on, the position and the tempo.
void Reposition(PlayInfo* info, std::int64_t tick);
// Any thread: the next node of every track after the events already sent, and the tempo
// in force there; the position stays.
void ResumeAfterPlayed(PlayInfo* info);
// Any thread: sets the engine's position and publishes it in `position`.
void SetRunningPosition(PlayInfo* info, std::int64_t position);
// Increment for a tempo meta event, or 0 when the event is no usable tempo.
std::int32_t IncrementForTempo(const MidiHeader& header, const MidiEvent* event);
std::int32_t IncrementForMicrosPerQuarter(const MidiHeader& header, std::int64_t tempo);
// Sends a short message, retrying while the device is not ready for at most
// `boundMicros`; answers the last result.
UINT SendRetrying(HMIDIOUT device, DWORD message, std::int64_t boundMicros);

}  // namespace vell::playback
