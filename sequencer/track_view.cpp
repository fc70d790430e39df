/*
 * Carries out the editing commands on one track of the current piece, which is a linked list of
 * event nodes reached through the track index. A command goes through RunViewCommand, has the
 * selected run selFirst to selLast read again, asks its dialog, and changes the links between
 * StartEdit and FinishEdit. TakeSelection and PutBack work as a pair around changes to a run and
 * share cutBefore and cutAfter. RefreshTrackViews comes last, because views may still hold nodes
 * that the edit freed. Before nodes go away, the undo record must be replaced or dropped if it
 * points at them.
 */
#include "sequencer/track_view.h"

#include <algorithm>
#include <vector>

#include "midi/track.h"
#include "platform/user.h"
#include "sequencer/command_ids.h"
#include "sequencer/current_piece.h"
#include "sequencer/event_dialogs.h"
#include "sequencer/sequencer_frame.h"
#include "sequencer/track_dialogs.h"
#include "sequencer/track_list.h"
#include "sequencer/undo_record.h"

namespace vell::sequencer {

using namespace vell::winlib;

const char TEMPO_TRACK_ONLY[] = "Tempo Events can only be inserted in track 0";

namespace {

// Indexed by the value of TrackViewKind; an entry is null until SetTrackViewMaker fills it.
TrackViewMaker makers[2] = {nullptr, nullptr};

MidiEvent* EventOf(ListNode* node) {
    return LIST_Payload<MidiEvent>(node);
}

// Copies of the events first..last, as a list of their own.
ListNode* CopyRun(ListNode* first, ListNode* last) {
    ListNode* head = nullptr;
    ListNode* tail = nullptr;
    for (ListNode* node = first; node; node = node->next) {
        ListNode* copy = Midi_EventCreateList(EventOf(node), 1);
        tail = LIST_Nconc(tail, copy);
        // The head is kept from the first copy because `tail` is overwritten at each step.
        if (!head) head = copy;
        // The test follows the copy, so the last node is included. A null `last` runs to the end
        // of the list.
        if (node == last) break;
    }
    return head;
}

// Taking the nodes down first lets a caller relink or free them without losing its way.
// KeepTimeOrder passes a null `last` to get the whole track.
std::vector<ListNode*> RunNodes(ListNode* first, ListNode* last) {
    std::vector<ListNode*> nodes;
    for (ListNode* node = first; node; node = node->next) {
        nodes.push_back(node);
        if (node == last) break;
    }
    return nodes;
}

// Whether `list` is (part of) the list whose head is `head`: a merge may answer one of
// its inputs itself.
bool SameList(ListNode* list, ListNode* head) {
    // A null list answers false even when the head is null too, so an empty track is never taken
    // for the result of a merge.
    return list && LIST_First(list) == head;
}

// An undo record that puts a run back before a node of `track` must go before nodes of
// the track are freed or moved elsewhere.
void ForgetUndoPositionIn(int track) {
    UndoRecord& undo = TheUndoRecord();
    // A record without a position holds a whole track of its own and points at no node of this
    // one, so it may stay.
    if (!undo.IsEmpty() && undo.position && undo.trackIndex == track) undo.Discard();
}

}  // namespace

// `frame` is null when the owner is not a SequencerFrame, hence the checks before its use. The
// first note offered has a duration of one division, for example 480 ticks with a division of 480.
TrackView::TrackView(MdiFrame* owner, const std::string& caption, int track, TrackListWindow* list)
    : Window(owner, caption.c_str(), MAKEINTRESOURCE(MENU_PIANO_ROLL)),
      trackIndex(static_cast<std::int16_t>(track)),
      trackList(list),
      frame(dynamic_cast<SequencerFrame*>(owner)),
      lastDuration(ThePiece().header.division) {
    windowMenuPosition = VIEW_WINDOW_MENU_POSITION;
}

// The track list clears this pointer when it goes first, so whichever of the two dies first leaves
// the other nothing stale.
TrackView::~TrackView() {
    if (trackList) trackList->ForgetView(this);
}

MessageResult TrackView::HandleMessage(const MessageRecord& msg) {
    // Menu and key commands name no control.
    if (msg.message == WM_COMMAND && LOWORD(msg.lParam) == 0 && RunViewCommand(LOWORD(msg.wParam)))
        return 0;
    return Window::HandleMessage(msg);
}

// ---- the track and its selection ---------------------------------------------------

ListNode*& TrackView::Track() const {
    // This is a reference to the slot in the piece, so assigning to it changes the track's head.
    // The index is not checked: call HasTrack first. The reference must not be kept across
    // AppendTrack or RemoveTrack, which resize the vector.
    return ThePiece().tracks[static_cast<std::size_t>(trackIndex)];
}

bool TrackView::HasTrack() const {
    return trackIndex >= 0 && trackIndex < ThePiece().TrackCount();
}

std::int32_t TrackView::SelectionTime() const {
    return selFirst ? EventOf(selFirst)->time : 0;
}

void TrackView::ClearSelection() {
    selFirst = selLast = nullptr;
}

// An empty track still leaves no selection, so callers test selFirst again afterwards.
void TrackView::SelectWholeTrackIfNone() {
    if (selFirst || !HasTrack() || !Track()) return;
    selFirst = Track();
    selLast = LIST_Last(selFirst);
}

// Changes to the links of a track are bracketed by this call and FinishEdit, so an early return
// between the two would leave the edit open.
void TrackView::StartEdit() {
    if (frame) frame->StartEdit();
}

void TrackView::FinishEdit() {
    if (frame) frame->FinishEdit();
}

// Call this after FinishEdit, when the links are whole again. Through the track list it reaches
// the other views of the same track as well; without one only this view is refreshed.
void TrackView::RefreshTrackViews() {
    ThePiece().modified = true;
    if (trackList)
        trackList->RefreshTrack(trackIndex);
    else
        Refresh();
    KeepCommandState();
}

void TrackView::KeepCommandState() {
    // The track list sets the frame's conditions by its own line as it rebuilds; the
    // active view's selection is what they stand for.
    if (frame && handle && frame->FindActiveChild() == this) OnActivate();
}

// Cuts the track into up to three lists. In A B C D with B C selected, cutBefore is A and cutAfter
// is D. Both are noted before the splits, which break the links they are read from. Until PutBack
// runs, the track is in pieces and Track() may point into the run taken out.
ListNode* TrackView::TakeSelection() {
    if (!selFirst || !selLast) return nullptr;
    cutBefore = selFirst->prev;
    cutAfter = selLast->next;
    LIST_Split(selFirst);
    if (cutAfter) LIST_Split(cutAfter);
    return selFirst;
}

void TrackView::PutBack(ListNode* list) {
    // Each of the three parts may be null. A null `list` closes the gap: taking A B out of A B C
    // leaves cutBefore null and makes C the head, and taking the whole track leaves it empty.
    LIST_Nconc(LIST_Nconc(cutBefore, list), cutAfter);
    // With a part before the run the head stays where it was.
    if (!cutBefore) Track() = list ? LIST_First(list) : cutAfter;
    cutBefore = cutAfter = nullptr;
}

// Must run inside an edit. With times 0, 10, 10, 20 a new event at 10 goes before the 20, after
// its equals. If `sameTime` is one of the tens, the event goes directly before that node instead;
// `sameTime` must belong to this track.
void TrackView::PlaceInTimeOrder(ListNode* node, ListNode* sameTime) {
    ListNode*& track = Track();
    const std::int32_t time = EventOf(node)->time;
    if (!track) {
        track = node;
        return;
    }
    if (sameTime && EventOf(sameTime)->time == time) {
        LIST_Insert(node, sameTime);
    } else {
        ListNode* last = nullptr;
        ListNode* later = track;
        // The track is not empty here, so when the loop runs off the end `last` holds its final
        // node.
        while (later && EventOf(later)->time <= time) {
            last = later;
            later = later->next;
        }
        if (later)
            LIST_Insert(node, later);
        else
            LIST_Nconc(last, node);
    }
    // A node with nothing before it is the new first event, and the piece must point at it.
    if (!node->prev) track = node;
}

// Takes the node over and frees it when the track is gone. An insertion frees no node of the
// track, so an undo position stays usable.
void TrackView::InsertInTimeOrder(ListNode* node) {
    if (!node || !HasTrack()) {
        if (node) LIST_DestroyList(node);
        return;
    }
    StartEdit();
    PlaceInTimeOrder(node, selFirst);
    FinishEdit();
    RefreshTrackViews();
}

// The caller refreshes the views, since this does not.
void TrackView::RemoveEvent(ListNode* node) {
    if (!node || !HasTrack()) return;
    if (TheUndoRecord().position == node) ForgetUndoPositionIn(trackIndex);
    // Removing a node from the middle of the run keeps the selection valid, as both ends still
    // stand and the links close around the gap.
    if (node == selFirst || node == selLast) ClearSelection();
    StartEdit();
    ListNode*& track = Track();
    // The head moves on before the node is freed, while its `next` can still be read.
    if (track == node) track = node->next;
    LIST_Remove(node);
    FinishEdit();
    ThePiece().modified = true;
}

// Takes `events` over in every case. Their times count from the start of the fragment and are
// shifted to the paste point: an event at 120 pasted at 480 lands at 600.
void TrackView::MergeAt(ListNode* events, std::int32_t time) {
    if (!events) return;
    if (!HasTrack()) {
        Midi_TrackDelete(events);
        return;
    }
    for (ListNode* node = events; node; node = node->next)
        EventOf(node)->time = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(time) + static_cast<std::uint32_t>(EventOf(node)->time));
    ListNode* old = Track();
    StartEdit();
    ListNode* merged = LIST_First(Midi_TrackMerge(old, events));
    Track() = merged;
    FinishEdit();
    // The merge may answer either input itself; every other list goes exactly once.
    if (!SameList(events, merged)) Midi_TrackDelete(events);
    // Nothing was added (an end of track alone is dropped): the track is as it was.
    if (SameList(old, merged)) return;
    // The merge answered another list, so the old one goes into the undo record as it is, without
    // a clone. An empty track has no list to put back, and the earlier record no longer fits.
    if (old)
        TheUndoRecord().Record(old, nullptr, trackIndex);
    else
        TheUndoRecord().Discard();
    ClearSelection();
    RefreshTrackViews();
}

