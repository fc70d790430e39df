// DDEClient and DDEServer: in this process, and with the two peer programs that stand
// in for the editor and the sequencer.
#include "link/linkwork.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "link_fixture.h"
#include "platform/dde_transport.h"

using namespace vell::link;
using namespace vell::winlib;

// POSIX leaves this declaration to the program. Handing environ to posix_spawn gives the peers the
// LINK_PEER_ settings made with setenv.
extern char** environ;

namespace {

const std::string kEditorPeer = std::string(VELL_BIN_DIR) + "/link_peer_editor";
const std::string kSequencerPeer = std::string(VELL_BIN_DIR) + "/link_peer_sequencer";

// A service of this process that keeps what it is handed, and may run a modal-like loop.
class KeepingService : public QueuedService {
public:
    KeepingService(DDEServer* server, const char* name, int busyMs = 0)
        : QueuedService(server, name), busyMs_(busyMs) {}
    // Notes the start and the end apart, so two requests that overlap would show as "begin",
    // "begin" instead of "begin", "end". The data is read as a zero-terminated string.
    void ProcessRequest(const char* data, DWORD length) override {
        events.push_back(std::string("begin ") + data);
        lengths.push_back(length);
        if (busyMs_ > 0) LinkTest_PumpFor(busyMs_);  // as a dialog would
        events.push_back(std::string("end ") + data);
    }
    // PumpFor of LinkTest is protected and out of reach here, so this repeats it with a plain
    // loop. Dispatching messages while a request is being handled lets further pokes arrive in the
    // middle of it.
    static void LinkTest_PumpFor(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            MSG msg;
            if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        }
    }
    // Counts "end" entries, so a request still being handled is not included.
    int Handled() const {
        return static_cast<int>(
            std::count_if(events.begin(), events.end(),
                          [](const std::string& e) { return e.rfind("end", 0) == 0; }));
    }
    std::vector<std::string> events;
    std::vector<DWORD> lengths;

private:
    int busyMs_;
};

class Linkwork : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        setenv("LINK_PEER_RECORD", (root + "/record.txt").c_str(), 1);
        setenv("LINK_PEER_EDITOR", kEditorPeer.c_str(), 1);
        setenv("LINK_PEER_SEQUENCER", kSequencerPeer.c_str(), 1);
        setenv("LINK_PEER_TMPDIR", root.c_str(), 1);
        setenv("LINK_PEER_LIFETIME_MS", "6000", 1);
        // The environment outlives a test, so what an earlier one set for its peers has to go.
        for (const char* v : {"LINK_PEER_SEND", "LINK_PEER_REPLY", "LINK_PEER_GAP_MS"}) unsetenv(v);
    }
    void TearDown() override {
        for (pid_t pid : started) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        // Peers that a peer started are found by their service sockets.
        std::error_code ec;
        // With an error code a missing directory simply gives no entries. This has to run before
        // the base class removes the directory.
        for (const auto& e : std::filesystem::directory_iterator(root + "/run/vellumtide", ec)) {
            const auto file = vell::dde::ParseServiceFileName(e.path().filename().string());
            // Servers in the test process have sockets here too; without the pid check the test
            // would kill itself.
            if (file && file->pid != getpid()) kill(file->pid, SIGKILL);
        }
        LinkTest::TearDown();
    }

    pid_t StartPeer(const std::string& program) {
        pid_t pid = 0;
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
        // TearDown kills and reaps what is listed here, so a test that reaps a peer itself must
        // take it off the list.
        started.push_back(pid);
        return pid;
    }
    // A peer's server is up once its socket is in the service directory.
    bool ServiceUp(const std::string& encodedName) {
        // The name is given as it stands in the file name, with a space as %20. The "@" marks its
        // end, so a longer name that begins alike does not match.
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(root + "/run/vellumtide", ec))
            if (e.path().filename().string().rfind(encodedName + "@", 0) == 0) return true;
        return false;
    }
    std::string TempRequestFile(const char* name) {
        const std::string path = root + "/" + name;
        // The stream is a temporary, so the file is written and closed before the path is
        // returned.
        std::ofstream(path) << "MThd";
        return path;
    }
    std::vector<std::string> Record() { return Lines(root + "/record.txt"); }
    bool RecordHas(std::size_t lines) { return Record().size() >= lines; }

    std::vector<pid_t> started;
};

void Request(DDEClient& client, const char* name, const std::string& path) {
    client.Request(name, path.c_str(), static_cast<DWORD>(path.size() + 1));
}

}  // namespace

