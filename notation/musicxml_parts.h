// The pieces of the MusicXML writer that read the model: spelling, beams, slurs and
// hairpins, and the text the XML may hold.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "notation/score.h"

namespace vell::notation {

// Characters as the drawing reads them (UTF-8, a stray byte standing for U+FFFD), with
// the control characters XML cannot hold turned into spaces.
std::string XmlSafeText(std::string_view text);

// A voice as step, alter and octave, from the MIDI note the export gives it.
struct WrittenPitch {
    char step;
    int alter;
    int octave;
};
// False where MusicXML has no octave for it or MIDI no note.
bool WrittenPitchOf(const Voice& voice, int clefIndex, WrittenPitch* out);
// The accidental a voice shows, or null when it shows none MusicXML can name.
const char* ShownAccidentalName(std::int16_t shown);

// Beam values by level (1 to 4, null where the chord has no beam at that level) for the
// chords of a beamed or tupled group that the drawing beams.
struct ChordBeams {
    const Chord* chord;
    std::array<const char*, 4> levels;
};
std::vector<ChordBeams> GroupBeams(Group* group);

// One end of a slur or hairpin as written: its number, and for a hairpin its kind.
struct SpanEnd {
    int number;
    bool start;
    std::int16_t kind;
};
// The slurs of a stave land on chords (from the first chord at their start to the last
// chord at their end); hairpins are directions before the items that hold their ends.
struct SpanPlan {
    std::unordered_map<const Item*, std::vector<SpanEnd>> slurs;
    std::unordered_map<const Item*, std::vector<SpanEnd>> wedges;
};
SpanPlan PlanSpans(ListNode* stave);

}  // namespace vell::notation
