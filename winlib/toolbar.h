// A bordered strip along a window that lays its buttons out in rows.
#pragma once

#include "winlib/canvas.h"

namespace vell::winlib {

class Toolbar : public Canvas {
public:
    // rowHeight R, left margin X0, top margin T; the strip is R + 2T + 2 high.
    Toolbar(WindowObject* parent, int rowHeight, int leftMargin, int topMargin);
    ~Toolbar() override;

    void FillClass(WNDCLASS& cls) override;
    LPCSTR ClassName() const override;
    void OnPaint(PAINTSTRUCT& paint) override;
    // Slot 16: lays out again to the parent's width.
    virtual void Relayout();

    // Puts `child` at the placement cursor and advances the cursor past it.
    void PlaceChild(Window* child, int width, int height);
    void AddGap(int pixels);
    // Moves the strip to `width` and wraps the children into rows that fit it.
    void Relayout(int width);
    void EnableChild(int id, BOOL flag);

    int rowHeight, leftMargin, topMargin;

    // One cursor for all toolbars; the last constructed toolbar owns it.
    static int placementCursor;
};

}  // namespace vell::winlib
