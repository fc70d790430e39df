// Musical time (hemidemisemiquaver units) and pitch arithmetic.
#pragma once

#include <cstdint>

namespace vell::notation {

constexpr int DURATION_TYPES = 7;
constexpr std::uint32_t CROTCHET_LENGTH = 16;

struct Duration {
    int type;  // 0 hemidemisemiquaver .. 6 semibreve
    bool dotted;
};

// A diatonic step with its accidental bits; `shown` is layout's, never saved.
struct Voice {
    std::int16_t pitch;
    std::int16_t accidentals;
    std::int16_t shown;
};

constexpr std::int16_t ACCIDENTAL_SHARP = 1;
constexpr std::int16_t ACCIDENTAL_FLAT = 2;
constexpr std::int16_t ACCIDENTAL_NATURAL = 4;
constexpr std::int16_t ACCIDENTAL_BITS = 7;
// Pixels each shown sign takes before its head: the sign and the white before the next.
constexpr int ACCIDENTAL_ADVANCE = 7;

std::uint32_t DurationLength(int type, bool dotted);
Duration DurationForLength(std::uint32_t length);
// Exact when the returned duration is exactly `length` long.
bool IsExactDuration(std::uint32_t length, Duration* out);

std::uint32_t TimeSignatureBarLength(int numerator, int denominator);

// Floor division and modulo, so pitches far below the staff still index tables.
inline int FloorDiv(int a, int b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
inline int FloorMod(int a, int b) {
    return a - b * FloorDiv(a, b);
}
inline int StepClass(int pitch) {
    return FloorMod(pitch, 7);
}

int MidiNoteOfVoice(const Voice& voice, int clefIndex);
int ClefDrawingOffset(int clefIndex);

}  // namespace vell::notation
