/*
 * Holds the base behaviour of the window tree. Construction links an object to its parent and
 * destruction unlinks it; in between, the default message handling tracks place and size and
 * deletes the object on WM_DESTROY. The window table ties handles to objects, and Destroy consults
 * it to learn whether the object will end with its window. Window classes are registered on demand
 * from what the derived FillClass supplies.
 */
#include "winlib/window_object.h"

#include <cstring>

#include "winlib/application.h"
#include "winlib/window_table.h"

namespace vell::winlib {

void ChildList::Append(WindowObject* object) {
    Node* node = new Node{object, nullptr};
    if (tail_)
        tail_->next = node;
    else
        head_ = node;
    tail_ = node;
}

void ChildList::Remove(const WindowObject* object) {
    Node* previous = nullptr;
    for (Node* node = head_; node; previous = node, node = node->next) {
        if (node->object != object) continue;
        (previous ? previous->next : head_) = node->next;
        // Removing the last node moves the tail back; if it was the only node, both ends become
        // null.
        if (tail_ == node) tail_ = previous;
        delete node;
        return;
    }
}

void ChildList::Clear() {
    while (head_) {
        Node* next = head_->next;
        delete head_;
        head_ = next;
    }
    // A tail left on a freed node would make the next Append write through it.
    tail_ = nullptr;
}

HINSTANCE ProgramInstance() {
    Application* app = TheApplication();
    // Gives 0 while there is no Application.
    return app ? app->instance : 0;
}

char* CopyTitle(LPCSTR text) {
    if (!text) text = "";
    const std::size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

WindowObject::WindowObject(WindowObject* parentObject) : parent(parentObject) {
    // The child is linked while only its base part is constructed, so an AddChild override must
    // not use it as its final type.
    if (parent) parent->AddChild(this);
}

WindowObject::~WindowObject() {
    // Children outlive a parent destroyed before them (the platform sends WM_DESTROY to
    // the parent first); they must not unlink from it later.
    ChildList::Cursor cursor(children);
    while (WindowObject* child = cursor.Next()) child->parent = nullptr;
    children.Clear();
    // Not through the virtual RemoveChild: the parent may itself be part-way through
    // destruction when a member object ends.
    if (parent) parent->children.Remove(this);
    // Messages can still arrive for the window after WM_DESTROY, and the window procedures must
    // then find no object for it.
    TheWindowTable().Unregister(this);
    if (Application* app = TheApplication()) app->Forget(this);
}

void WindowObject::FillClass(WNDCLASS&) {}
LPCSTR WindowObject::ClassName() const {
    return "";
}
BOOL WindowObject::IsDialog() const {
    return FALSE;
}
void WindowObject::AddChild(WindowObject* child) {
    children.Append(child);
}
void WindowObject::RemoveChild(WindowObject* child) {
    children.Remove(child);
}
void WindowObject::Realize() {
    Create();
}

void WindowObject::Destroy() {
    if (!handle) {
        delete this;
        return;
    }
    // Both values are read before the window goes, because a bound object deletes itself during
    // the call and its members are then gone.
    const bool bound = TheWindowTable().Find(handle) == this;
    const HWND window = handle;
    // The client keeps its own record of its children, so an MDI child has to be destroyed through
    // it.
    if (isMdiChild && parent && parent->mdiClient)
        SendMessage(parent->mdiClient, WM_MDIDESTROY, window, 0);
    else
        DestroyWindow(window);
    // A bound object has deleted itself by now; an unbound one (a system control)
    // only loses its window.
    if (!bound) handle = 0;
}

void WindowObject::Enable(BOOL flag) {
    if (handle) EnableWindow(handle, flag);
}

void WindowObject::SetFont(HFONT font) {
    if (handle) SendMessage(handle, WM_SETFONT, font, TRUE);
}

void WindowObject::RegisterWindowClass() {
    WNDCLASS cls{};
    // Instance 0 looks among the platform's own classes, so a system control's class is not
    // registered again under the program.
    if (GetClassInfo(0, ClassName(), &cls)) return;
    if (GetClassInfo(ProgramInstance(), ClassName(), &cls)) return;
    // Clears what the lookups may have left, as FillClass need not set each field.
    cls = WNDCLASS{};
    FillClass(cls);
    RegisterClass(&cls);
}

// MDI children need their own default procedure, since the ordinary one does not carry out MDI
// activation and maximizing.
LRESULT WindowObject::DefaultProcedure(const MessageRecord& msg) {
    if (isMdiChild) return DefMDIChildProc(handle, msg.message, msg.wParam, msg.lParam);
    return DefWindowProc(handle, msg.message, msg.wParam, msg.lParam);
}

MessageResult WindowObject::HandleMessage(const MessageRecord& msg) {
    switch (msg.message) {
        case WM_SIZE:
            width = static_cast<std::int16_t>(LOWORD(msg.lParam));
            height = static_cast<std::int16_t>(HIWORD(msg.lParam));
            break;
        case WM_MOVE:
            x = static_cast<std::int16_t>(LOWORD(msg.lParam));
            y = static_cast<std::int16_t>(HIWORD(msg.lParam));
            break;
        case WM_CLOSE:
            // A window without a parent only asks the message loop to end; the others fall through
            // to the default procedure, which destroys them.
            if (!parent && !isMdiChild) {
                PostQuitMessage(0);
                return 0;
            }
            break;
        case WM_DESTROY: {
            // The default still uses the handle, so it comes before the delete. Callers may keep
            // the returned result but not the object.
            const LRESULT result = DefaultProcedure(msg);
            delete this;
            return static_cast<MessageResult>(result);
        }
        default:
            break;
    }
    return static_cast<MessageResult>(DefaultProcedure(msg));
}

int ShowMessage(const WindowObject* owner, LPCSTR text, LPCSTR caption, UINT flags) {
    return MessageBox(owner ? owner->handle : 0, text, caption, flags);
}

// Each entry is written whether greyed or not, so clearing a bit brings its items back. Conditions
// 3 are greyed under mask 2 and enabled under mask 4.
void GreyMenuCommands(HMENU menu, CommandEnableTable table, DWORD disabledConditions) {
    if (!menu || !table) return;
    for (const CommandEnableEntry* entry = table; entry->command != 0; ++entry) {
        const UINT state = CommandGreyed(*entry, disabledConditions) ? MF_GRAYED : MF_ENABLED;
        EnableMenuItem(menu, entry->command, MF_BYCOMMAND | state);
    }
}

}  // namespace vell::winlib
