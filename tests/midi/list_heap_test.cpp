/*
 * Checks the observable contract of a doubly linked list with inline payloads and of a
 * fixed-capacity heap ordered by a comparison callback. List tests build their input with ListOf,
 * change it through the LIST_ calls and read it back with Values, which also verifies the back
 * links. Heap tests insert pointers to events the test itself owns and empty the heap with Drain,
 * so an expected result is a sequence of addresses or of non-decreasing times.
 */
#include <gtest/gtest.h>

#include <vector>

#include "midi/event.h"
#include "midi/heap.h"
#include "midi/list.h"

namespace {

// Nodes carrying an int, so a list reads back as the values in order.
ListNode* Node(int value) {
    // The size passed in covers the links as well as the payload, so the int needs its own room on
    // top of LIST_LINK_SIZE.
    ListNode* n = LIST_NewList(LIST_LINK_SIZE + sizeof(int));
    *LIST_Payload<int>(n) = value;
    return n;
}

ListNode* ListOf(std::initializer_list<int> values) {
    ListNode* tail = nullptr;
    // LIST_Nconc answers the running tail, which becomes the left side of the next append. With no
    // values the tail stays null, and so does the result.
    for (int v : values) tail = LIST_Nconc(tail, Node(v));
    return LIST_First(tail);
}

std::vector<int> Values(ListNode* any) {
    std::vector<int> out;
    ListNode* prev = nullptr;
    // Because prev starts as null, the head is also required to have a null back link.
    for (ListNode* n = LIST_First(any); n; prev = n, n = n->next) {
        EXPECT_EQ(n->prev, prev) << "back link broken";
        out.push_back(*LIST_Payload<int>(n));
    }
    return out;
}

// Zero-based and unchecked: i must be non-negative and smaller than the number of nodes from head
// onward, or the walk dereferences null.
ListNode* Nth(ListNode* head, int i) {
    while (i--) head = head->next;
    return head;
}

TEST(List, LengthCountsTheWholeListFromAnyNode) {
    EXPECT_EQ(LIST_Length(nullptr), 0);
    ListNode* list = ListOf({1, 2, 3, 4, 5});
    for (int i = 0; i < 5; ++i) EXPECT_EQ(LIST_Length(Nth(list, i)), 5);
    EXPECT_EQ(LIST_First(Nth(list, 3)), list);
    EXPECT_EQ(*LIST_Payload<int>(LIST_Last(Nth(list, 1))), 5);
    EXPECT_EQ(LIST_First(nullptr), nullptr);
    EXPECT_EQ(LIST_Last(nullptr), nullptr);
    EXPECT_EQ(LIST_DestroyList(Nth(list, 2)), nullptr);
}

TEST(List, NconcJoinsTailToHeadAndAnswersTheRunningTail) {
    ListNode* a = ListOf({1, 2});
    ListNode* b = ListOf({3, 4});
    // Passing b's last node still joins all of b, and the answer is the combined tail, 4.
    EXPECT_EQ(LIST_Nconc(a, Nth(b, 1)), Nth(b, 1));
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3, 4}));
    ListNode* tail = LIST_Last(a);
    EXPECT_EQ(LIST_Nconc(tail, nullptr), tail);
    EXPECT_EQ(LIST_Nconc(a, nullptr), tail);
    ListNode* c = Node(9);
    EXPECT_EQ(LIST_Nconc(nullptr, c), c);
    EXPECT_EQ(LIST_Nconc(nullptr, nullptr), nullptr);
    // This also releases the nodes of b, which now belong to a's list.
    LIST_DestroyList(a);
    LIST_DestroyList(c);
}

TEST(List, InsertPutsTheWholeListBeforeThePosition) {
    ListNode* list = ListOf({1, 2, 3});
    // Into the middle, given any node of the inserted list.
    ListNode* items = ListOf({7, 8});
    EXPECT_EQ(LIST_Insert(items->next, Nth(list, 2)), items);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 7, 8, 3}));
    // Before the head: the inserted head becomes the whole list's head.
    ListNode* front = ListOf({0});
    EXPECT_EQ(LIST_Insert(front, list), front);
    EXPECT_EQ(LIST_First(list), front);
    EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 2, 7, 8, 3}));
    // Null items change nothing; a null position links nothing.
    EXPECT_EQ(LIST_Insert(nullptr, Nth(front, 4)), front);
    ListNode* lone = ListOf({5, 6});
    EXPECT_EQ(LIST_Insert(lone->next, nullptr), lone);
    EXPECT_EQ(Values(lone), (std::vector<int>{5, 6}));
    EXPECT_EQ(Values(front), (std::vector<int>{0, 1, 2, 7, 8, 3}));
    LIST_DestroyList(front);
    LIST_DestroyList(lone);
}

