// The strip of transport and file buttons along the top of the sequencer's frame. Each
// button sends its command to the frame; the frame greys them with the menu.
#pragma once

#include "winlib/bitmap_button.h"
#include "winlib/toolbar.h"

namespace vell::sequencer {

class SequencerToolbar : public winlib::Toolbar {
public:
    struct ButtonSpec {
        WORD command;
        int bitmap;
        int kind;
        int width, height;
        int gapBefore;
    };
    static constexpr int BUTTON_COUNT = 16;
    static constexpr int ROW_HEIGHT = 36;
    static constexpr int MARGIN = 4;
    static constexpr int STRIP_HEIGHT = ROW_HEIGHT + 2 * MARGIN + 2;
    // Left to right.
    static const ButtonSpec BUTTONS[BUTTON_COUNT];

    // Becomes the frame's toolbar.
    explicit SequencerToolbar(winlib::MdiFrame* frame);

    winlib::MessageResult HandleMessage(const winlib::MessageRecord& msg) override;

    winlib::BitmapButton* Button(WORD command) const;
    // Raises Play, Pause, Record and Loop.
    void Release();

    winlib::MdiFrame* frame;
};

}  // namespace vell::sequencer
