// The link with the editor: "Sequence" and "Play" requests arriving over the DDE layer,
// the checks before their files are deleted, Notate! and starting the editor.
#include "link/request_file.h"
#include "platform/dde.h"
#include "sequencer_fixture.h"

using namespace seq_test;

namespace {

// What the test's own DDE instance saw: it pokes the sequencer as the editor would, and
// stands for the editor's server when the sequencer sends Notate.
struct Peer {
    // The instance is passed to the DDE calls made here, and the conversation stays 0 until the
    // first poke opens it.
    DWORD instance = 0;
    HCONV conversation = 0;
    bool serving = false;
    std::vector<std::pair<std::string, std::string>> pokes;  // item, data

    // The callback gets no pointer to its owner, so it finds the peer through this static. That
    // allows one peer at a time: a second one takes the place over, and destroying either clears
    // it.
    static Peer* current;
    static HDDEDATA Callback(UINT type, UINT, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA data, DWORD,
                             DWORD) {
        Peer* peer = current;
        if (!peer) return 0;
        // TRUE accepts the conversation, so a peer that only sends requests turns away anyone who
        // tries to connect to it.
        if (type == XTYP_CONNECT) return peer->serving ? TRUE : FALSE;
        if (type != XTYP_POKE) return 0;
        char item[64] = {};
        DdeQueryString(peer->instance, hsz2, item, sizeof item, CP_WINANSI);
        (void)hsz1;
        // The first call, without a buffer, gives the size and the second copies the data. The
        // bytes are kept whole, so a test can see whether a terminator was sent.
        std::string bytes(DdeGetData(data, nullptr, 0, 0), '\0');
        DdeGetData(data, reinterpret_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()),
                   0);
        peer->pokes.emplace_back(item, bytes);
        return DDE_FACK;
    }

    explicit Peer(bool asEditor) : serving(asEditor) {
        // Set before DdeInitialize, so that a callback arriving during initialisation or
        // registration already finds its peer.
        current = this;
        DdeInitialize(&instance, Callback, asEditor ? APPCLASS_STANDARD : APPCMD_CLIENTONLY, 0);
        if (asEditor)
            DdeNameService(instance,
                           DdeCreateStringHandle(instance, "Vellumtide Editor", CP_WINANSI), 0,
                           DNS_REGISTER);
    }
    ~Peer() {
        // The conversation is closed before its instance goes, and `current` is cleared last
        // because callbacks may still come during both calls.
        if (conversation) DdeDisconnect(conversation);
        DdeUninitialize(instance);
        current = nullptr;
    }
    // Pokes the sequencer's service with `bytes` as a request of `item`; the acknowledgement.
    DWORD Poke(const char* item, const std::string& bytes) {
        // Connects on the first poke and keeps the conversation for later ones, so the sequencer's
        // service must exist by then.
        if (!conversation)
            conversation = DdeConnect(
                instance, DdeCreateStringHandle(instance, "Vellumtide Sequencer", CP_WINANSI),
                DdeCreateStringHandle(instance, "Linkwork", CP_WINANSI), nullptr);
        // 0xFFFF means that no conversation could be opened. It differs from DDE_FACK and from 0,
        // the result of a poke that was not accepted, so a test cannot take one for the other.
        if (!conversation) return 0xFFFF;
        DWORD result = 0;
        DdeClientTransaction(reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size()), conversation,
                             DdeCreateStringHandle(instance, item, CP_WINANSI), CF_TEXT, XTYP_POKE,
                             1000, &result);
        return result;
    }
    // Sends a path as a well-formed request: the length includes the terminating zero. Tests of
    // malformed data call Poke directly.
    DWORD Request(const char* item, const std::string& path) {
        return Poke(item, path + std::string(1, '\0'));
    }
};
Peer* Peer::current = nullptr;

// Two tracks at division 96, one note each, and only the first is named. Tests recognise a
// received piece by these two lines.
std::string Song() {
    return Header(1, 2, 96) + Chunk(NameEvent("Temporary File") + NoteBytes(0, 60, 48)) +
           Chunk(NoteBytes(0, 64, 48));
}

