// The one piece the sequencer holds: its header, its tracks (one-point lists), where it
// came from and whether it changed; and reading and writing it as a Standard MIDI File.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "midi/event.h"
#include "midi/file.h"
#include "midi/list.h"

namespace vell::sequencer {

constexpr std::uint16_t NO_PIECE_FORMAT = 255;
constexpr std::uint16_t START_DIVISION = 240;
constexpr std::uint16_t NEW_PIECE_DIVISION = 480;

struct CurrentPiece {
    // format, trackCount and division as the library's header record; format 255 is "no
    // piece". numTracks always equals tracks.size().
    MidiHeader header{NO_PIECE_FORMAT, 0, START_DIVISION};
    std::vector<ListNode*> tracks;   // an entry may be null (an empty track)
    std::string fileName;            // empty for an untitled piece
    MidiFile* sourceFile = nullptr;  // the file read from, open while the piece is loaded
    bool untitled = false;
    bool modified = false;
    // Counts the frame's edit brackets, so a view holding node pointers of a track sees
    // that the lists may have changed under it.
    std::uint64_t trackEdits = 0;

    bool Loaded() const { return header.format != NO_PIECE_FORMAT; }
    int TrackCount() const { return static_cast<int>(tracks.size()); }
    ListNode** TrackArray() { return tracks.data(); }
    // Keeps the header's count in step after tracks were added or removed.
    void CountTracks() { header.numTracks = static_cast<std::uint16_t>(tracks.size()); }
    // Frees every track and closes the source file; the header keeps its values.
    void DeleteTracks();
    // Back to the values at start-up.
    void Reset();
};

// The process's piece.
CurrentPiece& ThePiece();

// The most tracks a piece can hold (the header's count is 16 bits).
constexpr std::size_t MAX_TRACKS = 0xFFFF;

// Reads `path` into `piece` (which holds nothing), keeping the file open as its source:
// every track present, up to the header's count, made absolute and one-point. False,
// with the library's report shown and `piece` left empty, when the file is refused.
bool ReadPieceFile(const std::string& path, CurrentPiece& piece);

// Writes the tracks through the library's writer, which replaces `path` only once the
// whole file is written. Each written track ends with exactly one end-of-track event at
// its latest event's time; the tracks themselves are unchanged. With `makeBackups`, an
// old file at `path` becomes its ".bak" unless one exists. False when anything failed,
// with `path` as it was.
bool WritePieceFile(const std::string& path, const MidiHeader& header,
                    const std::vector<ListNode*>& tracks, bool makeBackups);

// The two-point copy of a track as it is written: end-of-track events dropped, one put
// at the end. The caller deletes it.
ListNode* WrittenCopyOfTrack(ListNode* track);

// Path rules, on the final component only.
// The final component's part from its last "." replaced by `extension`; appended when
// the final component has no ".".
std::string ReplaceExtension(const std::string& path, const char* extension);
// As above, but "" when the final component has no "." (the pattern library's rule).
std::string ReplaceExistingExtension(const std::string& path, const char* extension);

}  // namespace vell::sequencer
