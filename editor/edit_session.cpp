/*
 * Turns a view's selection into the gaps an editing command works between, and carries its change
 * through to history and screen. A session reads stave, a and b when built; once the command has
 * changed the lists, Commit resets formatting, pushes the recorded step and redraws, while
 * TouchOnly rolls the recorder back. A stave is one linked list with group nodes standing among
 * the items, so removals here must also keep group bounds and the stave's head right.
 */
#include "editor/edit_session.h"

#include <cstdlib>
#include <cstring>

#include "editor/staff_selection.h"
#include "editor/staff_view.h"
#include "editor/stave_walk.h"
#include "notation/file.h"
#include "platform/user.h"
#include "winlib/window_object.h"

namespace vell::editor {

using namespace vell::notation;
using namespace vell::winlib;

EditSession::EditSession(StaffView& owner)
    : view(owner), score(owner.score), recorder(owner.score) {
    Refresh();
}

void EditSession::Refresh() {
    const Selection& s = score->selection;
    // A stave index out of range makes the session invalid; stave then falls to 0 and both gaps to
    // null, so check HasRange or HasPoint first.
    valid = s.valid && s.stave >= 0 && s.stave < score->staveCount;
    stave = valid ? s.stave : 0;
    a = valid ? s.start.after : nullptr;
    b = valid ? s.end.after : nullptr;
    // A gap after a group's own node lies before its first member, where the gap after
    // the group's predecessor lies too: a range ends there, without the group.
    while (b && b != a && IsGroupNode(b)) b = b->prev;
}

bool EditSession::HasRange() const {
    return valid && b && a != b;
}

// Two null gaps also count as a point, before the stave's first node. Refresh can produce a point
// too: with a at X and b at the group node right after X, b steps back to X.
bool EditSession::HasPoint() const {
    return valid && a == b;
}

ListNode* EditSession::Head() const {
    return score->staves[static_cast<std::size_t>(stave)];
}

ListNode* EditSession::RangeFirst() const {
    return a ? a->next : Head();
}

void EditSession::Beep() const {
    MessageBeep(MB_ICONEXCLAMATION);
}

void EditSession::Error(const char* text) const {
    ShowMessage(&view, text, "Error", MB_OK | MB_ICONEXCLAMATION);
}

int EditSession::Ask(const char* text, const char* caption) const {
    return ShowMessage(&view, text, caption, MB_YESNO | MB_ICONQUESTION);
}

namespace {

bool SelectionStillThere(Score* score) {
    const Selection& s = score->selection;
    if (!s.valid) return true;
    if (s.stave < 0 || s.stave >= score->staveCount) return false;
    ListNode* head = score->staves[static_cast<std::size_t>(s.stave)];
    return (!s.start.after || NodeInList(head, s.start.after)) &&
           (!s.end.after || NodeInList(head, s.end.after));
}

}  // namespace

// Does not read a, b and stave again, so call Refresh before using them after a commit.
void EditSession::Commit() {
    // Every stave the step touched is formatted again from its start.
    for (int s : recorder.CoveredStaves())
        if (s < score->staveCount) ResetStaveFormatting(score, s);
    score->laidOut = 0;
    view.history.Push(recorder.Finish());
    view.SetModified();
    if (!SelectionStillThere(score)) ClearViewSelection(view);
    UpdateHistoryConditions(view);
    view.Redraw();
}

void EditSession::TouchOnly() {
    recorder.Rollback();
    view.SetModified();
    view.Redraw();
}

void ClearViewSelection(StaffView& view) {
    view.score->selection = Selection{};
    Window* frame = dynamic_cast<Window*>(view.parent);
    if (!frame) return;
    frame->EnableCommands(VIEW_COND_1 | VIEW_COND_64 | VIEW_COND_ONE_ITEM | VIEW_COND_NOT_ONE_ITEM);
    frame->DisableCommands(VIEW_COND_NO_RANGE | VIEW_COND_NO_INSERTION);
}

void UpdateHistoryConditions(StaffView& view) {
    Window* frame = dynamic_cast<Window*>(view.parent);
    if (!frame) return;
    // Each condition lands in just one mask: with a step to undo and none to redo, enable holds
    // COND_NOTHING_TO_UNDO and disable holds COND_NOTHING_TO_REDO.
    unsigned enable = 0, disable = 0;
    (view.history.CanUndo() ? enable : disable) |= COND_NOTHING_TO_UNDO;
    (view.history.CanRedo() ? enable : disable) |= COND_NOTHING_TO_REDO;
    if (enable) frame->EnableCommands(enable);
    if (disable) frame->DisableCommands(disable);
}

Bar* FormattedBar(Score* score, int stave, int index) {
    if (index < 0 || stave < 0 || stave >= score->staveCount) return nullptr;
    FormatStave(score, stave, index);
    return StaveBar(score, stave, index);
}

void InsertChainAt(Score* score, int stave, ListNode* a, ListNode* chain) {
    AttachChain(score, stave, a, chain);
}

void RemoveItemNode(Score* score, int stave, ListNode* node) {
    if (ListNode* g = EnclosingGroupNode(node)) {
        Group* group = static_cast<Group*>(ItemAt(g));
        // In a group over C, D and E, removing C moves first to D and removing E moves last to D;
        // a group losing its only member goes too.
        if (group->first == node && group->last == node) {
            LIST_Remove(g);
            group->Destroy();
        } else if (group->first == node) {
            group->first = node->next;
        } else if (group->last == node) {
            group->last = node->prev;
        }
        group->layoutValid = 0;
    }
    ListNode*& head = score->staves[static_cast<std::size_t>(stave)];
    ItemAt(node)->Destroy();
    // Noted before the node is unlinked, because the stave's head must move on to the next node if
    // this was the first.
    const bool wasHead = head == node;
    ListNode* next = node->next;
    LIST_Remove(node);
    if (wasHead) head = next;
    FixStaveHead(score, stave);
}

namespace {

void RemoveGroupNode(Score* score, int stave, ListNode* node) {
    ListNode*& head = score->staves[static_cast<std::size_t>(stave)];
    const bool wasHead = head == node;
    ListNode* next = node->next;
    ItemAt(node)->Destroy();
    LIST_Remove(node);
    if (wasHead) head = next;
}

Group* GroupAt(ListNode* node) {
    return static_cast<Group*>(ItemAt(node));
}

}  // namespace

// Works in two passes: the group around a is cut or removed, then the group nodes from there up to
// b are removed. Members beyond b are regrouped with the same type. b should not be a group node,
// since that node would go and the caller's pointer is not updated.
void BreakGroupsInRange(Score* score, int stave, ListNode*& a, ListNode* b) {
    ListNode* first = a ? a->next : score->staves[static_cast<std::size_t>(stave)];
    if (!first || !b) return;
    // The group holding A, if its members reach into the range.
    ListNode* g = nullptr;
    if (a) g = IsGroupNode(a) ? a : EnclosingGroupNode(a);
    if (g) {
        Group* group = GroupAt(g);
        bool lastInRange = false;
        bool bInside = false;
        for (ListNode* n = first; n; n = n->next) {
            if (n == group->last) lastInRange = true;
            if (n == b) break;
        }
        for (ListNode* m = group->first; m; m = m->next) {
            if (m == b && m != group->last) bInside = true;
            if (m == group->last) break;
        }
        const int type = group->type;
        ListNode* groupLast = group->last;
        if (group->first == first) {
            if (a == g) a = g->prev;
            RemoveGroupNode(score, stave, g);
            // Members after B keep a group of their own.
            if (bInside) MakeGroup(type, b->next, groupLast, false);
        } else if (lastInRange || bInside) {
            // With C, D, E and F grouped, a at C and b at D, the old group now ends at C and E to
            // F are regrouped; with b at F it only shrinks to C.
            group->last = a;
            group->layoutValid = 0;
            if (bInside) MakeGroup(type, b->next, groupLast, false);
        }
    }
    // Taken again, because the first pass may have moved a or replaced the head.
    first = a ? a->next : score->staves[static_cast<std::size_t>(stave)];
    for (ListNode* n = first; n;) {
        ListNode* next = n->next;
        const bool atEnd = n == b;
        if (IsGroupNode(n)) {
            Group* group = GroupAt(n);
            const int type = group->type;
            ListNode* groupLast = group->last;
            bool bMember = false;
            for (ListNode* m = group->first; m; m = m->next) {
                if (m == b && m != groupLast) bMember = true;
                if (m == groupLast) break;
            }
            RemoveGroupNode(score, stave, n);
            if (bMember) MakeGroup(type, b->next, groupLast, false);
        }
        if (atEnd) break;
        n = next;
    }
    FixStaveHead(score, stave);
}

// The caller owns the new array. Voices are copied byte by byte, so Voice must stay trivially
// copyable; a count of zero or less gives null.
Voice* CopyVoices(const Voice* voices, int count) {
    if (count <= 0) return nullptr;
    Voice* copy = new Voice[static_cast<std::size_t>(count)];
    std::memcpy(copy, voices, sizeof(Voice) * static_cast<std::size_t>(count));
    return copy;
}

// Keeps the Chord object itself, so pointers to it stay good. The swap hands it the new voices and
// leaves the old array with the temporary. Pass an array the chord does not already hold, such as
// one from CopyVoices.
void RebuildChord(Chord* chord, Voice* voices, int count, std::uint32_t marks, int type,
                  bool dotted) {
    Chord fresh(voices, count, marks, type, dotted);
    std::swap(chord->voices, fresh.voices);
    std::swap(chord->voiceCount, fresh.voiceCount);
    chord->marks = fresh.marks;
    chord->accidentalWidth = 0;
    chord->SetDuration(type, dotted);
}

std::string CutToLine(const std::string& text) {
    return CutToFileLine(text);
}

}  // namespace vell::editor
