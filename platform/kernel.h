// Base types of the platform layer, and the kernel services (memory, files, modules).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/export.h"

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

constexpr WORD LOWORD(std::uintptr_t v) {
    return static_cast<WORD>(v & 0xFFFF);
}
constexpr WORD HIWORD(std::uintptr_t v) {
    return static_cast<WORD>((v >> 16) & 0xFFFF);
}
constexpr BYTE LOBYTE(std::uintptr_t v) {
    return static_cast<BYTE>(v & 0xFF);
}
constexpr BYTE HIBYTE(std::uintptr_t v) {
    return static_cast<BYTE>((v >> 8) & 0xFF);
}
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) {
    return static_cast<LPARAM>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
constexpr LONG MAKELONG(WORD lo, WORD hi) {
    return static_cast<LONG>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
constexpr WORD MAKEWORD(BYTE lo, BYTE hi) {
    return static_cast<WORD>(lo | (hi << 8));
}
// Signed coordinates packed in an lParam (mouse positions may be negative under capture).
constexpr int GET_X_LPARAM(LPARAM v) {
    return static_cast<std::int16_t>(LOWORD(v));
}
constexpr int GET_Y_LPARAM(LPARAM v) {
    return static_cast<std::int16_t>(HIWORD(v));
}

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

// ---- Program instance and resources ------------------------------------------------

// The running program is the one instance; resources registered for any nonzero
// instance belong to it. Instance 0 names the system's own cursors and icons.
VELL_PLATFORM_API HINSTANCE GetModuleHandle(LPCSTR module);  // the program instance for a null name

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
    LPCSTR name;             // MAKEINTRESOURCE(id) or a string, compared without regard to case
    const void* data;        // the table or the file bytes
    std::size_t size;        // bytes of data, or entries of a table
    int hotX = 0, hotY = 0;  // a cursor's hot spot
};
// Adds a program's resources; later entries of the same kind and name replace earlier ones.
VELL_PLATFORM_API void RegisterResources(const ResourceEntry* entries, std::size_t count);
// The entry of that kind and name, or null.
VELL_PLATFORM_API const ResourceEntry* FindResourceEntry(ResourceKind kind, LPCSTR name);

// The old local heap has no meaning here; this answers the free bytes of the C heap's
// arena, at most 65535, as the largest block the old heap could have offered.
VELL_PLATFORM_API UINT LocalCompact(UINT wanted);

// ---- Global memory, files and settings ---------------------------------------------

// Global memory blocks are table entries; a lock yields the block's address, which
// stays valid until the block is reallocated or freed.
using HGLOBAL = HANDLE;
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GMEM_DDESHARE = GMEM_SHARE;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

VELL_PLATFORM_API HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);  // 0 when out of memory
// 0 on failure, the block kept as it was.
VELL_PLATFORM_API HGLOBAL GlobalReAlloc(HGLOBAL block, DWORD bytes, UINT flags);
VELL_PLATFORM_API void* GlobalLock(HGLOBAL block);    // null for a stale handle
VELL_PLATFORM_API BOOL GlobalUnlock(HGLOBAL block);   // nonzero while the block is still locked
VELL_PLATFORM_API HGLOBAL GlobalFree(HGLOBAL block);  // 0 when freed, else the handle
VELL_PLATFORM_API DWORD GlobalSize(HGLOBAL block);
VELL_PLATFORM_API HGLOBAL GlobalHandle(const void* address);  // the block holding `address`, or 0

// The "Windows directory": $VELLUMTIDE_HOME, else $XDG_CONFIG_HOME/vellumtide, else
// ~/.config/vellumtide; created on first use. The buffer form answers the length
// copied, or, leaving the buffer empty, the size needed (terminator included).
VELL_PLATFORM_API UINT GetWindowsDirectory(LPSTR buffer, UINT size);
VELL_PLATFORM_API std::string GetWindowsDirectoryPath();

// Settings files. A name without a directory lies in the Windows directory. Sections
// and keys match without regard to case; a missing file, section or key gives the
// default. The buffer form copies at most size - 1 characters and answers the count.
VELL_PLATFORM_API int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue,
                                              LPSTR buffer, int size, LPCSTR fileName);
VELL_PLATFORM_API std::string GetPrivateProfileString(LPCSTR section, LPCSTR key,
                                                      LPCSTR defaultValue, LPCSTR fileName);
VELL_PLATFORM_API UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue,
                                            LPCSTR fileName);
// Replaces one key (a null value removes it; a null key removes the section) and keeps
// the rest of the file. The file is replaced atomically under a lock, so concurrent
// writers in other processes never tear it nor lose each other's keys.
VELL_PLATFORM_API BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value,
                                                 LPCSTR fileName);

// Files with the old desktop's rules.
// 0, or -1 (errno EEXIST when `to` exists)
VELL_PLATFORM_API int RenameFile(LPCSTR from, LPCSTR to);
VELL_PLATFORM_API int DeleteFile(LPCSTR name);   // 0 or -1
VELL_PLATFORM_API BOOL FileExists(LPCSTR name);  // any kind of entry
VELL_PLATFORM_API BOOL DirectoryExists(LPCSTR name);
// An existing regular file as a binary stream, for reading or, with `write`, for reading
// and writing in place. Anything else (a named pipe, a device) is refused at once with
// errno EINVAL instead of waiting for another program. Null when it cannot be opened.
VELL_PLATFORM_API std::FILE* OpenRegularFile(LPCSTR name, bool write = false);
VELL_PLATFORM_API std::string GetCurrentDirectoryPath();
// Buffer form: the length copied, or, leaving the buffer empty, the size needed.
VELL_PLATFORM_API UINT GetCurrentDirectory(UINT size, LPSTR buffer);
VELL_PLATFORM_API BOOL SetCurrentDirectory(LPCSTR path);
// Names (not paths) in `directory` matching `pattern` ('*' and '?', without regard to
// case; "*.*" matches every name) in the directory's own order.
VELL_PLATFORM_API std::vector<std::string> FindFiles(LPCSTR directory, LPCSTR pattern);

// The run-time generator of the old desktop: 0..32767, the same sequence from seed 1.
constexpr int RANDOM_MAX = 32767;
VELL_PLATFORM_API int RandomNumber();
VELL_PLATFORM_API void SeedRandom(unsigned seed);

// Numbered files that programs hand to each other or add to a shared folder
// ("tmp%d.mid", "pset%d.pat"). Creates the new, empty file
// "<directory>/<prefix><n><suffix>" for n drawn from RandomNumber() scaled onto
// 0..9999; the file is created exclusively and never through a link (mode 0600), and a
// taken name only means the next draw. Answers the path ("." for an empty directory), or
// "" when NUMBERED_FILE_TRIES draws found no free name or the directory refuses.
constexpr int NUMBERED_FILE_TRIES = 10000;
VELL_PLATFORM_API std::string CreateNumberedFile(const std::string& directory, const char* prefix,
                                                 const char* suffix);