TEST_F(Linkwork, ARequestReachesTheServiceOfItsNameWithItsTerminatorAndIsLogged) {
    DDEServer server(0, nullptr, "Vellumtide Sequencer");
    KeepingService play(&server, "Play"), sequence(&server, "Sequence");
    DDEClient client(0, nullptr, "Vellumtide Editor Client", "Vellumtide Sequencer", "unused");
    ASSERT_TRUE(server.valid && client.valid);
    Request(client, "Play", "/tmp/tmp7.mid");
    ASSERT_TRUE(PumpUntil([&] { return play.Handled() == 1; }, 3000));
    EXPECT_EQ(play.events, (std::vector<std::string>{"begin /tmp/tmp7.mid", "end /tmp/tmp7.mid"}));
    EXPECT_EQ(play.lengths, std::vector<DWORD>{14});
    EXPECT_EQ(sequence.Handled(), 0);
    EXPECT_NE(client.conversation, 0u) << "kept for later requests";
    EXPECT_TRUE(boxes.empty());

    // The name is relative: SetUp made the test's own directory current, so the log holds this
    // test's lines alone and can be compared whole.
    EXPECT_EQ(
        ReadFile("DDEServer.txt"),
        "DDEServer Constructor\nCalling DdeInitialise\nCreating Server Handle\nNaming Service\n"
        "Creating Topic Handle\nConstructor complete.\nConnection Request Accepted\n"
        "Received Service Request\nLocating service\nFound service... forwarding request.\n");
    const std::string clientLog = ReadFile("DDEClient.txt");
    // The instance and procedure values may differ between runs, so only the text around them is
    // checked.
    EXPECT_EQ(clientLog.rfind("DDEClient Constructor\nCalling DdeInitialise\nInstance: ", 0), 0u);
    EXPECT_NE(clientLog.find("\nlpDdeProc: "), std::string::npos);
    // The server's registration notice may come in between; it is answered on its own.
    for (const char* part :
         {"Creating ServerHandle\nCreating Client Handle\nCreating Topic Handle\n"
          "DDEClient Constructor complete\nRequesting Service PlayOpening Connection.\n",
          "Creating Service Name String Handle\nDispatching request: Play /tmp/tmp7.mid"})
        EXPECT_NE(clientLog.find(part), std::string::npos) << clientLog;
}

TEST_F(Linkwork, ASecondClientOrServerInOneProgramIsRefusedAndSendsNothing) {
    DDEServer server(0, nullptr, "Vellumtide Sequencer");
    KeepingService play(&server, "Play");
    DDEClient first(0, nullptr, "Vellumtide Editor Client", "Vellumtide Sequencer", "unused");
    DDEClient second(0, nullptr, "Vellumtide Editor Client", "Vellumtide Sequencer", "unused");
    DDEServer secondServer(0, nullptr, "Vellumtide Sequencer");
    EXPECT_TRUE(first.valid);
    EXPECT_FALSE(second.valid);
    EXPECT_FALSE(secondServer.valid);
    // One box each, in the order in which the refused objects were constructed: client, then
    // server.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text,
              "Attempt to start up more than one DDE client.\nLinkwork only supports one client "
              "per process.");
    EXPECT_EQ(boxes[0].caption, "Error");
    // This mask keeps the icon bits of the flags; buttons and modality are left out.
    EXPECT_EQ(boxes[0].flags & 0xF0, MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes[1].text,
              "Attempt to start up more than one DDE server.\nLinkwork only supports one server "
              "per process.");
    Request(second, "Play", "/tmp/tmp1.mid");
    PumpFor(300);
    EXPECT_EQ(play.Handled(), 0);
}

