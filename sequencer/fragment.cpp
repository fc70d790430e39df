/*
 * Converts runs of track events to clipboard bytes or text, and bytes back into a new event list.
 * Encoding checks the run's length, writes the events with times relative to the first one, and
 * the Render functions move the result into a global memory block. Decoding goes over the data
 * twice, first checking every record against the block's size and then building the nodes, so bad
 * data never leaves a partial list. Status values report the outcome, and output is emptied before
 * work starts.
 */
#include "sequencer/fragment.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "sequencer/event_text.h"

namespace vell::sequencer {

static_assert(std::endian::native == std::endian::little,
              "fragments hold MidiEvent records as they lie in memory, little-endian");

const char FRAGMENT_FORMAT_NAME[] = "Vellumtide MIDI fragment";
const char FRAGMENT_UNSUPPORTED_FORMAT[] = "Unsupported Clipboard Format";
const char FRAGMENT_UNREADABLE[] = "Unable to read clipboard data";
const char FRAGMENT_OUT_OF_MEMORY[] = "Out of Memory";
const char FRAGMENT_TOO_MANY_EVENTS[] =
    "The selection holds more than 65535 events, more than the clipboard can take.";

namespace {

constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kChannelRecord = 11;
// The four length bytes end at offset 10, where the data begin; a meta record therefore has one
// byte more than its data need.
constexpr std::size_t kLengthOffset = 6;  // of a meta record's `length`

const MidiEvent* EventOf(const ListNode* node) {
    return static_cast<const MidiEvent*>(LIST_Data(node));
}

// Counted wide: the run may hold more events than the format's count.
std::size_t CountRun(const ListNode* first) {
    std::size_t n = 0;
    for (const ListNode* node = first; node; node = node->next) ++n;
    return n;
}

// Subtracting as unsigned makes an extreme difference wrap instead of overflowing a signed type.
// Time 960 with origin 480 gives 480; an event earlier than the origin gives a negative time.
std::int32_t RelativeTime(std::int32_t time, std::int32_t origin) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(time) -
                                     static_cast<std::uint32_t>(origin));
}

// Low byte first, with anything above 16 bits dropped: 480 (0x01E0) is stored as E0 01.
void PutWord(std::vector<std::uint8_t>* out, unsigned value) {
    out->push_back(static_cast<std::uint8_t>(value));
    out->push_back(static_cast<std::uint8_t>(value >> 8));
}

// Both encoders call this before reading the first event, so a null run ends as Empty. 65535
// events pass, 65536 do not.
FragmentStatus CheckRun(const ListNode* first) {
    const std::size_t n = CountRun(first);
    if (n == 0) return FragmentStatus::Empty;
    if (n > FRAGMENT_MAX_EVENTS) return FragmentStatus::TooManyEvents;
    return FragmentStatus::Ok;
}

// On Ok the caller owns the block, unlocked. If locking fails the block is freed and the handle
// zeroed, so no failure leaves one to release.
FragmentStatus ToBlock(const std::vector<std::uint8_t>& bytes, HGLOBAL* block) {
    *block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size()));
    if (!*block) return FragmentStatus::OutOfMemory;
    void* p = GlobalLock(*block);
    if (!p) {
        GlobalFree(*block);
        *block = 0;
        return FragmentStatus::OutOfMemory;
    }
    std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(*block);
    return FragmentStatus::Ok;
}

