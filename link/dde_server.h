// The program's one DDE server: publishes its service name and hands each incoming
// request to the DDEService registered under the request's name.
#pragma once

#include <deque>
#include <vector>

#include "link/dde_endpoint.h"

namespace vell::link {

class DDEServer;

HDDEDATA DDESERVERCALLBACK(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                           DWORD data1, DWORD data2);

// One request name a server handles. Build it after its server; the program owns it.
class DDEService {
public:
    DDEService(DDEServer* server, const char* name);
    DDEService(const DDEService&) = delete;
    DDEService& operator=(const DDEService&) = delete;
    virtual ~DDEService();
    // The acknowledgement for the client: DDE_FACK (processed) or 0 (not processed, the
    // answer here). `data` is zero-terminated within `length`; it stays the caller's.
    virtual HDDEDATA HandleRequest(const char* data, DWORD length);

    DDEServer* server;
    HSZ name = 0;
};

// A service whose work may ask the user: HandleRequest keeps a copy, posts it to the
// service's window and acknowledges at once, so no dialog runs inside the DDE callback.
// The window then runs ProcessRequest for each request in turn, never two at once.
class QueuedService : public DDEService {
public:
    QueuedService(DDEServer* server, const char* name);
    ~QueuedService() override;
    HDDEDATA HandleRequest(const char* data, DWORD length) override;

    // Runs from the message loop, with a copy of the request's data.
    virtual void ProcessRequest(const char* data, DWORD length) = 0;

    // The hidden window requests are posted to, and what waits for it.
    HWND window = 0;
    std::deque<std::vector<char>> queue;
    bool processing = false;

private:
    friend LRESULT QueuedServiceProc(HWND, UINT, WPARAM, LPARAM);
    void RunQueued();
};
LRESULT QueuedServiceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class DDEServer : public DdeEndpoint {
public:
    DDEServer(HINSTANCE instance, winlib::Window* owner, const char* serviceName);
    ~DDEServer() override;

    HINSTANCE program = 0;
    bool valid = true;
    DWORD instance = 0;
    PFNCALLBACK callback = nullptr;
    HSZ serverHandle = 0;
    HSZ topicHandle = 0;
    HCONV conversation = 0;
    std::vector<DDEService*> services;

private:
    friend class DDEService;
    friend HDDEDATA DDESERVERCALLBACK(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD);
    HDDEDATA OnConnect(HSZ service);
    HDDEDATA OnPoke(HSZ topic, HSZ item, HDDEDATA data);
};

}  // namespace vell::link
