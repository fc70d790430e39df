// The DDE management library over Unix-domain sockets.
//
// One I/O thread per process watches the service directory, accepts connections and
// reads every conversation socket. What it reads becomes an event for the GUI thread,
// which it wakes by posting to a hidden window; callbacks then run there, from the
// message loop. Only the I/O thread closes sockets; the GUI thread writes on a dup of a
// conversation's socket so a close never hits a reused descriptor.
#include "platform/dde.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/dde_transport.h"
#include "platform/paths.h"
#include "platform/user.h"
#include "platform/window_internal.h"

namespace {

using namespace vell::dde;
using Clock = std::chrono::steady_clock;

// The limit is applied twice per server socket in TryConnect, once to writing the connect frame
// and once to waiting for the reply. DdeConnect tries sockets one after another, so several hung
// servers add up.
constexpr int kConnectWaitMs = 5000;  // a running server answers at once unless it hangs

// References by instance: an instance's strings go when it ends. Instance 0 is the
// layer's own, for the handles it gives callbacks.
struct StringEntry {
    // Keeps the spelling of whoever created the name first. After "Excel", creating "EXCEL" yields
    // the same handle, and DdeQueryString still returns "Excel".
    std::string text;
    // Maps an owner to its count of references. A count that reaches zero is removed from the map,
    // so an empty map means that nobody holds the string.
    std::map<DWORD, int> refs;
};

struct DataEntry {
    std::vector<BYTE> bytes;
    UINT format = 0;
};

// A registered name together with the listening socket behind it. The path is kept so that
// UnregisterService can unlink the socket file, and the descriptor is then closed through
// State::fdsToClose.
struct ServiceEntry {
    std::string name;
    std::string path;
    int fd = -1;
};

struct Instance {
    PFNCALLBACK callback = nullptr;
    bool clientOnly = false;
    // Holds the last failure until DdeGetLastError reads it, which also resets it to 0. Successful
    // calls leave it alone.
    UINT lastError = 0;
    bool waiting = false;  // inside a synchronous connect or transaction
    std::vector<ServiceEntry> services;
};

enum class Side { Client, Server };

// One end of a conversation. The two end states are independent: dead is set by the I/O thread and
// stops reading, while released is set by the GUI side and hides the entry from FindConv. Reap
// closes the socket on either one but erases the entry only once it is released, so a handle whose
// peer has gone can still be looked up until its disconnect event is handled.
struct Conversation {
    DWORD instance = 0;
    Side side = Side::Client;
    int fd = -1;
    std::string service, topic;
    bool connectSeen = false;  // server: a connect frame arrived
    bool established = false;
    bool dead = false;      // the peer went away or broke the format
    bool released = false;  // the GUI side is done with it
    FrameReader reader;
    int connectReply = -1;  // client: -1 none yet, else 0/1
    std::uint32_t nextPoke = 1;
    // Zero means that no poke is outstanding. Ids start at 1, so a late answer to the first poke
    // does not match the idle value.
    std::uint32_t awaiting = 0;  // client: the poke a transaction waits for
    bool replied = false;
    std::uint32_t replyFlags = 0;
};

enum class EventKind { Register, Unregister, Connect, Poke, Disconnect };

struct Event {
    Event() = default;
    explicit Event(EventKind k) : kind(k) {}
    EventKind kind = EventKind::Register;
    DWORD instance = 0;
    HCONV conv = 0;
    std::string name, instanceName;
    Frame frame;
};

// Everything both threads share. The mutex guards it, apart from the atomic deliveryQueued. The
// mutex is not recursive, and callbacks and message handlers may call back into the Dde functions,
// so it must be released before either is run.
struct State {
    std::mutex mutex;
    std::map<DWORD, Instance> instances;
    DWORD nextInstance = 1;
    std::unordered_map<HSZ, StringEntry> strings;
    std::unordered_map<std::string, HSZ> stringByKey;
    HSZ nextString = 1;
    std::unordered_map<HDDEDATA, DataEntry> data;
    HDDEDATA nextData = 1;
    std::map<HCONV, std::unique_ptr<Conversation>> convs;
    HCONV nextConv = 1;
    // Appended in arrival order. TakeDeliverable may pass over a waiting instance, but the order
    // within one instance is kept.
    std::deque<Event> events;
    // Listening sockets given up by UnregisterService, which runs on the GUI side. Reap closes
    // them on the I/O thread, which may still be polling them at that moment.
    std::vector<int> fdsToClose;

