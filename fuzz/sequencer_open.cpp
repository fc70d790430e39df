// A MIDI file the sequencer opens may come from anywhere: it must open or be refused, and
// what opens lists its tracks and saves to a file that opens again with as many tracks,
// each written track ending with exactly one end of track at its latest time.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/quiet_message_boxes.h"
#include "midi/track.h"
#include "sequencer/current_piece.h"
#include "sequencer/track_list.h"

namespace {

using namespace vell::sequencer;

std::string Scratch(const char* name) {
    static const std::string dir = [] {
        char pattern[] = "/tmp/fuzz-sequencer-open-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return dir + "/" + name;
}

void CheckWrittenCopy(ListNode* track) {
    ListNode* copy = WrittenCopyOfTrack(track);
    ListNode* last = LIST_Last(copy);
    for (ListNode* n = copy; n; n = n->next) {
        const auto* e = LIST_Payload<MidiEvent>(n);
        const bool end = e->status == MIDI_META && e->metaType == META_END_OF_TRACK;
        if (end != (n == last)) std::abort();
        if (n == last)
            for (ListNode* m = copy; m != n; m = m->next)
                if (LIST_Payload<MidiEvent>(m)->time > e->time) std::abort();
    }
    Midi_TrackDelete(copy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietMessageBoxes();
    const std::string input = Scratch("input.mid");
    std::FILE* file = std::fopen(input.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    CurrentPiece piece;
    if (!ReadPieceFile(input, piece)) return 0;
    if (piece.header.numTracks != piece.tracks.size()) std::abort();
    for (int i = 0; i < piece.TrackCount(); ++i) {
        const std::string line = TrackLine(i, piece.tracks[static_cast<std::size_t>(i)]);
        if (line.rfind("Track " + std::to_string(i) + ":   ", 0) != 0) std::abort();
        CheckWrittenCopy(piece.tracks[static_cast<std::size_t>(i)]);
    }
    const std::string output = Scratch("output.mid");
    if (WritePieceFile(output, piece.header, piece.tracks, false)) {
        CurrentPiece again;
        if (!ReadPieceFile(output, again)) std::abort();
        if (again.TrackCount() != piece.TrackCount()) std::abort();
        again.DeleteTracks();
    }
    piece.DeleteTracks();
    return 0;
}
