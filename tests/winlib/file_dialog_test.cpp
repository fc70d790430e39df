// File and font dialogs and message boxes through the platform's test hooks.
#include <cstring>
#include <filesystem>

#include "winlib_fixture.h"

namespace {

// The hooks and the message box script are set through free functions and are not members of this
// fixture. The first test's lambdas capture its locals by reference, so they are dropped here
// before a later test could call them.
class CommonDialogTest : public WinlibTest {
protected:
    void TearDown() override {
        vell::testing::SetFileDialogHook(nullptr);
        vell::testing::SetFontDialogHook(nullptr);
        vell::testing::ResetMessageBoxes();
        WinlibTest::TearDown();
    }
};

TEST_F(CommonDialogTest, OpenAndSaveKindsCarryTheirTitlesAndFlagsAndCancelGivesZero) {
    const std::string dir = testing::TempDir() + "winlib_file_dialog";
    std::filesystem::create_directories(dir);
    std::FILE* existing = std::fopen((dir + "/piece.mid").c_str(), "w");
    ASSERT_NE(existing, nullptr);
    std::fclose(existing);
    std::vector<vell::testing::FileDialogCall> calls;
    vell::testing::SetFileDialogHook(
        [&](const vell::testing::FileDialogCall& call) -> std::optional<std::string> {
            calls.push_back(call);
            return dir + "/piece.mid";
        });
    // The buffer works both ways: its pattern goes in as the dialog's initial name, and Run writes
    // the chosen path over it. The temporary directory plus "/piece.mid" has to fit in 128 bytes.
    char name[128] = "*.mid";
    FileDialog open(nullptr, FileDialog::Open, name, sizeof name, "mid");
    open.record.lpstrFilter = "MIDI Files (*.mid)\0*.mid\0";
    EXPECT_NE(open.Run(), 0);
    EXPECT_EQ(std::string(name), dir + "/piece.mid");

    // An empty optional stands for the user cancelling. The lambda appends to the same vector, so
    // calls[0] stays the open dialog and calls[1] is the save dialog.
    vell::testing::SetFileDialogHook(
        [&](const vell::testing::FileDialogCall& call) -> std::optional<std::string> {
            calls.push_back(call);
            return std::nullopt;
        });
    FileDialog save(nullptr, FileDialog::Save, name, sizeof name);
    EXPECT_EQ(save.Run(), 0);

    // A fatal check, because the lines below index both entries.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].title, "Open a file");
    EXPECT_EQ(calls[0].flags, 0x1004u);
    EXPECT_FALSE(calls[0].save);
    EXPECT_EQ(calls[0].initialName, "*.mid");
    EXPECT_EQ(calls[1].title, "Save File as");
    EXPECT_EQ(calls[1].flags, 0x0806u);
    EXPECT_TRUE(calls[1].save);
    EXPECT_FALSE(calls[1].initialDirectory.empty());
    std::filesystem::remove_all(dir);
}

TEST_F(CommonDialogTest, FontDialogFillsTheCallersFontAndShowMessageIsOwnedByTheWindow) {
    vell::testing::SetFontDialogHook([](LOGFONT& font) {
        font.lfHeight = -12;
        std::strcpy(font.lfFaceName, "MS Sans Serif");
        return true;
    });
    LOGFONT font{};
    // The dialog is given the address of font, so what the hook writes must show up in the
    // caller's own structure after Run.
    FontDialog dialog(nullptr, &font, CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT);
    EXPECT_NE(dialog.Run(), 0);
    EXPECT_EQ(font.lfHeight, -12);

    auto* owner = new Counted<Window>(nullptr, "Owner", 0, 0, 100, 100, nullptr);
    owner->Create();
    // The scripted answer is IDNO, so the same value coming back from ShowMessage shows that the
    // answer is passed through.
    vell::testing::ScriptMessageBoxes({IDNO});
    EXPECT_EQ(ShowMessage(owner, "Save work?", "Question", MB_YESNO), IDNO);
    ASSERT_EQ(vell::testing::MessageBoxCalls().size(), 1u);
    EXPECT_EQ(vell::testing::MessageBoxCalls()[0].owner, owner->handle);
    EXPECT_EQ(vell::testing::MessageBoxCalls()[0].caption, "Question");
    owner->Destroy();
}

}  // namespace
