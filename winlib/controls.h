// Control objects. A control works either as an item of a dialog (it reaches the item
// through the dialog, by identifier) or as a child window with its own handle.
// Controls of the platform's own classes ("BUTTON", "SCROLLBAR" ...) never reach the
// library's procedures, so they do not delete themselves: they are members of the
// object that owns them.
#pragma once

#include "winlib/window_object.h"

struct DRAWITEMSTRUCT;

namespace vell::winlib {

class Dialog;

class Control : public Window {
public:
    Control(WindowObject* parent, int id);
    Control(WindowObject* parent, LPCSTR title);

    void Realize() override;
    void Enable(BOOL flag) override;
    MessageResult HandleMessage(const MessageRecord& msg) override;
    // Slots 15-19.
    virtual MessageResult OnPaint(const MessageRecord& msg);
    virtual void OnDrawItem(DRAWITEMSTRUCT& item);
    virtual void DrawEntire(DRAWITEMSTRUCT& item);
    virtual void DrawFocus(DRAWITEMSTRUCT& item);
    virtual void DrawSelect(DRAWITEMSTRUCT& item);

    // The parent as a dialog, or null.
    Dialog* ParentDialog() const;
    // The platform window of this control: its own, or its dialog item.
    HWND ItemWindow() const;

protected:
    LRESULT SendItemMessage(UINT message, WPARAM wParam, LPARAM lParam);
};

class StaticText : public Control {
public:
    using Control::Control;
};

class PushButton : public Control {
public:
    using Control::Control;

    LPCSTR ClassName() const override;
    MessageResult HandleMessage(const MessageRecord& msg) override;
    // Slots 20-22.
    virtual void OnButtonHook();
    virtual void SetButtonStyle(DWORD buttonStyle);
    virtual MessageResult OnGetDlgCode();
};

class CheckBox : public Control {
public:
    using Control::Control;

    LPCSTR ClassName() const override;
    MessageResult HandleMessage(const MessageRecord& msg) override;
    // Slots 20-22; message 1028 reaches slot 21.
    virtual void OnCheckHook();
    virtual void OnStyleMessage(const MessageRecord& msg);
    virtual MessageResult OnGetDlgCode();

    void SetCheck(BOOL flag);

    WORD checked = 0;
};

class ComboBox : public Control {
public:
    ComboBox(WindowObject* parent, int id);

    LPCSTR ClassName() const override;
    MessageResult HandleMessage(const MessageRecord& msg) override;

    void Clear();
    // Answers the new item's index (negative on failure); data 0 sets no item data.
    int AddString(LPCSTR text, LPARAM itemData = 0);
    int GetCount();
    int DeleteString(int index);
};

class ListBox : public Control {
public:
    ListBox(WindowObject* parent, int id);

    LPCSTR ClassName() const override;
    MessageResult HandleMessage(const MessageRecord& msg) override;

    void Clear();
    int AddString(LPCSTR text, LPARAM itemData = 0);
    // A new array of the selected indices (the caller frees it with delete[]), or null
    // when nothing is selected; `count` receives the number.
    WORD* GetSelectedItems(int* count = nullptr);
    int GetCount();
    int DeleteString(int index);
};

class ScrollBar : public Control {
public:
    ScrollBar(WindowObject* parent, int id);
    ScrollBar(WindowObject* parent, BOOL horizontal, LPCSTR title);

    LPCSTR ClassName() const override;
    void Create() override;
    void Realize() override;
    MessageResult HandleMessage(const MessageRecord& msg) override;
    // Slots 20-27.
    virtual void Top();
    virtual void Bottom();
    virtual void LineUp();
    virtual void LineDown();
    virtual void PageUp();
    virtual void PageDown();
    virtual void ThumbPosition(int position);
    virtual void ThumbTrack(int position);

    void SetRange(int a, int b);
    void SetPosition(int p);
    // Runs the action of scroll code `code` (0-7).
    void Scroll(int code, int thumb);

    int maximum = 100;
    int minimum = 0;
    int lineStep = 1;
    int pageStep = 10;
    int position = 1;
    WORD horizontal = 0;

private:
    int Clamp(int p) const;
};

class EditControl : public Control {
public:
    EditControl(WindowObject* parent, int id, int readLength);

    LPCSTR ClassName() const override;

    int readLength;
};

// The thumb position a scroll message carries.
int ScrollThumb(const MessageRecord& msg);
// The notification code a control's WM_COMMAND carries.
WORD NotificationCode(const MessageRecord& msg);

}  // namespace vell::winlib
