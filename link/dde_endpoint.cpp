/*
 * Turns numeric error codes into text and gives both ends of the link one route for reporting: a
 * log file and message boxes. ReportDdeError looks its code up in the first table, then sends the
 * text to Log and to Show, with a general text for an unlisted code. The log is opened once in the
 * constructor and may be null for the object's whole life, which Log and the destructor both allow
 * for. The owner window is only borrowed and supplies the handle the boxes are attached to.
 */
#include "link/dde_endpoint.h"

#include "platform/user.h"
#include "winlib/window_object.h"

namespace vell::link {

using namespace vell::winlib;

namespace {

struct CodeText {
    unsigned code;
    const char* text;
};

// Searched by value, so the order of the entries does not matter. The texts carry their own line
// breaks to shape the message box.
const CodeText kDdeErrors[] = {
    {0x4000, "A request for a synchronous advise transaction has timed out."},
    {0x4001, "The server is busy."},
    {0x4002, "A request for a synchronous data transaction has timed out."},
    {0x4003,
     "A DDEML function was called without first calling the DdeInitialize function,\n"
     "or an invalid instance identifier was passed to a DDEML function."},
    {0x4004,
     "An application initialized as APPCLASS_MONITOR has attempted to perform\n"
     "a DDE transaction, or an application initialized as APPCMD_CLIENTONLY\n"
     "has attempted to perform server transactions."},
    {0x4005, "A request for a synchronous execute transaction has timed out."},
    {0x4006, "A parameter failed to be validated by the DDEML."},
    {0x4007,
     "A DDEML application has created a prolonged race condition\n"
     "(where the server application outruns the client), causing\n"
     "large amounts of memory to be consumed."},
    {0x4008, "A memory allocation failed."},
    {0x4009, "A transaction failed."},
    {0x400A, "A client's attempt to establish a conversation has failed."},
    {0x400B, "A request for a synchronous poke transaction has timed out."},
    {0x400C, "An internal call to the PostMessage function has failed."},
    {0x400D,
     "An application instance with a synchronous transaction already in progress\n"
     "attempted to initiate another synchronous transaction, or the DdeEnableCallback\n"
     "function was called from within a DDEML callback function."},
    {0x400E,
     "A server-side transaction was attempted on a conversation that was\n"
     "terminated by the client, or the server terminated before completing\n"
     "a transaction."},
    {0x400F, "An internal error has occurred in the DDEML."},
    {0x4010, "A request to end an advise transaction has timed out."},
    {0x4011,
     "An invalid transaction identifier was passed to a DDEML function.\n"
     "Once the application has returned from an XTYP_XACT_COMPLETE callback,\n"
     "the transaction identifier for that callback is no longer valid."},
};

// Values such as 1, 4, 7, 9, 17 and 18 have no entry and get StartErrorText's fallback.
const CodeText kStartErrors[] = {
    {0, "Not enough memory to start another process."},
    {2, "File not found."},
    {3, "Path not found."},
    {5, "Attempt to dynamically link to a task."},
    {6, "Library requires separate data segments for each task."},
    {8, "Insufficient memory to start application."},
    {10, "Incorrect Windows version."},
    {11, "Invalid .EXE file."},
    {12, "OS/2 application."},
    {13, "Dos 4.0 application."},
    {14, "Unknown .EXE type."},
    {15,
     "Attempt in Protected Mode to load an .EXE file\ncreated for an earlier version of Windows."},
    {16,
     "Attempt to load a second instance of an .EXE containing\nmultiple, writeable data segments."},
    {19, "Attempt to load compressed .EXE file."},
    {20, "Attempt to load invalid DLL."},
    {21, "Application requires Windows 32-bit extensions."},
};

}  // namespace

// 0x4009 gives "A transaction failed."; 0x4012 gives null, which ReportDdeError replaces with its
// own text.
const char* DdeErrorText(UINT code) {
    for (const CodeText& e : kDdeErrors)
        if (e.code == code) return e.text;
    return nullptr;
}

// Does not tell success from failure: 33 also gives the fallback text, so the caller must know
// that the start failed before asking.
const char* StartErrorText(unsigned result) {
    for (const CodeText& e : kStartErrors)
        if (e.code == result) return e.text;
    return "Unknown System Error";
}

// Mode "a" keeps what earlier runs wrote. A failed open is not reported; the endpoint then works
// without a log.
DdeEndpoint::DdeEndpoint(Window* ownerWindow, const char* logName)
    : owner(ownerWindow), log(std::fopen(logName, "a")) {}

// Runs after the derived destructor's body, so a derived class can still log while it shuts down.
DdeEndpoint::~DdeEndpoint() {
    if (log) std::fclose(log);
}

// Adds no line end; callers put "\n" in the text where they want one.
void DdeEndpoint::Log(const char* text) {
    if (!log || !text) return;
    std::fputs(text, log);
    std::fflush(log);  // the log is read while the program runs
}

// Without an owner the handle is 0, and the message box belongs to no window.
HWND DdeEndpoint::OwnerHandle() const {
    return owner ? owner->handle : 0;
}

void DdeEndpoint::Show(const char* text, const char* caption) {
    MessageBox(OwnerHandle(), text, caption, MB_OK | MB_ICONEXCLAMATION);
}

// DDEServer calls this before DdeInitialize, so a refusal leaves no DDE instance to undo.
bool DdeEndpoint::ProtectedModeOrWarn() {
    if (GetWinFlags() & WF_PMODE) return true;
    Show(
        "Sorry, Vellumtide's interprocess communications are\nonly available when running "
        "Windows in Protected Mode",
        "Warning");
    return false;
}

// Logs before showing, so the entry is already in the file while the box waits for the user.
void DdeEndpoint::ReportDdeError(UINT code) {
    const char* text = DdeErrorText(code);
    if (text) {
        Log("DDE ERROR\n");
        Log(text);
        Show(text, "DDE Error");
    } else {
        Log("DDE ERROR\nUnknown DDE Error\n");
        Show("Unknown DDE Error", "DDE Error");
    }
}

}  // namespace vell::link
