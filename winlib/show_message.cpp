/*
 * Shows a message box, without an owner window when `owner` is null.
 */
#include "winlib/show_message.h"

namespace vell::winlib {

int ShowMessage(const WindowObject* owner, LPCSTR text, LPCSTR caption, UINT flags) {
    return MessageBox(owner ? owner->handle : 0, text, caption, flags);
}

}  // namespace vell::winlib
