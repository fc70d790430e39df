// Posting from other threads: order kept, nothing dropped, time indications coalesced,
// and a waiting loop woken. No QApplication here, so ThreadSanitizer sees only our code.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/user.h"

namespace {

// Exercises the message queue with work done on std::thread workers while the test's own thread
// reads through PeekMessage or GetMessage. Each test first calls Drain, which discards what is
// left in the shared queue, so that counts and order start from empty. The posts go to window 0,
// so they are read straight from the queue and no window procedure takes part. The last test sends
// instead of posting and looks only at the answer.
void Drain() {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
}

TEST(CrossThreadPosts, EveryPostFromOtherThreadsArrivesInEachThreadsOrder) {
    Drain();
    constexpr int kThreads = 3, kPosts = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // A refused post is tried again with the same i, so each thread's numbers enter the
            // queue as 0 to 199 without a gap.
            for (int i = 0; i < kPosts; ++i)
                while (!PostMessage(0, WM_USER + t, static_cast<WPARAM>(i), 0))
                    std::this_thread::yield();  // full: the GUI side is draining
        });
    std::vector<int> next(kThreads, 0);
    int received = 0;
    MSG m;
    const auto start = std::chrono::steady_clock::now();
    while (received < kThreads * kPosts &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        // An empty poll goes back to the loop condition, so the ten-second limit ends the wait if
        // a post is lost.
        if (!PeekMessage(&m, 0, 0, 0, PM_REMOVE)) continue;
        const int t = static_cast<int>(m.message - WM_USER);
        ASSERT_GE(t, 0);
        ASSERT_LT(t, kThreads);
        EXPECT_EQ(static_cast<int>(m.wParam), next[t]) << "thread " << t;
        // Going on from the value received reports one gap once: after 5 and then 7, the next
        // expected is 8.
        next[t] = static_cast<int>(m.wParam) + 1;
        ++received;
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(received, kThreads * kPosts);
}

TEST(CrossThreadPosts, ALatestOnlyMessageFromTheTimerThreadKeepsOnlyTheNewestWaiting) {
    Drain();
    const UINT tick = RegisterWindowMessage("VELLMIDI Time Indication");
    const UINT finished = RegisterWindowMessage("VELLMIDI Finished");
    ASSERT_TRUE(KeepOnlyLatestPost(tick));  // as the playback engine registers it
    std::thread timer([&] {
        for (int i = 1; i <= 5000; ++i) PostMessage(0, tick, 7, i);
        PostMessage(0, finished, 0, 42);
    });
    timer.join();  // the GUI was "busy" for the whole playback
    MSG m;
    std::vector<MSG> got;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) got.push_back(m);
    ASSERT_EQ(got.size(), 2u) << "the queue did not grow with the posts";
    EXPECT_EQ(got[0].message, tick);
    EXPECT_EQ(got[0].wParam, 7u);
    EXPECT_EQ(got[0].lParam, 5000);
    EXPECT_EQ(got[1].message, finished);
    EXPECT_EQ(got[1].lParam, 42);
}

TEST(CrossThreadPosts, APostFromAnotherThreadWakesAWaitingGetMessage) {
    Drain();
    std::atomic<bool> posted{false};
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // Set before the post, so a GetMessage that returned for any earlier reason would find it
        // still false.
        posted = true;
        PostMessage(0, WM_USER + 99, 1, 2);
    });
    MSG m;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(posted.load());
    EXPECT_EQ(m.message, WM_USER + 99u);
    EXPECT_LT(waited, std::chrono::seconds(5));
    poster.join();
}

TEST(CrossThreadPosts, SendMessageFromAnotherThreadDoesNotRunTheProcedure) {
    Drain();  // makes this thread the GUI thread
    LRESULT r = -1;
    std::thread other([&] { r = SendMessage(1, WM_USER, 0, 0); });
    other.join();
    EXPECT_EQ(r, 0);
}

}  // namespace
