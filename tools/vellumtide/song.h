// A MIDI file held as the sequencer holds it after Open: one-point tracks.
#pragma once

#include <vector>

#include "midi/file.h"
#include "midi/track.h"

namespace vell::tool {

struct Song {
    MidiHeader header{};
    std::vector<ListNode*> tracks;
    ~Song() {
        for (ListNode* t : tracks) Midi_TrackDelete(t);
    }
};

// Reads every track chunk the header announces; the header then counts the tracks that
// were there. False when the library refused the file (it has said why).
bool ReadOnePointSong(const char* name, Song& song);

}  // namespace vell::tool
