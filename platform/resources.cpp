// The program's resources (registered tables and image bytes), and cursors and icons.
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStyle>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi_internal.h"
#include "platform/handle_table.h"
#include "platform/name_keys.h"
#include "platform/testing_windows.h"
#include "platform/window_private.h"

namespace vell::platform {
namespace {

// Keeps the program's registered resources and hands out bitmaps, cursors and icons made from
// them. RegisterResources fills a table keyed by kind and folded name; the Load calls look there
// for a program instance, while instance 0 selects system shapes for cursors and icons. Loaded
// cursors and icons are cached and shared, so loading one again gives the same handle and
// destroying it leaves it in place. SetCursor tracks the current cursor and whether Qt's
// application-wide override is on, which ShownCursor reads back. The state sits in function-local
// statics, built on first use.
constexpr HINSTANCE kProgramInstance = 1;

struct ResourceState {
    std::map<std::pair<int, std::string>, ResourceEntry> entries;
};
ResourceState& R() {
    static ResourceState s;
    return s;
}

struct CursorRecord {
    QCursor cursor;
    // True for a shared handle, which DestroyCursor reports as destroyed but keeps.
    bool system = false;
};
struct IconRecord {
    QIcon icon;
    bool system = false;
};
HandleTable<CursorRecord>& Cursors() {
    static HandleTable<CursorRecord> t;
    return t;
}
HandleTable<IconRecord>& Icons() {
    static HandleTable<IconRecord> t;
    return t;
}

struct SystemShapes {
    std::map<std::uintptr_t, HCURSOR> cursors;
    std::map<std::uintptr_t, HICON> icons;
    std::map<std::string, HCURSOR> programCursors;  // loaded once, shared as the platform does
    std::map<std::string, HICON> programIcons;
    HCURSOR current = 0;
    bool overrideActive = false;
};
SystemShapes& Shapes() {
    static SystemShapes s;
    return s;
}

// Gives a null image when the bytes cannot be decoded, so callers test isNull before using it.
QImage ImageOf(const ResourceEntry& e) {
    QImage image;
    image.loadFromData(static_cast<const uchar*>(e.data), static_cast<int>(e.size));
    return image;
}

Qt::CursorShape SystemCursorShape(std::uintptr_t id) {
    switch (id) {
        case 32513:
            return Qt::IBeamCursor;
        case 32514:
            return Qt::WaitCursor;
        case 32515:
            return Qt::CrossCursor;
        // LoadCursor lets through only 32512 to 32515, so from there this case is reached by 32512
        // alone.
        default:
            return Qt::ArrowCursor;
    }
}

}  // namespace

// The pointer leads into the table's own record, so it must not be kept past the removal of that
// handle.
const QCursor* CursorObject(HCURSOR cursor) {
    CursorRecord* c = Cursors().Find(cursor);
    return c ? &c->cursor : nullptr;
}

const QIcon* IconObject(HICON icon) {
    IconRecord* i = Icons().Find(icon);
    return i ? &i->icon : nullptr;
}

// What the default WM_SETCURSOR does: the class cursor, or the arrow.
void ApplyClassCursor(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || !w->client) return;
    HCURSOR c = w->cls ? w->cls->wc.hCursor : 0;
    const QCursor* q = CursorObject(c);
    w->client->setCursor(q ? *q : QCursor(Qt::ArrowCursor));
    // The arrow used as a fallback has no handle, so it is recorded as 0.
    w->shownCursor = q ? c : 0;
}

}  // namespace vell::platform

using namespace vell::platform;

HINSTANCE GetModuleHandle(LPCSTR) {
    return kProgramInstance;
}

void RegisterResources(const ResourceEntry* entries, std::size_t count) {
    if (!entries) return;
    for (std::size_t i = 0; i < count; ++i) {
        const ResourceEntry& e = entries[i];
        if (!e.name || !e.data) continue;
        // A later entry of the same kind and name replaces the earlier one, though a cursor or
        // icon already loaded keeps its old picture. The entry is copied but its data pointer is
        // not followed, so the bytes must outlive every load.
        R().entries[{static_cast<int>(e.kind), NameKey(e.name)}] = e;
    }
}

const ResourceEntry* FindResourceEntry(ResourceKind kind, LPCSTR name) {
    auto it = R().entries.find({static_cast<int>(kind), NameKey(name)});
    return it == R().entries.end() ? nullptr : &it->second;
}

