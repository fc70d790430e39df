/*
 * Checks how ErrorHandler treats its severities: a warning becomes a message box, a non-fatal
 * error goes to standard error and returns, and a fatal or unknown code ends the process. The
 * fixture puts a hook in place of the message box and collects what would have been shown. Both
 * the hook and the owner window outlast a single call, so the fixture resets them after each test.
 */
#include "midi/error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing.h"
#include "platform/user.h"

namespace {

struct Box {
    HWND owner;
    std::string text, caption;
    UINT flags;
};

class ErrorHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        vell::testing::SetMessageBoxHook(
            [this](HWND owner, const std::string& text, const std::string& caption, UINT flags) {
                boxes.push_back({owner, text, caption, flags});
                // The answer is one a test can recognise: the warning test expects ErrorHandler to
                // hand back this same IDCANCEL.
                return IDCANCEL;
            });
    }
    // The hook holds a pointer to this fixture and has to go before the fixture does. The owner
    // window is cleared so that 42 does not carry over into a later test.
    void TearDown() override {
        vell::testing::SetMessageBoxHook({});
        ErrorHandlerSetWindow(0);
    }
    std::vector<Box> boxes;
};

TEST_F(ErrorHandlerTest, WarningShowsAFramedTextOwnedByTheStoredWindow) {
    EXPECT_EQ(ErrorHandlerSetWindow(42), 42u);
    EXPECT_EQ(ErrorHandler(ERROR_WARNING, "Unsupported event.", 120, "FILE"), IDCANCEL);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, 42u);
    EXPECT_EQ(boxes[0].text, "Error: Unsupported event. occurred in FILE at line 120");
    EXPECT_EQ(boxes[0].caption, "MIDI Error");
    // The mask 0xF0 picks the icon bits out of the flags and leaves the button bits out of the
    // comparison.
    EXPECT_EQ(boxes[0].flags & 0xF0, MB_ICONEXCLAMATION);
}

TEST_F(ErrorHandlerTest, LongWarningIsShownAloneAndCut) {
    // The lengths sit on both sides of the limits: 199 characters still get the "Error: ...
    // occurred in" frame, 200 and 250 are shown alone and whole, and 400 is cut to 255. For the
    // framed case the shown length is not looked at.
    const struct {
        std::size_t length;
        std::size_t shown;
        bool framed;
    } cases[] = {{199, 0, true}, {200, 200, false}, {250, 250, false}, {400, 255, false}};
    for (const auto& c : cases) {
        boxes.clear();
        const std::string message(c.length, 'm');
        ErrorHandler(ERROR_WARNING, message.c_str(), 1, "EVENT");
        ASSERT_EQ(boxes.size(), 1u);
        if (c.framed) {
            EXPECT_EQ(boxes[0].text.rfind("Error: ", 0), 0u) << c.length;
        } else {
            EXPECT_EQ(boxes[0].text, message.substr(0, c.shown)) << c.length;
        }
    }
}

TEST_F(ErrorHandlerTest, NonFatalGoesToTheErrorStreamAndReturns) {
    ::testing::internal::CaptureStderr();
    ErrorHandler(ERROR_NONFATAL, "Chunk too short.", 77, "FILE");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Non-fatal Error: Chunk too short.\nOccurred in FILE at line 77.\n\n");
    EXPECT_TRUE(boxes.empty());
}

TEST(ErrorHandlerDeathTest, FatalEndsTheProgramWithStatus255) {
    EXPECT_EXIT(ErrorHandler(ERROR_FATAL, "Invalid file mode.", 9, "FILE"),
                ::testing::ExitedWithCode(255),
                "Fatal Error: Invalid file mode.\nOccurred in FILE at line 9.\n\n");
    // Code 7 is no known severity. It is fatal too, but the report concerns the bad code and names
    // ERROR as its place, so the caller's text and FILE do not appear.
    EXPECT_EXIT(ErrorHandler(7, "whatever", 9, "FILE"), ::testing::ExitedWithCode(255),
                "Fatal Error: Invalid Error code\nOccurred in ERROR at line");
}

}  // namespace
