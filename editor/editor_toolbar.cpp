#include "editor/editor_toolbar.h"

namespace vell::editor {

using namespace vell::winlib;

namespace {

constexpr int kRowHeight = 24;
constexpr int kMargin = 4;
constexpr int kGroupGap = 8;
constexpr int kStripHeight = kRowHeight + 2 * kMargin + 2;

}  // namespace

const EditorToolbar::ButtonSpec EditorToolbar::BUTTONS[BUTTON_COUNT] = {
    {101, 3000, 0},         {102, 3001, 0}, {105, 3002, 0}, {205, 3003, kGroupGap}, {202, 3004, 0},
    {203, 3005, 0},         {204, 3006, 0}, {206, 3008, 0}, {501, 3007, kGroupGap}, {503, 3136, 0},
    {504, 3011, 0},         {505, 3012, 0}, {507, 3009, 0}, {508, 3135, 0},         {510, 3010, 0},
    {601, 3130, kGroupGap}, {602, 3131, 0}, {603, 3132, 0}, {604, 3133, 0},
};

EditorToolbar::EditorToolbar(MdiFrame* owner)
    : Toolbar(owner, kRowHeight, kMargin, kMargin), frame(owner) {
    for (const ButtonSpec& place : BUTTONS) {
        if (place.gapBefore) AddGap(place.gapBefore);
        auto* button = new BitmapButton(this, place.command, place.bitmap, BitmapButton::Momentary);
        PlaceChild(button, BUTTON_SIZE, BUTTON_SIZE);
    }
    if (frame) frame->toolbar = this;
}

BitmapButton* EditorToolbar::Button(WORD command) const {
    ChildList::Cursor cursor(children);
    while (WindowObject* child = cursor.Next())
        if (child->id == command) return dynamic_cast<BitmapButton*>(child);
    return nullptr;
}

MessageResult EditorToolbar::HandleMessage(const MessageRecord& msg) {
    // The buttons report to the strip; their commands are the frame's.
    if (msg.message == WM_COMMAND && frame && frame->handle)
        return static_cast<MessageResult>(
            SendMessage(frame->handle, WM_COMMAND, msg.wParam, msg.lParam));
    const MessageResult result = Toolbar::HandleMessage(msg);
    // WM_SIZE reports the client, inside the border; the frame sizes the strip from
    // this field, which would shrink it by the border on every resize of the frame.
    if (msg.message == WM_SIZE) height = kStripHeight;
    return result;
}

}  // namespace vell::editor
