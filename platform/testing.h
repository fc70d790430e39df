// Test hooks: let a test answer what a user would. Programs never include this.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"

namespace vell::testing {

// Called instead of showing a message box; its result is the box's answer.
using MessageBoxHook =
    std::function<int(HWND owner, const std::string& text, const std::string& caption, UINT flags)>;
void SetMessageBoxHook(MessageBoxHook hook);  // an empty hook restores the real box

}  // namespace vell::testing

// ==== Windows, input, painting (platform I) =====================================
#include <cstdint>
#include <vector>

namespace vell::testing {

// Beeps are recorded (the type given to MessageBeep), oldest first.
std::vector<UINT> TakeBeeps();  // answers and clears the record

// A window's backing image (its client area) as COLORREF pixels, row by row.
struct Picture {
    int width = 0, height = 0;
    std::vector<DWORD> pixels;
    DWORD At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
Picture ReadWindowPicture(HWND window);
Picture ReadBitmapPicture(HANDLE bitmap);
bool SaveWindowPicture(HWND window, const char* pngPath);

// Input as the user's events would arrive from the window system: the events go through
// the same Qt path, so they become queued messages. Coordinates are client coordinates of
// `window`; `button` is 1 left, 2 right, 3 middle.
void InjectMousePress(HWND window, int x, int y, int button, bool shift = false,
                      bool ctrl = false);
void InjectMouseRelease(HWND window, int x, int y, int button);
void InjectMouseMove(HWND window, int x, int y, bool leftDown = false);
void InjectDoubleClick(HWND window, int x, int y, int button);
// A key press and release on the window's focus widget. `text` is what the key types.
void InjectKey(HWND window, UINT virtualKey, bool ctrl = false, bool shift = false,
               bool alt = false, const char* text = nullptr);

// Dispatches (with TranslateMessage) until no message, paint or due timer is left, or
// `maxMessages` were dispatched; answers the count dispatched.
int RunUntilIdle(int maxMessages = 10000);

// The Qt menu bar of a top-level window, as the user sees it: "&File|&Edit|..." and
// choosing an item the way a click does (WM_COMMAND posted). FALSE when not found or greyed.
std::string MenuBarText(HWND window);
bool ChooseMenuItem(HWND window, UINT id);

}  // namespace vell::testing

