#include "midi/track.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "midi/error.h"
#include "midi/heap.h"

namespace {

constexpr std::uint8_t NOTE_OFF = 0x80;
constexpr std::uint8_t NOTE_ON = 0x90;
constexpr std::uint8_t POLY_AFTERTOUCH = 0xA0;
constexpr std::uint8_t FIRST_SYSTEM_STATUS = 0xF0;
// The note-off heap is never smaller than this, so short tracks convert as they always did.
constexpr int MIN_NOTE_OFF_HEAP = 96;

MidiEvent* EventOf(ListNode* node) {
    return LIST_Payload<MidiEvent>(node);
}

std::uint8_t KindOf(const MidiEvent* e) {
    return e->status & 0xF0;
}
bool IsChannelEvent(const MidiEvent* e) {
    return e->status < FIRST_SYSTEM_STATUS;
}
std::uint8_t ChannelOf(const MidiEvent* e) {
    return e->status & 0x0F;
}
bool IsNoteOn(const MidiEvent* e) {
    return KindOf(e) == NOTE_ON;
}
bool EndsNote(const MidiEvent* e) {
    return KindOf(e) == NOTE_OFF || (KindOf(e) == NOTE_ON && e->data2 == 0);
}
bool IsEndOfTrack(const MidiEvent* e) {
    return e->status == MIDI_META && e->metaType == META_END_OF_TRACK;
}

std::int32_t SaturateToInt32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// A new lone node with a copy of the node's event.
ListNode* CopyNode(ListNode* node) {
    return Midi_EventCreateList(EventOf(node), 1);
}

// Appends a node to the list whose tail is *tail; *head is set on the first append.
void Append(ListNode** head, ListNode** tail, ListNode* node) {
    if (!node) return;
    *tail = LIST_Nconc(*tail, node);
    if (!*head) *head = node;
}

// A new list of copies, each changed in place before it is appended.
template <class Change>
ListNode* CopyChanged(ListNode* track, Change change) {
    ListNode* head = nullptr;
    ListNode* tail = nullptr;
    for (ListNode* n = track; n; n = n->next) {
        ListNode* copy = CopyNode(n);
        if (!copy) continue;
        change(EventOf(copy));
        Append(&head, &tail, copy);
    }
    return head;
}

template <class Keep>
ListNode* CopyMatching(ListNode* track, Keep keep) {
    ListNode* head = nullptr;
    ListNode* tail = nullptr;
    for (ListNode* n = track; n; n = n->next)
        if (keep(EventOf(n))) Append(&head, &tail, CopyNode(n));
    return head;
}

// Bit of Midi_TrackFilterByEvent's mask for the event's kind; -1 for a kind that is never kept.
int KindBit(const MidiEvent* e) {
    if (IsChannelEvent(e)) return (e->status >> 4) - 8;  // 0x80 -> 0 ... 0xE0 -> 6
    if (e->status == 0xF0) return 7;
    if (e->status != MIDI_META) return -1;
    switch (e->metaType) {
        case META_TEXT:
            return 8;
        case META_TEMPO:
            return 9;
        case META_SMPTE_OFFSET:
            return 10;
        case META_TIME_SIGNATURE:
            return 11;
        case META_KEY_SIGNATURE:
            return 12;
        case META_SEQUENCER_SPECIFIC:
            return 13;
        case META_COPYRIGHT:
            return 14;
        case META_TRACK_NAME:
            return 15;
        case META_INSTRUMENT:
            return 16;
        case META_LYRIC:
            return 17;
        case META_MARKER:
            return 18;
        case META_CUE_POINT:
            return 19;
        default:
            return -1;
    }
}

int CountNoteOns(ListNode* track) {
    int count = 0;
    for (ListNode* n = track; n; n = n->next)
        if (IsNoteOn(EventOf(n)) && count < INT32_MAX) ++count;
    return count;
}

ListNode* NewNoteOff(const MidiEvent* noteOn) {
    ListNode* node = LIST_NewList(LIST_LINK_SIZE + 11);
    MidiEvent* off = EventOf(node);
    off->time = SaturateToInt32(std::int64_t{noteOn->time} + noteOn->duration);
    off->status = NOTE_OFF | ChannelOf(noteOn);
    off->data1 = noteOn->data1;
    off->data2 = 127;
    off->duration = 0;
    return node;
}

// Quantizing arithmetic, in thousandths of a tick. 64 bits, so that long songs and the
// long durations of unmatched notes do not overflow; results that fit 32 bits are
// exactly those of the 32-bit rule.
std::int64_t GridOf(const MidiHeader* header, int shift) {
    const std::int64_t wholeNote = std::int64_t{header->division} * 4000;
    const std::int64_t grid = shift >= 0 && shift < 63 ? wholeNote >> shift : 0;
    return std::max<std::int64_t>(grid, 1);  // a grid finer than the arithmetic leaves values alone
}

std::int32_t QuantizeStart(std::int32_t time, std::int64_t grid) {
    std::int64_t t = std::int64_t{time} * 1000;
    t = (t + grid / 2) / grid * grid;
    return SaturateToInt32(t / 1000);
}

std::int32_t QuantizeDuration(std::int32_t duration, std::int64_t grid) {
    std::int64_t d = std::int64_t{duration} * 1000;
    d = d >= grid / 2 ? (d + grid / 2) / grid * grid : grid;
    // A grid finer than a tick would otherwise cut a short note to nothing.
    return std::max<std::int32_t>(SaturateToInt32(d / 1000), 1);
}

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

// Each note-on takes the first later note-off (or velocity-0 note-on) of its channel and
// pitch that no earlier note-on has taken. One pass with a first-in first-out queue per
// channel and pitch gives exactly that pairing without searching ahead, so overlapping
// long notes cost no more than short ones.
void Midi_TrackConvertToOnePointRepre(ListNode* track) {
    ListNode* head = LIST_First(track);
    if (!head) return;

    struct Pending {
        ListNode* noteOn;
        std::int32_t nextInKey;  // index of the next pending note-on of the same key
        bool matched;
    };
    struct Taken {
        ListNode* node;
        std::int32_t takenBy;  // index of the note-on that took it
    };
    constexpr int KEYS = 16 * 256;
    std::vector<std::int32_t> first(KEYS, -1), last(KEYS, -1);
    std::vector<Pending> noteOns;
    // Taken note-offs since the last node that stays. They are freed as soon as a later
    // node stays, which keeps the work on nodes still in the cache; only the ones after
    // the last staying node can matter to an unmatched note's end (below).
    std::vector<Taken> taken;

    ListNode* tail = head;
    for (ListNode* n = head; n; n = n->next) {
        tail = n;
        MidiEvent* e = EventOf(n);
        const int key = ChannelOf(e) * 256 + e->data1;
        if (IsChannelEvent(e) && EndsNote(e) && first[key] >= 0) {
            const std::int32_t i = first[key];
            Pending& p = noteOns[static_cast<std::size_t>(i)];
            EventOf(p.noteOn)->duration =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(e->time) -
                                          static_cast<std::uint32_t>(EventOf(p.noteOn)->time));
            p.matched = true;
            first[key] = p.nextInKey;
            if (first[key] < 0) last[key] = -1;
            taken.push_back({n, i});
            continue;
        }
        for (const Taken& t : taken) LIST_Remove(t.node);
        taken.clear();
        if (IsChannelEvent(e) && IsNoteOn(e)) {
            const auto i = static_cast<std::int32_t>(noteOns.size());
            noteOns.push_back({n, -1, false});
            if (last[key] >= 0)
                noteOns[static_cast<std::size_t>(last[key])].nextInKey = i;
            else
                first[key] = i;
            last[key] = i;
        }
    }

