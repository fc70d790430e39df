// A MIDI file held as the sequencer holds it after Open: one-point tracks.
#pragma once

#include <vector>

#include "midi/file.h"
#include "midi/track.h"

namespace vell::tool {

// The exit status of a command whose input was damaged: what it wrote or showed holds
// only what could be read.
constexpr int EXIT_DAMAGED_INPUT = 3;

struct Song {
    MidiHeader header{};
    std::vector<ListNode*> tracks;
    bool damaged = false;  // a track ended at damage, or fewer tracks came than announced
    unsigned announcedTracks = 0;
    long long events = 0;  // as read
    ~Song() {
        for (ListNode* t : tracks) Midi_TrackDelete(t);
    }
};

// Reads every track chunk the header announces; the header then counts the tracks that
// were there. False when the library refused the file (it has said why).
bool ReadOnePointSong(const char* name, Song& song);

// The one line that tells a salvaged input from a whole one, on the error stream.
void ReportDamagedInput(const char* command, const char* name, unsigned tracksRead,
                        unsigned tracksAnnounced, long long events);

}  // namespace vell::tool
