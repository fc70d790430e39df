/*
 * Sends named requests to a DDE server as pokes, and launches the server program when no
 * conversation can be opened. A request passes from Request through Send, which connects on demand
 * and keeps the conversation for later requests, to Dispatch. If connecting fails, the request is
 * stored, and OnRegistration sends it once a server registers under the expected name. At most one
 * request waits at a time. The DDE callback finds its object through a process-wide pointer, so
 * one client exists per process.
 */
#include "link/dde_client.h"

#include <cstdio>
#include <cstring>

#include "platform/shell.h"
#include "platform/user.h"

namespace vell::link {

using namespace vell::winlib;

namespace {

DDEClient* theClient = nullptr;

constexpr char kTopic[] = "Linkwork";
constexpr DWORD kPokeTimeoutMs = 1000;

// The request's text up to its zero byte or its length, whichever comes first.
std::string DataText(const char* data, DWORD length) {
    if (!data) return {};
    const void* end = std::memchr(data, 0, length);
    // The bytes "abc", zero, "xyz" with length 7 give "abc"; without a zero byte all 7 bytes are
    // taken, so data need not be terminated.
    return std::string(data, end ? static_cast<const char*>(end) - data : length);
}

}  // namespace

DDEClient::DDEClient(HINSTANCE program, Window* ownerWindow, const char* clientName,
                     const char* serverName, const char* path)
    : DdeEndpoint(ownerWindow, "DDEClient.txt") {
    Log("DDEClient Constructor\n");
    serverPath = path ? path : "";
    if (theClient) {
        Show(
            "Attempt to start up more than one DDE client.\nLinkwork only supports one client per "
            "process.",
            "Error");
        valid = false;
        return;
    }
    // Set before DdeInitialize, because the callback ignores everything while this pointer is
    // null.
    theClient = this;
    if (!ProtectedModeOrWarn()) {
        valid = false;
        return;
    }
    Log("Calling DdeInitialise\n");
    callback = MakeProcInstance(&DDECLIENTCALLBACK, program);
    // CBF_SKIP_REGISTRATIONS is not passed, so XTYP_REGISTER still reaches the callback; a stored
    // request depends on it.
    const UINT err = DdeInitialize(&instance, callback, APPCMD_CLIENTONLY, 0);
    char diag[96];
    std::snprintf(diag, sizeof diag, "%lu", static_cast<unsigned long>(instance));
    Log("Instance: ");
    Log(diag);
    std::snprintf(diag, sizeof diag, "%p", reinterpret_cast<void*>(callback));
    Log("\nlpDdeProc: ");
    Log(diag);
    Log("\n");
    if (err != DMLERR_NO_ERROR) {
        ReportDdeError(err);
        valid = false;
        return;
    }
    Log("Creating ServerHandle\n");
    serverHandle = DdeCreateStringHandle(instance, serverName, CP_WINANSI);
    if (!serverHandle) {
        ReportDdeError(DdeGetLastError(instance));
        valid = false;
    }
    Log("Creating Client Handle\n");
    clientHandle = DdeCreateStringHandle(instance, clientName, CP_WINANSI);
    if (clientHandle) {
        Log("Creating Topic Handle\n");
        topicHandle = DdeCreateStringHandle(instance, kTopic, CP_WINANSI);
        if (!topicHandle) ReportDdeError(DdeGetLastError(instance));
    } else {
        ReportDdeError(DdeGetLastError(instance));
        valid = false;
    }
    Log("DDEClient Constructor complete\n");
}

// String handles belong to the instance, so they are freed before DdeUninitialize ends it.
DDEClient::~DDEClient() {
    if (conversation) DdeDisconnect(conversation);
    if (instance) {
        if (serverHandle) DdeFreeStringHandle(instance, serverHandle);
        if (clientHandle) DdeFreeStringHandle(instance, clientHandle);
        if (topicHandle) DdeFreeStringHandle(instance, topicHandle);
        DdeUninitialize(instance);
    }
    // A refused second client must not clear the pointer to the first.
    if (theClient == this) theClient = nullptr;
}

void DDEClient::Request(const char* name, const char* data, DWORD length) {
    if (!valid || !name) return;
    // A stale request would otherwise make Send turn this one away if the server is still absent.
    DropExpiredPending();
    Send(name, data, length, true);
}

// True means the poke was handed over. False does not always mean the request is lost: it may have
// been stored until the server registers.
bool DDEClient::Send(const char* name, const char* data, DWORD length, bool retry) {
    Log("Requesting Service ");
    Log(name);
    if (!conversation) {
        Log("Opening Connection.\n");
        conversation = DdeConnect(instance, serverHandle, topicHandle, nullptr);
        if (!conversation) {
            DdeGetLastError(instance);  // an absent server is expected here
            // The waiting request is kept and the new one refused. A resend from OnRegistration
            // that cannot connect also ends here, which leaves its request stored.
            if (pending) {
                Show("Error connecting to server. Aborting transaction.", "Error");
                return false;
            }
            StorePendingAndStart(name, data, length);
            return false;
        }
    }
    if (Dispatch(name, data, length)) return true;
    // The server went away under a conversation we still held: forget it and take the
    // connect-or-start road once more, so the request is not lost.
    DdeDisconnect(conversation);
    conversation = 0;
    // Passing false limits this to one more attempt, so a server that keeps dying cannot cause
    // endless recursion.
    if (retry) return Send(name, data, length, false);
    ReportDdeError(DMLERR_SERVER_DIED);
    return false;
}

// Only DMLERR_SERVER_DIED returns false and leads to a resend; a refusal or timeout counts as
// done. The transaction is synchronous, so callbacks can run while it waits.
bool DDEClient::Dispatch(const char* name, const char* data, DWORD length) {
    Log("Creating Service Name String Handle\n");
    const HSZ item = DdeCreateStringHandle(instance, name, CP_WINANSI);
    Log("Dispatching request: ");
    Log(name);
    Log(" ");
    Log(DataText(data, length).c_str());
    // Fire and forget: a poke that is refused or times out is lost without a report.
    DdeClientTransaction(reinterpret_cast<const BYTE*>(data), length, conversation, item, CF_TEXT,
                         XTYP_POKE, kPokeTimeoutMs, nullptr);
    // Read before the handle is freed, since that is another DDE call and could change the last
    // error.
    const UINT err = DdeGetLastError(instance);
    if (item) DdeFreeStringHandle(instance, item);
    return err != DMLERR_SERVER_DIED;
}

void DDEClient::StorePendingAndStart(const char* name, const char* data, DWORD length) {
    Log("Starting Server ");
    Log(serverPath.c_str());
    Log("Storing pending request\n");
    // The request is stored in full before the launch, so a registration arriving early already
    // finds it.
    pending = true;
    pendingName = name;
    pendingData.assign(data, data + (data ? length : 0));
    pendingLength = data ? length : 0;
    pendingSince = std::chrono::steady_clock::now();
    Log("Executing Server ");
    Log(serverPath.c_str());
    const HINSTANCE started =
        ShellExecute(OwnerHandle(), "open", serverPath.c_str(), "", nullptr, SW_SHOWNORMAL);
    // ShellExecute reports success with a value above 32: 2 (file not found) drops the request, 33
    // leaves it waiting.
    if (started <= 32) {
        Show(StartErrorText(started), "Unable to start server");
        DropPending(false);
    }
}

// Expiry passes true and deletes the file named by the data. After a send or a failed launch the
// file is left alone.
void DDEClient::DropPending(bool deleteFile) {
    if (deleteFile) {
        // The request carries the path of the sender's temporary file; nobody will read it.
        const std::string path = DataText(pendingData.data(), pendingLength);
        if (!path.empty()) std::remove(path.c_str());
    }
    pending = false;
    pendingName.clear();
    pendingData.clear();
    pendingLength = 0;
}

// No timer runs here: age is checked when a new request or a registration comes in, and a request
// exactly kPendingLifetime old has expired.
void DDEClient::DropExpiredPending() {
    if (pending && std::chrono::steady_clock::now() - pendingSince >= kPendingLifetime)
        DropPending(true);
}

void DDEClient::OnRegistration(HSZ baseName, HSZ instanceName) {
    Log("Registration Notification received.\n");
    DropExpiredPending();
    if (!pending) {
        Log("No request pending\n");
        return;
    }
    // Comparing handles is enough, because DDE gives equal strings the same handle within an
    // instance.
    if (baseName != serverHandle && instanceName != serverHandle) {
        Log("Server Name does not match\n");
        return;
    }
    Log("Requesting pending service.\n");
    // Copies: sending may re-enter and change what is pending.
    const std::string name = pendingName;
    const std::vector<char> data = pendingData;
    const DWORD length = pendingLength;
    // After a failed send the request stays stored with its original pendingSince, so retries do
    // not extend its life.
    if (Send(name.c_str(), data.data(), length, true)) DropPending(false);
}

HDDEDATA DDECLIENTCALLBACK(UINT type, UINT, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA, DWORD,
                           DWORD) {
    DDEClient* client = theClient;
    if (!client) return 0;
    switch (type) {
        case XTYP_REGISTER:
            client->OnRegistration(hsz1, hsz2);
            break;
        case XTYP_DISCONNECT:
            // Clearing the handle makes the next Send reconnect and keeps the destructor from
            // disconnecting a conversation that has ended.
            if (conv == client->conversation) client->conversation = 0;
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace vell::link
