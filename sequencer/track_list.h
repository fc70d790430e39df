// The MDI child that stands for the loaded piece: one line per track, a selection, the
// whole-track commands of the Track menu, and the views opened on single tracks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "midi/list.h"
#include "sequencer/track_view.h"
#include "winlib/controls.h"
#include "winlib/window_object.h"

namespace vell::sequencer {

class SequencerFrame;

constexpr int TRACK_LIST_BOX_ID = 32;
constexpr int TRACK_LIST_WIDTH = 500;
constexpr int TRACK_LIST_HEIGHT = 400;

// "Track %d:   %s (%s)", or without the instrument part when the track names none.
std::string TrackLine(int index, ListNode* track);
// The texts of the track's name and instrument events as the line shows them ("" for none).
void TrackNames(ListNode* track, std::string* name, std::string* instrument);

class TrackListWindow : public winlib::Window {
public:
    explicit TrackListWindow(SequencerFrame* frame);
    ~TrackListWindow() override;

    LPCSTR ClassName() const override;
    void Create() override;
    winlib::MessageResult HandleMessage(const winlib::MessageRecord& msg) override;
    void OnActivate() override;

    void Rebuild();
    // The views of track `track` (all views for -1) refresh, then the lines are made again.
    void RefreshTrack(int track);
    // A new last track holding `list` (owned from here; null for an empty track).
    void AppendTrack(ListNode* list);
    // Takes track `track` out of the piece and answers its list, for the caller to delete.
    ListNode* RemoveTrack(int track);
    void CloseAllViews();
    void ForgetView(TrackView* view);
    void ApplyFonts();
    void NotifyPlayStart(std::int32_t time);
    void NotifyStopped();
    void NotifyTime(std::int32_t time);
    void NotifyExtents();
    TrackView* OpenEventList(int track);
    TrackView* OpenPianoRoll(int track);
    void SelectLine(int line);
    // The selected line's track, or -1.
    int SelectedTrack() const;
    // Runs a command of the Track and Edit menus; false when it is not one of the list's.
    bool RunCommand(WORD command);

    winlib::ListBox listBox;
    std::vector<TrackView*> views;
    SequencerFrame* frame;

private:
    TrackView* OpenView(TrackViewKind kind, int track);
    void OnListNotification(WORD code);
    void ShowSelectionState();
    void OpenViewsOfLine(int line);
    void FitListBox();
    // `lines` holds the line of every track.
    void RetitleViews(const std::vector<std::string>& lines);
    // Replaces the list of `track` while a playback may read it; answers the old list.
    ListNode* ReplaceTrack(int track, ListNode* replacement);
    // Filter, Change Channel and Quantize: the new list replaces the track, the old one
    // becomes the undo record.
    void ReplaceKeepingUndo(int track, ListNode* replacement);
    void Undo();
    void Delete(int track);
    void Cut(int track);
    void Copy(int track);
    void Paste();
    void Rename(int track);
    void ShowTrackInfo(int track);
    void Merge(int track);
    void FilterByChannel(int track);
    void FilterByEvent(int track);
    void FilterByPitch(int track);
    void SplitByChannel(int track);
    void SplitByPitch(int track);
    void ChangeChannel(int track);
    void Quantize(int track);
    void Transpose(int track);
    bool ConfirmSplit();
};

}  // namespace vell::sequencer
