// Start-up, settings, menus and greying, New, and the program-wide commands.
#include "editor/file_commands.h"
#include "editor/settings.h"
#include "notation/items.h"
#include "tests/editor/frame_fixture.h"

using namespace vell::editor;
using namespace vell::notation;
using namespace vell::winlib;

namespace {

// Drives the editor through its visible surface: what start-up shows, which settings are read and
// written, how the menus follow the open scores, and how New, Exit and the accelerators respond.
// Tests write VELL.INI where they need one, call Start, send commands, and read back windows, menu
// states, recorded boxes and files. The two tables here hold command ids expected greyed and
// enabled with no score open, at start-up and again after the last close. Exit tests use
// SendMessage and QuitPosted instead of Command, so that no other pumping comes before the look
// for WM_QUIT.
const UINT kGreyedWithoutScore[] = {103, 105, 106, 107, 701, 702, 704, 706};
const UINT kEnabledWithoutScore[] = {101, 102, 108, 703, 705, 901};

std::string IniPath(const std::string& root) {
    return root + "/home/VELL.INI";
}

// The default of -1 tells a missing key from a stored 0. The profile call returns an unsigned
// value, and the cast turns it back into -1.
int IniInt(const std::string& root, const char* key) {
    return static_cast<int>(GetPrivateProfileInt(SETTINGS_EDITOR, key, -1, IniPath(root).c_str()));
}

}  // namespace

TEST_F(FrameTest, StartUpWithoutSettingsWritesTheEditorKeysAndShowsTheEmptyFrame) {
    ASSERT_FALSE(Exists(IniPath(root)));
    Start();
    EXPECT_EQ(IniInt(root, "ShowToolBar"), 1);
    EXPECT_EQ(IniInt(root, "SaveSettings"), 1);
    EXPECT_EQ(IniInt(root, "MakeBackups"), 1);
    // The common keys are the sequencer's to write.
    EXPECT_EQ(GetPrivateProfileString(SETTINGS_COMMON, "SeqDir", "none", IniPath(root).c_str()),
              "none");
    // SetUp made the test directory current, and an unset SeqDir falls back to it. The path is
    // asked for again because it may be spelt differently from root when /tmp is a link.
    EXPECT_EQ(app->settings.seqDir, std::filesystem::current_path().string());
    EXPECT_EQ(app->settings.sequencerExe, "vellseq");

    char className[64] = {};
    GetClassName(frame->handle, className, sizeof className);
    EXPECT_STREQ(className, "EditMDIFrame");
    char title[128] = {};
    GetWindowText(frame->handle, title, sizeof title);
    EXPECT_STREQ(title, "Vellumtide Editor for Windows 1.0 (alpha)");
    EXPECT_EQ(vell::testing::MenuBarText(frame->handle), "&File|T&ools|&Help");
    // The whole value is compared, 170 in sum, so one bit more or less fails.
    EXPECT_EQ(frame->disabledConditions, 2u + 8u + 32u + 128u);
    for (UINT command : kGreyedWithoutScore) EXPECT_TRUE(Greyed(command)) << command;
    for (UINT command : kEnabledWithoutScore) EXPECT_FALSE(Greyed(command)) << command;
    EXPECT_NE(frame->palette, nullptr);
    EXPECT_NE(frame->toolbar, nullptr);
    // The posted "Vellumtide Init DDE" has built the link.
    EXPECT_NE(frame->server, nullptr);
    EXPECT_NE(frame->notate, nullptr);
    EXPECT_NE(frame->client, nullptr);
}

TEST_F(FrameTest, StartUpWithSettingsReadsThemAndShutDownWritesOnlyWhenAsked) {
    const std::string ini = IniPath(root);
    WriteFile(ini,
              "[Common Defaults]\nSeqDir=/somewhere/seq\nSequencerExe=myseq\n"
              "[Editor Defaults]\nShowToolBar=0\nSaveSettings=1\nMakeBackups=0\n");
    Start();
    EXPECT_EQ(app->settings.seqDir, "/somewhere/seq");
    EXPECT_EQ(app->settings.sequencerExe, "myseq");
    EXPECT_EQ(app->settings.showToolBar, 0);
    EXPECT_EQ(app->settings.makeBackups, 0);
    // The toolbar shows whatever the key says.
    EXPECT_TRUE(IsWindowVisible(frame->toolbar->handle));

    // 7 is neither the default nor the value in the file, so finding it there shows that ShutDown
    // wrote it.
    app->settings.showToolBar = 7;
    app->ShutDown();
    EXPECT_EQ(IniInt(root, "ShowToolBar"), 7);
    EXPECT_EQ(IniInt(root, "MakeBackups"), 0);
    // SequencerExe lies in the common section, which must survive the rewriting of the editor's
    // keys.
    EXPECT_NE(ReadFile(ini).find("SequencerExe=myseq"), std::string::npos);

    // Replaced after the first ShutDown, which would otherwise overwrite it, and before the second
    // Start, which reads it.
    WriteFile(ini, "[Editor Defaults]\nShowToolBar=0\nSaveSettings=0\nMakeBackups=1\n");
    const std::string before = ReadFile(ini);
    app.reset();
    vell::testing::RunUntilIdle();
    Start();
    app->settings.showToolBar = 5;
    // TearDown calls ShutDown again on this application, so ShutDown has to bear a second call.
    app->ShutDown();
    EXPECT_EQ(ReadFile(ini), before);
}

