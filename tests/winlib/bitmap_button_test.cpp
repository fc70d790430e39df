// Bitmap buttons: the prepared double image, the drawn states read back from the window's
// backing image, and the press and release rules of each kind.
#include <cstring>

#include "winlib_fixture.h"

namespace {

constexpr int kBitmap = 7300;
constexpr int kImageW = 8, kImageH = 6;
// Leaves a margin of 6 pixels at the sides and 5 above and below the 8 by 6 image, room for the
// bevel and for the one-pixel shift when pressed.
constexpr int kButtonW = 20, kButtonH = 16;
constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255);
constexpr COLORREF kLightGrey = RGB(192, 192, 192);

// A 24-bit BMP, red on its left half and blue on its right.
std::vector<unsigned char> TwoColourBitmap() {
    // BMP rows are padded to a multiple of 4 bytes. Eight pixels take 24 bytes and need no
    // padding; ten would take 30 and be padded to 32.
    const int rowBytes = (kImageW * 3 + 3) & ~3;
    const int imageBytes = rowBytes * kImageH;
    // The 54 bytes are the 14-byte file header and the 40-byte info header. Fields not set below
    // stay zero, which for the compression field means plain uncompressed pixels.
    std::vector<unsigned char> file(54 + imageBytes, 0);
    auto put32 = [&](int at, std::uint32_t v) { std::memcpy(&file[at], &v, 4); };
    auto put16 = [&](int at, std::uint16_t v) { std::memcpy(&file[at], &v, 2); };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, kImageW);
    // A positive height means that rows are stored bottom-up; since all rows here are alike, the
    // writing loop can ignore that.
    put32(22, kImageH);
    put16(26, 1);
    put16(28, 24);
    put32(34, static_cast<std::uint32_t>(imageBytes));
    for (int y = 0; y < kImageH; ++y)
        for (int x = 0; x < kImageW; ++x) {
            unsigned char* p = &file[54 + y * rowBytes + x * 3];  // blue, green, red
            if (x < kImageW / 2)
                p[2] = 255;
            else
                p[0] = 255;
        }
    return file;
}

using Parent = Recording<Window>;

