/*
 * Checks the two containers that window objects rely on: the table that maps window handles to
 * objects, and the linked list of a parent's children. The table grows in blocks of 16 entries,
 * keeps registration order, searches from the front and gives its storage back when it becomes
 * empty. The list tests remove nodes at either end and then append or walk again, since a wrong
 * head or tail shows up only in the next operation.
 */
#include "winlib/window_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "winlib/window_object.h"

using namespace vell::winlib;

namespace {

// The table never looks inside the objects, so distinct addresses stand for them.
std::vector<WindowObject*> FakeObjects(int count) {
    // Static, so the addresses stay valid after the return and are the same on every call. The
    // pointers are one byte apart and must not be dereferenced; count may be at most 64.
    static char storage[64];
    std::vector<WindowObject*> objects;
    for (int i = 0; i < count; ++i) objects.push_back(reinterpret_cast<WindowObject*>(storage + i));
    return objects;
}

TEST(WindowTable, SixteenEntriesFitTheFirstBlockAndTheSeventeenthGrowsItKeepingEntries) {
    WindowTable table;
    const auto objects = FakeObjects(17);
    for (int i = 0; i < 16; ++i) table.Register(static_cast<HWND>(100 + i), objects[i]);
    EXPECT_EQ(table.Capacity(), 16u);
    EXPECT_EQ(table.FreeSpace(), 0u);

    // Handle 116 continues the 100 + i pattern, so the loop below covers old and new entries
    // alike. Free space becomes 32 - 17 = 15.
    table.Register(116, objects[16]);
    EXPECT_EQ(table.Capacity(), 32u);
    EXPECT_EQ(table.Count(), 17u);
    EXPECT_EQ(table.FreeSpace(), 15u);
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(table.At(i).handle, static_cast<HWND>(100 + i));
        EXPECT_EQ(table.Find(static_cast<HWND>(100 + i)), objects[i]);
    }
}

TEST(WindowTable, RemovingTheOnlyEntryFreesTheStorageAndRegisteringAgainAllocatesAfresh) {
    WindowTable table;
    const auto objects = FakeObjects(2);
    table.Register(7, objects[0]);
    table.Unregister(objects[0]);
    EXPECT_FALSE(table.HasStorage());
    EXPECT_EQ(table.Capacity(), 0u);
    EXPECT_EQ(table.Find(7), nullptr);

    table.Register(8, objects[1]);
    EXPECT_TRUE(table.HasStorage());
    EXPECT_EQ(table.Capacity(), 16u);
    EXPECT_EQ(table.Find(8), objects[1]);
}

TEST(WindowTable, UnregisterShiftsLaterEntriesDownInOrderAndFindTakesTheFirstMatch) {
    WindowTable table;
    const auto objects = FakeObjects(4);
    table.Register(1, objects[0]);
    table.Register(2, objects[1]);
    table.Register(3, objects[2]);
    table.Register(2, objects[3]);  // a stale duplicate handle: the first entry wins
    EXPECT_EQ(table.Find(2), objects[1]);

    // Entries are removed by object, not by handle. The other entry with handle 2 therefore stays,
    // moves down to index 2, and is what Find(2) returns from now on. Free space is 16 - 3 = 13.
    table.Unregister(objects[1]);
    ASSERT_EQ(table.Count(), 3u);
    EXPECT_EQ(table.At(0).object, objects[0]);
    EXPECT_EQ(table.At(1).object, objects[2]);
    EXPECT_EQ(table.At(2).object, objects[3]);
    EXPECT_EQ(table.FreeSpace(), 13u);
    EXPECT_EQ(table.Find(2), objects[3]);
    table.Unregister(objects[1]);  // no longer there: nothing changes
    EXPECT_EQ(table.Count(), 3u);
}

TEST(ChildList, RemovalKeepsHeadAndTailRightSoAppendingAfterwardsWorks) {
    const auto objects = FakeObjects(3);
    ChildList list;
    for (auto* object : objects) list.Append(object);
    // Removing the tail must step it back to the node before. If it still pointed at the removed
    // node, the next Append would link to that node and the new entry would be lost to the cursor.
    list.Remove(objects[2]);  // the tail
    EXPECT_EQ(list.Tail()->object, objects[1]);
    list.Append(objects[2]);
    list.Remove(objects[0]);  // the head
    std::vector<WindowObject*> seen;
    ChildList::Cursor cursor(list);
    while (WindowObject* object = cursor.Next()) seen.push_back(object);
    EXPECT_EQ(seen, (std::vector<WindowObject*>{objects[1], objects[2]}));
    // What is left is first the head of two nodes and then the sole node, whose removal must clear
    // head and tail together.
    list.Remove(objects[1]);
    list.Remove(objects[2]);
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(list.Tail(), nullptr);
}

}  // namespace
