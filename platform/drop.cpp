// Files dropped on windows: Qt's drop events become WM_DROPFILES with a drop handle.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/shell.h"
#include "platform/testing_dialogs.h"
#include "platform/user.h"
#include "platform/window_internal.h"

namespace {

// Carries files dropped on a widget to a window as a WM_DROPFILES message. DragAcceptFiles flags
// the window and puts an event filter on its widget; on a drop the filter stores the local paths
// and the point in a shared table and posts the new handle as wParam. The receiver reads them back
// through the DragQuery functions and must finish with DragFinish, the one place here that removes
// an entry. Each access to the table holds its mutex. The testing entry joins the same path at the
// posting step, without a Qt event.
struct Drop {
    std::vector<std::string> files;
    POINT point{0, 0};
};

struct DropTable {
    std::mutex mutex;
    std::map<HDROP, Drop> drops;
    // Starts at 1 because lookups and callers can then treat 0 as no drop; NewDrop keeps this up
    // when the counter wraps.
    HDROP next = 1;
};

// A window that accepts dropped files (DragAcceptFiles).
struct DropTarget : vell::platform::WindowPart {
    bool accepting = false;
};

DropTable& Drops() {
    static DropTable table;
    return table;
}

HDROP NewDrop(std::vector<std::string> files, POINT point) {
    DropTable& t = Drops();
    std::lock_guard lock(t.mutex);
    const HDROP handle = t.next++;
    if (t.next == 0) t.next = 1;
    t.drops[handle] = Drop{std::move(files), point};
    return handle;
}

bool Accepts(HWND window) {
    const DropTarget* target = vell::platform::FindPart<DropTarget>(window);
    return target && target->accepting;
}

// The search begins with `window` itself and climbs through its parents, so a drop on a child
// control reaches the nearest ancestor that accepts files.
HWND AcceptingAncestor(HWND window) {
    for (HWND w = window; w && IsWindow(w); w = GetParent(w))
        if (Accepts(w)) return w;
    return 0;
}

// Turns Qt drops on a window's widget into WM_DROPFILES for that window.
class DropFilter : public QObject {
public:
    // The QObject parent owns the filter; DragAcceptFiles passes the widget, so both go together.
    explicit DropFilter(HWND window, QObject* parent) : QObject(parent), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // Enter and move events both derive from QDropEvent, so one cast serves them. Qt
            // delivers no drop to a widget that refused the drag.
            auto* drag = static_cast<QDropEvent*>(event);
            if (Accepts(window_) && drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            std::vector<std::string> files;
            // Links that are not local files are left out. If nothing remains, no handle is made
            // and the event goes on to the base class.
            for (const QUrl& url : drop->mimeData()->urls())
                if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
            if (Accepts(window_) && !files.empty()) {
                QPoint at = drop->position().toPoint();
                auto* w = qobject_cast<QWidget*>(watched);
                // Qt gives the position relative to the watched widget, while the receiver expects
                // client coordinates, so it is converted through global ones.
                if (QWidget* client = vell::platform::ClientWidget(window_); client && w)
                    at = client->mapFromGlobal(w->mapToGlobal(at));
                PostMessage(window_, WM_DROPFILES, NewDrop(std::move(files), POINT{at.x(), at.y()}),
                            0);
                drop->acceptProposedAction();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    HWND window_;
};

}  // namespace

void DragAcceptFiles(HWND window, BOOL accept) {
    DropTarget* target = vell::platform::MakePart<DropTarget>(window);
    if (!target) return;
    target->accepting = accept != FALSE;
    vell::platform::WindowRecord* record = vell::platform::FindWindowRecord(window);
    if (!record || !record->widget) return;
    QWidget* widget = record->widget;
    widget->setAcceptDrops(accept != FALSE);
    static const char* kFilter = "vellDropFilter";
    // The property marks a widget that already has its filter; a second one would be pointless.
    // Turning acceptance off leaves the filter in place, and it then ignores drops because it asks
    // Accepts at each event.
    if (accept && !widget->property(kFilter).toBool()) {
        widget->installEventFilter(new DropFilter(window, widget));
        widget->setProperty(kFilter, true);
    }
}

UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size) {
    DropTable& t = Drops();
    std::lock_guard lock(t.mutex);
    auto it = t.drops.find(drop);
    if (it == t.drops.end()) return 0;
    const std::vector<std::string>& files = it->second.files;
    // Either form of -1, 32-bit or 16-bit, asks for the number of files instead of a name.
    if (index == 0xFFFFFFFFu || index == 0xFFFFu) return static_cast<UINT>(files.size());
    if (index >= files.size()) return 0;
    const std::string& name = files[index];
    // The length excludes the terminator, so the caller needs one byte more.
    if (!buffer) return static_cast<UINT>(name.size());
    if (size == 0) return 0;
    // Names are not truncated: a 6-byte path needs a size of 7, and with 6 the caller gets an
    // empty string and 0.
    if (name.size() + 1 > size) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return static_cast<UINT>(name.size());
}

std::string DragQueryFilePath(HDROP drop, UINT index) {
    DropTable& t = Drops();
    std::lock_guard lock(t.mutex);
    auto it = t.drops.find(drop);
    if (it == t.drops.end() || index >= it->second.files.size()) return std::string();
    return it->second.files[index];
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
    DropTable& t = Drops();
    std::lock_guard lock(t.mutex);
    auto it = t.drops.find(drop);
    if (it == t.drops.end() || !point) return FALSE;
    *point = it->second.point;
    return TRUE;
}

void DragFinish(HDROP drop) {
    DropTable& t = Drops();
    std::lock_guard lock(t.mutex);
    // Erasing an unknown handle does nothing, so a repeated call is harmless.
    t.drops.erase(drop);
}

HWND vell::testing::DropFiles(HWND window, const std::vector<std::string>& files, POINT at) {
    const HWND target = AcceptingAncestor(window);
    if (!target || files.empty()) return 0;
    // The point is given in `window`'s client coordinates; the receiver gets its own.
    POINT p = at;
    if (target != window) {
        ClientToScreen(window, &p);
        ScreenToClient(target, &p);
    }
    PostMessage(target, WM_DROPFILES, NewDrop(files, p), 0);
    return target;
}