    // An unmatched note-on lasts to the last node of the list as it stood when its turn
    // came: without the note-offs that earlier note-ons had taken by then.
    ListNode* end = tail;
    auto r = static_cast<std::ptrdiff_t>(taken.size()) - 1;
    for (std::size_t i = 0; i < noteOns.size(); ++i) {
        if (noteOns[i].matched) continue;
        while (r >= 0 && taken[static_cast<std::size_t>(r)].node == end &&
               taken[static_cast<std::size_t>(r)].takenBy < static_cast<std::int32_t>(i)) {
            end = end->prev;
            --r;
        }
        MidiEvent* on = EventOf(noteOns[i].noteOn);
        on->duration = static_cast<std::int32_t>(static_cast<std::uint32_t>(EventOf(end)->time) -
                                                 static_cast<std::uint32_t>(on->time));
    }
    for (const Taken& t : taken) LIST_Remove(t.node);
}

// Note-offs wait in a heap until the input reaches their time; on equal times they go
// out before the input's events, in the heap's own tie order.
ListNode* Midi_TrackConvertToTwoPointRepre(ListNode* track) {
    if (!track) return nullptr;
    // One place per note-on: a heap of 96 lost the note-offs of the 97th sounding note.
    const int capacity = std::max(CountNoteOns(track), MIN_NOTE_OFF_HEAP);
    BHeap* noteOffs = CreateBHeap(capacity, Midi_EventListTimeLessP);
    if (!noteOffs) {
        ErrorHandler(ERROR_FATAL, "Unable to allocate note-off heap.", __LINE__, "TRACK");
        return nullptr;
    }
    ListNode* head = nullptr;
    ListNode* tail = nullptr;
    for (ListNode* n = track; n; n = n->next) {
        MidiEvent* e = EventOf(n);
        while (noteOffs->count > 0 &&
               EventOf(static_cast<ListNode*>(noteOffs->items[1]))->time <= e->time)
            Append(&head, &tail, static_cast<ListNode*>(ExtractMin(noteOffs)));
        if (IsNoteOn(e)) BHeapInsert(noteOffs, NewNoteOff(e));
        Append(&head, &tail, CopyNode(n));
    }
    while (noteOffs->count > 0) Append(&head, &tail, static_cast<ListNode*>(ExtractMin(noteOffs)));
    DestroyBHeap(noteOffs);
    return head;
}

