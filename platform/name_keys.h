// Platform-private: names the layer matches without regard to case (window classes,
// resources, registered messages and clipboard formats, settings, fonts, programs).
// ASCII letters fold; other bytes are kept as they are.
#pragma once

#include <string>
#include <string_view>

#include "platform/kernel.h"

namespace vell::platform {

std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
bool EqualNoCase(std::string_view a, std::string_view b);

// The key of a class or resource name: "#12" for MAKEINTRESOURCE(12), else the name in
// upper case; empty for a null name.
std::string NameKey(LPCSTR name);

}  // namespace vell::platform
