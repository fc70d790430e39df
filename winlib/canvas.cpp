/*
 * Turns WM_PAINT into a call of the OnPaint hook between BeginPaint and EndPaint, holding the
 * device context in paintDC for just that span; other messages go on to Window.
 */
#include "winlib/canvas.h"

namespace vell::winlib {

Canvas::Canvas(WindowObject* parentObject, LPCSTR text, LPCSTR menu)
    : Window(parentObject, text, menu) {}

Canvas::Canvas(WindowObject* parentObject, LPCSTR text, int left, int top, int w, int h,
               LPCSTR menu)
    : Window(parentObject, text, left, top, w, h, menu) {}

LPCSTR Canvas::ClassName() const {
    return "Canvas";
}

void Canvas::OnPaint(PAINTSTRUCT&) {}

MessageResult Canvas::HandleMessage(const MessageRecord& msg) {
    if (msg.message != WM_PAINT) return Window::HandleMessage(msg);
    PAINTSTRUCT paint{};
    paintDC = BeginPaint(handle, &paint);
    OnPaint(paint);
    EndPaint(handle, &paint);
    paintDC = 0;
    return 0;
}

}  // namespace vell::winlib
