// The strip of bitmap buttons along the top of the editor's frame. A button sends its
// command to the frame exactly as the menu does; the frame greys the buttons with their
// menu items.
#pragma once

#include "winlib/bitmap_button.h"
#include "winlib/toolbar.h"

namespace vell::editor {

class EditorToolbar : public winlib::Toolbar {
public:
    struct ButtonSpec {
        WORD command;
        int bitmap;
        int gapBefore;  // pixels left free before the button
    };
    static constexpr int BUTTON_COUNT = 19;
    static constexpr int BUTTON_SIZE = 24;
    // In placement order, left to right.
    static const ButtonSpec BUTTONS[BUTTON_COUNT];

    // Becomes the frame's toolbar.
    explicit EditorToolbar(winlib::MdiFrame* frame);

    winlib::MessageResult HandleMessage(const winlib::MessageRecord& msg) override;

    // The button for `command`, or null.
    winlib::BitmapButton* Button(WORD command) const;

    winlib::MdiFrame* frame;
};

}  // namespace vell::editor