    std::string directory;
    std::thread io;
    bool stop = false;
    int wakeFd = -1;
    int watchFd = -1;
    // True while a DeliverEvents run is posted but has not started. Both threads set it with
    // exchange, so a burst of events costs one post.
    std::atomic<bool> deliveryQueued{false};
};

State& S() {
    static State* state = new State;  // lives to the end: the I/O thread may outlast statics
    return *state;
}

// Folds ASCII letters only: 'A' is 65 and becomes 97, 'a'. Other bytes pass unchanged whatever the
// locale, which keeps the keys of stringByKey stable.
std::string Fold(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

// --- Caller must hold the mutex ------------------------------------------------------

Instance* FindInstance(DWORD id) {
    auto it = S().instances.find(id);
    return it == S().instances.end() ? nullptr : &it->second;
}

void SetError(DWORD id, UINT code) {
    if (Instance* inst = FindInstance(id)) inst->lastError = code;
}

// Treats a released conversation as gone, although its entry stays in the map until Reap. Code
// that gave up the mutex has to call this again, since a callback may have released the
// conversation.
Conversation* FindConv(HCONV h) {
    auto it = S().convs.find(h);
    if (it == S().convs.end() || it->second->released) return nullptr;
    return it->second.get();
}

// Returns one handle for all spellings of a name that differ in ASCII case, and adds a reference
// for the owner. Two creations by one instance therefore need two releases.
HSZ AddStringRef(DWORD owner, const std::string& text) {
    State& s = S();
    const std::string key = Fold(text);
    auto found = s.stringByKey.find(key);
    if (found != s.stringByKey.end()) {
        ++s.strings[found->second].refs[owner];
        return found->second;
    }
    HSZ h = s.nextString++;
    // The counter skips 0 when it wraps, because 0 is the failure result of DdeCreateStringHandle
    // and stands for all services in DdeNameService.
    if (h == 0) h = s.nextString++;
    StringEntry entry;
    entry.text = text;
    entry.refs[owner] = 1;
    s.strings[h] = std::move(entry);
    s.stringByKey[key] = h;
    return h;
}

void ForgetIfUnused(std::unordered_map<HSZ, StringEntry>::iterator it) {
    if (!it->second.refs.empty()) return;
    // The key is computed from the entry's own text, so it has to be removed before the entry is
    // erased.
    S().stringByKey.erase(Fold(it->second.text));
    S().strings.erase(it);
}

// Fails when the owner holds no reference, even if the string exists. An instance thus cannot drop
// a reference that belongs to another instance or to the layer.
bool ReleaseStringRef(DWORD owner, HSZ h) {
    auto it = S().strings.find(h);
    if (it == S().strings.end()) return false;
    auto ref = it->second.refs.find(owner);
    if (ref == it->second.refs.end()) return false;
    if (--ref->second <= 0) it->second.refs.erase(ref);
    ForgetIfUnused(it);
    return true;
}

void ReleaseStringsOf(DWORD owner) {
    for (auto it = S().strings.begin(); it != S().strings.end();) {
        // ForgetIfUnused may erase the current entry. The successor is taken first, and erasing
        // from an unordered_map leaves iterators to other elements valid.
        auto next = std::next(it);
        it->second.refs.erase(owner);
        ForgetIfUnused(it);
        it = next;
    }
}

const std::string* StringText(HSZ h) {
    auto it = S().strings.find(h);
    return it == S().strings.end() ? nullptr : &it->second.text;
}

HDDEDATA AddData(std::vector<BYTE> bytes, UINT format) {
    State& s = S();
    HDDEDATA h = s.nextData++;
    if (h == 0) h = s.nextData++;
    s.data[h] = DataEntry{std::move(bytes), format};
    return h;
}

// Adds one to the eventfd counter, which makes poll in IoLoop return. Wakes that come before the
// loop reads the counter merge into one, which is enough because each round rebuilds its view of
// the state.
void WakeIo() {
    const std::uint64_t one = 1;
    if (S().wakeFd >= 0) (void)!write(S().wakeFd, &one, sizeof one);
}

HCONV AddConv(std::unique_ptr<Conversation> conv) {
    State& s = S();
    HCONV h = s.nextConv++;
    // A handle of 0 means failure to callers, and in PollOwners it marks an entry that is not a
    // conversation, so it must not be given out.
    if (h == 0) h = s.nextConv++;
    s.convs[h] = std::move(conv);
    return h;
}

// Only marks the conversation and wakes the I/O thread. Reap then shuts down and closes the socket
// and erases the entry, so calling this twice does no harm.
void ReleaseConv(HCONV h) {
    auto it = S().convs.find(h);
    if (it == S().convs.end()) return;
    it->second->released = true;
    WakeIo();
}

// A descriptor the GUI thread may write on without racing the I/O thread's close.
int WriterFor(Conversation& conv) {
    return conv.fd >= 0 && !conv.dead ? dup(conv.fd) : -1;
}

// --- GUI thread: delivery ------------------------------------------------------------

bool Send(int fd, const Frame& frame, int timeoutMs) {
    if (fd < 0) return false;
    const bool ok = WriteAll(fd, EncodeFrame(frame), timeoutMs);
    close(fd);
    return ok;
}

PFNCALLBACK CallbackOf(DWORD id) {
    std::lock_guard lock(S().mutex);
    Instance* inst = FindInstance(id);
    return inst ? inst->callback : nullptr;
}

// The reference belongs to owner 0, so the handle stays valid during a callback even if the
// callback ends its own instance. DropTempString must follow each call.
HSZ TempString(const std::string& text) {
    std::lock_guard lock(S().mutex);
    return AddStringRef(0, text);
}

void DropTempString(HSZ h) {
    std::lock_guard lock(S().mutex);
    ReleaseStringRef(0, h);
}

void DeliverName(const Event& e, UINT type) {
    PFNCALLBACK cb = CallbackOf(e.instance);
    if (!cb) return;
    const HSZ base = TempString(e.name), specific = TempString(e.instanceName);
    cb(type, 0, 0, base, specific, 0, 0, 0);
    DropTempString(base);
    DropTempString(specific);
}

// Asks the server's callback whether it takes the conversation, sends the verdict to the client,
// and confirms it to the callback only if the reply could be written. Refusal or a failed write
// releases the conversation.
void DeliverConnect(const Event& e) {
    std::string topic, service;
    DWORD instance = 0;
    {
        std::lock_guard lock(S().mutex);
        Conversation* conv = FindConv(e.conv);
        if (!conv || conv->dead) return;
        topic = conv->topic;
        service = conv->service;
        instance = conv->instance;
    }
    PFNCALLBACK cb = CallbackOf(instance);
    const HSZ hTopic = TempString(topic), hService = TempString(service);
    const bool accepted = cb && cb(XTYP_CONNECT, 0, 0, hTopic, hService, 0, 0, 0) != 0;
    int fd = -1;
    {
        std::lock_guard lock(S().mutex);
        // The callback ran without the mutex, so the pointer from the first lookup may be stale.
        // If the conversation has gone, fd stays -1 and the send below fails.
        Conversation* conv = FindConv(e.conv);
        if (conv) {
            fd = WriterFor(*conv);
            conv->established = accepted && fd >= 0;
        }
    }
    Frame reply;
    reply.type = FrameType::ConnectReply;
    // The client compares this with 1 in TryConnect. Any other value counts as a refusal.
    reply.flags = accepted ? 1 : 0;
    const bool sent = Send(fd, reply, 1000);
    if (accepted && sent) {
        if (cb) cb(XTYP_CONNECT_CONFIRM, 0, e.conv, hTopic, hService, 0, 0, 0);
    } else {
        std::lock_guard lock(S().mutex);
        ReleaseConv(e.conv);
    }
    DropTempString(hTopic);
    DropTempString(hService);
}

// Hands poked data to the callback through a temporary data handle and sends its answer back under
// the id of the poke. Pokes that arrive before the connection was accepted are dropped here
// without an answer.
void DeliverPoke(const Event& e) {
    std::string topic;
    DWORD instance = 0;
    HDDEDATA data = 0;
    {
        std::lock_guard lock(S().mutex);
        Conversation* conv = FindConv(e.conv);
        if (!conv || !conv->established || conv->dead) return;
        topic = conv->topic;
        instance = conv->instance;
        // The bytes are copied into a data entry, which the callback reaches with DdeGetData or
        // DdeAccessData. Pointers from DdeAccessData end with the erase after the callback, so a
        // callback must copy what it wants to keep.
        data = AddData(e.frame.data, e.frame.format);
    }
    PFNCALLBACK cb = CallbackOf(instance);
    const HSZ hTopic = TempString(topic), hItem = TempString(e.frame.item);
    const HDDEDATA answer =
        cb ? cb(XTYP_POKE, e.frame.format, e.conv, hTopic, hItem, data, 0, 0) : 0;
    int fd = -1;
    {
        std::lock_guard lock(S().mutex);
        S().data.erase(data);  // the handle belonged to the layer; the callback may have freed it
        if (Conversation* conv = FindConv(e.conv)) fd = WriterFor(*conv);
    }
    Frame reply;
    reply.type = FrameType::PokeReply;
    reply.id = e.frame.id;
    // The low 16 bits carry the DDE status flags. An answer of DDE_FACK, 0x8000, makes the
    // client's transaction succeed, while 0, also used when there is no callback, ends there as
    // DMLERR_NOTPROCESSED.
    reply.flags = answer & 0xFFFF;
    Send(fd, reply, 1000);  // a client that stopped waiting ignores it
    DropTempString(hTopic);
    DropTempString(hItem);
}

void DeliverDisconnect(const Event& e) {
    DWORD instance = 0;
    bool tell = false;
    {
        std::lock_guard lock(S().mutex);
        Conversation* conv = FindConv(e.conv);
        if (!conv) return;
        instance = conv->instance;
        tell = conv->established;
    }
    // A conversation that was never established ends silently, because the program never learned
    // of its handle. The release comes after the callback, so the handle can still be looked up
    // during it.
    if (tell)
        if (PFNCALLBACK cb = CallbackOf(instance)) cb(XTYP_DISCONNECT, 0, e.conv, 0, 0, 0, 0, 0);
    std::lock_guard lock(S().mutex);
    ReleaseConv(e.conv);
}

// Mutex held. The next event whose instance is free to take it: an instance inside a
// synchronous call gets its events after it returns, as DDEML's do, so a callback never
// finds its own instance busy. Others still get theirs, so two programs poking each other
// at once do not wait each other out.
bool TakeDeliverable(Event& out) {
    auto& events = S().events;
    for (auto it = events.begin(); it != events.end(); ++it) {
        // An event whose instance no longer exists is handed out too and then dropped by its
        // Deliver function. With instance 1 waiting and events queued for 1, 2 and 1, this takes
        // the one for 2 and leaves both others in order.
        const Instance* inst = FindInstance(it->instance);
        if (inst && inst->waiting) continue;
        out = std::move(*it);
        events.erase(it);
        return true;
    }
    return false;
}

// Runs waiting events. Re-entrant: a callback that waits in turn delivers later ones.
void DeliverEvents() {
    // Cleared before the queue is drained. An event added after the last look then posts a new
    // run; clearing it at the end could lose that post and leave the event lying.
    S().deliveryQueued = false;
    for (;;) {
        Event e;
        {
            std::lock_guard lock(S().mutex);
            // The mutex is held just for taking the event, since the delivery below runs program
            // callbacks.
            if (!TakeDeliverable(e)) return;
        }
        switch (e.kind) {
            case EventKind::Register:
                DeliverName(e, XTYP_REGISTER);
                break;
            case EventKind::Unregister:
                DeliverName(e, XTYP_UNREGISTER);
                break;
            case EventKind::Connect:
                DeliverConnect(e);
                break;
            case EventKind::Poke:
                DeliverPoke(e);
                break;
            case EventKind::Disconnect:
                DeliverDisconnect(e);
                break;
        }
    }
}

// Waits for `done` (checked under the mutex), dispatching messages meanwhile.
template <typename Done>
bool WaitDispatching(Done done, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        DeliverEvents();
        {
            std::lock_guard lock(S().mutex);
            // Tested before the deadline, so an answer that is already there counts even with a
            // timeout of 0.
            if (done()) return true;
        }
        if (Clock::now() >= deadline) return false;
        MSG msg{};
        if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));  // the loop still must see it
                return false;
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

// GUI thread, mutex held: an instance leaves a synchronous call; what waited for it is
// delivered from the loop.
void EndWait(Instance& inst) {
    inst.waiting = false;
    if (!S().events.empty() && !S().deliveryQueued.exchange(true))
        vell::platform::RunOnGuiThread(DeliverEvents);
}

// --- I/O thread ----------------------------------------------------------------------

// I/O thread: has the GUI thread deliver what is waiting, or look again at replies.
void WakeGui(bool events) {
    if (events && !S().deliveryQueued.exchange(true))
        vell::platform::RunOnGuiThread(DeliverEvents);
    else
        vell::platform::WakeGuiThread();
}

// I/O thread, mutex held.
void QueueNameEvent(EventKind kind, const std::string& file) {
    const auto parsed = ParseServiceFileName(file);
    if (!parsed) return;
    const std::string specific = parsed->service + "(" + std::to_string(parsed->pid) + ":" +
                                 std::to_string(parsed->instance) + ")";
    for (auto& [id, inst] : S().instances) {
        // An instance is not told about its own services, but other instances in the same process
        // are.
        if (parsed->pid == getpid() && parsed->instance == id) continue;
        Event e{kind};
        e.instance = id;
        e.name = parsed->service;
        e.instanceName = specific;
        S().events.push_back(std::move(e));
    }
}

// I/O thread, mutex held.
void ReadWatch() {
    // The kernel writes whole inotify_event records into the buffer, and the cast below needs it
    // aligned for them.
    alignas(inotify_event) char buf[4096];
    for (;;) {
        const ssize_t n = read(S().watchFd, buf, sizeof buf);
        // The watch descriptor is non-blocking, so an emptied queue ends the loop here as an error
        // return.
        if (n <= 0) return;
        for (ssize_t off = 0; off < n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
            if (ev->len > 0) {
                const std::string name(ev->name);
                if (ev->mask & IN_MOVED_TO) QueueNameEvent(EventKind::Register, name);
                if (ev->mask & (IN_DELETE | IN_MOVED_FROM))
                    QueueNameEvent(EventKind::Unregister, name);
            }
            // Records vary in length, since len counts the name with its padding. With a 16-byte
            // header and a len of 32, the next record starts 48 bytes further on.
            off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
        }
    }
}

// I/O thread, mutex held.
void Kill(HCONV h, Conversation& conv) {
    if (conv.dead) return;
    conv.dead = true;
    Event e{EventKind::Disconnect};
    e.instance = conv.instance;
    e.conv = h;
    S().events.push_back(std::move(e));
}

// I/O thread, mutex held. False when the peer broke the protocol.
bool TakeFrame(HCONV h, Conversation& conv, Frame& f) {
    if (conv.side == Side::Server) {
        if (f.type == FrameType::Connect && !conv.connectSeen) {
            conv.connectSeen = true;
            conv.service = f.service;
            conv.topic = f.topic;
            Event e{EventKind::Connect};
            e.instance = conv.instance;
            e.conv = h;
            S().events.push_back(std::move(e));
            return true;
        }
        if (f.type == FrameType::Poke && conv.connectSeen) {
            Event e{EventKind::Poke};
            e.instance = conv.instance;
            e.conv = h;
            // The frame is moved out to avoid copying the payload, so its contents must not be
            // used after this.
            e.frame = std::move(f);
            S().events.push_back(std::move(e));
            return true;
        }
        return false;
    }
    if (f.type == FrameType::ConnectReply && conv.connectReply < 0) {
        conv.connectReply = static_cast<int>(f.flags);
        return true;
    }
    if (f.type == FrameType::PokeReply && conv.connectReply == 1) {
        if (f.id == conv.awaiting &&
            !conv.replied) {  // late answers to timed-out pokes are dropped
            conv.replied = true;
            conv.replyFlags = f.flags;
        }
        return true;
    }
    return false;
}

// I/O thread, mutex held.
void ReadConv(HCONV h, Conversation& conv) {
    std::uint8_t buf[8192];
    for (;;) {
        const ssize_t n = recv(conv.fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // Zero means that the peer closed its end, and other errors are treated alike.
        if (n <= 0) {
            Kill(h, conv);
            return;
        }
        conv.reader.Append(buf, static_cast<std::size_t>(n));
        Frame f;
        // One read may complete several frames. They are all taken before reading on, and a
        // partial one stays in the reader until more bytes come.
        for (;;) {
            const auto r = conv.reader.Next(f);
            if (r == FrameReader::Result::NeedMore) break;
            if (r == FrameReader::Result::Bad || !TakeFrame(h, conv, f)) {
                Kill(h, conv);
                return;
            }
        }
    }
}

// I/O thread, mutex held.
void AcceptAll(DWORD instance, int listenFd) {
    for (;;) {
        const int fd = AcceptPeer(listenFd);
        if (fd < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINVAL || errno == EBADF)
                return;
            continue;  // refused peer or a connection gone before accept: look for more
        }
        auto conv = std::make_unique<Conversation>();
        conv->instance = instance;
        conv->side = Side::Server;
        conv->fd = fd;
        AddConv(std::move(conv));
    }
}

// I/O thread, mutex held: closes what the GUI side let go, forgets finished conversations.
void Reap() {
    State& s = S();
    for (int fd : s.fdsToClose) close(fd);
    s.fdsToClose.clear();
    for (auto it = s.convs.begin(); it != s.convs.end();) {
        Conversation& c = *it->second;
        if ((c.released || c.dead) && c.fd >= 0) {
            shutdown(c.fd, SHUT_RDWR);
            close(c.fd);
            c.fd = -1;
        }
        // A dead conversation that is not yet released stays in the map with fd at -1 until
        // DeliverDisconnect or the program lets it go.
        it = c.released ? s.convs.erase(it) : std::next(it);
    }
}

using PollOwners = std::vector<std::pair<DWORD, HCONV>>;  // per pollfd: (listener's instance, conv)

// I/O thread.
void HandleReady(const std::vector<pollfd>& fds, const PollOwners& owners) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        if (i == 0) {
            // Reading resets the eventfd counter. Otherwise poll would return at once in every
            // later round.
            std::uint64_t v;
            (void)!read(s.wakeFd, &v, sizeof v);
        } else if (i == 1) {
            ReadWatch();
        } else if (owners[i].second == 0) {
            // The listener may have been unregistered meanwhile; look it up again.
            Instance* inst = FindInstance(owners[i].first);
            if (!inst) continue;
            for (auto& svc : inst->services)
                if (svc.fd == fds[i].fd) AcceptAll(owners[i].first, svc.fd);
        } else {
            auto it = s.convs.find(owners[i].second);
            if (it != s.convs.end() && it->second->fd >= 0 && !it->second->dead)
                ReadConv(it->first, *it->second);
        }
    }
}

