// The MIDI event record, its constructors and time predicates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "midi/export.h"

// Records are copied byte for byte into list nodes and clipboard fragments, so the
// layout is fixed: 11 bytes for a channel event, length + 11 for a meta event.
struct __attribute__((packed)) MidiEvent {
    std::int32_t time;
    std::uint8_t status;  // 0xFF marks a meta event
    union __attribute__((packed)) {
        struct __attribute__((packed)) {
            std::uint8_t data1;
            std::uint8_t data2;
            std::int32_t duration;  // note-ons of one-point tracks only
        };
        struct __attribute__((packed)) {
            std::uint8_t metaType;
            std::int32_t length;
            std::uint8_t data[1];  // `length` bytes, then a zero terminator
        };
    };
};
static_assert(offsetof(MidiEvent, time) == 0);
static_assert(offsetof(MidiEvent, status) == 4);
static_assert(offsetof(MidiEvent, data1) == 5);
static_assert(offsetof(MidiEvent, data2) == 6);
static_assert(offsetof(MidiEvent, duration) == 7);
static_assert(offsetof(MidiEvent, metaType) == 5);
static_assert(offsetof(MidiEvent, length) == 6);
static_assert(offsetof(MidiEvent, data) == 10);
static_assert(sizeof(MidiEvent) == 11);

constexpr std::uint8_t MIDI_META = 0xFF;
constexpr std::uint8_t META_TEXT = 0x01;
constexpr std::uint8_t META_COPYRIGHT = 0x02;
constexpr std::uint8_t META_TRACK_NAME = 0x03;
constexpr std::uint8_t META_INSTRUMENT = 0x04;
constexpr std::uint8_t META_LYRIC = 0x05;
constexpr std::uint8_t META_MARKER = 0x06;
constexpr std::uint8_t META_CUE_POINT = 0x07;
constexpr std::uint8_t META_END_OF_TRACK = 0x2F;
constexpr std::uint8_t META_TEMPO = 0x51;
constexpr std::uint8_t META_SMPTE_OFFSET = 0x54;
constexpr std::uint8_t META_TIME_SIGNATURE = 0x58;
constexpr std::uint8_t META_KEY_SIGNATURE = 0x59;
constexpr std::uint8_t META_SEQUENCER_SPECIFIC = 0x7F;

// Size in bytes of the record: 11, or length + 11 for a meta event.
inline std::size_t Midi_EventSize(const MidiEvent* e) {
    return e->status == MIDI_META ? static_cast<std::size_t>(e->length & 0xFFFF) + 11 : 11;
}

struct MidiHeader {
    std::uint16_t format;
    std::uint16_t numTracks;
    std::uint16_t division;
};

struct ListNode;

extern "C" {
VELLMIDI_EXPORT MidiEvent* Midi_EventCreateSoundEvt(std::uint8_t kind, std::int32_t time,
                                                    std::uint8_t channel, std::uint8_t data1,
                                                    std::uint8_t data2);
VELLMIDI_EXPORT MidiEvent* Midi_EventCreateNote(std::int32_t time, std::uint8_t channel,
                                                std::uint8_t pitch, std::uint8_t velocity,
                                                std::int32_t duration);
VELLMIDI_EXPORT MidiEvent* Midi_EventCreateTextEvt(std::uint8_t metaType, std::int32_t time,
                                                   const char* text);
VELLMIDI_EXPORT MidiEvent* Midi_EventCreateTempoEvt(std::int32_t time, std::int32_t beatsPerMinute);
VELLMIDI_EXPORT MidiEvent* Midi_EventCreateTimeSigEvt(std::int32_t time, std::uint8_t numerator,
                                                      std::uint8_t denominator);
VELLMIDI_EXPORT MidiEvent* Midi_EventCreateKeySigEvt(std::int32_t time, std::int8_t sharpsOrFlats,
                                                     std::uint8_t minor);

VELLMIDI_EXPORT std::int32_t Midi_EventConvertTempoToBPM(const MidiEvent* event);
// A one-node list holding a copy of the event; frees the event unless keep is true.
VELLMIDI_EXPORT ListNode* Midi_EventCreateList(MidiEvent* event, int keep);

VELLMIDI_EXPORT int Midi_EventTimeLessP(const void* a, const void* b);  // MidiEvent*
VELLMIDI_EXPORT int Midi_EventListTimeLessP(const void* a,
                                            const void* b);  // ListNode* holding MidiEvents
}
