/*
 * Turns pitches, key and time signatures and meta events into display text. Pitch and key names
 * are pointers into constant tables, so callers have nothing to free. The signature formatters
 * fetch their values through MetaByte, so a null, non-meta or short event reads as zeros instead
 * of running past its data.
 */
#include "midi/event_names.h"

#include <cstring>

namespace vell::midi {

namespace {

const char* const kNoteNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                    "F#", "G",  "G#", "A",  "A#", "B"};

// Both tables run from seven flats to seven sharps, so the signed count plus 7 is the index: 0
// gives entry 7, "A Min" or "C Maj".
const char* const kMinorKeys[15] = {"Ab Min", "Eb Min", "Bb Min", "F Min",  "C Min",
                                    "G Min",  "D Min",  "A Min",  "E Min",  "B Min",
                                    "F# Min", "C# Min", "G# Min", "D# Min", "A# Min"};
const char* const kMajorKeys[15] = {"Cb Maj", "Gb Maj", "Db Maj", "Ab Maj", "Eb Maj",
                                    "Bb Maj", "F Maj",  "C Maj",  "G Maj",  "D Maj",
                                    "A Maj",  "E Maj",  "B Maj",  "F# Maj", "C# Maj"};

}  // namespace

const char* NoteName(int pitch) {
    // The remainder keeps the sign of pitch, so -1 gives -1 and is moved up to 11, "B".
    const int pc = pitch % 12;
    return kNoteNames[pc < 0 ? pc + 12 : pc];
}

const char* KeyName(int sharpsOrFlats, int mode) {
    if (sharpsOrFlats < -7 || sharpsOrFlats > 7) return nullptr;
    return (mode == 1 ? kMinorKeys : kMajorKeys)[sharpsOrFlats + 7];
}

const char* MetaEventLabel(std::uint8_t type) {
    switch (type) {
        case 0x00:
            return "Sequence Number:";
        case 0x01:
            return "Text Event:";
        case 0x02:
            return "Copyright Notice:";
        case 0x03:
            return "Track Name:";
        case 0x04:
            return "Instrument Name:";
        case 0x05:
            return "Lyric:";
        case 0x06:
            return "Text Marker:";
        case 0x07:
            return "Cue Point:";
        case META_END_OF_TRACK:
            return "End of Track.";
        case META_SMPTE_OFFSET:
            return "Set SMPTE Offset:";
        case META_SEQUENCER_SPECIFIC:
            return "Sequencer Specific Event:";
        default:
            return nullptr;
    }
}

std::uint8_t MetaByte(const MidiEvent* event, int index) {
    if (!event || event->status != MIDI_META || index < 0 || index >= event->length) return 0;
    return event->data[index];
}

std::string KeySignatureText(const MidiEvent* event) {
    // The count is stored as a signed byte: 0xFD becomes -3, which names "Eb Maj" or "C Min".
    const int count = static_cast<std::int8_t>(MetaByte(event, 0));
    if (const char* name = KeyName(count, MetaByte(event, 1))) return name;
    return std::to_string(count < 0 ? -count : count) + (count < 0 ? " flats" : " sharps");
}

std::string TimeSignatureText(const MidiEvent* event) {
    const int numerator = MetaByte(event, 0);
    const int exponent = MetaByte(event, 1);
    // Shifting 1 by 31 would not fit an int. Stored bytes 6 and 3 give "6/8".
    if (exponent >= 31) return std::to_string(numerator) + "/2^" + std::to_string(exponent);
    return std::to_string(numerator) + "/" + std::to_string(1 << exponent);
}

std::string MetaText(const MidiEvent* event, std::size_t limit) {
    // Lengths of zero or less must go before the cast below, which would turn a negative one into
    // a huge size.
    if (!event || event->status != MIDI_META || event->length <= 0) return std::string();
    std::size_t length = static_cast<std::size_t>(event->length);
    if (length > limit) length = limit;
    const void* zero = std::memchr(event->data, 0, length);
    if (zero)
        length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - event->data);
    return std::string(reinterpret_cast<const char*>(event->data), length);
}

}  // namespace vell::midi
