/*
 * Loads, clears and saves the sequencer's one piece as a Standard MIDI File. ReadPieceFile stores
 * track lists and an open file handle in the piece, and DeleteTracks later frees the lists and
 * closes the handle. WritePieceFile never hands the loaded lists to the writer: each goes through
 * WrittenCopyOfTrack, and that copy is deleted after use.
 */
#include "sequencer/current_piece.h"

#include <filesystem>

#include "midi/track.h"
#include "platform/file_save.h"
#include "platform/kernel.h"

namespace vell::sequencer {

CurrentPiece& ThePiece() {
    static CurrentPiece piece;
    return piece;
}

void CurrentPiece::DeleteTracks() {
    for (ListNode*& track : tracks) {
        if (track) Midi_TrackDelete(track);
        track = nullptr;
    }
    tracks.clear();
    ++trackEdits;
    header.numTracks = 0;
    if (sourceFile) Midi_FileClose(sourceFile);
    sourceFile = nullptr;
}

void CurrentPiece::Reset() {
    DeleteTracks();
    // trackEdits is not put back with the rest, so a count a view noted before the reset does not
    // come round again.
    header = MidiHeader{NO_PIECE_FORMAT, 0, START_DIVISION};
    fileName.clear();
    untitled = false;
    modified = false;
}

bool ReadPieceFile(const std::string& path, CurrentPiece& piece) {
    MidiHeader header{};
    MidiFile* file = Midi_FileOpen(path.c_str(), &header, MIDI_FILE_READ);
    if (!file) return false;
    piece.header = header;
    piece.sourceFile = file;
    // This drops the pointers without freeing the lists, which is why the piece must come in
    // empty.
    piece.tracks.clear();
    // The count is unsigned, and only the tracks really there are kept: the first missing
    // one ends the reading with one warning.
    piece.tracks.reserve(header.numTracks);
    for (unsigned i = 0; i < header.numTracks; ++i) {
        if (Midi_FileSkipToNextChunk(file, "MTrk") != 0) break;
        ListNode* track = Midi_FileReadTrack(file);
        Midi_TrackAggregateDeltas(track);
        Midi_TrackConvertToOnePointRepre(track);
        piece.tracks.push_back(track);
    }
    // A header that claims 5 tracks over a file with 3 ends up with a count of 3.
    piece.CountTracks();
    return true;
}

ListNode* WrittenCopyOfTrack(ListNode* track) {
    ListNode* copy = Midi_TrackConvertToTwoPointRepre(track);
    ListNode* tail = nullptr;
    std::int32_t latest = 0;
    for (ListNode* node = copy; node;) {
        const auto* e = static_cast<const MidiEvent*>(LIST_Data(node));
        // Taken before the end-of-track test, so a dropped marker still counts: notes up to 480
        // and a marker at 960 put the new marker at 960.
        if (e->time > latest) latest = e->time;
        ListNode* next = node->next;
        if (e->status == MIDI_META && e->metaType == META_END_OF_TRACK) {
            if (node == copy) copy = next;
            LIST_Remove(node);
        } else {
            tail = node;
        }
        node = next;
    }
    ListNode* end = Midi_EventCreateList(Midi_EventCreateTextEvt(META_END_OF_TRACK, latest, ""), 0);
    // With nothing left there is no tail to append to, and the new marker is the whole track.
    if (!copy) return end;
    LIST_Nconc(tail, end);
    return copy;
}

bool WritePieceFile(const std::string& path, const MidiHeader& header,
                    const std::vector<ListNode*>& tracks, bool makeBackups) {
    MidiHeader written = header;
    written.numTracks = static_cast<std::uint16_t>(tracks.size());
    // An existing backup is kept; one that cannot be made does not stop the save.
    if (makeBackups && FileExists(path.c_str()))
        BackupFile(path.c_str(), ReplaceExtension(path, ".bak").c_str());
    MidiFile* file = Midi_FileOpen(path.c_str(), &written, MIDI_FILE_WRITE);
    if (!file) return false;
    bool ok = true;
    for (ListNode* track : tracks) {
        ListNode* copy = WrittenCopyOfTrack(track);
        ok = Midi_FileWriteTrack(file, copy) == 0 && ok;
        Midi_TrackDelete(copy);
        if (!ok) break;
    }
    // The close stands first in the condition so that it runs even after a failed track.
    return Midi_FileClose(file) == 0 && ok;
}

std::string ReplaceExtension(const std::string& path, const char* extension) {
    const std::string stem = ReplaceExistingExtension(path, extension);
    return stem.empty() ? path + extension : stem;
}

std::string ReplaceExistingExtension(const std::string& path, const char* extension) {
    // In "C:\songs.old\tune" the last dot is at 8 and the final component starts at 13, so the dot
    // belongs to the folder and the answer is empty.
    const std::size_t start = path.size() - std::filesystem::path(path).filename().native().size();
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < start) return {};
    return path.substr(0, dot) + extension;
}

}  // namespace vell::sequencer
