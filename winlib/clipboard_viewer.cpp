/*
 * Keeps a hidden window in the clipboard viewer chain and puts data on the clipboard or fetches
 * it. Create joins the chain and the destructor leaves it; in between, chain messages are handled
 * and passed on through nextViewer. Put and Clear close the clipboard before they return, while a
 * successful Get does not. dataHandle goes back to 0 when the clipboard is emptied.
 */
#include "winlib/clipboard_viewer.h"

namespace vell::winlib {

ClipboardViewer::ClipboardViewer(WindowObject* parentObject) : Canvas(parentObject, nullptr) {
    style &= ~WS_VISIBLE;
    showCommand = SW_HIDE;
    // A hidden helper, never one of the frame's documents.
    isMdiChild = 0;
}

ClipboardViewer::~ClipboardViewer() {
    if (handle) ChangeClipboardChain(handle, nextViewer);
}

void ClipboardViewer::Create() {
    // Joining the chain twice would overwrite the link to the real next viewer.
    if (handle) return;
    Canvas::Create();
    if (handle) nextViewer = SetClipboardViewer(handle);
}

MessageResult ClipboardViewer::HandleMessage(const MessageRecord& msg) {
    switch (msg.message) {
        case WM_DESTROYCLIPBOARD:
            dataHandle = 0;
            return 0;
        case WM_DRAWCLIPBOARD:
            OnClipboardChanged();
            if (nextViewer) SendMessage(nextViewer, msg.message, msg.wParam, msg.lParam);
            return 0;
        case WM_CHANGECBCHAIN:
            // wParam is the window leaving the chain and the low word of lParam its successor. The
            // link must skip to that successor first, or the message would go to the departing
            // window.
            if (static_cast<HWND>(msg.wParam) == nextViewer) nextViewer = LOWORD(msg.lParam);
            if (nextViewer) SendMessage(nextViewer, msg.message, msg.wParam, msg.lParam);
            return 0;
        default:
            return Canvas::HandleMessage(msg);
    }
}

HANDLE ClipboardViewer::Render(UINT, void* data) {
    return HandleOf(data);
}

HANDLE ClipboardViewer::HandleOf(void* data) {
    return GlobalHandle(data);
}

void ClipboardViewer::OnClear() {}

void ClipboardViewer::OnClipboardChanged() {}

BOOL ClipboardViewer::Open(BOOL report) {
    if (OpenClipboard(handle)) return TRUE;
    if (report)
        MessageBox(parent ? parent->handle : 0, "Another application is locking the clipboard",
                   "Unable to access clipboard", MB_OK);
    return FALSE;
}

void ClipboardViewer::Clear() {
    if (!Open(FALSE)) return;
    OnClear();
    EmptyClipboard();
    CloseClipboard();
    dataHandle = 0;
}

BOOL ClipboardViewer::Put(void* data, std::initializer_list<Format> formats) {
    // Emptying the clipboard also makes this window its owner, which it must be before it sets
    // data.
    Clear();
    if (!Open(TRUE)) return FALSE;
    for (const Format& entry : formats) {
        if (entry.format == 0) break;
        if (entry.renderNow)
            dataHandle = SetClipboardData(entry.format, Render(entry.format, data));
        else
            SetClipboardData(entry.format, 0);
    }
    CloseClipboard();
    return TRUE;
}

void* ClipboardViewer::Get(UINT format) {
    if (!Open(TRUE)) return nullptr;
    dataHandle = GetClipboardData(format);
    void* data = dataHandle ? GlobalLock(dataHandle) : nullptr;
    // Nothing to hand over: a caller that sees null has nothing to close, so the
    // clipboard must not stay open (it would lock everyone out).
    if (!data) CloseClipboard();
    return data;
}

}  // namespace vell::winlib
