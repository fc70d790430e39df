// Message boxes and the common dialogs, answered through the test hooks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/commdlg.h"
#include "platform/testing.h"
#include "platform/user.h"

namespace fs = std::filesystem;

namespace {

TEST(MessageBoxScript, AnswersInOrderThenWithTheDefaultButtonAndRecordsEachBox) {
    // One scripted answer serves the first box; the boxes after it get their default button.
    vell::testing::ScriptMessageBoxes({IDNO});
    EXPECT_EQ(MessageBox(0, "Save song.vlm before closing?", "", MB_YESNOCANCEL | MB_ICONQUESTION),
              IDNO);
    // The default is the first button unless a flag moves it: MB_DEFBUTTON2 on Yes/No gives No,
    // and MB_DEFBUTTON3 on Yes/No/Cancel gives Cancel. The icon and modal flags don't change the
    // answer.
    struct Case {
        UINT flags;
        int answer;
    } defaults[] = {
        {MB_OK | MB_ICONEXCLAMATION, IDOK},
        {MB_OKCANCEL | MB_ICONQUESTION, IDOK},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL, IDOK},
    };
    for (const Case& c : defaults)
        EXPECT_EQ(MessageBox(0, "x", "Error!", c.flags), c.answer) << c.flags;
    EXPECT_EQ(MessageBox(0, "File failed to load", nullptr, MB_OK), IDOK);

    const auto& calls = vell::testing::MessageBoxCalls();
    // One scripted box, five from the table and the one with a null caption make 7.
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0].text, "Save song.vlm before closing?");
    EXPECT_EQ(calls[0].caption, "") << "an empty caption stays empty";
    EXPECT_EQ(calls[0].flags, MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(calls.back().caption, "Error") << "a null caption is the platform's";
    // The record is shared between tests, so it must not be left for the next one.
    vell::testing::ResetMessageBoxes();
    EXPECT_TRUE(vell::testing::MessageBoxCalls().empty());
}

TEST(MessageBoxScript, AnOlderHookStillAnswersFirst) {
    std::string seenText;
    vell::testing::SetMessageBoxHook([&](HWND, const std::string& text, const std::string&, UINT) {
        seenText = text;
        return IDYES;
    });
    // An answer is waiting in the script, yet the hook's IDYES is the one returned. The box is
    // still recorded.
    vell::testing::ScriptMessageBoxes({IDNO});
    EXPECT_EQ(MessageBox(0, "Load pattern library 'a.plb'?", "Open File", MB_YESNO), IDYES);
    EXPECT_EQ(seenText, "Load pattern library 'a.plb'?");
    EXPECT_EQ(vell::testing::MessageBoxCalls().size(), 1u);
    // The hook refers to the local seenText, so it must be gone before the test returns.
    vell::testing::SetMessageBoxHook(nullptr);
    vell::testing::ResetMessageBoxes();
}

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "dlg-fd-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        // Resolves links in the temporary path, so that it compares equal to the current directory
        // and to the full names the dialogs give.
        dir = fs::canonical(templ);
        // Accepting a file changes the directory of the whole process, so the old one is kept for
        // TearDown.
        oldCwd = fs::current_path();
        std::ofstream(dir / "song.vlm") << "x";
        vell::testing::ScriptMessageBoxes({});
    }
    void TearDown() override {
        vell::testing::SetFileDialogHook(nullptr);
        vell::testing::ResetMessageBoxes();
        // Leaves the scratch folder before deleting it.
        fs::current_path(oldCwd);
        fs::remove_all(dir);
    }
    // Answers the names in turn, then Cancel.
    void Answer(std::vector<std::string> names) {
        // The hook outlives this call, so it shares ownership of the queue, and copies of the hook
        // draw from the same list.
        auto queue = std::make_shared<std::vector<std::string>>(std::move(names));
        vell::testing::SetFileDialogHook(
            [queue](const vell::testing::FileDialogCall&) -> std::optional<std::string> {
                if (queue->empty()) return std::nullopt;
                std::string next = queue->front();
                queue->erase(queue->begin());
                return next;
            });
    }
    OPENFILENAME Record(char* buffer, DWORD size, DWORD flags, LPCSTR title) {
        OPENFILENAME ofn{};
        ofn.lStructSize = sizeof ofn;
        // Pairs of label and pattern, each ended by a null. The literal's own closing null makes
        // the empty string that ends the list.
        ofn.lpstrFilter = "Vellumtide Files (*.vlm)\0*.vlm\0All Files (*.*)\0*.*\0";
        ofn.lpstrFile = buffer;
        ofn.nMaxFile = size;
        ofn.lpstrFileTitle = buffer;  // the same buffer, as the window library passes it
        ofn.nMaxFileTitle = size;
        // Kept in a member because the record stores a bare pointer; a temporary string would be
        // gone once this returns.
        initialDir = dir.string();
        ofn.lpstrInitialDir = initialDir.c_str();
        ofn.lpstrTitle = title;
        ofn.Flags = flags;
        return ofn;
    }
    fs::path dir, oldCwd;
    std::string initialDir;
};

