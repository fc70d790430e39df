// An owner-drawn button showing a bitmap, with a greyed look for when it is disabled.
#pragma once

#include "platform/gdi.h"
#include "winlib/controls.h"

namespace vell::winlib {

class BitmapButton : public PushButton {
public:
    enum Kind : WORD { Momentary = 0, Toggle = 1, PressOnly = 2, MomentaryAlt = 3 };

    BitmapButton(WindowObject* parent, int id, int bitmapResource, int kind);
    ~BitmapButton() override;

    LPCSTR ClassName() const override;
    void Enable(BOOL flag) override;
    MessageResult HandleMessage(const MessageRecord& msg) override;
    MessageResult OnPaint(const MessageRecord& msg) override;
    void DrawEntire(DRAWITEMSTRUCT& item) override;
    void DrawFocus(DRAWITEMSTRUCT& item) override;
    void DrawSelect(DRAWITEMSTRUCT& item) override;
    // Slot 23. States 0 and 1 are raised, 2 pressed.
    virtual void DrawButton(HDC dc, int state);

    void SetPressed(BOOL flag);

    HBITMAP bitmap = 0;  // the image and its greyed copy, side by side
    WORD kind = Momentary;
    WORD pressed = 0;
    int imageWidth = 0;
    int imageHeight = 0;
    WORD enabled = 1;

private:
    void Prepare(HBITMAP loaded);
    void TakeSize(const DRAWITEMSTRUCT& item);
    MessageResult OnButtonUp();
    WORD pressedAtDown_ = 0;
};

}  // namespace vell::winlib
