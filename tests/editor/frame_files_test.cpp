// Opening, importing, saving, backups, exporting, closing and dropping files.
#include <sys/stat.h>

#include "editor/file_commands.h"
#include "editor/settings.h"
#include "notation/file.h"
#include "notation/midi_export.h"
#include "notation/midi_import.h"
#include "platform/shell.h"
#include "tests/editor/frame_fixture.h"

using namespace vell::editor;
using namespace vell::link;
using namespace vell::notation;
using namespace vell::winlib;

namespace {

// The tests copy this file under other names, to show that the name decides how the same bytes are
// opened.
const std::string kScale = std::string(VELL_TEST_DATA) + "/../../examples/c-major-scale.mid";

bool StartsWith(const std::string& text, const std::string& prefix) {
    // Searching backwards from position 0 can match at the start only, so the text is not scanned;
    // a prefix longer than the text gives false.
    return text.rfind(prefix, 0) == 0;
}

// Notation files end their lines CR LF.
std::string WithoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

// Names in `directory`, without the link's logs.
std::vector<std::string> Listing(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name != "DDEClient.txt" && name != "DDEServer.txt") names.push_back(name);
    }
    // A directory iterator promises no order, so the names are sorted to let tests compare the
    // whole list.
    std::sort(names.begin(), names.end());
    return names;
}

// Dialog 4120 asks for the quantization of a MIDI import, and 10001 is its OK button. Other
// dialogs are left unanswered, so this suits tests that expect no other.
void AnswerQuantizeWithOk(HWND dialog, int id) {
    if (id == 4120) vell::testing::ClickDlgItem(dialog, 10001);
}

}  // namespace

TEST(FileNames, MidiTestAndDerivedNamesLookAtTheFinalComponentOnly) {
    struct Case {
        const char* path;
        bool midi;
        const char* backup;
        const char* exported;
    };
    // The extension test is exact: all capitals or all small letters count as MIDI, mixed case
    // does not, and neither does a name with a second dot such as A.B.MID. Derived names replace
    // what follows the last dot of the final component, so A.B.VLM gives A.B.bak, and a name
    // without a dot gets the extension added. In .hidden the leading dot starts the extension,
    // which leaves .bak alone.
    const Case cases[] = {
        {"SONG.MID", true, "SONG.bak", "SONG.mid"},
        {"song.mid", true, "song.bak", "song.mid"},
        {"song.Mid", false, "song.bak", "song.mid"},
        {"song", false, "song.bak", "song.mid"},
        {"A.B.MID", false, "A.B.bak", "A.B.mid"},
        {"A.B.VLM", false, "A.B.bak", "A.B.mid"},
        {"/music/x.mid/score", false, "/music/x.mid/score.bak", "/music/x.mid/score.mid"},
        {"my.dir/song", false, "my.dir/song.bak", "my.dir/song.mid"},
        {"/a.b/c/SONG.MID", true, "/a.b/c/SONG.bak", "/a.b/c/SONG.mid"},
        {"dir/.hidden", false, "dir/.bak", "dir/.mid"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsMidiFileName(c.path), c.midi) << c.path;
        EXPECT_EQ(BackupName(c.path), c.backup) << c.path;
        EXPECT_EQ(ReplaceExtension(c.path, ".mid"), c.exported) << c.path;
    }
}

TEST_F(FrameTest, OpenReadsANotationFileAndTitlesTheViewWithItsName) {
    Start();
    StaffView* made = NewScore(2);
    const std::string name = root + "/two.vlm";
    ASSERT_TRUE(SaveViewToName(*made, name));

    // The answer is queued before the command, because the file dialog takes it while the command
    // runs.
    fileAnswers.push_back(name);
    Command(CMD_OPEN);
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_EQ(fileDialogs[0].title, "Open a file");
    EXPECT_EQ(fileDialogs[0].initialName, "*.vlm");
    ASSERT_EQ(fileDialogs[0].filters.size(), 4u);
    EXPECT_EQ(fileDialogs[0].filters[0].first, "Vellumtide Files (*.vlm)");
    EXPECT_EQ(fileDialogs[0].filters[3].second, "*.*");
    StaffView* opened = ActiveView();
    // The file gets a view of its own, even though the score it was saved from is still open.
    ASSERT_NE(opened, made);
    EXPECT_EQ(opened->titleText, name);
    EXPECT_EQ(opened->fileName, name);
    EXPECT_EQ(opened->score->staveCount, 2);
    EXPECT_FALSE(opened->modified);
}

