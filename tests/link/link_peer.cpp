// A stand-in for one of the two programs, for the link's two-program tests, on the window
// class library like the programs themselves. Built twice:
// as the editor (server "Vellumtide Editor", request "Notate") and as the sequencer
// (server "Vellumtide Sequencer", requests "Sequence" and "Play"). Like the programs it
// creates its server and client on a message it posts to itself once its window exists.
//
// Environment (inherited by a peer that the other starts):
//   LINK_PEER_RECORD     file each handled request is appended to: "<role> <request> <file>"
//   LINK_PEER_EDITOR, LINK_PEER_SEQUENCER   the program each side starts
//   LINK_PEER_SEND       "<role>:<requests>": what that role sends once started, comma
//                        separated ("editor:Sequence,Play")
//   LINK_PEER_GAP_MS     time between those requests (default 100)
//   LINK_PEER_REPLY      "<role>:<request>": what that role sends back after handling one
//   LINK_PEER_LIFETIME_MS  the peer quits after this long (default 6000)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "link/linkwork.h"
#include "platform/user.h"
#include "winlib/application.h"
#include "winlib/window_object.h"

using namespace vell::link;
using namespace vell::winlib;

namespace {

#ifdef LINK_PEER_EDITOR
constexpr char kRole[] = "editor";
constexpr char kServerName[] = "Vellumtide Editor";
constexpr char kClientName[] = "Vellumtide Editor Client";
constexpr char kPartnerName[] = "Vellumtide Sequencer";
constexpr char kPartnerEnv[] = "LINK_PEER_SEQUENCER";
const char* const kRequests[] = {"Notate"};
#else
constexpr char kRole[] = "sequencer";
constexpr char kServerName[] = "Vellumtide Sequencer";
constexpr char kClientName[] = "Vellumtide Sequencer Client";
constexpr char kPartnerName[] = "Vellumtide Editor";
constexpr char kPartnerEnv[] = "LINK_PEER_EDITOR";
const char* const kRequests[] = {"Sequence", "Play"};
#endif

constexpr UINT kQuitTimer = 1;
constexpr UINT kSendTimer = 2;

std::string Env(const char* name, const char* fallback = "") {
    const char* v = std::getenv(name);
    return v ? v : fallback;
}

// The part of a "<role>:<value>" setting meant for this peer.
std::string ForMe(const char* name) {
    const std::string v = Env(name);
    const std::string prefix = std::string(kRole) + ":";
    return v.rfind(prefix, 0) == 0 ? v.substr(prefix.size()) : "";
}

struct Peer {
    HWND window = 0;
    std::unique_ptr<DDEServer> server;
    std::vector<std::unique_ptr<DDEService>> services;
    std::unique_ptr<DDEClient> client;
    std::vector<std::string> toSend;
    std::size_t sent = 0;
};
Peer peer;

// The sender writes a temporary file and sends its path; the receiver deletes it.
void SendRequest(const std::string& name) {
    const std::string path = Env("LINK_PEER_TMPDIR", ".") + "/tmp" +
                             std::to_string(getpid() * 100 + static_cast<int>(peer.sent)) + ".mid";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fputs("MThd", f);
        std::fclose(f);
    }
    peer.client->Request(name.c_str(), path.c_str(), static_cast<DWORD>(path.size() + 1));
}

void Record(const std::string& line) {
    if (std::FILE* f = std::fopen(Env("LINK_PEER_RECORD", "record.txt").c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

class RecordingService : public QueuedService {
public:
    RecordingService(DDEServer* server, const char* name)
        : QueuedService(server, name), name_(name) {}
    void ProcessRequest(const char* data, DWORD) override {
        const std::string path = data;
        const bool existed = access(path.c_str(), F_OK) == 0;
        std::remove(path.c_str());
        Record(std::string(kRole) + " " + name_ + " " +
               std::filesystem::path(path).filename().native() + (existed ? "" : " missing"));
        const std::string reply = ForMe("LINK_PEER_REPLY");
        if (!reply.empty()) SendRequest(reply);
    }

private:
    std::string name_;
};

void StartLink(Window* owner) {
    peer.window = owner->handle;
    peer.server = std::make_unique<DDEServer>(GetModuleHandle(nullptr), owner, kServerName);
    for (const char* name : kRequests)
        peer.services.push_back(std::make_unique<RecordingService>(peer.server.get(), name));
    peer.client = std::make_unique<DDEClient>(GetModuleHandle(nullptr), owner, kClientName,
                                              kPartnerName, Env(kPartnerEnv).c_str());
    std::stringstream list(ForMe("LINK_PEER_SEND"));
    for (std::string item; std::getline(list, item, ',');)
        if (!item.empty()) peer.toSend.push_back(item);
    if (!peer.toSend.empty()) SetTimer(peer.window, kSendTimer, 1, nullptr);
}

// The program's main window: it owns the link's message boxes and runs its timers.
class PeerWindow : public Window {
public:
    PeerWindow() : Window(nullptr, kRole, 0, 0, 200, 100, nullptr) {}
    MessageResult HandleMessage(const MessageRecord& msg) override {
        static const UINT initMessage = RegisterWindowMessage("Vellumtide DDE Server Init");
        if (msg.message == initMessage) {
            StartLink(this);
            return 0;
        }
        if (msg.message == WM_TIMER && msg.wParam == kQuitTimer) {
            PostQuitMessage(0);
            return 0;
        }
        if (msg.message == WM_TIMER && msg.wParam == kSendTimer) {
            KillTimer(handle, kSendTimer);
            if (peer.sent < peer.toSend.size()) SendRequest(peer.toSend[peer.sent++]);
            if (peer.sent < peer.toSend.size())
                SetTimer(handle, kSendTimer, std::atoi(Env("LINK_PEER_GAP_MS", "100").c_str()),
                         nullptr);
            return 0;
        }
        return Window::HandleMessage(msg);
    }
};

class PeerApplication : public Application {
public:
    PeerApplication() : Application(GetModuleHandle(nullptr), 0, "", SW_SHOWNORMAL, kRole) {}
    void InitInstance() override {}
    void InitMainWindow() override {
        mainWindow = new PeerWindow;
        mainWindow->Create();
        PostMessage(mainWindow->handle, RegisterWindowMessage("Vellumtide DDE Server Init"), 0, 0);
        SetTimer(mainWindow->handle, kQuitTimer,
                 std::atoi(Env("LINK_PEER_LIFETIME_MS", "6000").c_str()), nullptr);
    }
};

}  // namespace

int main() {
    PeerApplication app;
    const int code = app.Run();
    // As the programs do: the link goes once the loop has ended.
    peer.client.reset();
    peer.services.clear();
    peer.server.reset();
    return code;
}
