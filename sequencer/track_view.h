// The base of the two views of one track (the event list and the piano roll): the view's
// track and its selection, a run of consecutive events of the track, and the editing
// commands on that selection. A derived view decides how the selection is shown and
// chosen (ReadSelection) and how the track is drawn (Fill, Refresh).
//
// Every change to the track's list is made between the frame's edit brackets, so a playing
// track can be edited; no dialog or message box is shown while a run is detached.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "midi/list.h"
#include "winlib/window_object.h"

namespace vell::sequencer {

class TrackListWindow;
class SequencerFrame;

// "Tempo Events can only be inserted in track 0" (caption "Error!").
extern const char TEMPO_TRACK_ONLY[];
struct EventValues;
enum class EventKind;

class TrackView : public winlib::Window {
public:
    // An MDI child of `frame` showing track `track` of the piece; `trackList` keeps it.
    TrackView(winlib::MdiFrame* frame, const std::string& caption, int track,
              TrackListWindow* trackList);
    // Leaves the track list's collection.
    ~TrackView() override;

    // The editing and Track menu commands inside the view, then the framework's handling.
    winlib::MessageResult HandleMessage(const winlib::MessageRecord& msg) override;

    // After the framework's own, in this order.
    // Takes selFirst and selLast from the display: both inside the track, selFirst not
    // after selLast, or both null.
    virtual void ReadSelection() = 0;
    virtual bool SkipsLightRefresh() = 0;
    virtual void NotifyPlayStart(std::int32_t time);
    virtual void NotifyStopped();
    virtual void NotifyExtents();
    virtual void Fill();
    // The track changed: the selection is gone. An override calls this first.
    virtual void Refresh();
    virtual void NotifyTime(std::int32_t time);
    virtual void DeleteSelection();
    virtual void CutSelection();
    virtual void CopySelection();
    virtual void PasteAtSelection();
    virtual void PasteAt();
    virtual void ReservedOperation();
    virtual void SelectAll();
    virtual void InsertTextEvent();
    virtual void InsertTempoEvent();
    virtual void InsertNoteEvent();
    virtual void InsertProgramChange();
    virtual void InsertControllerChange();
    virtual void InsertChannelAftertouch();
    virtual void InsertPolyAftertouch();
    virtual void InsertPitchChange();
    virtual void ModifyEvents();

    // ---- what the commands are made of ----
    // Detaches selFirst..selLast from the track, remembering cutBefore and cutAfter, and
    // answers it as a list of its own (null without a selection). Between edit brackets.
    ListNode* TakeSelection();
    // Joins cutBefore, `list` (may be null) and cutAfter; the track's entry becomes the
    // head of the result, or empty.
    void PutBack(ListNode* list);
    // Puts a one-node list into the track by time (before selFirst when their times are
    // equal, else before the first later event), then refreshes the track's views.
    void InsertInTimeOrder(ListNode* node);
    // Takes one event out of the track and frees it (the caller refreshes the views).
    void RemoveEvent(ListNode* node);
    // Merges a list of relative times (owned from here) into the track at `time`; the
    // previous track becomes the undo record. Then refreshes the track's views.
    void MergeAt(ListNode* events, std::int32_t time);
    // The clipboard's fragment merged in at `time`; nothing when the clipboard has none.
    void PasteClipboardAt(std::int32_t time);
    // The piece is modified and every view of the track refreshes.
    void RefreshTrackViews();
    // Runs an editing command (reading the selection first), a command of the Track menu,
    // or one the track list handles for the view; false for any other command.
    bool RunViewCommand(WORD command);

    // The track's entry in the piece, and whether the view's track still exists.
    ListNode*& Track() const;
    bool HasTrack() const;
    // The time of selFirst, or 0 without a selection.
    std::int32_t SelectionTime() const;
    void ClearSelection();

    std::int16_t trackIndex;
    TrackListWindow* trackList;
    SequencerFrame* frame;
    ListNode* selFirst = nullptr;
    ListNode* selLast = nullptr;
    int lastPitch = 60;
    int lastVelocity = 63;
    std::int32_t lastDuration;
    int lastChannel = 0;
    int lastController = 0;
    int lastValue = 0;
    std::int32_t playPosition = 0;
    bool playing = false;
    ListNode* cutBefore = nullptr;
    ListNode* cutAfter = nullptr;

protected:
    void StartEdit();
    void FinishEdit();
    // Opens the dialog of `kind` over `values` and, on OK, inserts the event it makes.
    bool InsertEdited(EventKind kind, EventValues& values);
    // The whole track becomes the selection when nothing is selected.
    void SelectWholeTrackIfNone();
    // Puts the selection on the clipboard; false when nothing was put there.
    bool CopySelectionToClipboard();
    // The frame's command table and conditions follow this view again when it is active.
    void KeepCommandState();

private:
    void PlaceInTimeOrder(ListNode* node, ListNode* sameTime);
    // The selection replaced by the new list `make` answers for it (may be null), with a
    // clone of the track as the undo record.
    void ReplaceSelection(const std::function<ListNode*(ListNode* selection)>& make);
    void CloneSelection();
    void MergeSelection();
    void FilterSelection(WORD command);
    void SplitSelection(WORD command);
    void ChangeChannelOfSelection();
    void QuantizeSelection();
    void TransposeSelection();
    bool RunEditCommand(WORD command);
    bool RunTrackCommand(WORD command);
    void RelayToTrackList(WORD command);
    void KeepTimeOrder();
};

// The two kinds of view a track list opens, by their window class names.
enum class TrackViewKind { EventList, PianoRoll };
const char* TrackViewClassName(TrackViewKind kind);

// Makes a view of a kind; the track list creates it as an MDI child and keeps it.
using TrackViewMaker = TrackView* (*)(winlib::MdiFrame* frame, const std::string& caption,
                                      int track, TrackListWindow* trackList);
// The view modules register their kind at start-up; a kind without a maker opens nothing.
void SetTrackViewMaker(TrackViewKind kind, TrackViewMaker maker);
TrackViewMaker GetTrackViewMaker(TrackViewKind kind);

}  // namespace vell::sequencer
