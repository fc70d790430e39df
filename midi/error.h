// The library's central error reporter.
#pragma once

#include "midi/export.h"
#include "platform/kernel.h"

// Returns 0 after writing to stderr.
constexpr int ERROR_NONFATAL = 0;
// Returns the message box's result.
constexpr int ERROR_WARNING = 1;
// Does not return: the process exits with code 255.
constexpr int ERROR_FATAL = 2;

extern "C" {
VELLMIDI_EXPORT HWND ErrorHandlerSetWindow(HWND window);
VELLMIDI_EXPORT int ErrorHandler(int severity, const char* message, int line, const char* module);
}