void IoLoop() {
    State& s = S();
    std::vector<pollfd> fds;
    PollOwners owners;
    for (;;) {
        fds.clear();
        owners.clear();
        bool undelivered = false;
        {
            std::lock_guard lock(s.mutex);
            // Comes before the stop test, so that listeners unregistered by the last
            // DdeUninitialize are closed before the thread ends.
            Reap();
            if (s.stop) return;
            fds.push_back({s.wakeFd, POLLIN, 0});
            owners.push_back({0, 0});
            fds.push_back({s.watchFd, POLLIN, 0});
            owners.push_back({0, 0});
            for (auto& [id, inst] : s.instances)
                for (auto& svc : inst.services) {
                    fds.push_back({svc.fd, POLLIN, 0});
                    owners.push_back({id, 0});
                }
            for (auto& [h, c] : s.convs)
                if (c->fd >= 0 && !c->dead) {
                    fds.push_back({c->fd, POLLIN, 0});
                    owners.push_back({0, h});
                }
            // Events queued by HandleReady in the previous round are noticed here and announced
            // below, after the mutex is released.
            undelivered = !s.events.empty();
        }
        if (undelivered) WakeGui(true);
        // A timeout of one second makes the loop come round without traffic, so events still
        // undelivered are announced again.
        const int ready = poll(fds.data(), fds.size(), 1000);
        if (ready <= 0) continue;
        HandleReady(fds, owners);
        // Replies are no events, but a GUI thread waiting for one must look again.
        WakeGui(false);
    }
}

