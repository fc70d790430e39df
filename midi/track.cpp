#include "midi/track.h"

namespace {

MidiEvent* EventOf(ListNode* node) { return LIST_Payload<MidiEvent>(node); }

}  // namespace

void Midi_TrackAggregateDeltas(ListNode* track) {
    if (!track) return;
    // Unsigned sum: a corrupt file's huge deltas wrap instead of overflowing.
    std::uint32_t time = static_cast<std::uint32_t>(EventOf(track)->time);
    for (ListNode* n = track->next; n; n = n->next) {
        time += static_cast<std::uint32_t>(EventOf(n)->time);
        EventOf(n)->time = static_cast<std::int32_t>(time);
    }
}
