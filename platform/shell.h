// Shell services: files dropped on windows, and starting programs.
#pragma once

#include <string>

#include "platform/export.h"
#include "platform/kernel.h"

using HDROP = HANDLE;

// A window that accepts files gets WM_DROPFILES (wParam = the drop) for files dropped on it
// or on any of its children that do not accept files themselves.
VELL_PLATFORM_API void DragAcceptFiles(HWND window, BOOL accept);
// index 0xFFFFFFFF (or 0xFFFF) answers the number of files. With a null buffer: the length
// of that name. Otherwise the name is copied and its length answered; a name that does not
// fit is not cut: nothing is copied (the buffer is left empty) and the answer is 0.
VELL_PLATFORM_API UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size);
// "" for a bad drop or index
VELL_PLATFORM_API std::string DragQueryFilePath(HDROP drop, UINT index);
// The drop point in the client coordinates of the window that received it.
struct POINT;
VELL_PLATFORM_API BOOL DragQueryPoint(HDROP drop, POINT* point);
VELL_PLATFORM_API void DragFinish(HDROP drop);  // the handle is stale afterwards

// Start results below 32 are failures; a started program answers 33 (never 32).
constexpr UINT SE_ERR_OOM = 0;  // the process could not be created
constexpr UINT SE_ERR_FNF = 2;  // no such program
constexpr UINT SE_ERR_PNF = 3;  // the program's directory or the working directory is missing
constexpr UINT SE_ERR_ACCESSDENIED = 5;
constexpr UINT SE_ERR_NOMEMORY = 8;    // out of memory while starting
constexpr UINT SE_ERR_BADFORMAT = 11;  // not an executable program
constexpr UINT SE_ERR_NOASSOC = 31;    // a verb other than "open"
constexpr UINT SE_STARTED = 33;

// Starts `file` asynchronously without a shell: verb "open" (or null) only. A name without
// a '/' is looked for beside the running program, then on PATH; old-desktop names are
// mapped ("C:\VELLEDIT\VELLEDIT.EXE" → "velledit"). `parameters` is passed as one
// argument when not empty (never split or interpreted). `directory` is the started
// program's working directory (null: the current one). `show` is accepted and ignored.
VELL_PLATFORM_API HINSTANCE ShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                                         LPCSTR directory, int show);
