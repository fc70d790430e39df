// Windows, classes, creation and destruction order, the queue, timers, show and geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/shell.h"
#include "tests/platform/test_window.h"

using namespace test_window;

namespace {

// Runs the windowing layer through its Win32-style calls: class registration, creation and
// destruction, the message queue, timers, showing, geometry, mouse input, beeps and system
// metrics. Many tests register the recording class, create windows, let RunUntilIdle deal with
// what creation left pending, clear the log and then look at the messages one step caused. Others
// pump the queue by hand with PeekMessage or GetMessage to check order, filtering and waiting. The
// queue, the log and the registered classes outlast a single test, so what one test leaves behind
// can reach the next.
struct Created {
    void* param = nullptr;
    bool ncCreateFirst = false;
    HWND handle = 0;
};

LRESULT CreationProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    Log().push_back({w, m, wp, lp});
    if (m == WM_CREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
        // This is the last argument of CreateWindow, so a window of this class must be created
        // with the address of a Created: the lines below write through it.
        auto* rec = static_cast<Created*>(cs->lpCreateParams);
        rec->param = cs->lpCreateParams;
        rec->handle = w;
        // WM_NCCREATE is logged by this same procedure, so finding it at this point proves that it
        // came before WM_CREATE.
        rec->ncCreateFirst = Saw(w, WM_NCCREATE);
        // a send during creation reaches the window at once (re-entrant)
        SendMessage(w, WM_USER + 7, 1, 2);
    }
    return DefWindowProc(w, m, wp, lp);
}

TEST(Windows, CreationDeliversTheParameterInWmCreateBeforeCreateWindowReturns) {
    RegisterRecordingClass("CreationTest", CreationProc);
    // Handles are given out again, so entries of an earlier window could otherwise pass for this
    // one's.
    Log().clear();
    Created rec;
    const HWND h = CreateWindow("CreationTest", "t", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0, 0,
                                GetModuleHandle(nullptr), &rec);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(rec.param, &rec);
    EXPECT_EQ(rec.handle, h);
    EXPECT_TRUE(rec.ncCreateFirst);
    const auto seen = MessagesOf(h);
    const auto create = std::find(seen.begin(), seen.end(), WM_CREATE);
    ASSERT_NE(create, seen.end());
    // CreationProc logs WM_CREATE before it sends, so a send that runs at once is the very next
    // entry. One put off until later would stand behind the other creation messages.
    EXPECT_EQ(*(create + 1), WM_USER + 7) << "the send made inside WM_CREATE runs inside it";
    EXPECT_TRUE(Saw(h, WM_SIZE));
    DestroyWindow(h);
}

LRESULT RefusingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // Answering -1 to WM_CREATE refuses the window: it is destroyed and CreateWindow answers 0.
    if (m == WM_CREATE) return -1;
    return DefWindowProc(w, m, wp, lp);
}

TEST(Windows, ARefusedCreationAnswersZeroAndLeavesNoWindow) {
    RegisterRecordingClass("Refusing", RefusingProc);
    const HWND h = CreateWindow("Refusing", "", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, 0, 0,
                                GetModuleHandle(nullptr), nullptr);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(CreateWindow("NoSuchClass", "", 0, 0, 0, 1, 1, 0, 0, 0, nullptr), 0u);
    EXPECT_EQ(CreateWindow("TestWindow", "", WS_CHILD, 0, 0, 1, 1, 0, 0, 0, nullptr), 0u)
        << "a child needs a parent";
}

TEST(Windows, ClassNamesCompareWithoutCaseAndSystemClassesAnswerWithoutInstance) {
    RegisterRecordingClass("EditMDIFrame");
    WNDCLASS wc{};
    EXPECT_TRUE(GetClassInfo(GetModuleHandle(nullptr), "editmdiframe", &wc));
    EXPECT_EQ(wc.lpfnWndProc, &RecordingProc);
    // Instance 0 looks among the system classes alone, so a class the program registered is not
    // found there.
    EXPECT_FALSE(GetClassInfo(0, "EditMDIFrame", &wc)) << "not a system class";
    EXPECT_TRUE(GetClassInfo(0, "mdiclient", &wc));
    EXPECT_FALSE(GetClassInfo(GetModuleHandle(nullptr), "Unregistered", &wc));
    // The same name in other case and with another procedure. Registration must fail, and the
    // lookup afterwards must still give RecordingProc.
    WNDCLASS again{};
    again.lpfnWndProc = DefWindowProc;
    again.lpszClassName = "EDITMDIFRAME";
    EXPECT_EQ(RegisterClass(&again), 0) << "the first registration fixes the class";
    EXPECT_TRUE(GetClassInfo(GetModuleHandle(nullptr), "EditMDIFrame", &wc));
    EXPECT_EQ(wc.lpfnWndProc, &RecordingProc);
}