// GUI thread, mutex held: sets up the process's side on the first instance.
UINT StartProcessSide() {
    State& s = S();
    if (s.io.joinable()) return 0;
    std::string why;
    const auto dir = ServiceDirectory(&why);
    if (!dir) return DMLERR_SYS_ERROR;
    s.directory = *dir;
    s.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    s.watchFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (s.wakeFd < 0 || s.watchFd < 0 ||
        inotify_add_watch(s.watchFd, s.directory.c_str(), IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE) <
            0) {
        if (s.wakeFd >= 0) close(s.wakeFd);
        if (s.watchFd >= 0) close(s.watchFd);
        s.wakeFd = s.watchFd = -1;
        return DMLERR_SYS_ERROR;
    }
    s.stop = false;
    // The caller still holds the mutex, so the new thread blocks at its first lock until
    // DdeInitialize has entered the instance.
    s.io = std::thread(IoLoop);
    return 0;
}

// GUI thread: ends the I/O thread once no instance is left.
void StopProcessSide() {
    State& s = S();
    std::thread io;
    {
        std::lock_guard lock(s.mutex);
        if (!s.instances.empty() || !s.io.joinable()) return;
        s.stop = true;
        WakeIo();
        // The thread object is moved out so that join can run without the mutex. IoLoop needs the
        // mutex to see the stop flag, and joining while holding it would deadlock.
        io = std::move(s.io);
    }
    io.join();
    std::lock_guard lock(s.mutex);
    // The I/O thread has ended, so closing its sockets from here can no longer race with it.
    for (auto& [h, c] : s.convs)
        if (c->fd >= 0) close(c->fd);
    s.convs.clear();
    s.events.clear();
    close(s.wakeFd);
    close(s.watchFd);
    s.wakeFd = s.watchFd = -1;
}

