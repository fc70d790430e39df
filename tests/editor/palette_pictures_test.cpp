// The pictures of the palette, toolbar and navigator, the icon and the staff cursors, as
// the program registers them: each at its button's size, each showing something, each
// on the button that names it.
#include <gtest/gtest.h>

#include <memory>

#include "editor/editor_toolbar.h"
#include "editor/palette.h"
#include "editor/resources/editor_resources.h"
#include "editor/staff_view.h"
#include "notation/items.h"
#include "notation/score.h"
#include "platform/testing.h"
#include "winlib/winlib.h"

using namespace vell::editor;
using namespace vell::notation;
using namespace vell::winlib;

namespace {

// InitInstance is empty, so building the application opens no window; a test that needs a frame
// makes its own.
class PicturesApplication : public Application {
public:
    PicturesApplication()
        : Application(GetModuleHandle(nullptr), 0, "", SW_SHOW, "Pictures Test") {}
    void InitInstance() override {}
};

// Gives each test its own application and registered pictures. A test that only loads resources
// leaves `frame` null, which is why TearDown checks it.
class PicturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<PicturesApplication>();
        // Tests look pictures up by number, and the toolbar and palette carry them, so
        // registration comes before a test body loads or builds anything.
        RegisterEditorResources();
    }
    void TearDown() override {
        if (frame) frame->Destroy();
        // Runs what destroying the frame left in the queue while the application still exists;
        // resetting `app` first would leave those messages without it.
        vell::testing::RunUntilIdle();
        app.reset();
    }
    std::unique_ptr<PicturesApplication> app;
    MdiFrame* frame = nullptr;
};

struct Size {
    int width, height;
};

// Gives the expected size for a picture number by range: 3118 is 52 by 20, and 2011 matches no
// range and falls through to 40 by 24. A picture numbered outside these ranges is therefore held
// to the navigator's size until it gets a line here.
Size PictureSize(int id) {
    if (id >= 3000 && id <= 3012) return {24, 24};
    if (id >= 3130 && id <= 3136) return {24, 24};
    if (id >= 3100 && id <= 3113) return {52, 52};
    if (id >= 3114 && id <= 3117) return {52, 60};
    if (id >= 3118 && id <= 3121) return {52, 20};
    return {40, 24};  // the navigator's
}

TEST_F(PicturesTest, EveryButtonPictureIsThereAtItsSizeWithInkOnTheFace) {
    // Starts with the four navigator pictures; the toolbar's come from its own table, so a button
    // added there is checked without touching this test, and the palette's 22 are numbered 3100 to
    // 3121.
    std::vector<int> ids = {2011, 2012, 2026, 2037};
    for (const auto& place : EditorToolbar::BUTTONS) ids.push_back(place.bitmap);
    for (int id = 3100; id <= 3121; ++id) ids.push_back(id);
    for (int id : ids) {
        const HBITMAP bitmap = LoadBitmap(ProgramInstance(), MAKEINTRESOURCE(id));
        // Stops at the first missing picture, because the size and pixel checks below mean nothing
        // without a bitmap.
        ASSERT_NE(bitmap, 0u) << id;
        BITMAP info{};
        GetObject(bitmap, sizeof info, &info);
        const Size want = PictureSize(id);
        EXPECT_EQ(info.bmWidth, want.width) << id;
        EXPECT_EQ(info.bmHeight, want.height) << id;
        const vell::testing::Picture picture = vell::testing::ReadBitmapPicture(bitmap);
        int black = 0, face = 0;
        // A comparison counts as 0 or 1, so each sum is the number of pixels in exactly that
        // colour. A near black or a slightly different grey adds to neither.
        for (DWORD pixel : picture.pixels) {
            black += pixel == RGB(0, 0, 0);
            face += pixel == RGB(192, 192, 192);
        }
        EXPECT_GT(black, 8) << id << " shows nothing";
        // The bound scales with the picture: a 40 by 24 one has 960 pixels, so more than 320 must
        // be the face grey, while the nine black pixels needed above are the same for every size.
        EXPECT_GT(face, picture.width * picture.height / 3) << id << " is not on the button face";
        DeleteObject(bitmap);
    }
    EXPECT_NE(LoadIcon(ProgramInstance(), MAKEINTRESOURCE(2000)), 0u);
    EXPECT_NE(LoadCursor(ProgramInstance(), MAKEINTRESOURCE(5000)), 0u);
    EXPECT_NE(LoadCursor(ProgramInstance(), MAKEINTRESOURCE(5001)), 0u);
}

