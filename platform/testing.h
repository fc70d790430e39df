// Test hooks: let a test answer what a user would. Programs never include this.
#pragma once

#include <functional>
#include <string>

#include "platform/kernel.h"

namespace vell::testing {

// Called instead of showing a message box; its result is the box's answer.
using MessageBoxHook =
    std::function<int(HWND owner, const std::string& text, const std::string& caption, UINT flags)>;
void SetMessageBoxHook(MessageBoxHook hook);  // an empty hook restores the real box

}  // namespace vell::testing