TEST_F(FileDialogTest, OpenInsistsOnAnExistingFileAndMakesItsDirectoryCurrent) {
    // The first name does not exist, so the dialog shows a box and asks again; the second is
    // accepted. Hence one message box below.
    Answer({"missing.vlm", "song.vlm"});
    char buffer[256] = "*.vlm";
    OPENFILENAME ofn = Record(buffer, sizeof buffer, 0x1004, "Open a file");
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(std::string(buffer), (dir / "song.vlm").string()) << "a name opening by name finds";
    EXPECT_EQ(fs::current_path(), dir);
    // nFileOffset is the index in the buffer where the name without its folder starts.
    EXPECT_EQ(std::string(buffer + ofn.nFileOffset), "song.vlm");
    ASSERT_EQ(vell::testing::MessageBoxCalls().size(), 1u);
    EXPECT_NE(vell::testing::MessageBoxCalls()[0].text.find("File not found"), std::string::npos);

    const auto& call = vell::testing::FileDialogCalls().back();
    EXPECT_FALSE(call.save);
    EXPECT_EQ(call.title, "Open a file");
    // The text in the buffer on entry is what the dialog first shows as the name.
    EXPECT_EQ(call.initialName, "*.vlm");
    ASSERT_EQ(call.filters.size(), 2u);
    EXPECT_EQ(call.filters[1], (std::pair<std::string, std::string>{"All Files (*.*)", "*.*"}));
}

TEST_F(FileDialogTest, SaveAsksBeforeReplacingEvenThroughTheOpenCall) {
    for (bool throughOpen : {false, true}) {
        // The same name is given twice: No to the first question brings the dialog back, and Yes
        // to the second accepts it. The expected count of 2 in both passes relies on this call
        // starting the record afresh.
        vell::testing::ScriptMessageBoxes({IDNO, IDYES});
        Answer({"song.vlm", "song.vlm"});
        char buffer[256] = "noname.vlm";
        OPENFILENAME ofn = Record(buffer, sizeof buffer, 0x0806, "Save File as");
        ASSERT_TRUE(throughOpen ? GetOpenFileName(&ofn) : GetSaveFileName(&ofn));
        EXPECT_EQ(std::string(buffer), (dir / "song.vlm").string());
        ASSERT_EQ(vell::testing::MessageBoxCalls().size(), 2u)
            << "No sends the user back; Yes replaces";
        EXPECT_NE(vell::testing::MessageBoxCalls()[0].text.find("already exists"),
                  std::string::npos);
        EXPECT_TRUE(vell::testing::FileDialogCalls().back().save);
    }
    // A new name needs no question; the default extension is added.
    vell::testing::ScriptMessageBoxes({});
    Answer({"fresh"});
    char buffer[256] = "";
    OPENFILENAME ofn = Record(buffer, sizeof buffer, 0x0806, "Save File as");
    // Given without a dot; "fresh" becomes "fresh.vlm".
    ofn.lpstrDefExt = "vlm";
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_EQ(std::string(buffer), (dir / "fresh.vlm").string());
    EXPECT_TRUE(vell::testing::MessageBoxCalls().empty());
}

TEST_F(FileDialogTest, CancelAndAShortBufferFailWithoutCuttingTheName) {
    Answer({});
    char buffer[256] = "*.mid";
    OPENFILENAME ofn = Record(buffer, sizeof buffer, 0x1004, "Open a file");
    EXPECT_FALSE(GetOpenFileName(&ofn));
    // Both Cancel and an error make the call return false; an extended error of 0 tells that it
    // was Cancel.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(fs::current_path(), oldCwd) << "Cancel changes nothing";

    Answer({"song.vlm"});
    // Eight bytes can't hold the full path, which includes the scratch folder.
    char small[8] = "";
    ofn = Record(small, sizeof small, 0x1004, "Open a file");
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    WORD needed = 0;
    // On this failure the buffer's first two bytes hold the size needed, closing null included,
    // and not a cut name. Copying them out avoids reading a WORD through a char pointer.
    std::memcpy(&needed, small, sizeof needed);
    EXPECT_EQ(needed, (dir / "song.vlm").string().size() + 1);

    Answer({"song.vlm"});
    std::string whole;
    ofn = Record(small, sizeof small, 0x1004, "Open a file");
    // A string has no fixed size, so the same short buffer no longer makes the call fail.
    ofn.lpstrFileResult = &whole;
    EXPECT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(whole, (dir / "song.vlm").string());
}

TEST(FontDialog, TheHookChoosesOrCancels) {
    LOGFONT font{};
    std::strcpy(font.lfFaceName, "MS Sans Serif");
    CHOOSEFONT cf{};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &font;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    // The hook edits the caller's LOGFONT in place, and its result stands for OK or Cancel.
    vell::testing::SetFontDialogHook([](LOGFONT& f) {
        std::strcpy(f.lfFaceName, "Liberation Serif");
        f.lfHeight = -14;
        return true;
    });
    EXPECT_TRUE(ChooseFont(&cf));
    EXPECT_STREQ(font.lfFaceName, "Liberation Serif");
    vell::testing::SetFontDialogHook([](LOGFONT&) { return false; });
    EXPECT_FALSE(ChooseFont(&cf));
    // A null record fails too, whatever the hook would answer.
    EXPECT_FALSE(ChooseFont(nullptr));
    vell::testing::SetFontDialogHook(nullptr);
}

}  // namespace
