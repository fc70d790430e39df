// A small window class for tests: records the messages its procedure sees.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/testing.h"
#include "platform/user.h"

namespace test_window {

// Gives tests a window class whose procedure appends each message to one log and then hands it to
// DefWindowProc. A test registers the class, creates windows with the two helpers and asks the log
// what a given window saw. The log is shared by all users of this header in the program, so it has
// to be cleared before the step under test.
struct Seen {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
inline std::vector<Seen>& Log() {
    static std::vector<Seen> log;
    return log;
}
// Messages that matter to a test (the rest are noise from geometry and focus).
inline std::vector<UINT> MessagesOf(HWND window) {
    std::vector<UINT> out;
    for (const Seen& s : Log())
        if (s.window == window) out.push_back(s.message);
    return out;
}
inline bool Saw(HWND window, UINT message) {
    for (const Seen& s : Log())
        if (s.window == window && s.message == message) return true;
    return false;
}

inline LRESULT RecordingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // Logged before the default handling, so messages that DefWindowProc sends in turn stand after
    // their cause.
    Log().push_back({w, m, wp, lp});
    return DefWindowProc(w, m, wp, lp);
}

inline void RegisterRecordingClass(const char* name = "TestWindow", WNDPROC proc = RecordingProc,
                                   UINT style = CS_HREDRAW | CS_VREDRAW) {
    WNDCLASS wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = name;
    RegisterClass(&wc);
}

inline HWND MakeTopLevel(const char* cls = "TestWindow", int w = 320, int h = 240) {
    return CreateWindow(cls, "Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, w, h, 0, 0,
                        GetModuleHandle(nullptr), nullptr);
}

inline HWND MakeChild(HWND parent, int id, int x, int y, int w, int h,
                      const char* cls = "TestWindow", DWORD extra = 0) {
    // For a child window the menu argument carries the control id.
    return CreateWindow(cls, "", WS_CHILD | WS_VISIBLE | extra, x, y, w, h, parent,
                        static_cast<HMENU>(id), GetModuleHandle(nullptr), nullptr);
}

}  // namespace test_window
