// MIDI fragments: the clipboard format "Vellumtide MIDI fragment" in which runs of events
// travel between views, tracks and programs, and its readable text form.
//
// A fragment block holds the division (2 bytes), the number of events n (2 bytes), then
// n MidiEvent records as they lie in memory (11 bytes, or length + 11 for a meta event),
// little-endian, with times relative to the first event.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "midi/event.h"
#include "midi/list.h"
#include "platform/kernel.h"
#include "sequencer/patch_map.h"

namespace vell::sequencer {

extern const char FRAGMENT_FORMAT_NAME[];            // "Vellumtide MIDI fragment"
constexpr std::size_t FRAGMENT_MAX_EVENTS = 0xFFFF;  // the count field is 16-bit
constexpr std::size_t FRAGMENT_TEXT_LINE = 128;      // characters of a line of the text form

// The messages the clipboard's users show (caption "Error!").
extern const char FRAGMENT_UNSUPPORTED_FORMAT[];  // "Unsupported Clipboard Format"
extern const char FRAGMENT_UNREADABLE[];          // "Unable to read clipboard data"
extern const char FRAGMENT_OUT_OF_MEMORY[];       // "Out of Memory"
extern const char FRAGMENT_TOO_MANY_EVENTS[];     // a run longer than the count can hold

enum class FragmentStatus {
    Ok,
    Empty,          // no events to render, or a fragment of none
    TooManyEvents,  // more than FRAGMENT_MAX_EVENTS: nothing rendered
    OutOfMemory,
    Unreadable,  // a block whose count or records do not fit its size
};

// The fragment bytes of the run from `first` to the tail of its list.
FragmentStatus EncodeFragment(const ListNode* first, int division, std::vector<std::uint8_t>* out);
// The text form: one event line per event with relative times, each ending "\n", then a
// zero byte.
FragmentStatus EncodeFragmentText(const ListNode* first, int division, const PatchMap& map,
                                  std::vector<std::uint8_t>* out);

// The same as movable global memory blocks for SetClipboardData (0 unless Ok).
FragmentStatus RenderFragment(const ListNode* first, int division, HGLOBAL* block);
FragmentStatus RenderFragmentText(const ListNode* first, int division, const PatchMap& map,
                                  HGLOBAL* block);

// A new event list (relative times) from fragment bytes, which may come from any program:
// the count and every record are checked against `size`, and a meta record longer than a
// list node can hold is refused; on any mismatch Unreadable and no list. Times (and note
// durations) are rescaled by division / the fragment's division unless that is 1 or the
// fragment's is 0 or less.
FragmentStatus DecodeFragment(const void* data, std::size_t size, int division, ListNode** events);
// The same from a clipboard block, checked against the block's real size.
FragmentStatus DecodeFragmentBlock(HGLOBAL block, int division, ListNode** events);

}  // namespace vell::sequencer
