// The one level of undo the track operations and the track views keep.
#pragma once

#include <cstdint>
#include <functional>

#include "midi/list.h"

namespace vell::sequencer {

class UndoRecord {
public:
    // Keeps `saved` (owned from here) for track `track`: a whole earlier version of the
    // track when `position` is null, else a run cut out just before `position` (just
    // after it when `after`: a run cut from the end of the track). The record kept before
    // is deleted, and the piece becomes modified.
    void Record(ListNode* saved, ListNode* position, int track, bool after = false);
    // Puts the saved version back and empties the record; answers the track it names, or
    // -1 when there was nothing to undo. A whole track it replaced goes to `replaced`, for
    // the caller to delete once no playback reads it.
    int Undo(ListNode** replaced);
    void Discard();
    bool IsEmpty() const { return saved == nullptr; }

    // Told whenever the record fills or empties (the frame greys Undo with it).
    std::function<void(bool empty)> onChange;

    std::int16_t trackIndex = 0;
    ListNode* saved = nullptr;
    ListNode* position = nullptr;
    bool after = false;

private:
    void Changed();
};

// The process's undo record.
UndoRecord& TheUndoRecord();

}  // namespace vell::sequencer
