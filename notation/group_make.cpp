/*
 * Puts a group marker in front of a run of stave nodes; the members stay in the same list and the
 * group just points at the first and last. With dissolve set, MakeGroup first removes the group
 * already holding the run's first node and regroups what is left over on either side.
 */
#include "notation/score.h"

namespace vell::notation {

namespace {

ListNode* InsertGroupBefore(int type, ListNode* first, ListNode* last) {
    ListNode* node = NewItemNode(new Group(type, first, last));
    LIST_Insert(node, first);
    return node;
}

// The group whose members include `node`, if any.
ListNode* EnclosingGroup(ListNode* node) {
    for (ListNode* n = node->prev; n; n = n->prev) {
        Item* item = ItemAt(n);
        if (item->Kind() != ItemKind::Group) continue;
        Group* group = static_cast<Group*>(item);
        for (ListNode* m = group->first; m; m = m->next) {
            if (m == node) return n;
            if (m == group->last) break;
        }
        return nullptr;
    }
    return nullptr;
}

}  // namespace

ListNode* MakeGroup(int type, ListNode* first, ListNode* last, bool dissolve) {
    if (dissolve) {
        if (ListNode* enclosingNode = EnclosingGroup(first)) {
            Group* enclosing = static_cast<Group*>(ItemAt(enclosingNode));
            // Type and bounds are copied out because Destroy frees the group they are read from.
            const int oldType = enclosing->type;
            ListNode* oldFirst = enclosing->first;
            ListNode* oldLast = enclosing->last;
            LIST_Remove(enclosingNode);
            enclosing->Destroy();

            int before = 0;
            for (ListNode* m = oldFirst; m != first; m = m->next) ++before;
            if (before >= 2) InsertGroupBefore(oldType, oldFirst, first->prev);

            // Leftovers need two members to be regrouped. Taking C to D out of A to F leaves
            // groups A-B and E-F; taking B to E leaves A and F single.
            int after = 0;
            bool lastInside = false;
            for (ListNode* m = first; m; m = m->next) {
                if (lastInside) ++after;
                if (m == last) lastInside = true;
                if (m == oldLast) break;
            }
            if (lastInside && after >= 2) InsertGroupBefore(oldType, last->next, oldLast);
        }
    }
    return InsertGroupBefore(type, first, last);
}

}  // namespace vell::notation
