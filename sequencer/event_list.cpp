/*
 * Shows a track in a list box that knows only how many lines it has. A fill walks the track's
 * linked list into lines_ and gives the box the count; the box then requests each text by index,
 * and the event is formatted at that moment. lines_ points at the track's own nodes, so it must be
 * filled again after nodes are added or removed. Changes of selection end in the frame's commands
 * being enabled or disabled by the number of selected lines.
 */
#include "sequencer/event_list.h"

#include <algorithm>
#include <cstring>

#include "platform/user.h"
#include "sequencer/command_ids.h"
#include "sequencer/command_tables.h"
#include "sequencer/current_piece.h"
#include "sequencer/event_text.h"
#include "sequencer/sequencer_app.h"
#include "sequencer/sequencer_frame.h"
#include "sequencer/track_list.h"

namespace vell::sequencer {

using namespace vell::winlib;

namespace {

// LBS_NODATA goes with LB_SETCOUNT in FillLines and the text requests in HandleMessage.
// LBS_USETABSTOPS expands the tabs that separate the columns of the event text.
constexpr DWORD kListStyle =
    WS_HSCROLL | LBS_NOINTEGRALHEIGHT | LBS_USETABSTOPS | LBS_EXTENDEDSEL | LBS_NODATA;

const MidiEvent* EventOf(const ListNode* node) {
    return static_cast<const MidiEvent*>(LIST_Data(node));
}

// Events that are neither channel nor meta events (0xF0 to 0xFE, or no status at all) have
// no line; the event text warns of them.
bool HasNoLine(const MidiEvent* e) {
    // Has to agree with the switch in AddChannelEvent: 0x95 has a line, 0xF8 and 0x40 have none. A
    // kind added only there would stay blank here.
    return e->status != MIDI_META && (e->status < 0x80 || e->status >= 0xF0);
}

TrackView* MakeEventList(MdiFrame* frame, const std::string& caption, int track,
                         TrackListWindow* list) {
    return new EventListWindow(frame, caption, track, list);
}

}  // namespace

void RegisterEventListView() {
    SetTrackViewMaker(TrackViewKind::EventList, MakeEventList);
}

EventListWindow::EventListWindow(MdiFrame* owner, const std::string& caption, int track,
                                 TrackListWindow* list)
    : TrackView(owner, caption, track, list), listBox(this, EVENT_LIST_BOX_ID) {
    menuName = MAKEINTRESOURCE(MENU_EVENT_LIST);
    style |= WS_CLIPSIBLINGS;
    width = EVENT_LIST_WIDTH;
    height = EVENT_LIST_HEIGHT;
    icon = LoadIcon(ProgramInstance(), MAKEINTRESOURCE(ICON_EVENT_LIST));
    listBox.style |= kListStyle;
    listBox.x = 0;
    listBox.y = 0;
    listBox.width = EVENT_LIST_BOX_WIDTH;
    listBox.height = EVENT_LIST_BOX_HEIGHT;
}

LPCSTR EventListWindow::ClassName() const {
    return TrackViewClassName(TrackViewKind::EventList);
}

void EventListWindow::Create() {
    TrackView::Create();
    if (!handle) return;
    if (const SequencerApp* app = TheSequencerApp()) listBox.SetFont(app->eventListFont);
    FillLines(true);
    // Made active before its list existed, the window passes the keys on now.
    if (frame && frame->FindActiveChild() == this) SetFocus(listBox.handle);
}

void EventListWindow::SetFont(HFONT font) {
    listBox.SetFont(font);
}

// A client area of 392 by 465 gives a box of 391 by 464. WM_SIZE can arrive before the box exists,
// hence the handle test.
void EventListWindow::FitListBox() {
    if (!listBox.handle || !handle) return;
    RECT inner{};
    GetClientRect(handle, &inner);
    MoveWindow(listBox.handle, 0, 0, inner.right - 1, inner.bottom - 1, TRUE);
}

// lines_ is complete before LB_SETCOUNT, so a request for any line of the new count finds its
// node. The reset also drops the selection.
void EventListWindow::FillLines(bool relayout) {
    lines_.clear();
    if (!listBox.handle) return;
    SendMessage(listBox.handle, LB_RESETCONTENT, 0, 0);
    if (HasTrack())
        for (ListNode* node = Track(); node; node = node->next) lines_.push_back(node);
    SendMessage(listBox.handle, LB_SETCOUNT, lines_.size(), 0);
    if (relayout) {
        FitListBox();
        if (frame) frame->DisableCommands(COND_NO_SELECTION | COND_NOT_SINGLE_EVENT);
    }
    // Every refresh warns of the events that have no line, as formatting them does.
    const int division = ThePiece().header.division;
    // The returned text is discarded, as only the warning is wanted. The loop runs over a copy so
    // that a refill of lines_ during it would not invalidate the iteration.
    for (const ListNode* node : std::vector<ListNode*>(lines_))
        if (HasNoLine(EventOf(node))) EventText(EventOf(node), division);
}

void EventListWindow::Fill() {
    FillLines(true);
}

void EventListWindow::Refresh() {
    TrackView::Refresh();
    FillLines(false);
}

bool EventListWindow::SkipsLightRefresh() {
    return false;
}

// With three lines, 0 to 2 give a node; -1 and 3 give null.
ListNode* EventListWindow::EventOfLine(int line) const {
    if (line < 0 || line >= LineCount()) return nullptr;
    return lines_[static_cast<std::size_t>(line)];
}

void EventListWindow::ReadSelection() {
    ClearSelection();
    if (!listBox.handle) return;
    // Starting at -1 makes an unanswered request look like an empty range, which the test below
    // rejects.
    LONG last = -1;
    const auto first = static_cast<int>(
        SendMessage(listBox.handle, LB_GETSELBOUNDS, 0, reinterpret_cast<LPARAM>(&last)));
    if (first < 0 || last < first) return;
    selFirst = EventOfLine(first);
    selLast = EventOfLine(static_cast<int>(last));
    // Both ends are set or neither is, so no half-open selection is left behind.
    if (!selFirst || !selLast) ClearSelection();
}

void EventListWindow::SelectionChanged() {
    if (!frame) return;
    frame->UseCommandTable(EVENT_LIST_COMMAND_TABLE);
    // An error answer is negative and counts as no selection. One line enables both groups of
    // commands; three lines enable those needing a selection and disable those needing a single
    // event.
    const LRESULT selected = listBox.handle ? SendMessage(listBox.handle, LB_GETSELCOUNT, 0, 0) : 0;
    if (selected <= 0) {
        frame->DisableCommands(COND_NO_SELECTION | COND_NOT_SINGLE_EVENT);
    } else if (selected == 1) {
        frame->EnableCommands(COND_NO_SELECTION | COND_NOT_SINGLE_EVENT);
    } else {
        frame->DisableCommands(COND_NOT_SINGLE_EVENT);
        frame->EnableCommands(COND_NO_SELECTION);
    }
}

void EventListWindow::OnActivate() {
    SelectionChanged();
    // The active list takes the keys, as a click in it would give them.
    if (listBox.handle && GetFocus() != listBox.handle) SetFocus(listBox.handle);
}

void EventListWindow::SelectAll() {
    if (!listBox.handle) return;
    const LRESULT count = SendMessage(listBox.handle, LB_GETCOUNT, 0, 0);
    // The range is inclusive, so ten lines are 0 to 9. An empty list is skipped because its last
    // index would be -1.
    if (count > 0)
        SendMessage(listBox.handle, LB_SELITEMRANGEEX, 0, static_cast<LPARAM>(count - 1));
    // A list box sends LBN_SELCHANGE for the user's own changes, not for a selection made by
    // message, so the commands are updated here.
    SelectionChanged();
}

// Answers with an empty string for a line out of range or an event without a line. Testing
// HasNoLine first keeps each repaint from raising the warning again. textMax counts the
// terminator: 80 leaves room for 79 characters.
void EventListWindow::AnswerLineText(NMLBDISPINFO& request) const {
    if (!request.text || request.textMax <= 0) return;
    request.text[0] = '\0';
    const ListNode* node = EventOfLine(request.item);
    if (!node || HasNoLine(EventOf(node))) return;
    const std::string line = EventText(EventOf(node), ThePiece().header.division);
    const std::size_t n = std::min(line.size(), static_cast<std::size_t>(request.textMax - 1));
    std::memcpy(request.text, line.data(), n);
    request.text[n] = '\0';
}

MessageResult EventListWindow::HandleMessage(const MessageRecord& msg) {
    switch (msg.message) {
        case WM_NOTIFY: {
            auto* request = reinterpret_cast<NMLBDISPINFO*>(msg.lParam);
            if (request && request->hdr.code == LBN_GETDISPINFO &&
                request->hdr.hwndFrom == listBox.handle) {
                AnswerLineText(*request);
                return 0;
            }
            break;
        }
        case WM_SIZE: {
            // The base class handles the new size first, then the box is fitted to the resulting
            // client area.
            const MessageResult result = TrackView::HandleMessage(msg);
            FitListBox();
            return result;
        }
        case WM_COMMAND:
            // A control's notification names the control; a menu's or a key's command
            // names none.
            if (LOWORD(msg.wParam) == EVENT_LIST_BOX_ID && LOWORD(msg.lParam) != 0) {
                const WORD code = NotificationCode(msg);
                if (code == LBN_SELCHANGE) SelectionChanged();
                if (code == LBN_DBLCLK) RunViewCommand(CMD_MODIFY_EVENT);
                return 0;
            }
            break;
        case WM_SETFOCUS:
            // The keys are for the lines.
            if (listBox.handle) SetFocus(listBox.handle);
            return 0;
        default:
            break;
    }
    return TrackView::HandleMessage(msg);
}

}  // namespace vell::sequencer