TEST_F(FrameTest, AFileThatFailsToLoadOpensNothing) {
    Start();
    WriteFile(root + "/bad.vlm", "this is not a score\n");
    // Bad contents and a missing file must look the same to the user: one box with the same text.
    for (const std::string& name : {root + "/bad.vlm", root + "/missing.vlm"}) {
        // Scripting the boxes anew also clears the record of those shown, so each round can expect
        // exactly one.
        vell::testing::ScriptMessageBoxes({});
        frame->OpenByName(name);
        ASSERT_EQ(Boxes().size(), 1u) << name;
        EXPECT_EQ(Boxes()[0].text, "File failed to load");
        EXPECT_EQ(Boxes()[0].caption, "bugger");
        EXPECT_TRUE(Boxes()[0].flags & MB_ICONEXCLAMATION);
    }
    EXPECT_TRUE(Views().empty());
    // The frame's count of open scores must not keep a load that failed.
    EXPECT_EQ(frame->openScores, 0);
}

TEST_F(FrameTest, MidiNamesAreImportedAndOtherNamesReadAsNotation) {
    Start();
    std::filesystem::copy_file(kScale, root + "/SONG.MID");
    std::filesystem::copy_file(kScale, root + "/A.B.MID");
    std::filesystem::copy_file(kScale, root + "/song.Mid");
    onDialog = AnswerQuantizeWithOk;

    frame->OpenByName(root + "/SONG.MID");
    ASSERT_EQ(Views().size(), 1u);
    EXPECT_EQ(dialogsShown, std::vector<int>{4120});
    // An imported score has a title but no file name, so a later Save has to ask for one instead
    // of writing over the MIDI file.
    EXPECT_FALSE(Views()[0]->HasFileName());
    std::string title;
    // The same import is made without the frame, to give the title and stave count to compare
    // with. No view takes this score, so the test destroys it itself.
    Score* direct = ImportMidiFile(kScale.c_str(), false, &title);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(Views()[0]->titleText, title);
    EXPECT_EQ(Views()[0]->score->staveCount, direct->staveCount);
    DestroyScore(direct, true);

    // Read as notation: MIDI bytes are no notation file.
    for (const char* name : {"/A.B.MID", "/song.Mid"}) {
        vell::testing::ScriptMessageBoxes({});
        frame->OpenByName(root + name);
        ASSERT_EQ(Boxes().size(), 1u) << name;
        EXPECT_EQ(Boxes()[0].text, "File failed to load");
    }
    // Still the one dialog from SONG.MID: the other two names never reached the import, which
    // would have asked for the quantization.
    EXPECT_EQ(dialogsShown.size(), 1u);
    EXPECT_EQ(Views().size(), 1u);
}

