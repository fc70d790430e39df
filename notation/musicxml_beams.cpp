// Beams as the drawing draws them: over the chords shorter than a crotchet of a beamed
// or tupled group, the levels all share running end to end, the others joining
// neighbours that have them or standing as a stub toward the next chord.
#include <algorithm>

#include "notation/musicxml_parts.h"

namespace vell::notation {

namespace {

// The drawing keeps room for this many beamed chords in one group.
constexpr std::size_t MAX_BEAMED_CHORDS = 1000;

int BeamCount(const Chord* chord) {
    return 4 - chord->Type();
}

const char* SharedLevel(std::size_t i, std::size_t count) {
    if (i == 0) return "begin";
    return i + 1 == count ? "end" : "continue";
}

}  // namespace

std::vector<ChordBeams> GroupBeams(Group* group) {
    std::vector<ChordBeams> out;
    if (group->type != GROUP_BEAMED && group->type != GROUP_TUPLED) return out;
    group->ForEachMember([&](Item* m) {
        if (m->Kind() != ItemKind::Chord || out.size() >= MAX_BEAMED_CHORDS) return;
        auto* chord = static_cast<Chord*>(m);
        if (chord->voiceCount > 0 && chord->Type() < 4) out.push_back({chord, {}});
    });
    const std::size_t count = out.size();
    if (count < 2) return {};
    int common = 4;
    for (const ChordBeams& c : out) common = std::min(common, BeamCount(c.chord));
    for (std::size_t i = 0; i < count; ++i) {
        const int beams = BeamCount(out[i].chord);
        for (int level = 0; level < beams; ++level) {
            if (level < common) {
                out[i].levels[level] = SharedLevel(i, count);
                continue;
            }
            const bool next = i + 1 < count && BeamCount(out[i + 1].chord) > level;
            const bool previous = i > 0 && BeamCount(out[i - 1].chord) > level;
            if (next && previous)
                out[i].levels[level] = "continue";
            else if (next)
                out[i].levels[level] = "begin";
            else if (previous)
                out[i].levels[level] = "end";
            else
                out[i].levels[level] = i + 1 < count ? "forward hook" : "backward hook";
        }
    }
    return out;
}

}  // namespace vell::notation
