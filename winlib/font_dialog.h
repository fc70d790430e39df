// The platform's font choice dialog.
#pragma once

#include "platform/commdlg.h"
#include "winlib/window_object.h"

namespace vell::winlib {

class FontDialog {
public:
    FontDialog(WindowObject* owner, LOGFONT* font, DWORD flags, HDC dc = 0);

    // Nonzero when the user chose a font; it is then in the caller's LOGFONT.
    BOOL Run();

    CHOOSEFONT record{};
};

}  // namespace vell::winlib
