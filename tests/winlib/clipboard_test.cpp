// The clipboard viewer chain, putting and getting data, delayed rendering, a busy clipboard.
#include <cstring>

#include "winlib_fixture.h"

namespace {

using Viewer = Recording<ClipboardViewer>;

// Renders a promised format when the clipboard asks for it.
class RenderingViewer : public Viewer {
public:
    using Viewer::Viewer;
    // The clipboard is already open on behalf of whoever asked, so the handler sets the data
    // without opening it. The block passes to the clipboard and must not be freed here. Its four
    // bytes have no terminator, so readers need the length.
    MessageResult HandleMessage(const MessageRecord& msg) override {
        if (msg.message == WM_RENDERFORMAT) {
            const HGLOBAL block = GlobalAlloc(GHND, 4);
            std::memcpy(GlobalLock(block), "late", 4);
            GlobalUnlock(block);
            SetClipboardData(static_cast<UINT>(msg.wParam), block);
            return 0;
        }
        return Viewer::HandleMessage(msg);
    }
};

// Gives each test a created owner window for its viewers and a fresh message box script. Tests
// destroy their own viewers before TearDown destroys the owner.
class ClipboardTest : public WinlibTest {
protected:
    void SetUp() override {
        WinlibTest::SetUp();
        owner = new Counted<Window>(nullptr, "Owner", 0, 0, 100, 100, nullptr);
        owner->Create();
        vell::testing::ScriptMessageBoxes({});
    }
    void TearDown() override {
        owner->Destroy();
        vell::testing::ResetMessageBoxes();
        WinlibTest::TearDown();
    }
    Window* owner = nullptr;
};

// A new viewer goes to the head of the chain, so creating a, b and c gives c, b, a. Each viewer
// knows just its successor, and must relink when that one leaves.
TEST_F(ClipboardTest, ViewersJoinTheChainAndAChangeNamingTheNextViewerRelinksAroundIt) {
    auto* a = new Viewer(owner);
    a->Create();
    auto* b = new Viewer(owner);
    b->Create();
    auto* c = new Viewer(owner);
    c->Create();
    EXPECT_FALSE(IsWindowVisible(c->handle));
    EXPECT_EQ(c->nextViewer, b->handle);
    EXPECT_EQ(b->nextViewer, a->handle);

    // Another window leaving is passed along unchanged.
    SendMessage(c->handle, WM_CHANGECBCHAIN, 999, MAKELPARAM(0, 0));
    EXPECT_EQ(c->nextViewer, b->handle);
    EXPECT_TRUE(b->Saw(WM_CHANGECBCHAIN, 999));

    b->Destroy();  // leaves the chain: c now points past it
    EXPECT_EQ(c->nextViewer, a->handle);

    // Every viewer left in the chain hears of a change.
    const int cBefore = c->Count(WM_DRAWCLIPBOARD), aBefore = a->Count(WM_DRAWCLIPBOARD);
    OpenClipboard(owner->handle);
    EmptyClipboard();
    // GHND zeroes the block, so this is an empty text; the change matters here, not the content.
    SetClipboardData(CF_TEXT, GlobalAlloc(GHND, 3));
    CloseClipboard();
    vell::testing::RunUntilIdle();
    EXPECT_GT(c->Count(WM_DRAWCLIPBOARD), cBefore);
    EXPECT_GT(a->Count(WM_DRAWCLIPBOARD), aBefore);
    c->Destroy();
    a->Destroy();
}

TEST_F(ClipboardTest, PutRendersNowOrPromisesAndGetReturnsTheLockedData) {
    auto* viewer = new RenderingViewer(owner);
    viewer->Create();
    const UINT promised = RegisterClipboardFormat("Winlib promised");
    const HGLOBAL block = GlobalAlloc(GHND, 6);
    auto* text = static_cast<char*>(GlobalLock(block));
    std::strcpy(text, "hello");

    // TRUE hands the data over at once, FALSE promises the format until someone asks for it.
    ASSERT_TRUE(viewer->Put(text, {{CF_TEXT, TRUE}, {promised, FALSE}, {0, 0}}));
    GlobalUnlock(block);
    // Put received just the locked pointer, so the handle must have been found from it.
    EXPECT_EQ(viewer->dataHandle, block);
    EXPECT_TRUE(IsClipboardFormatAvailable(promised));

    // A successful Get leaves the block locked and the clipboard open, so the caller must unlock
    // and close when done with the pointer, as here, before the next Get.
    auto* got = static_cast<const char*>(viewer->Get(CF_TEXT));
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, "hello");
    GlobalUnlock(viewer->dataHandle);
    CloseClipboard();

    // Asking for the promised format makes the clipboard send WM_RENDERFORMAT, which
    // RenderingViewer answers.
    auto* late = static_cast<const char*>(viewer->Get(promised));
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(std::string(late, 4), "late");
    GlobalUnlock(viewer->dataHandle);
    CloseClipboard();

    viewer->Clear();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(viewer->dataHandle, 0u);

    // Nothing of the format: null, and the clipboard is left free for others.
    EXPECT_EQ(viewer->Get(CF_TEXT), nullptr);
    EXPECT_TRUE(OpenClipboard(owner->handle));
    CloseClipboard();
    viewer->Destroy();
}

TEST_F(ClipboardTest, ABusyClipboardIsReportedAndPutAndGetDoNothing) {
    auto* viewer = new Viewer(owner);
    viewer->Create();
    // The owner window holds the clipboard, so the viewer's own attempts to open it are refused.
    ASSERT_TRUE(OpenClipboard(owner->handle));  // someone else holds it
    char data[] = "x";
    EXPECT_FALSE(viewer->Put(data, {{CF_TEXT, TRUE}}));
    EXPECT_EQ(viewer->Get(CF_TEXT), nullptr);
    // Closed before the checks, since a failing ASSERT returns at once and would leave the
    // clipboard held.
    CloseClipboard();
    const auto& boxes = vell::testing::MessageBoxCalls();
    // One box from Put and one from Get, both belonging to the viewer's owner window.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Another application is locking the clipboard");
    EXPECT_EQ(boxes[0].caption, "Unable to access clipboard");
    EXPECT_EQ(boxes[0].owner, owner->handle);
    viewer->Destroy();
}

}  // namespace
