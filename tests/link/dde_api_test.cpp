// The DDE layer's own calls, between instances of this process and against a peer
// that speaks the wire format badly.
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "link_fixture.h"
#include "platform/dde.h"
#include "platform/dde_transport.h"

namespace {

// What the test callbacks saw, and how the server answers.
struct Seen {
    std::vector<UINT> types;
    std::vector<std::string> names;  // hsz1 of registrations
    // Filled together with names, so the same index gives the text and the handle of one
    // registration.
    std::vector<HSZ> registeredHandles;
    std::string pokeItem, pokeTopic;
    std::vector<BYTE> pokeData;
    HDDEDATA pokeAnswer = DDE_FACK;
    HCONV confirmed = 0;
    // Set by DdeInitialize and needed by the callbacks to read string handles; 0 tells TearDown
    // that no server is left to end.
    DWORD instance = 0;
};
// DDE callbacks are plain functions without a user pointer, so what they record has to be global;
// SetUp resets both for each test.
Seen server, client;

std::string Text(DWORD inst, HSZ h) {
    char buf[256] = {};
    DdeQueryString(inst, h, buf, sizeof buf, CP_WINANSI);
    return buf;
}

HDDEDATA ServerCallback(UINT type, UINT, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data, DWORD,
                        DWORD) {
    server.types.push_back(type);
    switch (type) {
        case XTYP_CONNECT:
            // For a connect request hsz2 is the service and hsz1 the topic; the topic is not
            // looked at, so any topic is accepted.
            return Text(server.instance, hsz2) == "Svc" ? TRUE : FALSE;
        case XTYP_CONNECT_CONFIRM:
            server.confirmed = conv;
            return 0;
        case XTYP_POKE: {
            server.pokeTopic = Text(server.instance, hsz1);
            server.pokeItem = Text(server.instance, hsz2);
            // A null buffer asks for the size alone, which sizes the vector for the copying call
            // below. The bytes are copied because the tests look at them after the callback has
            // returned.
            server.pokeData.assign(DdeGetData(data, nullptr, 0, 0), 0);
            DdeGetData(data, server.pokeData.data(), static_cast<DWORD>(server.pokeData.size()), 0);
            DdeFreeDataHandle(data);  // tolerated for a handle the layer owns
            return server.pokeAnswer;
        }
        default:
            return 0;
    }
}

HDDEDATA ClientCallback(UINT type, UINT, HCONV, HSZ hsz1, HSZ, HDDEDATA, DWORD, DWORD) {
    client.types.push_back(type);
    if (type == XTYP_REGISTER) {
        client.names.push_back(Text(client.instance, hsz1));
        client.registeredHandles.push_back(hsz1);
    }
    return 0;
}

class DdeApi : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        // This reset has to come before DdeInitialize, which stores the new id in client.instance;
        // the other way round the id would be wiped.
        server = Seen{};
        client = Seen{};
        ASSERT_EQ(DdeInitialize(&client.instance, ClientCallback, APPCMD_CLIENTONLY, 0), 0u);
    }
    void TearDown() override {
        if (server.instance) DdeUninitialize(server.instance);
        DdeUninitialize(client.instance);
        LinkTest::TearDown();
    }
    void StartServer() {
        ASSERT_EQ(DdeInitialize(&server.instance, ServerCallback, APPCLASS_STANDARD, 0), 0u);
        const HSZ name = DdeCreateStringHandle(server.instance, "Svc", CP_WINANSI);
        ASSERT_NE(DdeNameService(server.instance, name, 0, DNS_REGISTER), 0u);
    }
    HCONV Connect(const char* service = "Svc", const char* topic = "Linkwork") {
        return DdeConnect(client.instance,
                          DdeCreateStringHandle(client.instance, service, CP_WINANSI),
                          DdeCreateStringHandle(client.instance, topic, CP_WINANSI), nullptr);
    }
    // Sending data.size() + 1 bytes takes in the terminating zero, so "x" goes out as 2 bytes. The
    // call waits up to 1000 ms for the answer, and result, if given, receives the DDE flags.
    HDDEDATA Poke(HCONV conv, const std::string& data, DWORD* result = nullptr) {
        const HSZ item = DdeCreateStringHandle(client.instance, "Play", CP_WINANSI);
        return DdeClientTransaction(reinterpret_cast<const BYTE*>(data.c_str()),
                                    static_cast<DWORD>(data.size() + 1), conv, item, CF_TEXT,
                                    XTYP_POKE, 1000, result);
    }
};

}  // namespace

