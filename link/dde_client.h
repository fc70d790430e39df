// The program's one DDE client: sends requests to the other program's server and,
// when that program is not running, starts it and keeps the request until its server
// registers.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "link/dde_endpoint.h"

namespace vell::link {

HDDEDATA DDECLIENTCALLBACK(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                           DWORD data1, DWORD data2);

class DDEClient : public DdeEndpoint {
public:
    DDEClient(HINSTANCE instance, winlib::Window* owner, const char* clientName,
              const char* serverName, const char* serverPath);
    ~DDEClient() override;

    // Fire and forget: data is the request's text with its zero byte counted in length.
    void Request(const char* name, const char* data, DWORD length);

    bool valid = true;
    DWORD instance = 0;
    PFNCALLBACK callback = nullptr;
    HSZ serverHandle = 0;
    HSZ clientHandle = 0;
    HSZ topicHandle = 0;
    HCONV conversation = 0;
    std::string serverPath;
    bool pending = false;
    std::string pendingName;
    std::vector<char> pendingData;
    DWORD pendingLength = 0;
    std::chrono::steady_clock::time_point pendingSince;

    // A request still waiting after this long is dropped, and its file deleted.
    static constexpr std::chrono::seconds kPendingLifetime{60};

private:
    friend HDDEDATA DDECLIENTCALLBACK(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD);
    // False when the conversation broke under the request (the peer is gone).
    bool Dispatch(const char* name, const char* data, DWORD length);
    // True when the request went out; `retry` allows one more try on a broken conversation.
    bool Send(const char* name, const char* data, DWORD length, bool retry);
    void StorePendingAndStart(const char* name, const char* data, DWORD length);
    void DropPending(bool deleteFile);
    void DropExpiredPending();
    void OnRegistration(HSZ baseName, HSZ instanceName);
};

}  // namespace vell::link
