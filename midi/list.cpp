/*
 * Builds and relinks doubly linked nodes whose payload shares their allocation. Functions that
 * need an end of a list walk to it from the node they are given, so their cost grows with its
 * length.
 */
#include "midi/list.h"

#include <cstdio>
#include <cstdlib>

ListNode* LIST_NewList(std::uint16_t size) {
    if (size < LIST_LINK_SIZE) size = LIST_LINK_SIZE;
    auto* node = static_cast<ListNode*>(std::malloc(size));
    if (!node) {
        std::fprintf(stderr, "List Module: Cannot perform malloc(%d)\n", size);
        std::exit(1);
    }
    node->next = nullptr;
    node->prev = nullptr;
    return node;
}

ListNode* LIST_First(ListNode* node) {
    if (!node) return nullptr;
    while (node->prev) node = node->prev;
    return node;
}

ListNode* LIST_Last(ListNode* node) {
    if (!node) return nullptr;
    while (node->next) node = node->next;
    return node;
}

std::uint16_t LIST_Length(ListNode* node) {
    if (!node) return 0;
    unsigned count = 1;
    for (ListNode* n = node->prev; n; n = n->prev) ++count;
    for (ListNode* n = node->next; n; n = n->next) ++count;
    // The count wraps at 16 bits: 65536 nodes answer 0.
    return static_cast<std::uint16_t>(count);
}

ListNode* LIST_DestroyList(ListNode* node) {
    ListNode* n = LIST_First(node);
    while (n) {
        ListNode* next = n->next;
        std::free(n);
        n = next;
    }
    return nullptr;
}

// Answers b as given, or the tail of a when b is null, not the head of the result. The two must be
// separate lists, or the join closes a ring.
ListNode* LIST_Nconc(ListNode* a, ListNode* b) {
    ListNode* tail = LIST_Last(a);
    if (!b) return tail;
    ListNode* head = LIST_First(b);
    if (tail) {
        tail->next = head;
        head->prev = tail;
    }
    return b;
}

// Puts the whole of items before position; the node answered heads the result only if position was
// a head.
ListNode* LIST_Insert(ListNode* items, ListNode* position) {
    if (!items) return LIST_First(position);
    ListNode* first = LIST_First(items);
    if (!position) return first;
    ListNode* last = LIST_Last(items);
    ListNode* before = position->prev;
    first->prev = before;
    if (before) before->next = first;
    last->next = position;
    position->prev = last;
    return first;
}

ListNode* LIST_Remove(ListNode* node) {
    if (!node) return nullptr;
    ListNode* next = node->next;
    ListNode* prev = node->prev;
    if (prev) prev->next = next;
    if (next) next->prev = prev;
    std::free(node);
    // Null here means that the list is now empty.
    return next ? next : prev;
}

ListNode* LIST_Reverse(ListNode* node) {
    ListNode* n = LIST_First(node);
    while (n) {
        ListNode* next = n->next;
        // With the links swapped, n->next leads backwards, so the walk goes on from the saved
        // next.
        n->next = n->prev;
        n->prev = next;
        n = next;
    }
    return node;
}

// The node becomes the head of its own list; the answer is the last node of the part before it, or
// null if there was none.
ListNode* LIST_Split(ListNode* node) {
    if (!node) return nullptr;
    ListNode* before = node->prev;
    if (before) before->next = nullptr;
    node->prev = nullptr;
    return before;
}
