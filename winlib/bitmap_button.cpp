/*
 * Shows a push button as a framed picture and turns mouse clicks into commands. Prepare builds one
 * bitmap holding the normal picture beside a greyed one, and DrawButton copies the half that
 * enabled selects. WM_PAINT, the owner-draw calls and SetPressed all end in DrawButton, which
 * relies on the width and height stored by TakeSize. A mouse press changes the look at once;
 * OnButtonUp then keeps or undoes it and sends the command.
 */
#include "winlib/bitmap_button.h"

#include "winlib/dialog.h"

namespace vell::winlib {

namespace {

constexpr DWORD kOwnerDraw = 11;  // BS_OWNERDRAW
constexpr int kRaised = 0;
constexpr int kFocused = 1;
constexpr int kPressed = 2;
constexpr COLORREF kGreyedInk = RGB(128, 128, 128);  // what black becomes when greyed

// Leaves the current position at x2, y2, so DrawButton can carry on a frame with LineTo alone. GDI
// does not draw the end point itself.
void Line(HDC dc, int x1, int y1, int x2, int y2) {
    MoveTo(dc, x1, y1);
    LineTo(dc, x2, y2);
}

}  // namespace

BitmapButton::BitmapButton(WindowObject* parentObject, int itemId, int bitmapResource,
                           int buttonKind)
    : PushButton(parentObject, itemId), kind(static_cast<WORD>(buttonKind)) {
    style |= kOwnerDraw;
    Prepare(LoadBitmap(ProgramInstance(), MAKEINTRESOURCE(bitmapResource)));
    enabled = 1;
}

BitmapButton::~BitmapButton() {
    if (bitmap) DeleteObject(bitmap);
}

LPCSTR BitmapButton::ClassName() const {
    return "BMBUTTON";
}

// Takes over the loaded bitmap and deletes it at the end. If loading failed nothing is built, and
// DrawButton draws just the frame.
void BitmapButton::Prepare(HBITMAP loaded) {
    if (!loaded) return;
    BITMAP info{};
    GetObject(loaded, sizeof info, &info);
    const int w = imageWidth = info.bmWidth;
    const int h = imageHeight = info.bmHeight;

    const HDC screen = GetDC(0);
    const HDC source = CreateCompatibleDC(screen);
    const HDC target = CreateCompatibleDC(screen);
    // Made from the screen's context, because a new memory context holds a monochrome bitmap and
    // would yield another. A 16 x 15 picture gives 32 x 15, with the grey copy starting at x = 16.
    bitmap = CreateCompatibleBitmap(screen, 2 * w, h);
    ReleaseDC(0, screen);
    const HGDIOBJ oldSource = SelectObject(source, loaded);
    const HGDIOBJ oldTarget = SelectObject(target, bitmap);
    BitBlt(target, 0, 0, w, h, source, 0, 0, SRCCOPY);
    BitBlt(target, w, 0, w, h, source, 0, 0, SRCCOPY);

    // The right copy, merged with an inverted pen, is the greyed look. The pen is not the
    // menu colour: on a light menu its inverse is nearly black and the merge changes
    // nothing. Merging in mid grey turns the black picture plain grey and keeps the face.
    IntersectClipRect(target, w, 0, 2 * w, h);
    // The pen is 0x7F7F7F, and the merge ORs its inverse 0x808080 into each pixel: black becomes
    // 0x808080, while light grey 0xC0C0C0 stays as it is.
    const HPEN pen = CreatePen(PS_SOLID, 1, ~kGreyedInk & 0xFFFFFF);
    const HGDIOBJ oldPen = SelectObject(target, pen);
    SetROP2(target, R2_MERGENOTPEN);
    for (int i = 0; i < h; ++i) Line(target, w + (i % 2), i, 2 * w, i);
    SelectObject(target, oldPen);
    DeleteObject(pen);

    // Both bitmaps must leave these contexts: loaded is about to be deleted, and bitmap can be
    // selected into only one context at a time when DrawButton needs it.
    SelectObject(source, oldSource);
    SelectObject(target, oldTarget);
    DeleteDC(source);
    DeleteDC(target);
    DeleteObject(loaded);
}

void BitmapButton::DrawButton(HDC dc, int state) {
    const int w = width, h = height;
    SetMapMode(dc, MM_TEXT);
    const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    Rectangle(dc, 0, 0, w, h);

    if (bitmap) {
        const int shift = state == kPressed ? 1 : 0;
        const HDC memory = CreateCompatibleDC(dc);
        const HGDIOBJ oldImage = SelectObject(memory, bitmap);
        // Centres the picture, one pixel further right and down when pressed: a 16-pixel picture
        // on a 24-pixel button starts at x = 4, or 5 when pressed.
        BitBlt(dc, (w - imageWidth) / 2 + shift, (h - imageHeight) / 2 + shift, imageWidth,
               imageHeight, memory, enabled ? 0 : imageWidth, 0, SRCCOPY);
        SelectObject(memory, oldImage);
        DeleteDC(memory);
    }

    // The right and bottom lines fall on the rectangle's own edge, so what shows is a top and left
    // edge two pixels thick.
    if (state == kPressed) {
        Line(dc, 1, 1, w - 1, 1);
        LineTo(dc, w - 1, h - 1);
        LineTo(dc, 1, h - 1);
        LineTo(dc, 1, 1);
    } else {
        Line(dc, w - 1, 1, w - 1, h - 1);
        LineTo(dc, 1, h - 1);
        Line(dc, w - 2, 2, w - 2, h - 2);
        LineTo(dc, 2, h - 2);
        // The returned pen needs no keeping, as oldPen still holds the one to restore.
        SelectObject(dc, GetStockObject(WHITE_PEN));
        Line(dc, 1, h - 2, 1, 1);
        LineTo(dc, w - 2, 1);
        Line(dc, 2, h - 3, 2, 2);
        LineTo(dc, w - 3, 2);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

MessageResult BitmapButton::OnPaint(const MessageRecord&) {
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(handle, &paint);
    DrawButton(dc, pressed ? kPressed : kRaised);
    EndPaint(handle, &paint);
    return 0;
}

void BitmapButton::TakeSize(const DRAWITEMSTRUCT& item) {
    width = static_cast<std::int16_t>(item.rcItem.right - item.rcItem.left);
    height = static_cast<std::int16_t>(item.rcItem.bottom - item.rcItem.top);
}

void BitmapButton::DrawEntire(DRAWITEMSTRUCT& item) {
    TakeSize(item);
    DrawButton(item.hDC, kRaised);
}

// Draws with the size from the last TakeSize. DrawButton tells only kPressed apart, so a focused
// button looks raised.
void BitmapButton::DrawFocus(DRAWITEMSTRUCT& item) {
    DrawButton(item.hDC, kFocused);
}

void BitmapButton::DrawSelect(DRAWITEMSTRUCT& item) {
    DrawButton(item.hDC, kPressed);
}

void BitmapButton::Enable(BOOL flag) {
    // Set before Show, so that the repaint already picks the right half of the bitmap.
    enabled = flag ? 1 : 0;
    Show(SW_SHOWNA);  // repaints in the new look
    Control::Enable(flag);
}

void BitmapButton::SetPressed(BOOL flag) {
    const WORD wanted = flag ? 1 : 0;
    if (wanted == pressed) return;
    pressed = wanted;
    // Without a window the new state is just remembered, and OnPaint draws it later.
    if (!handle) return;
    const HDC dc = GetWindowDC(handle);
    DrawButton(dc, pressed ? kPressed : kRaised);
    ReleaseDC(handle, dc);
}

MessageResult BitmapButton::OnButtonUp() {
    ReleaseCapture();
    POINT cursor{};
    GetCursorPos(&cursor);
    RECT outer{};
    GetWindowRect(handle, &outer);
    // Cursor and window rectangle are both in screen coordinates, so they compare directly; the
    // right and bottom edges lie outside.
    const bool inside = cursor.x >= outer.left && cursor.x < outer.right && cursor.y >= outer.top &&
                        cursor.y < outer.bottom;
    if (!inside) {
        // Undo exactly what the press did (a press-only button already down stays down).
        SetPressed(pressedAtDown_);
        return 0;
    }
    // The press flipped the state, so these kinds flip back before the command goes out; other
    // kinds keep the pressed state.
    if (kind == Momentary || kind == MomentaryAlt) SetPressed(!pressed);
    // Last: the command may end this button.
    if (Dialog* dialog = ParentDialog())
        dialog->OnCommand(id);
    else if (parent)
        SendMessage(parent->handle, WM_COMMAND, id, 0);
    return 0;
}

MessageResult BitmapButton::HandleMessage(const MessageRecord& msg) {
    if (enabled) {
        switch (msg.message) {
            case WM_SETFOCUS:
                return 0;
            case WM_LBUTTONDOWN:
                // With the capture, the release reaches this button even when the cursor has left
                // it, which OnButtonUp needs to undo the press.
                SetCapture(handle);
                pressedAtDown_ = pressed;
                if (kind == PressOnly) {
                    if (!pressed) SetPressed(TRUE);
                } else {
                    SetPressed(!pressed);
                }
                return 0;
            case WM_LBUTTONUP:
                return OnButtonUp();
            default:
                break;
        }
    }
    return PushButton::HandleMessage(msg);
}

}  // namespace vell::winlib
