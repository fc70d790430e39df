// "STATIC": labels, icons and frames.
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <cstdlib>

#include "platform/controls_internal.h"

namespace vell::platform {
namespace {

// Builds the widget for a STATIC control from the kind in its style, a QFrame for rectangles and
// frames and a QLabel for icons and text, and handles later changes by message. MakeStatic and
// STM_SETICON share ShowIconOn, which leaves the label alone when the icon has no image.
void ShowIconOn(QLabel* label, HICON icon) {
    const QIcon* image = IconObject(icon);
    if (!label || !image) return;
    const int side = GetSystemMetrics(SM_CXICON) > 0 ? GetSystemMetrics(SM_CXICON) : 32;
    label->setPixmap(image->pixmap(side, side));
}

void ShowIcon(HWND h, HICON icon) {
    ShowIconOn(WidgetAs<QLabel>(h), icon);
}

// An icon item names its resource in its text: "#2000" or a name.
HICON IconNamed(const std::string& text) {
    if (text.empty()) return 0;
    const HINSTANCE program = GetModuleHandle(nullptr);
    // "#2000" is passed as the integer resource 2000, not as a name.
    if (text[0] == '#')
        return LoadIcon(program,
                        MAKEINTRESOURCE(static_cast<unsigned>(std::atoi(text.c_str() + 1))));
    return LoadIcon(program, text.c_str());
}

LRESULT StaticProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETTEXT: {
            const char* text = reinterpret_cast<LPCSTR>(lParam);
            // A null text is stored as an empty one.
            StoreText(h, text ? text : "");
            if (auto* label = WidgetAs<QLabel>(h)) label->setText(FromBytes(text));
            return TRUE;
        }
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case STM_SETICON:
            ShowIcon(h, static_cast<HICON>(wParam));
            return 0;
        default:
            return DefWindowProc(h, message, wParam, lParam);
    }
}

QWidget* MakeStatic(HWND h, QWidget* parent) {
    WindowRecord* w = FindWindowRecord(h);
    // The low five bits hold one kind as a number, not separate flags, so they are compared whole.
    const DWORD kind = w->style & 0x1F;
    if (kind >= SS_BLACKRECT && kind <= SS_BLACKFRAME + 2) {
        auto* frame = new QFrame(parent);
        frame->setFrameShape(kind >= SS_BLACKFRAME ? QFrame::Box : QFrame::Panel);
        return frame;
    }
    if (kind == SS_ICON) {
        auto* icon = new QLabel(parent);
        // The label is passed directly because this function has not yet returned it as the
        // window's widget.
        ShowIconOn(icon, IconNamed(w->text));
        return icon;
    }
    auto* label = new QLabel(
        QString::fromUtf8(w->text.data(), static_cast<qsizetype>(w->text.size())), parent);
    // Keeps Qt from reading text such as "<b>" as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment((kind == SS_CENTER  ? Qt::AlignHCenter
                         : kind == SS_RIGHT ? Qt::AlignRight
                                            : Qt::AlignLeft) |
                        Qt::AlignTop);
    // Other text kinds stay unwrapped.
    label->setWordWrap(kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT);
    return label;
}

const SystemClassRegistrar staticClass([] {
    RegisterSystemClass("STATIC", StaticProc, MakeStatic);
});

}  // namespace
}  // namespace vell::platform
