// Window objects: each wraps one platform window and handles its messages through
// virtual operations. Window, MdiFrame and the records they use live here too.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kernel.h"
#include "platform/user.h"

namespace vell::winlib {

// One message as a handler sees it. The platform's parameters are pointer-sized
// because messages carry object pointers; handlers answer 16 bits.
struct MessageRecord {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
using MessageResult = std::int16_t;

class WindowObject;

// Singly linked list of the children of an object, in order of construction. It
// refers to the children; it owns only its nodes.
class ChildList {
public:
    struct Node {
        WindowObject* object;
        Node* next;
    };
    class Cursor {
    public:
        explicit Cursor(const ChildList& list) : node_(list.head_) {}
        // Each object in order, then null.
        WindowObject* Next() {
            if (!node_) return nullptr;
            WindowObject* object = node_->object;
            node_ = node_->next;
            return object;
        }

    private:
        const Node* node_;
    };

    ChildList() = default;
    ChildList(const ChildList&) = delete;
    ChildList& operator=(const ChildList&) = delete;
    ~ChildList() { Clear(); }

    void Append(WindowObject* object);
    void Remove(const WindowObject* object);  // the first node holding it
    void Clear();
    bool Empty() const { return head_ == nullptr; }
    const Node* Head() const { return head_; }
    const Node* Tail() const { return tail_; }

private:
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
};

// Command identifier -> condition bits; the table ends with identifier 0.
struct CommandEnableEntry {
    DWORD command;
    DWORD conditions;
};
using CommandEnableTable = const CommandEnableEntry*;

// A command is greyed while the mask shares a bit with its conditions.
inline bool CommandGreyed(const CommandEnableEntry& entry, DWORD disabledConditions) {
    return (entry.conditions & disabledConditions) != 0;
}

// Applies `table` to the items of `menu`, by command.
void GreyMenuCommands(HMENU menu, CommandEnableTable table, DWORD disabledConditions);

// Abstract base of everything that owns a platform window. An object whose window
// exists deletes itself when the window is destroyed: build such objects with new and
// end them with Destroy, never with delete. A member object ends with its owner and
// must not be destroyed alone.
class WindowObject {
public:
    explicit WindowObject(WindowObject* parent = nullptr);
    WindowObject(const WindowObject&) = delete;
    WindowObject& operator=(const WindowObject&) = delete;

    // Slots 0-11, in this order.
    virtual ~WindowObject();
    virtual void FillClass(WNDCLASS& cls);
    virtual LPCSTR ClassName() const;
    virtual BOOL IsDialog() const;
    virtual void AddChild(WindowObject* child);
    virtual void RemoveChild(WindowObject* child);
    virtual void Create() = 0;
    virtual void Realize();
    virtual void Destroy();
    virtual void Enable(BOOL flag);
    virtual MessageResult HandleMessage(const MessageRecord& msg);
    virtual void SetFont(HFONT font);

    // Registers the class under ClassName unless the platform or the program has it.
    void RegisterWindowClass();
    // Runs `message` through the default procedure of this object's kind.
    LRESULT DefaultProcedure(const MessageRecord& msg);

    WORD mdiOrdinal = 0;
    DWORD style = 0;
    std::int16_t x = 0, y = 0, width = 0, height = 0;
    LPCSTR menuName = nullptr;
    HWND handle = 0;
    char* title = nullptr;
    WORD id = 0;
    WindowObject* parent = nullptr;
    ChildList children;
    HWND mdiClient = 0;
    WORD isMdiChild = 0;
    HMENU menuHandle = 0;
    std::int16_t windowMenuPosition = -1;
    HMENU windowSubmenu = 0;
    WORD showCommand = 5;
};

// The general window; class "Default Window Class".
class Window : public WindowObject {
public:
    Window(WindowObject* parent, LPCSTR title, LPCSTR menu);
    Window(WindowObject* parent, LPCSTR title, int x, int y, int width, int height, LPCSTR menu);
    ~Window() override;

    void FillClass(WNDCLASS& cls) override;
    LPCSTR ClassName() const override;
    void Create() override;
    MessageResult HandleMessage(const MessageRecord& msg) override;
    // Slots 12-14.
    virtual void UpdateCommands();
    virtual void OnDropFiles(HANDLE drop);
    virtual void OnActivate();

    void SetMenu(LPCSTR name);
    void DisableCommands(DWORD bits);
    void EnableCommands(DWORD bits);
    void Show(int command);
    void Move(int x, int y, int width, int height);
    int Width() const { return width; }
    int Height() const { return height; }
    void SetIcon(LPCSTR resource);

    HICON icon = 0;
    HCURSOR cursor = 0;
    MDICREATESTRUCT mdiCreate{};
    HACCEL accelerators = 0;
    CommandEnableTable enableTable = nullptr;
    DWORD disabledConditions = 0;

protected:
    // The greyed flag of each table entry, applied to the current menu.
    void GreyMenuItems();
    // The scroll message goes to the child bar named in lParam; false when none matches.
    bool ForwardScrollToChild(const MessageRecord& msg, MessageResult& result);

private:
    void InitFields(LPCSTR title);
};

class Toolbar;

// The MDI frame; class "Frame".
class MdiFrame : public Window {
public:
    MdiFrame(LPCSTR title, LPCSTR menu);
    MdiFrame(LPCSTR title, int x, int y, int width, int height, LPCSTR menu);

    LPCSTR ClassName() const override;
    MessageResult HandleMessage(const MessageRecord& msg) override;
    void UpdateCommands() override;

    void CreateChild(WindowObject* child);
    void CloseAllChildren();
    LRESULT SendToActiveChild(const MessageRecord& msg);
    WindowObject* FindActiveChild();
    BOOL TranslateSysAccel(MSG* msg);
    void ShowToolbar(BOOL flag);

    Toolbar* toolbar = nullptr;
    WORD nextMdiOrdinal = 65000;
    WORD toolbarVisible = 0;

private:
    void PlaceClient();
    MessageResult OnCreate();
};

// The instance handle every load and creation in the library uses.
HINSTANCE ProgramInstance();
// A copy of `text` (empty for null) that the caller frees with delete[].
char* CopyTitle(LPCSTR text);
// The scroll bar that sent a WM_HSCROLL or WM_VSCROLL, from its lParam.
HWND ScrollBarHandle(LPARAM lParam);
// The active child of an MDI client, or 0.
HWND ActiveMdiChild(HWND client);

// A message box owned by a window object's window.
int ShowMessage(const WindowObject* owner, LPCSTR text, LPCSTR caption, UINT flags);

// The window procedures through which the platform reaches window objects. Each binds
// the object on its first creation message and hands every later message to it.
LRESULT OrdinaryWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT MdiChildWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// What the window procedure answers for a handler's result.
inline LRESULT SignExtend(MessageResult result) {
    return static_cast<LRESULT>(result);
}

}  // namespace vell::winlib
