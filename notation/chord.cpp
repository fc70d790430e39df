/*
 * Implements chords: their voices, duration, width and copying. The constructor sorts the voices
 * by pitch and drops duplicates, and the lowest and highest voice are then read from the ends of
 * the array. Length comes from the duration, while the width also needs the accidental width
 * stored after the shown signs were decided.
 */
#include <algorithm>
#include <bit>
#include <cstring>

#include "notation/items.h"

namespace vell::notation {

namespace {

// Flats sort first at a pitch, then plain heads, then sharps.
int AccidentalRank(std::int16_t accidentals) {
    if (accidentals & ACCIDENTAL_FLAT) return 0;
    if (accidentals & ACCIDENTAL_SHARP) return 2;
    return 1;
}

// Sorting puts equal heads side by side. A plain, a sharp and another plain head at one pitch
// become plain and sharp, and the count drops to 2; the array keeps its size.
int SortAndDeduplicate(Voice* voices, int count) {
    if (!voices || count <= 0) return 0;
    std::stable_sort(voices, voices + count, [](const Voice& a, const Voice& b) {
        if (a.pitch != b.pitch) return a.pitch < b.pitch;
        return AccidentalRank(a.accidentals) < AccidentalRank(b.accidentals);
    });
    int i = 0;
    while (i + 1 < count) {
        if (voices[i].pitch == voices[i + 1].pitch &&
            voices[i].accidentals == voices[i + 1].accidentals) {
            std::memmove(voices + i, voices + i + 1, sizeof(Voice) * (count - i - 1));
            --count;
        } else {
            ++i;
        }
    }
    return count;
}

}  // namespace

// Takes ownership of v, which must come from new[].
Chord::Chord(Voice* v, int count, std::uint32_t marks, int type, bool dotted)
    : TimedItem(ItemKind::Chord), marks(marks), voices(v) {
    voiceCount = static_cast<std::int16_t>(SortAndDeduplicate(voices, count));
    SetDuration(type, dotted);
}

Chord::~Chord() {
    delete[] voices;
}

void Chord::SetDuration(int type, bool dotted) {
    duration = &DurationInfoFor(type, dotted);
    length = DurationLength(duration->type, duration->dotted);
}

// Takes the widest single voice, not the sum: a head showing natural and sharp counts two
// advances.
std::uint32_t ShownAccidentalWidth(const Chord& chord) {
    int widest = 0;
    for (int i = 0; i < chord.voiceCount; ++i) {
        const unsigned shown = static_cast<unsigned>(chord.voices[i].shown & ACCIDENTAL_BITS);
        widest = std::max(widest, ACCIDENTAL_ADVANCE * std::popcount(shown));
    }
    return static_cast<std::uint32_t>(widest);
}

std::uint32_t Chord::Width() {
    return 9 + accidentalWidth + (Dotted() ? 4 : 0);
}
Chord* Chord::AsChord() {
    return this;
}
Voice Chord::HighestVoice() {
    return voiceCount > 0 ? voices[voiceCount - 1] : NeutralHighVoice();
}
Voice Chord::LowestVoice() {
    return voiceCount > 0 ? voices[0] : NeutralLowVoice();
}
std::uint32_t Chord::Length() {
    return length;
}

Item* Chord::Clone() {
    Voice* copy = nullptr;
    if (voiceCount > 0) {
        copy = new Voice[voiceCount];
        std::memcpy(copy, voices, sizeof(Voice) * voiceCount);
    }
    // The copy owns its voices. Tie marks are not carried over.
    Chord* chord = new Chord(copy, voiceCount, marks, Type(), Dotted());
    chord->accidentalWidth = accidentalWidth;
    chord->x = x;
    return chord;
}

}  // namespace vell::notation
