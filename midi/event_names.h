// Names the event text and the score export give to pitches, keys and time signatures.
#pragma once

#include <cstdint>
#include <string>

#include "midi/event.h"

namespace vell::midi {

// "C", "C#", ... "B" for the pitch class of `pitch`.
const char* NoteName(int pitch);

// "C Maj", "A Min", ... for -7 to 7 sharps (positive) or flats (negative); mode 1 is
// minor, any other mode major. Null outside -7 to 7.
const char* KeyName(int sharpsOrFlats, int mode);

// The key of a key signature event: its name, or for a count that has none the count
// itself ("9 sharps", "8 flats").
std::string KeySignatureText(const MidiEvent* event);

// "%d/%d": the numerator and 2 to the power of the stored exponent; an exponent of 31 or
// more has no int power and is shown as it stands ("4/2^40").
std::string TimeSignatureText(const MidiEvent* event);

// The label of a meta type that has one of its own ("Sequence Number:", "Text Event:",
// ... "End of Track.", "Set SMPTE Offset:", "Sequencer Specific Event:"); null for tempo,
// time and key signatures (whose text carries their values) and for unknown types.
const char* MetaEventLabel(std::uint8_t type);

// Data byte `index` of a meta event, or 0 past its stored length.
std::uint8_t MetaByte(const MidiEvent* event, int index);

// The stored text of a meta event up to its length (or an earlier zero byte), at most
// `limit` characters.
std::string MetaText(const MidiEvent* event, std::size_t limit);

}  // namespace vell::midi