class LinkTest : public SequencerTest {
protected:
    // A request file as the editor leaves one in SeqDir.
    std::string RequestFile() {
        // The call picks the file's path in SeqDir, and the song is then written over it. Each
        // call gives a file of its own.
        const std::string path = CreateRequestFile(root);
        WriteFile(path, Song());
        return path;
    }
    void Receive(const char* item, const std::string& path) {
        // The request is acknowledged first and carried out from the message loop, so its effects
        // can be checked only after that has run. A failed assertion here leaves this helper but
        // not the test that called it.
        ASSERT_EQ(peer->Request(item, path), DDE_FACK);
        vell::testing::RunUntilIdle();
    }
    std::unique_ptr<Peer> peer;
    void SetUp() override {
        SequencerTest::SetUp();
        Start();
        peer = std::make_unique<Peer>(false);
    }
    void TearDown() override {
        // The peer goes first, so its conversation is closed while the sequencer still stands.
        peer.reset();
        SequencerTest::TearDown();
    }
};

}  // namespace

TEST_F(LinkTest, ASequenceRequestIntoAnUntouchedSequencerOpensAndDeletesItsFile) {
    const std::string path = RequestFile();
    Receive("Sequence", path);
    EXPECT_TRUE(Boxes().empty()) << "nothing was ever named, so nothing is asked";
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"Track 0:   Temporary File", "Track 1:   Un-named"}));
    EXPECT_FALSE(Exists(path));
    // The piece counts as untitled and keeps no file name, because the file it came from is gone;
    // a later save has to ask for a name.
    EXPECT_TRUE(ThePiece().untitled);
    EXPECT_FALSE(ThePiece().modified);
    EXPECT_TRUE(ThePiece().fileName.empty());
    EXPECT_EQ(WindowText(frame->handle), std::string(SEQUENCER_TITLE) + " - [Unnamed]");
    // Loading is all that "Sequence" does; "Play" in the next test takes the same path and then
    // starts playing.
    EXPECT_FALSE(frame->Playing());
}

