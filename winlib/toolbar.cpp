/*
 * Arranges child windows on a strip. They are first put side by side at a shared cursor; a later
 * Relayout ignores those positions and wraps the children in list order, so the order of
 * construction decides the order on the strip. EnableChild finds a button by its identifier, which
 * lets the frame pass command numbers directly.
 */
#include "winlib/toolbar.h"

namespace vell::winlib {

int Toolbar::placementCursor = 0;

namespace {

constexpr int kMenuColour = 4;  // COLOR_MENU

}  // namespace

Toolbar::Toolbar(WindowObject* parentObject, int r, int x0, int t)
    : Canvas(parentObject, nullptr, nullptr), rowHeight(r), leftMargin(x0), topMargin(t) {
    style = WS_CHILD | WS_VISIBLE | WS_BORDER;
    isMdiChild = 0;
    x = 0;
    y = 0;
    width = static_cast<std::int16_t>(parent && parent->width > 0 ? parent->width : 0);
    height = static_cast<std::int16_t>(r + 2 * t + 2);
    // Restarts the shared cursor, so one toolbar's children must be placed before the next toolbar
    // is constructed.
    placementCursor = x0;
}

Toolbar::~Toolbar() {
    // A frame keeps a pointer to its toolbar; it must not outlive the toolbar.
    if (auto* frame = dynamic_cast<MdiFrame*>(parent); frame && frame->toolbar == this)
        frame->toolbar = nullptr;
}

void Toolbar::FillClass(WNDCLASS& cls) {
    Canvas::FillClass(cls);
    // A class brush given as a system colour is its index plus one, as 0 means no brush.
    cls.hbrBackground = static_cast<HBRUSH>(kMenuColour + 1);
}

LPCSTR Toolbar::ClassName() const {
    return "Toolbar";
}

void Toolbar::OnPaint(PAINTSTRUCT&) {}

void Toolbar::Relayout() {
    Relayout(parent ? parent->width : width);
}

void Toolbar::PlaceChild(Window* child, int w, int h) {
    if (!child) return;
    child->Move(placementCursor, topMargin, w, h);
    placementCursor += w;
}

void Toolbar::AddGap(int pixels) {
    placementCursor += pixels;
}

void Toolbar::Relayout(int newWidth) {
    Move(x, y, newWidth, height);
    int left = leftMargin;
    int top = topMargin;
    ChildList::Cursor cursor(children);
    while (WindowObject* object = cursor.Next()) {
        auto* child = dynamic_cast<Window*>(object);
        if (!child) continue;
        // With newWidth 200, a child 30 wide at left 180 would end at 210, so it opens the next
        // row at 0, without the left margin.
        if (left + child->width > newWidth) {
            left = 0;
            top += rowHeight + topMargin;
        }
        child->Move(left, top, child->width, child->height);
        left += child->width;
    }
}

void Toolbar::EnableChild(int childId, BOOL flag) {
    ChildList::Cursor cursor(children);
    while (WindowObject* child = cursor.Next()) {
        if (child->id != childId) continue;
        child->Enable(flag);
        return;
    }
}

}  // namespace vell::winlib
