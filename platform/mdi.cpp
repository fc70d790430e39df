// MDI: the "MDICLIENT" class over a QMdiArea, child creation, activation, destruction,
// the window list (ids from the client-creation record's first id), arrangement,
// DefFrameProc, DefMDIChildProc and the MDI system keys.
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/window_private.h"

namespace vell::platform {

// Runs MDI windows on top of Qt's sub-windows, with a ClientState on the client's record and a
// ChildFrame on each child's. Messages enter through MdiClientProc, DefFrameProc and
// DefMDIChildProc; the last two pass child commands on to the active child or the client. A switch
// to another child goes through Activate, which notifies both children and then rebuilds the
// window list and frame caption. Handlers in the program may destroy windows during such calls, so
// the state is looked up again by handle afterwards. WM_CREATE must have attached the state before
// the client can take children.
void RefreshMenu(HMENU menu);  // menu.cpp

namespace {

// An MDI client's children and activation, on the client's record.
struct ClientState : WindowPart {
    // A child's index here plus firstId is its id and menu command. BuildWindowList assigns the
    // numbers and DefFrameProc turns them back into an index.
    std::vector<HWND> children;  // creation order: window-list order
    // Holds the same handles as children. A new child joins at the back and moves to the front
    // when activated.
    std::vector<HWND> zorder;    // most recently active first
    // 0 when no child is active.
    HWND active = 0;
    HMENU windowMenu = 0;
    UINT firstId = MDI_FIRST_CHILD_ID;
    // RemoveWindowList deletes this many items from the end of the menu, so the list has to stay
    // the menu's last part.
    int listItems = 0;  // items the list added to windowMenu (separator included)
    // Set while Activate runs, so that the Qt signal and the messages it causes do not start a
    // second activation inside the first.
    bool activating = false;
};

ClientState* StateOf(HWND client) {
    return FindPart<ClientState>(client);
}

QMdiArea* AreaOf(HWND client) {
    return qobject_cast<QMdiArea*>(ClientWidget(client));
}

HWND FrameOf(HWND client) {
    return GetParent(client);
}

// The sub-window refuses to close itself: the program decides through WM_SYSCOMMAND.
class SubWindow : public QMdiSubWindow {
public:
    SubWindow(HWND child, QWidget* parent) : QMdiSubWindow(parent), child_(child) {
        // Qt must not delete the sub-window on close; ForgetMdiChild ends its life.
        setAttribute(Qt::WA_DeleteOnClose, false);
    }

protected:
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        // Posted, not sent, so that a handler that destroys the child runs after this event has
        // finished. In DefMDIChildProc the command becomes WM_CLOSE and then WM_MDIDESTROY.
        if (IsWindow(child_)) PostMessage(child_, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    void changeEvent(QEvent* e) override {
        QMdiSubWindow::changeEvent(e);
        // Maximising or restoring changes both the frame's caption and the buttons in its menu
        // bar, so both are rebuilt here.
        if (e->type() == QEvent::WindowStateChange && IsWindow(child_)) {
            ClientResized(child_, true);
            if (WindowRecord* w = FindWindowRecord(child_)) MaximisedChanged(w->mdiClient);
        }
    }

public:
    static void MaximisedChanged(HWND client);
    HWND Child() const { return child_; }

private:
    HWND child_;
};

// The sub-window that frames an MDI child, on the child's record.
struct ChildFrame : WindowPart {
    // Becomes null by itself when Qt deletes the sub-window, so SubOf returns null and not a
    // dangling pointer.
    QPointer<QMdiSubWindow> sub;
};

QMdiSubWindow* SubOf(HWND child) {
    const ChildFrame* frame = FindPart<ChildFrame>(child);
    return frame ? frame->sub.data() : nullptr;
}

// Takes the listed items off the end of the menu, last one first, so the remaining positions stay
// valid. In a menu of 8 items with 3 listed it deletes positions 7, 6 and 5.
void RemoveWindowList(ClientState& s) {
    if (!s.windowMenu || s.listItems == 0) {
        s.listItems = 0;
        return;
    }
    const int count = GetMenuItemCount(s.windowMenu);
    for (int i = 0; i < s.listItems && count - 1 - i >= 0; ++i)
        DeleteMenu(s.windowMenu, static_cast<UINT>(count - 1 - i), MF_BYPOSITION);
    s.listItems = 0;
}

// Rebuilds the list from scratch. It has to run after a child comes, goes, is renamed or becomes
// active, since ids, titles and the check mark all depend on that.
void BuildWindowList(HWND client) {
    ClientState* s = StateOf(client);
    if (!s) return;
    RemoveWindowList(*s);
    int ordinal = 0;
    // Ids are renumbered without gaps, even when there is no window menu. With a first id of 100
    // and the second of three children gone, the third changes from 102 to 101.
    for (HWND c : s->children)
        if (WindowRecord* w = FindWindowRecord(c)) w->id = static_cast<int>(s->firstId) + ordinal++;
    if (s->windowMenu && !s->children.empty()) {
        AppendMenu(s->windowMenu, MF_SEPARATOR, 0, nullptr);
        s->listItems = 1;
        int n = 0;
        for (HWND c : s->children) {
            char title[256];
            // Longer titles are cut to fit the buffer.
            GetWindowText(c, title, sizeof title);
            // The first nine children get a digit as mnemonic, as in "&1 Title"; from the tenth on
            // the title stands alone.
            std::string text = n < 9 ? "&" + std::to_string(n + 1) + " " + title : title;
            AppendMenu(s->windowMenu, MF_STRING | (c == s->active ? MF_CHECKED : 0),
                       s->firstId + static_cast<UINT>(n), text.c_str());
            ++s->listItems;
            ++n;
        }
    }
    if (s->windowMenu) RefreshMenu(s->windowMenu);
}

// Starts each time from the frame's own stored text and changes only the widget's title, so the
// child's part never piles up. A frame "Editor" with a maximised child "a.txt" shows "Editor -
// [a.txt]".
void UpdateFrameCaption(HWND client) {
    ClientState* s = StateOf(client);
    WindowRecord* frame = FindWindowRecord(FrameOf(client));
    if (!s || !frame || !frame->widget) return;
    QString caption = QString::fromUtf8(frame->text.data(), static_cast<int>(frame->text.size()));
    if (s->active && IsZoomed(s->active)) {
        WindowRecord* c = FindWindowRecord(s->active);
        caption += QStringLiteral(" - [") +
                   QString::fromUtf8(c->text.data(), static_cast<int>(c->text.size())) +
                   QStringLiteral("]");
    }
    frame->widget->setWindowTitle(caption);
}

// Makes child the active one; 0 leaves none active. Requests are dropped while another activation
// is running, when child is already active, or when it does not belong to this client.
void Activate(HWND client, HWND child) {
    ClientState* s = StateOf(client);
    if (!s || s->activating || child == s->active) return;
    if (child && std::find(s->children.begin(), s->children.end(), child) == s->children.end())
        return;
    s->activating = true;
    const HWND previous = s->active;
    s->active = child;
    if (child) {
        std::erase(s->zorder, child);
        s->zorder.insert(s->zorder.begin(), child);
        // Qt answers with subWindowActivated, which calls back into this function and stops at the
        // activating flag.
        if (QMdiArea* area = AreaOf(client))
            if (QMdiSubWindow* sub = SubOf(child)) area->setActiveSubWindow(sub);
    }
    // The old child hears first, with wParam 0, then the new one with 1. Both get the new handle
    // in the low word and the old one in the high word, and s->active already names the new child.
    if (previous && IsWindow(previous))
        SendMessage(previous, WM_MDIACTIVATE, 0,
                    MAKELPARAM(static_cast<WORD>(child), static_cast<WORD>(previous)));
    if (child && IsWindow(child)) {
        SendMessage(child, WM_MDIACTIVATE, 1,
                    MAKELPARAM(static_cast<WORD>(child), static_cast<WORD>(previous)));
        SetFocus(child);
    }
    // The handlers above may have destroyed the client, so s is fetched afresh before the flag is
    // cleared.
    if ((s = StateOf(client)) != nullptr) {
        s->activating = false;
        BuildWindowList(client);
        UpdateFrameCaption(client);
    }
}

// Brings the frame's caption and the controls in its menu bar into line with the active child. It
// builds the controls anew on each call, so it can be called after any change.
void SubWindow::MaximisedChanged(HWND client) {
    UpdateFrameCaption(client);
    WindowRecord* frame = FindWindowRecord(FrameOf(client));
    ClientState* s = StateOf(client);
    if (!frame || !s) return;
    auto* fw = dynamic_cast<FrameWindow*>(frame->widget.data());
    if (!fw || !fw->MenuBar()) return;
    QMenuBar* bar = fw->MenuBar();
    QWidget* old = bar->cornerWidget(Qt::TopLeftCorner);
    // The old controls go in any case; new ones follow only if the active child is maximised, so
    // restoring it leaves the corner empty.
    if (old) {
        bar->setCornerWidget(nullptr, Qt::TopLeftCorner);
        old->deleteLater();
    }
    if (s->active && IsZoomed(s->active)) {
        // the maximised child's system menu and buttons join the frame's bar; they send the
        // frame WM_COMMAND with the system command, which the frame passes to the child
        auto* controls = new QMenuBar(bar);
        const HWND frameHandle = frame->handle;
        // The command goes to whichever child is active when the frame handles it, not to the one
        // active when the menu was built. The frame is held by handle and tested, since it may be
        // gone by then.
        auto command = [frameHandle](QAction* a, UINT sc) {
            a->setData(sc);
            QObject::connect(a, &QAction::triggered, [frameHandle, sc] {
                if (IsWindow(frameHandle)) PostMessage(frameHandle, WM_COMMAND, sc, 0);
            });
        };
        QMenu* system = controls->addMenu(QStringLiteral("\u2261"));  // identical-to sign
        command(system->addAction(QStringLiteral("&Restore")), SC_RESTORE);
        command(system->addAction(QStringLiteral("Mi&nimize")), SC_MINIMIZE);
        system->addSeparator();
        // The text after the tab is only shown in the menu; TranslateMDISysAccel handles the key
        // itself.
        command(system->addAction(QStringLiteral("&Close\tCtrl+F4")), SC_CLOSE);
        command(system->addAction(QStringLiteral("Nex&t\tCtrl+F6")), SC_NEXTWINDOW);
        command(controls->addAction(QStringLiteral("\u2013")), SC_MINIMIZE);  // en dash
        command(controls->addAction(QStringLiteral("\u2750")), SC_RESTORE);
        command(controls->addAction(QStringLiteral("\u00D7")), SC_CLOSE);
        bar->setCornerWidget(controls, Qt::TopLeftCorner);
        controls->show();
    }
}

// Visible children in creation order, either only the minimised ones or only the others.
std::vector<HWND> Arrangeable(ClientState& s, bool skipDisabled, bool minimised) {
    std::vector<HWND> out;
    for (HWND c : s.children) {
        if (!IsWindowVisible(c)) continue;
        if (skipDisabled && !IsWindowEnabled(c)) continue;
        if (static_cast<bool>(IsIconic(c)) != minimised) continue;
        out.push_back(c);
    }
    return out;
}

void Cascade(HWND client, bool skipDisabled) {
    ClientState* s = StateOf(client);
    QMdiArea* area = AreaOf(client);
    if (!s || !area) return;
    const std::vector<HWND> list = Arrangeable(*s, skipDisabled, false);
    // One caption plus one frame height, so each window leaves the title of the one behind it in
    // view.
    const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    const QSize room = area->viewport()->size();
    const int n = static_cast<int>(list.size());
    // The size leaves room for all the offsets: 5 windows in a width of 800 with a step of 25 are
    // 700 wide, and the last one spans 100 to 800. In a small area the minimum of 100 by 60 wins
    // and windows may reach past the edge.
    const int w = std::max(100, room.width() - step * (n - 1)),
              h = std::max(60, room.height() - step * (n - 1));
    // the active child ends on top
    std::vector<HWND> ordered(list.rbegin(), list.rend());
    int i = 0;
    for (HWND c : ordered) {
        if (QMdiSubWindow* sub = SubOf(c)) {
            // A maximised window has to return to its normal state before it can take a new
            // geometry.
            sub->showNormal();
            sub->setGeometry(i * step, i * step, w, h);
            sub->raise();
        }
        ++i;
    }
}

void Tile(HWND client, UINT how) {
    ClientState* s = StateOf(client);
    QMdiArea* area = AreaOf(client);
    if (!s || !area) return;
    const std::vector<HWND> list = Arrangeable(*s, how & MDITILE_SKIPDISABLED, false);
    const int n = static_cast<int>(list.size());
    if (n == 0) return;
    const QSize room = area->viewport()->size();
    const bool horizontal = how & MDITILE_HORIZONTAL;  // wide windows, one above another
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* sub = SubOf(list[static_cast<std::size_t>(i)]);
        if (!sub) continue;
        sub->showNormal();
        if (horizontal) {
            // Both edges come from the same formula, so neighbours meet exactly and the rounding
            // is spread out. A height of 100 for 3 windows gives edges 0, 33, 66 and 100.
            const int y0 = room.height() * i / n, y1 = room.height() * (i + 1) / n;
            sub->setGeometry(0, y0, room.width(), y1 - y0);
        } else {
            const int x0 = room.width() * i / n, x1 = room.width() * (i + 1) / n;
            sub->setGeometry(x0, 0, x1 - x0, room.height());
        }
    }
}

// Lays minimised children in rows from the bottom left, going right and then up. In a room of 500
// by 400, icons of 160 by 30 sit at x 0, 160 and 320 with their top at 370; the fourth would end
// at 640, so it starts a row at 340.
void ArrangeIcons(HWND client) {
    ClientState* s = StateOf(client);
    QMdiArea* area = AreaOf(client);
    if (!s || !area) return;
    const QSize room = area->viewport()->size();
    int x = 0, y = room.height();
    for (HWND c : Arrangeable(*s, false, true)) {
        QMdiSubWindow* sub = SubOf(c);
        if (!sub) continue;
        const QSize size = sub->size();
        // The test for x > 0 keeps an icon wider than the room from leaving an empty row below it.
        if (x + size.width() > room.width() && x > 0) {
            x = 0;
            y -= size.height();
        }
        sub->move(x, y - size.height());
        x += size.width();
    }
}

// Fills the creation arguments and leaves the sub-window to the placeMdiChild callback, which
// needs the child's record to exist. Returns 0 when the window cannot be created.
HWND CreateChild(HWND client, const MDICREATESTRUCT* mc) {
    ClientState* s = StateOf(client);
    QMdiArea* area = AreaOf(client);
    if (!s || !area || !mc) return 0;
    CreateArgs a;
    a.className = mc->szClass;
    a.title = mc->szTitle;
    // A child is created visible whatever style the caller gave.
    a.style = static_cast<DWORD>(mc->style) | WS_CHILD | WS_VISIBLE;
    a.x = mc->x;
    a.y = mc->y;
    a.width = mc->cx;
    a.height = mc->cy;
    a.parent = client;
    // The next number after the present children, the same one BuildWindowList will give it.
    a.menuOrId = s->firstId + static_cast<UINT>(s->children.size());
    a.instance = mc->hOwner;
    // The child's creation parameter is the whole MDICREATESTRUCT, not the lParam inside it.
    a.param = const_cast<MDICREATESTRUCT*>(mc);
    a.mdiClient = client;
    // x alone decides about the position and cx alone about the size; with CW_USEDEFAULT in
    // either, its partner y or cy is replaced too.
    const bool defaultPosition = mc->x == CW_USEDEFAULT;
    const bool defaultSize = mc->cx == CW_USEDEFAULT;
    // Captures the handle and looks the state up again rather than keeping a pointer to it.
    a.placeMdiChild = [client, defaultPosition, defaultSize](HWND child) {
        QMdiArea* area = AreaOf(client);
        WindowRecord* w = FindWindowRecord(child);
        ClientState* s = StateOf(client);
        if (!area || !w || !s) return;
        auto* sub = new SubWindow(child, area);
        sub->setWidget(w->client);
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        sub->setWindowTitle(QString::fromUtf8(w->text.data(), static_cast<int>(w->text.size())));
        if (const QIcon* icon = IconObject(w->cls ? w->cls->wc.hIcon : 0))
            sub->setWindowIcon(*icon);
        area->addSubWindow(sub);
        // From here on SubOf finds the sub-window.
        if (ChildFrame* frame = MakePart<ChildFrame>(child)) frame->sub = sub;
        s->children.push_back(child);
        s->zorder.push_back(child);
        // a default position cascades, a default size takes most of the client
        const QSize room = area->viewport()->size();
        const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
        const int n = static_cast<int>(s->children.size()) - 1;
        // Three quarters of the room: 800 by 600 gives 600 by 450. While the area has no width
        // yet, the record's own size stays.
        if (defaultSize && room.width() > 0) {
            w->width = std::max(100, room.width() * 3 / 4);
            w->height = std::max(60, room.height() * 3 / 4);
        }
        if (defaultPosition) {
            // The offset starts again after eight children. With a step of 25 the fourth child (n
            // = 3) lands at 75, 75 and the ninth (n = 8) at 0, 0.
            w->x = (n % 8) * step;
            w->y = (n % 8) * step;
        }
        sub->setGeometry(w->x, w->y, w->width, w->height);
    };
    const HWND child = CreateWindowRecord(a);
    if (!child) return 0;
    // Creation can run program code that destroys the client; without state there is nothing left
    // to activate.
    if ((s = StateOf(client)) == nullptr) return child;
    Activate(client, child);
    return child;
}

// Destroys a child of this client and passes activation on; other handles are ignored.
void DestroyChild(HWND client, HWND child) {
    ClientState* s = StateOf(client);
    if (!s || std::find(s->children.begin(), s->children.end(), child) == s->children.end()) return;
    const bool wasActive = s->active == child;
    HWND next = 0;
    // The successor is picked before the child goes. As zorder has the latest first, this is the
    // child that was active most recently before it.
    for (HWND c : s->zorder)
        if (c != child) {
            next = c;
            break;
        }
    DestroyWindow(child);  // ForgetMdiChild drops it from the lists
    if ((s = StateOf(client)) == nullptr) return;
    if (wasActive) {
        // With active at 0, Activate sees no previous child and sends no deactivation to the
        // destroyed window. It also ignores next if that child has gone in the meantime.
        s->active = 0;
        if (next) Activate(client, next);
    }
    // Activate may not have run, for example when an inactive or the last child was destroyed, so
    // list and caption are rebuilt here as well.
    BuildWindowList(client);
    UpdateFrameCaption(client);
}

LRESULT MdiClientProc(HWND client, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null during WM_CREATE, which attaches the state; cases that use s directly test it first.
    ClientState* s = StateOf(client);
    switch (message) {
        case WM_CREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
            ClientState& st = *MakePart<ClientState>(client);
            // Without a creation record there is no window menu and the default first id stays; a
            // first id of 0 also means the default.
            if (cs && cs->lpCreateParams) {
                auto* ccs = static_cast<CLIENTCREATESTRUCT*>(cs->lpCreateParams);
                st.windowMenu = ccs->hWindowMenu;
                st.firstId = ccs->idFirstChild ? ccs->idFirstChild : MDI_FIRST_CHILD_ID;
            }
            return 0;
        }
        case WM_DESTROY:
            return 0;
        case WM_NCDESTROY:
            return 0;
        case WM_MDICREATE:
            return static_cast<LRESULT>(
                CreateChild(client, reinterpret_cast<MDICREATESTRUCT*>(lParam)));
        case WM_MDIDESTROY:
            DestroyChild(client, static_cast<HWND>(wParam));
            return 0;
        case WM_MDIACTIVATE:
            Activate(client, static_cast<HWND>(wParam));
            return 0;
        case WM_MDIGETACTIVE: {
            if (!s) return 0;
            const HWND a = IsWindow(s->active) ? s->active : 0;
            // The low word is the active child, the high word is 1 when it is maximised.
            return static_cast<LRESULT>(
                MAKELPARAM(static_cast<WORD>(a), static_cast<WORD>(a && IsZoomed(a))));
        }
        case WM_MDINEXT: {
            if (!s || s->zorder.size() < 2) return 0;
            // forward: the back-most child comes up; back (lParam nonzero): the second goes on
            const HWND target = lParam ? s->zorder[1] : s->zorder.back();
            Activate(client, target);
            return 0;
        }
        case WM_MDIMAXIMIZE:
            ShowWindow(static_cast<HWND>(wParam), SW_MAXIMIZE);
            return 0;
        case WM_MDIRESTORE:
            ShowWindow(static_cast<HWND>(wParam), SW_RESTORE);
            return 0;
        case WM_MDICASCADE:
            Cascade(client, wParam & MDITILE_SKIPDISABLED);
            return 1;
        case WM_MDITILE:
            Tile(client, static_cast<UINT>(wParam));
            return 1;
        case WM_MDIICONARRANGE:
            ArrangeIcons(client);
            return 0;
        case WM_MDISETMENU: {
            if (!s) return 0;
            const HWND frame = FrameOf(client);
            const HMENU old = GetMenu(frame);
            // The list must leave the old menu before windowMenu changes, because listItems counts
            // items in that menu. A zero lParam or wParam keeps the window menu or the frame's
            // menu.
            RemoveWindowList(*s);
            if (s->windowMenu) RefreshMenu(s->windowMenu);
            if (lParam) s->windowMenu = static_cast<HMENU>(lParam);
            if (wParam) SetMenu(frame, static_cast<HMENU>(wParam));
            BuildWindowList(client);
            // Comes after SetMenu so that the controls of a maximised child go into the bar the
            // frame has now.
            SubWindow::MaximisedChanged(client);
            return static_cast<LRESULT>(old);
        }
        default:
            return DefWindowProc(client, message, wParam, lParam);
    }
}

// Its one global instance registers the class during static initialisation, before main runs.
struct MdiClientClass {
    MdiClientClass() {
        // The brush is a colour index plus one, the Win32 way to name a system colour as a class
        // background.
        RegisterSystemClass("MDICLIENT", MdiClientProc, CreateMdiClientWidget, 0, 0,
                            static_cast<HBRUSH>(COLOR_BTNSHADOW + 1));
    }
};
const MdiClientClass g_mdiClientClass;

}  // namespace

