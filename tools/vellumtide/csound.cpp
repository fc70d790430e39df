// vellumtide csound IN.mid OUT.sco: the sequencer's Generate CSound on a file.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "midi/csound_score.h"
#include "tools/vellumtide/commands.h"
#include "tools/vellumtide/song.h"

namespace vell::tool {

// Reads a MIDI file into a Song in one-point form, where a note-on carries its duration, and
// passes the header and tracks to WriteCsoundScore.
int CommandCsound(const Args& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: vellumtide csound IN.mid OUT.sco\n");
        return 2;
    }
    Song song;
    if (!ReadOnePointSong(args[0].c_str(), song)) {
        std::fprintf(stderr, "vellumtide csound: cannot read %s\n", args[0].c_str());
        return 1;
    }
    if (vell::midi::WriteCsoundScore(args[1].c_str(), song.header, song.tracks.data(),
                                     static_cast<int>(song.tracks.size())) != 0) {
        // The reason comes from errno, so no other library call should be put between the failed
        // write and this message.
        std::fprintf(stderr, "vellumtide csound: Unable to open file '%s' for writing (%s)\n",
                     args[1].c_str(), std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace vell::tool
