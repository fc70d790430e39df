// The whole-track commands of the track list. Commands that keep the number of tracks
// change them between the frame's edit brackets, so a playback can go on; commands that
// add or remove tracks stop the playback first (AppendTrack and RemoveTrack do).
#include <cstdio>
#include <cstring>
#include <string>

#include "midi/track.h"
#include "platform/user.h"
#include "sequencer/command_ids.h"
#include "sequencer/current_piece.h"
#include "sequencer/sequencer_frame.h"
#include "sequencer/track_dialogs.h"
#include "sequencer/track_list.h"
#include "sequencer/undo_record.h"
#include "winlib/window_object.h"

namespace vell::sequencer {

using namespace vell::winlib;
namespace {

// The head of a track's event list, by reference: assigning to it swaps the whole track, and the
// split functions take its address. The index is not checked here. The loops below accept a null
// head as a track without events.
ListNode*& Entry(int track) {
    return ThePiece().tracks[static_cast<std::size_t>(track)];
}

const MidiEvent* EventOf(const ListNode* node) {
    return static_cast<const MidiEvent*>(LIST_Data(node));
}

// Pitch 60 gives NOTE_NAMES[0] and octave 5. FilterByPitch and SplitByPitch go the other way with
// octave * 12 + note.
std::string NoteName(int pitch) {
    char text[16];
    std::snprintf(text, sizeof text, "%s %d", NOTE_NAMES[pitch % 12], pitch / 12);
    return text;
}

TrackInfo InfoOf(ListNode* track) {
    TrackInfo info;
    TrackNames(track, &info.name, &info.instrument);
    // A dash for what the track lacks (assigned by character: GCC 12 warns falsely about
    // the one-character literal at -O3).
    if (info.instrument.empty()) info.instrument.assign(1, '-');
    // The two bounds start crossed, so the first note sets at least one and leaves them in order.
    // 0 with 127 can remain only when there was no note at all, which is what noNotes tests.
    int highest = 0, lowest = 127;
    std::int32_t last = 0;
    for (ListNode* node = track; node; node = node->next) {
        const MidiEvent* e = EventOf(node);
        ++info.events;
        // The time of the last node serves as the length, which needs the list in time order: 1920
        // ticks at a division of 480 make 4 beats.
        last = e->time;
        // Masking off the channel lets 0x90 to 0x9F through; other events count towards the total
        // and the length only.
        if ((e->status & 0xF0) != 0x90) continue;
        if (e->data1 > highest) highest = e->data1;
        if (e->data1 < lowest) lowest = e->data1;
    }
    const int division = ThePiece().header.division;
    info.beats = division ? static_cast<double>(last) / division : 0;
    const bool noNotes = highest == 0 && lowest == 127;
    info.highest = noNotes ? std::string(1, '-') : NoteName(highest);
    info.lowest = noNotes ? std::string(1, '-') : NoteName(lowest);
    return info;
}

// The undo record may hold a position inside a list about to be freed or split.
void ForgetUndoOf(int track) {
    // Drops the record only when it belongs to this track and holds a position. A record of
    // another track, or one without a position, is left in place.
    UndoRecord& undo = TheUndoRecord();
    if (!undo.IsEmpty() && undo.trackIndex == track && undo.position) undo.Discard();
}

}  // namespace

// Works in two steps. The first switch runs the commands that need no track and returns false for
// those it does not know; the second runs the rest on the selected track. True means only that the
// command was recognised, even when no track is selected or a dialog is cancelled. A new command
// that works on a track must be added to both switches.
bool TrackListWindow::RunCommand(WORD command) {
    switch (command) {
        case CMD_UNDO:
            Undo();
            return true;
        case CMD_PASTE:
            Paste();
            return true;
        case CMD_NEW_TRACK:
            AppendTrack(nullptr);
            return true;
        case CMD_DELETE:
        case CMD_CUT:
        case CMD_COPY:
        case CMD_EVENT_LIST:
        case CMD_PIANO_ROLL:
        case CMD_RENAME:
        case CMD_TRACK_INFO:
        case CMD_CLONE:
        case CMD_MERGE:
        case CMD_FILTER_CHANNEL:
        case CMD_FILTER_EVENT:
        case CMD_FILTER_PITCH:
        case CMD_SPLIT_CHANNEL:
        case CMD_SPLIT_PITCH:
        case CMD_CHANGE_CHANNEL:
        case CMD_QUANTIZE:
        case CMD_TRANSPOSE:
            break;
        default:
            return false;
    }
    // These need a selected track and do nothing without one.
    const int track = SelectedTrack();
    if (track < 0 || track >= ThePiece().TrackCount()) return true;
    switch (command) {
        case CMD_DELETE:
            Delete(track);
            break;
        case CMD_CUT:
            Cut(track);
            break;
        case CMD_COPY:
            Copy(track);
            break;
        case CMD_EVENT_LIST:
        case CMD_PIANO_ROLL: {
            TrackView* view =
                command == CMD_EVENT_LIST ? OpenEventList(track) : OpenPianoRoll(track);
            if (view && view->handle && frame)
                SendMessage(frame->mdiClient, WM_MDIACTIVATE, view->handle, 0);
            break;
        }
        case CMD_RENAME:
            Rename(track);
            break;
        case CMD_TRACK_INFO:
            ShowTrackInfo(track);
            break;
        case CMD_CLONE:
            AppendTrack(Midi_TrackClone(Entry(track)));
            break;
        case CMD_MERGE:
            Merge(track);
            break;
        case CMD_FILTER_CHANNEL:
            FilterByChannel(track);
            break;
        case CMD_FILTER_EVENT:
            FilterByEvent(track);
            break;
        case CMD_FILTER_PITCH:
            FilterByPitch(track);
            break;
        case CMD_SPLIT_CHANNEL:
            SplitByChannel(track);
            break;
        case CMD_SPLIT_PITCH:
            SplitByPitch(track);
            break;
        case CMD_CHANGE_CHANNEL:
            ChangeChannel(track);
            break;
        case CMD_QUANTIZE:
            Quantize(track);
            break;
        case CMD_TRANSPOSE:
            Transpose(track);
            break;
        default:
            break;
    }
    return true;
}

// Only the pointer swap sits between the edit brackets, so the replacement must be complete before
// the call. The old list comes back to the caller, who then has to keep or free it.
ListNode* TrackListWindow::ReplaceTrack(int track, ListNode* replacement) {
    if (frame) frame->StartEdit();
    ListNode* old = Entry(track);
    Entry(track) = replacement;
    if (frame) frame->FinishEdit();
    return old;
}

// The replacement must be a separate list, because the old one goes whole into the undo record and
// is not freed here.
void TrackListWindow::ReplaceKeepingUndo(int track, ListNode* replacement) {
    ListNode* old = ReplaceTrack(track, replacement);
    TheUndoRecord().Record(old, nullptr, track);
    ThePiece().modified = true;
    RefreshTrack(track);
}

void TrackListWindow::Undo() {
    UndoRecord& undo = TheUndoRecord();
    if (undo.IsEmpty()) return;
    ListNode* replaced = nullptr;
    if (frame) frame->StartEdit();
    // The list that the undo displaces comes back in `replaced` and is freed only after
    // FinishEdit. A negative track means that there is nothing to redraw or mark as modified.
    const int track = undo.Undo(&replaced);
    if (frame) frame->FinishEdit();
    if (replaced) Midi_TrackDelete(replaced);
    if (track < 0) return;
    ThePiece().modified = true;
    RefreshTrack(track);
}

void TrackListWindow::Delete(int track) {
    char question[64];
    std::snprintf(question, sizeof question, "Delete Track %d? (Deleting a track cannot be undone)",
                  track);
    if (ShowMessage(this, question, SEQUENCER_TITLE, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    ListNode* list = RemoveTrack(track);
    if (list) Midi_TrackDelete(list);
}

void TrackListWindow::Rename(int track) {
    ListNode* oldName = nullptr;
    for (ListNode* node = Entry(track); node && !oldName; node = node->next) {
        const MidiEvent* e = EventOf(node);
        if (e->status == MIDI_META && e->metaType == META_TRACK_NAME) oldName = node;
    }
    std::string current;
    if (oldName) {
        const MidiEvent* e = EventOf(oldName);
        const auto* text = reinterpret_cast<const char*>(e->data);
        // The event's text need not end in a null, so the low 16 bits of the length bound the
        // scan. An earlier null ends the name there.
        current.assign(text, strnlen(text, static_cast<std::size_t>(e->length & 0xFFFF)));
        if (current.size() > RENAME_LENGTH) current.resize(RENAME_LENGTH);
    }
    RenameDialog dialog(this, current);
    if (dialog.Execute() != ID_OK) return;
    ListNode* name =
        Midi_EventCreateList(Midi_EventCreateTextEvt(META_TRACK_NAME, 0, dialog.name.c_str()), 0);
    if (frame) frame->StartEdit();
    // The new name, at time 0, goes in front before the old one is taken out. If the old name was
    // the head, the entry still points to it after the removal, so the new head is found from
    // `name`.
    LIST_Nconc(name, Entry(track));
    if (oldName) LIST_Remove(oldName);
    Entry(track) = LIST_First(name);
    if (frame) frame->FinishEdit();
    ForgetUndoOf(track);
    ThePiece().modified = true;
    RefreshTrack(track);
}

void TrackListWindow::ShowTrackInfo(int track) {
    TrackInfoDialog dialog(this, InfoOf(Entry(track)));
    dialog.Execute();
}

void TrackListWindow::Merge(int track) {
    CurrentPiece& piece = ThePiece();
    if (piece.TrackCount() < 2) return;
    MergeDialog dialog(this, track, piece.TrackCount());
    const bool chosen = dialog.Execute() == ID_OK;
    piece.modified = true;
    if (!chosen) return;
    const int other = dialog.other;
    // Merging uses up two tracks and removes one, so it stops the playback instead of using the
    // edit brackets.
    if (frame) frame->StopPlaying();
    ListNode* a = Entry(other);
    ListNode* b = Entry(track);
    // The result may be one of the inputs itself, or run on from inside one.
    ListNode* merged = LIST_First(Midi_TrackMerge(a, b));
    ForgetUndoOf(other);
    Entry(other) = merged;
    // Cleared before RemoveTrack so that the table no longer holds `b`, which is dealt with below.
    // Entry(other) has to be set before the removal too, while `other` is still the right index.
    Entry(track) = nullptr;
    RemoveTrack(track);
    if (a && a != merged) Midi_TrackDelete(a);
    if (b && b != merged) Midi_TrackDelete(b);
    piece.modified = true;
    // `other` is an index from before the removal: with track 1 removed, track 3 is now track 2.
    RefreshTrack(other > track ? other - 1 : other);
}

void TrackListWindow::FilterByChannel(int track) {
    FilterChannelDialog dialog(this);
    if (dialog.Execute() != ID_OK) return;
    ReplaceKeepingUndo(
        track, Midi_TrackFilterByChannel(Entry(track), static_cast<std::uint8_t>(dialog.channel)));
}

void TrackListWindow::FilterByEvent(int track) {
    FilterEventDialog dialog(this);
    if (dialog.Execute() != ID_OK) return;
    ReplaceKeepingUndo(track, Midi_TrackFilterByEvent(Entry(track), dialog.mask));
}

void TrackListWindow::FilterByPitch(int track) {
    FilterPitchDialog dialog(this);
    if (dialog.Execute() != ID_OK) return;
    // Octave 10 with note 7 is 127, the highest pitch; note 8 would be 128 and is dropped without
    // a message, as is a negative octave or note.
    const int pitch = dialog.octave * 12 + dialog.note;
    if (dialog.octave < 0 || dialog.note < 0 || pitch >= 128) return;
    ReplaceKeepingUndo(
        track,
        Midi_TrackFilterByPitch(Entry(track), static_cast<std::uint8_t>(pitch), dialog.direction));
}

bool TrackListWindow::ConfirmSplit() {
    return ShowMessage(this, "Splitting a track cannot be undone. Continue?", "Warning",
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TrackListWindow::SplitByChannel(int track) {
    SplitChannelDialog dialog(this);
    if (dialog.Execute() != ID_OK || !ConfirmSplit()) return;
    if (frame) frame->StopPlaying();
    // Must come before the split, which takes apart the list that the record may point into.
    ForgetUndoOf(track);
    ListNode* split =
        Midi_TrackSplitByChannel(&Entry(track), static_cast<std::uint8_t>(dialog.channel));
    ThePiece().modified = true;
    // The split changes the entry through its address and returns the other part, which becomes a
    // new track.
    AppendTrack(split);
    RefreshTrack(track);
}

void TrackListWindow::SplitByPitch(int track) {
    SplitPitchDialog dialog(this);
    if (dialog.Execute() != ID_OK || !ConfirmSplit()) return;
    const int pitch = dialog.octave * 12 + dialog.note;
    if (dialog.octave < 0 || dialog.note < 0 || pitch >= 128) return;
    if (frame) frame->StopPlaying();
    ForgetUndoOf(track);
    ListNode* split = Midi_TrackSplitByPitch(&Entry(track), static_cast<std::uint8_t>(pitch));
    ThePiece().modified = true;
    AppendTrack(split);
    RefreshTrack(track);
}

void TrackListWindow::ChangeChannel(int track) {
    ChangeChannelDialog dialog(this);
    if (dialog.Execute() != ID_OK) return;
    ReplaceKeepingUndo(track,
                       Midi_TrackChangeChannel(Entry(track), static_cast<std::uint8_t>(dialog.from),
                                               static_cast<std::uint8_t>(dialog.to)));
}

void TrackListWindow::Quantize(int track) {
    QuantizeTrackDialog dialog(this);
    if (dialog.Execute() != ID_OK) return;
    ReplaceKeepingUndo(track, Midi_TrackQuantize(Entry(track), &ThePiece().header,
                                                 dialog.quantizePosition, dialog.positionGrid,
                                                 dialog.quantizeDuration, dialog.durationGrid));
}

void TrackListWindow::Transpose(int track) {
    TransposeDialog dialog(this);
    if (dialog.Execute() != ID_OK) return;
    // Transposing changes the events in place, so the whole call sits between the brackets. Unlike
    // the filters, it leaves no earlier list over to hand to the undo record.
    if (frame) frame->StartEdit();
    Midi_TrackTranspose(Entry(track), dialog.semitones);
    if (frame) frame->FinishEdit();
    ThePiece().modified = true;
    RefreshTrack(track);
}

}  // namespace vell::sequencer

namespace vell::sequencer {

void TrackListWindow::Copy(int track) {
    if (frame) frame->CopyFragment(Entry(track));
}

void TrackListWindow::Cut(int track) {
    // The track is on the clipboard, so it goes without asking.
    if (!frame || !frame->CopyFragment(Entry(track))) return;
    ListNode* list = RemoveTrack(track);
    if (list) Midi_TrackDelete(list);
}

void TrackListWindow::Paste() {
    if (!frame) return;
    // A null fragment must be caught here, because AppendTrack with a null list is how
    // CMD_NEW_TRACK adds a track.
    if (ListNode* fragment = frame->PasteFragment()) AppendTrack(fragment);
}

}  // namespace vell::sequencer
