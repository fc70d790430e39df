/*
 * Wraps the platform's font chooser: the constructor fills the record, and Run passes that same
 * record to ChooseFont.
 */
#include "winlib/font_dialog.h"

namespace vell::winlib {

FontDialog::FontDialog(WindowObject* owner, LOGFONT* font, DWORD flags, HDC dc) {
    record.lStructSize = sizeof(CHOOSEFONT);
    record.hwndOwner = owner ? owner->handle : 0;
    record.hDC = dc;
    record.lpLogFont = font;
    record.Flags = flags;
}

BOOL FontDialog::Run() {
    return ChooseFont(&record);
}

}  // namespace vell::winlib
