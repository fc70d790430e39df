// "SCROLLBAR" controls and the scroll bars of WS_HSCROLL / WS_VSCROLL windows.
#include <QEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <algorithm>
#include <functional>

#include "platform/controls_internal.h"
#include "platform/dialog_internal.h"

namespace vell::platform {
namespace {

// Turns a user's actions on a QScrollBar into posted WM_HSCROLL / WM_VSCROLL messages, and lets
// the program read and set a bar through its window handle. ConnectScrollBar puts the slider back
// after a step, page or end action and after a drag, leaving the program to answer with
// SetScrollPos. ScrollBarFor finds the bar for the public calls: the control's own widget for
// SB_CTL, otherwise one kept in WindowBars and made when first needed. PlaceWindowBars lays out
// the window's bars again after a resize or a change of visibility.
QScrollBar* BarOf(HWND h) {
    return WidgetAs<QScrollBar>(h);
}

void PostScroll(HWND bar, HWND target, Qt::Orientation orientation, UINT code, int position) {
    if (!target) return;
    // The low word of lParam carries the position and the high word the bar's handle, 16 bits
    // each. A window's own bars pass 0 as the handle.
    PostMessage(target, orientation == Qt::Horizontal ? WM_HSCROLL : WM_VSCROLL, code,
                MAKELPARAM(static_cast<WORD>(position), static_cast<WORD>(bar)));
}

// The thumb moves only when the program sets the position; a user's action is reported.
void ConnectScrollBar(QScrollBar* bar, HWND barWindow, std::function<HWND()> target) {
    // The target is looked up at each post, not once here, so a control whose parent changes
    // reports to the current one.
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar,
                     [bar, barWindow, target](int action) {
                         UINT code = SB_ENDSCROLL;
                         switch (action) {
                             case QAbstractSlider::SliderSingleStepSub:
                                 code = SB_LINEUP;
                                 break;
                             case QAbstractSlider::SliderSingleStepAdd:
                                 code = SB_LINEDOWN;
                                 break;
                             case QAbstractSlider::SliderPageStepSub:
                                 code = SB_PAGEUP;
                                 break;
                             case QAbstractSlider::SliderPageStepAdd:
                                 code = SB_PAGEDOWN;
                                 break;
                             case QAbstractSlider::SliderToMinimum:
                                 code = SB_TOP;
                                 break;
                             case QAbstractSlider::SliderToMaximum:
                                 code = SB_BOTTOM;
                                 break;
                             default:
                                 return;  // thumb drags are reported by sliderMoved
                         }
                         // Qt has already moved the slider position when this signal arrives and
                         // copies it into the value afterwards. Putting it back cancels the move:
                         // at value 10 with a step of 1, a line down makes the position 11, this
                         // line returns it to 10, and the program gets SB_LINEDOWN.
                         bar->setSliderPosition(bar->value());
                         PostScroll(barWindow, target(), bar->orientation(), code, 0);
                         PostScroll(barWindow, target(), bar->orientation(), SB_ENDSCROLL, 0);
                     });
    QObject::connect(
        bar, &QAbstractSlider::sliderMoved, bar, [bar, barWindow, target](int position) {
            PostScroll(barWindow, target(), bar->orientation(), SB_THUMBTRACK, position);
        });
    QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [bar, barWindow, target] {
        // Read before the reset below, which would lose it. Dragged from 10 to 40, the slider
        // returns to 10 and SB_THUMBPOSITION is posted with 40.
        const int position = bar->sliderPosition();
        {
            const QSignalBlocker block(bar);
            // With tracking off, Qt commits a slider position that differs from the value once
            // this handler returns. Making the two equal leaves nothing to commit.
            bar->setSliderPosition(bar->value());
        }
        PostScroll(barWindow, target(), bar->orientation(), SB_THUMBPOSITION, position);
        PostScroll(barWindow, target(), bar->orientation(), SB_ENDSCROLL, 0);
    });
}

LRESULT ScrollBarProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    // Asks the dialog to leave the arrow keys to the bar instead of moving the focus with them.
    if (message == WM_GETDLGCODE) return DLGC_WANTARROWS;
    return DefWindowProc(h, message, wParam, lParam);
}

QWidget* MakeScrollBar(HWND h, QWidget* parent) {
    const bool vertical = (StyleOf(h) & SBS_VERT) != 0;
    auto* bar = new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, parent);
    bar->setRange(0, 0);
    bar->setTracking(false);
    ConnectScrollBar(bar, h, [h] { return GetParent(h); });
    return bar;
}

// Window scroll bars of WS_HSCROLL / WS_VSCROLL windows sit along the client's edges.
struct WindowBars : WindowPart {
    // Indexed by SB_HORZ and SB_VERT. The client widget owns the bars; a QPointer turns null when
    // its bar is deleted, so WindowBar does not return a dead one.
    QPointer<QScrollBar> bars[2];
};

// A child of the client it filters, so both end together. The client already has its new size when
// the resize event arrives, and the event is passed on, not consumed.
class EdgeKeeper : public QObject {
public:
    explicit EdgeKeeper(HWND window, QObject* parent) : QObject(parent), window_(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) PlaceWindowBars(window_);
        return QObject::eventFilter(watched, event);
    }

private:
    HWND window_;
};