TEST_F(PicturesTest, EachButtonCarriesThePictureOfItsOwnSize) {
    frame = new MdiFrame("Editor", 0, 0, 680, 500, nullptr);
    auto* toolbar = new EditorToolbar(frame);
    auto* palette = new Palette(frame);
    frame->ShowToolbar(TRUE);
    frame->Create();
    // The button sizes are read after the queue has drained, when the frame and its children have
    // been created.
    vell::testing::RunUntilIdle();
    for (WORD id = 1200; id <= 1221; ++id) {
        BitmapButton* button = palette->Button(id);
        ASSERT_NE(button, nullptr);
        // Palette button numbers and picture numbers run in step, 1900 apart: button 1214 carries
        // picture 3114 and must be 52 by 60. Renumbering one side alone breaks this.
        const Size want = PictureSize(id + 1900);
        EXPECT_EQ(button->imageWidth, want.width) << id;
        EXPECT_EQ(button->imageHeight, want.height) << id;
    }
    for (const auto& place : EditorToolbar::BUTTONS) {
        EXPECT_EQ(toolbar->Button(place.command)->imageWidth, 24) << place.command;
        EXPECT_EQ(toolbar->Button(place.command)->imageHeight, 24) << place.command;
    }
}

TEST_F(PicturesTest, ChoosingAToolShowsTheInsertCursorOnTheCanvasAndReleasingItTheNormalOne) {
    frame = new MdiFrame("Editor", 0, 0, 680, 500, nullptr);
    auto* palette = new Palette(frame);
    frame->Create();
    // CreateScore takes an array of stave lists; with one stave, the address of this single
    // pointer serves as that array.
    ListNode* rest = NewItemNode(new Rest(4, false));
    auto* view = new StaffView(frame, CreateScore(1, &rest), "Untitled");
    frame->CreateChild(view);
    vell::testing::RunUntilIdle();
    // Insert mode belongs to StaffView as a whole and not to one view, so it is cleared here to
    // start from a known state.
    StaffView::LeaveInsertMode();

    // The checks below compare handles, so they rely on the view's cursor and these loads giving
    // the same handle for the same number.
    const HCURSOR normal = LoadCursor(ProgramInstance(), MAKEINTRESOURCE(5000));
    const HCURSOR insert = LoadCursor(ProgramInstance(), MAKEINTRESOURCE(5001));
    // Goes through injected mouse input, and drains the queue so that the button has toggled
    // before the test looks at it.
    auto click = [&](WORD id) {
        vell::testing::InjectMousePress(palette->Button(id)->handle, 5, 5, 1);
        vell::testing::InjectMouseRelease(palette->Button(id)->handle, 5, 5, 1);
        vell::testing::RunUntilIdle();
    };
    // The pointer must move over the canvas before the cursor is read, since a window chooses its
    // cursor in answer to mouse movement.
    auto shown = [&] {
        vell::testing::InjectMouseMove(view->canvas->handle, 60, 60);
        vell::testing::RunUntilIdle();
        return vell::testing::ShownCursor(view->canvas->handle);
    };
    click(1205);
    EXPECT_TRUE(palette->Pressed(1205));
    EXPECT_EQ(shown(), insert);
    // The second click on the same button releases it, which ends insert mode and brings the
    // normal cursor back.
    click(1205);
    EXPECT_FALSE(palette->Pressed(1205));
    EXPECT_EQ(shown(), normal);
}

}  // namespace