TEST_F(FrameTest, ImportMidiAsksTheQuantizationAndCancelImportsNothing) {
    Start();
    std::string caption;
    // Starting at -1, which is also what CB_GETCURSEL returns for no selection, keeps a dialog
    // that never came up from passing as one with its defaults set.
    int selected[2] = {-1, -1};
    onDialog = [&](HWND dialog, int id) {
        if (id != 4120) return;
        char text[128] = {};
        GetWindowText(dialog, text, sizeof text);
        caption = text;
        selected[0] = static_cast<int>(SendDlgItemMessage(dialog, 4123, CB_GETCURSEL, 0, 0));
        selected[1] = static_cast<int>(SendDlgItemMessage(dialog, 4124, CB_GETCURSEL, 0, 0));
        // The controls are read before this press, since Cancel closes the dialog and they go with
        // it.
        vell::testing::ClickDlgItem(dialog, 10002);
    };
    fileAnswers.push_back(kScale);
    Command(CMD_IMPORT_MIDI);
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_EQ(fileDialogs[0].initialName, "*.mid");
    EXPECT_EQ(fileDialogs[0].filters.size(), 3u);
    // The caption shows the final component of the path, although the dialog was answered with the
    // whole path.
    EXPECT_EQ(caption, "Quantization for MIDI file `c-major-scale.mid'");
    EXPECT_EQ(selected[0], 4);
    EXPECT_EQ(selected[1], 4);
    EXPECT_TRUE(Views().empty());
    // Cancel is a choice and not a failure, so no box may follow it.
    EXPECT_TRUE(Boxes().empty());

    onDialog = AnswerQuantizeWithOk;
    fileAnswers.push_back(kScale);
    Command(CMD_IMPORT_MIDI);
    EXPECT_EQ(Views().size(), 1u);

    WriteFile(root + "/junk.mid", "not midi");
    fileAnswers.push_back(root + "/junk.mid");
    Command(CMD_IMPORT_MIDI);
    ASSERT_FALSE(Boxes().empty());
    // The last box is the one checked, so a report from the import code ahead of it would not fail
    // the test.
    EXPECT_EQ(Boxes().back().text, "File failed to load");
    EXPECT_EQ(Views().size(), 1u);
}

TEST_F(FrameTest, SaveAsTitlesTheViewAndSavingAgainKeepsItAndMakesOneBackup) {
    Start();
    StaffView* view = NewScore(1);
    view->SetModified();
    // The second dot matters for the backup: it must be A.B.bak, not A.bak.
    const std::string name = root + "/A.B.VLM";
    fileAnswers.push_back(name);
    Command(CMD_SAVE);  // no name yet: Save as
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_EQ(fileDialogs[0].title, "Save File as");
    EXPECT_EQ(fileDialogs[0].initialName, "noname.vlm");
    EXPECT_EQ(view->fileName, name);
    EXPECT_EQ(view->titleText, name);
    char text[4096] = {};
    GetWindowText(view->handle, text, sizeof text);
    EXPECT_EQ(std::string(text), name);
    EXPECT_FALSE(view->modified);
    // The bytes are kept as written, carriage returns included, because the backup is compared
    // with them below. The copy without them is for matching the text.
    const std::string first = ReadFile(name);
    const std::string firstText = WithoutCarriageReturns(first);
    EXPECT_TRUE(StartsWith(firstText, "#!Vellumtide\n#\n#  Musical Notation File\n#\n\n")) << first;
    EXPECT_NE(firstText.find("\n\nEnd\n"), std::string::npos);
    // The first save replaces nothing, so there is nothing to back up.
    EXPECT_FALSE(Exists(root + "/A.B.bak"));

    // The old file becomes the backup; the saved file is complete and readable.
    view->score->staveNames[0] = "Renamed";
    // Assigning the name directly does not mark the view, so the test does it as an edit would.
    view->SetModified();
    Command(CMD_SAVE);
    EXPECT_EQ(fileDialogs.size(), 1u);
    EXPECT_EQ(view->titleText, name);
    EXPECT_EQ(ReadFile(root + "/A.B.bak"), first);
    const std::string second = ReadFile(name);
    EXPECT_NE(second, first);
    EXPECT_NE(second.find("Renamed"), std::string::npos);
    Score* back = ReadScoreFromText(second.data(), second.size());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->staveNames[0], "Renamed");
    // This score was read by the test and belongs to no view, so it is destroyed here.
    DestroyScore(back, true);

    // An existing backup is kept as it is.
    view->score->staveNames[0] = "Third";
    // The backup must still hold the first version and not Renamed, the one just replaced.
    // SetModified is not called this time, and Save is expected to write even so.
    Command(CMD_SAVE);
    EXPECT_EQ(ReadFile(root + "/A.B.bak"), first);
    EXPECT_NE(ReadFile(name).find("Third"), std::string::npos);

    // Save as proposes the current name; the same name keeps the title.
    fileAnswers.push_back(name);
    Command(CMD_SAVE_AS);
    EXPECT_EQ(fileDialogs.back().initialName, name);
    EXPECT_EQ(view->titleText, name);
    // The whole listing is compared, so a temporary file left behind by one of the saves would
    // show up here.
    EXPECT_EQ(Listing(root), (std::vector<std::string>{"A.B.VLM", "A.B.bak", "home", "run"}));
}

