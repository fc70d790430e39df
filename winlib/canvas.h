// A child window that paints through a hook.
#pragma once

#include "platform/gdi.h"
#include "winlib/window_object.h"

namespace vell::winlib {

class Canvas : public Window {
public:
    Canvas(WindowObject* parent, LPCSTR title, LPCSTR menu = nullptr);
    Canvas(WindowObject* parent, LPCSTR title, int x, int y, int width, int height,
           LPCSTR menu = nullptr);

    LPCSTR ClassName() const override;
    MessageResult HandleMessage(const MessageRecord& msg) override;
    // Slot 15: draws the paint in progress through `paintDC`.
    virtual void OnPaint(PAINTSTRUCT& paint);

    HDC paintDC = 0;  // valid only inside OnPaint
};

}  // namespace vell::winlib
