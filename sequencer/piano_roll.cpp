/*
 * Shows one track as notes on a canvas, with a bar scroll bar, a pitch scroll bar and a toolbar
 * around it. The canvas holds the time selection, zoom and vertical offset, while the view keeps
 * the scroll ranges, channel and tool in step with them. Commands come in through HandleMessage
 * and OnCommand, and what is not handled there goes on to TrackView. Event lookups share one
 * cached index, reached through Index(), which rebuilds itself when the track has changed. Create
 * has to give a window before Fill reads the track and lays out the children.
 */
#include "sequencer/piano_roll.h"

#include <algorithm>
#include <functional>

#include "midi/track.h"
#include "platform/user.h"
#include "sequencer/command_ids.h"
#include "sequencer/command_tables.h"
#include "sequencer/current_piece.h"
#include "sequencer/patch_map.h"
#include "sequencer/patch_set.h"
#include "sequencer/sequencer_app.h"
#include "sequencer/sequencer_frame.h"
#include "sequencer/track_list.h"

namespace vell::sequencer {

using namespace vell::winlib;
namespace {

TrackView* MakePianoRoll(MdiFrame* frame, const std::string& caption, int track,
                         TrackListWindow* list) {
    return new PianoRoll(frame, caption, track, list);
}

}  // namespace

// Hands the maker over for the piano roll kind, so the code that opens track views can create one
// without knowing this class.
void RegisterPianoRoll() {
    SetTrackViewMaker(TrackViewKind::PianoRoll, MakePianoRoll);
}

// ---- scroll bars --------------------------------------------------------------------

RollBarScrollBar::RollBarScrollBar(PianoRoll* owner)
    : ScrollBar(owner, TRUE, nullptr), roll(owner) {
    minimum = 0;
    position = 0;
}

// The base class works out the new position first, then the roll scrolls to it. The roll pointer
// is null once the view is destroyed, and late messages then move only the bar.
MessageResult RollBarScrollBar::HandleMessage(const MessageRecord& msg) {
    if (msg.message != WM_HSCROLL) return ScrollBar::HandleMessage(msg);
    Scroll(LOWORD(msg.wParam), ScrollThumb(msg));
    if (roll) roll->ScrollToBar(position);
    return 0;
}

RollPitchScrollBar::RollPitchScrollBar(PianoRoll* owner)
    : ScrollBar(owner, FALSE, nullptr), roll(owner) {
    minimum = 0;
    position = 0;
}

// As for the bars, but the position is a vertical offset into the content, in pixels before
// zooming.
MessageResult RollPitchScrollBar::HandleMessage(const MessageRecord& msg) {
    if (msg.message != WM_VSCROLL) return ScrollBar::HandleMessage(msg);
    Scroll(LOWORD(msg.wParam), ScrollThumb(msg));
    if (roll) roll->ScrollToOffset(position);
    return 0;
}

// ---- the view -----------------------------------------------------------------------

PianoRoll::PianoRoll(MdiFrame* frame, const std::string& caption, int track, TrackListWindow* list)
    : TrackView(frame, caption, track, list),
      canvas(new NoteCanvas(this)),
      barScroll(this),
      pitchScroll(this),
      toolbar(new PianoRollToolbar(this)) {
    width = PIANO_ROLL_WIDTH;
    height = PIANO_ROLL_HEIGHT;
    icon = LoadIcon(ProgramInstance(), MAKEINTRESOURCE(ICON_PIANO_ROLL));
}

PianoRoll::~PianoRoll() {
    // The children outlive this object by a little (they see their WM_DESTROY later).
    if (canvas) {
        canvas->AbandonDrag();
        canvas->roll = nullptr;
    }
    if (toolbar) toolbar->roll = nullptr;
    barScroll.roll = nullptr;
    pitchScroll.roll = nullptr;
    // The view owns the cached picture of the names, so it goes with the view.
    if (names_) DeleteObject(names_);
}

LPCSTR PianoRoll::ClassName() const {
    return TrackViewClassName(TrackViewKind::PianoRoll);
}

void PianoRoll::Create() {
    TrackView::Create();
    if (!handle) return;
    Fill();
}

SequencerFrame* PianoRoll::Frame() const {
    // Through the track list, which forgets the frame as it goes: the view's own pointer
    // would outlive it while the children see their last messages.
    if (trackList) return trackList->frame;
    return TheSequencerFrame();
}

SequencerApp* PianoRoll::App() const {
    const SequencerFrame* owner = Frame();
    return owner && owner->app ? owner->app : TheSequencerApp();
}

// Never below 1, because bar computations divide by it.
int PianoRoll::Division() const {
    return std::max<int>(1, ThePiece().header.division);
}

ListNode* PianoRoll::TrackHead() const {
    return HasTrack() ? Track() : nullptr;
}

// The index is rebuilt when it was marked stale, when the piece's edit count has moved, or when
// the track starts with another node. A later call may rebuild the same object, so positions taken
// from it should not be kept across edits.
TrackIndex& PianoRoll::Index() {
    ListNode* head = TrackHead();
    const std::uint64_t edits = ThePiece().trackEdits;
    if (indexStale_ || indexEdits_ != edits || index_.Head() != head) {
        index_.Build(head);
        indexStale_ = false;
        indexEdits_ = edits;
    }
    return index_;
}

// Only a percussion set names the rows; a melodic set on the channel counts as none.
const PatchSet* PianoRoll::NamingSet() const {
    const PatchSet* set = ThePatchMap().SetOf(channel);
    return set && set->isPercussion ? set : nullptr;
}

// The staff setting wins over everything; without it the channel's patch set decides between named
// rows and a keyboard.
RollStyle PianoRoll::Style() const {
    const SequencerApp* app = App();
    if (app && app->settings.pianoRollStyle) return RollStyle::Staff;
    return NamingSet() ? RollStyle::Named : RollStyle::Keyboard;
}

// Answers a cached bitmap that stays the view's property, or 0 without a naming set. A rebuild
// deletes the previous bitmap, so callers should ask again for each drawing instead of keeping the
// handle.
HBITMAP PianoRoll::NamesBitmap() {
    const PatchSet* set = NamingSet();
    if (!set) return 0;
    // The set's names may have been edited since the picture was made.
    std::size_t key = 0;
    // Multiplying before each addition makes the order of the names count, so two swapped names
    // are noticed as well as a changed one.
    for (int n = 0; n < PATCH_NUMBERS; ++n)
        key = key * 131 + std::hash<std::string>{}(NameOrNumber(ThePatchMap(), channel, n));
    if (names_ && set == namesSet_ && key == namesKey_) return names_;
    if (names_) DeleteObject(names_);
    const HDC screen = GetDC(0);
    // Made compatible with the screen, not the memory context: a new memory context holds a
    // monochrome bitmap, and the result would be monochrome too.
    names_ = CreateCompatibleBitmap(screen, ROLL_NAMED_STRIP, ContentHeight(RollStyle::Named));
    const HDC memory = CreateCompatibleDC(screen);
    ReleaseDC(0, screen);
    const HGDIOBJ oldBitmap = SelectObject(memory, names_);
    const RECT all{0, 0, ROLL_NAMED_STRIP, ContentHeight(RollStyle::Named)};
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const SequencerApp* app = App();
    const HGDIOBJ oldFont = app && app->smallFont ? SelectObject(memory, app->smallFont) : 0;
    SetBkMode(memory, TRANSPARENT);
    SelectObject(memory, GetStockObject(BLACK_PEN));
    for (int n = 0; n < PATCH_NUMBERS; ++n) {
        // Pitch 127 is the top row at 0, and pitch 0 starts 127 rows further down.
        const int top = ROLL_NAMED_ROW * (127 - n);
        const std::string name = NameOrNumber(ThePatchMap(), channel, n);
        TextOut(memory, 2, top, name.c_str(), static_cast<int>(name.size()));
        MoveTo(memory, 0, top + ROLL_NAMED_ROW - 1);
        LineTo(memory, ROLL_NAMED_STRIP, top + ROLL_NAMED_ROW - 1);
    }
    if (oldFont) SelectObject(memory, oldFont);
    // The bitmap must leave this context before it is used elsewhere, since it can be selected
    // into only one at a time.
    SelectObject(memory, oldBitmap);
    DeleteDC(memory);
    namesSet_ = set;
    namesKey_ = key;
    return names_;
}

// Places the children from the bottom up: toolbar, bar scroll bar, then canvas and pitch scroll
// bar side by side. With a 600 by 400 view and 17 pixel scroll bars, the canvas is 583 by 354, the
// pitch bar starts at x 584, the bar scroll bar at y 355 and the toolbar at y 371.
void PianoRoll::LayOut() {
    const int s = GetSystemMetrics(SM_CXVSCROLL);
    const int w = width, h = height;
    if (canvas) canvas->Move(0, 0, w - s, h - s - 29);
    pitchScroll.Move(w - s + 1, 0, s, h - s - 28);
    barScroll.Move(0, h - s - 28, w, s);
    if (toolbar) toolbar->Move(0, h - 29, w, ROLL_TOOLBAR_HEIGHT);
    // Comes after the canvas has moved, because the range depends on how much of the content it
    // shows.
    SetPitchRange();
    if (canvas) canvas->Redraw();
}

// The range is the content height less the visible part, both in pixels before zooming: 300 pixels
// of canvas at a factor of 2 show 150 of the content. If there is no room for notes yet, it
// returns early and leaves the first placement to a later call.
void PianoRoll::SetPitchRange() {
    if (!canvas || canvas->NoteBottom() <= canvas->noteTop) return;
    const double r = canvas->Scale().Factor();
    const int visible = static_cast<int>((canvas->NoteBottom() - canvas->noteTop) / r);
    const int range = std::max(0, ContentHeight(Style()) - visible);
    pitchScroll.SetRange(0, range);
    pitchScroll.lineStep = std::max(1, range / 10);
    pitchScroll.pageStep = std::max(1, range / 40);
    // A new view, or one that changed its style, starts at the track's first note (middle C
    // without one) in the middle of the canvas.
    const RollStyle style = Style();
    if (!pitchPlaced_ || style != placedStyle_) {
        canvas->verticalOffset = PitchY(style, FirstPitch()) - visible / 2;
        pitchPlaced_ = true;
        placedStyle_ = style;
    }
    // Centring can land before the start or past the end, for instance with a very high first
    // note, and a shrunken range can strand an old offset; both are pulled back here.
    canvas->verticalOffset = std::clamp(canvas->verticalOffset, 0, range);
    pitchScroll.SetPosition(canvas->verticalOffset);
}

// Does nothing before the first placement, which picks up the current style itself.
void PianoRoll::FollowStyle() {
    if (pitchPlaced_ && Style() != placedStyle_) SetPitchRange();
}

// Takes the first note-on in index order, on whatever channel. Meta events have 0xF0 in the upper
// half of the status and so are passed over.
int PianoRoll::FirstPitch() {
    const TrackIndex& index = Index();
    for (std::size_t i = 0; i < index.Size(); ++i) {
        const MidiEvent* e = TrackIndex::EventOf(index.At(i));
        if ((e->status & 0xF0) == 0x90) return e->data1 & 0x7F;
    }
    return 60;
}

// Looks at the last node of each track, so tracks must be in time order. The result leaves room to
// write beyond the music: at division 480 a bar is 1920 ticks, and a latest event at 9600 gives 5
// - 1 + 20 = 24. An empty piece gives 19.
int PianoRoll::ComputeLastBar() {
    std::int64_t latest = 0;
    const CurrentPiece& piece = ThePiece();
    for (int i = 0; i < piece.TrackCount(); ++i) {
        ListNode* last = nullptr;
        if (i == trackIndex) {
            const TrackIndex& own = Index();
            if (own.Size()) last = own.At(own.Size() - 1);
        } else {
            last = LIST_Last(piece.tracks[static_cast<std::size_t>(i)]);
        }
        if (last) latest = std::max<std::int64_t>(latest, TrackIndex::EventOf(last)->time);
    }
    return static_cast<int>(latest / (4 * static_cast<std::int64_t>(Division())) - 1 + 20);
}

void PianoRoll::SetBarRange() {
    barScroll.SetRange(0, lastBar);
    // When the piece has become shorter, the first visible bar moves back into the range.
    firstBar = std::clamp(firstBar, 0, lastBar);
    barScroll.SetPosition(firstBar);
}

void PianoRoll::Fill() {
    if (ListNode* track = TrackHead()) {
        for (ListNode* node = track; node; node = node->next) {
            const MidiEvent* e = TrackIndex::EventOf(node);
            // Only channel messages, 0x80 to 0xEF, carry a channel in their low four bits; 0x93
            // gives 3. Without one in the track, the channel stays as it was.
            if (e->status < 0xF0 && e->status >= 0x80) {
                channel = e->status & 0x0F;
                break;
            }
        }
    }
    lastBar = ComputeLastBar();
    SetBarRange();
    if (toolbar) {
        toolbar->ShowChannel(channel);
        toolbar->ShowVelocity(velocity);
        toolbar->ShowTool(tool);
    }
    // Filled at its own size: the pitch scale is placed at the track's first note now.
    pitchPlaced_ = false;
    LayOut();
}

void PianoRoll::Refresh() {
    TrackView::Refresh();
    // The track may have been changed or replaced: its nodes are looked up again.
    if (!ownEdit_) indexStale_ = true;
    // Has to follow the stale mark, as it already reads the index. After the view's own edit the
    // mark is not set, yet Index() still compares the edit count and the head.
    lastBar = ComputeLastBar();
    SetBarRange();
    SetPitchRange();
    if (canvas) canvas->Redraw();
}

bool PianoRoll::SkipsLightRefresh() {
    return true;
}

void PianoRoll::NotifyPlayStart(std::int32_t time) {
    TrackView::NotifyPlayStart(time);
    // A negative start time puts the cursor at 0.
    if (canvas) canvas->StartCursor(time < 0 ? 0 : time);
}

void PianoRoll::NotifyTime(std::int32_t time) {
    if (canvas) canvas->MoveCursor(time);
}

void PianoRoll::NotifyStopped() {
    TrackView::NotifyStopped();
    if (canvas) canvas->StopCursor();
    // Stopping also drops a drawing or erasing tool, so the view is back to selecting.
    SetTool(ROLL_TOOL_SELECT);
}

void PianoRoll::NotifyExtents() {
    if (canvas) canvas->Redraw();
}

void PianoRoll::OnActivate() {
    SelectionChanged();
}

// Every change of the selection should end here. The frame's commands are shared by its child
// windows, so only the active one may set them; OnActivate calls this again to catch up on what
// changed meanwhile.
void PianoRoll::SelectionChanged() {
    selection = canvas && canvas->HasSelection();
    SequencerFrame* owner = Frame();
    if (!owner || !handle || owner->FindActiveChild() != this) return;
    owner->UseCommandTable(PIANO_ROLL_COMMAND_TABLE);
    if (selection)
        owner->EnableCommands(COND_NO_SELECTION);
    else
        owner->DisableCommands(COND_NO_SELECTION);
}

// Turns the selected time range into its first and last event nodes, whichever way it was dragged.
// The later end is exclusive: with events at 0, 480 and 960, a selection from 480 to 960 holds
// only the one at 480. Both pointers are cleared first, so every early return leaves them null.
void PianoRoll::ReadSelection() {
    selFirst = selLast = nullptr;
    if (!canvas || !canvas->HasSelection()) return;
    const std::int32_t a = std::min(canvas->selectionStart, canvas->selectionEnd);
    const std::int32_t b = std::max(canvas->selectionStart, canvas->selectionEnd);
    const TrackIndex& index = Index();
    const std::size_t first = index.LowerBound(a);
    const std::size_t stop = index.LowerBound(b);
    // A region holding no event is no selection at all.
    if (first >= stop) return;
    selFirst = index.At(first);
    selLast = index.At(stop - 1);
}

MessageResult PianoRoll::HandleMessage(const MessageRecord& msg) {
    const SequencerApp* app = App();
    // The message number is known only at run time and so cannot be a case label; zero means there
    // is none and must not match.
    if (app && app->timeIndicationMessage && msg.message == app->timeIndicationMessage) {
        NotifyTime(static_cast<std::int32_t>(msg.lParam));
        return 0;
    }
    switch (msg.message) {
        case WM_SIZE: {
            // The base class sees the new size first, since LayOut works from width and height.
            const MessageResult result = TrackView::HandleMessage(msg);
            LayOut();
            return result;
        }
        case WM_COMMAND:
            if (OnCommand(LOWORD(msg.wParam))) return 0;
            break;
        default:
            break;
    }
    return TrackView::HandleMessage(msg);
}

// True only for a region with some width that holds no event. No selection, or one whose ends
// coincide, answers false, and the command then takes its usual course.
bool PianoRoll::EmptyRegionSelected() {
    if (!canvas || !canvas->HasSelection() || canvas->selectionStart == canvas->selectionEnd)
        return false;
    ReadSelection();
    return !selFirst;
}

// Answers 1 when the command is dealt with here, even if there was nothing to do, and 0 to let
// TrackView have it.
MessageResult PianoRoll::OnCommand(WORD command) {
    switch (command) {
        case CMD_DUPLICATE:
            Duplicate();
            return 1;
        case CMD_SELECT_BARS:
            // Widens the selection to whole bars, through SelectBars.
            ReservedOperation();
            return 1;
        case CMD_QUANTIZE:
        case CMD_TRANSPOSE:
            // Over a region holding nothing they do nothing, rather than take the whole
            // track as they do without a selection; else the track view runs them.
            return EmptyRegionSelected() ? 1 : 0;
        case CMD_STORE_PATTERN:
            StorePattern();
            return 1;
        case CMD_INSERT_PATTERN:
        case CMD_PASTE_PATTERN:
            if (canvas && canvas->HasSelection() && Frame()) {
                const std::int32_t at = std::min(canvas->selectionStart, canvas->selectionEnd);
                if (command == CMD_INSERT_PATTERN)
                    Frame()->InsertPattern(trackIndex, at);
                else
                    Frame()->PastePattern(trackIndex, at);
            }
            // Without a selection there is no place to insert at; the command still ends here and
            // does not reach the track view.
            return 1;
        case CMD_ZOOM_IN:
            Zoom(1);
            return 1;
        case CMD_ZOOM_OUT:
            Zoom(-1);
            return 1;
        case CMD_TOOL_SELECT:
        case CMD_TOOL_DRAW:
        case CMD_TOOL_ERASE:
            // Relies on the three tool commands being consecutive and in the same order as the
            // tool numbers.
            SetTool(command - CMD_TOOL_SELECT);
            return 1;
        default:
            break;
    }
    return 0;
}

// Zoom stays between 1 and 4. At either limit it returns before the offset moves, so repeated
// commands do not scroll the view.
void PianoRoll::Zoom(int step) {
    if (!canvas) return;
    const int zoom = std::clamp(canvas->zoom + step, 1, 4);
    if (zoom == canvas->zoom) return;
    canvas->zoom = zoom;
    // The middle stays in view: the offset moves by an eighth of the canvas.
    canvas->verticalOffset += (step > 0 ? 1 : -1) * (canvas->height / 8);
    // Recomputes the visible part for the new zoom and clamps the offset just shifted.
    SetPitchRange();
    canvas->Redraw();
}

void PianoRoll::SetTool(int newTool) {
    // The clamp relies on select being the lowest tool number and erase the highest.
    tool = std::clamp(newTool, ROLL_TOOL_SELECT, ROLL_TOOL_ERASE);
    if (toolbar) toolbar->ShowTool(tool);
}

void PianoRoll::SetChannel(int newChannel) {
    // Read before the channel changes, so the two sets can be compared afterwards. This changes
    // the view's channel only; the track's events are left alone.
    const PatchSet* before = NamingSet();
    channel = std::clamp(newChannel, 0, 15);
    if (toolbar) toolbar->ShowChannel(channel);
    // With the same naming set the rows look the same, so range and picture can stay.
    if (NamingSet() == before) return;
    if (canvas) canvas->highlight = -1;
    SetPitchRange();
    if (canvas) canvas->Redraw();
}

// The clamped bar is written back to the scroll bar, so both agree whoever asked for the scroll.
void PianoRoll::ScrollToBar(int bar) {
    firstBar = std::clamp(bar, 0, std::max(0, lastBar));
    barScroll.SetPosition(firstBar);
    if (toolbar) toolbar->RedrawStatus();
    if (canvas) canvas->Redraw();
}

void PianoRoll::ScrollToOffset(int offset) {
    if (!canvas) return;
    // Only the lower end is checked here; the upper one comes from the range set on the scroll
    // bar.
    canvas->verticalOffset = std::max(0, offset);
    canvas->Redraw();
}

// ---- the time selection -------------------------------------------------------------

void PianoRoll::ReservedOperation() {
    SelectBars();
}

// Widens the selection outwards to bar lines, a bar being four times the division whatever the
// time signature. At division 480, 2000 to 4000 becomes 1920 to 5760. The sums are done in 64 bits
// and the end is capped, because the next bar line can lie past the 32-bit range.
void PianoRoll::SelectBars() {
    if (!canvas || !canvas->HasSelection()) return;
    const std::int64_t bar = 4 * static_cast<std::int64_t>(Division());
    const std::int64_t a = std::min(canvas->selectionStart, canvas->selectionEnd);
    const std::int64_t b = std::max(canvas->selectionStart, canvas->selectionEnd);
    canvas->selectionStart = static_cast<std::int32_t>(a / bar * bar);
    canvas->selectionEnd =
        static_cast<std::int32_t>(std::min<std::int64_t>(INT32_MAX, (b / bar + 1) * bar));
    canvas->ShowInvertedFigures();
    SelectionChanged();
}

void PianoRoll::SelectAll() {
    if (!canvas) return;
    canvas->selectionStart = 0;
    // The last bar lies well past the latest event, so the range takes in the whole track; the
    // product is made in 64 bits before it is capped.
    canvas->selectionEnd = static_cast<std::int32_t>(
        std::min<std::int64_t>(INT32_MAX, static_cast<std::int64_t>(lastBar) * 4 * Division()));
    canvas->shown = true;
    // Ends a selection still being dragged, so further mouse movement does not alter this one.
    canvas->selecting = false;
    canvas->ShowInvertedFigures();
    SelectionChanged();
}

// The play limits belong to the frame, so they are set there and not in the view.
void PianoRoll::SetPlayExtent(bool start, std::int32_t time) {
    SequencerFrame* owner = Frame();
    if (!owner) return;
    if (start)
        owner->SetPlayStart(time);
    else
        owner->SetPlayStop(time);
}

// Plays through the frame without touching the track. Pitches outside 0 to 127 are ignored, since
// a drag may leave the rows. A note-on uses the view's velocity, a note-off the neutral 64; the
// off must carry the same pitch and channel as its on to end the note.
void PianoRoll::SoundNote(int pitch, bool on) {
    SequencerFrame* owner = Frame();
    if (!owner || pitch < 0 || pitch > 127) return;
    owner->PlayEvent(on ? 0x90 : 0x80, static_cast<std::uint8_t>(channel),
                     static_cast<std::uint8_t>(pitch),
                     static_cast<std::uint8_t>(on ? velocity : 64));
}

}  // namespace vell::sequencer
