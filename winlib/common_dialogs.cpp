#include "winlib/common_dialogs.h"

namespace vell::winlib {

namespace {

constexpr DWORD kOpenFlags = 0x1004;  // the file must exist; read-only box hidden
constexpr DWORD kSaveFlags = 0x0806;  // the path must exist; ask before replacing
constexpr int kInitialDirectoryLength = 128;

}  // namespace

FileDialog::FileDialog(WindowObject* owner, Kind kind, char* buffer, int size,
                       LPCSTR defaultExtension)
    : saving_(kind == Save) {
    record.lStructSize = sizeof(OPENFILENAME);
    record.hwndOwner = owner ? owner->handle : 0;
    record.hInstance = 0;
    record.lpstrFilter = nullptr;
    record.lpstrCustomFilter = nullptr;
    record.nMaxCustFilter = 0;
    record.nFilterIndex = 0;
    record.lpstrFile = buffer;
    record.nMaxFile = static_cast<DWORD>(size);
    record.lpstrFileTitle = buffer;
    record.nMaxFileTitle = static_cast<DWORD>(size);
    record.lpstrInitialDir = nullptr;
    record.lpstrTitle = kind == Open ? "Open a file" : "Save File as";
    record.Flags = kind == Open ? kOpenFlags : kSaveFlags;
    record.nFileOffset = 0;
    record.lpstrDefExt = defaultExtension;
    record.lCustData = 0;
    record.lpfnHook = nullptr;
    record.lpTemplateName = nullptr;
}

BOOL FileDialog::Run() {
    if (GetCurrentDirectory(kInitialDirectoryLength, initialDirectory_) >= kInitialDirectoryLength)
        initialDirectory_[0] = '\0';
    record.lpstrInitialDir = initialDirectory_[0] ? initialDirectory_ : nullptr;
    // The save kind goes through the platform's save dialog, which honours the
    // confirm-overwrite flag, so an existing file is never replaced unasked.
    return saving_ ? GetSaveFileName(&record) : GetOpenFileName(&record);
}

FontDialog::FontDialog(WindowObject* owner, LOGFONT* font, DWORD flags, HDC dc) {
    record.lStructSize = sizeof(CHOOSEFONT);
    record.hwndOwner = owner ? owner->handle : 0;
    record.hDC = dc;
    record.lpLogFont = font;
    record.Flags = flags;
}

BOOL FontDialog::Run() {
    return ChooseFont(&record);
}

}  // namespace vell::winlib
