// The Qt widgets that show windows: client areas that show a window's backing image and
// turn mouse events into queued messages, top-level frames with their menu bar, the border
// of WS_BORDER children; and the geometry, captions and enabled state they keep in step
// with the window records.
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QIcon>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>

#include "platform/message_queue_internal.h"
#include "platform/window_internal.h"
#include "platform/window_private.h"

namespace vell::platform {
namespace {

bool InputAllowed(HWND h) {
    for (int depth = 0; h != 0 && depth < 64; ++depth) {
        WindowRecord* w = FindWindowRecord(h);
        if (!w || !w->enabled) return false;
        h = w->parent;
    }
    return true;
}

WPARAM MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    WPARAM k = 0;
    if (buttons & Qt::LeftButton) k |= MK_LBUTTON;
    if (buttons & Qt::RightButton) k |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) k |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier) k |= MK_SHIFT;
    if (mods & Qt::ControlModifier) k |= MK_CONTROL;
    return k;
}

UINT ButtonMessage(Qt::MouseButton b, int kind) {  // kind 0 down, 1 up, 2 double
    const UINT base = b == Qt::RightButton    ? WM_RBUTTONDOWN
                      : b == Qt::MiddleButton ? WM_MBUTTONDOWN
                                              : WM_LBUTTONDOWN;
    return base + static_cast<UINT>(kind);
}

// Decorations around a top-level client, known exactly once the window system has
// framed the window, estimated from the metrics before that.
QMargins Decorations(const WindowRecord& w) {
    auto* frame = dynamic_cast<FrameWindow*>(w.widget.data());
    if (!frame) return {};
    const int mh = frame->MenuBarHeight();
    if (frame->isVisible()) {
        // shown, the window system's word holds, none (a tool window, no manager) included
        const QRect outer = frame->frameGeometry(), inner = frame->geometry();
        return {inner.left() - outer.left(), inner.top() - outer.top() + mh,
                outer.right() - inner.right(), outer.bottom() - inner.bottom()};
    }
    if (!(w.style & WS_CAPTION) && !(w.style & WS_THICKFRAME)) return {0, mh, 0, 0};
    const int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
    return {fx, fy + GetSystemMetrics(SM_CYCAPTION) + mh, fx, fy};
}

}  // namespace

QString AsShown(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

ClientArea::ClientArea(HWND window, QWidget* parent) : QWidget(parent), window_(window) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

void ClientArea::paintEvent(QPaintEvent* event) {
    WindowRecord* w = FindWindowRecord(window_);
    if (!w) return;
    // A few rectangles are blitted one by one: under a rectangular clip Qt copies the image
    // directly, where a clip of several rectangles goes through spans that wake Qt's thread
    // pool on every paint (a play cursor's two thin strips each time). A large damage of many
    // rectangles is drawn at once.
    constexpr int kBlittedRects = 8;
    const QRegion& damage = event->region();
    QPainter p(this);
    if (damage.rectCount() > kBlittedRects) {
        p.drawImage(0, 0, w->image);
        return;
    }
    for (const QRect& r : damage) {
        p.setClipRect(r);
        p.drawImage(0, 0, w->image);
    }
}

void ClientArea::resizeEvent(QResizeEvent*) {
    QtEventScope scope;
    ClientResized(window_);
}

void ClientArea::Mouse(QMouseEvent* e, int kind) {
    QtEventScope scope;
    const QPoint global = e->globalPosition().toPoint();
    NoteCursor(global.x(), global.y());
    HWND target = GetCapture() ? GetCapture() : window_;
    WindowRecord* t = FindWindowRecord(target);
    if (!t || !t->client || !InputAllowed(target)) return;
    const QPoint local = t->client->mapFromGlobal(global);
    const LPARAM pos = MAKELPARAM(static_cast<WORD>(local.x()), static_cast<WORD>(local.y()));
    WPARAM keys = MouseKeys(e->buttons(), e->modifiers());
    NoteModifiers(e->modifiers());
    NotePointerWindow(target);
    if (kind < 0) {
        // the program may choose the shape; the default takes the class cursor
        if (!SendMessage(target, WM_SETCURSOR, target, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)))
            ApplyClassCursor(target);
        if (!IsWindow(target)) return;
        PostInputMessage(target, WM_MOUSEMOVE, keys, pos);
        return;
    }
    if (kind == 2 && !(t->cls && (t->cls->wc.style & CS_DBLCLKS))) kind = 0;  // a second press
    if (kind == 1)
        keys &= ~static_cast<WPARAM>(e->button() == Qt::LeftButton    ? MK_LBUTTON
                                     : e->button() == Qt::RightButton ? MK_RBUTTON
                                                                      : MK_MBUTTON);
    PostInputMessage(target, ButtonMessage(e->button(), kind), keys, pos);
}

