// Platform-private: what the queue shares with the window and painting code.
#pragma once

#include "platform/user.h"

class QAbstractEventDispatcher;

namespace vell::platform {

struct QueuedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    long cursor;  // screen position packed as an lParam
    int slot;     // > 0: a coalesced entry whose value lives in that slot
};

// How long PeekMessage waits for an event before answering that none is waiting.
constexpr int kPeekWaitMs = 5;

void ClaimGuiThread();  // the calling thread becomes the GUI thread (first caller wins)
void SetEventDispatcher(QAbstractEventDispatcher* dispatcher);
void NoteCursor(int x, int y);
long LastNotedCursor();
void WaitForEvents(int ms);
void ForgetQueueState(HWND window);  // a destroyed window's timers and latest-only slots
// Puts a message at the head of the queue (TranslateMessage's WM_CHAR comes next).
void PostFrontMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD time);

// input.cpp: the key message being handled decides GetKeyState.
void NoteKeyMessage(const MSG& msg);

// window.cpp
void ProcessQtEvents();        // handles pending Qt events without waiting
void WaitForQtEvents(int ms);  // waits up to ms for a Qt event (or a wake)
// The next window needing paint (parents before children), as a WM_PAINT message.
bool TakePaint(MSG* msg, HWND window, UINT first, UINT last);

}  // namespace vell::platform