TEST_F(DdeApi, StringHandlesAreEqualForEqualTextWithoutRegardToCase) {
    const HSZ a = DdeCreateStringHandle(client.instance, "Linkwork", CP_WINANSI);
    const HSZ b = DdeCreateStringHandle(client.instance, "LINKWORK", CP_WINANSI);
    const HSZ c = DdeCreateStringHandle(client.instance, "Other", CP_WINANSI);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(DdeCmpStringHandles(a, b), 0);
    EXPECT_NE(DdeCmpStringHandles(a, c), 0);
    // Room for four characters and the zero, so the 8-character name is cut to "Link" and the
    // answer is 4, the characters copied.
    char small[5];
    EXPECT_EQ(DdeQueryString(client.instance, a, nullptr, 0, CP_WINANSI), 8u);
    EXPECT_EQ(DdeQueryString(client.instance, a, small, sizeof small, CP_WINANSI), 4u);
    EXPECT_STREQ(small, "Link");
    // Two references: the handle outlives the first free.
    EXPECT_TRUE(DdeFreeStringHandle(client.instance, a));
    EXPECT_EQ(DdeQueryString(client.instance, b, nullptr, 0, CP_WINANSI), 8u);
    EXPECT_TRUE(DdeFreeStringHandle(client.instance, b));
    // a and b are one handle with two references, both given back by now, so a third free has to
    // fail.
    EXPECT_FALSE(DdeFreeStringHandle(client.instance, b));
    EXPECT_EQ(DdeGetLastError(client.instance), DMLERR_INVALIDPARAMETER);
    EXPECT_EQ(DdeCreateStringHandle(client.instance, std::string(256, 'x').c_str(), CP_WINANSI),
              0u);
    EXPECT_EQ(DdeGetLastError(client.instance), DMLERR_INVALIDPARAMETER);
}

TEST_F(DdeApi, DataHandlesCopyTheirBlock) {
    const BYTE bytes[] = {'a', 'b', 'c', 0};
    const HDDEDATA h = DdeCreateDataHandle(client.instance, bytes, 4, 0, 0, CF_TEXT, 0);
    ASSERT_NE(h, 0u);
    BYTE out[8] = {};
    EXPECT_EQ(DdeGetData(h, nullptr, 0, 0), 4u);
    EXPECT_EQ(DdeGetData(h, out, 2, 1), 2u);
    EXPECT_EQ(out[0], 'b');
    DWORD size = 0;
    EXPECT_STREQ(reinterpret_cast<char*>(DdeAccessData(h, &size)), "abc");
    EXPECT_EQ(size, 4u);
    EXPECT_TRUE(DdeFreeDataHandle(h));
    EXPECT_EQ(DdeGetData(h, nullptr, 0, 0), 0u) << "a freed handle is stale";
    // Length 2 at offset 2 of the source takes 'c' and the zero, so the new block is 2 bytes long.
    const HDDEDATA tail = DdeCreateDataHandle(client.instance, bytes, 2, 2, 0, CF_TEXT, 0);
    EXPECT_EQ(DdeGetData(tail, out, sizeof out, 0), 2u);
    EXPECT_EQ(out[0], 'c');
    // Another handle has been made since h was freed, yet h must not have come back to life as an
    // alias for it.
    EXPECT_FALSE(DdeFreeDataHandle(h));
}