TEST_F(Linkwork, PokesThatNoServiceShouldTakeAreAnsweredNotProcessed) {
    DDEServer server(0, nullptr, "Vellumtide Sequencer");
    KeepingService play(&server, "Play");
    // The test talks to the server through the DDE calls themselves, since the Request helper adds
    // the terminating zero that one case must leave out.
    DWORD inst = 0;
    ASSERT_EQ(DdeInitialize(
                  &inst,
                  [](UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD) -> HDDEDATA { return 0; },
                  APPCMD_CLIENTONLY, 0),
              0u);
    const HSZ service = DdeCreateStringHandle(inst, "Vellumtide Sequencer", CP_WINANSI);
    // Each call opens its own conversation, because the topic belongs to the conversation and not
    // to the poke.
    const auto poke = [&](const char* topic, const char* item, const void* data, DWORD size) {
        const HCONV conv =
            DdeConnect(inst, service, DdeCreateStringHandle(inst, topic, CP_WINANSI), nullptr);
        // The connection succeeds even for the wrong topic; the server turns down the poke, not
        // the connection.
        EXPECT_NE(conv, 0u);
        // A start value that is no expected answer, so the 0 compared below must have been written
        // by the call.
        DWORD flags = 0xFFFF;
        DdeClientTransaction(static_cast<const BYTE*>(data), size, conv,
                             DdeCreateStringHandle(inst, item, CP_WINANSI), CF_TEXT, XTYP_POKE,
                             1000, &flags);
        DdeDisconnect(conv);
        return flags;
    };
    struct Case {
        const char* what;
        const char* topic;
        const char* item;
        std::string data;
    };
    // Each case differs from a good poke in one point. The count 11 takes in the zero after the 10
    // characters of "/tmp/a.mid"; the last case sends the 10 alone.
    const Case cases[] = {
        {"another topic", "Other", "Play", std::string("/tmp/a.mid", 11)},
        {"an unknown request", "Linkwork", "Record", std::string("/tmp/a.mid", 11)},
        {"an empty block", "Linkwork", "Play", ""},
        {"a block without its zero byte", "Linkwork", "Play", "/tmp/a.mid"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(poke(c.topic, c.item, c.data.data(), static_cast<DWORD>(c.data.size())), 0u)
            << c.what;
    EXPECT_EQ(poke("Linkwork", "PLAY", "/tmp/b.mid", 11), DDE_FACK)
        << "names match without regard to case";
    // That the single handled request is b.mid shows that the pokes before it were not handled.
    ASSERT_TRUE(PumpUntil([&] { return play.Handled() == 1; }, 2000));
    EXPECT_EQ(play.events[0], "begin /tmp/b.mid");
    DdeUninitialize(inst);
    const std::string log = ReadFile("DDEServer.txt");
    EXPECT_NE(log.find("Topic doesn't match - ignoring"), std::string::npos);
    EXPECT_NE(log.find("Service not found.\n"), std::string::npos);
    // The text after << is evaluated only when the check fails, so boxes[0] is not touched while
    // the list is empty.
    EXPECT_TRUE(boxes.empty()) << boxes[0].text;
}

TEST_F(Linkwork, APendingRequestWaitsForItsOwnServerAndIsSentWhenItRegisters) {
    // /bin/true starts without error and ends at once without registering anything, so the request
    // stays pending until the test brings up a server itself.
    DDEClient client(0, nullptr, "Vellumtide Editor Client", "Vellumtide Sequencer", "/bin/true");
    const std::string file = TempRequestFile("tmp1.mid");
    Request(client, "Play", file);
    EXPECT_TRUE(client.pending);
    EXPECT_EQ(client.pendingName, "Play");
    EXPECT_EQ(client.pendingLength, file.size() + 1);
    {
        // The block ends this server before the next one is made, as one program may have just one
        // server at a time.
        DDEServer other(0, nullptr, "Vellumtide Editor");
        ASSERT_TRUE(PumpUntil(
            [] {
                return ReadFile("DDEClient.txt").find("Server Name does not match\n") !=
                       std::string::npos;
            },
            3000));
        EXPECT_TRUE(client.pending) << "another name leaves it waiting";
    }
    // A second request while one is waiting is turned down with a message box; the first stays in
    // place and is the one delivered below.
    Request(client, "Sequence", file);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error connecting to server. Aborting transaction.");
    EXPECT_EQ(boxes[0].caption, "Error");

    DDEServer server(0, nullptr, "Vellumtide Sequencer");
    KeepingService play(&server, "Play");
    ASSERT_TRUE(PumpUntil([&] { return play.Handled() == 1; }, 3000));
    EXPECT_EQ(play.events[0], "begin " + file);
    EXPECT_FALSE(client.pending);
    EXPECT_TRUE(client.pendingData.empty());
    const std::string log = ReadFile("DDEClient.txt");
    // The log runs on without a line break between the program's name and "Storing", so the text
    // is expected in that form.
    EXPECT_NE(
        log.find("Starting Server /bin/trueStoring pending request\nExecuting Server /bin/true"),
        std::string::npos);
    EXPECT_NE(log.find("Registration Notification received.\nRequesting pending service.\n"),
              std::string::npos);
}

TEST_F(Linkwork, ARegistrationArrivingWhileTheClientConnectsStillSendsThePendingRequest) {
    DDEClient client(0, nullptr, "Vellumtide Editor Client", "Vellumtide Sequencer", "/bin/true");
    Request(client, "Play", "/tmp/tmp1.mid");
    ASSERT_TRUE(client.pending);
    DDEServer server(0, nullptr, "Vellumtide Sequencer");
    // Two services tell the two requests apart: the pending one must reach play and the new one
    // sequence, in either order.
    KeepingService play(&server, "Play"), sequence(&server, "Sequence");
    // The server's registration notice is on its way while this request connects.
    Request(client, "Sequence", "/tmp/tmp2.mid");
    ASSERT_TRUE(PumpUntil([&] { return play.Handled() == 1 && sequence.Handled() == 1; }, 3000))
        << ReadFile("DDEClient.txt");
    EXPECT_FALSE(client.pending);
    EXPECT_TRUE(boxes.empty()) << boxes[0].text;
}

TEST_F(Linkwork, AStaleRequestIsDroppedWithItsFileSoALaterOneStartsAfresh) {
    DDEClient client(0, nullptr, "Vellumtide Editor Client", "Vellumtide Sequencer", "/bin/true");
    const std::string old = TempRequestFile("tmp1.mid");
    Request(client, "Play", old);
    ASSERT_TRUE(client.pending);
    // Moves the start back past the lifetime by one second, so the request is stale without any
    // waiting.
    client.pendingSince -= DDEClient::kPendingLifetime + std::chrono::seconds(1);
    const std::string fresh = TempRequestFile("tmp2.mid");
    Request(client, "Sequence", fresh);
    EXPECT_TRUE(boxes.empty()) << "no 'Error connecting' for a request nobody waits for";
    // Nobody will receive the old request, so the client itself has to delete its file; the new
    // request's file stays for its receiver.
    EXPECT_FALSE(std::filesystem::exists(old));
    EXPECT_TRUE(std::filesystem::exists(fresh));
    EXPECT_EQ(client.pendingName, "Sequence");
}

TEST_F(Linkwork, AServerProgramThatCannotStartIsReportedAndTheRequestDropped) {
    DDEClient client(0, nullptr, "Vellumtide Editor Client", "Vellumtide Sequencer",
                     (root + "/no-such-program").c_str());
    Request(client, "Play", "/tmp/tmp1.mid");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Unable to start server");
    EXPECT_EQ(boxes[0].text, "File not found.");
    EXPECT_FALSE(client.pending);
    EXPECT_STREQ(StartErrorText(0), "Not enough memory to start another process.");
    EXPECT_STREQ(StartErrorText(33), "Unknown System Error");
}

TEST_F(Linkwork, DdeErrorsAreLoggedAndShownWithTheirText) {
    // Makes ReportDdeError callable from the test, so the texts can be checked without causing the
    // errors.
    struct Probe : DDEServer {
        using DDEServer::DDEServer;
        using DDEServer::ReportDdeError;
    };
    {
        Probe server(0, nullptr, "Vellumtide Sequencer");
        server.ReportDdeError(DMLERR_POKEACKTIMEOUT);
        server.ReportDdeError(0x1234);
    }
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "DDE Error");
    EXPECT_EQ(boxes[0].text, "A request for a synchronous poke transaction has timed out.");
    EXPECT_EQ(boxes[1].text, "Unknown DDE Error");
    const std::string log = ReadFile("DDEServer.txt");
    EXPECT_NE(log.find("DDE ERROR\nA request for a synchronous poke transaction has timed out."),
              std::string::npos);
    EXPECT_NE(log.find("DDE ERROR\nUnknown DDE Error\n"), std::string::npos);
}

// --- Two programs ----------------------------------------------------------------------

TEST_F(Linkwork, ARequestToARunningServerArrivesOnce) {
    StartPeer(kSequencerPeer);
    // Without this wait the client could find no server and try to start "unused".
    ASSERT_TRUE(PumpUntil([&] { return ServiceUp("Vellumtide%20Sequencer"); }, 5000));
    DDEClient client(0, nullptr, "Vellumtide Editor Client", "Vellumtide Sequencer", "unused");
    const std::string file = TempRequestFile("tmp5.mid");
    Request(client, "Play", file);
    ASSERT_TRUE(PumpUntil([&] { return RecordHas(1); }, 5000));
    // A second delivery would show up in this time; the comparison of the whole record then rules
    // it out.
    PumpFor(500);
    EXPECT_EQ(Record(), std::vector<std::string>{"sequencer Play tmp5.mid"});
    EXPECT_FALSE(std::filesystem::exists(file)) << "the receiver deletes the file";
    EXPECT_FALSE(client.pending);
}

TEST_F(Linkwork, ARequestToAnAbsentServerStartsItAndArrivesWhenItRegisters) {
    DDEClient client(0, nullptr, "Vellumtide Editor Client", "Vellumtide Sequencer",
                     kSequencerPeer.c_str());
    // The peer that this starts is not listed in started; TearDown finds it by its socket.
    Request(client, "Sequence", TempRequestFile("tmp6.mid"));
    EXPECT_TRUE(client.pending);
    ASSERT_TRUE(PumpUntil([&] { return RecordHas(1); }, 8000)) << ReadFile("DDEClient.txt");
    EXPECT_EQ(Record(), std::vector<std::string>{"sequencer Sequence tmp6.mid"});
    EXPECT_FALSE(client.pending);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Linkwork, ARequestAfterTheServerDiedStartsItAgainInsteadOfBeingLost) {
    const pid_t first = StartPeer(kSequencerPeer);
    ASSERT_TRUE(PumpUntil([&] { return ServiceUp("Vellumtide%20Sequencer"); }, 5000));
    DDEClient client(0, nullptr, "Vellumtide Editor Client", "Vellumtide Sequencer",
                     kSequencerPeer.c_str());
    Request(client, "Play", TempRequestFile("tmp1.mid"));
    ASSERT_TRUE(PumpUntil([&] { return RecordHas(1); }, 5000));
    // The kept conversation is what makes the case: the next request starts out with one whose
    // server is dead.
    ASSERT_NE(client.conversation, 0u);
    // SIGKILL leaves the peer no chance to disconnect or to remove its socket.
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    // Already reaped, so its pid may be given to another process; TearDown must not kill it.
    started.erase(std::find(started.begin(), started.end(), first));
    Request(client, "Play", TempRequestFile("tmp2.mid"));
    ASSERT_TRUE(PumpUntil([&] { return RecordHas(2); }, 8000)) << ReadFile("DDEClient.txt");
    EXPECT_EQ(Record()[1], "sequencer Play tmp2.mid");
    EXPECT_TRUE(boxes.empty()) << boxes[0].text;
}

TEST_F(Linkwork, TwoRequestsInQuickSuccessionAreHandledOneAfterTheOther) {
    DDEServer server(0, nullptr, "Vellumtide Sequencer");
    KeepingService play(&server, "Play", 400);
    setenv("LINK_PEER_SEND", "editor:Play,Play", 1);
    // The gap is shorter than the 400 ms the service takes, so the second poke is due while the
    // first request is still being handled.
    setenv("LINK_PEER_GAP_MS", "100", 1);
    StartPeer(kEditorPeer);
    ASSERT_TRUE(PumpUntil([&] { return play.Handled() == 2; }, 8000));
    ASSERT_EQ(play.events.size(), 4u);
    EXPECT_EQ(play.events[0].rfind("begin", 0), 0u);
    EXPECT_EQ(play.events[1].rfind("end", 0), 0u);
    EXPECT_EQ(play.events[2].rfind("begin", 0), 0u);
    // Past "end " and "begin " both entries hold a path; equal paths mean that this end belongs to
    // the first begin.
    EXPECT_EQ(play.events[1].substr(4), play.events[0].substr(6))
        << "the first ends before the second";
    EXPECT_NE(play.events[0], play.events[2]);
    // Both were acknowledged at once: the editor did not wait out its time-outs.
    EXPECT_EQ(ReadFile("DDEServer.txt").find("DDE ERROR"), std::string::npos);
}

TEST_F(Linkwork, TheTwoProgramsExchangeRequestsStartingEachOther) {
    setenv("LINK_PEER_SEND", "editor:Sequence,Play", 1);
    // Time for the sequencer, started by the first request, to come up and answer before Play is
    // sent.
    setenv("LINK_PEER_GAP_MS", "1500", 1);
    setenv("LINK_PEER_REPLY", "sequencer:Notate", 1);  // the sequencer answers each with a Notate
    StartPeer(kEditorPeer);
    ASSERT_TRUE(PumpUntil([&] { return RecordHas(4); }, 12000)) << ReadFile("DDEClient.txt");
    PumpFor(500);
    auto lines = Record();
    // Two programs write the record, so its order may vary; sorting puts the "editor" lines ahead
    // of the "sequencer" lines.
    std::sort(lines.begin(), lines.end());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("editor Notate tmp", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("editor Notate tmp", 0), 0u) << lines[1];
    EXPECT_EQ(std::count_if(
                  lines.begin(), lines.end(),
                  [](const std::string& l) { return l.rfind("sequencer Sequence tmp", 0) == 0; }),
              1);
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& l) { return l.rfind("sequencer Play tmp", 0) == 0; }),
        1);
    // A peer adds "missing" when the file was gone before it handled the request, as with a
    // request delivered twice.
    for (const auto& l : lines) EXPECT_EQ(l.find("missing"), std::string::npos) << l;
}
