/*
 * Forwards the canvas's mouse messages and paints to its staff view, leaving other messages to the
 * base canvas.
 */
#include "editor/staff_canvas.h"

#include "editor/staff_view.h"

namespace vell::editor {

using namespace vell::winlib;

StaffCanvas::StaffCanvas(StaffView* owner) : Canvas(owner, nullptr), view(owner) {}

MessageResult StaffCanvas::HandleMessage(const MessageRecord& msg) {
    switch (msg.message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_MOUSEMOVE:
        case WM_RBUTTONDOWN:
            if (view) view->CanvasMouse(msg);
            return 0;
        case WM_SETCURSOR:
            // Returning 1 tells the system the cursor has been set; otherwise default handling
            // could replace it.
            SetCursor(StaffViewCursor());
            return 1;
        default:
            return Canvas::HandleMessage(msg);
    }
}

void StaffCanvas::OnPaint(PAINTSTRUCT&) {
    if (view) view->PaintCanvas(paintDC);
}

}  // namespace vell::editor