// Unlike cursors and icons, a bitmap is not cached: each call decodes the bytes again and makes a
// new one.
HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name) {
    if (instance == 0) return 0;
    const ResourceEntry* e = FindResourceEntry(ResourceKind::Bitmap, name);
    if (!e) return 0;
    EnsureApplication();
    QImage image = ImageOf(*e);
    if (image.isNull()) return 0;
    return MakeBitmap(std::move(image));
}

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
    EnsureApplication();
    SystemShapes& s = Shapes();
    if (instance == 0) {
        // System shapes go by number only; a string name with instance 0 fails.
        if (!IS_INTRESOURCE(name)) return 0;
        const auto id = reinterpret_cast<std::uintptr_t>(name);
        if (id < 32512 || id > 32515) return 0;
        // The reference into the map lets the first load fill the slot and later ones return the
        // same handle.
        auto& slot = s.cursors[id];
        if (!slot)
            slot = Cursors().Add(
                std::make_unique<CursorRecord>(CursorRecord{QCursor(SystemCursorShape(id)), true}));
        return slot;
    }
    const std::string key = NameKey(name);
    if (auto it = s.programCursors.find(key); it != s.programCursors.end()) return it->second;
    const ResourceEntry* e = FindResourceEntry(ResourceKind::Cursor, name);
    // Failures are not cached, so a name that is registered later can still be loaded.
    if (!e) return 0;
    const QImage image = ImageOf(*e);
    if (image.isNull()) return 0;
    const HCURSOR h = Cursors().Add(std::make_unique<CursorRecord>(
        CursorRecord{QCursor(QPixmap::fromImage(image), e->hotX, e->hotY), true}));
    s.programCursors[key] = h;
    return h;
}

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    EnsureApplication();
    SystemShapes& s = Shapes();
    if (instance == 0) {
        if (!IS_INTRESOURCE(name)) return 0;
        const auto id = reinterpret_cast<std::uintptr_t>(name);
        if (id < 32512 || id > 32516) return 0;
        auto& slot = s.icons[id];
        if (!slot) {
            // Only 32515 has its own picture; the other accepted numbers share the desktop icon.
            QStyle::StandardPixmap which =
                id == 32515 ? QStyle::SP_MessageBoxWarning : QStyle::SP_DesktopIcon;
            slot = Icons().Add(std::make_unique<IconRecord>(
                IconRecord{QApplication::style()->standardIcon(which), true}));
        }
        return slot;
    }
    const std::string key = NameKey(name);
    // The cache is keyed by NameKey, so names that differ only in ASCII case share one icon.
    if (auto it = s.programIcons.find(key); it != s.programIcons.end()) return it->second;
    const ResourceEntry* e = FindResourceEntry(ResourceKind::Icon, name);
    if (!e) return 0;
    const QImage image = ImageOf(*e);
    if (image.isNull()) return 0;
    const HICON h = Icons().Add(
        std::make_unique<IconRecord>(IconRecord{QIcon(QPixmap::fromImage(image)), true}));
    s.programIcons[key] = h;
    return h;
}

// The wait cursor becomes an override while the program works (no events are handled
// then); any other shape goes to the window under the pointer until the next move.
HCURSOR SetCursor(HCURSOR cursor) {
    SystemShapes& s = Shapes();
    const HCURSOR previous = s.current;
    // Recorded even when there is no application yet, so the next call still returns the right
    // previous cursor.
    s.current = cursor;
    if (!HaveApplication()) return previous;
    const QCursor* q = CursorObject(cursor);
    if (s.overrideActive) {
        // Qt stacks its override cursors. Taking ours off before any new one is set keeps at most
        // one on the stack, so two wait cursors in a row need only one restore.
        QApplication::restoreOverrideCursor();
        s.overrideActive = false;
    }
    if (q && q->shape() == Qt::WaitCursor) {
        QApplication::setOverrideCursor(*q);
        s.overrideActive = true;
    } else if (q) {
        // A window that has captured the mouse takes the shape, even if the pointer is over
        // another.
        const HWND under = GetCapture() ? GetCapture() : PointerWindow();
        if (WindowRecord* w = FindWindowRecord(under); w && w->client) {
            w->client->setCursor(*q);
            w->shownCursor = cursor;
        }
    }
    return previous;
}

BOOL DestroyCursor(HCURSOR cursor) {
    CursorRecord* c = Cursors().Find(cursor);
    if (!c) return FALSE;
    // A shared handle stays because the cache in Shapes() would go on returning it after its
    // record was gone.
    if (!c->system) Cursors().Remove(cursor);
    return TRUE;
}

BOOL DestroyIcon(HICON icon) {
    IconRecord* i = Icons().Find(icon);
    if (!i) return FALSE;
    if (!i->system) Icons().Remove(icon);
    return TRUE;
}

HCURSOR vell::testing::ShownCursor(HWND window) {
    // The override covers every window, so it is the answer whichever window is asked about.
    if (Shapes().overrideActive) return Shapes().current;
    WindowRecord* w = FindWindowRecord(window);
    return w ? w->shownCursor : 0;
}