TEST_F(FrameTest, AnAutoLoadNameIsOpenedOnceTheFrameRuns) {
    const std::string name = root + "/start.vlm";
    Start();
    StaffView* view = NewScore(1);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(SaveViewToName(*view, name));
    // The first application is gone and its messages are drained before the second starts, so the
    // view found below can come just from the command line.
    app->ShutDown();
    app.reset();
    vell::testing::RunUntilIdle();

    Start(name.c_str());
    ASSERT_EQ(Views().size(), 1u);
    EXPECT_EQ(Views()[0]->fileName, name);
    EXPECT_EQ(Views()[0]->titleText, name);
}

TEST_F(FrameTest, NewScoreGivesEachStaveItsClefA44TimeAndAName) {
    struct Case {
        int staves;
        std::vector<int> clefs;  // 0 treble, 2 alto, 3 bass
    };
    // Staves are filled from the top with treble, alto and bass: 5 staves give 2, 2 and 1, while 2
    // staves skip the alto.
    const Case cases[] = {
        {1, {0}}, {2, {0, 3}}, {3, {0, 2, 3}}, {5, {0, 0, 2, 2, 3}}, {6, {0, 0, 2, 2, 3, 3}},
    };
    Start();
    for (const Case& c : cases) {
        StaffView* view = NewScore(c.staves);
        ASSERT_NE(view, nullptr) << c.staves;
        EXPECT_EQ(view->titleText, "Composition");
        EXPECT_FALSE(view->HasFileName());
        ASSERT_EQ(view->score->staveCount, c.staves);
        for (int i = 0; i < c.staves; ++i) {
            ListNode* first = view->score->staves[static_cast<std::size_t>(i)];
            auto* clef = dynamic_cast<Clef*>(ItemAt(first));
            ASSERT_NE(clef, nullptr);
            EXPECT_EQ(clef->clef, c.clefs[static_cast<std::size_t>(i)])
                << c.staves << " staves, stave " << i;
            auto* time = dynamic_cast<TimeSignature*>(ItemAt(first->next));
            ASSERT_NE(time, nullptr);
            EXPECT_EQ(time->numerator, 4);
            EXPECT_EQ(time->denominator, 4);
            EXPECT_EQ(view->score->staveNames[static_cast<std::size_t>(i)],
                      "Staff " + std::to_string(i + 1));
        }
    }
    // No score is closed in the loop, so each of the 5 cases adds one.
    EXPECT_EQ(frame->openScores, 5);
}

TEST_F(FrameTest, NewFileRefusesCountsOutsideOneToTwentyFourAndStaysOpen) {
    Start();
    onDialog = [](HWND dialog, int id) {
        if (id != 4000) return;
        char start[8] = {};
        GetDlgItemText(dialog, 4001, start, sizeof start);
        EXPECT_STREQ(start, "1");
        // Each refused entry shows one box and leaves the dialog open for the next: "25" exceeds
        // the maximum, while "abc" and "-3" get the same message as "0".
        for (const char* refused : {"0", "25", "abc", "-3"}) {
            SetDlgItemText(dialog, 4001, refused);
            vell::testing::ClickDlgItem(dialog, 10001);
        }
        // 24 is the largest count accepted, and it closes the dialog so that Command can return.
        SetDlgItemText(dialog, 4001, "24");
        vell::testing::ClickDlgItem(dialog, 10001);
    };
    Command(CMD_NEW);
    const auto& boxes = Boxes();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].text, "There must be at least 1 staff");
    EXPECT_EQ(boxes[1].text, "There is a maximum of 24 staffs per file");
    EXPECT_EQ(boxes[2].text, "There must be at least 1 staff");
    EXPECT_EQ(boxes[3].text, "There must be at least 1 staff");
    for (const auto& box : boxes) {
        EXPECT_EQ(box.caption, "Error!");
        EXPECT_TRUE(box.flags & MB_ICONEXCLAMATION);
    }
    ASSERT_NE(ActiveView(), nullptr);
    EXPECT_EQ(ActiveView()->score->staveCount, 24);
}

