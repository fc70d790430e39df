// A program object and the counting window classes the window library tests share.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/testing.h"
#include "winlib/window_table.h"
#include "winlib/winlib.h"

using namespace vell::winlib;

class TestApplication : public Application {
public:
    TestApplication() : Application(GetModuleHandle(nullptr), 0, "", SW_SHOW, "Winlib Test") {}
    void InitInstance() override {}
};

// Counts live objects, so a test sees each deleted exactly once.
template <class Base>
class Counted : public Base {
public:
    template <class... Args>
    explicit Counted(Args&&... args) : Base(std::forward<Args>(args)...) {
        ++alive;
    }
    ~Counted() override { --alive; }
    static inline int alive = 0;
};

// Records the messages its HandleMessage sees before passing them on.
template <class Base>
class Recording : public Counted<Base> {
public:
    using Counted<Base>::Counted;
    MessageResult HandleMessage(const MessageRecord& msg) override {
        seen.push_back(msg);
        return Counted<Base>::HandleMessage(msg);
    }
    void OnActivate() override { ++activations; }
    int Count(UINT message) const {
        int n = 0;
        for (const MessageRecord& m : seen) n += m.message == message;
        return n;
    }
    bool Saw(UINT message, WPARAM wParam) const {
        for (const MessageRecord& m : seen)
            if (m.message == message && m.wParam == wParam) return true;
        return false;
    }
    std::vector<MessageRecord> seen;
    int activations = 0;
};

class WinlibTest : public ::testing::Test {
protected:
    void SetUp() override { app = std::make_unique<TestApplication>(); }
    void TearDown() override {
        app.reset();
        vell::testing::RunUntilIdle();
        // Every window a test made is gone, and with it every binding.
        EXPECT_EQ(TheWindowTable().Count(), 0u);
    }
    // Takes messages off the queue until WM_QUIT (true) or the queue runs dry.
    static bool QuitPosted() {
        MSG msg{};
        for (int i = 0; i < 1000 && PeekMessage(&msg, 0, 0, 0, PM_REMOVE); ++i) {
            if (msg.message == WM_QUIT) return true;
            DispatchMessage(&msg);
        }
        return false;
    }

    std::unique_ptr<TestApplication> app;
};
