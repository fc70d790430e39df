// vellumtide copy IN.mid OUT.mid: what the sequencer's Open then Save does to a file.
#include <cstdio>

#include "tools/vellumtide/commands.h"
#include "tools/vellumtide/song.h"

namespace vell::tool {

namespace {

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
    if (!ReadOnePointSong(args[0].c_str(), song)) {
        std::fprintf(stderr, "vellumtide copy: cannot read %s\n", args[0].c_str());
        return 1;
    }
    if (!WriteTwoPoint(args[1].c_str(), song)) {
        std::fprintf(stderr, "vellumtide copy: cannot write %s\n", args[1].c_str());
        return 1;
    }
    if (song.damaged) {
        ReportDamagedInput("copy", args[0].c_str(), song.header.numTracks, song.announcedTracks,
                           song.events);
        return EXIT_DAMAGED_INPUT;
    }
    return 0;
}

}  // namespace vell::tool
