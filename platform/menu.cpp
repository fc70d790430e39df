// Menus: the layer's menu objects, loading from resource tables, and the Qt menu bar of a
// top-level window built from them. Choosing an item posts WM_COMMAND.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi_internal.h"
#include "platform/handle_table.h"
#include "platform/testing_windows.h"
#include "platform/window_private.h"

namespace vell::platform {
namespace {

// Keeps menus as trees of items reached by handle, and turns such a tree into Qt menus when it is
// attached to a top-level window. Loading and appending change the stored items alone, so a bar
// already on show gains new items when AttachMenuBar rebuilds it, through SetMenu, DrawMenuBar or
// RefreshMenu. While building, each item remembers the action made for it, which lets later
// greying, checking and bitmap changes reach the visible bar at once. A triggered action posts
// WM_COMMAND with the item's id, so the choice arrives through the window's message queue.
struct MenuItem {
    UINT flags = 0;
    UINT id = 0;
    std::string text;
    // Non-zero marks a submenu, which goes with its holder: destroying the menu or deleting this
    // item destroys the popup too.
    HMENU popup = 0;
    HBITMAP unchecked = 0, checked = 0;
    // Turns null by itself when Qt deletes the action along with its bar, so a state change on an
    // item not on show is just stored.
    QPointer<QAction> action;
};

struct Menu {
    bool isPopup = false;
    HMENU parent = 0;  // the menu holding this popup
    std::vector<MenuItem> items;
};

HandleTable<Menu>& Menus() {
    static HandleTable<Menu> t;
    return t;
}

Menu* Find(HMENU h) {
    return Menus().Find(h);
}

HMENU NewMenu(bool popup) {
    auto m = std::make_unique<Menu>();
    m->isPopup = popup;
    return Menus().Add(std::move(m));
}

// The item named by id (searching popups too) or by position.
MenuItem* Locate(HMENU h, UINT item, UINT flags, HMENU* owner = nullptr, int depth = 0) {
    Menu* m = Find(h);
    // The depth bound ends the search even if popups were nested in a loop.
    if (!m || depth > 16) return nullptr;
    // A position counts within h alone, separators included: in File, separator, Edit, position 2
    // is Edit. Popups are not entered.
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return nullptr;
        // The owner is the menu whose vector holds the result, possibly a nested popup; DeleteMenu
        // needs it to erase from the right list.
        if (owner) *owner = h;
        return &m->items[item];
    }
    // A menu's own items are tried before its popups, so an id used at both levels resolves to the
    // outer one. The returned pointer goes into the vector and lasts only until items are added or
    // removed.
    for (MenuItem& i : m->items) {
        if (!i.popup && !(i.flags & MF_SEPARATOR) && i.id == item) {
            if (owner) *owner = h;
            return &i;
        }
    }
    for (MenuItem& i : m->items)
        if (i.popup)
            if (MenuItem* found = Locate(i.popup, item, flags, owner, depth + 1)) return found;
    return nullptr;
}

// Climbs the parent links to the menu at the top, the one a window record holds; a menu without a
// parent is its own root.
HMENU Root(HMENU h) {
    for (int depth = 0; depth < 16; ++depth) {
        Menu* m = Find(h);
        if (!m || !m->parent) return h;
        h = m->parent;
    }
    return h;
}

QString Shown(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

// Picks the bitmap for the current check state. A null icon means none is set for that state, and
// ApplyState then falls back to Qt's own check mark.
QIcon CheckIcon(const MenuItem& item) {
    const HBITMAP b = (item.flags & MF_CHECKED) ? item.checked : item.unchecked;
    GdiObject* o = FindObject(b);
    if (!o || o->kind != GdiKind::Bitmap) return {};
    return QIcon(QPixmap::fromImage(o->image));
}

void ApplyState(MenuItem& item) {
    if (!item.action) return;
    item.action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
    const QIcon icon = CheckIcon(item);
    if (!icon.isNull()) {
        // one bitmap for both states shows in the check column whatever the state
        item.action->setCheckable(false);
        item.action->setIcon(icon);
        item.action->setIconVisibleInMenu(true);
    } else {
        // Clears an icon left from a state that had a bitmap. The action is made checkable before
        // it is checked, because Qt lets only checkable actions be checked.
        item.action->setIcon(QIcon());
        item.action->setCheckable((item.flags & MF_CHECKED) != 0);
        item.action->setChecked((item.flags & MF_CHECKED) != 0);
    }
}

void Fill(QMenu* qmenu, HMENU h, HWND window, int depth);

// Makes the Qt side of one item as a child of owner, so it is deleted with that menu or bar. A
// popup is filled recursively and stands in its parent as its menuAction, which is what greying
// then acts on.
QAction* MakeAction(QWidget* owner, MenuItem& item, HWND window, int depth) {
    if (item.popup) {
        auto* sub = new QMenu(Shown(item.text), owner);
        Fill(sub, item.popup, window, depth + 1);
        item.action = sub->menuAction();
        ApplyState(item);
        return sub->menuAction();
    }
    auto* action = new QAction(Shown(item.text), owner);
    // The id is copied into the handler because the item lives in a vector and may move or vanish
    // while the action still exists.
    const UINT id = item.id;
    QObject::connect(action, &QAction::triggered, [window, id] {
        // The window may be gone by the time the action fires.
        if (IsWindow(window)) PostMessage(window, WM_COMMAND, id, 0);
    });
    item.action = action;
    ApplyState(item);
    return action;
}

void Fill(QMenu* qmenu, HMENU h, HWND window, int depth) {
    Menu* m = Find(h);
    if (!m || depth > 16) return;
    for (MenuItem& item : m->items) {
        if (item.flags & MF_SEPARATOR) {
            qmenu->addSeparator();
            continue;
        }
        qmenu->addAction(MakeAction(qmenu, item, window, depth));
    }
}

// Reads a flat template array in which a popup entry is followed by its children and a closing
// entry. The pointer p is shared by reference between levels, so each nested call carries on where
// the outer one stood. With a null end, only the closing entry stops the top level.
HMENU Build(const MenuTemplateItem*& p, const MenuTemplateItem* end, bool popup, int depth,
            HMENU parent) {
    const HMENU h = NewMenu(popup);
    Find(h)->parent = parent;
    for (; depth < 16 && (!end || p < end); ++p) {
        const MenuTemplateItem& t = *p;
        // Only an otherwise empty entry closes a level; MF_END on an entry with a text or id is
        // dropped and the level goes on.
        if (t.flags & MF_END && !(t.flags & MF_POPUP) && !t.text && t.id == 0 &&
            !(t.flags & MF_SEPARATOR)) {
            ++p;
            return h;  // closes this level
        }
        MenuItem item;
        item.flags = t.flags & ~(MF_END | MF_POPUP);
        item.id = t.id;
        item.text = t.text ? t.text : "";
        if (t.flags & MF_POPUP) {
            ++p;
            item.popup = Build(p, end, true, depth + 1, h);
            // Undoes the loop's own step. With a popup at index 0, children at 1 and 2 and the
            // closing entry at 3, the nested call leaves p at 4; this makes it 3 and the loop
            // moves it back to 4.
            --p;
        }
        // The menu is looked up again by handle because the nested call may have added menus to
        // the table.
        Find(h)->items.push_back(std::move(item));
    }
    return h;
}

HMENU CopyMenu(HMENU source, HMENU parent) {
    Menu* m = Find(source);
    if (!m) return 0;
    const HMENU h = NewMenu(m->isPopup);
    const std::vector<MenuItem> items = m->items;
    Find(h)->parent = parent;
    for (MenuItem item : items) {
        item.action = nullptr;
        if (item.popup) item.popup = CopyMenu(item.popup, h);
        Find(h)->items.push_back(std::move(item));
    }
    return h;
}

void RefreshWindowsShowing(HMENU menu) {
    // Window records hold the top menu, so a change in a popup is traced up to its root first.
    const HMENU root = Root(menu);
    for (HWND h : AllWindows())
        if (WindowRecord* w = FindWindowRecord(h); w && w->menu == root && !(w->style & WS_CHILD))
            AttachMenuBar(h);
}

}  // namespace

// Rebuilds the whole bar from the window's current menu, or removes the bar when the handle names
// no menu. Windows without a FrameWindow are left alone.
void AttachMenuBar(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return;
    auto* frame = dynamic_cast<FrameWindow*>(w->widget.data());
    if (!frame) return;
    Menu* m = Find(w->menu);
    if (!m) {
        frame->SetMenuBar(nullptr);
        ClientResized(window);
        return;
    }
    auto* bar = new QMenuBar;
    QMenuBar* right = nullptr;
    for (MenuItem& item : m->items) {
        if (item.flags & MF_SEPARATOR) continue;
        QMenuBar* target = bar;
        if (item.flags & MF_HELP) {
            // the help popup sits at the right end of the bar
            if (!right) right = new QMenuBar(bar);
            target = right;
        }
        target->addAction(MakeAction(target, item, window, 0));
    }
    if (right) bar->setCornerWidget(right, Qt::TopRightCorner);
    frame->SetMenuBar(bar);
    ClientResized(window);
}

bool MenuCommandGreyed(HMENU menu, UINT id) {
    MenuItem* item = Locate(menu, id, MF_BYCOMMAND);
    return item && (item->flags & (MF_GRAYED | MF_DISABLED));
}

}  // namespace vell::platform

