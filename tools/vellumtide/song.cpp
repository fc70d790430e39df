#include "tools/vellumtide/song.h"

namespace vell::tool {

bool ReadOnePointSong(const char* name, Song& song) {
    MidiFile* file = Midi_FileOpen(name, &song.header, MIDI_FILE_READ);
    if (!file) return false;
    for (unsigned i = 0; i < song.header.numTracks; ++i) {
        if (Midi_FileSkipToNextChunk(file, "MTrk") != 0) break;
        ListNode* track = Midi_FileReadTrack(file);
        Midi_TrackAggregateDeltas(track);
        Midi_TrackConvertToOnePointRepre(track);
        song.tracks.push_back(track);
    }
    Midi_FileClose(file);
    song.header.numTracks = static_cast<std::uint16_t>(song.tracks.size());
    return true;
}

}  // namespace vell::tool
