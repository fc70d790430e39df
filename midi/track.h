// Whole-track operations: representation changes, copies, filters, splits, quantizing,
// merging and inserting. A track is a list of MidiEvent records in time order.
#pragma once

#include <cstdint>

#include "midi/event.h"
#include "midi/export.h"
#include "midi/list.h"

// Kind bits of Midi_TrackFilterByEvent, in the order of the filter dialog's boxes.
constexpr std::uint32_t TRACK_KIND_NOTE_OFF = 1u << 0;
constexpr std::uint32_t TRACK_KIND_NOTE_ON = 1u << 1;
constexpr std::uint32_t TRACK_KIND_POLY_AFTERTOUCH = 1u << 2;
constexpr std::uint32_t TRACK_KIND_CONTROLLER = 1u << 3;
constexpr std::uint32_t TRACK_KIND_PROGRAM = 1u << 4;
constexpr std::uint32_t TRACK_KIND_CHANNEL_AFTERTOUCH = 1u << 5;
constexpr std::uint32_t TRACK_KIND_PITCH_WHEEL = 1u << 6;
constexpr std::uint32_t TRACK_KIND_SYSEX = 1u << 7;
constexpr std::uint32_t TRACK_KIND_TEXT = 1u << 8;
constexpr std::uint32_t TRACK_KIND_TEMPO = 1u << 9;
constexpr std::uint32_t TRACK_KIND_SMPTE_OFFSET = 1u << 10;
constexpr std::uint32_t TRACK_KIND_TIME_SIGNATURE = 1u << 11;
constexpr std::uint32_t TRACK_KIND_KEY_SIGNATURE = 1u << 12;
constexpr std::uint32_t TRACK_KIND_SEQUENCER_SPECIFIC = 1u << 13;
constexpr std::uint32_t TRACK_KIND_COPYRIGHT = 1u << 14;
constexpr std::uint32_t TRACK_KIND_TRACK_NAME = 1u << 15;
constexpr std::uint32_t TRACK_KIND_INSTRUMENT = 1u << 16;
constexpr std::uint32_t TRACK_KIND_LYRIC = 1u << 17;
constexpr std::uint32_t TRACK_KIND_MARKER = 1u << 18;
constexpr std::uint32_t TRACK_KIND_CUE_POINT = 1u << 19;

// Every operation works from the node it is given towards the tail unless it says
// it starts from the head. Returned lists belong to the caller.
extern "C" {
// Delta times (as read from a file) become absolute times, in place.
VELLMIDI_EXPORT void Midi_TrackAggregateDeltas(ListNode* track);
// Note-on/note-off pairs become note-ons carrying durations, in place, from the head.
VELLMIDI_EXPORT void Midi_TrackConvertToOnePointRepre(ListNode* track);
// A new track in which each note-on is followed by its note-off; the input is kept.
VELLMIDI_EXPORT ListNode* Midi_TrackConvertToTwoPointRepre(ListNode* track);
// Frees the whole list, from its head.
VELLMIDI_EXPORT void Midi_TrackDelete(ListNode* track);
VELLMIDI_EXPORT ListNode* Midi_TrackClone(ListNode* track);
// In place; notes that would leave 0-127 stay as they are, with one warning each.
VELLMIDI_EXPORT void Midi_TrackTranspose(ListNode* track, int semitones);
VELLMIDI_EXPORT ListNode* Midi_TrackFilterByChannel(ListNode* track, std::uint8_t channel);
VELLMIDI_EXPORT ListNode* Midi_TrackFilterByEvent(ListNode* track, std::uint32_t kindMask);
// Keeps every event but the note-ons below (above set) or above (above clear) the pitch.
VELLMIDI_EXPORT ListNode* Midi_TrackFilterByPitch(ListNode* track, std::uint8_t pitch, int above);
// Both splits move nodes out of *track into the returned list; *track then holds the
// head of what is left, or null.
VELLMIDI_EXPORT ListNode* Midi_TrackSplitByChannel(ListNode** track, std::uint8_t channel);
VELLMIDI_EXPORT ListNode* Midi_TrackSplitByPitch(ListNode** track, std::uint8_t pitch);
// Shifts select the grid: 0 a whole note, 1 a half, 2 a quarter, ...
VELLMIDI_EXPORT ListNode* Midi_TrackQuantize(ListNode* track, const MidiHeader* header,
                                             int quantizeStarts, int startShift,
                                             int quantizeDurations, int durationShift);
VELLMIDI_EXPORT ListNode* Midi_TrackChangeChannel(ListNode* track, std::uint8_t fromChannel,
                                                  std::uint8_t toChannel);
// May return a or b itself (same node given twice, or one side empty from the start).
VELLMIDI_EXPORT ListNode* Midi_TrackMerge(ListNode* a, ListNode* b);
// Both inputs become part of the result; a length of 0 means the end of `insert`.
VELLMIDI_EXPORT ListNode* Midi_TrackInsert(std::int32_t time, ListNode* insert, ListNode* target,
                                           std::int32_t length);
}
