// Spelling a voice for MusicXML: the note name is the voice's step, the octave and the
// sound follow the MIDI export, so both files agree on every note.
#include "notation/musicxml_parts.h"

namespace vell::notation {

bool WrittenPitchOf(const Voice& voice, int clefIndex, WrittenPitch* out) {
    static const char steps[7] = {'E', 'F', 'G', 'A', 'B', 'C', 'D'};
    const int s = StepClass(voice.pitch);
    // The MIDI octave of the step; middle C's octave is 4 in MusicXML and 5 here.
    int octave = 5 + FloorDiv(voice.pitch, 7) + (s > 4 ? 1 : 0) + ClefOctaveShift(clefIndex) - 1;
    const int note = MidiNoteOfVoice(voice, clefIndex);
    if (octave < 0 || octave > 9 || note < 0 || note > 127) return false;
    out->step = steps[s];
    out->alter = ((voice.accidentals & ACCIDENTAL_SHARP) ? 1 : 0) -
                 ((voice.accidentals & ACCIDENTAL_FLAT) ? 1 : 0);
    out->octave = octave;
    return true;
}

const char* ShownAccidentalName(std::int16_t shown) {
    switch (shown & ACCIDENTAL_BITS) {
        case ACCIDENTAL_SHARP:
            return "sharp";
        case ACCIDENTAL_FLAT:
            return "flat";
        case ACCIDENTAL_NATURAL:
            return "natural";
        case ACCIDENTAL_NATURAL | ACCIDENTAL_SHARP:
            return "natural-sharp";
        case ACCIDENTAL_NATURAL | ACCIDENTAL_FLAT:
            return "natural-flat";
        default:
            // Nothing, or a sharp and a flat together, which MusicXML has no sign for.
            return nullptr;
    }
}

}  // namespace vell::notation