void Midi_TrackDelete(ListNode* track) {
    LIST_DestroyList(track);
}

ListNode* Midi_TrackClone(ListNode* track) {
    return CopyMatching(track, [](const MidiEvent*) { return true; });
}

void Midi_TrackTranspose(ListNode* track, int semitones) {
    for (ListNode* n = track; n; n = n->next) {
        MidiEvent* e = EventOf(n);
        const std::uint8_t kind = KindOf(e);
        if (!IsChannelEvent(e) || (kind != NOTE_OFF && kind != NOTE_ON && kind != POLY_AFTERTOUCH))
            continue;
        const long pitch = long{e->data1} + semitones;
        if (pitch < 0 || pitch > 127) {
            ErrorHandler(ERROR_WARNING,
                         "Transposed note outside valid MIDI note range.\nLeaving unchanged.",
                         __LINE__, "TRACK");
            continue;
        }
        e->data1 = static_cast<std::uint8_t>(pitch);
    }
}

ListNode* Midi_TrackFilterByChannel(ListNode* track, std::uint8_t channel) {
    return CopyMatching(track, [channel](const MidiEvent* e) {
        return IsChannelEvent(e) && ChannelOf(e) == channel;
    });
}

ListNode* Midi_TrackFilterByEvent(ListNode* track, std::uint32_t kindMask) {
    return CopyMatching(track, [kindMask](const MidiEvent* e) {
        const int bit = KindBit(e);
        return bit >= 0 && (kindMask >> bit & 1u) != 0;
    });
}

ListNode* Midi_TrackFilterByPitch(ListNode* track, std::uint8_t pitch, int above) {
    return CopyMatching(track, [pitch, above](const MidiEvent* e) {
        if (!IsNoteOn(e)) return true;
        return above ? e->data1 >= pitch : e->data1 <= pitch;
    });
}

ListNode* Midi_TrackQuantize(ListNode* track, const MidiHeader* header, int quantizeStarts,
                             int startShift, int quantizeDurations, int durationShift) {
    if (!track || !header) return nullptr;
    const std::int64_t startGrid = GridOf(header, startShift);
    const std::int64_t durationGrid = GridOf(header, durationShift);
    return CopyChanged(track, [&](MidiEvent* e) {
        if (quantizeStarts) e->time = QuantizeStart(e->time, startGrid);
        if (quantizeDurations && IsNoteOn(e))
            e->duration = QuantizeDuration(e->duration, durationGrid);
    });
}

ListNode* Midi_TrackChangeChannel(ListNode* track, std::uint8_t fromChannel,
                                  std::uint8_t toChannel) {
    return CopyChanged(track, [fromChannel, toChannel](MidiEvent* e) {
        if (IsChannelEvent(e) && ChannelOf(e) == fromChannel)
            e->status = static_cast<std::uint8_t>(KindOf(e) | (toChannel & 0x0F));
    });
}

ListNode* Midi_TrackMerge(ListNode* a, ListNode* b) {
    if (a == b) return a;
    ListNode* head = nullptr;
    ListNode* tail = nullptr;
    while (a || b) {
        if (!a || !b) {
            ListNode* rest = a ? a : b;
            if (!head) return rest;  // the caller gets the remaining input itself
            for (ListNode* n = rest; n; n = n->next) Append(&head, &tail, CopyNode(n));
            break;
        }
        ListNode*& from = EventOf(a)->time < EventOf(b)->time ? a : b;
        if (!IsEndOfTrack(EventOf(from))) Append(&head, &tail, CopyNode(from));
        from = from->next;
    }
    return head;
}