// Fractions are cut toward zero, so 7 at factor 0.5 becomes 3. The limits are tested before the
// cast, because converting a double outside the integer's range is undefined.
std::int32_t Rescaled(std::int32_t value, double factor) {
    const double scaled = std::trunc(factor * value);
    if (scaled >= std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (scaled <= std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(scaled);
}

// The size of the record at `offset`, or 0 when it does not fit in `size` bytes or is a
// meta record no list node can hold.
std::size_t RecordSize(const std::uint8_t* bytes, std::size_t size, std::size_t offset) {
    // Needs offset <= size, or the unsigned subtraction would wrap. DecodeFragment keeps to this
    // by starting at the header's end and advancing only by sizes returned from here.
    if (size - offset < kChannelRecord) return 0;
    const auto* record = reinterpret_cast<const MidiEvent*>(bytes + offset);
    if (record->status != MIDI_META) return kChannelRecord;
    std::int32_t length;
    // Copied bytewise because the field may lie at an unaligned address.
    std::memcpy(&length, bytes + offset + kLengthOffset, sizeof length);
    // A negative length is refused before the cast could turn it into a huge size. Record and list
    // link together must fit in 16 bits.
    if (length < 0 || static_cast<std::size_t>(length) + kChannelRecord + LIST_LINK_SIZE > 0xFFFF)
        return 0;
    // A length of 3 makes a record of 14 bytes. Comparing with the bytes left avoids an addition
    // to the offset.
    const std::size_t total = static_cast<std::size_t>(length) + kChannelRecord;
    return size - offset < total ? 0 : total;
}

}  // namespace

FragmentStatus EncodeFragment(const ListNode* first, int division, std::vector<std::uint8_t>* out) {
    out->clear();
    if (const FragmentStatus s = CheckRun(first); s != FragmentStatus::Ok) return s;
    try {
        PutWord(out, static_cast<unsigned>(division));
        PutWord(out, static_cast<unsigned>(CountRun(first)));
        const std::int32_t origin = EventOf(first)->time;
        for (const ListNode* node = first; node; node = node->next) {
            const MidiEvent* e = EventOf(node);
            // Kept as an index, not a pointer, since the insert below may move the vector's
            // storage.
            const std::size_t at = out->size();
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(e);
            out->insert(out->end(), bytes, bytes + Midi_EventSize(e));
            const std::int32_t time = RelativeTime(e->time, origin);
            // The time is the record's first field, so it is overwritten in the copied bytes and
            // the track's event stays unchanged.
            std::memcpy(out->data() + at, &time, sizeof time);
        }
    } catch (const std::bad_alloc&) {
        out->clear();
        return FragmentStatus::OutOfMemory;
    }
    return FragmentStatus::Ok;
}

FragmentStatus EncodeFragmentText(const ListNode* first, int division, const PatchMap& map,
                                  std::vector<std::uint8_t>* out) {
    out->clear();
    if (const FragmentStatus s = CheckRun(first); s != FragmentStatus::Ok) return s;
    try {
        const std::int32_t origin = EventOf(first)->time;
        std::vector<std::uint8_t> copy;
        for (const ListNode* node = first; node; node = node->next) {
            const MidiEvent* e = EventOf(node);
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(e);
            // The relative time is set in a scratch copy, as the formatter reads it from the event
            // itself. The buffer is reused from one event to the next.
            copy.assign(bytes, bytes + Midi_EventSize(e));
            auto* relative = reinterpret_cast<MidiEvent*>(copy.data());
            relative->time = RelativeTime(e->time, origin);
            std::string line = EventText(relative, division, map);
            // Leaves 127 characters, so that the newline completes a line of 128. An event without
            // a line still adds its newline.
            if (line.size() > FRAGMENT_TEXT_LINE - 1) line.resize(FRAGMENT_TEXT_LINE - 1);
            out->insert(out->end(), line.begin(), line.end());
            out->push_back('\n');
        }
        out->push_back('\0');
    } catch (const std::bad_alloc&) {
        out->clear();
        return FragmentStatus::OutOfMemory;
    }
    return FragmentStatus::Ok;
}

FragmentStatus RenderFragment(const ListNode* first, int division, HGLOBAL* block) {
    *block = 0;
    std::vector<std::uint8_t> bytes;
    if (const FragmentStatus s = EncodeFragment(first, division, &bytes); s != FragmentStatus::Ok)
        return s;
    return ToBlock(bytes, block);
}

FragmentStatus RenderFragmentText(const ListNode* first, int division, const PatchMap& map,
                                  HGLOBAL* block) {
    *block = 0;
    std::vector<std::uint8_t> bytes;
    if (const FragmentStatus s = EncodeFragmentText(first, division, map, &bytes);
        s != FragmentStatus::Ok)
        return s;
    return ToBlock(bytes, block);
}

FragmentStatus DecodeFragment(const void* data, std::size_t size, int division, ListNode** events) {
    *events = nullptr;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (!bytes || size < kHeaderSize) return FragmentStatus::Unreadable;
    // Read as signed, so a stored division of 0x8000 or more is negative and turns rescaling off.
    const auto q = static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
    const std::size_t n = bytes[2] | (bytes[3] << 8);
    if (n == 0) return FragmentStatus::Empty;

    // Every record is checked before anything is made of any of them.
    std::size_t offset = kHeaderSize;
    // Bytes after the last record are ignored, which matters because a global block can be larger
    // than the size asked for.
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t record = RecordSize(bytes, size, offset);
        if (record == 0) return FragmentStatus::Unreadable;
        offset += record;
    }

    // A fragment at 96 pasted at 480 has factor 5, moving time 48 to 240.
    const bool rescale = q > 0 && division > 0 && division != q;
    const double factor = rescale ? static_cast<double>(division) / q : 1.0;
    ListNode* head = nullptr;
    ListNode* tail = nullptr;
    offset = kHeaderSize;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t record = RecordSize(bytes, size, offset);
        auto* source = reinterpret_cast<MidiEvent*>(const_cast<std::uint8_t*>(bytes + offset));
        ListNode* node = Midi_EventCreateList(source, 1);
        auto* e = LIST_Payload<MidiEvent>(node);
        if (e->status == MIDI_META) {
            // This is the spare byte at the end of the record, so the write stays inside it.
            e->data[e->length] = 0;  // text data stays a string whatever the sender put there
        } else if (rescale && (e->status & 0xF0) == 0x90) {
            e->duration = Rescaled(e->duration, factor);
        }
        if (rescale) e->time = Rescaled(e->time, factor);
        tail = LIST_Nconc(tail, node);
        if (!head) head = node;
        offset += record;
    }
    *events = head;
    return FragmentStatus::Ok;
}

FragmentStatus DecodeFragmentBlock(HGLOBAL block, int division, ListNode** events) {
    *events = nullptr;
    const DWORD size = GlobalSize(block);
    const void* data = GlobalLock(block);
    // A null pointer also covers a block that cannot be locked. The data are read only between
    // lock and unlock, so decoding has to finish before GlobalUnlock.
    if (!data) return FragmentStatus::Unreadable;
    const FragmentStatus status = DecodeFragment(data, size, division, events);
    GlobalUnlock(block);
    return status;
}

}  // namespace vell::sequencer
