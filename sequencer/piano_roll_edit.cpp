// The piano roll's own changes to its track: notes drawn and erased, velocities set in the
// strip, a time selection duplicated, the clipboard pasted at the selection. Each change
// runs between the frame's edit brackets, so a playing track can be edited.
#include <algorithm>
#include <cmath>
#include <vector>

#include "midi/track.h"
#include "sequencer/current_piece.h"
#include "sequencer/piano_roll.h"
#include "sequencer/sequencer_frame.h"
#include "sequencer/track_list.h"
#include "sequencer/undo_record.h"

namespace vell::sequencer {

namespace {

MidiEvent* Event(ListNode* node) {
    return static_cast<MidiEvent*>(LIST_Data(node));
}

bool IsNoteOn(const MidiEvent* e) {
    return (e->status & 0xF0) == 0x90;
}

// Brackets a change to the tracks while a playback may read them.
class EditBracket {
public:
    explicit EditBracket(SequencerFrame* frame) : frame_(frame) {
        if (frame_) frame_->StartEdit();
    }
    ~EditBracket() {
        if (frame_) frame_->FinishEdit();
    }
    EditBracket(const EditBracket&) = delete;
    EditBracket& operator=(const EditBracket&) = delete;

private:
    SequencerFrame* frame_;
};

}  // namespace

void PianoRoll::TrackChanged() {
    CurrentPiece& piece = ThePiece();
    piece.modified = true;
    selFirst = selLast = nullptr;
    // What this view changed, it has already put in its index.
    if (!indexStale_) indexEdits_ = piece.trackEdits;
    ownEdit_ = true;
    if (trackList)
        trackList->RefreshTrack(trackIndex);
    else
        Refresh();
    ownEdit_ = false;
    // The track list's rebuild set the frame's conditions by its own line.
    SelectionChanged();
}

void PianoRoll::ForgetUndoPosition(const ListNode* node) {
    UndoRecord& undo = TheUndoRecord();
    if (!undo.IsEmpty() && undo.trackIndex == trackIndex && undo.position &&
        (!node || undo.position == node))
        undo.Discard();
}

void PianoRoll::AddNote(std::int32_t start, int pitch, std::int32_t length) {
    if (!Track() && (trackIndex < 0 || trackIndex >= ThePiece().TrackCount())) return;
    ListNode* node = Midi_EventCreateList(
        Midi_EventCreateNote(start, static_cast<std::uint8_t>(channel),
                             static_cast<std::uint8_t>(std::clamp(pitch, 0, 127)),
                             static_cast<std::uint8_t>(velocity), std::max(1, length)),
        0);
    TrackIndex& index = Index();
    const std::size_t at = index.LowerBound(start);
    {
        EditBracket bracket(Frame());
        if (at < index.Size()) {
            LIST_Insert(node, index.At(at));
            if (at == 0) Entry() = node;
        } else if (index.Size()) {
            LIST_Nconc(index.At(index.Size() - 1), node);
        } else {
            Entry() = node;
        }
    }
    index.Inserted(at, node);
    TrackChanged();
}

bool PianoRoll::EraseNoteAt(std::int32_t time, int pitch) {
    if (!Track()) return false;
    TrackIndex& index = Index();
    const std::size_t found = index.FirstSoundingAt(time, [&](std::size_t i) {
        const MidiEvent* e = TrackIndex::EventOf(index.At(i));
        return IsNoteOn(e) && e->data1 == pitch;
    });
    if (found == TrackIndex::npos) return false;
    ListNode* node = index.At(found);
    ForgetUndoPosition(node);
    {
        EditBracket bracket(Frame());
        if (Entry() == node) Entry() = node->next;
        LIST_Remove(node);
    }
    index.Removed(found);
    TrackChanged();
    return true;
}

bool PianoRoll::ApplyVelocityAt(std::int32_t time, int newVelocity, bool erase) {
    if (!Track()) return false;
    TrackIndex& index = Index();
    const double reach = Division() / 24.0;
    std::vector<std::size_t> hit;
    const auto from = static_cast<std::int64_t>(std::floor(time - reach));
    for (std::size_t i = index.LowerBound(from); i < index.Size(); ++i) {
        const MidiEvent* e = TrackIndex::EventOf(index.At(i));
        if (e->time >= time + reach) break;
        if (IsNoteOn(e) && std::abs(e->time - static_cast<double>(time)) < reach) hit.push_back(i);
    }
    const auto value = static_cast<std::uint8_t>(std::clamp(newVelocity, 0, 127));
    bool changed = false;
    {
        EditBracket bracket(Frame());
        // From the back, so the positions before each removal still hold.
        for (auto i = hit.rbegin(); i != hit.rend(); ++i) {
            ListNode* node = index.At(*i);
            if (erase) {
                ForgetUndoPosition(node);
                if (Entry() == node) Entry() = node->next;
                LIST_Remove(node);
                index.Removed(*i);
                changed = true;
            } else if (Event(node)->data2 != value) {
                Event(node)->data2 = value;
                changed = true;
            }
        }
    }
    if (changed) TrackChanged();
    return changed;
}

ListNode* PianoRoll::CopyOfTimes(std::int32_t start, std::int32_t end) {
    const TrackIndex& index = Index();
    ListNode* copy = nullptr;
    ListNode* tail = nullptr;
    for (std::size_t i = index.LowerBound(start); i < index.Size() && index.TimeAt(i) < end; ++i) {
        ListNode* node = Midi_EventCreateList(Event(index.At(i)), 1);
        Event(node)->time -= start;
        tail = tail ? LIST_Nconc(tail, node) : node;
        if (!copy) copy = node;
    }
    return copy;
}

void PianoRoll::StorePattern() {
    SequencerFrame* frame = Frame();
    if (!frame || !canvas || !canvas->HasSelection()) return;
    const std::int32_t a = std::min(canvas->selectionStart, canvas->selectionEnd);
    const std::int32_t b = std::max(canvas->selectionStart, canvas->selectionEnd);
    // The library takes the list (an empty one stores a pattern of silence).
    frame->StorePattern(CopyOfTimes(a, b), b - a);
}

void PianoRoll::Duplicate() {
    if (!canvas || !canvas->HasSelection() || !Track()) return;
    const std::int32_t a = std::min(canvas->selectionStart, canvas->selectionEnd);
    const std::int32_t b = std::max(canvas->selectionStart, canvas->selectionEnd);
    if (b <= a) return;
    ListNode* copy = CopyOfTimes(a, b);
    if (!copy) return;
    // Later events move on by the selection's length: a run cut out before one of them
    // would no longer go back where it was.
    ForgetUndoPosition(nullptr);
    {
        EditBracket bracket(Frame());
        Entry() = LIST_First(Midi_TrackInsert(b, copy, Entry(), b - a));
    }
    indexStale_ = true;
    TrackChanged();
}

void PianoRoll::PasteAtSelection() {
    if (!canvas || !canvas->HasSelection()) return;
    SequencerFrame* frame = Frame();
    if (!frame || trackIndex < 0 || trackIndex >= ThePiece().TrackCount()) return;
    ListNode* fragment = frame->PasteFragment();
    if (!fragment) return;
    const std::int32_t at = std::min(canvas->selectionStart, canvas->selectionEnd);
    for (ListNode* node = fragment; node; node = node->next) Event(node)->time += at;
    ListNode* old = Entry();
    ListNode* merged = nullptr;
    {
        EditBracket bracket(frame);
        merged = LIST_First(Midi_TrackMerge(old, fragment));
        Entry() = merged;
    }
    // The merge may answer either list itself: that one is the track now.
    if (merged != fragment) Midi_TrackDelete(fragment);
    if (merged != old && old) {
        ForgetUndoPosition(nullptr);
        TheUndoRecord().Record(old, nullptr, trackIndex);
    }
    indexStale_ = true;
    TrackChanged();
}

}  // namespace vell::sequencer
