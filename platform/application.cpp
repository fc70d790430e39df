// The Qt application behind the layer: made on first need (off-screen when there is no
// display, or when the program needs none), every key filtered into the queue first, and
// its events handled from the layer's own loops.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "platform/message_queue_internal.h"
#include "platform/window_private.h"

namespace vell::platform {
namespace {

// What the layer knows of the one QApplication; app stays null until EnsureApplication makes or
// adopts one.
struct ApplicationState {
    QApplication* app = nullptr;
    QTimer* waitTimer = nullptr;
    // Counts the live QtEventScope objects, so nested Qt handlers leave it above zero until the
    // outermost one ends.
    int qtEventDepth = 0;
    bool noDisplay = false;
};

ApplicationState& A() {
    static ApplicationState s;
    return s;
}

class KeyFilter : public QObject {
public:
    // Qt delivers a key to the window object before the widget, and both pass through here; only
    // the widget's delivery reaches FilterKey, whose true result keeps the key from the widget.
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (!widget) return false;
        return FilterKey(widget, static_cast<QKeyEvent*>(event));
    }
};

}  // namespace

bool Offscreen() {
    return HaveApplication() && QGuiApplication::platformName() == QLatin1String("offscreen");
}

bool HaveApplication() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

QApplication* EnsureApplication() {
    ApplicationState& s = A();
    if (s.app) return s.app;
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        s.app = existing;
    } else if (s.noDisplay) {
        // QApplication refers to argc and argv for its whole life, so they must be static.
        static int argc = 3;
        static char name[] = "vellumtide", option[] = "-platform", offscreen[] = "offscreen";
        static char* argv[] = {name, option, offscreen, nullptr};
        s.app = new QApplication(argc, argv);
    } else {
        // A platform already named in the environment wins; otherwise X11 is preferred when both
        // displays are set.
        if (!std::getenv("QT_QPA_PLATFORM")) {
            const bool x11 = std::getenv("DISPLAY") && *std::getenv("DISPLAY");
            const bool wayland = std::getenv("WAYLAND_DISPLAY") && *std::getenv("WAYLAND_DISPLAY");
            if (x11) {
                // XWayland lets top-level windows be placed (the palette beside the frame)
                setenv("QT_QPA_PLATFORM", "xcb", 0);
            } else if (!wayland) {
                std::fprintf(stderr,
                             "vellumtide: no display (DISPLAY or WAYLAND_DISPLAY); "
                             "windows are not shown\n");
                setenv("QT_QPA_PLATFORM", "offscreen", 0);
            }
        }
        static int argc = 1;
        static char name[] = "vellumtide";
        static char* argv[] = {name, nullptr};
        s.app = new QApplication(argc, argv);
    }
    // Reached once, since later calls return s.app at the top, so no second filter sees the same
    // key.
    s.app->installEventFilter(new KeyFilter);
    s.waitTimer = new QTimer;
    s.waitTimer->setSingleShot(true);
    QObject::connect(s.waitTimer, &QTimer::timeout, [] {});
    ClaimGuiThread();
    SetEventDispatcher(QAbstractEventDispatcher::instance(s.app->thread()));
    return s.app;
}

// Deferred deletions run only at depth zero: with a scope open, a widget deleted here could still
// have its own handler running further up the stack.
void ProcessQtEvents() {
    if (!HaveApplication()) return;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // programs never run Qt's own loop, so widgets of destroyed windows go here
    if (A().qtEventDepth == 0) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Blocks until a Qt event arrives or ms milliseconds pass, the single-shot timer supplying the
// event that ends the wait. Without the timer it handles what is pending and returns.
void WaitForQtEvents(int ms) {
    ApplicationState& s = A();
    if (!s.waitTimer) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
        return;
    }
    s.waitTimer->start(ms);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    s.waitTimer->stop();
}

QtEventScope::QtEventScope() {
    ++A().qtEventDepth;
}
QtEventScope::~QtEventScope() {
    --A().qtEventDepth;
}
bool InQtEvent() {
    return A().qtEventDepth > 0;
}

}  // namespace vell::platform

// Has to come before EnsureApplication first makes the application; after that the flag is no
// longer read.
void RunWithoutDisplay() {
    vell::platform::A().noDisplay = true;
}