QWidget* CreateMdiClientWidget(HWND client, QWidget* parentWidget) {
    auto* area = new QMdiArea(parentWidget);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    AttachWidget(client, area, area);
    // a click on a sub-window activates it the platform's way
    QObject::connect(area, &QMdiArea::subWindowActivated, [client](QMdiSubWindow* sub) {
        // Qt also signals with a null sub-window when none is active; the cast then fails and the
        // active child stays as it was.
        if (auto* ours = dynamic_cast<SubWindow*>(sub); ours && IsWindow(client))
            Activate(client, ours->Child());
    });
    return area;
}

// Removes a child from its client's lists and disposes of its sub-window. It does not activate a
// successor or rebuild the menu; DestroyChild does that once DestroyWindow returns.
void ForgetMdiChild(WindowRecord& child) {
    const ChildFrame* frame = FindPart<ChildFrame>(child);
    QPointer<QMdiSubWindow> sub = frame ? frame->sub : nullptr;
    if (ClientState* s = StateOf(child.mdiClient)) {
        std::erase(s->children, child.handle);
        std::erase(s->zorder, child.handle);
        if (s->active == child.handle) s->active = 0;
    }
    if (sub) {
        // Hidden at once but deleted from the event loop, since this may run inside one of the
        // sub-window's own events.
        sub->hide();
        sub->deleteLater();
    }
}

