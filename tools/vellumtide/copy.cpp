// vellumtide copy IN.mid OUT.mid: what the sequencer's Open then Save does to a file.
#include <cstdio>
#include <vector>

#include "midi/file.h"
#include "midi/track.h"
#include "tools/vellumtide/commands.h"

namespace {

struct Song {
    MidiHeader header{};
    std::vector<ListNode*> tracks;
    ~Song() {
        for (ListNode* t : tracks) Midi_TrackDelete(t);
    }
};

// Reads every track chunk the header announces and holds it as the sequencer does.
bool ReadOnePoint(const char* name, Song& song) {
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
    // The header written must count the tracks that are there.
    song.header.numTracks = static_cast<std::uint16_t>(song.tracks.size());
    return true;
}

bool WriteTwoPoint(const char* name, Song& song) {
    MidiFile* file = Midi_FileOpen(name, &song.header, MIDI_FILE_WRITE);
    if (!file) return false;
    for (ListNode* track : song.tracks) {
        ListNode* twoPoint = Midi_TrackConvertToTwoPointRepre(track);
        Midi_FileWriteTrack(file, twoPoint);
        Midi_TrackDelete(twoPoint);
    }
    // The file takes its name only when everything reached it.
    return Midi_FileClose(file) == 0;
}

}  // namespace

int CommandCopy(const Args& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: vellumtide copy IN.mid OUT.mid\n");
        return 2;
    }
    Song song;
    if (!ReadOnePoint(args[0].c_str(), song)) {
        std::fprintf(stderr, "vellumtide copy: cannot read %s\n", args[0].c_str());
        return 1;
    }
    if (!WriteTwoPoint(args[1].c_str(), song)) {
        std::fprintf(stderr, "vellumtide copy: cannot write %s\n", args[1].c_str());
        return 1;
    }
    return 0;
}