using namespace vell::platform;

HMENU LoadMenuIndirect(const MenuTemplateItem* items) {
    if (!items) return 0;
    const MenuTemplateItem* p = items;
    return Build(p, nullptr, false, 0, 0);
}

HMENU LoadMenu(HINSTANCE instance, LPCSTR name) {
    if (instance == 0) return 0;
    const ResourceEntry* e = FindResourceEntry(ResourceKind::Menu, name);
    if (!e) return 0;
    const auto* items = static_cast<const MenuTemplateItem*>(e->data);
    // The entry's size counts template items, not bytes; 0 means no known length, and the closing
    // entry must then end the array.
    const MenuTemplateItem* p = items;
    return Build(p, e->size ? items + e->size : nullptr, false, 0, 0);
}

HMENU CreateMenu() {
    return NewMenu(false);
}
HMENU CreatePopupMenu() {
    return NewMenu(true);
}

BOOL DestroyMenu(HMENU menu) {
    Menu* m = Find(menu);
    if (!m) return FALSE;
    std::vector<HMENU> popups;
    for (const MenuItem& i : m->items)
        if (i.popup) popups.push_back(i.popup);
    // Popup handles are collected first, so the recursion does not run while the item list is
    // being walked.
    for (HMENU p : popups) DestroyMenu(p);
    for (HWND h : AllWindows())
        if (WindowRecord* w = FindWindowRecord(h); w && w->menu == menu) {
            // Cleared before the call because AttachMenuBar reads this field, and finding no menu
            // makes it take the bar away.
            w->menu = 0;
            AttachMenuBar(h);
        }
    Menus().Remove(menu);
    return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, std::uintptr_t idOrPopup, LPCSTR text) {
    Menu* m = Find(menu);
    if (!m) return FALSE;
    MenuItem item;
    // Popups are told by the popup handle and not by a stored flag; GetMenuState adds MF_POPUP
    // back.
    item.flags = flags & ~(MF_POPUP | MF_END | MF_BYPOSITION);
    item.text = (text && !(flags & MF_SEPARATOR)) ? text : "";
    if (flags & MF_POPUP) {
        const HMENU popup = static_cast<HMENU>(idOrPopup);
        // Refused before anything is changed, so a failed append leaves both menus as they were.
        if (!Find(popup) || popup == menu) return FALSE;
        item.popup = popup;
        Find(popup)->parent = menu;
    } else {
        item.id = static_cast<UINT>(idOrPopup);
    }
    Find(menu)->items.push_back(std::move(item));
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) {
    HMENU owner = 0;
    MenuItem* found = Locate(menu, item, flags, &owner);
    if (!found) return FALSE;
    Menu* m = Find(owner);
    const std::size_t index = static_cast<std::size_t>(found - m->items.data());
    // Taken before the erase, after which found no longer points at this item.
    const HMENU popup = found->popup;
    if (found->action) found->action->deleteLater();
    m->items.erase(m->items.begin() + static_cast<std::ptrdiff_t>(index));
    if (popup) DestroyMenu(popup);
    return TRUE;
}

