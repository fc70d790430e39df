// The track operations only the sequencer has.
#include <algorithm>
#include <climits>

#include "midi/track.h"

namespace {

MidiEvent* EventOf(ListNode* node) {
    return LIST_Payload<MidiEvent>(node);
}

bool IsChannelEvent(const MidiEvent* e) {
    return e->status < 0xF0;
}
bool IsNoteOn(const MidiEvent* e) {
    return (e->status & 0xF0) == 0x90;
}

// Moves the matching nodes into a list of their own, keeping the order of both; *track
// is left holding the head of what remains.
template <class Take>
ListNode* MoveMatching(ListNode** track, Take take) {
    if (!track || !*track) return nullptr;
    ListNode* taken = nullptr;
    ListNode* takenTail = nullptr;
    ListNode* remaining = (*track)->prev;  // nodes before the start stay where they are
    for (ListNode* n = *track; n;) {
        ListNode* next = n->next;
        if (take(EventOf(n))) {
            if (n->prev) n->prev->next = n->next;
            if (n->next) n->next->prev = n->prev;
            n->next = n->prev = nullptr;
            takenTail = LIST_Nconc(takenTail, n);
            if (!taken) taken = n;
        } else if (!remaining) {
            remaining = n;
        }
        n = next;
    }
    *track = LIST_First(remaining);
    return taken;
}

// Times stay inside 32 bits so that shifting a late track cannot wrap it to the front.
std::int32_t AddTicks(std::int32_t time, std::int64_t ticks) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(time + ticks, INT32_MIN, INT32_MAX));
}

}  // namespace

ListNode* Midi_TrackSplitByChannel(ListNode** track, std::uint8_t channel) {
    return MoveMatching(track, [channel](const MidiEvent* e) {
        return IsChannelEvent(e) && (e->status & 0x0F) == channel;
    });
}

ListNode* Midi_TrackSplitByPitch(ListNode** track, std::uint8_t pitch) {
    return MoveMatching(track,
                        [pitch](const MidiEvent* e) { return IsNoteOn(e) && e->data1 <= pitch; });
}

ListNode* Midi_TrackInsert(std::int32_t time, ListNode* insert, ListNode* target,
                           std::int32_t length) {
    if (!insert) return target;
    // One pass finds the end of the inserted music (when no length is given) and moves it.
    std::int64_t end = 0;
    for (ListNode* n = insert; n; n = n->next) {
        MidiEvent* e = EventOf(n);
        end = std::max<std::int64_t>(end,
                                     IsNoteOn(e) ? std::int64_t{e->time} + e->duration : e->time);
        e->time = AddTicks(e->time, time);
    }
    const std::int64_t shift = length == 0 ? end : length;
    if (!target) return insert;
    ListNode* head = LIST_First(target);
    ListNode* position = head;
    while (position && EventOf(position)->time < time) position = position->next;
    if (!position) {
        LIST_Nconc(target, insert);
        return head;
    }
    ListNode* inserted = LIST_Insert(insert, position);
    for (ListNode* n = position; n; n = n->next)
        EventOf(n)->time = AddTicks(EventOf(n)->time, shift);
    return position == head ? inserted : head;
}
