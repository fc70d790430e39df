/*
 * Converts between note types and lengths, works out bar lengths, and turns staff steps into MIDI
 * note numbers using the clef's octave shift.
 */
#include "notation/duration.h"

#include "notation/tables.h"

namespace vell::notation {

std::uint32_t DurationLength(int type, bool dotted) {
    if (type < 0) type = 0;
    if (type >= DURATION_TYPES) type = DURATION_TYPES - 1;
    if (dotted && type > 0) return 3u << (type - 1);
    return 1u << type;
}

Duration DurationForLength(std::uint32_t length) {
    // Lets a length round up by an eighth: 22 gives a limit of 24 and returns type 4 dotted, while
    // 16 gives 18 and stays type 4 plain.
    const std::uint32_t limit = length + length / 8;
    for (int type = DURATION_TYPES - 1; type >= 0; --type) {
        if (DurationLength(type, true) <= limit) return {type, true};
        if (DurationLength(type, false) <= limit) return {type, false};
    }
    return {0, false};
}

bool IsExactDuration(std::uint32_t length, Duration* out) {
    Duration d = DurationForLength(length);
    if (out) *out = d;
    return length > 0 && DurationLength(d.type, d.dotted) == length;
}

std::uint32_t TimeSignatureBarLength(int numerator, int denominator) {
    if (numerator < 1) return 0;
    int halvings = 0;
    // 3/4 halves twice, so the bar is 3 << 4 = 48.
    for (int d = denominator; d > 1; d /= 2) ++halvings;
    const std::uint32_t n = static_cast<std::uint32_t>(numerator);
    return halvings <= 6 ? n << (6 - halvings) : n >> (halvings - 6);
}

int MidiNoteOfVoice(const Voice& voice, int clefIndex) {
    static const int semitones[7] = {4, 5, 7, 9, 11, 0, 2};  // E F G A B C D
    const int s = StepClass(voice.pitch);
    int octave = 5 + FloorDiv(voice.pitch, 7);
    // The table starts at E, so C and D already belong to the next octave: pitch 5 gives 12 * 6 +
    // 0 = 72 before any clef shift.
    if (s > 4) ++octave;
    octave += ClefOctaveShift(clefIndex);
    int note = 12 * octave + semitones[s];
    if (voice.accidentals & ACCIDENTAL_SHARP) ++note;
    if (voice.accidentals & ACCIDENTAL_FLAT) --note;
    return note;
}

int ClefDrawingOffset(int clefIndex) {
    const ClefInfo* clef = ClefInfoFor(clefIndex);
    return clef ? clef->drawingOffset : 0;
}

}  // namespace vell::notation
