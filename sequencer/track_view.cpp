#include "sequencer/track_view.h"

#include "sequencer/command_ids.h"
#include "sequencer/current_piece.h"
#include "sequencer/track_list.h"

namespace vell::sequencer {

using namespace vell::winlib;
namespace {

TrackViewMaker makers[2] = {nullptr, nullptr};

}  // namespace

TrackView::TrackView(MdiFrame* frame, const std::string& caption, int track, TrackListWindow* list)
    : Window(frame, caption.c_str(), MAKEINTRESOURCE(MENU_PIANO_ROLL)),
      trackIndex(static_cast<std::int16_t>(track)),
      trackList(list),
      lastDuration(ThePiece().header.division) {
    windowMenuPosition = VIEW_WINDOW_MENU_POSITION;
}

TrackView::~TrackView() {
    if (trackList) trackList->ForgetView(this);
}

void TrackView::NotifyPlayStart(std::int32_t time) {
    playPosition = time;
    playing = true;
}

void TrackView::NotifyStopped() {
    playing = false;
}

void TrackView::NotifyExtents() {}
void TrackView::Fill() {}
void TrackView::Refresh() {}
void TrackView::NotifyTime(std::int32_t) {}

const char* TrackViewClassName(TrackViewKind kind) {
    return kind == TrackViewKind::EventList ? "EVENTLIST" : "PIANOROLL";
}

void SetTrackViewMaker(TrackViewKind kind, TrackViewMaker maker) {
    makers[static_cast<int>(kind)] = maker;
}

TrackViewMaker GetTrackViewMaker(TrackViewKind kind) {
    return makers[static_cast<int>(kind)];
}

}  // namespace vell::sequencer
