// The platform's open and save file dialogs, with the library's titles and flags.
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

}  // namespace vell::winlib
