/*
 * Lays out four momentary bitmap buttons around a label button and hands their commands to the
 * staff view. Nothing here moves the view: a press goes from button to strip to view, and the
 * label changes only through SetBarLabel.
 */
#include "editor/bar_navigator.h"

#include <cstdio>

#include "editor/staff_view.h"

namespace vell::editor {

using namespace vell::winlib;

namespace {

constexpr int kRowHeight = 26;
constexpr int kMargin = 4;
constexpr int kButtonWidth = 40;
constexpr int kButtonHeight = 24;
constexpr int kLabelWidth = 80;

}  // namespace

BarNavigator::BarNavigator(StaffView* owner)
    : Toolbar(owner, kRowHeight, kMargin, kMargin), view(owner) {
    pageBack = new BitmapButton(this, CMD_PAGE_BACK, 2026, BitmapButton::Momentary);
    PlaceChild(pageBack, kButtonWidth, kButtonHeight);
    AddGap(kMargin);
    barBack = new BitmapButton(this, CMD_BAR_BACK, 2037, BitmapButton::Momentary);
    PlaceChild(barBack, kButtonWidth, kButtonHeight);
    AddGap(kMargin);
    goToBar = std::make_unique<PushButton>(this, "Bar: 0");
    goToBar->id = CMD_GOTO_BAR;
    PlaceChild(goToBar.get(), kLabelWidth, kButtonHeight);
    AddGap(kMargin);
    barForward = new BitmapButton(this, CMD_BAR_FORWARD, 2012, BitmapButton::Momentary);
    PlaceChild(barForward, kButtonWidth, kButtonHeight);
    AddGap(kMargin);
    pageForward = new BitmapButton(this, CMD_PAGE_FORWARD, 2011, BitmapButton::Momentary);
    PlaceChild(pageForward, kButtonWidth, kButtonHeight);
}

MessageResult BarNavigator::HandleMessage(const MessageRecord& msg) {
    // The buttons report to the strip; their commands are the view's.
    if (msg.message == WM_COMMAND && view) return view->HandleMessage(msg);
    // Other messages, and commands while `view` is null, take the toolbar's own handling.
    return Toolbar::HandleMessage(msg);
}

void BarNavigator::SetBarLabel(int number) {
    barLabel = number;
    char text[32];
    std::snprintf(text, sizeof text, "Bar: %d", number);
    // The button's title is a heap copy that is replaced here, so the old one is released first.
    // Without a window yet, only the title changes.
    delete[] goToBar->title;
    goToBar->title = CopyTitle(text);
    if (goToBar->handle) SetWindowText(goToBar->handle, text);
}

}  // namespace vell::editor
