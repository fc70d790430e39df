// printf-style formatting onto the end of a string, for the text forms of MIDI data.
#pragma once

#include <string>

namespace vell::midi {

// Appends the formatted text; a piece longer than 511 characters is cut there.
void AppendFormat(std::string* text, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace vell::midi
