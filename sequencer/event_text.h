// The event text (module "PARSE"): the line the event list shows for an event, which the
// fragment clipboard's text form uses too.
#pragma once

#include <cstddef>
#include <string>

#include "midi/event.h"
#include "midi/list.h"
#include "sequencer/patch_map.h"

namespace vell::sequencer {

constexpr std::size_t EVENT_TEXT_LIMIT = 256;  // characters of a line
constexpr std::size_t EVENT_TEXT_SHOWN = 255;  // characters of a text event's text shown

// Writes the line of the node's event into `buffer` (`size` bytes, terminator included),
// cut to fit; nothing for a null node. Times are beats at `division` ticks each; a
// channel's set in `map` names its programs, or its keys for a key map. An event of a
// kind that has no line (status 0xF0 to 0xFE) gives an empty line after the warning
// "Unsupported event.".
void FormatEvent(const ListNode* node, char* buffer, std::size_t size, int division,
                 const PatchMap& map = ThePatchMap());

// The same line as a string (at most EVENT_TEXT_LIMIT characters).
std::string EventText(const MidiEvent* event, int division, const PatchMap& map = ThePatchMap());

}  // namespace vell::sequencer
