// The platform's common dialogs: open and save file, with the library's titles and flags,
// and the font choice.
#pragma once

#include "platform/commdlg.h"
#include "winlib/window_object.h"

namespace vell::winlib {

class FileDialog {
public:
    enum Kind { Open, Save };

    // `buffer` holds the initial name and receives the chosen one. The caller sets
    // record.lpstrFilter.
    FileDialog(WindowObject* owner, Kind kind, char* buffer, int size,
               LPCSTR defaultExtension = nullptr);

    // Nonzero when the user chose a file.
    BOOL Run();

    OPENFILENAME record{};

private:
    bool saving_;
    char initialDirectory_[129] = {};
};

class FontDialog {
public:
    FontDialog(WindowObject* owner, LOGFONT* font, DWORD flags, HDC dc = 0);

    // Nonzero when the user chose a font; it is then in the caller's LOGFONT.
    BOOL Run();

    CHOOSEFONT record{};
};

}  // namespace vell::winlib