TEST_F(FrameTest, SavingWithoutBackupsReplacesTheFileAndKeepsItsMode) {
    Start();
    app->settings.makeBackups = 0;
    StaffView* view = NewScore(1);
    const std::string name = root + "/plain.vlm";
    WriteFile(name, "old");
    // With the usual umask of 022 a new file gets 0644, so finding 0640 afterwards shows that the
    // mode was carried over from the old file.
    chmod(name.c_str(), 0640);
    ASSERT_TRUE(SaveViewToName(*view, name));
    EXPECT_FALSE(Exists(root + "/plain.bak"));
    EXPECT_TRUE(StartsWith(ReadFile(name), "#!Vellumtide"));
    struct stat st {};
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(FrameTest, AFailedSaveKeepsTheFileTheScoreModifiedAndNoTemporaryFile) {
    Start();
    StaffView* view = NewScore(1);
    view->SetModified();
    // A target that is a directory: every write succeeds, the final rename cannot.
    std::filesystem::create_directory(root + "/taken.vlm");
    const std::string missingDir = root + "/no/such/dir/x.vlm";
    // The two names fail at different points: the missing directory takes no file at all, while
    // the other target fails at the last step, after the new contents are written. The user sees
    // the same box for both.
    for (const std::string& name : {missingDir, root + "/taken.vlm"}) {
        vell::testing::ScriptMessageBoxes({});
        EXPECT_FALSE(SaveViewToName(*view, name)) << name;
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].text, "Sorry, I can't open the file for writing.");
        EXPECT_EQ(Boxes()[0].caption, "Error");
        // A failed save must leave the view as it was: still modified, without a name, and under
        // its first title. Otherwise a later close could drop the work without asking.
        EXPECT_TRUE(view->modified);
        EXPECT_FALSE(view->HasFileName());
        EXPECT_EQ(view->titleText, "Composition");
    }
    // The listing would show a temporary file left by the failed rename, or a backup made of the
    // directory.
    EXPECT_EQ(Listing(root), (std::vector<std::string>{"home", "run", "taken.vlm"}));
    EXPECT_TRUE(std::filesystem::is_empty(root + "/taken.vlm"));
}