void TrackView::PasteClipboardAt(std::int32_t time) {
    if (!frame || !HasTrack()) return;
    if (ListNode* fragment = frame->PasteFragment()) MergeAt(fragment, time);
}

// ---- the editing commands ----------------------------------------------------------

void TrackView::NotifyPlayStart(std::int32_t time) {
    playPosition = time;
    playing = true;
}

void TrackView::NotifyStopped() {
    playing = false;
}

void TrackView::NotifyExtents() {}
void TrackView::Fill() {}

// An edit may have freed the selected nodes, so the pointers are dropped rather than checked.
void TrackView::Refresh() {
    ClearSelection();
}

void TrackView::NotifyTime(std::int32_t) {}
void TrackView::ReservedOperation() {}
void TrackView::SelectAll() {}
void TrackView::InsertPitchChange() {}

void TrackView::DeleteSelection() {
    if (!selFirst || !HasTrack()) return;
    StartEdit();
    ListNode* run = TakeSelection();
    // PutBack clears both neighbours, so they are copied out first for the undo record.
    ListNode* before = cutBefore;
    ListNode* after = cutAfter;
    PutBack(nullptr);
    FinishEdit();
    // The run goes back where it was: before what now follows it, or after the track's
    // last event when it was the end.
    TheUndoRecord().Record(run, after ? after : before, trackIndex, !after);
    ClearSelection();
    RefreshTrackViews();
}