TEST_F(DdeApi, MisuseGivesTheErrorCodes) {
    EXPECT_EQ(DdeGetLastError(9999), DMLERR_DLL_NOT_INITIALIZED);
    // A nonzero id on entry asks DDEML to change an existing instance, which this layer refuses.
    DWORD again = client.instance;
    EXPECT_EQ(DdeInitialize(&again, ClientCallback, 0, 0), DMLERR_INVALIDPARAMETER);
    const HSZ name = DdeCreateStringHandle(client.instance, "Svc", CP_WINANSI);
    EXPECT_EQ(DdeNameService(client.instance, name, 0, DNS_REGISTER), 0u);
    EXPECT_EQ(DdeGetLastError(client.instance), DMLERR_DLL_USAGE);
    EXPECT_EQ(DdeGetLastError(client.instance), 0u) << "reading the error clears it";
    EXPECT_EQ(Connect("Nobody"), 0u);
    EXPECT_EQ(DdeGetLastError(client.instance), DMLERR_NO_CONV_ESTABLISHED);
    EXPECT_EQ(Poke(12345, "x"), 0u);
    EXPECT_EQ(DdeGetLastError(client.instance), DMLERR_INVALIDPARAMETER);
}

TEST_F(DdeApi, ARegistrationReachesOtherInstancesAsTheirOwnHandle) {
    StartServer();
    ASSERT_TRUE(PumpUntil([] { return !client.names.empty(); }, 3000));
    EXPECT_EQ(client.names, std::vector<std::string>{"Svc"});
    // The notice carries a handle from the client's own string table: making "SVC" there yields
    // the same handle, as case does not count.
    EXPECT_EQ(client.registeredHandles[0],
              DdeCreateStringHandle(client.instance, "SVC", CP_WINANSI));
    // Leaves time for a late notice, since its absence cannot be seen at once.
    PumpFor(100);
    EXPECT_EQ(std::count(server.types.begin(), server.types.end(), XTYP_REGISTER), 0)
        << "the registering instance is not told of itself";
}

TEST_F(DdeApi, APokeIsDeliveredAndAcknowledged) {
    StartServer();
    const HCONV conv = Connect();
    ASSERT_NE(conv, 0u);
    EXPECT_NE(server.confirmed, 0u);
    DWORD result = 0;
    EXPECT_NE(Poke(conv, "/tmp/tmp1.mid", &result), 0u);
    EXPECT_EQ(result, DDE_FACK);
    EXPECT_EQ(server.pokeItem, "Play");
    EXPECT_EQ(server.pokeTopic, "Linkwork");
    // 13 characters plus the terminating zero that the poke carries make 14.
    EXPECT_EQ(std::string(server.pokeData.begin(), server.pokeData.end()),
              std::string("/tmp/tmp1.mid", 14));

    server.pokeAnswer = 0;
    EXPECT_EQ(Poke(conv, "again"), 0u);
    EXPECT_EQ(DdeGetLastError(client.instance), DMLERR_NOTPROCESSED);

    EXPECT_EQ(Connect("Other"), 0u) << "no server of that name";
}

TEST_F(DdeApi, AServerThatGoesAwayEndsTheConversation) {
    StartServer();
    const HCONV conv = Connect();
    ASSERT_NE(conv, 0u);
    DdeUninitialize(server.instance);
    // Zero keeps TearDown from ending the instance a second time.
    server.instance = 0;
    ASSERT_TRUE(PumpUntil(
        [] { return std::count(client.types.begin(), client.types.end(), XTYP_DISCONNECT) > 0; },
        3000));
    EXPECT_EQ(Poke(conv, "late"), 0u);
    const UINT err = DdeGetLastError(client.instance);
    EXPECT_TRUE(err == DMLERR_SERVER_DIED || err == DMLERR_INVALIDPARAMETER) << std::hex << err;
}