// The order the window library depends on: the parent's WM_DESTROY while every child
// still exists, then each child's.
std::vector<std::pair<HWND, bool>> g_destroyed;  // (window, its first child still a window)
LRESULT DestroyOrderProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // A window without children gets 0 from GetWindow, and IsWindow(0) is false, so the flag is
    // true only for a parent whose first child still exists.
    if (m == WM_DESTROY) g_destroyed.push_back({w, IsWindow(GetWindow(w, GW_CHILD)) != 0});
    return DefWindowProc(w, m, wp, lp);
}

TEST(Windows, DestroyWindowSendsWmDestroyToTheParentFirstThenToEachChild) {
    RegisterRecordingClass("DestroyOrder", DestroyOrderProc);
    const HWND top = MakeTopLevel("DestroyOrder");
    const HWND a = MakeChild(top, 1, 0, 0, 50, 50, "DestroyOrder");
    const HWND a1 = MakeChild(a, 11, 0, 0, 10, 10, "DestroyOrder");
    const HWND b = MakeChild(top, 2, 60, 0, 50, 50, "DestroyOrder");
    // an owned top-level window (the palette) goes with its owner
    const HWND owned = CreateWindow("DestroyOrder", "palette", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50,
                                    top, 0, GetModuleHandle(nullptr), nullptr);
    ASSERT_TRUE(top && a && a1 && b && owned);
    EXPECT_EQ(GetParent(owned), top);
    g_destroyed.clear();
    ASSERT_TRUE(DestroyWindow(top));
    std::vector<HWND> order;
    for (auto& [w, childAlive] : g_destroyed) order.push_back(w);
    // The owned window goes first, then the tree from the top down, each parent before its
    // children and siblings in creation order. So a1, the child of a, comes before b.
    EXPECT_EQ(order, (std::vector<HWND>{owned, top, a, a1, b}));
    // Entry 1 is top, as the order above has just shown.
    EXPECT_TRUE(g_destroyed[1].second) << "children exist while the parent handles WM_DESTROY";
    for (HWND h : {top, a, a1, b, owned}) EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(DestroyWindow(top)) << "a stale handle fails safely";
    EXPECT_EQ(SendMessage(a, WM_USER, 0, 0), 0);
}

