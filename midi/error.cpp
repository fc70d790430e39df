/*
 * Reports an error by severity: to stderr, in a message box, or to stderr followed by the end of
 * the process.
 */
#include "midi/error.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/user.h"

namespace {
// Stays 0 until ErrorHandlerSetWindow is called; warnings then have no owner window.
HWND ownerWindow = 0;
}

HWND ErrorHandlerSetWindow(HWND window) {
    ownerWindow = window;
    return window;
}

int ErrorHandler(int severity, const char* message, int line, const char* module) {
    switch (severity) {
        case ERROR_NONFATAL:
            std::fprintf(stderr, "Non-fatal Error: %s\n", message);
            std::fprintf(stderr, "Occurred in %s at line %d.\n\n", module, line);
            return 0;
        case ERROR_WARNING: {
            char text[256];
            // A message of 200 characters or more is shown alone, without its place, and cut at
            // 255 to fit the buffer.
            if (std::strlen(message) >= 200)
                std::snprintf(text, sizeof text, "%.255s", message);
            else
                std::snprintf(text, sizeof text, "Error: %s occurred in %s at line %d", message,
                              module, line);
            return MessageBox(ownerWindow, text, "MIDI Error", MB_OK | MB_ICONEXCLAMATION);
        }
        case ERROR_FATAL:
            std::fprintf(stderr, "Fatal Error: %s\n", message);
            std::fprintf(stderr, "Occurred in %s at line %d.\n\n", module, line);
            std::exit(255);
        default:
            // An unknown severity counts as fatal. The call nests only once, since ERROR_FATAL has
            // its own case.
            return ErrorHandler(ERROR_FATAL, "Invalid Error code", __LINE__, "ERROR");
    }
}
