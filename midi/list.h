// The doubly linked list in which tracks, staves and most sequences are held.
// A list is handled through any of its nodes; an empty list is null.
#pragma once

#include <cstdint>

#include "midi/export.h"

struct __attribute__((packed)) ListNode {
    ListNode* next;
    ListNode* prev;
    // the payload follows the links in the same allocation
};

// Bytes taken by the links: node sizes passed to LIST_NewList include them.
constexpr unsigned LIST_LINK_SIZE = sizeof(ListNode);

inline void* LIST_Data(ListNode* node) {
    return reinterpret_cast<char*>(node) + LIST_LINK_SIZE;
}
inline const void* LIST_Data(const ListNode* node) {
    return reinterpret_cast<const char*>(node) + LIST_LINK_SIZE;
}
template <class T>
inline T* LIST_Payload(ListNode* node) {
    return static_cast<T*>(LIST_Data(node));
}

extern "C" {
VELLMIDI_EXPORT ListNode* LIST_NewList(std::uint16_t size);
VELLMIDI_EXPORT ListNode* LIST_First(ListNode* node);
VELLMIDI_EXPORT ListNode* LIST_Last(ListNode* node);
VELLMIDI_EXPORT std::uint16_t LIST_Length(ListNode* node);
VELLMIDI_EXPORT ListNode* LIST_DestroyList(ListNode* node);
VELLMIDI_EXPORT ListNode* LIST_Nconc(ListNode* a, ListNode* b);
VELLMIDI_EXPORT ListNode* LIST_Insert(ListNode* items, ListNode* position);
VELLMIDI_EXPORT ListNode* LIST_Remove(ListNode* node);
VELLMIDI_EXPORT ListNode* LIST_Reverse(ListNode* node);
VELLMIDI_EXPORT ListNode* LIST_Split(ListNode* node);
}