// Mutex held.
void UnregisterService(Instance& inst, std::size_t index) {
    ServiceEntry& svc = inst.services[index];
    unlink(svc.path.c_str());
    S().fdsToClose.push_back(svc.fd);
    inst.services.erase(inst.services.begin() + static_cast<std::ptrdiff_t>(index));
    WakeIo();
}

}  // namespace

// --- Instances -----------------------------------------------------------------------

UINT DdeInitialize(DWORD* instance, PFNCALLBACK callback, DWORD commands, DWORD) {
    // The caller's variable must be 0 on entry. An id left from an earlier call is rejected rather
    // than used to change that instance.
    if (!instance || *instance != 0 || !callback) return DMLERR_INVALIDPARAMETER;
    State& s = S();
    {
        std::lock_guard lock(s.mutex);
        if (const UINT err = StartProcessSide()) return err;
        const DWORD id = s.nextInstance++;
        Instance inst;
        inst.callback = callback;
        inst.clientOnly = (commands & APPCMD_CLIENTONLY) != 0;
        s.instances[id] = std::move(inst);
        *instance = id;
    }
    return DMLERR_NO_ERROR;
}

// Order matters: services and conversations are let go while the instance still exists, then its
// queued events and its strings go. No disconnect callback is made for conversations ended this
// way, since their events are dropped. The I/O thread stops when this was the last instance.
BOOL DdeUninitialize(DWORD instance) {
    State& s = S();
    {
        std::lock_guard lock(s.mutex);
        Instance* inst = FindInstance(instance);
        if (!inst) return FALSE;
        while (!inst->services.empty()) UnregisterService(*inst, inst->services.size() - 1);
        for (auto& [h, c] : s.convs)
            if (c->instance == instance) c->released = true;
        for (auto it = s.events.begin(); it != s.events.end();)
            it = it->instance == instance ? s.events.erase(it) : std::next(it);
        s.instances.erase(instance);
        ReleaseStringsOf(instance);
        WakeIo();
    }
    StopProcessSide();
    return TRUE;
}