TEST(List, RemoveAnswersSuccessorElsePredecessorElseNull) {
    ListNode* list = ListOf({1, 2, 3});
    ListNode* after = LIST_Remove(list->next);
    EXPECT_EQ(*LIST_Payload<int>(after), 3);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));
    // Node 3 has no successor, so the answer falls back to its predecessor, 1.
    ListNode* newTail = LIST_Remove(after);
    EXPECT_EQ(newTail, list);
    EXPECT_EQ(newTail->next, nullptr);
    EXPECT_EQ(LIST_Remove(list), nullptr);
    EXPECT_EQ(LIST_Remove(nullptr), nullptr);
}

TEST(List, ReverseKeepsTheNodeAndSplitCutsInFrontOfIt) {
    ListNode* list = ListOf({1, 2, 3, 4});
    ListNode* second = list->next;
    EXPECT_EQ(LIST_Reverse(second), second);
    // The pointer still refers to the node holding 2, now third; Values starts from 4 because it
    // rewinds to the head first.
    EXPECT_EQ(Values(second), (std::vector<int>{4, 3, 2, 1}));
    ListNode* head = LIST_First(second);  // 4
    // Split at a head: no first part, the list stays whole.
    EXPECT_EQ(LIST_Split(head), nullptr);
    EXPECT_EQ(LIST_Length(head), 4);
    ListNode* three = head->next;
    ListNode* firstTail = LIST_Split(three->next);  // in front of 2
    EXPECT_EQ(firstTail, three);
    EXPECT_EQ(Values(head), (std::vector<int>{4, 3}));
    EXPECT_EQ(Values(second), (std::vector<int>{2, 1}));
    EXPECT_EQ(LIST_Split(nullptr), nullptr);
    LIST_DestroyList(head);
    LIST_DestroyList(second);
}

// Stops at the first null from ExtractMin, leaving the heap empty but ready for new inserts.
std::vector<MidiEvent*> Drain(BHeap* heap) {
    std::vector<MidiEvent*> out;
    while (void* item = ExtractMin(heap)) out.push_back(static_cast<MidiEvent*>(item));
    return out;
}

TEST(Heap, EqualTimesComeOutInTheSiftRulesOrder) {
    MidiEvent e1{}, e2{}, e3{};
    e1.time = 5;
    e2.time = 5;
    e3.time = 3;
    BHeap* heap = CreateBHeap(8, Midi_EventTimeLessP);
    ASSERT_NE(heap, nullptr);
    BHeapInsert(heap, &e1);
    BHeapInsert(heap, &e2);
    EXPECT_EQ(Drain(heap), (std::vector<MidiEvent*>{&e2, &e1}));
    BHeapInsert(heap, &e1);
    BHeapInsert(heap, &e2);
    BHeapInsert(heap, &e3);
    // Ties do not follow insertion order: e1 and e2 alone come out as e2, e1, but adding e3 turns
    // them round. Code using the heap cannot treat it as stable.
    EXPECT_EQ(Drain(heap), (std::vector<MidiEvent*>{&e3, &e1, &e2}));
    EXPECT_EQ(ExtractMin(heap), nullptr);
    DestroyBHeap(heap);
    DestroyBHeap(nullptr);
}

TEST(Heap, OrdersManyItemsAndIgnoresInsertsWhenFull) {
    std::vector<MidiEvent> events(40);
    // 17 and 40 share no factor, so the 40 times are distinct and cover -20 to 19 in scrambled
    // order: -20, -3, 14, -9 and so on.
    for (int i = 0; i < 40; ++i) events[i].time = (i * 17) % 40 - 20;
    BHeap* heap = CreateBHeap(32, Midi_EventTimeLessP);
    // Only the first 32 events fit; the last eight inserts are ignored. The heap holds pointers
    // into the vector, so it must not reallocate before the drain.
    for (auto& e : events) BHeapInsert(heap, &e);
    EXPECT_EQ(heap->count, 32);
    // Slots are counted from 1, so the 32 items occupy items[1] to items[32].
    const std::vector<void*> before(heap->items + 1, heap->items + 33);
    MidiEvent extra{};
    // Earlier than every stored time, so accepting it would have to disturb the order of the
    // slots.
    extra.time = -1000;
    BHeapInsert(heap, &extra);
    EXPECT_EQ(heap->count, 32);
    EXPECT_EQ(std::vector<void*>(heap->items + 1, heap->items + 33), before);
    const std::vector<MidiEvent*> out = Drain(heap);
    ASSERT_EQ(out.size(), 32u);
    for (std::size_t i = 1; i < out.size(); ++i) EXPECT_LE(out[i - 1]->time, out[i]->time);
    DestroyBHeap(heap);
}

}  // namespace
