// Base types of the platform layer, and the kernel services (memory, files, modules).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using BOOL = int;
using LONG = std::int32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LPSTR = char*;
using LPCSTR = const char*;

// Handles name entries of the layer's own tables; 0 is none.
using HANDLE = std::uint32_t;
using HWND = HANDLE;
using HINSTANCE = HANDLE;
using HMENU = HANDLE;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

constexpr WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(std::uintptr_t v) { return static_cast<BYTE>(v & 0xFF); }
constexpr BYTE HIBYTE(std::uintptr_t v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) {
    return static_cast<LPARAM>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
constexpr LONG MAKELONG(WORD lo, WORD hi) {
    return static_cast<LONG>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
constexpr WORD MAKEWORD(BYTE lo, BYTE hi) { return static_cast<WORD>(lo | (hi << 8)); }
// Signed coordinates packed in an lParam (mouse positions may be negative under capture).
constexpr int GET_X_LPARAM(LPARAM v) { return static_cast<std::int16_t>(LOWORD(v)); }
constexpr int GET_Y_LPARAM(LPARAM v) { return static_cast<std::int16_t>(HIWORD(v)); }

using LPVOID = void*;
using ATOM = WORD;
using HDC = HANDLE;
using HGDIOBJ = HANDLE;
using HBITMAP = HANDLE;
using HBRUSH = HANDLE;
using HPEN = HANDLE;
using HFONT = HANDLE;
using HRGN = HANDLE;
using HICON = HANDLE;
using HCURSOR = HANDLE;
using HACCEL = HANDLE;
using COLORREF = DWORD;

// ==== Program instance and resources (platform I) ================================

// The running program is the one instance; resources registered for any nonzero
// instance belong to it. Instance 0 names the system's own cursors and icons.
HINSTANCE GetModuleHandle(LPCSTR module);  // the program instance for a null name

// A resource is named by a small integer (MAKEINTRESOURCE) or by a string; integer names
// are told apart by being below 0x10000, as on the old desktop.
inline LPCSTR MAKEINTRESOURCE(unsigned id) {
    return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(id & 0xFFFF));
}
inline bool IS_INTRESOURCE(LPCSTR name) {
    return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0;
}

// Resource kinds. Menus and accelerators are C++ tables (see user.h); bitmaps, icons and
// cursors are image file bytes (PNG or BMP) compiled into the program.
enum class ResourceKind { Menu, Accelerators, Dialog, Bitmap, Icon, Cursor, String };
struct ResourceEntry {
    ResourceKind kind;
    LPCSTR name;         // MAKEINTRESOURCE(id) or a string, compared without regard to case
    const void* data;    // the table or the file bytes
    std::size_t size;    // bytes of data, or entries of a table
    int hotX = 0, hotY = 0;  // a cursor's hot spot
};
// Adds a program's resources; later entries of the same kind and name replace earlier ones.
void RegisterResources(const ResourceEntry* entries, std::size_t count);
// The entry of that kind and name, or null.
const ResourceEntry* FindResourceEntry(ResourceKind kind, LPCSTR name);

// The old local heap has no meaning here; this answers the free bytes of the C heap's
// arena, at most 65535, as the largest block the old heap could have offered.
UINT LocalCompact(UINT wanted);