TEST_F(FrameTest, TheMenuFollowsTheOpenScoresAndTheLastCloseGreysTheFileCommands) {
    Start();
    StaffView* first = NewScore(1);
    StaffView* second = NewScore(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(frame->openScores, 2);
    EXPECT_EQ(vell::testing::MenuBarText(frame->handle),
              "&File|&Edit|&Stave|&Bar|&Group|&Text|&Mark|T&ools|&Window|&Help");
    EXPECT_EQ(frame->disabledConditions & (COND_NO_SCORE | COND_SCORE_OPEN), COND_SCORE_OPEN);
    for (UINT command : kGreyedWithoutScore) EXPECT_FALSE(Greyed(command)) << command;

    // One close still leaves a score open, so the short menu and the greying are due after the
    // second.
    Command(CMD_CLOSE);
    EXPECT_EQ(frame->openScores, 1);
    EXPECT_EQ(Views().size(), 1u);
    Command(CMD_CLOSE);
    EXPECT_EQ(frame->openScores, 0);
    EXPECT_TRUE(Views().empty());
    EXPECT_EQ(vell::testing::MenuBarText(frame->handle), "&File|T&ools|&Help");
    EXPECT_EQ(frame->disabledConditions & (COND_NO_SCORE | COND_SCORE_OPEN), COND_NO_SCORE);
    for (UINT command : kGreyedWithoutScore) EXPECT_TRUE(Greyed(command)) << command;
    for (UINT command : kEnabledWithoutScore) EXPECT_FALSE(Greyed(command)) << command;
}

TEST_F(FrameTest, PrintAboutAndPreferencesDoWhatTheySay) {
    Start();
    NewScore(1);
    // The empty optional gives no print settings back, as when the user cancels, and no box is due
    // for that.
    vell::testing::SetPrintDialogHook([](const vell::testing::PrintDialogCall&) {
        return std::optional<vell::testing::PrintDialogAnswer>();
    });
    Command(CMD_PRINT);
    EXPECT_EQ(vell::testing::PrintDialogCalls().size(), 1u);
    EXPECT_TRUE(Boxes().empty());
    vell::testing::SetPrintDialogHook({});

    onDialog = [](HWND dialog, int id) {
        if (id == 4060) vell::testing::ClickDlgItem(dialog, 10001);
    };
    Command(CMD_ABOUT);
    // Entry 0 is dialog 4000 from NewScore and entry 1 is About; the print dialog goes through its
    // own hook and adds none here.
    ASSERT_EQ(dialogsShown.size(), 2u);
    EXPECT_EQ(dialogsShown[1], 4060);

    // Preferences opens neither a dialog nor a box, so the count stays at 2.
    Command(CMD_PREFERENCES);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(dialogsShown.size(), 2u);
}

TEST_F(FrameTest, ExitAsksAboutModifiedScoresAndCancelStopsIt) {
    Start();
    StaffView* view = NewScore(1);
    ASSERT_NE(view, nullptr);
    view->SetModified();

    vell::testing::ScriptMessageBoxes({IDCANCEL});
    SendMessage(frame->handle, WM_COMMAND, CMD_EXIT, 0);
    EXPECT_FALSE(QuitPosted());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Save work before closing?");
    EXPECT_EQ(Views().size(), 1u);

    // The frame's close box goes the same way.
    vell::testing::ScriptMessageBoxes({IDCANCEL});
    SendMessage(frame->handle, WM_CLOSE, 0, 0);
    EXPECT_FALSE(QuitPosted());
    // ScriptMessageBoxes started the record afresh, so this counts the second question alone.
    EXPECT_EQ(Boxes().size(), 1u);

    // No gives up the changes and lets the exit go on.
    vell::testing::ScriptMessageBoxes({IDNO});
    SendMessage(frame->handle, WM_COMMAND, CMD_EXIT, 0);
    EXPECT_TRUE(QuitPosted());
}

TEST_F(FrameTest, ExitGoesOnAfterYesOnlyWhenTheSaveSucceeded) {
    Start();
    StaffView* view = NewScore(1);
    ASSERT_NE(view, nullptr);
    view->SetModified();

    // A name longer than the file system takes: the write fails, is shown, and nothing quits.
    fileAnswers.push_back(root + "/" + std::string(300, 'x') + ".vlm");
    // IDYES answers the question about saving, IDOK dismisses the error box that follows.
    vell::testing::ScriptMessageBoxes({IDYES, IDOK});
    SendMessage(frame->handle, WM_COMMAND, CMD_EXIT, 0);
    EXPECT_FALSE(QuitPosted());
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].text, "Sorry, I can't open the file for writing.");
    EXPECT_TRUE(view->modified);

    // Save as cancelled: the same.
    fileAnswers.push_back(std::nullopt);
    vell::testing::ScriptMessageBoxes({IDYES});
    SendMessage(frame->handle, WM_CLOSE, 0, 0);
    EXPECT_FALSE(QuitPosted());
    EXPECT_TRUE(view->modified);

    fileAnswers.push_back(root + "/piece.vlm");
    vell::testing::ScriptMessageBoxes({IDYES});
    SendMessage(frame->handle, WM_COMMAND, CMD_EXIT, 0);
    EXPECT_TRUE(QuitPosted());
    EXPECT_TRUE(std::filesystem::exists(root + "/piece.vlm"));
}