void ClientArea::mousePressEvent(QMouseEvent* e) {
    Mouse(e, 0);
}
void ClientArea::mouseReleaseEvent(QMouseEvent* e) {
    Mouse(e, 1);
}
void ClientArea::mouseDoubleClickEvent(QMouseEvent* e) {
    Mouse(e, 2);
}
void ClientArea::mouseMoveEvent(QMouseEvent* e) {
    Mouse(e, -1);
}

FrameWindow::FrameWindow(HWND window) : QWidget(nullptr), window_(window) {
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void FrameWindow::SetMenuBar(QMenuBar* bar) {
    if (menuBar_ == bar) return;
    if (menuBar_) menuBar_->deleteLater();
    menuBar_ = bar;
    if (bar) {
        bar->setParent(this);
        bar->setEnabled(IsWindowEnabled(window_) != FALSE);
        bar->setNativeMenuBar(false);
        bar->show();
    }
    LayOut();
}

int FrameWindow::MenuBarHeight() const {
    if (!menuBar_) return 0;
    const int h = menuBar_->heightForWidth(std::max(1, width()));
    return h > 0 ? h : menuBar_->sizeHint().height();
}

void FrameWindow::LayOut() {
    const int mh = MenuBarHeight();
    if (menuBar_) menuBar_->setGeometry(0, 0, width(), mh);
    if (WindowRecord* w = FindWindowRecord(window_))
        if (w->client) w->client->setGeometry(0, mh, width(), std::max(0, height() - mh));
}

void FrameWindow::resizeEvent(QResizeEvent*) {
    QtEventScope scope;
    LayOut();
    // the user's resizing becomes the size a later show keeps
    if (WindowRecord* w = FindWindowRecord(window_);
        w && isVisible() && frameGeometry() != geometry()) {
        w->width = frameGeometry().width();
        w->height = frameGeometry().height();
    }
    ClientResized(window_);
}

void FrameWindow::moveEvent(QMoveEvent*) {
    QtEventScope scope;
    ClientMoved(window_);
}

void FrameWindow::closeEvent(QCloseEvent* e) {
    QtEventScope scope;
    e->ignore();  // the program decides, through WM_CLOSE
    if (IsWindow(window_)) PostMessage(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void FrameWindow::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) {
        QtEventScope scope;
        ClientResized(window_, true);
    }
}

BorderFrame::BorderFrame(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
}

void BorderFrame::resizeEvent(QResizeEvent*) {
    for (QObject* c : children())
        if (auto* w = qobject_cast<QWidget*>(c)) w->setGeometry(1, 1, width() - 2, height() - 2);
}

HWND WindowFromWidget(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property("vellWindow");
        if (v.isValid() && IsWindow(static_cast<HWND>(v.toUInt())))
            return static_cast<HWND>(v.toUInt());
        // a Qt window of its own (a message box over a frame) is not part of ours
        if (w->isWindow()) return 0;
    }
    return 0;
}

QWidget* ClientWidget(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    return w ? w->client.data() : nullptr;
}

