// A score as a format-1 Standard MIDI File: a conductor track, then one track per stave.
#pragma once

#include <cstdint>
#include <string>

#include "notation/score.h"

namespace vell::notation {

constexpr std::uint16_t EXPORT_DIVISION = 160;  // ticks per crotchet
constexpr std::int32_t TICKS_PER_UNIT = EXPORT_DIVISION / CROTCHET_LENGTH;
constexpr std::uint8_t VELOCITY_ACCENTED = 100;
constexpr std::uint8_t VELOCITY_PLAIN = 64;

// Writes the score to `fileName`. The conductor track is named `conductorName`, or after
// the file when it is null. Every stave is rejoined and left unformatted. On failure
// beeps, writes nothing and leaves the message in ExportMidiFailureMessage().
bool ExportScoreToMidi(Score* score, const char* fileName, const char* conductorName);
const std::string& ExportMidiFailureMessage();
// One line for the user when the last export left time signatures out (a MIDI file holds
// numerators from 1 to 255); empty otherwise.
std::string ExportMidiWarning();

// The conductor track of the first stave as it stands (one-point, absolute times).
ListNode* BuildConductorTrack(ListNode* firstStave, const char* name);
// A stave's notes and texts as a one-point track, ending with an end-of-track event.
ListNode* BuildStaveTrack(ListNode* stave, const char* name);

// The tick length of an item of `length` units exported inside `group` (null for none):
// a Tupled group squeezes its members into its tupled length, truncating.
std::int32_t ExportedTicks(std::uint32_t length, Group* group);

}  // namespace vell::notation
