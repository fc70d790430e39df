// The event list: a view of one track as one text line per event, in track order, from
// which the user selects a run of events for the track view's commands. Its list box
// holds no rows: it asks the window for the lines it shows, so a track of a million
// events opens and scrolls as fast as a short one.
#pragma once

#include <string>
#include <vector>

#include "sequencer/track_view.h"
#include "winlib/controls.h"

namespace vell::sequencer {

constexpr int EVENT_LIST_BOX_ID = 33;
constexpr int EVENT_LIST_WIDTH = 400;
constexpr int EVENT_LIST_HEIGHT = 500;
constexpr int EVENT_LIST_BOX_WIDTH = 391;
constexpr int EVENT_LIST_BOX_HEIGHT = 464;
constexpr int ICON_EVENT_LIST = 102;

class EventListWindow : public TrackView {
public:
    EventListWindow(winlib::MdiFrame* frame, const std::string& caption, int track,
                    TrackListWindow* trackList);

    LPCSTR ClassName() const override;
    // Makes the list box, gives it the event-list font and fills it with a re-layout.
    void Create() override;
    winlib::MessageResult HandleMessage(const winlib::MessageRecord& msg) override;
    void OnActivate() override;
    void SetFont(HFONT font) override;

    // From the first to the last selected line, unselected lines between them included.
    void ReadSelection() override;
    bool SkipsLightRefresh() override;
    // Sizes the list box to the window and fills it.
    void Fill() override;
    void Refresh() override;
    void SelectAll() override;

    // The frame's table is the event list's; NoSelection and NotSingleEvent follow the
    // number of selected lines.
    void SelectionChanged();
    // The event of line `line`, or null.
    ListNode* EventOfLine(int line) const;
    int LineCount() const { return static_cast<int>(lines_.size()); }

    winlib::ListBox listBox;

private:
    void FillLines(bool relayout);
    void FitListBox();
    void AnswerLineText(NMLBDISPINFO& request) const;

    // Line i shows the event of lines_[i]; made again on every fill.
    std::vector<ListNode*> lines_;
};

// The track list opens event lists from now on.
void RegisterEventListView();

}  // namespace vell::sequencer
