// The base of the two views of one track (the event list and the piano roll): what the
// track list and the frame need of a view. The views themselves derive from it, adding
// the selection commands after these operations.
#pragma once

#include <cstdint>
#include <string>

#include "midi/list.h"
#include "winlib/window_object.h"

namespace vell::sequencer {

class TrackListWindow;

class TrackView : public winlib::Window {
public:
    // An MDI child of `frame` showing track `track` of the piece; `trackList` keeps it.
    TrackView(winlib::MdiFrame* frame, const std::string& caption, int track,
              TrackListWindow* trackList);
    // Leaves the track list's collection.
    ~TrackView() override;

    // After the framework's own, in this order.
    virtual void ReadSelection() = 0;
    virtual bool SkipsLightRefresh() = 0;
    virtual void NotifyPlayStart(std::int32_t time);
    virtual void NotifyStopped();
    virtual void NotifyExtents();
    virtual void Fill();
    virtual void Refresh();
    virtual void NotifyTime(std::int32_t time);

    std::int16_t trackIndex;
    TrackListWindow* trackList;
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