UINT DdeGetLastError(DWORD instance) {
    std::lock_guard lock(S().mutex);
    Instance* inst = FindInstance(instance);
    if (!inst) return DMLERR_DLL_NOT_INITIALIZED;
    const UINT code = inst->lastError;
    inst->lastError = 0;
    return code;
}

DWORD GetWinFlags() {
    return WF_PMODE;
}

// --- String handles ------------------------------------------------------------------

HSZ DdeCreateStringHandle(DWORD instance, LPCSTR text, int) {
    // Null, empty and overlong texts are refused with DMLERR_INVALIDPARAMETER. The limit kMaxName
    // applies to the length without the terminator.
    std::lock_guard lock(S().mutex);
    if (!FindInstance(instance)) return 0;
    if (!text || !*text || std::strlen(text) > kMaxName) {
        SetError(instance, DMLERR_INVALIDPARAMETER);
        return 0;
    }
    return AddStringRef(instance, text);
}

BOOL DdeFreeStringHandle(DWORD instance, HSZ hsz) {
    std::lock_guard lock(S().mutex);
    if (!FindInstance(instance)) return FALSE;
    if (ReleaseStringRef(instance, hsz)) return TRUE;
    SetError(instance, DMLERR_INVALIDPARAMETER);
    return FALSE;
}