TEST_F(FrameTest, CloseAsksAboutModifiedWorkAndGoesOnOnlyWhenItIsSafe) {
    enum Save { kNoSave, kSaves, kSaveCancelled, kSaveFails };
    struct Case {
        const char* what;
        bool named;
        int answer;
        Save save;
        bool closed;
        bool fileWritten;
    };
    // The view may close after a save that succeeded or after No. A cancelled Save as, a failed
    // save and Cancel each have to keep it open with its work still marked as modified.
    const Case cases[] = {
        {"yes, named", true, IDYES, kSaves, true, true},
        {"yes, save as chosen", false, IDYES, kSaves, true, true},
        {"yes, save as cancelled", false, IDYES, kSaveCancelled, false, false},
        {"yes, save fails", false, IDYES, kSaveFails, false, false},
        {"no", true, IDNO, kNoSave, true, false},
        {"cancel", true, IDCANCEL, kNoSave, false, false},
    };
    Start();
    int round = 0;
    for (const Case& c : cases) {
        StaffView* view = NewScore(1);
        const std::string name = root + "/close" + std::to_string(round++) + ".vlm";
        if (c.named) {
            ASSERT_TRUE(SaveViewToName(*view, name));
            // The save was needed to give the view its name. With the file removed again, its
            // presence after the close tells whether closing wrote it.
            std::filesystem::remove(name);
        }
        view->SetModified();
        if (!c.named && c.save == kSaves) fileAnswers.push_back(name);
        // An empty answer stands for a file dialog that was cancelled.
        if (c.save == kSaveCancelled) fileAnswers.push_back(std::nullopt);
        // A name longer than the file system takes, so the write itself fails.
        if (c.save == kSaveFails)
            fileAnswers.push_back(root + "/" + std::string(300, 'x') + ".vlm");
        vell::testing::ScriptMessageBoxes({c.answer});
        const std::size_t viewsBefore = Views().size();
        Command(CMD_CLOSE);
        // At least one and not exactly one: when the save fails, its own error box follows the
        // question.
        ASSERT_GE(Boxes().size(), 1u) << c.what;
        EXPECT_EQ(Boxes()[0].text,
                  c.named ? "Save " + name + " before closing?" : "Save work before closing?")
            << c.what;
        EXPECT_EQ(Boxes()[0].caption, "") << c.what;
        EXPECT_EQ(Boxes()[0].flags, MB_YESNOCANCEL | MB_ICONQUESTION) << c.what;
        EXPECT_EQ(Views().size(), c.closed ? viewsBefore - 1 : viewsBefore) << c.what;
        EXPECT_EQ(Exists(name), c.fileWritten) << c.what;
        if (!c.closed) {
            EXPECT_TRUE(view->modified) << c.what;
            // Clearing the mark lets the second close go through without a question, so each round
            // starts with no views and the count below can be zero.
            view->modified = false;
            Command(CMD_CLOSE);
        }
        EXPECT_TRUE(Views().empty()) << c.what;
    }
}

TEST_F(FrameTest, ClosingAViewFromItsSystemMenuAsksAsCloseDoes) {
    Start();
    StaffView* view = NewScore(1);
    view->SetModified();
    vell::testing::ScriptMessageBoxes({IDCANCEL});
    // SC_CLOSE goes to the view's window and not through the frame's Close command, and the same
    // question has to come up.
    SendMessage(view->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
    vell::testing::RunUntilIdle();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Save work before closing?");
    ASSERT_EQ(Views().size(), 1u);

    vell::testing::ScriptMessageBoxes({IDNO});
    SendMessage(view->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
    vell::testing::RunUntilIdle();
    EXPECT_TRUE(Views().empty());
    EXPECT_EQ(frame->openScores, 0);
    // With the last view gone, the bar is back to the menus that make sense without a score.
    EXPECT_EQ(vell::testing::MenuBarText(frame->handle), "&File|T&ools|&Help");
}

TEST_F(FrameTest, ExportMidiProposesTheNameWritesTheFileAndReportsAFailure) {
    Start();
    StaffView* view = NewScore(2);
    fileAnswers.push_back(root + "/out.mid");
    Command(CMD_EXPORT_MIDI);
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_EQ(fileDialogs[0].title, "Save File as");
    EXPECT_EQ(fileDialogs[0].initialName, "noname.mid");
    EXPECT_EQ(fileDialogs[0].filters.size(), 3u);
    EXPECT_TRUE(StartsWith(ReadFile(root + "/out.mid"), "MThd"));
    EXPECT_TRUE(Boxes().empty());

    // The dot inside the name checks that the proposal replaces the last extension alone:
    // piece.v1.vlm becomes piece.v1.mid.
    ASSERT_TRUE(SaveViewToName(*view, root + "/piece.v1.vlm"));
    // A directory that exists but takes no files.
    fileAnswers.push_back(std::string("/proc/vell-out.mid"));
    // The proc file system refuses new files even to root, so the export fails whichever user runs
    // the tests.
    Command(CMD_EXPORT_MIDI);
    EXPECT_EQ(fileDialogs.back().initialName, root + "/piece.v1.mid");
    // The library's own report comes first.
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0].caption, "MIDI Error");
    EXPECT_EQ(Boxes()[1].text, "Sorry, I can't open `/proc/vell-out.mid' for writing.");
    EXPECT_EQ(Boxes()[1].caption, "Error");
}