// Handles go round, so one comes back to a later window: nothing of the window that had it
// before may stick to it, whichever part of the layer kept it.
TEST(Windows, AHandleGivenOutAgainStartsWithoutTheStateOfTheWindowThatHadIt) {
    RegisterRecordingClass();
    const HWND top = MakeTopLevel();
    // Makes a scrollable view and a check box under top. A nonzero handle is asked for again for
    // the view, and the next number for the box, so the first pair must have received neighbouring
    // handles; the assertions after the second call check both.
    const auto make = [top](HWND handle) {
        if (handle) vell::testing::ReuseWindowHandle(handle);
        const HWND view = MakeChild(top, 1, 0, 0, 200, 100, "TestWindow", WS_VSCROLL);
        if (handle) vell::testing::ReuseWindowHandle(handle + 1);
        const HWND box =
            CreateWindow("BUTTON", "Loop", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 110, 80, 20,
                         top, static_cast<HMENU>(2), GetModuleHandle(nullptr), nullptr);
        return std::pair{view, box};
    };
    const auto [view, box] = make(0);
    ASSERT_TRUE(view && box);
    DragAcceptFiles(view, TRUE);
    SetScrollRange(view, SB_VERT, 0, 50, TRUE);
    SetScrollPos(view, SB_VERT, 30, TRUE);
    SendMessage(box, BM_SETCHECK, BST_CHECKED, 0);
    // DropFiles answers the window that took the files. Checking it here shows that the state was
    // really set before the handle is given up, without which the checks on the new window would
    // prove nothing.
    ASSERT_EQ(vell::testing::DropFiles(view, {"/tmp/a.vlm"}, POINT{5, 5}), view);
    vell::testing::RunUntilIdle();
    DestroyWindow(view);
    DestroyWindow(box);

    const auto [again, boxAgain] = make(view);
    ASSERT_EQ(again, view) << "the hook gives the handle out again";
    ASSERT_EQ(boxAgain, box);
    EXPECT_EQ(vell::testing::DropFiles(again, {"/tmp/a.vlm"}, POINT{5, 5}), 0u)
        << "drops were accepted by the window that had the handle";
    int low = -1, high = -1;
    EXPECT_FALSE(GetScrollRange(again, SB_VERT, &low, &high));
    // It started as -1, so 0 shows that GetScrollRange writes the range even when it answers
    // FALSE.
    EXPECT_EQ(high, 0);
    EXPECT_EQ(GetScrollPos(again, SB_VERT), 0);
    EXPECT_EQ(SendMessage(boxAgain, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    DestroyWindow(top);
    vell::testing::RunUntilIdle();
}

TEST(Windows, CloseByDefaultDestroysAndTextRoundTripsItsBytes) {
    RegisterRecordingClass();
    const HWND h = MakeTopLevel();
    const char bytes[] = "Caf\xE9 \xFF\xFE name";  // not UTF-8: shown replaced, kept exact
    SetWindowText(h, bytes);
    char back[64];
    EXPECT_EQ(GetWindowText(h, back, sizeof back), static_cast<int>(std::strlen(bytes)));
    EXPECT_STREQ(back, bytes);
    // A buffer of 4 holds three characters and the terminator. The answer is the number copied,
    // not the length of the whole text.
    EXPECT_EQ(GetWindowText(h, back, 4), 3);
    EXPECT_STREQ(back, "Caf");
    SendMessage(h, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(h));
}

// A program's SetWindowText reaches the class: a control shows the new text at once, and a
// window of the program's own class sees WM_SETTEXT.
TEST(Windows, SetWindowTextGoesThroughTheProcedureSoControlsShowIt) {
    RegisterRecordingClass();
    const HWND top = MakeTopLevel();
    struct Case {
        const char* cls;
        DWORD style;
    };
    const Case cases[] = {{"BUTTON", BS_PUSHBUTTON},
                          {"BUTTON", BS_AUTOCHECKBOX},
                          {"STATIC", SS_LEFT},
                          {"EDIT", ES_AUTOHSCROLL},
                          {"TestWindow", 0}};
    // Ids rise from 300 in the order of the table, so the push button is 300 and can be fetched by
    // that id after the loop.
    int id = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        const HWND h =
            CreateWindow(c.cls, "before", WS_CHILD | WS_VISIBLE | c.style, 0, 0, 80, 24, top,
                         static_cast<HMENU>(id++), GetModuleHandle(nullptr), nullptr);
        ASSERT_NE(h, 0u);
        // Cleared after creation, so a WM_SETTEXT found below comes from SetWindowText and not
        // from the first caption.
        Log().clear();
        EXPECT_TRUE(SetWindowText(h, "Bar: 12"));
        char back[32];
        EXPECT_EQ(GetWindowText(h, back, sizeof back), 7);
        EXPECT_STREQ(back, "Bar: 12");
        // The recording class draws no text of its own, so for it the message in the log is the
        // evidence. For the native controls it is the text on display.
        if (std::strcmp(c.cls, "TestWindow") == 0)
            EXPECT_TRUE(Saw(h, WM_SETTEXT));
        else
            EXPECT_EQ(vell::testing::ShownText(h), "Bar: 12");
    }
    // Bytes that are not UTF-8 are shown replaced but read back exact.
    const HWND button = GetDlgItem(top, 300);
    const char bytes[] = "Caf\xE9";
    SetWindowText(button, bytes);
    char back[16];
    GetWindowText(button, back, sizeof back);
    EXPECT_STREQ(back, bytes);
    EXPECT_NE(vell::testing::ShownText(button), bytes);
    EXPECT_FALSE(SetWindowText(0, "x"));
    DestroyWindow(top);
}

// The track and event lists take the user's font by WM_SETFONT: the control must show it.
TEST(Windows, WmSetFontGivesANativeControlTheFontAndWmGetFontAnswersIt) {
    RegisterRecordingClass();
    const HWND top = MakeTopLevel();
    const HWND list =
        CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_NOTIFY, 0, 0, 200, 120, top,
                     static_cast<HMENU>(40), GetModuleHandle(nullptr), nullptr);
    ASSERT_NE(list, 0u);
    EXPECT_EQ(SendMessage(list, WM_GETFONT, 0, 0), 0);
    // A negative height asks for a character height and not a cell height, so the test compares
    // the list with the measured tmHeight and not with 30.
    const HFONT big = CreateFont(-30, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, "MS Sans Serif");
    const int before = vell::testing::ShownFontHeight(list);
    SendMessage(list, WM_SETFONT, big, TRUE);
    EXPECT_EQ(SendMessage(list, WM_GETFONT, 0, 0), static_cast<LRESULT>(big));
    const HDC dc = GetDC(top);
    SelectObject(dc, big);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    ReleaseDC(top, dc);
    // The list must show the font at the height the device context reports for it. Differing from
    // the earlier height as well rules out a list that ignored the message and happened to match.
    EXPECT_EQ(vell::testing::ShownFontHeight(list), tm.tmHeight);
    EXPECT_NE(vell::testing::ShownFontHeight(list), before);
    // Something that is not a font changes nothing.
    SendMessage(list, WM_SETFONT, GetStockObject(BLACK_PEN), TRUE);
    EXPECT_EQ(SendMessage(list, WM_GETFONT, 0, 0), static_cast<LRESULT>(big));
    DestroyWindow(top);
    DeleteObject(big);
}