void AttachWidget(HWND window, QWidget* outer, QWidget* client) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return;
    w->widget = outer;
    w->client = client ? client : outer;
    outer->setProperty("vellWindow", static_cast<uint>(window));
    w->client->setProperty("vellWindow", static_cast<uint>(window));
}

QImage* BackingImage(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    return w ? &w->image : nullptr;
}

void MarkDirty(HWND window, const QRect& rect) {
    WindowRecord* w = FindWindowRecord(window);
    if (w && w->client) w->client->update(rect);
}

// Qt hands a disabled state down to child windows too, but an owned window (a message box
// or dialog over the owner that it disables) keeps its own state: so a top-level window
// disables only its own contents, never the Qt windows parented to it.
void ApplyEnabled(WindowRecord& w) {
    if (!w.widget) return;
    if (!w.widget->isWindow()) {
        w.widget->setEnabled(w.enabled);
        return;
    }
    for (QObject* c : w.widget->children())
        if (auto* inner = qobject_cast<QWidget*>(c); inner && !inner->isWindow())
            inner->setEnabled(w.enabled);
}

void PlaceWidget(WindowRecord& w) {
    if (!w.widget) return;
    if (IsTopLevel(w)) {
        auto* frame = static_cast<FrameWindow*>(w.widget.data());
        const QMargins d = Decorations(w);
        const int mh = frame->MenuBarHeight();
        frame->resize(std::max(1, w.width - d.left() - d.right()),
                      std::max(1, w.height - d.top() - d.bottom() + mh));
        // The position is the outer corner's, title bar included. Qt puts the inner corner
        // there, which pushes the title bar of a window at the top off the screen, unless
        // the shown window is given its frame position (after the size, which would make
        // Qt apply an inner position again).
        if (QWindow* shown = frame->windowHandle(); shown && frame->isVisible())
            shown->setFramePosition(QPoint(w.x, w.y));
        else
            frame->move(w.x, w.y);
        frame->LayOut();
    } else if (w.isMdiChild) {
        if (QWidget* sub = MdiSubWindowOf(w.handle))
            sub->setGeometry(w.x, w.y, std::max(0, w.width), std::max(0, w.height));
    } else {
        w.widget->setGeometry(w.x, w.y, std::max(0, w.width), std::max(0, w.height));
        if (w.widget != w.client && w.client && !w.isMdiChild)
            w.client->setGeometry(1, 1, std::max(0, w.width - 2), std::max(0, w.height - 2));
    }
}

void ClientResized(HWND window, bool stateChange) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || !w->client) return;
    const QSize size = w->client->size();
    QWidget* outer = OuterWidget(*w);
    const bool minimised = outer && outer->isMinimized();
    UINT kind = minimised                         ? SIZE_MINIMIZED
                : (outer && outer->isMaximized()) ? SIZE_MAXIMIZED
                                                  : SIZE_RESTORED;
    if (size == w->image.size() && !stateChange) return;
    if (size == w->image.size() && kind == w->lastSizeKind) return;
    w->lastSizeKind = kind;
    if (size != w->image.size() && size.width() > 0 && size.height() > 0) {
        QImage next(size, QImage::Format_RGB32);
        next.fill(Qt::white);
        {
            QPainter p(&next);
            p.drawImage(0, 0, w->image);
        }
        const QRegion old(QRect(QPoint(0, 0), w->image.size()));
        w->image = std::move(next);
        const UINT cs = w->cls ? w->cls->wc.style : 0;
        const bool whole = (cs & (CS_HREDRAW | CS_VREDRAW)) != 0;
        const QRegion fresh = whole ? QRegion(QRect(QPoint(0, 0), size))
                                    : QRegion(QRect(QPoint(0, 0), size)).subtracted(old);
        w->invalid += fresh;
        w->erasePending = true;
        w->invalid &= QRect(QPoint(0, 0), size);
    }
    if (w->created)
        SendMessage(window, WM_SIZE, kind,
                    MAKELPARAM(static_cast<WORD>(size.width()), static_cast<WORD>(size.height())));
}

