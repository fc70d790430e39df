// The piano roll: one track as note bars over time against a pitch scale, with a ruler for
// the play extents, a velocity strip, a play cursor, and tools to select a time range,
// draw, erase and re-velocity notes. A track view of class "PIANOROLL".
#pragma once

#include <cstdint>
#include <string>

#include "midi/list.h"
#include "platform/gdi.h"
#include "sequencer/note_canvas.h"
#include "sequencer/piano_roll_geometry.h"
#include "sequencer/piano_roll_toolbar.h"
#include "sequencer/track_index.h"
#include "sequencer/track_view.h"
#include "winlib/controls.h"

namespace vell::sequencer {

class PianoRoll;
struct PatchSet;
class SequencerFrame;
class SequencerApp;

constexpr int PIANO_ROLL_WIDTH = 744;
constexpr int PIANO_ROLL_HEIGHT = 400;
constexpr int ICON_PIANO_ROLL = 103;
constexpr int BITMAP_TREBLE_CLEF = 20004;
constexpr int BITMAP_BASS_CLEF = 20005;
constexpr int BITMAP_ZOOM_IN = 20009;
constexpr int BITMAP_ZOOM_OUT = 20010;
constexpr int BITMAP_OCTAVE = 20011;
constexpr int BITMAP_TOOL_SELECT = 20012;
constexpr int BITMAP_TOOL_DRAW = 20013;
constexpr int BITMAP_TOOL_ERASE = 20014;
constexpr int BITMAP_EXTENT_START = 20109;
constexpr int BITMAP_EXTENT_END = 20110;
constexpr int BITMAP_MARKED_OCTAVE = 20200;  // + the marked pitch class
constexpr int BITMAP_SELECTION_PATTERN = 25000;

// The horizontal bar moves by bars.
class RollBarScrollBar : public winlib::ScrollBar {
public:
    explicit RollBarScrollBar(PianoRoll* roll);
    winlib::MessageResult HandleMessage(const winlib::MessageRecord& msg) override;
    PianoRoll* roll;
};

// The vertical bar moves the pitch scale.
class RollPitchScrollBar : public winlib::ScrollBar {
public:
    explicit RollPitchScrollBar(PianoRoll* roll);
    winlib::MessageResult HandleMessage(const winlib::MessageRecord& msg) override;
    PianoRoll* roll;
};

class PianoRoll : public TrackView {
public:
    PianoRoll(winlib::MdiFrame* frame, const std::string& caption, int track,
              TrackListWindow* trackList);
    ~PianoRoll() override;

    LPCSTR ClassName() const override;
    void Create() override;
    winlib::MessageResult HandleMessage(const winlib::MessageRecord& msg) override;
    void OnActivate() override;

    void ReadSelection() override;
    bool SkipsLightRefresh() override;
    void NotifyPlayStart(std::int32_t time) override;
    void NotifyStopped() override;
    void NotifyExtents() override;
    void Fill() override;
    void Refresh() override;
    void NotifyTime(std::int32_t time) override;

    // The piano roll's own operations on the time selection: Paste at its start, the
    // reserved operation widening it to whole bars (Select Bars), Select All.
    void PasteAtSelection() override;
    void ReservedOperation() override;
    void SelectAll() override;
    void SelectBars();
    void Duplicate();
    // The events of the selection, their times from its start, go to the pattern library.
    void StorePattern();

    // Zoom in (+1) or out (-1).
    void Zoom(int step);
    void SetTool(int newTool);
    void SetChannel(int newChannel);
    void ScrollToBar(int bar);
    void ScrollToOffset(int offset);
    // The vertical range again, after a resize or a zoom.
    void SetPitchRange();
    // The vertical range again when the style is not the one it was made for.
    void FollowStyle();
    void SetBarRange();

    // The style the view draws in now.
    RollStyle Style() const;
    // The track's list (null when the track is gone), and the index of its nodes brought
    // up to date.
    ListNode* TrackHead() const;
    TrackIndex& Index();
    // The set that names the channel's pitches, or null.
    const PatchSet* NamingSet() const;
    // The 64 x 1536 picture of the pitch names of the channel's set, made when needed.
    HBITMAP NamesBitmap();
    SequencerFrame* Frame() const;
    SequencerApp* App() const;
    int Division() const;
    // The time selection is now the one the Edit commands use (or there is none).
    void SelectionChanged();

    // ---- edits with the mouse ----
    // A new note, put in front of the first event at or after its time.
    void AddNote(std::int32_t start, int pitch, std::int32_t length);
    // Removes the first note-on of `pitch` sounding at `time`; false when there is none.
    bool EraseNoteAt(std::int32_t time, int pitch);
    // Every note-on strictly within division / 24 ticks of `time` gets `newVelocity`, or
    // goes when `erase`; false when nothing changed.
    bool ApplyVelocityAt(std::int32_t time, int newVelocity, bool erase);
    // The note sounds now on the output device, and stops.
    void SoundNote(int pitch, bool on);
    void SetPlayExtent(bool start, std::int32_t time);

    int firstBar = 0;
    int lastBar = 0;
    int tool = ROLL_TOOL_SELECT;
    double noteLength = 0.25;
    double snap = 0.25;
    int channel = 0;
    int velocity = 64;
    bool selection = false;

    NoteCanvas* canvas;
    RollBarScrollBar barScroll;  // system controls: members, not self-deleting
    RollPitchScrollBar pitchScroll;
    PianoRollToolbar* toolbar;

private:
    void LayOut();
    // The bar after the latest last event of all tracks, plus 19.
    int ComputeLastBar();
    // The pitch of the track's first note, or middle C.
    int FirstPitch();
    winlib::MessageResult OnCommand(WORD command);
    // A time selection is shown over a region that holds no event: the commands that
    // would take the whole track without a selection do nothing instead.
    bool EmptyRegionSelected();
    // The track's list changed by this view: the other views follow.
    void TrackChanged();
    // Forgets an undo record that puts a run back before a node of this track.
    void ForgetUndoPosition();
    // A copy of the events in [start, end) of the track, times made relative to `start`.
    ListNode* CopyOfTimes(std::int32_t start, std::int32_t end);

    TrackIndex index_;
    bool indexStale_ = true;
    std::uint64_t indexEdits_ = 0;
    bool ownEdit_ = false;
    bool pitchPlaced_ = false;
    RollStyle placedStyle_ = RollStyle::Keyboard;
    HBITMAP names_ = 0;
    const PatchSet* namesSet_ = nullptr;
    std::size_t namesKey_ = 0;
};

// Puts the piano roll among the views the track list opens.
void RegisterPianoRoll();

}  // namespace vell::sequencer