bool TrackView::CopySelectionToClipboard() {
    if (!selFirst || !frame) return false;
    // A copy of the run alone, so the track is never detached while a message may show.
    ListNode* copy = CopyRun(selFirst, selLast);
    const bool put = frame->CopyFragment(copy);
    // The copy is deleted whether or not the clipboard took it.
    Midi_TrackDelete(copy);
    return put;
}

void TrackView::CutSelection() {
    if (!selFirst || !HasTrack()) return;
    // A run the clipboard cannot take stays in the track.
    if (!CopySelectionToClipboard()) return;
    DeleteSelection();
}

void TrackView::CopySelection() {
    CopySelectionToClipboard();
}

// With a selection the fragment lands at the time of its first event; without one the user is
// asked for the time.
void TrackView::PasteAtSelection() {
    if (!selFirst) {
        PasteAt();
        return;
    }
    PasteClipboardAt(SelectionTime());
}

void TrackView::PasteAt() {
    if (!HasTrack()) return;
    EventValues values;
    values.time = SelectionTime();
    SelectTimeDialog dialog(this, values, ThePiece().header.division);
    if (dialog.Execute() != ID_OK) return;
    // The dialog runs its own message loop, so the track is checked once more inside this call.
    PasteClipboardAt(values.time);
}

// The dialog starts at the selection's time, or at 0 without one. On success `values` holds what
// the user entered, which lets callers remember it; false means a cancelled dialog or no track.
bool TrackView::InsertEdited(EventKind kind, EventValues& values) {
    if (!HasTrack()) return false;
    values.time = SelectionTime();
    if (RunEventDialog(this, kind, values, ThePiece().header.division) != ID_OK) return false;
    InsertInTimeOrder(Midi_EventCreateList(MakeEvent(kind, values), 0));
    return true;
}