TEST(Queue, PostedMessagesComeInOrderBeforePaintAndPaintOnlyWhenTheQueueIsEmpty) {
    RegisterRecordingClass();
    const HWND h = MakeTopLevel();
    vell::testing::RunUntilIdle();
    InvalidateRect(h, nullptr, TRUE);
    PostMessage(h, WM_USER + 1, 0, 0);
    PostMessage(h, WM_USER + 2, 0, 0);
    PostMessage(0, WM_USER + 3, 0, 0);  // a thread message
    MSG m;
    std::vector<UINT> got;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
        got.push_back(m.message);
        DispatchMessage(&m);  // hwnd 0 is accepted
        // Stops only after the paint has been dispatched, because the check of the update region
        // below relies on DefWindowProc having handled it.
        if (m.message == WM_PAINT) break;
    }
    EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_PAINT}));
    EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE)) << "the default paint validated";
    DestroyWindow(h);
}

TEST(Queue, MessagesForADestroyedWindowAreDroppedAndQuitEndsGetMessage) {
    RegisterRecordingClass();
    const HWND h = MakeTopLevel();
    vell::testing::RunUntilIdle();
    PostMessage(h, WM_USER + 9, 0, 0);
    DestroyWindow(h);
    EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0)) << "posting to a stale handle fails";
    const HWND other = MakeTopLevel();
    PostQuitMessage(3);
    MSG m;
    // GetMessage answers FALSE for WM_QUIT alone among the messages it delivers, and the 3 given
    // to PostQuitMessage comes back in wParam.
    EXPECT_EQ(GetMessage(&m, other, 0, 0), FALSE) << "a window filter still lets the quit through";
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    DestroyWindow(other);
}

TEST(Queue, PeekMessageWaitsBrieflyBeforeAnsweringNone) {
    MSG m;
    // A message left waiting would make the first poll below answer TRUE.
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
    const auto start = std::chrono::steady_clock::now();
    int polls = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(50)) {
        EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
        ++polls;
    }
    // a spinning poll would manage many thousands in 50 ms
    EXPECT_LT(polls, 50);
}

TEST(Queue, PmNoRemoveLeavesTheMessageAndFiltersSelectARange) {
    PostMessage(0, WM_USER + 20, 5, 6);
    PostMessage(0, WM_USER + 30, 7, 8);
    MSG m;
    // Equal bounds let just one message number through, so the second post is found although an
    // older one waits in front. PM_NOREMOVE then leaves both for the unfiltered reads, which take
    // them in posting order.
    ASSERT_TRUE(PeekMessage(&m, 0, WM_USER + 30, WM_USER + 30, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 7u);
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 20);
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 30);
}