// Gives each test a parent window that records its messages and a bitmap resource to build buttons
// from. The parent is not created here: MakeButton does it once the first button is attached.
class BitmapButtonTest : public WinlibTest {
protected:
    void SetUp() override {
        WinlibTest::SetUp();
        // Static, as is the entry, so that the pixel bytes the entry points at stay valid after
        // SetUp returns.
        static const std::vector<unsigned char> bytes = TwoColourBitmap();
        static const ResourceEntry entry{ResourceKind::Bitmap, MAKEINTRESOURCE(kBitmap),
                                         bytes.data(), bytes.size()};
        RegisterResources(&entry, 1);
        parent = new Parent(nullptr, "Buttons", 0, 0, 200, 100, nullptr);
    }
    void TearDown() override {
        if (parent) parent->Destroy();
        WinlibTest::TearDown();
    }
    // The first button is attached while the parent has no window yet, and parent->Create() is
    // relied on to realise both. A later button finds the parent's handle set and is created by
    // itself. Running until idle lets the first paint happen before pixels are read.
    BitmapButton* MakeButton(int kind) {
        auto* button = new BitmapButton(parent, 55, kBitmap, kind);
        button->Move(30, 20, kButtonW, kButtonH);
        if (!parent->handle)
            parent->Create();
        else
            button->Create();
        vell::testing::RunUntilIdle();
        return button;
    }
    // Presses inside the button and releases with the pointer at `releaseAt` (client).
    void Click(BitmapButton* button, POINT releaseAt) {
        SendMessage(button->handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        // The pointer is moved in screen coordinates, while the release message still says (5, 5).
        // A release outside is therefore told by the cursor's position and not by the message.
        ClientToScreen(button->handle, &releaseAt);
        SetCursorPos(releaseAt.x, releaseAt.y);
        SendMessage(button->handle, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    }
    // Compares the whole wParam with the button's id and counts from the parent's first message,
    // so commands sent before a click would be included.
    int Commands() const {
        int n = 0;
        for (const MessageRecord& m : parent->seen) n += m.message == WM_COMMAND && m.wParam == 55;
        return n;
    }
    Parent* parent = nullptr;
};

TEST_F(BitmapButtonTest, PreparationPutsTheImageBesideItsCopyMergedWithMidGrey) {
    BitmapButton* button = MakeButton(BitmapButton::Momentary);
    ASSERT_NE(button->bitmap, 0u);
    EXPECT_EQ(button->imageWidth, kImageW);
    const auto image = vell::testing::ReadBitmapPicture(button->bitmap);
    ASSERT_EQ(image.width, 2 * kImageW);
    ASSERT_EQ(image.height, kImageH);
    // Merging is a bitwise OR: 128 lifts a zero channel to 128 and leaves 255 alone, so red
    // becomes (255, 128, 128) and blue (128, 128, 255).
    const COLORREF grey = RGB(128, 128, 128);
    // The mask drops the top byte of the picture's pixel, which a COLORREF made by RGB leaves at
    // zero.
    EXPECT_EQ(image.At(0, 0) & 0xFFFFFF, kRed);
    EXPECT_EQ(image.At(kImageW - 1, 0) & 0xFFFFFF, kBlue);
    for (int row = 0; row < kImageH; ++row) {
        // Odd rows start one pixel in, which leaves a column of the plain image.
        const COLORREF first = (row % 2) ? kRed : (kRed | grey);
        EXPECT_EQ(image.At(kImageW, row) & 0xFFFFFF, first) << "row " << row;
        EXPECT_EQ(image.At(kImageW + 1, row) & 0xFFFFFF, kRed | grey) << "row " << row;
        EXPECT_EQ(image.At(2 * kImageW - 1, row) & 0xFFFFFF, kBlue | grey) << "row " << row;
    }
}

TEST_F(BitmapButtonTest, RaisedAndPressedStatesAndTheGreyedLookAreDrawnIntoTheWindow) {
    BitmapButton* button = MakeButton(BitmapButton::Toggle);
    // With the sizes above the image starts at (6, 5) and its last column is 13.
    const int left = (kButtonW - kImageW) / 2, top = (kButtonH - kImageH) / 2;
    // Takes a new picture of the window at each call, so every check sees what has been drawn up
    // to that moment.
    auto pixel = [&](int x, int y) {
        return vell::testing::ReadWindowPicture(button->handle).At(x, y) & 0xFFFFFF;
    };
    // State 0, painted: image centred, white bevel top-left, black bevel bottom-right.
    EXPECT_EQ(pixel(left, top), kRed);
    EXPECT_EQ(pixel(left + kImageW - 1, top), kBlue);
    EXPECT_EQ(pixel(1, kButtonH / 2), kWhite);
    EXPECT_EQ(pixel(2, kButtonH / 2), kWhite);
    EXPECT_EQ(pixel(kButtonW - 2, kButtonH / 2), kBlack);
    EXPECT_EQ(pixel(kButtonW / 2, kButtonH - 2), kBlack);
    EXPECT_EQ(pixel(0, 0), kBlack);

    // State 2, drawn at once: image one pixel right and down inside a black outline.
    button->SetPressed(TRUE);
    EXPECT_EQ(pixel(left + 1, top + 1), kRed);
    // The image has moved to (7, 6), so its old corner must show the button's face again; a
    // leftover red pixel would mean the background was not redrawn.
    EXPECT_EQ(pixel(left, top), kLightGrey);
    EXPECT_EQ(pixel(1, kButtonH / 2), kBlack);
    EXPECT_EQ(pixel(2, kButtonH / 2), kLightGrey);
    EXPECT_EQ(pixel(kButtonW - 2, kButtonH / 2), kLightGrey);

    // State 1 through the owner-draw focus action looks raised.
    DRAWITEMSTRUCT item{ODT_BUTTON,
                        55,
                        0,
                        ODA_FOCUS,
                        0,
                        button->handle,
                        GetDC(button->handle),
                        RECT{0, 0, kButtonW, kButtonH},
                        0};
    // The button is still pressed from the step above, so the raised look has to come from the
    // item's focus action and zero state.
    SendMessage(button->handle, WM_DRAWITEM, 55, reinterpret_cast<LPARAM>(&item));
    ReleaseDC(button->handle, item.hDC);
    EXPECT_EQ(pixel(1, kButtonH / 2), kWhite);
    EXPECT_EQ(pixel(left, top), kRed);

    // Disabled: the greyed half is shown once the repaint comes.
    button->SetPressed(FALSE);
    // Released first, so that the greyed image is expected at the unshifted position.
    button->Enable(FALSE);
    vell::testing::RunUntilIdle();
    // The second image column is read because it is merged with grey on every row; the first one
    // stays plain on odd rows.
    EXPECT_EQ(pixel(left + 1, top), RGB(255, 128, 128));
    EXPECT_EQ(pixel(left + kImageW - 1, top), RGB(128, 128, 255));
}

// One click: the button's kind and state beforehand, where the release happens, and the state and
// number of WM_COMMAND messages expected afterwards.
struct ClickCase {
    const char* name;
    int kind;
    WORD pressedBefore;
    bool releaseInside;
    WORD pressedAfter;
    int commands;
};

class BitmapButtonClicks : public BitmapButtonTest,
                           public ::testing::WithParamInterface<ClickCase> {};

// SetPressed runs before the click and Commands() counts everything, so the expected totals also
// require that setting the state by code sends no command.
TEST_P(BitmapButtonClicks, FollowTheKindAndReleasingOutsideUndoesThePress) {
    const ClickCase& c = GetParam();
    BitmapButton* button = MakeButton(c.kind);
    button->SetPressed(c.pressedBefore);
    // The outside point is at x = 50, well past the right edge at 20.
    Click(button, c.releaseInside ? POINT{5, 5} : POINT{kButtonW + 30, 5});
    EXPECT_EQ(button->pressed, c.pressedAfter);
    EXPECT_EQ(Commands(), c.commands);
    // Whatever the kind and wherever the release, the mouse capture must be given back, or later
    // mouse input would keep going to this button.
    EXPECT_EQ(GetCapture(), 0u);
}

// A release outside restores the state before the press: a raised toggle ends at 0, a press-only
// button that was down ends at 1, and neither sends a command. The names become test names, so
// they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BitmapButtonClicks,
    ::testing::Values(
        ClickCase{"MomentarySpringsUp", BitmapButton::Momentary, 0, true, 0, 1},
        ClickCase{"KindThreeSpringsUp", BitmapButton::MomentaryAlt, 0, true, 0, 1},
        ClickCase{"ToggleStaysDown", BitmapButton::Toggle, 0, true, 1, 1},
        ClickCase{"ToggleComesUpAgain", BitmapButton::Toggle, 1, true, 0, 1},
        ClickCase{"PressOnlyStaysDown", BitmapButton::PressOnly, 1, true, 1, 1},
        ClickCase{"ToggleReleasedOutside", BitmapButton::Toggle, 0, false, 0, 0},
        ClickCase{"MomentaryReleasedOutside", BitmapButton::Momentary, 0, false, 0, 0},
        ClickCase{"PressOnlyDownReleasedOutside", BitmapButton::PressOnly, 1, false, 1, 0}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return info.param.name; });

// Click sends its messages straight to the button's handle, so a disabled button is tested with a
// press and release addressed to it.
TEST_F(BitmapButtonTest, ADisabledButtonIgnoresClicks) {
    BitmapButton* button = MakeButton(BitmapButton::Toggle);
    button->Enable(FALSE);
    EXPECT_FALSE(IsWindowEnabled(button->handle));
    Click(button, POINT{5, 5});
    EXPECT_EQ(button->pressed, 0);
    EXPECT_EQ(Commands(), 0);
}

}  // namespace
