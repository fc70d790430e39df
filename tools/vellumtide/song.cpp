/*
 * Loads a MIDI file into a Song, whose destructor deletes the track lists, and words the line that
 * reports damaged input.
 */
#include "tools/vellumtide/song.h"

#include <cstdio>

namespace vell::tool {

bool ReadOnePointSong(const char* name, Song& song) {
    MidiFile* file = Midi_FileOpen(name, &song.header, MIDI_FILE_READ);
    if (!file) return false;
    // Saved because header.numTracks is overwritten at the end with the number of tracks read.
    song.announcedTracks = song.header.numTracks;
    for (unsigned i = 0; i < song.header.numTracks; ++i) {
        if (Midi_FileSkipToNextChunk(file, "MTrk") != 0) break;
        ListNode* track = Midi_FileReadTrack(file);
        // Counted before the conversion, so the figure is for the events as read.
        for (ListNode* n = track; n; n = n->next) ++song.events;
        Midi_TrackAggregateDeltas(track);
        Midi_TrackConvertToOnePointRepre(track);
        song.tracks.push_back(track);
    }
    // Taken before Midi_FileClose, while file can still be used. With 4 tracks announced and 2
    // found, the song is damaged.
    song.damaged = file->damaged || song.tracks.size() < song.announcedTracks;
    Midi_FileClose(file);
    song.header.numTracks = static_cast<std::uint16_t>(song.tracks.size());
    return true;
}

void ReportDamagedInput(const char* command, const char* name, unsigned tracksRead,
                        unsigned tracksAnnounced, long long events) {
    std::fprintf(stderr,
                 "vellumtide %s: %s is damaged: %u of %u track%s and %lld event%s could be "
                 "read\n",
                 command, name, tracksRead, tracksAnnounced, tracksAnnounced == 1 ? "" : "s",
                 events, events == 1 ? "" : "s");
}

}  // namespace vell::tool
