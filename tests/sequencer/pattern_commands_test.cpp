// The pattern library's commands as the user runs them: the dialogs of Store, Delete,
// Insert and Paste, Load with its merge question, Save and Save As, and the offer to save
// changed patterns before Exit or an emptying Load.
#include "sequencer/pattern_dialogs.h"
#include "sequencer/pattern_library.h"
#include "tests/sequencer/sequencer_fixture.h"

using namespace seq_test;

namespace {

ListNode* Notes(std::initializer_list<std::pair<int, int>> timesAndPitches) {
    ListNode* head = nullptr;
    ListNode* tail = nullptr;
    for (const auto& [time, pitch] : timesAndPitches) {
        ListNode* node = Midi_EventCreateList(Midi_EventCreateNote(time, 0, pitch, 64, 100), 0);
        tail = tail ? LIST_Nconc(tail, node) : node;
        if (!head) head = node;
    }
    return head;
}

class PatternCommandsTest : public SequencerTest {
protected:
    void SetUp() override {
        SequencerTest::SetUp();
        Start();
        Command(CMD_NEW);
    }
    // Store Pattern of `events` under a new name, as New and the name dialog do it.
    void StoreNew(ListNode* events, std::int32_t length, const std::string& name) {
        onDialog[DIALOG_STORE_PATTERN] = [](HWND d) {
            vell::testing::ClickDlgItem(d, STORE_PATTERN_NEW);
        };
        onDialog[DIALOG_PATTERN_NAME] = [name](HWND d) {
            SetDlgItemText(d, PATTERN_NAME_EDIT, name.c_str());
            vell::testing::ClickDlgItem(d, ID_OK);
        };
        frame->StorePattern(events, length);
        onDialog.clear();
    }
    // A library file of patterns named `names`, written as Save Patterns writes one.
    void WriteLibrary(const std::string& path, const std::vector<std::string>& names) {
        PatternLibrary library;
        for (const std::string& name : names) library.Store(Notes({{0, 60}}), 480, name);
        ASSERT_TRUE(library.Save(path, MidiHeader{1, 1, 480}, false));
    }
    static void Choose(int templateId, int line) {
        // The list's own selection, then OK, as the user picks a line and presses OK.
        onChoose = [templateId, line](HWND d) {
            const int list =
                templateId == DIALOG_DELETE_PATTERN ? DELETE_PATTERN_LIST : CHOOSE_PATTERN_LIST;
            if (line >= 0) vell::testing::ChooseDlgListItem(d, list, line);
            vell::testing::ClickDlgItem(d, ID_OK);
        };
    }
    static inline std::function<void(HWND)> onChoose;
};

TEST_F(PatternCommandsTest, ExitOffersStoredPatternsAndYesWritesTheLibraryFirst) {
    StoreNew(Notes({{0, 60}, {480, 62}}), 3840, "Riff");
    ASSERT_EQ(frame->patterns.size(), 1u);
    EXPECT_EQ(frame->patterns.at(0).patternName, "Riff");
    EXPECT_EQ(frame->patterns.at(0).patternLength, 3840);

    // Cancel keeps everything: the piece, the library, the program.
    Answers({IDCANCEL});
    Command(CMD_EXIT);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Save patterns?");
    EXPECT_EQ(Boxes()[0].flags & 0xF, static_cast<UINT>(MB_YESNOCANCEL));
    EXPECT_NE(frame->trackList, nullptr);
    EXPECT_TRUE(frame->patterns.modified());

    // Yes saves through Save As (the library has no file yet), then the piece closes.
    vell::testing::ResetMessageBoxes();
    Answers({IDYES});
    fileAnswers.push_back(root + "/song.plb");
    Command(CMD_EXIT);
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_EQ(fileDialogs[0].initialName, "noname.plb");
    EXPECT_EQ(frame->trackList, nullptr) << "the piece closed after the save";
    EXPECT_FALSE(frame->patterns.modified());
    PatternLibrary back;
    ASSERT_TRUE(back.Load(root + "/song.plb", false));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back.at(0).patternName, "Riff");
    EXPECT_EQ(back.at(0).patternLength, 3840);

    // Saved: the next Exit asks nothing about patterns.
    vell::testing::ResetMessageBoxes();
    Answers({});
    frame->Exit();
    EXPECT_FALSE(BoxShown("Save patterns?"));
}

