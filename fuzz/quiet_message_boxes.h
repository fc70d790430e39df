// Fuzz inputs make the libraries warn: every message box is answered OK unseen.
#pragma once

#include "platform/testing.h"
#include "platform/user.h"

inline void QuietMessageBoxes() {
    static const bool quiet = [] {
        vell::testing::SetMessageBoxHook(
            [](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
        return true;
    }();
    (void)quiet;
}
