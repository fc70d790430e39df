// The link's transport on its own: frames, the private directory, service file names
// and the check that a peer belongs to the same user.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dde_transport.h"

namespace fs = std::filesystem;
using namespace vell::dde;

namespace {

// Checks the link's lower layer from outside, on a real file system and real Unix sockets. Frames
// go through EncodeFrame into bytes and back out of FrameReader, which keeps partial input and is
// asked for frames until none is complete. The socket tests chain the remaining calls:
// ServiceFileName gives a name, ListenAt puts a socket under it in a directory, ConnectTo reaches
// it by path and AcceptPeer decides about the caller. Tests that touch the disk work in a fresh
// temporary directory and remove it at their end.
std::string MakeTempDir() {
    // mkdtemp writes the chosen name over the six X's, so this has to be a writable array and not
    // a pointer to a literal.
    char name[] = "/tmp/link-transport-XXXXXX";
    const char* dir = mkdtemp(name);
    EXPECT_NE(dir, nullptr);
    return dir ? dir : "";
}

std::vector<std::uint8_t> Bytes(std::initializer_list<int> v) {
    std::vector<std::uint8_t> out;
    for (int b : v) out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

}  // namespace

TEST(Frames, EveryKindSurvivesEncodingEvenWhenItArrivesByteByByte) {
    Frame connect;
    connect.type = FrameType::Connect;
    connect.service = "Vellumtide Sequencer";
    connect.topic = "Linkwork";
    Frame poke;
    poke.type = FrameType::Poke;
    poke.id = 7;
    poke.format = 1;
    poke.item = "Play";
    // The closing zero byte must come back too: data travels by count and is not cut at a
    // terminator.
    poke.data = Bytes({'/', 't', 'm', 'p', 0});
    Frame reply;
    reply.type = FrameType::PokeReply;
    reply.id = 7;
    reply.flags = 0x8000;
    Frame accept;
    accept.type = FrameType::ConnectReply;
    accept.flags = 1;

    FrameReader reader;
    std::vector<std::uint8_t> stream;
    for (const Frame* f : {&connect, &poke, &reply, &accept}) {
        const auto bytes = EncodeFrame(*f);
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    }
    std::vector<Frame> got;
    for (std::uint8_t b : stream) {
        // Feeding single bytes splits the length, the numbers and the strings at every place, so
        // the reader has to hold a partial frame between calls.
        reader.Append(&b, 1);
        Frame f;
        FrameReader::Result r;
        while ((r = reader.Next(f)) == FrameReader::Result::Ready) got.push_back(f);
        ASSERT_NE(r, FrameReader::Result::Bad);
    }
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].service, "Vellumtide Sequencer");
    EXPECT_EQ(got[0].topic, "Linkwork");
    EXPECT_EQ(got[1].item, "Play");
    EXPECT_EQ(got[1].data, poke.data);
    EXPECT_EQ(got[1].id, 7u);
    EXPECT_EQ(got[2].flags, 0x8000u);
    EXPECT_EQ(got[3].flags, 1u);
}