namespace {

// A server of our own user that accepts the conversation, then misbehaves.
class FakeServer {
public:
    enum class Mode { Silent, Garbage };
    FakeServer(const std::string& dir, Mode mode) {
        // The name carries our own pid, so the socket is not taken for the leftover of a dead
        // program.
        listen_ = vell::dde::ListenAt(dir, vell::dde::ServiceFileName("Svc", getpid(), 999));
        // A thread of its own, because the test thread blocks in DdeConnect and in the poke while
        // this side has to answer.
        thread_ = std::thread([this, mode] { Run(mode); });
    }
    ~FakeServer() {
        // Run polls in slices of 50 ms so that it notices stop_. The socket is closed only after
        // the join, as the thread may still be polling it.
        stop_ = true;
        thread_.join();
        close(listen_);
    }

private:
    void Run(Mode mode) {
        pollfd p{listen_, POLLIN, 0};
        while (!stop_ && poll(&p, 1, 50) == 0) {
        }
        if (stop_) return;
        const int fd = vell::dde::AcceptPeer(listen_);
        vell::dde::FrameReader reader;
        vell::dde::Frame f;
        std::uint8_t buf[512];
        int frames = 0;
        while (!stop_) {
            pollfd q{fd, POLLIN, 0};
            if (poll(&q, 1, 50) <= 0) continue;
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            // A read may hold part of a frame or several, so the bytes go through the reader and
            // the loop takes out each complete frame.
            reader.Append(buf, static_cast<std::size_t>(n));
            while (reader.Next(f) == vell::dde::FrameReader::Result::Ready) {
                // The first frame is taken for the connect request and accepted unseen; in Silent
                // mode later frames get no answer.
                if (++frames == 1) {
                    vell::dde::Frame yes;
                    yes.type = vell::dde::FrameType::ConnectReply;
                    yes.flags = 1;
                    vell::dde::WriteAll(fd, vell::dde::EncodeFrame(yes), 1000);
                } else if (mode == Mode::Garbage) {
                    const std::uint8_t junk[] = {9, 0, 0, 0, 77, 1, 2, 3, 4, 5, 6, 7, 8};
                    // Without MSG_NOSIGNAL a client that has already hung up would raise SIGPIPE
                    // and end the whole test process.
                    send(fd, junk, sizeof junk, MSG_NOSIGNAL);
                }
            }
        }
        close(fd);
    }
    int listen_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

TEST_F(DdeApi, AnUnansweredPokeTimesOutAndABrokenPeerIsDropped) {
    {
        FakeServer fake(root + "/run/vellumtide", FakeServer::Mode::Silent);
        const HCONV conv = Connect();
        ASSERT_NE(conv, 0u);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Poke(conv, "x"), 0u);
        EXPECT_EQ(DdeGetLastError(client.instance), DMLERR_POKEACKTIMEOUT);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(950));
        DdeDisconnect(conv);
    }
    {
        // The first fake is gone by now; both use the same socket name, so they must not overlap.
        FakeServer fake(root + "/run/vellumtide", FakeServer::Mode::Garbage);
        const HCONV conv = Connect();
        ASSERT_NE(conv, 0u);
        EXPECT_EQ(Poke(conv, "x"), 0u);
        EXPECT_EQ(DdeGetLastError(client.instance), DMLERR_SERVER_DIED);
    }
}

TEST_F(DdeApi, ASocketLeftByAProgramThatDiedIsCleanedUp) {
    const std::string dir = root + "/run/vellumtide";
    const pid_t child = fork();
    if (child == 0) {
        vell::dde::ListenAt(dir, vell::dde::ServiceFileName("Svc", getpid(), 1));
        // _exit skips destructors and the test framework's exit work, so the socket file stays
        // behind as after a crash.
        _exit(0);
    }
    // Once reaped, the child has finished its work and its pid no longer names a process.
    waitpid(child, nullptr, 0);
    const std::string left = dir + "/" + vell::dde::ServiceFileName("Svc", child, 1);
    ASSERT_TRUE(std::filesystem::exists(left));
    // Connect finds no live server, and removes the dead one's socket on the way.
    EXPECT_EQ(Connect(), 0u);
    EXPECT_FALSE(std::filesystem::exists(left));
}
