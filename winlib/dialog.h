// A dialog bound to its template; it dispatches item notifications to the control
// objects that stand for the items and calls its hooks.
#pragma once

#include "winlib/window_object.h"

namespace vell::winlib {

// The buttons every dialog of both programs numbers alike.
constexpr int DIALOG_OK = 10001;
constexpr int DIALOG_CANCEL = 10002;
constexpr int DIALOG_HELP = 10003;

class Dialog : public WindowObject {
public:
    Dialog(WindowObject* parent, int templateId);

    void FillClass(WNDCLASS& cls) override;
    LPCSTR ClassName() const override;
    BOOL IsDialog() const override;
    void Create() override;  // modeless
    void Destroy() override;
    MessageResult HandleMessage(const MessageRecord& msg) override;
    // Slots 12-19.
    virtual int Execute();  // modal; answers the dialog's result
    virtual void EndModal(int result);
    virtual void Close();
    virtual void OnInit();
    virtual void OnCommand(int itemId);
    virtual void OnSelChange(int itemId);
    virtual void OnDoubleClick(int itemId);
    virtual void OnScroll(int itemId);

    // The child object standing for item `itemId`, or null.
    WindowObject* FindItem(int itemId) const;

    WORD modal = 0;

private:
    void DispatchScroll(const MessageRecord& msg);
};

// The procedure every library dialog runs through; binds on WM_INITDIALOG.
LRESULT DialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vell::winlib
