/*
 * Helpers for searching, cutting and joining the doubly linked node lists that hold a stave's
 * items. A group's members follow the group's own node in the same list, so ranges are found by
 * walking. Moving nodes means detaching a chain and attaching it elsewhere, with the stave's head
 * pointer kept right.
 */
#include "editor/stave_walk.h"

#include <cstdlib>

namespace vell::editor {

using namespace vell::notation;

bool NodeInList(ListNode* head, ListNode* node) {
    if (!node) return false;
    for (ListNode* n = head; n; n = n->next)
        if (n == node) return true;
    return false;
}

bool IsGroupNode(const ListNode* node) {
    return node && ItemAt(node)->Kind() == ItemKind::Group;
}

bool IsItemOfKind(const ListNode* node, ItemKind kind) {
    return node && ItemAt(node)->Kind() == kind;
}

// Only the nearest group before the node is examined; if its first-to-last run does not contain
// the node, the answer is null.
ListNode* EnclosingGroupNode(ListNode* node) {
    if (!node) return nullptr;
    for (ListNode* n = node->prev; n; n = n->prev) {
        if (!IsGroupNode(n)) continue;
        Group* group = static_cast<Group*>(ItemAt(n));
        for (ListNode* m = group->first; m; m = m->next) {
            if (m == node) return n;
            if (m == group->last) break;
        }
        return nullptr;
    }
    return nullptr;
}

// A group without a last member ends at its own node.
ListNode* ItemEnd(ListNode* node) {
    if (IsGroupNode(node)) {
        Group* group = static_cast<Group*>(ItemAt(node));
        if (group->last) return group->last;
    }
    return node;
}

void FixStaveHead(Score* score, int stave) {
    ListNode*& head = score->staves[static_cast<std::size_t>(stave)];
    if (head) head = LIST_First(head);
}

// Stave heads are not touched, so a caller cutting off the first node must set the head itself.
ListNode* DetachChain(ListNode* first, ListNode* last) {
    if (!first) return nullptr;
    ListNode* before = first->prev;
    ListNode* after = last->next;
    if (before) before->next = after;
    if (after) after->prev = before;
    first->prev = nullptr;
    last->next = nullptr;
    return first;
}

// The chain must already be detached, as its outer links are overwritten. A null after puts it at
// the front and makes it the head.
void AttachChain(Score* score, int stave, ListNode* after, ListNode* chain) {
    if (!chain) return;
    ListNode*& head = score->staves[static_cast<std::size_t>(stave)];
    ListNode* last = LIST_Last(chain);
    ListNode* next = after ? after->next : head;
    chain->prev = after;
    last->next = next;
    if (next) next->prev = last;
    if (after)
        after->next = chain;
    else
        head = chain;
}

void DestroyChain(ListNode* chain) {
    for (ListNode* n = chain; n;) {
        // Read before the node is freed.
        ListNode* next = n->next;
        ItemAt(n)->Destroy();
        std::free(n);
        n = next;
    }
}

}  // namespace vell::editor
