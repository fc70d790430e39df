// Dialogs and their items: commands, Escape, scrolling, list notifications, closing.
#include "winlib_fixture.h"

namespace {

constexpr int kTemplate = 7200;
// Item ids differ from IDOK (1) and IDCANCEL (2), so the command 2 that Escape produces matches no
// item, and a dialog's result cannot be mistaken for an item's id.
constexpr int kOk = 10001;
constexpr int kCancel = 10002;
constexpr int kBar = 300;
constexpr int kCombo = 400;
constexpr int kCheck = 500;
constexpr int kList = 600;

// The ids tie these entries to TestDialog's members. LBS_NOTIFY is what makes the list report
// selections and double clicks, and LBS_MULTIPLESEL allows asking it for a set of selected items.
const DialogItemTemplate kItems[] = {
    {"BUTTON", "OK", kOk, WS_VISIBLE | BS_DEFPUSHBUTTON, 10, 80, 40, 14},
    {"BUTTON", "Cancel", kCancel, WS_VISIBLE | BS_PUSHBUTTON, 60, 80, 40, 14},
    {"SCROLLBAR", "", kBar, WS_VISIBLE | SBS_HORZ, 10, 10, 100, 10},
    {"COMBOBOX", "", kCombo, WS_VISIBLE | CBS_DROPDOWNLIST, 10, 30, 100, 60},
    {"BUTTON", "Check", kCheck, WS_VISIBLE | BS_AUTOCHECKBOX, 10, 60, 60, 12},
    {"LISTBOX", "", kList, WS_VISIBLE | LBS_NOTIFY | LBS_MULTIPLESEL, 110, 10, 40, 60},
};
const DialogTemplate kDialog{
    WS_POPUP | WS_CAPTION | DS_MODALFRAME, "Test", 0, 0, 160, 100, nullptr, 0, kItems,
    static_cast<int>(std::size(kItems))};

// Logs each hook call in a vector of its own, so tests can compare exact sequences of item ids. OK
// and Cancel also end the modal run; other items are just logged.
class TestDialog : public Dialog {
public:
    TestDialog()
        : Dialog(nullptr, kTemplate),
          ok(this, kOk),
          cancel(this, kCancel),
          bar(this, kBar),
          combo(this, kCombo),
          check(this, kCheck),
          list(this, kList) {}
    // Runs once per opening. The range and position set here are what the scrolling checks start
    // from.
    void OnInit() override {
        ++inits;
        bar.SetRange(0, 40);
        bar.SetPosition(5);
    }
    void OnCommand(int item) override {
        // Logged before the dialog is ended, so the closing command is part of the record.
        commands.push_back(item);
        if (item == kOk) EndModal(IDOK);
        if (item == kCancel) EndModal(IDCANCEL);
    }
    void OnSelChange(int item) override { selections.push_back(item); }
    void OnDoubleClick(int item) override { doubleClicks.push_back(item); }
    void OnScroll(int item) override { scrolls.push_back(item); }

    PushButton ok, cancel;
    ScrollBar bar;
    ComboBox combo;
    CheckBox check;
    ListBox list;
    int inits = 0;
    std::vector<int> commands, selections, doubleClicks, scrolls;
};

class DialogTest : public WinlibTest {
protected:
    void SetUp() override {
        WinlibTest::SetUp();
        // Static, so the entry outlives SetUp; the template it points at is a constant of the
        // file.
        static const ResourceEntry entry{ResourceKind::Dialog, MAKEINTRESOURCE(kTemplate), &kDialog,
                                         1};
        RegisterResources(&entry, 1);
    }
    void TearDown() override {
        // The hooks capture a test's local dialog by reference, so none may stay installed once
        // the test is over.
        vell::testing::SetDialogInitHook(nullptr);
        WinlibTest::TearDown();
    }
};

TEST_F(DialogTest, OkReachesOnCommandAndEscapeReachesNoChild) {
    TestDialog dialog;
    // Execute does not return until the dialog ends, so the steps of a modal test run inside this
    // hook. It is called after OnInit, which is why inits is already 1.
    vell::testing::SetDialogInitHook([&](HWND window, int templateId) {
        EXPECT_EQ(templateId, kTemplate);
        EXPECT_EQ(dialog.inits, 1);
        vell::testing::PressDlgKey(window, VK_ESCAPE);  // command 2: no item has that id
        EXPECT_TRUE(IsWindow(window));
        vell::testing::ClickDlgItem(window, kOk);
    });
    EXPECT_EQ(dialog.Execute(), IDOK);
    // An exact comparison: a command from Escape would show up here as an extra entry.
    EXPECT_EQ(dialog.commands, std::vector<int>{kOk});
    EXPECT_EQ(dialog.handle, 0u);
}

TEST_F(DialogTest, ClosingTheDialogEndsItWithTwoAndRunningItAgainLeavesNoStaleBinding) {
    TestDialog dialog;
    vell::testing::SetDialogInitHook([](HWND window, int) { SendMessage(window, WM_CLOSE, 0, 0); });
    // The same object runs twice. An entry left in the window table by the first run would show in
    // the count, which must be zero after each.
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(dialog.Execute(), 2);
        EXPECT_EQ(TheWindowTable().Count(), 0u);
    }
    // Closing by WM_CLOSE gives the result 2 without passing through OnCommand.
    EXPECT_TRUE(dialog.commands.empty());
}