TEST_F(FrameTest, ExportMusicXmlProposesTheNameWritesEitherFormAndReportsAFailure) {
    Start();
    StaffView* view = NewScore(2);
    fileAnswers.push_back(root + "/out.musicxml");
    Command(CMD_EXPORT_MUSICXML);
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_EQ(fileDialogs[0].title, "Save File as");
    EXPECT_EQ(fileDialogs[0].initialName, "noname.musicxml");
    ASSERT_EQ(fileDialogs[0].filters.size(), 2u);
    EXPECT_EQ(fileDialogs[0].filters[0].second, "*.musicxml;*.xml;*.mxl");
    const std::string text = ReadFile(root + "/out.musicxml");
    EXPECT_NE(text.find("<score-partwise version=\"4.0\">"), std::string::npos);
    EXPECT_NE(text.find("<work-title>Composition</work-title>"), std::string::npos);
    EXPECT_TRUE(Boxes().empty());

    ASSERT_TRUE(SaveViewToName(*view, root + "/piece.v1.vlm"));
    fileAnswers.push_back(root + "/piece.mxl");
    Command(CMD_EXPORT_MUSICXML);
    EXPECT_EQ(fileDialogs.back().initialName, root + "/piece.v1.musicxml");
    // The .mxl form is a ZIP archive, and PK are the first two bytes of one; the extension the
    // user typed chooses the form.
    EXPECT_TRUE(StartsWith(ReadFile(root + "/piece.mxl"), "PK"));

    fileAnswers.push_back(std::string("/proc/vell-out.musicxml"));
    Command(CMD_EXPORT_MUSICXML);
    // One box here, where a failed MIDI export shows two.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Sorry, I can't open `/proc/vell-out.musicxml' for writing.");
    EXPECT_EQ(Boxes()[0].caption, "Error");
}

TEST_F(FrameTest, DroppedFilesAreOpenedEachByName) {
    Start();
    StaffView* made = NewScore(3);
    const std::string name = root + "/dropped.vlm";
    ASSERT_TRUE(SaveViewToName(*made, name));
    std::filesystem::copy_file(kScale, root + "/dropped.mid");
    onDialog = AnswerQuantizeWithOk;
    const HWND accepted =
        vell::testing::DropFiles(frame->handle, {name, root + "/dropped.mid"}, POINT{10, 10});
    EXPECT_EQ(accepted, frame->handle);
    vell::testing::RunUntilIdle();
    // The score made at the start is still open, so the two dropped files bring the count to
    // three. They follow it in the order in which they were dropped.
    ASSERT_EQ(Views().size(), 3u);
    EXPECT_EQ(Views()[1]->fileName, name);
    EXPECT_FALSE(Views()[2]->HasFileName());
}