TEST(Queue, RegisteredMessagesAreStableAndIgnoreCase) {
    const UINT a = RegisterWindowMessage("VELLMIDI Finished");
    // Registered messages have the range 0xC000 to 0xFFFF to themselves, clear of numbers counted
    // up from WM_USER.
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessage("vellmidi finished"), a);
    EXPECT_EQ(RegisterWindowMessage("VELLMIDI Finished"), a);
    const UINT b = RegisterWindowMessage("Vellumtide Auto Load File");
    EXPECT_NE(a, b);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
    EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
}

TEST(Queue, ALatestOnlyMessageKeepsItsNewestPostWhileOtherPostsAllArrive) {
    RegisterRecordingClass();
    const UINT tick = RegisterWindowMessage("Queue Test Tick");
    const UINT level = RegisterWindowMessage("Queue Test Level");
    ASSERT_TRUE(KeepOnlyLatestPost(tick));
    ASSERT_TRUE(KeepOnlyLatestPost(level));
    EXPECT_TRUE(KeepOnlyLatestPost(tick)) << "registering twice is no error";
    const UINT plain = RegisterWindowMessage("Queue Test Plain");
    // More windows than there are slots: a destroyed window gives its slots back.
    for (int round = 0; round < 40; ++round) {
        const HWND h = MakeTopLevel();
        vell::testing::RunUntilIdle();
        PostMessage(h, tick, 3, 100);
        PostMessage(h, plain, 0, 1);
        PostMessage(h, level, 0, 7);
        PostMessage(h, tick, 3, 200);
        PostMessage(h, plain, 0, 2);
        PostMessage(h, tick, 3, 300);
        PostMessage(h, level, 0, 8);
        MSG m;
        std::vector<std::pair<UINT, LPARAM>> got;
        // A paint has to be dispatched and not just removed: WM_PAINT comes back for as long as
        // the window has an invalid region, and this loop would not end.
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE))
            if (m.message == WM_PAINT)
                DispatchMessage(&m);
            else if (m.hwnd == h)
                got.push_back({m.message, m.lParam});
        // A newer post takes over the place of the one waiting. Ticks 100, 200 and 300 leave 300
        // where 100 stood, ahead of plain 1, and level 8 stands where 7 was, between the two plain
        // posts.
        ASSERT_EQ(got, (std::vector<std::pair<UINT, LPARAM>>{
                           {tick, 300}, {plain, 1}, {level, 8}, {plain, 2}}))
            << "round " << round;
        PostMessage(h, tick, 3, 400);  // a new one after delivery queues again
        ASSERT_TRUE(PeekMessage(&m, h, tick, tick, PM_REMOVE));
        EXPECT_EQ(m.lParam, 400);
        PostMessage(h, tick, 3, 500);  // waiting when the window goes: dropped with it
        DestroyWindow(h);
        // Window 0 asks for messages of any window, so a tick left over from h would still be
        // found here.
        EXPECT_FALSE(PeekMessage(&m, 0, tick, tick, PM_REMOVE));
    }
}

TEST(Timers, WmTimerArrivesThroughTheQueueUntilKilled) {
    RegisterRecordingClass();
    const HWND h = MakeTopLevel();
    vell::testing::RunUntilIdle();
    ASSERT_NE(SetTimer(h, 1, 20, nullptr), 0u);
    MSG m;
    int timers = 0;
    const auto start = std::chrono::steady_clock::now();
    // Two arrivals show that the timer repeats. The limit of two seconds ends the loop if they do
    // not come.
    while (timers < 2 && std::chrono::steady_clock::now() - start < std::chrono::seconds(2))
        if (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
            if (m.message == WM_TIMER) {
                EXPECT_EQ(m.hwnd, h);
                EXPECT_EQ(m.wParam, 1u);
                ++timers;
            }
            DispatchMessage(&m);
        }
    EXPECT_EQ(timers, 2);
    EXPECT_TRUE(KillTimer(h, 1));
    EXPECT_FALSE(KillTimer(h, 1));
    const auto after = std::chrono::steady_clock::now();
    // 60 ms is three periods of the 20 ms timer, long enough for one that is still running to show
    // itself.
    while (std::chrono::steady_clock::now() - after < std::chrono::milliseconds(60))
        if (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
            EXPECT_NE(m.message, WM_TIMER);
        }
    DestroyWindow(h);
}