BOOL SetMenu(HWND window, HMENU menu) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || (w->style & WS_CHILD) || (menu != 0 && !Find(menu))) return FALSE;
    // The previous menu is not destroyed; it stays valid for its holder to reuse or destroy.
    w->menu = menu;
    AttachMenuBar(window);
    return TRUE;
}

HMENU GetMenu(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    return w && !(w->style & WS_CHILD) && Find(w->menu) ? w->menu : 0;
}

HMENU GetSubMenu(HMENU menu, int position) {
    Menu* m = Find(menu);
    if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size()) return 0;
    return m->items[static_cast<std::size_t>(position)].popup;
}

int GetMenuItemCount(HMENU menu) {
    Menu* m = Find(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    Menu* m = Find(menu);
    if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size())
        return 0xFFFFFFFF;
    const MenuItem& i = m->items[static_cast<std::size_t>(position)];
    return i.popup ? 0xFFFFFFFF : i.id;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    MenuItem* i = Locate(menu, item, flags);
    if (!i) return 0xFFFFFFFF;
    return i->flags | (i->popup ? MF_POPUP : 0);
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
    MenuItem* i = Locate(menu, item, flags);
    if (!i) return 0;
    // Without a usable buffer the full length is returned, not counting the terminator.
    if (!buffer || size <= 0) return static_cast<int>(i->text.size());
    // One byte is kept for the terminator: size 5 with "Options" copies "Opti" and returns 4.
    const int n = std::min<int>(static_cast<int>(i->text.size()), size - 1);
    std::memcpy(buffer, i->text.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

int EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    MenuItem* i = Locate(menu, item, flags);
    if (!i) return -1;
    const int old = static_cast<int>(i->flags & (MF_GRAYED | MF_DISABLED));
    // Both bits are replaced together, so flags with neither of them enable the item. The old bits
    // are returned, and -1 is kept for an item not found.
    i->flags = (i->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    ApplyState(*i);
    return old;
}

int CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    MenuItem* i = Locate(menu, item, flags);
    if (!i) return -1;
    const int old = static_cast<int>(i->flags & MF_CHECKED);
    i->flags = (i->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    ApplyState(*i);
    return old;
}

BOOL SetMenuItemBitmaps(HMENU menu, UINT item, UINT flags, HBITMAP unchecked, HBITMAP checked) {
    MenuItem* i = Locate(menu, item, flags);
    if (!i) return FALSE;
    i->unchecked = unchecked;
    i->checked = checked;
    ApplyState(*i);
    return TRUE;
}

BOOL DrawMenuBar(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || (w->style & WS_CHILD)) return FALSE;
    AttachMenuBar(window);
    return TRUE;
}

LONG GetMenuCheckMarkDimensions() {
    const int w = GetSystemMetrics(SM_CXMENUCHECK), h = GetSystemMetrics(SM_CYMENUCHECK);
    // Width goes in the low word and height in the high one: 13 by 15 gives 0x000F000D.
    return MAKELONG(static_cast<WORD>(w), static_cast<WORD>(h));
}

namespace vell::platform {
// Items the MDI client keeps in the window popup.
void RefreshMenu(HMENU menu) {
    RefreshWindowsShowing(menu);
}
}  // namespace vell::platform

// Joins the top-level texts with '|', those of the right-hand corner bar last, as in
// "File|Edit|Help".
std::string vell::testing::MenuBarText(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    auto* frame = w ? dynamic_cast<FrameWindow*>(w->widget.data()) : nullptr;
    if (!frame || !frame->MenuBar()) return {};
    std::string out;
    auto add = [&out](QMenuBar* bar) {
        for (QAction* a : bar->actions()) {
            if (!out.empty()) out += '|';
            out += a->text().toStdString();
        }
    };
    add(frame->MenuBar());
    if (auto* right = qobject_cast<QMenuBar*>(frame->MenuBar()->cornerWidget(Qt::TopRightCorner)))
        add(right);
    return out;
}

bool vell::testing::ChooseMenuItem(HWND window, UINT id) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return false;
    MenuItem* i = Locate(w->menu, id, MF_BYCOMMAND);
    if (i && i->action && i->action->isEnabled()) {
        // Triggering the Qt action takes the same path as a click, so WM_COMMAND is posted and not
        // yet handled on return.
        i->action->trigger();
        return true;
    }
    // a maximised MDI child's system commands beside the menus
    auto* frame = dynamic_cast<FrameWindow*>(w->widget.data());
    QWidget* corner =
        frame && frame->MenuBar() ? frame->MenuBar()->cornerWidget(Qt::TopLeftCorner) : nullptr;
    // The corner is searched only for ids the menu lacks; a greyed menu item fails here.
    if (!corner || i) return false;
    for (QAction* a : corner->findChildren<QAction*>())
        if (a->data().isValid() && a->data().toUInt() == id && a->isEnabled()) {
            a->trigger();
            return true;
        }
    return false;
}