TEST_F(PatternCommandsTest, LoadAsksToMergeAndNoOffersTheChangedLibraryForSavingFirst) {
    WriteLibrary(root + "/three.plb", {"A", "B", "C"});
    StoreNew(Notes({{0, 60}}), 480, "Mine");
    StoreNew(Notes({{0, 64}}), 480, "Yours");

    struct Case {
        std::vector<int> answers;  // merge question, then the save question
        std::size_t size;          // patterns afterwards
        bool saveAsked;
    };
    const Case cases[] = {
        {{IDNO, IDCANCEL}, 2, true},  // Cancel: the Load is given up
        {{IDYES}, 5, false},          // merged: nothing is lost, nothing asked
        {{IDNO, IDNO}, 3, true},      // emptied after No to saving
    };
    for (const Case& c : cases) {
        vell::testing::ResetMessageBoxes();
        Answers(c.answers);
        fileAnswers.push_back(root + "/three.plb");
        Command(CMD_LOAD_PATTERNS);
        ASSERT_GE(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].text,
                  "Merge patterns in '" + root + "/three.plb' with current pattern library?");
        EXPECT_EQ(Boxes()[0].caption, "Load Patterns");
        EXPECT_EQ(BoxShown("Save patterns?"), c.saveAsked) << c.size;
        EXPECT_EQ(frame->patterns.size(), c.size);
    }
    EXPECT_EQ(fileDialogs.back().filters.front().second, "*.plb");
    EXPECT_EQ(frame->patterns.Names(), (std::vector<std::string>{"A", "B", "C"}));

    // Yes to saving writes the library (to its file, the one merged first) before it is
    // emptied, so what was stored since comes back with it.
    StoreNew(Notes({{0, 67}}), 480, "D");
    vell::testing::ResetMessageBoxes();
    Answers({IDNO, IDYES});
    const std::size_t dialogs = fileDialogs.size();
    fileAnswers.push_back(root + "/three.plb");
    Command(CMD_LOAD_PATTERNS);
    EXPECT_EQ(fileDialogs.size(), dialogs + 1) << "only the Load's";
    EXPECT_EQ(frame->patterns.Names(), (std::vector<std::string>{"A", "B", "C", "D"}));
}

TEST_F(PatternCommandsTest, OpeningASongOffersItsLibraryThroughTheSameQuestions) {
    WriteLibrary(root + "/song.plb", {"Verse"});
    ASSERT_TRUE(frame->SaveTo(root + "/song.mid"));
    StoreNew(Notes({{0, 60}}), 480, "Stored");
    Answers({IDYES, IDNO, IDCANCEL});  // load it; do not merge; cancel the save question
    Command(CMD_CLOSE);
    ASSERT_TRUE(frame->OpenFile(root + "/song.mid"));
    ASSERT_EQ(Boxes().size(), 3u);
    EXPECT_EQ(Boxes()[0].text, "Load pattern library '" + root + "/song.plb'?");
    EXPECT_EQ(Boxes()[2].text, "Save patterns?");
    EXPECT_EQ(frame->patterns.Names(), std::vector<std::string>{"Stored"});
}

TEST_F(PatternCommandsTest, StoreOverAsksAndNamesAgainAndCancelDropsTheEvents) {
    StoreNew(Notes({{0, 60}}), 480, "Old");
    // OK over "Old": No keeps the dialog open, Yes names it again.
    Answers({IDNO, IDYES});
    std::vector<std::string> shown;
    int opened = 0;
    onDialog[DIALOG_STORE_PATTERN] = [&](HWND d) {
        shown = ItemTexts(d, STORE_PATTERN_LIST);
        vell::testing::ClickDlgItem(d, ID_OK);  // no line chosen: nothing
        vell::testing::ChooseDlgListItem(d, STORE_PATTERN_LIST, 0);
        vell::testing::ClickDlgItem(d, ID_OK);  // No
        vell::testing::ClickDlgItem(d, ID_OK);  // Yes, then the name dialog
    };
    onDialog[DIALOG_PATTERN_NAME] = [&](HWND d) {
        ++opened;
        EXPECT_EQ(GetDlgItemString(d, PATTERN_NAME_EDIT), "Old");
        SetDlgItemText(d, PATTERN_NAME_EDIT, std::string(300, 'n').c_str());
        vell::testing::ClickDlgItem(d, ID_OK);
    };
    frame->StorePattern(Notes({{0, 72}, {240, 74}}), 960);
    EXPECT_EQ(shown, std::vector<std::string>{"Old"});
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0].text, "Overwrite 'Old'?");
    EXPECT_EQ(Boxes()[0].caption, "Overwrite Pattern");
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(frame->patterns.size(), 1u);
    EXPECT_EQ(frame->patterns.at(0).patternName, std::string(PATTERN_NAME_LIMIT, 'n'));
    EXPECT_EQ(frame->patterns.at(0).patternLength, 960);
    EXPECT_EQ(Events(frame->patterns.at(0).track).size(), 2u);

    // Cancel in the store dialog, or in the name dialog, stores nothing (and frees the events).
    onDialog.clear();
    frame->StorePattern(Notes({{0, 1}}), 10);
    onDialog[DIALOG_STORE_PATTERN] = [](HWND d) {
        vell::testing::ClickDlgItem(d, STORE_PATTERN_NEW);
        vell::testing::ClickDlgItem(d, ID_CANCEL);
    };
    frame->StorePattern(Notes({{0, 2}}), 10);
    EXPECT_EQ(frame->patterns.size(), 1u);
}