QWidget* MdiSubWindowOf(HWND child) {
    return SubOf(child);
}

// A title can show in three places: the sub-window, the window list and, while the child is
// maximised, the frame's caption.
void MdiTitleChanged(HWND child) {
    WindowRecord* w = FindWindowRecord(child);
    if (!w) return;
    if (QWidget* sub = MdiSubWindowOf(child))
        sub->setWindowTitle(QString::fromUtf8(w->text.data(), static_cast<int>(w->text.size())));
    BuildWindowList(w->mdiClient);
    UpdateFrameCaption(w->mdiClient);
}

void MdiChildShown(HWND child, int) {
    WindowRecord* w = FindWindowRecord(child);
    if (w) SubWindow::MaximisedChanged(w->mdiClient);
}

// For an MDI child the outermost widget is the sub-window, which is null until the child has been
// placed; for other windows it is the record's own widget.
QWidget* OuterWidget(const WindowRecord& w) {
    if (w.isMdiChild) return MdiSubWindowOf(w.handle);
    return w.widget.data();
}

}  // namespace vell::platform

using namespace vell::platform;

LRESULT DefFrameProc(HWND frame, HWND client, UINT message, WPARAM wParam, LPARAM lParam) {
    ClientState* s = StateOf(client);
    switch (message) {
        case WM_COMMAND:
            // System commands from the controls in the menu bar arrive as WM_COMMAND and go to the
            // active child. This test comes before the one for window-list ids, so a number in
            // both ranges counts as a system command.
            if (s && wParam >= SC_SIZE && wParam <= SC_HOTKEY && s->active) {
                SendMessage(s->active, WM_SYSCOMMAND, wParam, lParam);
                return 0;
            }
            // Reverses the numbering of BuildWindowList: with a first id of 100 and three
            // children, 101 picks children[1] and 103 falls through to the default handling.
            if (s && wParam >= s->firstId && wParam < s->firstId + s->children.size()) {
                Activate(client, s->children[wParam - s->firstId]);
                if (IsIconic(s->active)) ShowWindow(s->active, SW_RESTORE);
                return 0;
            }
            break;
        case WM_SIZE:
            if (IsWindow(client)) {
                RECT r;
                GetClientRect(frame, &r);
                // The client fills the frame's whole client area.
                MoveWindow(client, 0, 0, r.right, r.bottom, TRUE);
            }
            return 0;
        case WM_SETFOCUS:
            // The frame hands focus on, to the active child if there is one and otherwise to the
            // client.
            if (IsWindow(client)) SetFocus(s && s->active ? s->active : client);
            return 0;
        case WM_SETTEXT: {
            // The default handling goes first because UpdateFrameCaption reads the frame's stored
            // text, then adds the maximised child's title again.
            const LRESULT r = DefWindowProc(frame, message, wParam, lParam);
            UpdateFrameCaption(client);
            return r;
        }
        default:
            break;
    }
    return DefWindowProc(frame, message, wParam, lParam);
}