void TrackView::InsertTextEvent() {
    EventValues values;
    values.metaType = META_TEXT;
    InsertEdited(EventKind::Text, values);
}

void TrackView::InsertTempoEvent() {
    EventValues values;
    values.tempo = 120;
    InsertEdited(EventKind::Tempo, values);
}

void TrackView::InsertNoteEvent() {
    EventValues values;
    values.pitch = lastPitch;
    values.channel = lastChannel;
    values.velocity = lastVelocity;
    values.duration = lastDuration;
    // The remembered values change only after the dialog was accepted, so a cancelled one does not
    // alter what the next note starts with.
    if (!InsertEdited(EventKind::Note, values)) return;
    lastPitch = values.pitch;
    lastVelocity = values.velocity;
    lastDuration = values.duration;
    lastChannel = values.channel;
}

void TrackView::InsertProgramChange() {
    EventValues values;
    values.channel = lastChannel;
    values.program = 0;
    InsertEdited(EventKind::ProgramChange, values);
}

void TrackView::InsertControllerChange() {
    EventValues values;
    values.channel = lastChannel;
    values.controller = lastController;
    values.value = lastValue;
    InsertEdited(EventKind::Controller, values);
}

void TrackView::InsertChannelAftertouch() {
    EventValues values;
    values.channel = lastChannel;
    values.velocity = lastVelocity;
    if (!InsertEdited(EventKind::ChannelAftertouch, values)) return;
    lastChannel = values.channel;
    // Notes and aftertouch share this value, so an accepted pressure is also the velocity offered
    // for the next note.
    lastVelocity = values.velocity;
}

void TrackView::InsertPolyAftertouch() {
    EventValues values;
    values.channel = lastChannel;
    values.pitch = lastPitch;
    values.velocity = lastVelocity;
    if (!InsertEdited(EventKind::PolyAftertouch, values)) return;
    lastChannel = values.channel;
    lastVelocity = values.velocity;
}

