/*
 * Builds the button strip from one table and passes each click on to the frame. The constructor
 * makes a BitmapButton per row and registers the strip with the frame; HandleMessage then sends
 * WM_COMMAND to the frame's window, while Button and Release find the buttons again by command id.
 * A Stop click raises Play, Pause, Record and Loop before the frame sees it.
 */
#include "sequencer/sequencer_toolbar.h"

#include "sequencer/command_ids.h"

namespace vell::sequencer {

using namespace vell::winlib;
namespace {

constexpr int kGap = 8;
constexpr int kBig = 36;
constexpr int kSmall = 24;

}  // namespace

// Play is twice as wide as its neighbours, 72 by 36. A gap goes in front of its own row's button,
// so the three kGap rows start new groups.
const SequencerToolbar::ButtonSpec SequencerToolbar::BUTTONS[BUTTON_COUNT] = {
    {CMD_RECORD, 20007, BitmapButton::PressOnly, kBig, kBig, 0},
    {CMD_REWIND, 20008, BitmapButton::Momentary, kBig, kBig, 0},
    {CMD_PLAY, 20000, BitmapButton::PressOnly, 2 * kBig, kBig, 0},
    {CMD_FAST_FORWARD, 20003, BitmapButton::Momentary, kBig, kBig, 0},
    {CMD_STOP, 20002, BitmapButton::Momentary, kBig, kBig, 0},
    {CMD_PAUSE, 20006, BitmapButton::Toggle, kBig, kBig, 0},
    {CMD_LOOP, 20111, BitmapButton::Toggle, kBig, kBig, 0},
    {CMD_NEW, 20100, BitmapButton::Momentary, kSmall, kSmall, kGap},
    {CMD_OPEN, 20101, BitmapButton::Momentary, kSmall, kSmall, 0},
    {CMD_SAVE, 20102, BitmapButton::Momentary, kSmall, kSmall, 0},
    {CMD_DELETE, 20103, BitmapButton::Momentary, kSmall, kSmall, kGap},
    {CMD_CUT, 20104, BitmapButton::Momentary, kSmall, kSmall, 0},
    {CMD_COPY, 20105, BitmapButton::Momentary, kSmall, kSmall, 0},
    {CMD_PASTE, 20106, BitmapButton::Momentary, kSmall, kSmall, 0},
    {CMD_EVENT_LIST, 20108, BitmapButton::Momentary, kSmall, kSmall, kGap},
    {CMD_PIANO_ROLL, 20107, BitmapButton::Momentary, kSmall, kSmall, 0},
};

SequencerToolbar::SequencerToolbar(MdiFrame* owner)
    : Toolbar(owner, ROW_HEIGHT, MARGIN, MARGIN), frame(owner) {
    for (const ButtonSpec& place : BUTTONS) {
        if (place.gapBefore) AddGap(place.gapBefore);
        auto* button = new BitmapButton(this, place.command, place.bitmap, place.kind);
        PlaceChild(button, place.width, place.height);
    }
    if (frame) frame->toolbar = this;
}

// Gives null when no child has the id, or when the child that has it is not a BitmapButton, so
// callers must test the result.
BitmapButton* SequencerToolbar::Button(WORD command) const {
    ChildList::Cursor cursor(children);
    while (WindowObject* child = cursor.Next())
        if (child->id == command) return dynamic_cast<BitmapButton*>(child);
    return nullptr;
}

void SequencerToolbar::Release() {
    for (WORD command : {CMD_PLAY, CMD_PAUSE, CMD_RECORD, CMD_LOOP})
        if (BitmapButton* button = Button(command)) button->SetPressed(FALSE);
}

MessageResult SequencerToolbar::HandleMessage(const MessageRecord& msg) {
    if (msg.message == WM_COMMAND && frame && frame->handle) {
        // The strip's own Stop raises the transport, whatever the frame then does.
        if (LOWORD(msg.wParam) == CMD_STOP) Release();
        return static_cast<MessageResult>(
            SendMessage(frame->handle, WM_COMMAND, msg.wParam, msg.lParam));
    }
    // The base class runs first, so any height it takes from WM_SIZE is then replaced by 36 + 2 *
    // 4 + 2 = 46.
    const MessageResult result = Toolbar::HandleMessage(msg);
    // WM_SIZE reports the client, inside the border; the strip keeps its own height.
    if (msg.message == WM_SIZE) height = STRIP_HEIGHT;
    return result;
}

}  // namespace vell::sequencer
