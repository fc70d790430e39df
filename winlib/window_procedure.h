// The window procedures through which the platform reaches window objects. Each binds
// the object on its first creation message and hands every later message to it.
#pragma once

#include "platform/user.h"

namespace vell::winlib {

LRESULT OrdinaryWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT MdiChildWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vell::winlib
