/*
 * Formats into a fixed stack buffer, then appends the result.
 */
#include "midi/append_format.h"

#include <cstdarg>
#include <cstdio>

namespace vell::midi {

void AppendFormat(std::string* text, const char* format, ...) {
    char piece[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    if (n <= 0) return;
    // vsnprintf returns the full length wanted, so n = 600 appends 511 characters.
    text->append(piece, static_cast<std::size_t>(n) < sizeof piece ? n : sizeof piece - 1);
}

}  // namespace vell::midi
