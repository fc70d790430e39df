// What the link's client and server share: the owner window of their message boxes
// and the log file every step is written to.
#pragma once

#include <cstdio>

#include "platform/dde.h"

namespace vell::winlib {
class Window;
}  // namespace vell::winlib

namespace vell::link {

class DdeEndpoint {
public:
    DdeEndpoint(winlib::Window* owner, const char* logName);
    DdeEndpoint(const DdeEndpoint&) = delete;
    DdeEndpoint& operator=(const DdeEndpoint&) = delete;
    virtual ~DdeEndpoint();

protected:
    void Log(const char* text);
    // Logs "DDE ERROR\n" and the code's text, and shows it titled "DDE Error".
    void ReportDdeError(UINT code);
    // Shows a message box with the exclamation icon, owned by the owner window.
    void Show(const char* text, const char* caption);
    HWND OwnerHandle() const;
    // False, after the warning, when the platform offers no interprocess communication.
    bool ProtectedModeOrWarn();

    winlib::Window* owner;
    std::FILE* log;
};

// The texts of the DDE error codes, and of the results of starting a program.
const char* DdeErrorText(UINT code);          // null for a code not in the table
const char* StartErrorText(unsigned result);  // "Unknown System Error" when unlisted

}  // namespace vell::link