TEST_F(LinkTest, APlayRequestAsksAboutWorkThenOpensAndPlays) {
    // A new piece is work enough for the question, but it is not modified. One answer therefore
    // suffices: after "yes" there is no question about saving.
    Command(CMD_NEW);
    Answers({IDYES});
    const std::string path = RequestFile();
    Receive("Play", path);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text,
              "A play request has been received from the\nVellumtide Editor, but there is already "
              "work in\nthe sequencer. Should I discard it?");
    EXPECT_EQ(Boxes()[0].caption, "Incoming Sequence Request");
    EXPECT_EQ(Boxes()[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(Lines().size(), 2u);
    EXPECT_TRUE(frame->Playing());
    EXPECT_FALSE(Exists(path));
    // Playing is stopped here so that it does not run on into the teardown.
    Command(CMD_STOP);
}

TEST_F(LinkTest, ARefusedOrCancelledRequestDeletesItsFileAndChangesNothingElse) {
    Command(CMD_NEW);
    // Adding a track marks the piece modified, so a "yes" to discarding is followed by the
    // question about saving, which the second case cancels.
    Command(CMD_NEW_TRACK);
    // Keeping the pointer lets the test tell the untouched track from an equal one that was built
    // anew.
    const ListNode* kept = ThePiece().tracks[1];
    struct Case {
        std::vector<int> answers;
        const char* what;
    };
    for (const Case& c :
         {Case{{IDNO}, "refused"}, Case{{IDYES, IDCANCEL}, "save question cancelled"}}) {
        // Clears the boxes of the round before, so that the count and index 0 below refer to this
        // round.
        vell::testing::ResetMessageBoxes();
        Answers(c.answers);
        const std::string path = RequestFile();
        Receive("Sequence", path);
        // As many boxes as answers means that each question was asked and none came after a
        // refusal.
        EXPECT_EQ(Boxes().size(), c.answers.size()) << c.what;
        EXPECT_EQ(Boxes()[0].text.rfind("A sequencing request has been received", 0), 0u);
        EXPECT_FALSE(Exists(path)) << c.what;
        EXPECT_EQ(ThePiece().TrackCount(), 2) << c.what;
        EXPECT_EQ(ThePiece().tracks[1], kept);
        EXPECT_TRUE(ThePiece().modified);
    }
}

TEST_F(LinkTest, OnlyARequestsOwnTemporaryFileIsEverDeleted) {
    WriteFile(root + "/notes.txt", "my thesis");
    WriteFile(root + "/target.txt", "keep me");
    // The link sits in the right directory under a request's kind of name, but it leads to another
    // file. Neither the link nor its target may go.
    std::filesystem::create_symlink(root + "/target.txt", root + "/tmp1.mid");
    WriteFile(root + "/tmp99999.mid", Song());
    // The last path is relative, and so refers to no file under SeqDir by itself.
    for (const std::string& path : {root + "/notes.txt", root + "/tmp1.mid", root + "/tmp99999.mid",
                                    std::string("tmp1.mid")}) {
        Answers({});
        Receive("Sequence", path);
    }
    EXPECT_EQ(ReadFile(root + "/notes.txt"), "my thesis");
    EXPECT_TRUE(Exists(root + "/tmp1.mid"));
    EXPECT_EQ(ReadFile(root + "/target.txt"), "keep me");
    EXPECT_TRUE(Exists(root + "/tmp99999.mid"));

    struct Case {
        std::string path;
        std::string shared;
        bool deletable;
    };
    std::filesystem::create_directories(root + "/other");
    WriteFile(root + "/tmp12.mid", "x");
    WriteFile(root + "/other/tmp34.mid", "x");
    // With `root` as the shared directory a file in /other is refused, while /other/../tmp12.mid
    // leads back into `root` and is accepted, so the directory is judged by where the path leads
    // and not by its spelling. The name in capitals is refused.
    const Case cases[] = {
        {root + "/tmp12.mid", "", true},          {root + "/tmp12.mid", root, true},
        {root + "/other/tmp34.mid", root, false}, {root + "/other/../tmp12.mid", root, true},
        {root + "/tmp1.mid", "", false},          {root + "/notes.txt", "", false},
        {root + "/TMP12.MID", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MayDeleteRequestFile(c.path, c.shared), c.deletable) << c.path;
}

TEST_F(LinkTest, TwoRequestsWhileTheFirstQuestionShowsAreHandledOneAfterTheOther) {
    Command(CMD_NEW);
    Command(CMD_NEW_TRACK);
    const std::string first = RequestFile();
    const std::string second = RequestFile();
    std::vector<std::string> seen;
    int questions = 0;
    // Trace: the first request asks about discarding (1) and then about saving the modified piece
    // (2), and loads its song. The second asks about discarding (3); the loaded song is
    // unmodified, so there is no second question about saving.
    vell::testing::SetMessageBoxHook([&](HWND, const std::string& text, const std::string&, UINT) {
        ++questions;
        // The save question is counted but returns before anything is recorded, so `seen` holds
        // the two discard questions only.
        if (text.rfind("Save", 0) == 0) return IDNO;
        seen.push_back(std::to_string(ThePiece().TrackCount()) +
                       (ThePiece().untitled ? " untitled" : ""));
        if (questions == 1) {
            // The second arrives while the first question is up, as the service queues it
            // (a poke from this same process would be answered inside the first one's wait),
            // and the box's own loop dispatches it.
            RequestService service(nullptr, "Sequence", frame, false);
            EXPECT_EQ(service.HandleRequest(second.c_str(), static_cast<DWORD>(second.size() + 1)),
                      DDE_FACK);
            // Gives the waiting request its chance to run while the first box is still open. It
            // has to stay queued, or the first would go on with a piece already replaced under it.
            vell::testing::RunUntilIdle();
            EXPECT_EQ(questions, 1) << "not handled inside the first";
        }
        return IDYES;
    });
    Receive("Sequence", first);
    vell::testing::RunUntilIdle();
    // The hook refers to this test's local variables, so it is removed before they go.
    vell::testing::SetMessageBoxHook(nullptr);
    // Both entries read alike because the song has two tracks just as the first piece did. It is
    // the number of questions that shows the second request met the song.
    EXPECT_EQ(seen, (std::vector<std::string>{"2 untitled", "2 untitled"}));
    EXPECT_EQ(questions, 3) << "discard, save, then the second's discard";
    EXPECT_FALSE(Exists(first));
    EXPECT_FALSE(Exists(second));
    EXPECT_EQ(Lines().size(), 2u);
}

// The three pokes are no bytes at all, text without a terminator and a terminator without a path.
// A result of 0 is a refusal by the service; a missing connection would give 0xFFFF.
TEST_F(LinkTest, MalformedPokesAreAnsweredNotProcessed) {
    for (const std::string& bytes :
         {std::string(), std::string("no terminator"), std::string(1, '\0')})
        EXPECT_EQ(peer->Poke("Sequence", bytes), 0u) << bytes.size();
    vell::testing::RunUntilIdle();
    EXPECT_FALSE(ThePiece().Loaded());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(LinkTest, NotateWritesThePieceToATemporaryFileAndSendsItsPath) {
    // The fixture's peer must go before the editor's is made. Destroyed later, it would clear
    // `current`, and the editor's callback would then ignore what it is sent.
    peer.reset();
    Peer editor(true);
    const std::string song = root + "/song.mid";
    WriteFile(song, Song());
    OpenPiece(song);
    Command(CMD_NOTATE);
    // The editor's side lives in this same process, so messages have to be pumped for the poke to
    // reach its callback; the wait ends after 5000 ms at the latest.
    ASSERT_TRUE(vell::testing::PumpUntil([&] { return !editor.pokes.empty(); }, 5000));
    ASSERT_EQ(editor.pokes.size(), 1u);
    EXPECT_EQ(editor.pokes[0].first, "Notate");
    const std::string data = editor.pokes[0].second;
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(data.back(), '\0') << "the length counts the terminator";
    const std::string path = data.substr(0, data.size() - 1);
    // The file sent has to pass the same check that the sequencer applies to files it receives.
    EXPECT_TRUE(MayDeleteRequestFile(path, "")) << path;
    EXPECT_EQ(path.rfind(root + "/tmp", 0), 0u) << "in SeqDir";
    const auto back = ReadBack(path);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], Events(ThePiece().tracks[0]));
    // A second Notate! writes another file.
    Command(CMD_NOTATE);
    ASSERT_TRUE(vell::testing::PumpUntil([&] { return editor.pokes.size() == 2; }, 5000));
    // The first file is still there and may be in use by its receiver, so the second request must
    // not write over it.
    EXPECT_NE(editor.pokes[1].second, editor.pokes[0].second);
}

TEST_F(LinkTest, NotateIntoADirectoryThatRefusesSaysSoAndSendsNothing) {
    // The comma expression writes the song first and then yields its path for OpenPiece.
    OpenPiece((WriteFile(root + "/song.mid", Song()), root + "/song.mid"));
    // The directory does not exist, so the temporary file cannot be created in it. The single box
    // shows that the command gives up after this message.
    app->settings.seqDir = root + "/missing";
    Command(CMD_NOTATE);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Unable to open temporary file");
    EXPECT_EQ(Boxes()[0].caption, "Data Transfer Error");
}

TEST_F(LinkTest, NotationEditorThatCannotStartSaysSo) {
    vell::testing::SetShellProgramDirectory(root + "/empty");
    // Copied into a string, since the pointer from getenv need not stay valid once setenv has
    // changed the variable.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (root + "/empty").c_str(), 1);
    Command(CMD_NOTATION_EDITOR);
    // PATH is put back before the first assertion, because a failed ASSERT leaves the test at once
    // and later tests would run with the changed value.
    setenv("PATH", path.c_str(), 1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "No can do for some reason...");
    EXPECT_EQ(Boxes()[0].caption, "Error starting Editor");
    vell::testing::SetShellProgramDirectory("");
}