LRESULT DefMDIChildProc(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* w = FindWindowRecord(child);
    if (!w) return 0;
    const HWND client = w->mdiClient;
    switch (message) {
        case WM_CLOSE:
            // Left to the client, which also chooses the next active child.
            SendMessage(client, WM_MDIDESTROY, child, 0);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of a system command are reserved for the system, so they are
            // masked off: 0xF062 still matches SC_CLOSE, 0xF060.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    // Goes by way of WM_CLOSE so that the child's own procedure can ask the user
                    // or refuse.
                    SendMessage(child, WM_CLOSE, 0, 0);
                    return 0;
                case SC_MAXIMIZE:
                    ShowWindow(child, SW_MAXIMIZE);
                    return 0;
                case SC_MINIMIZE:
                    ShowWindow(child, SW_MINIMIZE);
                    return 0;
                case SC_RESTORE:
                    ShowWindow(child, SW_RESTORE);
                    return 0;
                case SC_NEXTWINDOW:
                    // lParam gives the direction: 0 here for forward, 1 below for back.
                    SendMessage(client, WM_MDINEXT, child, 0);
                    return 0;
                case SC_PREVWINDOW:
                    SendMessage(client, WM_MDINEXT, child, 1);
                    return 0;
                default:
                    return 0;
            }
        case WM_CHILDACTIVATE:
            Activate(client, child);
            return 0;
        case WM_SETTEXT: {
            const LRESULT r = DefWindowProc(child, message, wParam, lParam);
            return r;
        }
        default:
            return DefWindowProc(child, message, wParam, lParam);
    }
}

