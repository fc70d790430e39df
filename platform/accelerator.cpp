// Accelerator tables: virtual-key entries match WM_KEYDOWN, character entries match the
// character of WM_CHAR whatever key made it; a greyed command's accelerator does nothing.
#include <memory>
#include <vector>

#include "platform/handle_table.h"
#include "platform/window_internal.h"

namespace vell::platform {
namespace {

HandleTable<std::vector<ACCEL>>& Tables() {
    static HandleTable<std::vector<ACCEL>> t;
    return t;
}

// Modifier bits the queue records in a key message's lParam (see input.cpp).
bool ModifiersMatch(BYTE fVirt, LPARAM lParam) {
    const bool native = lParam & (1 << 25);
    const bool ctrl = native ? (lParam & (1 << 26)) : (GetKeyState(VK_CONTROL) < 0);
    const bool shift = native ? (lParam & (1 << 27)) : (GetKeyState(VK_SHIFT) < 0);
    const bool alt = native ? (lParam & (1 << 28)) : (GetKeyState(VK_MENU) < 0);
    return ctrl == ((fVirt & FCONTROL) != 0) && shift == ((fVirt & FSHIFT) != 0) &&
           alt == ((fVirt & FALT) != 0);
}

}  // namespace
}  // namespace vell::platform

using namespace vell::platform;

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
    if (!entries || count <= 0) return 0;
    return Tables().Add(std::make_unique<std::vector<ACCEL>>(entries, entries + count));
}

HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name) {
    if (instance == 0) return 0;
    const ResourceEntry* e = FindResourceEntry(ResourceKind::Accelerators, name);
    if (!e || e->size == 0) return 0;
    return CreateAcceleratorTable(static_cast<const ACCEL*>(e->data), static_cast<int>(e->size));
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    return Tables().Remove(table) != nullptr;
}

int TranslateAccelerator(HWND window, HACCEL table, MSG* msg) {
    const std::vector<ACCEL>* entries = Tables().Find(table);
    if (!entries || !msg || !IsWindow(window)) return 0;
    const bool keyDown = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    const bool character = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
    if (!keyDown && !character) return 0;
    for (const ACCEL& a : *entries) {
        const bool virtualKey = a.fVirt & FVIRTKEY;
        if (virtualKey) {
            if (!keyDown || a.key != msg->wParam || !ModifiersMatch(a.fVirt, msg->lParam)) continue;
        } else {
            if (!character || a.key != msg->wParam) continue;
            if (((a.fVirt & FALT) != 0) != (msg->message == WM_SYSCHAR)) continue;
        }
        // the key is the accelerator's even when its command is greyed
        if (!MenuCommandGreyed(GetMenu(window), a.cmd))
            SendMessage(window, WM_COMMAND, a.cmd, MAKELPARAM(0, 1));
        return 1;
    }
    return 0;
}
