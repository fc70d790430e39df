/*
 * Receives requests over DDE and routes each to the service whose name handle matches the poke's
 * item. The callback finds the server through one process-wide pointer, and OnPoke copies the data
 * into a local block, checks it and hands it to the service. A QueuedService copies it again,
 * posts a message to its own window and acknowledges; the work is done later from the message
 * loop. Server and services point at each other, and each destructor cuts the link, so either may
 * be destroyed first.
 */
#include "link/dde_server.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/user.h"

namespace vell::link {

using namespace vell::winlib;

namespace {

// The DDE callback gets no object pointer, so it reaches the server through this one.
DDEServer* theServer = nullptr;

// OnPoke compares topics by handle and ignores a request made under another topic.
constexpr char kTopic[] = "Linkwork";
constexpr char kQueueClass[] = "Linkwork Request Queue";
constexpr UINT kRunQueued = WM_USER + 1;

}  // namespace

// --- Server --------------------------------------------------------------------------

DDEServer::DDEServer(HINSTANCE programInstance, Window* ownerWindow, const char* serviceName)
    : DdeEndpoint(ownerWindow, "DDEServer.txt"), program(programInstance) {
    Log("DDEServer Constructor\n");
    if (theServer) {
        Show(
            "Attempt to start up more than one DDE server.\nLinkwork only supports one server per "
            "process.",
            "Error");
        // A rejected second server keeps instance at 0, so its destructor has no DDE resources to
        // release.
        valid = false;
        return;
    }
    // Set before DdeInitialize so that a callback arriving during setup finds the server. A server
    // that fails further on keeps this place until it is destroyed.
    theServer = this;
    if (!ProtectedModeOrWarn()) {
        valid = false;
        return;
    }
    Log("Calling DdeInitialise\n");
    callback = MakeProcInstance(&DDESERVERCALLBACK, programInstance);
    const UINT err = DdeInitialize(&instance, callback, APPCLASS_STANDARD, 0);
    if (err != DMLERR_NO_ERROR) {
        ReportDdeError(err);
        valid = false;
        return;
    }
    Log("Creating Server Handle\n");
    // DdeNameService takes a string handle, not text, so the handle has to exist before the name
    // can be registered.
    serverHandle = DdeCreateStringHandle(instance, serviceName, CP_WINANSI);
    if (serverHandle) {
        Log("Naming Service\n");
        if (!DdeNameService(instance, serverHandle, 0, DNS_REGISTER)) {
            Log("Error naming Service\n");
            ReportDdeError(DdeGetLastError(instance));
            valid = false;
        }
        Log("Creating Topic Handle\n");
        topicHandle = DdeCreateStringHandle(instance, kTopic, CP_WINANSI);
        if (!topicHandle) {
            Log("Error Creating Topic Handle\n");
            ReportDdeError(DdeGetLastError(instance));
        }
    } else {
        Log("Server Handle creation error\n");
        ReportDdeError(DdeGetLastError(instance));
        valid = false;
    }
    Log("Constructor complete.\n");
}

// Services may outlive the server. Their name handles belong to this DDE instance and are freed
// here while it still exists; clearing the server pointer then makes each DDEService destructor
// return at once, with no second free and no access to the dead list.
DDEServer::~DDEServer() {
    for (DDEService* service : services) {
        if (service->name && instance) DdeFreeStringHandle(instance, service->name);
        service->name = 0;
        service->server = nullptr;
    }
    services.clear();
    if (instance) {
        if (serverHandle) DdeFreeStringHandle(instance, serverHandle);
        if (topicHandle) DdeFreeStringHandle(instance, topicHandle);
    }
    if (conversation) DdeDisconnect(conversation);
    // Comes after the string handles and the conversation are released, since those calls need the
    // live instance.
    if (instance) DdeUninitialize(instance);
    // The test keeps a rejected second server from unregistering the first.
    if (theServer == this) theServer = nullptr;
}

// Checks the service name alone; the topic is checked for each poke in OnPoke.
HDDEDATA DDEServer::OnConnect(HSZ service) {
    Log("Connection Request ");
    if (service == serverHandle) {
        Log("Accepted\n");
        return TRUE;
    }
    Log("Refused");
    return FALSE;
}

HDDEDATA DDEServer::OnPoke(HSZ topic, HSZ item, HDDEDATA data) {
    Log("Received Service Request\n");
    if (topic != topicHandle) {
        Log("Topic doesn't match - ignoring");
        return 0;
    }
    // With a null buffer DdeGetData copies nothing and returns the size of the data.
    const DWORD size = DdeGetData(data, nullptr, 0, 0);
    std::unique_ptr<char[]> block;
    if (size != 0) {
        // The nothrow form turns a failed allocation into a reported error and a 0 answer, instead
        // of an exception passing through the DDE callback.
        block.reset(new (std::nothrow) char[size]);
        if (!block) {
            ReportDdeError(DMLERR_MEMORY_ERROR);
            return 0;
        }
        if (DdeGetData(data, reinterpret_cast<BYTE*>(block.get()), size, 0) != size) {
            ReportDdeError(DdeGetLastError(instance));
            return 0;
        }
        DdeFreeDataHandle(data);
    }
    // A peer's block may be empty or lack its zero byte; no handler gets such a block.
    if (size == 0 || !std::memchr(block.get(), 0, size)) return 0;
    Log("Locating service\n");
    // Handles are compared, not text. If two services share a name, the one built first gets the
    // request.
    const auto found = std::find_if(services.begin(), services.end(),
                                    [&](const DDEService* s) { return s->name == item; });
    if (found == services.end()) {
        Log("Service not found.\n");
        return 0;
    }
    Log("Found service... forwarding request.\n");
    // The block is freed when this returns, so a handler must copy whatever it needs later.
    return (*found)->HandleRequest(block.get(), size);
}

HDDEDATA DDESERVERCALLBACK(UINT type, UINT, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data, DWORD,
                           DWORD) {
    DDEServer* server = theServer;
    if (!server) return 0;
    switch (type) {
        case XTYP_CONNECT:
            // For a connect hsz1 is the topic and hsz2 the service; for a poke hsz1 is again the
            // topic but hsz2 is the item, which here names the request.
            return server->OnConnect(hsz2);
        case XTYP_CONNECT_CONFIRM:
            server->conversation = conv;
            return 0;
        case XTYP_DISCONNECT:
            // Only the latest confirmed conversation is remembered. The comparison keeps the end
            // of an older one from clearing it.
            if (conv == server->conversation) server->conversation = 0;
            return 0;
        case XTYP_POKE:
            return server->OnPoke(hsz1, hsz2, data);
        default:
            return 0;
    }
}

// --- Services ------------------------------------------------------------------------

DDEService::DDEService(DDEServer* owner, const char* requestName) : server(owner) {
    // Without a DDE instance no name can be created, so the service stays out of the list and gets
    // no requests.
    if (!server || !server->instance) return;
    name = DdeCreateStringHandle(server->instance, requestName, CP_WINANSI);
    server->services.push_back(this);
}

// Removes the server's bare pointer to this service, so no later poke can reach a destroyed
// object.
DDEService::~DDEService() {
    if (!server) return;
    auto& list = server->services;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (name) DdeFreeStringHandle(server->instance, name);
}

HDDEDATA DDEService::HandleRequest(const char*, DWORD) {
    return 0;
}

QueuedService::QueuedService(DDEServer* owner, const char* requestName)
    : DDEService(owner, requestName) {
    const auto Program = [owner] { return owner ? owner->program : HINSTANCE{0}; };
    WNDCLASS wc{};
    // All queued services share one window class; the first one built registers it and later ones
    // find it here.
    if (!GetClassInfo(Program(), kQueueClass, &wc)) {
        wc = WNDCLASS{};
        wc.lpfnWndProc = QueuedServiceProc;
        wc.hInstance = Program();
        wc.lpszClassName = kQueueClass;
        RegisterClass(&wc);
    }
    window = CreateWindow(kQueueClass, "", WS_POPUP, 0, 0, 0, 0, 0, 0, Program(), nullptr);
    // Ties the window to its object; QueuedServiceProc reads the pointer back for each posted
    // request.
    if (window) SetWindowLongPtr(window, GWL_USERDATA, reinterpret_cast<std::intptr_t>(this));
}

QueuedService::~QueuedService() {
    if (window) {
        // Cleared first, so a message handled while the window is being destroyed finds no
        // service. Requests still queued are dropped.
        SetWindowLongPtr(window, GWL_USERDATA, 0);
        DestroyWindow(window);
    }
}

HDDEDATA QueuedService::HandleRequest(const char* data, DWORD length) {
    if (!window || !data || length == 0) return 0;
    // Queued before posting, so the data is there when the message is handled.
    queue.emplace_back(data, data + length);
    if (!PostMessage(window, kRunQueued, 0, 0)) {
        // The client is told 0, so the copy just added must go too, or an earlier message's run
        // would still process it.
        queue.pop_back();
        return 0;
    }
    // Acknowledges that the request was queued, not that its work is done.
    return DDE_FACK;
}

void QueuedService::RunQueued() {
    // A dialog inside ProcessRequest dispatches the next posted request here; it waits
    // until the current one is done.
    if (processing) return;
    processing = true;
    // If B arrives while A's dialog is open, B's message returns at the check above and this loop
    // runs B once A is done. A message that finds the queue empty does nothing.
    while (!queue.empty()) {
        // Taken off the queue before it runs, because HandleRequest may add to the queue during
        // ProcessRequest.
        const std::vector<char> request = std::move(queue.front());
        queue.pop_front();
        ProcessRequest(request.data(), static_cast<DWORD>(request.size()));
    }
    processing = false;
}

LRESULT QueuedServiceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunQueued) {
        auto* service = reinterpret_cast<QueuedService*>(GetWindowLongPtr(window, GWL_USERDATA));
        if (service) service->RunQueued();
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace vell::link
