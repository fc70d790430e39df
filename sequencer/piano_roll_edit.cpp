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

}  // namespace

void PianoRoll::TrackChanged() {
    // What this view changed, it has already put in its index.
    if (!indexStale_) indexEdits_ = ThePiece().trackEdits;
    ownEdit_ = true;
    RefreshTrackViews();
    ownEdit_ = false;
}

void PianoRoll::ForgetUndoPosition() {
    UndoRecord& undo = TheUndoRecord();
    if (!undo.IsEmpty() && undo.trackIndex == trackIndex && undo.position) undo.Discard();
}

void PianoRoll::AddNote(std::int32_t start, int pitch, std::int32_t length) {
    if (!HasTrack()) return;
    ListNode* node = Midi_EventCreateList(
        Midi_EventCreateNote(start, static_cast<std::uint8_t>(channel),
                             static_cast<std::uint8_t>(std::clamp(pitch, 0, 127)),
                             static_cast<std::uint8_t>(velocity), std::max(1, length)),
        0);
    TrackIndex& index = Index();
    const std::size_t at = index.LowerBound(start);
    StartEdit();
    if (at < index.Size()) {
        LIST_Insert(node, index.At(at));
        if (at == 0) Track() = node;
    } else if (index.Size()) {
        LIST_Nconc(index.At(index.Size() - 1), node);
    } else {
        Track() = node;
    }
    FinishEdit();
    index.Inserted(at, node);
    TrackChanged();
}

bool PianoRoll::EraseNoteAt(std::int32_t time, int pitch) {
    if (!TrackHead()) return false;
    TrackIndex& index = Index();
    const std::size_t found = index.FirstSoundingAt(time, [&](std::size_t i) {
        const MidiEvent* e = TrackIndex::EventOf(index.At(i));
        return IsNoteOn(e) && e->data1 == pitch;
    });
    if (found == TrackIndex::npos) return false;
    RemoveEvent(index.At(found));
    index.Removed(found);
    TrackChanged();
    return true;
}

bool PianoRoll::ApplyVelocityAt(std::int32_t time, int newVelocity, bool erase) {
    if (!TrackHead()) return false;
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
    // From the back, so the positions before each removal still hold.
    for (auto i = hit.rbegin(); i != hit.rend(); ++i) {
        ListNode* node = index.At(*i);
        if (erase) {
            RemoveEvent(node);
            index.Removed(*i);
            changed = true;
        } else if (Event(node)->data2 != value) {
            StartEdit();
            Event(node)->data2 = value;
            FinishEdit();
            changed = true;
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
    SequencerFrame* owner = Frame();
    if (!owner || !canvas || !canvas->HasSelection()) return;
    const std::int32_t a = std::min(canvas->selectionStart, canvas->selectionEnd);
    const std::int32_t b = std::max(canvas->selectionStart, canvas->selectionEnd);
    // The library takes the list (an empty one stores a pattern of silence).
    owner->StorePattern(CopyOfTimes(a, b), b - a);
}

void PianoRoll::Duplicate() {
    if (!canvas || !canvas->HasSelection() || !TrackHead()) return;
    const std::int32_t a = std::min(canvas->selectionStart, canvas->selectionEnd);
    const std::int32_t b = std::max(canvas->selectionStart, canvas->selectionEnd);
    if (b <= a) return;
    ListNode* copy = CopyOfTimes(a, b);
    if (!copy) return;
    // Later events move on by the selection's length: a run cut out before one of them
    // would no longer go back where it was.
    ForgetUndoPosition();
    StartEdit();
    Track() = LIST_First(Midi_TrackInsert(b, copy, Track(), b - a));
    FinishEdit();
    indexStale_ = true;
    TrackChanged();
}

void PianoRoll::PasteAtSelection() {
    // Without a time selection the time is asked for.
    if (!canvas || !canvas->HasSelection()) {
        PasteAt();
        return;
    }
    PasteClipboardAt(std::min(canvas->selectionStart, canvas->selectionEnd));
}

}  // namespace vell::sequencer