void TrackView::ModifyEvents() {
    if (!selFirst || !HasTrack()) return;
    const int division = ThePiece().header.division;
    // The nodes as they stand: an edited event may move past later ones.
    const std::vector<ListNode*> run = RunNodes(selFirst, selLast);
    // The nodes of the run are about to be replaced, so the selection must not go on pointing at
    // them.
    ClearSelection();
    bool recorded = false;
    for (ListNode* old : run) {
        const EventKind kind = EditedKind(EventOf(old));
        if (kind == EventKind::None) continue;
        EventValues values = ValuesOf(EventOf(old));
        // Cancelling skips this event only; the dialogs for the rest of the run still follow.
        if (RunEventDialog(this, kind, values, division) != ID_OK || !HasTrack()) continue;
        // One clone, taken just before the first change, covers the whole run, so a single undo
        // takes back all of it. If each dialog is cancelled, the earlier undo record survives.
        if (!recorded) {
            TheUndoRecord().Record(Midi_TrackClone(Track()), nullptr, trackIndex);
            recorded = true;
        }
        ListNode* made = Midi_EventCreateList(MakeEvent(kind, values), 0);
        // Compared now, because `old` is freed below.
        const bool moved = EventOf(made)->time != EventOf(old)->time;
        StartEdit();
        ListNode*& track = Track();
        // An event with a new time is taken out and placed afresh: in 0, 10, 20, 30 the 10 changed
        // to 30 ends up last. With its time unchanged it takes the exact place of the old one,
        // which keeps the order among events of equal time.
        if (moved) {
            if (track == old) track = old->next;
            LIST_Remove(old);
            PlaceInTimeOrder(made, nullptr);
        } else {
            LIST_Insert(made, old);
            if (!made->prev) track = made;
            LIST_Remove(old);
        }
        FinishEdit();
        // The next dialog's loop may paint the views: none may show the freed event.
        RefreshTrackViews();
    }
}

// ---- the commands ------------------------------------------------------------------

bool TrackView::RunViewCommand(WORD command) {
    return RunEditCommand(command) || RunTrackCommand(command);
}

// The first switch decides whether the command belongs here and reads the selection; the second
// carries it out. A new editing command needs a case in both. True means the command was
// recognised, even if nothing changed.
bool TrackView::RunEditCommand(WORD command) {
    switch (command) {
        case CMD_MODIFY_EVENT:
        case CMD_DELETE:
        case CMD_CUT:
        case CMD_COPY:
        case CMD_PASTE:
        case CMD_PASTE_AT:
        case CMD_TEXT_EVENT:
        case CMD_TEMPO_EVENT:
        case CMD_NOTE_EVENT:
        case CMD_CONTROLLER_EVENT:
        case CMD_CHANNEL_AFTERTOUCH_EVENT:
        case CMD_POLY_AFTERTOUCH_EVENT:
        case CMD_PROGRAM_EVENT:
            // A selection read from the display now: nodes held from before may be gone.
            ReadSelection();
            break;
        case CMD_SELECT_ALL:
            SelectAll();
            return true;
        case CMD_PITCH_EVENT:
            InsertPitchChange();
            return true;
        default:
            return false;
    }
    switch (command) {
        case CMD_MODIFY_EVENT:
            ModifyEvents();
            break;
        case CMD_DELETE:
            DeleteSelection();
            break;
        case CMD_CUT:
            CutSelection();
            break;
        case CMD_COPY:
            CopySelection();
            break;
        case CMD_PASTE:
            PasteAtSelection();
            break;
        case CMD_PASTE_AT:
            PasteAt();
            break;
        case CMD_TEXT_EVENT:
            InsertTextEvent();
            break;
        case CMD_TEMPO_EVENT:
            if (trackIndex == 0)
                InsertTempoEvent();
            else
                ShowMessage(this, TEMPO_TRACK_ONLY, "Error!", MB_OK | MB_ICONEXCLAMATION);
            break;
        case CMD_NOTE_EVENT:
            InsertNoteEvent();
            break;
        case CMD_CONTROLLER_EVENT:
            InsertControllerChange();
            break;
        case CMD_CHANNEL_AFTERTOUCH_EVENT:
            InsertChannelAftertouch();
            break;
        case CMD_POLY_AFTERTOUCH_EVENT:
            InsertPolyAftertouch();
            break;
        case CMD_PROGRAM_EVENT:
            InsertProgramChange();
            break;
        default:
            break;
    }
    return true;
}

