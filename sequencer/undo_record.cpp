/*
 * Keeps one earlier state of one track, either a whole list or a cut-out run, and gives it back on
 * request. Record takes ownership of the list, Undo passes it to the piece, and Discard deletes
 * it.
 */
#include "sequencer/undo_record.h"

#include "midi/track.h"
#include "sequencer/current_piece.h"

namespace vell::sequencer {

UndoRecord& TheUndoRecord() {
    static UndoRecord record;
    return record;
}

void UndoRecord::Changed() {
    if (onChange) onChange(IsEmpty());
}

void UndoRecord::Record(ListNode* list, ListNode* at, int track, bool afterPosition) {
    if (saved) Midi_TrackDelete(saved);
    saved = list;
    position = at;
    // Without a node to stand beside, the record means a whole track.
    after = at && afterPosition;
    trackIndex = static_cast<std::int16_t>(track);
    ThePiece().modified = true;
    Changed();
}

int UndoRecord::Undo(ListNode** replaced) {
    *replaced = nullptr;
    if (!saved) return -1;
    CurrentPiece& piece = ThePiece();
    const int track = trackIndex;
    if (track < 0 || track >= piece.TrackCount()) {
        Discard();
        return -1;
    }
    ListNode*& entry = piece.tracks[static_cast<std::size_t>(track)];
    if (position && after) {
        // The track's head stays where it is.
        if (position->next)
            LIST_Insert(saved, position->next);
        else
            LIST_Nconc(position, saved);
    } else if (position) {
        // Inserting before the old head makes a new head.
        entry = LIST_First(LIST_Insert(saved, position));
    } else {
        *replaced = entry;
        entry = LIST_First(saved);
    }
    // The piece owns these nodes now; a pointer kept here would let the next Record delete them.
    saved = nullptr;
    position = nullptr;
    after = false;
    Changed();
    return track;
}

void UndoRecord::Discard() {
    if (saved) Midi_TrackDelete(saved);
    saved = nullptr;
    position = nullptr;
    after = false;
    Changed();
}

}  // namespace vell::sequencer
