// Every track operation on tracks built from the input, with the invariants that hold
// for any track: counts kept by moves and conversions, time order kept by quantizing.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "midi/track.h"
#include "platform/testing.h"

namespace {

long long Count(ListNode* n) {
    long long count = 0;
    for (n = LIST_First(n); n; n = n->next) ++count;
    return count;
}

// Counts from the node it is given, without rewinding as Count does. Masking off the channel
// nibble makes 0x90 to 0x9F all match, and the velocity is not looked at.
long long CountNoteOns(ListNode* n) {
    long long count = 0;
    for (; n; n = n->next) count += (LIST_Payload<MidiEvent>(n)->status & 0xF0) == 0x90;
    return count;
}

bool NonDecreasing(ListNode* n) {
    for (; n && n->next; n = n->next)
        if (LIST_Payload<MidiEvent>(n->next)->time < LIST_Payload<MidiEvent>(n)->time) return false;
    return true;
}

// Unlike assert, this still aborts in a build with NDEBUG.
void Check(bool ok) {
    if (!ok) std::abort();
}

// Six bytes an event: time step, status, data1, data2, duration (two bytes). Statuses
// with the high bit clear stand for meta events of that type, 0xFF for a text event.
ListNode* BuildTrack(const std::uint8_t*& data, std::size_t& size, std::int32_t scale) {
    ListNode* head = nullptr;
    ListNode* tail = nullptr;
    std::int64_t clock = 0;
    // A time step of 255 is never an event, since that byte ends the track; the largest step is
    // 254. Fewer than six bytes left end it too.
    while (size >= 6 && data[0] != 0xFF) {
        clock += std::int64_t{data[0]} * scale;
        // The clock is 64-bit and clamped: at the largest scale, 1044481, nine steps of 254 pass
        // INT32_MAX. Later events then share that last time, so times never fall.
        const auto time = static_cast<std::int32_t>(std::min<std::int64_t>(clock, INT32_MAX));
        MidiEvent* e;
        if (data[1] < 0x80 || data[1] == MIDI_META) {
            const std::string text(data[2] % 8, 'x');
            e = Midi_EventCreateTextEvt(data[1] & 0x7F, time, text.c_str());
        } else {
            e = Midi_EventCreateSoundEvt(data[1] & 0xF0, time, data[1] & 0x0F, data[2], data[3]);
            // The two bytes, high one first, count sixteenths of scale: 0x01 0x00 at scale 4097
            // gives 256 * 4097 / 16 = 65552.
            e->duration =
                static_cast<std::int32_t>(std::int64_t{data[4] << 8 | data[5]} * scale / 16);
        }
        ListNode* node = Midi_EventCreateList(e, 0);
        tail = LIST_Nconc(tail, node);
        if (!head) head = node;
        data += 6;
        size -= 6;
    }
    if (size > 0) {  // the 0xFF separator
        ++data;
        --size;
    }
    return head;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool silenced = [] {
        vell::testing::SetMessageBoxHook(
            [](HWND, const std::string&, const std::string&, UINT) { return 1; });
        return true;
    }();
    (void)silenced;
    if (size < 4) return 0;
    const std::int32_t scale = 1 + data[0] * 4096;  // reaches the far end of 32-bit times
    const int shifts = data[1];
    const auto channel = static_cast<std::uint8_t>(data[2] & 0x0F);
    const std::uint8_t pitch = data[3];
    data += 4;
    size -= 4;
    // Both calls advance the same data and size, so b is built from what follows a's separator.
    // Either track may be empty, which is a null list.
    ListNode* a = BuildTrack(data, size, scale);
    ListNode* b = BuildTrack(data, size, scale);
    const long long n = Count(a);

    ListNode* onePoint = Midi_TrackClone(a);
    Midi_TrackConvertToOnePointRepre(onePoint);
    Check(Count(onePoint) <= n);
    ListNode* twoPoint = Midi_TrackConvertToTwoPointRepre(onePoint);
    // Each note-on gains one event of its own: three note-ons among five events must give eight.
    Check(Count(twoPoint) == Count(onePoint) + CountNoteOns(onePoint));

    // The cut to 16 bits never gives 0, as scale is one more than a multiple of 4096: 65537
    // becomes 1.
    const MidiHeader header{1, 1, static_cast<std::uint16_t>(scale & 0xFFFF)};
    ListNode* quantized = Midi_TrackQuantize(a, &header, 1, shifts & 0x0F, 1, shifts >> 4);
    Check(Count(quantized) == n);
    if (NonDecreasing(a)) Check(NonDecreasing(quantized));

    ListNode* rest = Midi_TrackClone(a);
    ListNode* taken = Midi_TrackSplitByChannel(&rest, channel);
    Check(Count(rest) + Count(taken) == n);
    ListNode* merged = Midi_TrackMerge(rest, taken);
    if (merged != rest && merged != taken) Midi_TrackDelete(merged);  // else it is an input
    // This takes events out of rest, so it must follow the count and the merge above.
    ListNode* low = Midi_TrackSplitByPitch(&rest, pitch);

    // Pitch bytes from 128 up become downward shifts: 200 gives -56.
    Midi_TrackTranspose(b, static_cast<std::int8_t>(pitch));
    ListNode* filtered[] = {Midi_TrackFilterByChannel(a, channel),
                            Midi_TrackFilterByEvent(a, static_cast<std::uint32_t>(scale)),
                            Midi_TrackFilterByPitch(a, pitch, shifts & 1),
                            Midi_TrackChangeChannel(a, channel, pitch)};
    for (ListNode* f : filtered) Midi_TrackDelete(f);
    // Counted now because the insert takes over b's nodes; joined frees them, so b is missing from
    // the final loop.
    const long long nb = Count(b);
    // Both products peak at 255 * 1044481 = 266342655, within 32 bits.
    ListNode* joined = Midi_TrackInsert(scale * pitch, b, Midi_TrackClone(a), shifts * scale);
    Check(Count(joined) == n + nb);

    for (ListNode* t : {a, onePoint, twoPoint, quantized, rest, taken, low, joined})
        Midi_TrackDelete(t);
    return 0;
}
