// Test hooks for windows, input and painting: a window's backing image read back as
// pixels, the user's mouse and keys sent through the window system's path, the loop run
// until idle, and what the user reads on a widget. Programs never include this.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"

namespace vell::testing {

// Beeps are recorded (the type given to MessageBeep), oldest first.
VELL_PLATFORM_API std::vector<UINT> TakeBeeps();  // answers and clears the record

// A window's backing image (its client area) as COLORREF pixels, row by row.
struct Picture {
    int width = 0, height = 0;
    std::vector<DWORD> pixels;
    DWORD At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
VELL_PLATFORM_API Picture ReadWindowPicture(HWND window);
VELL_PLATFORM_API Picture ReadBitmapPicture(HANDLE bitmap);
VELL_PLATFORM_API bool SaveWindowPicture(HWND window, const char* pngPath);
// A picture file (PNG and the like) as pixels; empty when it cannot be read.
VELL_PLATFORM_API Picture ReadPictureFile(const char* path);
// An SVG file drawn by the platform's SVG renderer onto a white `width` x `height`
// picture; empty when it is no SVG the renderer can read.
VELL_PLATFORM_API Picture RenderSvgPicture(const char* path, int width, int height);

// Input as the user's events would arrive from the window system: the events go through
// the same Qt path, so they become queued messages. Coordinates are client coordinates of
// `window`; `button` is 1 left, 2 right, 3 middle.
VELL_PLATFORM_API void InjectMousePress(HWND window, int x, int y, int button, bool shift = false,
                                        bool ctrl = false);
VELL_PLATFORM_API void InjectMouseRelease(HWND window, int x, int y, int button);
VELL_PLATFORM_API void InjectMouseMove(HWND window, int x, int y, bool leftDown = false);
VELL_PLATFORM_API void InjectDoubleClick(HWND window, int x, int y, int button);
// A key press and release on the window's focus widget. `text` is what the key types.
VELL_PLATFORM_API void InjectKey(HWND window, UINT virtualKey, bool ctrl = false,
                                 bool shift = false, bool alt = false, const char* text = nullptr);

// The window whose widget holds the window system's keyboard focus (0 when none): where
// the user's next key goes.
VELL_PLATFORM_API HWND KeyboardFocusWindow();

// The next window made gets this handle when it is free, as a window made once the
// handles have gone round does (the layer hands them out in rotation).
VELL_PLATFORM_API void ReuseWindowHandle(HWND window);

// The cursor now shown over a window (the wait cursor while one is forced), 0 = the arrow.
VELL_PLATFORM_API HCURSOR ShownCursor(HWND window);

// Dispatches (with TranslateMessage) until no message, paint or due timer is left, or
// `maxMessages` were dispatched; answers the count dispatched.
VELL_PLATFORM_API int RunUntilIdle(int maxMessages = 10000);
// Dispatches messages until `done()` holds or `timeoutMs` have passed; answers `done()`.
VELL_PLATFORM_API bool PumpUntil(const std::function<bool()>& done, int timeoutMs);

// The Qt menu bar of a top-level window, as the user sees it: "&File|&Edit|..." and
// choosing an item the way a click does (WM_COMMAND posted). FALSE when not found or greyed.
VELL_PLATFORM_API std::string MenuBarText(HWND window);
VELL_PLATFORM_API bool ChooseMenuItem(HWND window, UINT id);

// The text a window's widget shows (a button's or label's text, an edit's line, a
// caption), as UTF-8: what the user reads, which may differ from the stored bytes.
VELL_PLATFORM_API std::string ShownText(HWND window);
// The pixel height of the font a window's widget shows its text in (0 when none).
VELL_PLATFORM_API int ShownFontHeight(HWND window);

}  // namespace vell::testing
