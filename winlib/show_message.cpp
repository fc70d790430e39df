#include "winlib/show_message.h"

int ShowMessage(const WindowObject* owner, LPCSTR text, LPCSTR caption, UINT flags) {
    return MessageBox(owner ? owner->handle : 0, text, caption, flags);
}