// Handles the MDI keys for the active child. TRUE means the key has been used and the caller
// should not dispatch the message.
BOOL TranslateMDISysAccel(HWND client, MSG* msg) {
    ClientState* s = StateOf(client);
    if (!s || !msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    // With bit 25 set, lParam itself carries Ctrl, Shift and Alt in bits 26 to 28; otherwise
    // GetKeyState is asked, which is negative while a key is down.
    const bool native = msg->lParam & (1 << 25);
    const bool ctrl = native ? (msg->lParam & (1 << 26)) : GetKeyState(VK_CONTROL) < 0;
    const bool shift = native ? (msg->lParam & (1 << 27)) : GetKeyState(VK_SHIFT) < 0;
    const bool alt = native ? (msg->lParam & (1 << 28)) : GetKeyState(VK_MENU) < 0;
    if (!s->active) return FALSE;
    if (alt && !ctrl && msg->wParam == VK_OEM_MINUS) {
        // Alt+- opens the active child's system menu
        if (auto* sub = qobject_cast<QMdiSubWindow*>(MdiSubWindowOf(s->active)))
            sub->showSystemMenu();
        return TRUE;
    }
    if (!ctrl) return FALSE;
    if (msg->wParam == VK_F4) {
        SendMessage(s->active, WM_SYSCOMMAND, SC_CLOSE, 0);
        return TRUE;
    }
    if (msg->wParam == VK_F6) {
        // Shift turns the direction round; DefMDIChildProc translates both commands into
        // WM_MDINEXT.
        SendMessage(s->active, WM_SYSCOMMAND, shift ? SC_PREVWINDOW : SC_NEXTWINDOW, 0);
        return TRUE;
    }
    return FALSE;
}