bool TrackView::RunTrackCommand(WORD command) {
    switch (command) {
        case CMD_UNDO:
        case CMD_EVENT_LIST:
        case CMD_PIANO_ROLL:
        case CMD_RENAME:
        case CMD_TRACK_INFO:
            // These act on the track as a whole, so the view's selection is not read for them.
            RelayToTrackList(command);
            return true;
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
            ReadSelection();
            break;
        default:
            return false;
    }
    switch (command) {
        case CMD_CLONE:
            CloneSelection();
            return true;
        case CMD_MERGE:
            MergeSelection();
            return true;
        case CMD_FILTER_CHANNEL:
        case CMD_FILTER_EVENT:
        case CMD_FILTER_PITCH:
            FilterSelection(command);
            return true;
        case CMD_SPLIT_CHANNEL:
        case CMD_SPLIT_PITCH:
            SplitSelection(command);
            return true;
        case CMD_CHANGE_CHANNEL:
            ChangeChannelOfSelection();
            return true;
        case CMD_QUANTIZE:
            QuantizeSelection();
            return true;
        case CMD_TRANSPOSE:
            TransposeSelection();
            return true;
        default:
            return true;
    }
}

void TrackView::RelayToTrackList(WORD command) {
    if (!trackList || !trackList->handle) return;
    // The line is selected first so that the list stands on this track when the command arrives.
    // SendMessage returns after the command has run, so KeepCommandState then sees its outcome.
    // The zero lParam marks a menu command for the list's handler.
    trackList->SelectLine(trackIndex);
    SendMessage(trackList->handle, WM_COMMAND, command, 0);
    KeepCommandState();
}

void TrackView::CloneSelection() {
    if (!selFirst || !HasTrack() || !trackList) return;
    // AppendTrack takes the copy over and deletes it if the piece is full.
    trackList->AppendTrack(CopyRun(selFirst, selLast));
    RefreshTrackViews();
}

void TrackView::MergeSelection() {
    CurrentPiece& piece = ThePiece();
    if (!HasTrack() || !trackList || piece.TrackCount() < 2) return;
    MergeDialog dialog(this, trackIndex, piece.TrackCount());
    const bool chosen = dialog.Execute() == ID_OK;
    piece.modified = true;
    // The dialog's message loop may have refreshed the view or changed the piece, so selection and
    // track are tested again.
    if (!chosen || !selFirst || !HasTrack()) return;
    const int other = dialog.other;
    if (other < 0 || other >= piece.TrackCount() || other == trackIndex) return;
    // This track loses nodes and the other's list may be replaced and freed, so a position in
    // either must be forgotten before the edit.
    ForgetUndoPositionIn(trackIndex);
    ForgetUndoPositionIn(other);
    ListNode*& target = piece.tracks[static_cast<std::size_t>(other)];
    StartEdit();
    ListNode* selection = TakeSelection();
    // The gap is closed before the merge, which keeps this track whole whatever becomes of the
    // selection.
    PutBack(nullptr);
    ListNode* old = target;
    ListNode* merged = LIST_First(Midi_TrackMerge(old, selection));
    target = merged;
    FinishEdit();
    // The merge may have answered either input as its result; deleting that one would free the
    // live track.
    if (!SameList(old, merged) && old) Midi_TrackDelete(old);
    if (!SameList(selection, merged)) Midi_TrackDelete(selection);
    ClearSelection();
    trackList->RefreshTrack(other);
    RefreshTrackViews();
}

