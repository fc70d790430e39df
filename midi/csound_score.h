// The CSound score ("*.sco") of a piece: one instrument statement per note (the track
// index is the instrument), comments for the meta events, the tempo statement, the end.
#pragma once

#include <string>

#include "midi/event.h"
#include "midi/list.h"

namespace vell::midi {

// Tempo events beyond this many still get their comment but not a place in "t".
constexpr int CSOUND_TEMPO_ENTRIES = 100;

// The score of the one-point tracks, each line ending "\n".
std::string CsoundScore(const MidiHeader& header, ListNode* const* tracks, int trackCount);

// Writes the score to `path` with CR LF line ends. 0, or -1 (errno set, nothing written,
// an existing file kept) when the file could not be created or written.
int WriteCsoundScore(const char* path, const MidiHeader& header, ListNode* const* tracks,
                     int trackCount);

}  // namespace vell::midi