TEST_F(FrameTest, TheExampleScoresOpen) {
    struct Case {
        const char* name;
        int staves;
    };
    // The last two rows reach four staves by different ways: one is read as notation, the other
    // goes through the MIDI import and its quantization dialog.
    const Case cases[] = {
        {"quavers-and-tuplets.vlm", 1},
        {"chorale.vlm", 4},
        {"chorale-from-midi.vlm", 4},
        {"chorale.mid", 4},
    };
    Start();
    onDialog = AnswerQuantizeWithOk;
    for (const Case& c : cases) {
        const std::size_t before = Views().size();
        frame->OpenByName(std::string(VELL_TEST_DATA) + "/../../examples/" + c.name);
        ASSERT_EQ(Views().size(), before + 1) << c.name;
        EXPECT_EQ(Views().back()->score->staveCount, c.staves) << c.name;
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FrameTest, ANameAtTheLengthLimitSavesAndBacksUp) {
    Start();
    StaffView* view = NewScore(1);
    // 251 + 4 = 255 is the longest file name common file systems take. A temporary or backup name
    // made by lengthening this one would be refused, while .bak in place of .vlm has the same
    // length.
    const std::string name = root + "/" + std::string(251, 'n') + ".vlm";  // 255 bytes
    ASSERT_TRUE(SaveViewToName(*view, name));
    // The second save is the one that finds an old file to turn into the backup.
    ASSERT_TRUE(SaveViewToName(*view, name));
    EXPECT_TRUE(StartsWith(ReadFile(name), "#!Vellumtide"));
    EXPECT_TRUE(Exists(root + "/" + std::string(251, 'n') + ".bak"));
    EXPECT_TRUE(Boxes().empty());
}

// What the notation code cut or left out is told once, after the file is open or written.
TEST_F(FrameTest, CutTextsAndLeftOutSignaturesAreToldOnceInAWarning) {
    Start();
    const std::string longName(600, 'n');
    WriteFile(root + "/long.vlm",
              "#!Vellumtide\n#\n#  Musical Notation File\n#\n\nStaves 1\nName " + longName +
                  "\nItems 0\n\nEnd\n");
    vell::testing::ScriptMessageBoxes({});
    frame->OpenByName(root + "/long.vlm");
    ASSERT_EQ(Views().size(), 1u);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "1 text longer than 498 characters was cut to that length.");
    EXPECT_EQ(Boxes()[0].caption, "Warning");
    EXPECT_EQ(Views()[0]->score->staveNames[0], std::string(498, 'n'));

    // A name the model holds whole goes to the MIDI file whole; the import cuts it.
    StaffView* view = NewScore(1);
    // The model keeps all 1000 characters, so the cut reported below has to come from the import
    // and not from this call or the export.
    SetStaveName(view->score, 0, std::string(1000, 'x').c_str());
    ASSERT_TRUE(ExportScoreToMidi(view->score, (root + "/long.mid").c_str(), nullptr));
    onDialog = AnswerQuantizeWithOk;
    vell::testing::ScriptMessageBoxes({});
    ASSERT_TRUE(frame->ImportMidi(root + "/long.mid"));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text,
              "Names and texts longer than 498 characters were cut to that length.");
    EXPECT_EQ(Boxes()[0].caption, "Warning");

    // Export MIDI of a signature the file's byte cannot hold.
    LIST_Nconc(view->score->staves[0], NewItemNode(new TimeSignature(300, 4)));
    fileAnswers.push_back(root + "/wide.mid");
    vell::testing::ScriptMessageBoxes({});
    // The export succeeds even though something was left out: 300 is above 255, so the signature
    // is skipped, the file is written and the box is a warning.
    ASSERT_TRUE(ExportViewMidi(*view));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(
        Boxes()[0].text,
        "Time signatures whose numerator is not from 1 to 255 were left out of the MIDI file.");

    // A clean open says nothing.
    vell::testing::ScriptMessageBoxes({});
    frame->OpenByName(root + "/long.vlm");
    // The file on disk still has the long name, so opening it again warns again; the report is
    // once for each open, not once for each run.
    ASSERT_EQ(Boxes().size(), 1u);
    // The view holds the name already cut to 498 characters, so the saved copy is within the limit
    // and opens without a box.
    ASSERT_TRUE(SaveViewToName(*ActiveView(), root + "/short.vlm"));
    vell::testing::ScriptMessageBoxes({});
    frame->OpenByName(root + "/short.vlm");
    EXPECT_TRUE(Boxes().empty());
}
