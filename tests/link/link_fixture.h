// Each test gets its own service directory (through XDG_RUNTIME_DIR) and its own
// current directory for the log files, and records the message boxes it causes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "platform/user.h"

struct ShownBox {
    std::string text, caption;
    UINT flags;
};

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char name[] = "/tmp/link-test-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root = name;
        std::filesystem::create_directory(root + "/run");
        // The XDG rules want a runtime directory that only its owner can enter.
        std::filesystem::permissions(root + "/run", std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        // Remembered before the change, since TearDown must step out of root before deleting it.
        previousDir = std::filesystem::current_path();
        std::filesystem::current_path(root);
        // The hook answers each box at once, so no test waits for a click. It holds this, so
        // TearDown has to clear it before the fixture goes.
        vell::testing::SetMessageBoxHook(
            [this](HWND, const std::string& text, const std::string& caption, UINT flags) {
                boxes.push_back({text, caption, flags});
                return IDOK;
            });
    }
    void TearDown() override {
        vell::testing::SetMessageBoxHook({});
        std::filesystem::current_path(previousDir);
        std::error_code ec;
        // With an error code the removal does not throw, so a leftover cannot fail the test.
        std::filesystem::remove_all(root, ec);
    }

    // Runs the message loop until `done` or the time is up; answers `done()`.
    static bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
        return vell::testing::PumpUntil(done, timeoutMs);
    }
    static void PumpFor(int ms) {
        PumpUntil([] { return false; }, ms);
    }

    static std::string ReadFile(const std::string& path) {
        // A file that does not exist reads as empty text, so a test may poll a log before it is
        // written.
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::vector<std::string> Lines(const std::string& path) {
        std::vector<std::string> out;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    std::string root;
    std::filesystem::path previousDir;
    std::vector<ShownBox> boxes;
};
