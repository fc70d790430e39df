/*
 * Shows the current piece as a list box with a line per track and owns the bookkeeping for the
 * views opened on single tracks. AppendTrack and RemoveTrack change the piece's track vector,
 * after stopping playback, and end in Rebuild, which makes the lines again and passes them on to
 * the view captions. Views enter the shared `views` vector in OpenView and leave it through
 * ForgetView, called from their destructor. A track is known by its index alone, so a removal must
 * renumber both the views and the undo record.
 */
#include "sequencer/track_list.h"

#include <algorithm>
#include <cstring>

#include "midi/track.h"
#include "platform/user.h"
#include "sequencer/command_ids.h"
#include "sequencer/command_tables.h"
#include "sequencer/current_piece.h"
#include "sequencer/sequencer_app.h"
#include "sequencer/sequencer_frame.h"
#include "sequencer/sequencer_toolbar.h"
#include "sequencer/undo_record.h"

namespace vell::sequencer {

using namespace vell::winlib;
namespace {

// LBS_NOINTEGRALHEIGHT lets the box keep the exact height FitListBox gives it instead of shrinking
// to a whole number of lines.
constexpr DWORD kListStyle = WS_CLIPSIBLINGS | WS_HSCROLL | LBS_NOINTEGRALHEIGHT | LBS_USETABSTOPS;

// The text ends at the first NUL or at the length held in the low 16 bits of `length`, whichever
// comes first, so the data needs no terminator.
std::string MetaText(const MidiEvent* e) {
    const auto* text = reinterpret_cast<const char*>(e->data);
    return std::string(text, strnlen(text, static_cast<std::size_t>(e->length & 0xFFFF)));
}

// OpenView and RetitleViews both build captions here; RetitleViews compares the result with the
// shown title, so the two must agree to the letter.
std::string ViewCaption(TrackViewKind kind, const std::string& line) {
    return line + (kind == TrackViewKind::EventList ? " (Event List)" : " (Piano Roll)");
}

// The kind is read back from the window class name; a name other than the event list's counts as a
// piano roll.
TrackViewKind KindOf(const TrackView* view) {
    return std::strcmp(view->ClassName(), TrackViewClassName(TrackViewKind::EventList)) == 0
               ? TrackViewKind::EventList
               : TrackViewKind::PianoRoll;
}

}  // namespace

// The events name A, name B, instrument X, name C give B and X. A null track gives "Un-named" and
// no instrument, while a name event with empty text counts as found and leaves the name empty.
void TrackNames(ListNode* track, std::string* name, std::string* instrument) {
    bool haveName = false, haveInstrument = false;
    name->clear();
    instrument->clear();
    // Stops once both are found: a later duplicate is ignored, an earlier one replaced
    // only while the other is still missing.
    for (ListNode* node = track; node && !(haveName && haveInstrument); node = node->next) {
        const auto* e = static_cast<const MidiEvent*>(LIST_Data(node));
        if (e->status != MIDI_META) continue;
        if (e->metaType == META_TRACK_NAME) {
            *name = MetaText(e);
            haveName = true;
        } else if (e->metaType == META_INSTRUMENT) {
            *instrument = MetaText(e);
            haveInstrument = true;
        }
    }
    if (!haveName) *name = "Un-named";
}

// Track 0 named Piano with instrument Grand gives "Track 0:   Piano (Grand)". Indexes are shown
// from 0, as the piece counts them.
std::string TrackLine(int index, ListNode* track) {
    std::string name, instrument;
    TrackNames(track, &name, &instrument);
    std::string line = "Track " + std::to_string(index) + ":   " + name;
    if (!instrument.empty()) line += " (" + instrument + ")";
    return line;
}

TrackListWindow::TrackListWindow(SequencerFrame* owner)
    : Window(owner, "Track Listing", MAKEINTRESOURCE(MENU_TRACK_LIST)),
      listBox(this, TRACK_LIST_BOX_ID),
      frame(owner) {
    x = 0;
    y = 0;
    width = TRACK_LIST_WIDTH;
    height = TRACK_LIST_HEIGHT;
    windowMenuPosition = TRACK_LIST_WINDOW_MENU_POSITION;
    listBox.style |= kListStyle;
    icon = LoadIcon(ProgramInstance(), MAKEINTRESOURCE(ICON_TRACK_LIST));
}

// Views may outlive the list, so each loses its pointer here and its destructor then skips
// ForgetView. The frame's pointer is cleared only if it still means this window.
TrackListWindow::~TrackListWindow() {
    for (TrackView* view : views) view->trackList = nullptr;
    views.clear();
    if (frame && frame->trackList == this) frame->trackList = nullptr;
}

LPCSTR TrackListWindow::ClassName() const {
    return "TRACKLISTBOX";
}

void TrackListWindow::Create() {
    Window::Create();
    if (!handle) return;
    FitListBox();
    ApplyFonts();
}

// The size message can arrive before the list box exists, hence the handle check. The box stays
// one pixel short of the client area: 500 by 400 gives 499 by 399.
void TrackListWindow::FitListBox() {
    if (!listBox.handle) return;
    RECT inner{};
    GetClientRect(handle, &inner);
    MoveWindow(listBox.handle, 0, 0, inner.right - 1, inner.bottom - 1, TRUE);
}

MessageResult TrackListWindow::HandleMessage(const MessageRecord& msg) {
    switch (msg.message) {
        case WM_SIZE: {
            const MessageResult result = Window::HandleMessage(msg);
            FitListBox();
            return result;
        }
        case WM_CLOSE:
            // The list stands for the piece: closing it is closing the piece.
            if (frame && frame->handle) PostMessage(frame->handle, WM_COMMAND, CMD_CLOSE, 0);
            // The base handler is not called, so the window stays open until the frame acts on the
            // posted command, which it is free to refuse.
            return 0;
        case WM_COMMAND:
            // A control's notification carries its window handle in lParam and a menu command
            // carries 0, so a menu command with the same id is not mistaken for the list box.
            if (LOWORD(msg.wParam) == TRACK_LIST_BOX_ID && msg.lParam != 0) {
                OnListNotification(HIWORD(msg.lParam));
                return 0;
            }
            if (RunCommand(LOWORD(msg.wParam))) return 0;
            break;
        default:
            break;
    }
    return Window::HandleMessage(msg);
}

void TrackListWindow::OnActivate() {
    // A view's table greys the command that opens its own kind; the track list offers both.
    if (frame) frame->UseCommandTable(FRAME_COMMAND_TABLE);
    ShowSelectionState();
    if (frame) frame->EnableCommands(COND_NOT_SINGLE_EVENT);
}

void TrackListWindow::ShowSelectionState() {
    if (!frame) return;
    if (SelectedTrack() < 0)
        frame->DisableCommands(COND_NO_SELECTION);
    else
        frame->EnableCommands(COND_NO_SELECTION);
}

// Windows sends LBN_SELCHANGE for the user's choices but not for LB_SETCURSEL, which is why
// SelectLine updates the command state itself.
void TrackListWindow::OnListNotification(WORD code) {
    if (code == LBN_SELCHANGE) {
        ShowSelectionState();
        if (frame) frame->EnableCommands(COND_NOT_SINGLE_EVENT);
    } else if (code == LBN_DBLCLK) {
        const int line = SelectedTrack();
        if (line >= 0) OpenViewsOfLine(line);
    }
}

// Making the lines again drops the selection, and the commands that need one are disabled to
// match. A caller that wants the line kept must read it before and call SelectLine after, as
// RefreshTrack does. Without a list box the view captions are still brought up to date.
void TrackListWindow::Rebuild() {
    // Each line once: making it may walk the whole track.
    const CurrentPiece& piece = ThePiece();
    std::vector<std::string> lines;
    for (int i = 0; i < piece.TrackCount(); ++i)
        lines.push_back(TrackLine(i, piece.tracks[static_cast<std::size_t>(i)]));
    if (listBox.handle) {
        SendMessage(listBox.handle, LB_RESETCONTENT, 0, 0);
        for (const std::string& line : lines) listBox.AddString(line.c_str());
    }
    FitListBox();
    RetitleViews(lines);
    if (frame) frame->DisableCommands(COND_NO_SELECTION);
}

void TrackListWindow::RetitleViews(const std::vector<std::string>& lines) {
    // A view's caption names its track's line, which renumbering and renaming change.
    for (TrackView* view : views) {
        // A view joins `views` before its window is created, so a null handle can turn up here.
        if (!view->handle || view->trackIndex < 0 ||
            static_cast<std::size_t>(view->trackIndex) >= lines.size())
            continue;
        const std::string caption =
            ViewCaption(KindOf(view), lines[static_cast<std::size_t>(view->trackIndex)]);
        // The extra character is room for the terminator: a title of 7 characters needs a buffer
        // of 8, and the resize to the returned 7 drops the NUL again.
        std::string shown(static_cast<std::size_t>(GetWindowTextLength(view->handle)) + 1, '\0');
        shown.resize(static_cast<std::size_t>(
            GetWindowText(view->handle, shown.data(), static_cast<int>(shown.size()))));
        // An unchanged title is left alone, which saves repainting the caption on each rebuild.
        if (caption != shown) SetWindowText(view->handle, caption.c_str());
    }
}

void TrackListWindow::RefreshTrack(int track) {
    // The loop walks a copy, so a view that leaves `views` during a refresh does not upset the
    // iteration.
    for (TrackView* view : std::vector<TrackView*>(views))
        if (track == -1 || view->trackIndex == track) view->Refresh();
    // The line stays selected when its track is still there.
    const int selected = SelectedTrack();
    Rebuild();
    if (selected >= 0 && selected < ThePiece().TrackCount()) SelectLine(selected);
}

// The list is taken over in either case: at the limit it is deleted here, so the caller must not
// use it after the call.
void TrackListWindow::AppendTrack(ListNode* list) {
    CurrentPiece& piece = ThePiece();
    if (piece.tracks.size() >= MAX_TRACKS) {
        if (list) Midi_TrackDelete(list);
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    // The playback reads a fixed number of tracks.
    if (frame) frame->StopPlaying();
    piece.tracks.push_back(list);
    piece.CountTracks();
    Rebuild();
    piece.modified = true;
}

// Answers null for an index out of range and also for a track that was empty, so null alone does
// not tell a failure.
ListNode* TrackListWindow::RemoveTrack(int track) {
    CurrentPiece& piece = ThePiece();
    if (track < 0 || track >= piece.TrackCount()) return nullptr;
    if (frame) frame->StopPlaying();
    UndoRecord& undo = TheUndoRecord();
    // With track 2 removed, a record for track 2 is discarded, one for track 3 becomes 2 and one
    // for track 1 stays.
    if (undo.trackIndex == track)
        undo.Discard();
    else if (undo.trackIndex > track)
        --undo.trackIndex;
    ListNode* list = piece.tracks[static_cast<std::size_t>(track)];
    piece.tracks.erase(piece.tracks.begin() + track);
    if (piece.tracks.empty()) piece.tracks.shrink_to_fit();
    piece.CountTracks();
    // Destroying comes before renumbering: otherwise a view of track 3 would already be numbered 2
    // and be closed in its place. The copy is needed because a dying view erases itself from
    // `views`.
    for (TrackView* view : std::vector<TrackView*>(views))
        if (view->trackIndex == track) view->Destroy();
    for (TrackView* view : std::vector<TrackView*>(views)) {
        if (view->trackIndex <= track) continue;
        --view->trackIndex;
        // The refresh follows the new index, since the view finds its track through it.
        view->Refresh();
    }
    piece.modified = true;
    Rebuild();
    return list;
}

void TrackListWindow::CloseAllViews() {
    for (TrackView* view : std::vector<TrackView*>(views)) view->Destroy();
    views.clear();
}

void TrackListWindow::ForgetView(TrackView* view) {
    views.erase(std::remove(views.begin(), views.end(), view), views.end());
}

void TrackListWindow::ApplyFonts() {
    SequencerApp* app = frame ? frame->app : nullptr;
    if (!app) return;
    listBox.SetFont(app->trackListFont);
    for (TrackView* view : views) view->SetFont(app->eventListFont);
}

// The notification loops walk `views` itself, so a view must not open or destroy a view while it
// answers one.
void TrackListWindow::NotifyPlayStart(std::int32_t time) {
    for (TrackView* view : views) view->NotifyPlayStart(time);
}

void TrackListWindow::NotifyStopped() {
    for (TrackView* view : views) view->NotifyStopped();
}

void TrackListWindow::NotifyTime(std::int32_t time) {
    for (TrackView* view : views) view->NotifyTime(time);
}

void TrackListWindow::NotifyExtents() {
    for (TrackView* view : views) view->NotifyExtents();
}

// A track has at most one view of each kind; asking again answers the open one without activating
// it. Null means a bad index, no frame, no registered maker or a window that could not be created.
TrackView* TrackListWindow::OpenView(TrackViewKind kind, int track) {
    if (track < 0 || track >= ThePiece().TrackCount() || !frame) return nullptr;
    const char* className = TrackViewClassName(kind);
    for (TrackView* view : views)
        if (view->trackIndex == track && std::strcmp(view->ClassName(), className) == 0)
            return view;
    const TrackViewMaker make = GetTrackViewMaker(kind);
    if (!make) return nullptr;
    const std::string line = TrackLine(track, ThePiece().tracks[static_cast<std::size_t>(track)]);
    TrackView* view = make(frame, ViewCaption(kind, line), track, this);
    if (!view) return nullptr;
    views.push_back(view);
    frame->CreateChild(view);
    if (!view->handle) {
        view->Destroy();
        return nullptr;
    }
    if (frame->app) view->SetFont(frame->app->eventListFont);
    return view;
}

TrackView* TrackListWindow::OpenEventList(int track) {
    return OpenView(TrackViewKind::EventList, track);
}

TrackView* TrackListWindow::OpenPianoRoll(int track) {
    return OpenView(TrackViewKind::PianoRoll, track);
}

// The settings decide which views a double click opens. The roll is activated last and so ends up
// in front; the two are laid out only when both are there.
void TrackListWindow::OpenViewsOfLine(int line) {
    const SequencerApp* app = frame ? frame->app : nullptr;
    if (!app) return;
    const auto activate = [this](TrackView* view) {
        if (view && view->handle) SendMessage(frame->mdiClient, WM_MDIACTIVATE, view->handle, 0);
    };
    TrackView* events = nullptr;
    TrackView* roll = nullptr;
    if (app->settings.raiseEvtList) activate(events = OpenEventList(line));
    if (app->settings.raisePianoRoll) activate(roll = OpenPianoRoll(line));
    if (!events || !roll) return;
    const int w = frame->Width();
    int h = frame->Height();
    if (frame->toolbarVisible && frame->toolbar) h -= frame->toolbar->Height() + 1;
    const int t = GetSystemMetrics(SM_CYCAPTION);
    const int f = GetSystemMetrics(SM_CYFRAME);
    const int x = GetSystemMetrics(SM_CXFRAME);
    // The roll gets the upper two thirds. With h 600, t 20 and f 4, e is 400, the roll is 375
    // high, and the event list starts at 400 with a height of 173.
    const int e = (h / 3) * 2;
    roll->Move(0, 0, w - 2 * x, e - t - f - 1);
    events->Move(0, e, w - 2 * x, h - e - 2 * f - t + 1);
}

void TrackListWindow::SelectLine(int line) {
    if (listBox.handle) SendMessage(listBox.handle, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
    ShowSelectionState();
}

// Rebuild adds the lines in track order, so the line number serves as the track index.
// LB_GETCURSEL answers a negative value when nothing is selected.
int TrackListWindow::SelectedTrack() const {
    if (!listBox.handle) return -1;
    const LRESULT line = SendMessage(listBox.handle, LB_GETCURSEL, 0, 0);
    return line < 0 ? -1 : static_cast<int>(line);
}

}  // namespace vell::sequencer