// With a null buffer it returns the full length without the terminator. Otherwise it truncates and
// always terminates: "Topic" with a max of 4 gives "Top" and returns 3.
DWORD DdeQueryString(DWORD instance, HSZ hsz, LPSTR buffer, DWORD max, int) {
    std::lock_guard lock(S().mutex);
    const std::string* text = StringText(hsz);
    if (!FindInstance(instance) || !text) return 0;
    if (!buffer) return static_cast<DWORD>(text->size());
    if (max == 0) return 0;
    const std::size_t n = std::min<std::size_t>(text->size(), max - 1);
    std::memcpy(buffer, text->data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

// Orders by the folded text, not by handle value, and gives -1, 0 or 1. An unknown handle is
// compared as if its text were empty.
int DdeCmpStringHandles(HSZ a, HSZ b) {
    if (a == b) return 0;
    std::lock_guard lock(S().mutex);
    const std::string* x = StringText(a);
    const std::string* y = StringText(b);
    const std::string fx = x ? Fold(*x) : std::string(), fy = y ? Fold(*y) : std::string();
    const int c = fx.compare(fy);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// --- Data handles --------------------------------------------------------------------

HDDEDATA DdeCreateDataHandle(DWORD instance, const BYTE* source, DWORD size, DWORD offset, HSZ,
                             UINT format, UINT) {
    std::lock_guard lock(S().mutex);
    if (!FindInstance(instance)) return 0;
    if (size > kMaxFrame || (size > 0 && !source)) {
        SetError(instance, DMLERR_INVALIDPARAMETER);
        return 0;
    }
    // The block is `size` bytes of the source from `offset` on.
    std::vector<BYTE> bytes;
    // Offset applies to the source alone: size 4 with offset 10 copies source bytes 10 to 13 into
    // a block of 4 bytes. The caller must make sure the source reaches that far.
    if (size > 0) bytes.assign(source + offset, source + offset + size);
    return AddData(std::move(bytes), format);
}

DWORD DdeGetData(HDDEDATA data, BYTE* destination, DWORD max, DWORD offset) {
    std::lock_guard lock(S().mutex);
    auto it = S().data.find(data);
    if (it == S().data.end()) return 0;
    const std::vector<BYTE>& bytes = it->second.bytes;
    // A null destination asks for the size, and the offset is then ignored. Otherwise at most the
    // bytes after offset are copied: a block of 10 with offset 8 and max 5 gives 2.
    if (!destination) return static_cast<DWORD>(bytes.size());
    if (offset >= bytes.size()) return 0;
    const std::size_t n = std::min<std::size_t>(max, bytes.size() - offset);
    std::memcpy(destination, bytes.data() + offset, n);
    return static_cast<DWORD>(n);
}

// The pointer leads into the stored block itself, without a copy. Adding other handles does not
// move it, but freeing this one makes it invalid, and the mutex does not protect accesses through
// it.
BYTE* DdeAccessData(HDDEDATA data, DWORD* size) {
    std::lock_guard lock(S().mutex);
    auto it = S().data.find(data);
    if (it == S().data.end()) return nullptr;
    if (size) *size = static_cast<DWORD>(it->second.bytes.size());
    return it->second.bytes.data();
}

BOOL DdeUnaccessData(HDDEDATA data) {
    // DdeAccessData takes no lock on the block, so there is nothing to undo and the result just
    // says whether the handle exists.
    std::lock_guard lock(S().mutex);
    return S().data.count(data) ? TRUE : FALSE;
}

BOOL DdeFreeDataHandle(HDDEDATA data) {
    std::lock_guard lock(S().mutex);
    return S().data.erase(data) ? TRUE : FALSE;
}

// --- Services ------------------------------------------------------------------------

HDDEDATA DdeNameService(DWORD instance, HSZ service, HSZ, UINT command) {
    std::lock_guard lock(S().mutex);
    Instance* inst = FindInstance(instance);
    if (!inst) return 0;
    if (inst->clientOnly) {
        inst->lastError = DMLERR_DLL_USAGE;
        return 0;
    }
    if (command & DNS_UNREGISTER) {
        const std::string* text = StringText(service);
        // Counts down because UnregisterService erases the entry at i, which shifts those behind
        // it. A service handle of 0 matches every entry; an unknown handle matches none, and the
        // call still returns 1.
        for (std::size_t i = inst->services.size(); i-- > 0;)
            if (service == 0 || (text && EqualNoCase(inst->services[i].name, *text)))
                UnregisterService(*inst, i);
        return 1;
    }
    if (!(command & DNS_REGISTER)) {
        inst->lastError = DMLERR_INVALIDPARAMETER;
        return 0;
    }
    const std::string* text = StringText(service);
    if (!text) {
        inst->lastError = DMLERR_INVALIDPARAMETER;
        return 0;
    }
    // Registering a name again, in whatever case, succeeds without a second socket.
    for (const auto& svc : inst->services)
        if (EqualNoCase(svc.name, *text)) return 1;
    const std::string file = ServiceFileName(*text, getpid(), instance);
    const int fd = ListenAt(S().directory, file);
    if (fd < 0) {
        // The error number comes from ListenAt, so no other call may come between it and this
        // test. A name too long for a socket path is blamed on the caller.
        inst->lastError = errno == ENAMETOOLONG ? DMLERR_INVALIDPARAMETER : DMLERR_SYS_ERROR;
        return 0;
    }
    // The I/O thread learns of the new listener from this entry when it next builds its poll list,
    // hence the wake.
    inst->services.push_back(ServiceEntry{*text, S().directory + "/" + file, fd});
    WakeIo();
    return 1;
}

// --- Conversations -------------------------------------------------------------------

namespace {

// GUI thread. The registered sockets of a service name, oldest stale ones removed.
std::vector<std::string> ServiceSockets(const std::string& directory, const std::string& service) {
    std::vector<std::string> paths;
    DIR* dir = opendir(directory.c_str());
    if (!dir) return paths;
    while (dirent* entry = readdir(dir)) {
        const auto parsed = ParseServiceFileName(entry->d_name);
        if (parsed && EqualNoCase(parsed->service, service))
            paths.push_back(directory + "/" + entry->d_name);
    }
    closedir(dir);
    return paths;
}

// GUI thread: a socket nobody listens on, left by a program that is gone.
void RemoveIfStale(const std::string& path) {
    const auto parsed = ParseServiceFileName(vell::platform::FileNameOf(path));
    // Signal 0 only tests whether the process exists. The file is removed only on ESRCH; EPERM
    // would mean that the process is there but belongs to someone else.
    if (parsed && kill(parsed->pid, 0) != 0 && errno == ESRCH) unlink(path.c_str());
}

// GUI thread. One attempt on one server socket.
HCONV TryConnect(DWORD instance, const std::string& path, const std::string& service,
                 const std::string& topic) {
    const int fd = ConnectTo(path);
    if (fd < 0) {
        if (errno == ECONNREFUSED) RemoveIfStale(path);
        return 0;
    }
    if (!PeerIsSameUser(fd)) {
        close(fd);
        return 0;
    }
    HCONV h = 0;
    int writer = -1;
    {
        std::lock_guard lock(S().mutex);
        auto conv = std::make_unique<Conversation>();
        conv->instance = instance;
        conv->side = Side::Client;
        conv->fd = fd;
        conv->service = service;
        conv->topic = topic;
        // The duplicate is taken before the mutex is released, because once the conversation is in
        // the map the I/O thread may close the original.
        writer = dup(fd);
        h = AddConv(std::move(conv));
        WakeIo();
    }
    Frame hello;
    hello.type = FrameType::Connect;
    hello.service = service;
    hello.topic = topic;
    bool accepted = false;
    if (Send(writer, hello, kConnectWaitMs)) {
        WaitDispatching(
            [&] {
                Conversation* c = FindConv(h);
                // Ends the wait on any outcome: a reply of either kind, a dead peer, or a
                // conversation that has been released meanwhile. Which one it was is decided below
                // under a new lock.
                return !c || c->dead || c->connectReply >= 0;
            },
            kConnectWaitMs);
        std::lock_guard lock(S().mutex);
        Conversation* c = FindConv(h);
        accepted = c && !c->dead && c->connectReply == 1;
        if (accepted) c->established = true;
    }
    if (!accepted) {
        std::lock_guard lock(S().mutex);
        ReleaseConv(h);
        return 0;
    }
    return h;
}

}  // namespace

HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, CONVCONTEXT*) {
    std::string serviceText, topicText, directory;
    {
        std::lock_guard lock(S().mutex);
        Instance* inst = FindInstance(instance);
        if (!inst) return 0;
        const std::string* sv = StringText(service);
        const std::string* tp = StringText(topic);
        if (!sv || !tp) {
            inst->lastError = DMLERR_INVALIDPARAMETER;
            return 0;
        }
        // One synchronous call per instance at a time. A handler that runs from WaitDispatching
        // and calls in again for the same instance gets DMLERR_REENTRANCY.
        if (inst->waiting) {
            inst->lastError = DMLERR_REENTRANCY;
            return 0;
        }
        // The texts are copied because the string handles may be freed by code that runs during
        // the wait.
        serviceText = *sv;
        topicText = *tp;
        directory = S().directory;
        inst->waiting = true;
    }
    HCONV h = 0;
    // Several processes or instances may offer the same service. They are asked in turn, and the
    // first that accepts the topic wins.
    for (const std::string& path : ServiceSockets(directory, serviceText))
        if ((h = TryConnect(instance, path, serviceText, topicText)) != 0) break;
    std::lock_guard lock(S().mutex);
    // The instance is looked up again, since message handlers that ran during the wait may have
    // ended it.
    if (Instance* inst = FindInstance(instance)) {
        EndWait(*inst);
        if (!h) inst->lastError = DMLERR_NO_CONV_ESTABLISHED;
    }
    return h;
}

// The program that calls this gets no XTYP_DISCONNECT itself, because a released conversation is
// no longer found by DeliverDisconnect. The peer sees its socket close once Reap has run.
BOOL DdeDisconnect(HCONV conv) {
    std::lock_guard lock(S().mutex);
    if (!FindConv(conv)) return FALSE;
    ReleaseConv(conv);
    return TRUE;
}

// Performs a synchronous poke: sends the frame, dispatches messages until the matching reply
// arrives, and turns the reply's flags into the return value. The mutex is released for the write
// and the wait, so instance and conversation are both looked up again afterwards.
HDDEDATA DdeClientTransaction(const BYTE* data, DWORD size, HCONV hconv, HSZ item, UINT format,
                              UINT type, DWORD timeout, DWORD* result) {
    if (result) *result = 0;
    DWORD instance = 0;
    int writer = -1;
    Frame poke;
    {
        std::lock_guard lock(S().mutex);
        Conversation* conv = FindConv(hconv);
        if (!conv || conv->side != Side::Client) {
            // Without a valid conversation there is no way to tell which instance is calling, so
            // the error is recorded for all of them.
            for (auto& [id, inst] : S().instances) inst.lastError = DMLERR_INVALIDPARAMETER;
            return 0;
        }
        instance = conv->instance;
        Instance* inst = FindInstance(instance);
        const std::string* itemText = StringText(item);
        if (!inst) return 0;
        if (type != XTYP_POKE || timeout == TIMEOUT_ASYNC || !itemText || (size > 0 && !data) ||
            size > kMaxFrame - 2 * kMaxName - 64) {
            inst->lastError = DMLERR_INVALIDPARAMETER;
            return 0;
        }
        if (inst->waiting) {
            inst->lastError = DMLERR_REENTRANCY;
            return 0;
        }
        if (conv->dead) {
            inst->lastError = DMLERR_SERVER_DIED;
            return 0;
        }
        poke.type = FrameType::Poke;
        poke.id = conv->nextPoke++;
        poke.format = format;
        poke.item = *itemText;
        poke.data.assign(data, data + size);
        // Set before the frame is sent, so that TakeFrame can match even a reply that arrives at
        // once. Clearing replied removes any trace of an earlier poke.
        conv->awaiting = poke.id;
        conv->replied = false;
        writer = WriterFor(*conv);
        inst->waiting = true;
    }
    // Capped at 3600000 ms, one hour, so that the value fits an int. The limit holds for the write
    // and for the wait separately, so the call can take up to twice as long.
    const int waitMs = static_cast<int>(std::min<DWORD>(timeout, 3600 * 1000));
    const bool sent = Send(writer, poke, waitMs);
    bool answered = false;
    if (sent)
        answered = WaitDispatching(
            [&] {
                Conversation* c = FindConv(hconv);
                return !c || c->dead || c->replied;
            },
            waitMs);
    std::lock_guard lock(S().mutex);
    Instance* inst = FindInstance(instance);
    if (!inst) return 0;
    EndWait(*inst);
    Conversation* conv = FindConv(hconv);
    if (!conv || conv->dead || !sent) {
        inst->lastError = DMLERR_SERVER_DIED;
        return 0;
    }
    const bool replied = answered && conv->replied;
    // From here on no reply id matches, so an answer that arrives after a timeout is dropped by
    // TakeFrame instead of being taken for the next poke's.
    conv->awaiting = 0;
    conv->replied = false;
    if (!replied) {
        inst->lastError = DMLERR_POKEACKTIMEOUT;
        return 0;
    }
    const DWORD flags = conv->replyFlags;
    if (result) *result = flags;
    // Flags of 0x8000, DDE_FACK, return TRUE. Without that bit, DDE_FBUSY tells a busy server from
    // one that did not process the poke, and the result parameter holds the raw flags in either
    // case.
    if (flags & DDE_FACK) return TRUE;
    inst->lastError = (flags & DDE_FBUSY) ? DMLERR_BUSY : DMLERR_NOTPROCESSED;
    return 0;
}