// `make` gets the detached run and must answer a separate list, or null for nothing left, without
// freeing the run, which is deleted right after. The undo record needs a clone because the parts
// around the run stay in use. Callers make sure there is a selection and refresh the views
// afterwards.
void TrackView::ReplaceSelection(const std::function<ListNode*(ListNode* selection)>& make) {
    TheUndoRecord().Record(Midi_TrackClone(Track()), nullptr, trackIndex);
    StartEdit();
    ListNode* selection = TakeSelection();
    ListNode* replacement = make(selection);
    Midi_TrackDelete(selection);
    PutBack(replacement);
    FinishEdit();
    ClearSelection();
}

void TrackView::FilterSelection(WORD command) {
    if (!selFirst || !HasTrack()) return;
    if (command == CMD_FILTER_CHANNEL) {
        FilterChannelDialog dialog(this);
        if (dialog.Execute() != ID_OK || !selFirst) return;
        const auto channel = static_cast<std::uint8_t>(dialog.channel);
        ReplaceSelection([channel](ListNode* s) { return Midi_TrackFilterByChannel(s, channel); });
    } else if (command == CMD_FILTER_EVENT) {
        FilterEventDialog dialog(this);
        if (dialog.Execute() != ID_OK || !selFirst) return;
        const std::uint32_t mask = dialog.mask;
        ReplaceSelection([mask](ListNode* s) { return Midi_TrackFilterByEvent(s, mask); });
    } else {
        FilterPitchDialog dialog(this);
        if (dialog.Execute() != ID_OK || !selFirst) return;
        // Octave 5 and note 0 give 60. Octave 10 and note 7 give 127, the highest MIDI pitch; note
        // 8 would give 128 and is refused.
        const int pitch = dialog.octave * 12 + dialog.note;
        if (dialog.octave < 0 || dialog.note < 0 || pitch >= 128) return;
        const int direction = dialog.direction;
        ReplaceSelection([pitch, direction](ListNode* s) {
            return Midi_TrackFilterByPitch(s, static_cast<std::uint8_t>(pitch), direction);
        });
    }
    RefreshTrackViews();
}