// Shared by NestingTimerProc and the test after it: how many calls are running now, the most that
// ran at once, the calls in all and the turns of the nested loop.
int g_timerDepth = 0, g_timerMaxDepth = 0, g_timerCalls = 0, g_nestedPolls = 0;
void NestingTimerProc(HWND, UINT, UINT, DWORD) {
    ++g_timerCalls;
    // The depth goes up before the maximum is taken, so a call on its own gives 1 and a call made
    // from within the nested loop would give 2.
    g_timerMaxDepth = std::max(g_timerMaxDepth, ++g_timerDepth);
    // a handler that runs a loop of its own (a dialog, a message box)
    MSG m;
    const auto start = std::chrono::steady_clock::now();
    // 80 ms is eight periods of the 10 ms timer, so it falls due again while its procedure is
    // still running, and the dispatch below gives it every chance to re-enter.
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(80)) {
        if (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
        ++g_nestedPolls;
    }
    --g_timerDepth;
}

TEST(Timers, AThreadTimerCallsItsProcedureAndNeverReentersItself) {
    // Without a window the timer is known by the id answered here, which KillTimer needs later.
    const UINT id = SetTimer(0, 0, 10, NestingTimerProc);
    ASSERT_NE(id, 0u);
    MSG m;
    const auto start = std::chrono::steady_clock::now();
    while (g_timerCalls < 2 && std::chrono::steady_clock::now() - start < std::chrono::seconds(3))
        if (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    KillTimer(0, id);
    EXPECT_GE(g_timerCalls, 2);
    EXPECT_EQ(g_timerMaxDepth, 1);
    // the overdue timer being handled does not make the nested loop spin
    EXPECT_LT(g_nestedPolls, 100 * g_timerCalls);
}

TEST(Show, ShowWithoutActivationOnAVisibleWindowRepaintsItWhole) {
    RegisterRecordingClass();
    const HWND h = MakeTopLevel();
    vell::testing::RunUntilIdle();
    // If a region were already waiting to be painted, finding one after ShowWindow would prove
    // nothing.
    ASSERT_FALSE(GetUpdateRect(h, nullptr, FALSE));
    // The answer tells whether the window was visible before the call, not whether the call
    // worked. The same goes for SW_HIDE below.
    EXPECT_TRUE(ShowWindow(h, SW_SHOWNA));
    RECT r;
    ASSERT_TRUE(GetUpdateRect(h, &r, FALSE));
    RECT client;
    GetClientRect(h, &client);
    // The update rectangle is in client coordinates, so matching the client's right and bottom
    // means that it reaches the far corner.
    EXPECT_EQ(r.right, client.right);
    EXPECT_EQ(r.bottom, client.bottom);
    Log().clear();
    vell::testing::RunUntilIdle();
    EXPECT_TRUE(Saw(h, WM_PAINT));
    EXPECT_TRUE(ShowWindow(h, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(h));
    DestroyWindow(h);
}

TEST(Show, RestoringOrShowingNormalOrMaximisedActivatesATopLevelWindowAndShowNaDoesNot) {
    RegisterRecordingClass();
    const HWND behind = MakeTopLevel(), front = MakeTopLevel();
    for (const int command : {SW_RESTORE, SW_SHOWNORMAL, SW_SHOWMAXIMIZED}) {
        // front becomes active again in each round, so each command has to take the activation
        // away from it by itself.
        ShowWindow(front, SW_SHOW);
        ASSERT_EQ(GetActiveWindow(), front);
        ShowWindow(behind, command);
        EXPECT_EQ(GetActiveWindow(), behind) << "show command " << command;
    }
    // behind is still active from the last round, and showing front this way must leave it so.
    ShowWindow(front, SW_SHOWNA);
    EXPECT_EQ(GetActiveWindow(), behind);
    DestroyWindow(front);
    DestroyWindow(behind);
}

TEST(Geometry, MoveWindowSetsTheOuterRectangleAndReportsTheClientSize) {
    RegisterRecordingClass();
    const HWND top = MakeTopLevel();
    const HWND child = MakeChild(top, 5, 10, 20, 100, 50);
    const HWND bordered = MakeChild(top, 6, 0, 0, 40, 30, "TestWindow", WS_BORDER);
    vell::testing::RunUntilIdle();
    RECT r;
    GetClientRect(child, &r);
    EXPECT_EQ(r.right, 100);
    EXPECT_EQ(r.bottom, 50);
    GetClientRect(bordered, &r);
    // The border takes one pixel on each side: 40 - 2 = 38.
    EXPECT_EQ(r.right, 38) << "the border is outside the client";
    Log().clear();
    MoveWindow(child, 5, 6, 70, 40, TRUE);
    // Records that a WM_SIZE was seen at all; without it a loop that matched nothing would pass
    // unnoticed.
    bool sized = false;
    for (const Seen& s : Log())
        if (s.window == child && s.message == WM_SIZE) {
            // WM_SIZE reports the client size, width in the low word and height in the high one.
            // This child has no border, so it equals the outer 70 by 40 given to MoveWindow.
            EXPECT_EQ(LOWORD(s.lParam), 70);
            EXPECT_EQ(HIWORD(s.lParam), 40);
            sized = true;
        }
    EXPECT_TRUE(sized);
    RECT outer, client;
    GetWindowRect(top, &outer);
    GetClientRect(top, &client);
    EXPECT_EQ(outer.right - outer.left, 320);
    EXPECT_GE(outer.right - outer.left, client.right) << "decorations, if any, lie outside";
    EXPECT_EQ(GetDlgItem(top, 5), child);
    EXPECT_EQ(GetDlgCtrlID(child), 5);
    DestroyWindow(top);
}

TEST(Geometry, TopLevelWindowsSitWhereAskedAndAnOwnedOneBesideItsOwner) {
    RegisterRecordingClass();
    const HWND frame = CreateWindow("TestWindow", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    400, 300, 0, 0, GetModuleHandle(nullptr), nullptr);
    vell::testing::RunUntilIdle();
    RECT f;
    GetWindowRect(frame, &f);
    const int captionPlus540 = GetSystemMetrics(SM_CYCAPTION) + 540;
    const HWND palette =
        CreateWindow("TestWindow", "palette", WS_OVERLAPPEDWINDOW | WS_VISIBLE, f.right + 8, 0, 104,
                     captionPlus540, frame, 0, GetModuleHandle(nullptr), nullptr);
    vell::testing::RunUntilIdle();
    RECT p;
    // The frame is measured again because its right edge, as it stands now, is what the palette is
    // compared with.
    GetWindowRect(frame, &f);
    GetWindowRect(palette, &p);
    // exact places are checked on a real X server (the smoke test); offscreen Qt shifts
    // tool windows by their decorations
    const int slack = 2 * GetSystemMetrics(SM_CXFRAME);
    // The place may be off by up to two frame widths, but the size checked below has to be exact.
    EXPECT_NEAR(p.left, f.right + 8, slack);
    EXPECT_NEAR(p.top, 0, slack);
    EXPECT_EQ(p.right - p.left, 104);
    EXPECT_EQ(p.bottom - p.top, captionPlus540);
    EXPECT_EQ(GetWindow(palette, GW_OWNER), frame);
    DestroyWindow(frame);
    EXPECT_FALSE(IsWindow(palette)) << "the owned window goes with its owner";
}

TEST(Queue, APostFromAnotherThreadWakesTheLoopWhileQtWaits) {
    RegisterRecordingClass();
    const HWND h = MakeTopLevel();
    vell::testing::RunUntilIdle();
    std::thread poster([h] {
        // The pause gives the main thread time to enter GetMessage, so that the post has to wake a
        // wait and is not simply found in the queue.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        PostMessage(h, WM_USER + 5, 1, 2);
    });
    MSG m{};
    // Keeps the last answer of GetMessage. Other messages are dispatched on the way; a quit would
    // end the loop with FALSE and fail the check after the join.
    BOOL got;
    while ((got = GetMessage(&m, 0, 0, 0)) && m.message != WM_USER + 5) DispatchMessage(&m);
    poster.join();
    EXPECT_TRUE(got);
    EXPECT_EQ(m.hwnd, h);
    EXPECT_EQ(m.lParam, 2);
    DestroyWindow(h);
}

TEST(Input, MouseEventsArriveAsQueuedMessagesWithClientCoordinates) {
    RegisterRecordingClass();
    const HWND top = MakeTopLevel();
    const HWND child = MakeChild(top, 1, 30, 40, 100, 80);
    vell::testing::RunUntilIdle();
    Log().clear();
    vell::testing::InjectMousePress(child, 7, 9, 1, true);
    vell::testing::InjectMouseRelease(child, 7, 9, 1);
    EXPECT_FALSE(Saw(child, WM_LBUTTONDOWN)) << "nothing is dispatched before the loop runs";
    vell::testing::RunUntilIdle();
    bool down = false;
    for (const Seen& s : Log())
        if (s.window == child && s.message == WM_LBUTTONDOWN) {
            EXPECT_EQ(GET_X_LPARAM(s.lParam), 7);
            EXPECT_EQ(GET_Y_LPARAM(s.lParam), 9);
            // The last argument of the press holds Shift. Masking with both bits and comparing
            // with both requires the two together and ignores other flags.
            EXPECT_EQ(s.wParam & (MK_LBUTTON | MK_SHIFT), MK_LBUTTON | MK_SHIFT);
            down = true;
        }
    EXPECT_TRUE(down);
    EXPECT_TRUE(Saw(child, WM_LBUTTONUP));
    // without CS_DBLCLKS a double click is a second press
    Log().clear();
    vell::testing::InjectDoubleClick(child, 1, 1, 1);
    vell::testing::RunUntilIdle();
    int presses = 0;
    for (const Seen& s : Log()) presses += s.window == child && s.message == WM_LBUTTONDOWN;
    EXPECT_EQ(presses, 2);
    EXPECT_FALSE(Saw(child, WM_LBUTTONDBLCLK));
    // under capture moves outside the window arrive in its coordinates, negative too
    SetCapture(child);
    Log().clear();
    // (5, 5) in top lies outside the child, which starts at (30, 40). In the child's coordinates
    // the move is (-25, -35).
    vell::testing::InjectMouseMove(top, 5, 5, true);
    vell::testing::RunUntilIdle();
    bool moved = false;
    for (const Seen& s : Log())
        if (s.window == child && s.message == WM_MOUSEMOVE) {
            // GET_X_LPARAM keeps the sign; LOWORD would read -25 as 65511.
            EXPECT_EQ(GET_X_LPARAM(s.lParam), 5 - 30);
            EXPECT_EQ(GET_Y_LPARAM(s.lParam), 5 - 40);
            moved = true;
        }
    EXPECT_TRUE(moved);
    ReleaseCapture();
    // a disabled window gets no input
    EnableWindow(child, FALSE);
    Log().clear();
    vell::testing::InjectMousePress(child, 7, 9, 1);
    vell::testing::RunUntilIdle();
    EXPECT_FALSE(Saw(child, WM_LBUTTONDOWN));
    DestroyWindow(top);
}

TEST(Beeps, MessageBeepIsRecordedAndReturnsAtOnce) {
    // TakeBeeps hands over the record and empties it, so this call throws away earlier beeps and
    // the last one below finds nothing.
    vell::testing::TakeBeeps();
    EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
    EXPECT_EQ(vell::testing::TakeBeeps(), (std::vector<UINT>{MB_ICONEXCLAMATION}));
    EXPECT_TRUE(vell::testing::TakeBeeps().empty());
}

TEST(Metrics, MetricsAndColoursComeFromTheWindowSystem) {
    EXPECT_GT(GetSystemMetrics(SM_CYCAPTION), 0);
    EXPECT_GT(GetSystemMetrics(SM_CXVSCROLL), 0);
    EXPECT_GT(GetSystemMetrics(SM_CXFRAME), 0);
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
    EXPECT_NE(GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_NE(LoadCursor(0, IDC_ARROW), 0u);
    EXPECT_NE(LoadCursor(0, IDC_WAIT), 0u);
    // System cursors are shared, so loading the same one twice answers the same handle.
    EXPECT_EQ(LoadCursor(0, IDC_WAIT), LoadCursor(0, IDC_WAIT));
    EXPECT_NE(LoadIcon(0, IDI_APPLICATION), 0u);
    EXPECT_EQ(LoadCursor(GetModuleHandle(nullptr), MAKEINTRESOURCE(5000)), 0u) << "none registered";
}

}  // namespace