QScrollBar* WindowBar(HWND window, int which, bool create) {
    // An existing bar is returned whatever create says.
    if (WindowBars* made = FindPart<WindowBars>(window); made && made->bars[which])
        return made->bars[which];
    QWidget* client = ClientWidget(window);
    if (!create || !client) return nullptr;
    WindowBars& bars = *MakePart<WindowBars>(window);
    auto* bar = new QScrollBar(which == SB_HORZ ? Qt::Horizontal : Qt::Vertical, client);
    bar->setRange(0, 0);
    bar->setTracking(false);
    ConnectScrollBar(bar, 0, [window] { return window; });
    // The mark sits on the client, so the second bar does not install a second filter.
    if (!client->property("vellEdgeKeeper").toBool()) {
        client->installEventFilter(new EdgeKeeper(window, client));
        client->setProperty("vellEdgeKeeper", true);
    }
    // Stored before placing, because PlaceWindowBars finds the bar through this part.
    bars.bars[which] = bar;
    PlaceWindowBars(window);
    bar->show();
    return bar;
}

const SystemClassRegistrar scrollBarClass([] {
    RegisterSystemClass("SCROLLBAR", ScrollBarProc, MakeScrollBar);
});

}  // namespace

void PlaceWindowBars(HWND window) {
    const WindowBars* bars = FindPart<WindowBars>(window);
    QWidget* client = ClientWidget(window);
    if (!bars || !client) return;
    QScrollBar* horizontal = bars->bars[SB_HORZ];
    QScrollBar* vertical = bars->bars[SB_VERT];
    const int thick = client->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int w = client->width(), h = client->height();
    // With both bars showing, each stops short of the shared corner. In a 200 by 100 client with
    // bars 16 thick, the horizontal one is 184 wide at y 84 and the vertical one 84 high at x 184;
    // alone, a bar takes the full edge.
    const bool both = horizontal && vertical && horizontal->isVisible() && vertical->isVisible();
    if (horizontal) horizontal->setGeometry(0, h - thick, w - (both ? thick : 0), thick);
    if (vertical) vertical->setGeometry(w - thick, 0, thick, h - (both ? thick : 0));
}

QScrollBar* ScrollBarFor(HWND window, int bar, bool create) {
    if (bar == SB_CTL) return BarOf(window);
    if (bar != SB_HORZ && bar != SB_VERT) return nullptr;
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return nullptr;
    const DWORD needed = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
    // A window without the matching style bit gets no new bar, even when the caller asks for one.
    return WindowBar(window, bar, create && (w->style & needed));
}

// Through the widget, unblocked, so the notification takes the user's own path.

bool UserScrollAction(HWND window, int bar, UINT code) {
    QScrollBar* b = ScrollBarFor(window, bar, false);
    if (!b) return false;
    // Indexed by the SB_ code, so the order matters. The two empty places are the thumb codes,
    // which need a position and are refused below.
    static const QAbstractSlider::SliderAction actions[] = {
        QAbstractSlider::SliderSingleStepSub, QAbstractSlider::SliderSingleStepAdd,
        QAbstractSlider::SliderPageStepSub,   QAbstractSlider::SliderPageStepAdd,
        QAbstractSlider::SliderNoAction,      QAbstractSlider::SliderNoAction,
        QAbstractSlider::SliderToMinimum,     QAbstractSlider::SliderToMaximum};
    if (code >= std::size(actions) || actions[code] == QAbstractSlider::SliderNoAction)
        return false;
    // The handler in ConnectScrollBar turns the action back into the same code and posts it,
    // followed by SB_ENDSCROLL.
    b->triggerAction(actions[code]);
    return true;
}
}  // namespace vell::platform

using namespace vell::platform;

int SetScrollPos(HWND window, int bar, int position, BOOL) {
    QScrollBar* b = ScrollBarFor(window, bar, true);
    if (!b) return 0;
    const QSignalBlocker block(b);
    const int old = b->value();
    // Set the range first: a new bar runs from 0 to 0, so any position becomes 0. With 0 to 100, a
    // position of 150 is stored as 100.
    b->setValue(std::clamp(position, b->minimum(), b->maximum()));
    b->setSliderPosition(b->value());
    return old;
}

int GetScrollPos(HWND window, int bar) {
    // Asking does not create a bar; a missing one answers 0.
    QScrollBar* b = ScrollBarFor(window, bar, false);
    return b ? b->value() : 0;
}

BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL) {
    QScrollBar* b = ScrollBarFor(window, bar, true);
    if (!b) return FALSE;
    const QSignalBlocker block(b);
    b->setRange(std::min(minimum, maximum), std::max(minimum, maximum));
    // A page is a tenth of the range but at least 1: 0 to 255 gives 25, 0 to 5 gives 1.
    b->setPageStep(std::max(1, (b->maximum() - b->minimum()) / 10));
    if (bar != SB_CTL) {
        // An empty range hides a window's bar, as on the old desktop.
        b->setVisible(minimum != maximum);
        PlaceWindowBars(window);
    }
    return TRUE;
}

BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum) {
    QScrollBar* b = ScrollBarFor(window, bar, false);
    if (minimum) *minimum = b ? b->minimum() : 0;
    if (maximum) *maximum = b ? b->maximum() : 0;
    return b ? TRUE : FALSE;
}

BOOL ShowScrollBar(HWND window, int bar, BOOL show) {
    // For a single bar both entries are the same, and the second pass just repeats the first.
    // Hiding does not create a bar.
    const int bars[2] = {bar == SB_BOTH ? SB_HORZ : bar, bar == SB_BOTH ? SB_VERT : bar};
    bool any = false;
    for (int b : bars)
        if (QScrollBar* sb = ScrollBarFor(window, b, show != FALSE)) {
            sb->setVisible(show != FALSE);
            any = true;
        }
    PlaceWindowBars(window);
    return any ? TRUE : FALSE;
}