TEST_F(PatternCommandsTest, InsertAndPasteChangeTheTrackByTheChosenPatternAndKeepAnUndo) {
    StoreNew(Notes({{0, 60}, {100, 62}}), 960, "Two");
    CurrentPiece& piece = ThePiece();
    Midi_TrackDelete(piece.tracks[0]);
    piece.tracks[0] = Notes({{0, 40}, {1920, 41}, {2000, 42}});
    piece.modified = false;

    std::string caption;
    std::vector<std::string> names;
    onDialog[DIALOG_CHOOSE_PATTERN] = [&](HWND d) {
        caption = WindowText(d);
        names = ItemTexts(d, CHOOSE_PATTERN_LIST);
        onChoose(d);
    };
    Choose(DIALOG_CHOOSE_PATTERN, -1);
    EXPECT_FALSE(frame->InsertPattern(0, 1920)) << "no line chosen";
    EXPECT_EQ(caption, "Delete Pattern");
    EXPECT_EQ(names, std::vector<std::string>{"Two"});
    EXPECT_FALSE(piece.modified);

    Choose(DIALOG_CHOOSE_PATTERN, 0);
    ASSERT_TRUE(frame->InsertPattern(0, 1920));
    EXPECT_EQ(Events(piece.tracks[0]),
              (std::vector<std::string>{"0 90 40 64 100", "1920 90 60 64 100", "2020 90 62 64 100",
                                        "2880 90 41 64 100", "2960 90 42 64 100"}));
    EXPECT_TRUE(piece.modified);
    EXPECT_FALSE(TheUndoRecord().IsEmpty());

    ASSERT_TRUE(frame->PastePattern(0, 100));
    EXPECT_EQ(Events(piece.tracks[0]).size(), 7u);
    EXPECT_EQ(Events(piece.tracks[0])[1], "100 90 60 64 100") << "merged in time order";
    EXPECT_EQ(Events(piece.tracks[0])[3], "1920 90 60 64 100") << "the others stay";
    ListNode* replaced = nullptr;
    EXPECT_EQ(TheUndoRecord().Undo(&replaced), 0);
    Midi_TrackDelete(replaced);
    EXPECT_EQ(Events(piece.tracks[0]).size(), 5u) << "undo gives the track before the paste";
    EXPECT_FALSE(frame->PastePattern(7, 0)) << "no such track";
}

TEST_F(PatternCommandsTest, DeleteRemovesTheChosenPatternAndSaveFailuresSaySo) {
    StoreNew(Notes({{0, 60}}), 480, "First");
    StoreNew(Notes({{0, 62}}), 480, "Second");
    onDialog[DIALOG_DELETE_PATTERN] = [](HWND d) { onChoose(d); };
    Choose(DIALOG_DELETE_PATTERN, 0);
    Command(CMD_DELETE_PATTERN);
    EXPECT_EQ(frame->patterns.Names(), std::vector<std::string>{"Second"});

    // Save As suggests the song's name; a file that cannot be written says so.
    ASSERT_TRUE(frame->SaveTo(root + "/tune.mid"));
    fileAnswers.push_back(root + "/full.plb");
    {
        FileSizeLimit full(4);
        Command(CMD_SAVE_PATTERNS_AS);
    }
    EXPECT_EQ(fileDialogs.back().initialName, root + "/tune.plb");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Unable to open file '" + root + "/full.plb' for writing");
    EXPECT_EQ(Boxes()[0].caption, "File Error");
    EXPECT_EQ(Boxes()[0].flags & MB_ICONEXCLAMATION, static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_TRUE(frame->patterns.modified());

    // Save Patterns writes to the file last loaded or saved, without asking.
    fileAnswers.push_back(root + "/tune.plb");
    Command(CMD_SAVE_PATTERNS_AS);
    StoreNew(Notes({{0, 64}}), 480, "Third");
    const std::size_t dialogs = fileDialogs.size();
    Command(CMD_SAVE_PATTERNS);
    EXPECT_EQ(fileDialogs.size(), dialogs);
    PatternLibrary back;
    ASSERT_TRUE(back.Load(root + "/tune.plb", false));
    EXPECT_EQ(back.Names(), (std::vector<std::string>{"Second", "Third"}));
}

}  // namespace