void TrackView::SplitSelection(WORD command) {
    if (!selFirst || !HasTrack() || !trackList) return;
    int channel = 0, pitch = 0;
    if (command == CMD_SPLIT_CHANNEL) {
        SplitChannelDialog dialog(this);
        if (dialog.Execute() != ID_OK) return;
        channel = dialog.channel;
    } else {
        SplitPitchDialog dialog(this);
        if (dialog.Execute() != ID_OK) return;
        pitch = dialog.octave * 12 + dialog.note;
        // An unset octave or note is marked as -1, since the sum alone could look like a valid
        // pitch: octave 1 with note -1 gives 11.
        if (dialog.octave < 0 || dialog.note < 0) pitch = -1;
    }
    if (ShowMessage(this, "Splitting a track cannot be undone. Continue?", "Warning",
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (command == CMD_SPLIT_PITCH && (pitch < 0 || pitch >= 128)) return;
    if (!selFirst || !HasTrack()) return;
    ForgetUndoPositionIn(trackIndex);
    StartEdit();
    // The split function gets the address of `rest` because it takes nodes out and may change the
    // head. What it leaves goes back into this track; what it answers becomes the new one.
    ListNode* rest = TakeSelection();
    ListNode* split = command == CMD_SPLIT_CHANNEL
                          ? Midi_TrackSplitByChannel(&rest, static_cast<std::uint8_t>(channel))
                          : Midi_TrackSplitByPitch(&rest, static_cast<std::uint8_t>(pitch));
    PutBack(rest);
    FinishEdit();
    ClearSelection();
    ThePiece().modified = true;
    // A new track stops the playback, so it comes after the edit.
    trackList->AppendTrack(split);
    RefreshTrackViews();
}

void TrackView::ChangeChannelOfSelection() {
    if (!selFirst || !HasTrack()) return;
    ChangeChannelDialog dialog(this);
    if (dialog.Execute() != ID_OK || !selFirst) return;
    const auto from = static_cast<std::uint8_t>(dialog.from);
    const auto to = static_cast<std::uint8_t>(dialog.to);
    ReplaceSelection([from, to](ListNode* s) { return Midi_TrackChangeChannel(s, from, to); });
    RefreshTrackViews();
}

void TrackView::QuantizeSelection() {
    if (!HasTrack()) return;
    SelectWholeTrackIfNone();
    if (!selFirst) return;
    QuantizeTrackDialog dialog(this);
    if (dialog.Execute() != ID_OK || !selFirst) return;
    const QuantizeTrackDialog& q = dialog;
    MidiHeader* header = &ThePiece().header;
    // Capturing `q` by reference is fine here, as ReplaceSelection calls the function before it
    // returns and the dialog is still alive.
    ReplaceSelection([&q, header](ListNode* s) {
        return Midi_TrackQuantize(s, header, q.quantizePosition, q.positionGrid, q.quantizeDuration,
                                  q.durationGrid);
    });
    // Runs after the run is back in the track, since the order can only be judged against its
    // neighbours, and before the views read the track.
    KeepTimeOrder();
    RefreshTrackViews();
}

// Rounding can carry an event of the run past a neighbour outside it; a stable sort by
// time puts the track back in order and keeps events of equal times as they were.
void TrackView::KeepTimeOrder() {
    ListNode* head = Track();
    bool ordered = true;
    // Stops at the first pair out of order, so a track already in order is not relinked. Times 0,
    // 12, 10, 20 stop at the 12 and come out as 0, 10, 12, 20.
    for (ListNode* node = head; node && node->next && ordered; node = node->next)
        ordered = EventOf(node)->time <= EventOf(node->next)->time;
    if (ordered) return;
    std::vector<ListNode*> nodes = RunNodes(head, nullptr);
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](ListNode* a, ListNode* b) { return EventOf(a)->time < EventOf(b)->time; });
    StartEdit();
    // The nodes are relinked, not copied, so none is freed. At least two exist here, because a
    // shorter track counts as ordered.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        nodes[i]->prev = i > 0 ? nodes[i - 1] : nullptr;
        nodes[i]->next = i + 1 < nodes.size() ? nodes[i + 1] : nullptr;
    }
    Track() = nodes.front();
    FinishEdit();
}

void TrackView::TransposeSelection() {
    if (!HasTrack()) return;
    SelectWholeTrackIfNone();
    if (!selFirst) return;
    TransposeDialog dialog(this);
    if (dialog.Execute() != ID_OK || !selFirst) return;
    // Transposed as a copy first: the library's warnings about notes it leaves show while
    // the track is whole.
    ListNode* transposed = CopyRun(selFirst, selLast);
    Midi_TrackTranspose(transposed, dialog.semitones);
    // A warning's message loop may have cleared the selection or removed the track; the copy then
    // belongs to nobody and is deleted.
    if (!selFirst || !HasTrack()) {
        Midi_TrackDelete(transposed);
        return;
    }
    // The selected nodes are freed below, and an undo position among them would be left dangling.
    ForgetUndoPositionIn(trackIndex);
    StartEdit();
    Midi_TrackDelete(TakeSelection());
    PutBack(transposed);
    FinishEdit();
    ClearSelection();
    RefreshTrackViews();
}

// OpenView and the captions tell the two kinds apart by these names, so a view's ClassName must
// answer the same text.
const char* TrackViewClassName(TrackViewKind kind) {
    return kind == TrackViewKind::EventList ? "EVENTLIST" : "PIANOROLL";
}

// Must run before a view of this kind is opened; until then OpenView finds no maker and answers
// null.
void SetTrackViewMaker(TrackViewKind kind, TrackViewMaker maker) {
    makers[static_cast<int>(kind)] = maker;
}

TrackViewMaker GetTrackViewMaker(TrackViewKind kind) {
    return makers[static_cast<int>(kind)];
}

}  // namespace vell::sequencer
