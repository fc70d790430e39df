/*
 * Creates MIDI events on the heap, converts tempos and copies events into list nodes. Sound events
 * have a fixed size, while a meta event grows with its data. Each creator hands the caller a block
 * to release with free, or to pass to Midi_EventCreateList, which frees it unless keep is set. The
 * comparison functions order events, or the nodes holding them, by time.
 */
#include "midi/event.h"

#include <cstdlib>
#include <cstring>

#include "midi/error.h"
#include "midi/list.h"

namespace {

// calloc zeroes the block, so fields a creator does not set, such as a plain sound event's
// duration, read as 0.
MidiEvent* AllocateEvent(std::size_t size) {
    return static_cast<MidiEvent*>(std::calloc(1, size));
}

MidiEvent* CreateMetaEvt(std::uint8_t metaType, std::int32_t time, const std::uint8_t* data,
                         std::int32_t length) {
    // The extra 11 bytes cover the fields before the data and the closing zero.
    MidiEvent* e = AllocateEvent(static_cast<std::size_t>(length) + 11);
    if (!e) return nullptr;
    e->time = time;
    e->status = MIDI_META;
    e->metaType = metaType;
    e->length = length;
    // Skipped when empty, since data may then be null, as it is for a text event made from null
    // text.
    if (length > 0) std::memcpy(e->data, data, static_cast<std::size_t>(length));
    // The closing zero is not counted in length; it lets text data be read as a C string.
    e->data[length] = 0;
    return e;
}

// Counts the halvings of the denominator that leave a nonzero value.
std::uint8_t PowerOfTwo(std::uint8_t denominator) {
    // 4 gives 2 and 8 gives 3; both 1 and 0 give 0. A value between powers rounds down: 6 gives 2.
    std::uint8_t power = 0;
    for (denominator >>= 1; denominator != 0; denominator >>= 1) ++power;
    return power;
}

}  // namespace

MidiEvent* Midi_EventCreateSoundEvt(std::uint8_t kind, std::int32_t time, std::uint8_t channel,
                                    std::uint8_t data1, std::uint8_t data2) {
    MidiEvent* e = AllocateEvent(11);
    if (!e) return nullptr;
    e->time = time;
    // The channel must be 0 to 15: 0x90 with channel 3 gives 0x93, while a higher channel would
    // change the kind bits.
    e->status = static_cast<std::uint8_t>(kind | channel);
    e->data1 = data1;
    e->data2 = data2;
    return e;
}

MidiEvent* Midi_EventCreateNote(std::int32_t time, std::uint8_t channel, std::uint8_t pitch,
                                std::uint8_t velocity, std::int32_t duration) {
    MidiEvent* e = Midi_EventCreateSoundEvt(0x90, time, channel, pitch, velocity);
    if (e) e->duration = duration;
    return e;
}

MidiEvent* Midi_EventCreateTextEvt(std::uint8_t metaType, std::int32_t time, const char* text) {
    const std::size_t length = text ? std::strlen(text) : 0;
    MidiEvent* e = CreateMetaEvt(metaType, time, reinterpret_cast<const std::uint8_t*>(text),
                                 static_cast<std::int32_t>(length));
    // ERROR_FATAL ends the process, so unlike the other creators this one does not return null.
    if (!e) ErrorHandler(ERROR_FATAL, "Unable to allocate MIDI event.", __LINE__, "EVENT");
    return e;
}

MidiEvent* Midi_EventCreateTempoEvt(std::int32_t time, std::int32_t beatsPerMinute) {
    // Zero beats per minute has no tempo; the slowest one the event can hold stands in.
    const std::int32_t t = beatsPerMinute == 0 ? 0xFFFFFF : 60000000 / beatsPerMinute;
    // Stores microseconds per beat, high byte first. 120 beats per minute gives 500000, stored as
    // 07 A1 20; each cast keeps the low eight bits.
    const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(t / 65536),
                                   static_cast<std::uint8_t>(t / 256),
                                   static_cast<std::uint8_t>(t)};
    return CreateMetaEvt(META_TEMPO, time, bytes, 3);
}

MidiEvent* Midi_EventCreateTimeSigEvt(std::int32_t time, std::uint8_t numerator,
                                      std::uint8_t denominator) {
    const std::uint8_t bytes[4] = {numerator, PowerOfTwo(denominator), 0, 0};
    return CreateMetaEvt(META_TIME_SIGNATURE, time, bytes, 4);
}

MidiEvent* Midi_EventCreateKeySigEvt(std::int32_t time, std::int8_t sharpsOrFlats,
                                     std::uint8_t minor) {
    // Flats are negative and stored in two's complement: -3 becomes 0xFD.
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(sharpsOrFlats), minor};
    return CreateMetaEvt(META_KEY_SIGNATURE, time, bytes, 2);
}

std::int32_t Midi_EventConvertTempoToBPM(const MidiEvent* event) {
    // The length check comes before the three data bytes are read; 0 is the answer for anything
    // that is not a complete tempo event.
    if (!event || event->status != MIDI_META || event->metaType != META_TEMPO || event->length < 3)
        return 0;
    const std::int32_t tempo = event->data[0] * 65536 + event->data[1] * 256 + event->data[2];
    if (tempo == 0) return 0;  // no tempo stored: nothing to divide by
    // The division drops the fraction: 500000 gives 120, but 500001 gives 119.
    return 60000000 / tempo;
}

// Copies the event into a new one-node list. With keep 0 the event is freed, so the caller must
// not use it afterwards.
ListNode* Midi_EventCreateList(MidiEvent* event, int keep) {
    if (!event) return nullptr;
    std::size_t size = 11;
    if (event->status == MIDI_META) {
        // A node size is 16 bits: a longer meta event would wrap it and overrun the copy.
        if (event->length < 0 ||
            static_cast<std::size_t>(event->length) + 11 + LIST_LINK_SIZE > 0xFFFF) {
            // A refused event is freed as well, so the ownership rule is the same on failure.
            if (!keep) std::free(event);
            return nullptr;
        }
        // Covers the closing zero too, so the copy in the node stays terminated.
        size = static_cast<std::size_t>(event->length) + 11;
    }
    ListNode* node = LIST_NewList(static_cast<std::uint16_t>(size + LIST_LINK_SIZE));
    std::memcpy(LIST_Data(node), event, size);
    if (!keep) std::free(event);
    return node;
}

// A strict comparison: events at equal times give 0 in both directions.
int Midi_EventTimeLessP(const void* a, const void* b) {
    return static_cast<const MidiEvent*>(a)->time < static_cast<const MidiEvent*>(b)->time;
}

// Takes list nodes rather than events and compares the events stored in them.
int Midi_EventListTimeLessP(const void* a, const void* b) {
    return Midi_EventTimeLessP(LIST_Data(static_cast<const ListNode*>(a)),
                               LIST_Data(static_cast<const ListNode*>(b)));
}