TEST_F(FrameTest, ExitWithUnmodifiedScoresQuitsWithoutAsking) {
    Start();
    // A new score counts as unmodified until something marks it, even though it was never saved,
    // so no question comes.
    NewScore(2);
    SendMessage(frame->handle, WM_COMMAND, CMD_EXIT, 0);
    EXPECT_TRUE(QuitPosted());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FrameTest, AcceleratorsMatchCharactersOrVirtualKeysAsTheirEntriesSay) {
    Start();
    ASSERT_NE(frame->accelerators, 0u);
    struct Case {
        const char* what;
        UINT message;
        WPARAM key;
        bool ctrl;
        bool matches;
        bool shift = false;
    };
    // A Ctrl+letter character is the letter's place in the alphabet: L is 12, and M is 13, which
    // is also Enter. Character rows leave ctrl false because the code already carries it. Key rows
    // match on the key and the Ctrl flag, and for comma and full stop Shift makes no difference.
    const Case cases[] = {
        {"Ctrl+L typed", WM_CHAR, 12, false, true},
        {"Ctrl+X typed", WM_CHAR, 24, false, true},
        {"Ctrl+C typed", WM_CHAR, 3, false, true},
        {"Ctrl+V typed", WM_CHAR, 22, false, true},
        {"Enter types Ctrl+M's character", WM_CHAR, 13, false, true},
        {"Ctrl+K typed", WM_CHAR, 11, false, true},
        {"Ctrl+B typed", WM_CHAR, 2, false, true},
        {"Ctrl+T typed, as the Time Signature item shows", WM_CHAR, 20, false, true},
        {"Delete key", WM_KEYDOWN, VK_DELETE, false, true},
        {"Left arrow", WM_KEYDOWN, VK_LEFT, false, true},
        {"Right arrow", WM_KEYDOWN, VK_RIGHT, false, true},
        {"Ctrl+<", WM_KEYDOWN, VK_OEM_COMMA, true, true},
        {"Ctrl+>", WM_KEYDOWN, VK_OEM_PERIOD, true, true},
        {"Ctrl+Shift+comma types Ctrl+< on a US keyboard", WM_KEYDOWN, VK_OEM_COMMA, true, true,
         true},
        {"Ctrl+Shift+full stop types Ctrl+>", WM_KEYDOWN, VK_OEM_PERIOD, true, true, true},
        {"comma without Ctrl", WM_KEYDOWN, VK_OEM_COMMA, false, false},
        {"the L key is no character entry", WM_KEYDOWN, 'L', true, false},
        {"a plain letter", WM_CHAR, 'l', false, false},
        {"Delete typed as a character", WM_CHAR, 127, false, false},
    };
    for (const Case& c : cases) {
        MSG msg{};
        msg.hwnd = frame->handle;
        msg.message = c.message;
        msg.wParam = c.key;
        // The queue records the modifiers in a key message's lParam (bit 25: recorded,
        // bit 26: Ctrl, bit 27: Shift), as real input arrives.
        msg.lParam = (1 << 25) | (c.ctrl ? (1 << 26) : 0) | (c.shift ? (1 << 27) : 0);
        // The message is built by hand and passed straight in, without the queue; a nonzero result
        // means that an entry matched. With Ctrl and Shift the flags come to 0x0E000000, with Ctrl
        // alone to 0x06000000.
        const bool matched = TranslateAccelerator(frame->handle, frame->accelerators, &msg) != 0;
        EXPECT_EQ(matched, c.matches) << c.what;
    }
}
