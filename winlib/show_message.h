// A message box owned by a window object's window.
#pragma once

#include "winlib/window_object.h"

namespace vell::winlib {

int ShowMessage(const WindowObject* owner, LPCSTR text, LPCSTR caption, UINT flags);

}  // namespace vell::winlib
