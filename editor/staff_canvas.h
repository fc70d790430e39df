// The staff view's canvas: hands its paints and mouse messages to the view and holds
// the vertical offset.
#pragma once

#include "winlib/canvas.h"

namespace vell::editor {

class StaffView;

class StaffCanvas : public winlib::Canvas {
public:
    explicit StaffCanvas(StaffView* view);

    winlib::MessageResult HandleMessage(const winlib::MessageRecord& msg) override;
    void OnPaint(PAINTSTRUCT& paint) override;

    StaffView* view;
    int verticalOffset = 0;
};

// The cursor the canvases show: 5001 in insert mode, else 5000.
HCURSOR StaffViewCursor();

}  // namespace vell::editor
