// The wait cursor, shown while an object of this class lives (a save, a load), then the
// cursor that was there before.
#pragma once

#include "platform/user.h"

namespace vell::winlib {

class WaitCursor {
public:
    WaitCursor() : previous_(SetCursor(LoadCursor(0, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(previous_ ? previous_ : LoadCursor(0, IDC_ARROW)); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR previous_;
};

}  // namespace vell::winlib