TEST(Frames, MalformedInputIsRejectedNotGuessed) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // The first four bytes are the length, low byte first, and the fifth is the type. {0, 0, 0x20,
    // 0} announces 2097152 bytes and must be refused on the length alone. In the last case 15
    // covers the type, two four-byte numbers, a two-byte item length of 0 and a four-byte data
    // length of 255 with nothing behind it.
    const Case cases[] = {
        {"empty frame", Bytes({0, 0, 0, 0})},
        {"oversized length", Bytes({0, 0, 0x20, 0})},
        {"unknown type", Bytes({1, 0, 0, 0, 9})},
        {"trailing bytes", Bytes({3, 0, 0, 0, 2, 1, 7})},
        {"string longer than its frame", Bytes({5, 0, 0, 0, 1, 200, 0, 'a', 'b'})},
        {"accept flag out of range", Bytes({2, 0, 0, 0, 2, 5})},
        {"poke data longer than its frame",
         Bytes({15, 0, 0, 0, 3, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        FrameReader reader;
        reader.Append(c.bytes.data(), c.bytes.size());
        Frame f;
        EXPECT_EQ(reader.Next(f), FrameReader::Result::Bad) << c.what;
    }
}

TEST(ServiceFiles, NamesRoundTripAndForeignEntriesAreIgnored) {
    // The slash would turn the file name into a path and the percent sign could be taken for an
    // escape, so both have to be encoded and restored exactly.
    const std::string odd = "Vellumtide Sequencer/../x%\x01";
    const std::string file = ServiceFileName(odd, 4242, 3);
    EXPECT_EQ(file.find('/'), std::string::npos);
    const auto parsed = ParseServiceFileName(file);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->service, odd);
    EXPECT_EQ(parsed->pid, 4242);
    EXPECT_EQ(parsed->instance, 3u);

    for (const char* junk : {"", "name", ".bind-1-2", "a@", "a@1", "a@x.1", "a@1.x", "a%G1@1.2",
                             "a b@1.2", "a@0.1", "a%2@1.2", "a@99999999999.1"})
        EXPECT_FALSE(ParseServiceFileName(junk)) << junk;
}

TEST(ServiceDirectory, IsCreatedPrivateAndRefusedWhenOthersCanEnter) {
    const std::string base = MakeTempDir();
    setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
    std::string why;
    const auto dir = ServiceDirectory(&why);
    ASSERT_TRUE(dir) << why;
    EXPECT_EQ(*dir, base + "/vellumtide");
    struct stat st {};
    ASSERT_EQ(stat(dir->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The directory exists by now, so this shows that its mode is checked on later calls and not
    // just when it is created.
    chmod(dir->c_str(), 0755);
    EXPECT_FALSE(ServiceDirectory(&why));
    EXPECT_NE(why.find("open to other users"), std::string::npos) << why;

    fs::remove_all(*dir);
    fs::create_directory(base + "/elsewhere");
    // The target gets the mode that would be accepted, which leaves being a link as the reason for
    // refusal.
    chmod((base + "/elsewhere").c_str(), 0700);
    fs::create_directory_symlink(base + "/elsewhere", *dir);
    EXPECT_FALSE(ServiceDirectory(&why)) << "a link could point anywhere";
    fs::remove_all(base);
    unsetenv("XDG_RUNTIME_DIR");
}

TEST(Sockets, AServiceSocketAppearsOnlyOnceItListens) {
    const std::string dir = MakeTempDir();
    const int server = ListenAt(dir, ServiceFileName("Svc", getpid(), 1));
    ASSERT_GE(server, 0);
    int entries = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        ++entries;
        EXPECT_TRUE(ParseServiceFileName(e.path().filename().string())) << e.path();
    }
    EXPECT_EQ(entries, 1) << "no temporary name is left behind";
    const int client = ConnectTo(dir + "/" + ServiceFileName("Svc", getpid(), 1));
    ASSERT_GE(client, 0);
    // Waiting with a limit makes a connection that never arrives fail the test after two seconds
    // instead of blocking in the accept.
    pollfd p{server, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    const int accepted = AcceptPeer(server);
    EXPECT_GE(accepted, 0) << "a peer of our own user is accepted";
    close(accepted);
    close(client);
    close(server);
    fs::remove_all(dir);
}

TEST(Sockets, APeerOfAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
    // An open directory, so only the credential check stands between the peer and us.
    const std::string dir = MakeTempDir();
    // mkdtemp gives mode 0700, which would keep the child from reaching the socket at all.
    chmod(dir.c_str(), 0777);
    const std::string file = ServiceFileName("Svc", getpid(), 1);
    const int server = ListenAt(dir, file);
    ASSERT_GE(server, 0);
    chmod((dir + "/" + file).c_str(), 0777);
    const pid_t child = fork();
    if (child == 0) {
        // The group goes first, because after setuid the process has lost the right to change it.
        // The child leaves through _exit so that it does not run the test program's own exit
        // handling, and its code tells which step failed.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        const int fd = ConnectTo(dir + "/" + file);
        if (fd < 0) _exit(4);
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 3000);
        char c;
        // The server drops the connection without a word.
        _exit(recv(fd, &c, 1, 0) <= 0 ? 0 : 5);
    }
    pollfd p{server, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 3000), 1);
    EXPECT_LT(AcceptPeer(server), 0);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    close(server);
    fs::remove_all(dir);
}