TEST_F(DialogTest, ItemsAreRealisedAndNotificationsReachTheirHooks) {
    TestDialog dialog;
    vell::testing::SetDialogInitHook([&](HWND window, int) {
        const HWND bar = GetDlgItem(window, kBar);
        int low = -1, high = -1;
        GetScrollRange(bar, SB_CTL, &low, &high);
        EXPECT_EQ(high, 40);
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), 5);
        // Scroll messages go to the dialog and name the bar by its handle in the high word of
        // lParam, from which the dialog finds the item.
        SendMessage(window, WM_HSCROLL, SB_PAGEDOWN, MAKELPARAM(0, static_cast<WORD>(bar)));
        SendMessage(window, WM_HSCROLL, SB_THUMBTRACK, MAKELPARAM(99, static_cast<WORD>(bar)));
        // The thumb position 99 is beyond the range of 0 to 40 and is clamped to 40, both in the
        // object and in the control.
        EXPECT_EQ(dialog.bar.position, 40);
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), 40);
        EXPECT_EQ(dialog.scrolls, (std::vector<int>{kBar, kBar}));

        dialog.combo.AddString("first");
        // The second argument is stored with the entry as its item data, read back below from
        // index 1.
        dialog.combo.AddString("second", 77);
        EXPECT_EQ(dialog.combo.GetCount(), 2);
        EXPECT_EQ(SendDlgItemMessage(window, kCombo, CB_GETITEMDATA, 1, 0), 77);
        vell::testing::ChooseDlgListItem(window, kCombo, 1);
        dialog.combo.Clear();
        EXPECT_EQ(dialog.combo.GetCount(), 0);

        for (const char* line : {"one", "two", "three"}) dialog.list.AddString(line);
        // The final argument asks for a double click, so the list reports a selection and a double
        // click for one choice.
        vell::testing::ChooseDlgListItem(window, kList, 1, true);
        int count = 0;
        // The array belongs to the caller and is released with delete[]. With nothing selected the
        // result is null, as checked after Clear.
        WORD* selected = dialog.list.GetSelectedItems(&count);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(selected[0], 1);
        delete[] selected;
        EXPECT_EQ(dialog.selections, (std::vector<int>{kCombo, kList}));
        EXPECT_EQ(dialog.doubleClicks, std::vector<int>{kList});
        dialog.list.Clear();
        EXPECT_EQ(dialog.list.GetCount(), 0);
        EXPECT_EQ(dialog.list.GetSelectedItems(), nullptr);

        // The check box toggles itself and also sends a command, so kCheck comes before kCancel in
        // the final record.
        vell::testing::ClickDlgItem(window, kCheck);
        EXPECT_EQ(dialog.check.checked, 1);
        // Has to come last, as it ends the modal run.
        vell::testing::ClickDlgItem(window, kCancel);
    });
    EXPECT_EQ(dialog.Execute(), IDCANCEL);
    EXPECT_EQ(dialog.commands, (std::vector<int>{kCheck, kCancel}));
}

TEST_F(DialogTest, AModelessDialogIsBoundUntilClosed) {
    TestDialog dialog;
    dialog.Create();
    ASSERT_NE(dialog.handle, 0u);
    // Kept aside because closing resets dialog.handle, and the test still has to ask whether that
    // window exists.
    const HWND window = dialog.handle;
    EXPECT_EQ(dialog.modal, 0);
    EXPECT_EQ(dialog.inits, 1);
    // While the dialog is open the table leads from the window to this object; after Close the
    // entry must be gone.
    EXPECT_EQ(TheWindowTable().Find(window), &dialog);
    vell::testing::ClickDlgItem(window, kCheck);
    EXPECT_EQ(dialog.commands, std::vector<int>{kCheck});
    dialog.Close();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(dialog.handle, 0u);
    EXPECT_EQ(TheWindowTable().Count(), 0u);
}

}  // namespace
