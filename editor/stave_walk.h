// Walks over a stave's item list that the editing commands share: where a node lies,
// which group holds it, and the node after a whole top-level item.
#pragma once

#include "notation/score.h"

namespace vell::editor {

// Whether `node` is one of the nodes of the list that starts at `head`.
bool NodeInList(ListNode* head, ListNode* node);
// The group node whose members include `node` (never `node` itself), or null.
ListNode* EnclosingGroupNode(ListNode* node);
// The last node of the item at `node`: a group's last member, else the node itself.
ListNode* ItemEnd(ListNode* node);
bool IsGroupNode(const ListNode* node);
bool IsItemOfKind(const ListNode* node, notation::ItemKind kind);

// The stave's list head after `node` has become the first node when it has no predecessor.
void FixStaveHead(notation::Score* score, int stave);

// Unlinks first..last from their list (without freeing) and answers first; the chain
// keeps its inner links and ends with null on both sides.
ListNode* DetachChain(ListNode* first, ListNode* last);
// Links a detached chain after `after` (at the head of the stave when null).
void AttachChain(notation::Score* score, int stave, ListNode* after, ListNode* chain);
// Destroys every item of a detached chain and frees its nodes.
void DestroyChain(ListNode* chain);

}  // namespace vell::editor
