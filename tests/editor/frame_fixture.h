// The editor program started as its entry point starts it, in a directory of the test's
// own (settings, service sockets, files), with the user's answers scripted.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "editor/editor_application.h"
#include "editor/editor_frame.h"
#include "editor/staff_view.h"
#include "platform/testing.h"
#include "platform/user.h"

using namespace vell::editor;
using namespace vell::notation;
using namespace vell::winlib;

// Runs the whole editor inside the test process, in a fresh directory that holds its home, runtime
// and working directories. SetUp installs hooks that log dialogs and answer them from fileAnswers
// and onDialog, so a test writes its settings file first, then calls Start. Commands then go
// through Command or SendMessage, and the outcome is read from frame, the views, the recorded
// boxes and the files on disk. TearDown closes the application while the hooks still stand, then
// removes them, because they capture the fixture.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/edframe-test-XXXXXX";
        // mkdtemp writes the chosen name over the X's, hence a writable array and not a literal.
        ASSERT_NE(mkdtemp(name), nullptr);
        root = name;
        std::filesystem::create_directories(root + "/home");
        std::filesystem::create_directories(root + "/run");
        std::filesystem::permissions(root + "/run", std::filesystem::perms::owner_all);
        setenv("VELLUMTIDE_HOME", (root + "/home").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        previousDir = std::filesystem::current_path();
        std::filesystem::current_path(root);
        vell::testing::ScriptMessageBoxes({});
        vell::testing::SetFileDialogHook([this](const vell::testing::FileDialogCall& call) {
            fileDialogs.push_back(call);
            std::optional<std::string> answer;
            if (!fileAnswers.empty()) {
                answer = fileAnswers.front();
                fileAnswers.pop_front();
            }
            return answer;
        });
        vell::testing::SetDialogInitHook([this](HWND dialog, int templateId) {
            dialogsShown.push_back(templateId);
            if (onDialog) onDialog(dialog, templateId);
        });
    }

    void TearDown() override {
        if (app) {
            app->ShutDown();
            vell::testing::RunUntilIdle();
            app.reset();
        }
        vell::testing::SetDialogInitHook(nullptr);
        vell::testing::SetFileDialogHook(nullptr);
        vell::testing::ResetMessageBoxes();
        vell::testing::TakeBeeps();
        std::filesystem::current_path(previousDir);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // Start-up as main() does it, up to the message loop.
    void Start(const char* commandLine = "") {
        // A test that starts twice resets app first, since the new application is built before the
        // assignment releases the old one.
        app =
            std::make_unique<EditorApplication>(GetModuleHandle(nullptr), 0, commandLine, SW_SHOW);
        app->InitInstance();
        app->InitMainWindow();
        frame = app->frame;
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(frame->handle, 0u);
        // Posted start-up work, such as building the sequencer link and opening a named score, is
        // finished before Start returns.
        vell::testing::RunUntilIdle();
    }

    void Command(WORD id) {
        SendMessage(frame->handle, WM_COMMAND, id, 0);
        vell::testing::RunUntilIdle();
    }

    // New with `staves` staves through dialog 4000, as a user types it.
    StaffView* NewScore(int staves) {
        onDialog = [staves](HWND dialog, int id) {
            if (id != 4000) return;
            SetDlgItemText(dialog, 4001, std::to_string(staves).c_str());
            vell::testing::ClickDlgItem(dialog, 10001);
        };
        Command(CMD_NEW);
        // NewScore replaces whatever onDialog held and leaves it empty, so a test sets its own
        // handler afterwards.
        onDialog = nullptr;
        return ActiveView();
    }

    StaffView* ActiveView() { return dynamic_cast<StaffView*>(frame->FindActiveChild()); }

    std::vector<StaffView*> Views() {
        std::vector<StaffView*> views;
        ChildList::Cursor cursor(frame->children);
        while (WindowObject* child = cursor.Next())
            if (auto* view = dynamic_cast<StaffView*>(child)) views.push_back(view);
        return views;
    }

    bool Greyed(UINT command) {
        // A missing command yields 0xFFFFFFFF, whose bits include MF_GRAYED, so it is ruled out
        // first and counts as not greyed.
        const UINT state = GetMenuState(GetMenu(frame->handle), command, MF_BYCOMMAND);
        return state != 0xFFFFFFFF && (state & MF_GRAYED) != 0;
    }

    // Takes messages off the queue until WM_QUIT (true) or the queue runs dry.
    static bool QuitPosted() {
        MSG msg{};
        // The limit ends the loop even if handlers keep posting. A WM_QUIT that is found is
        // consumed, so a second call needs a new one.
        for (int i = 0; i < 1000 && PeekMessage(&msg, 0, 0, 0, PM_REMOVE); ++i) {
            if (msg.message == WM_QUIT) return true;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        return false;
    }

    static bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
        return vell::testing::PumpUntil(done, timeoutMs);
    }

    // A missing file reads as an empty string; Exists tells the two apart.
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void WriteFile(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static bool Exists(const std::string& path) {
        std::error_code ec;
        // symlink_status looks at the link itself, so a link whose target is gone still exists.
        return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
    }
    static const std::vector<vell::testing::MessageBoxCall>& Boxes() {
        return vell::testing::MessageBoxCalls();
    }

    std::string root;
    std::filesystem::path previousDir;
    std::unique_ptr<EditorApplication> app;
    EditorFrame* frame = nullptr;
    // Taken from the front, one per file dialog; nullopt, or an empty queue, means the user
    // cancelled.
    std::deque<std::optional<std::string>> fileAnswers;
    std::vector<vell::testing::FileDialogCall> fileDialogs;
    std::vector<int> dialogsShown;
    std::function<void(HWND, int)> onDialog;
};
