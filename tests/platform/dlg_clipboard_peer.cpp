// A second program for the clipboard tests: "put" offers a fragment and text and keeps
// serving them until its input closes; "get" prints what the clipboard offers.
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gdi.h"
#include "platform/user.h"

namespace {

// The "get" side prints these bytes as hex and the test compares the digits, so a change here
// needs the same change in the expected line.
const unsigned char kFragment[] = {0x60, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                                   0x90, 0x3C, 0x64, 0x60, 0x00, 0x00, 0x00};

HWND MakeWindow() {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "ClipboardPeer";
    RegisterClass(&wc);
    return CreateWindow("ClipboardPeer", "Peer", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0,
                        nullptr);
}

// A moveable block is reached through GlobalLock; the handle is what the clipboard takes over, so
// it is not freed here.
HGLOBAL Block(const void* bytes, std::size_t size) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(size));
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    return block;
}

// Handles the messages already waiting and returns once none are left.
void Pump() {
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

// A zero timeout makes this a mere look. At end of input poll reports the descriptor ready and
// read gives 0; a byte that did arrive is consumed and counts as still open.
bool InputClosed() {
    pollfd p{0, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    char c;
    return read(0, &c, 1) <= 0;
}

}  // namespace

// Exit codes: 0 done, 2 no mode given, 3 the clipboard could not be taken, 4 "get" ran out of
// attempts. A mode other than "put" acts as "get".
int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string mode = argv[1];
    const UINT fragment = RegisterClipboardFormat("Vellumtide MIDI fragment");
    const HWND window = MakeWindow();
    if (mode == "put") {
        if (!OpenClipboard(window) || !EmptyClipboard()) return 3;
        SetClipboardData(fragment, Block(kFragment, sizeof kFragment));
        // 15 characters and the closing null make 16.
        SetClipboardData(CF_TEXT, Block("0.000:\tNote On\n", 16));
        const std::uint32_t pixels[4 * 3] = {0xFF0000};
        SetClipboardData(CF_BITMAP, CreateBitmap(4, 3, 1, 32, pixels));
        CloseClipboard();
        std::printf("ready\n");
        // Output to a pipe is buffered, and the test waits for this line before it starts the
        // reader.
        std::fflush(stdout);
        // The pass limit ends the program even if its input never closes.
        for (int i = 0; i < 3000 && !InputClosed(); ++i) Pump();
        return 0;
    }
    for (int attempt = 0; attempt < 200; ++attempt) {
        Pump();
        if (!OpenClipboard(window)) continue;
        if (!IsClipboardFormatAvailable(fragment)) {
            // Closed before trying again, so that a program about to offer the data can open it.
            CloseClipboard();
            continue;
        }
        const HGLOBAL data = GetClipboardData(fragment);
        const auto* bytes = static_cast<const unsigned char*>(GlobalLock(data));
        for (DWORD i = 0; bytes && i < GlobalSize(data); ++i) std::printf("%02X", bytes[i]);
        GlobalUnlock(data);
        const HGLOBAL text = GetClipboardData(CF_TEXT);
        const char* chars = static_cast<const char*>(GlobalLock(text));
        std::printf("|%s", chars ? chars : "(none)");
        GlobalUnlock(text);
        BITMAP bitmap{};
        // Without a bitmap GetObject gives 0 and the size part is left out.
        if (GetObject(GetClipboardData(CF_BITMAP), sizeof bitmap, &bitmap))
            std::printf("|%dx%d", static_cast<int>(bitmap.bmWidth),
                        static_cast<int>(bitmap.bmHeight));
        CloseClipboard();
        return 0;
    }
    return 4;
}