void ClientMoved(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || !w->widget || !IsTopLevel(*w)) return;
    const QRect outer = w->widget->frameGeometry();
    if (outer.x() == w->x && outer.y() == w->y) return;
    w->x = outer.x();
    w->y = outer.y();
    const QPoint origin = w->client ? w->client->mapToGlobal(QPoint(0, 0)) : outer.topLeft();
    if (w->created)
        SendMessage(window, WM_MOVE, 0,
                    MAKELPARAM(static_cast<WORD>(origin.x()), static_cast<WORD>(origin.y())));
}

bool MakeWindowWidgets(HWND h, const CreateArgs& a) {
    WindowRecord* w = FindWindowRecord(h);
    if (!w) return false;
    WindowClass* cls = w->cls;
    const bool child = (a.style & WS_CHILD) != 0 || a.mdiClient != 0;
    WindowRecord* parentRec = FindWindowRecord(a.parent);
    QWidget* parentWidget = parentRec ? parentRec->client.data() : nullptr;
    if (cls->factory) {
        QWidget* made = cls->factory(h, parentWidget);
        if (!made) {
            DestroyWindow(h);
            return false;
        }
        if (!FindWindowRecord(h)->widget) AttachWidget(h, made, made);
    } else if (w->isMdiChild) {
        // the MDI client puts the widget into a sub-window (mdi.cpp)
        auto* client = new ClientArea(h, nullptr);
        AttachWidget(h, client, client);
    } else if (child) {
        if (a.style & WS_BORDER) {
            auto* border = new BorderFrame(parentWidget);
            auto* client = new ClientArea(h, border);
            AttachWidget(h, border, client);
        } else {
            auto* client = new ClientArea(h, parentWidget);
            AttachWidget(h, client, client);
        }
    } else {
        auto* frame = new FrameWindow(h);
        auto* client = new ClientArea(h, frame);
        AttachWidget(h, frame, client);
        frame->setWindowTitle(AsShown(w->text));
        if (const QIcon* icon = IconObject(cls->wc.hIcon)) frame->setWindowIcon(*icon);
        if (a.parent) {
            if (WindowRecord* o = FindWindowRecord(a.parent); o && o->widget) {
                QWidget* ownerTop = o->widget->window();
                frame->setParent(ownerTop, Qt::Window | Qt::Tool);  // above its owner
            }
        }
        if (w->menu) AttachMenuBar(h);
    }
    return FindWindowRecord(h) != nullptr;
}

void DeleteWidget(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    if (InQtEvent())
        widget->deleteLater();
    else
        delete widget;
}

// Decorations the window manager really drew around a shown frame with a caption, if
// any frame shows them yet: left = frame width, top - bottom... = caption height.
bool MeasuredDecorations(int* frameWidth, int* frameHeight, int* caption) {
    for (HWND h : AllWindows()) {
        WindowRecord* w = FindWindowRecord(h);
        auto* frame = w ? dynamic_cast<FrameWindow*>(w->widget.data()) : nullptr;
        if (!frame || !frame->isVisible() || !(w->style & WS_CAPTION)) continue;
        const QRect outer = frame->frameGeometry(), inner = frame->geometry();
        const int left = inner.left() - outer.left(), top = inner.top() - outer.top();
        const int bottom = outer.bottom() - inner.bottom();
        if (top <= bottom) continue;  // no caption drawn (no window manager)
        *frameWidth = left;
        *frameHeight = bottom;
        *caption = top - bottom;
        return true;
    }
    return false;
}

}  // namespace vell::platform

using namespace vell::platform;

HWND WindowFromPoint(POINT screen) {
    if (!HaveApplication()) return 0;
    QWidget* w = QApplication::widgetAt(QPoint(screen.x, screen.y));
    return WindowFromWidget(w);
}
