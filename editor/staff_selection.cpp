/*
 * Tracks a mouse selection on one stave and keeps its markers on screen. Begin stores the press
 * point, Extend shows temporary markers during the drag, and Finish writes the result into the
 * score's selection and updates the command states. Markers are drawn by inversion, so drawing
 * them again at the same place erases them; the two shown flags record whether they are up. After
 * a repaint, AfterPaint clears those flags, shifts the selection along with its anchor item and
 * draws the markers afresh.
 */
#include "editor/staff_selection.h"

#include <algorithm>

#include "editor/staff_view.h"
#include "notation/items.h"
#include "notation/staff_geometry.h"
#include "platform/user.h"
#include "winlib/window_object.h"

namespace vell::editor {

using namespace vell::notation;
using namespace vell::winlib;

namespace {

// Shared by the whole file, not held per selection: the first taker clears it, so one request is
// served once.
bool resetRequested = false;

// The marker x lies 3 pixels left of the gap's x.
constexpr int kMarkerShift = 3;

// The condition names tell when commands are off: with a mere insertion point there is no range,
// so VIEW_COND_NO_RANGE is passed in disable.
void Conditions(Window* frame, unsigned enable, unsigned disable) {
    if (!frame) return;
    frame->EnableCommands(enable);
    frame->DisableCommands(disable);
}

void InvertPolyline(DrawingPrimitives* device, std::initializer_list<DrawPoint> points) {
    device->Polyline(LINE_INVERT, points.begin(), static_cast<int>(points.size()));
}

// Whether exactly one item lies between two gaps.
bool OneItemBetween(ListNode* left, ListNode* right, ListNode* staveHead) {
    ListNode* afterLeft = left ? left->next : staveHead;
    // A null right end is the head of the stave, so nothing can lie between the gaps.
    if (!right) return false;
    if (right == afterLeft) return true;
    ListNode* before = right->prev;
    // A group's node comes before its members in the list, so the group node and a single node
    // after it count as one item.
    if (before && before == afterLeft && ItemAt(before)->Kind() == ItemKind::Group) return true;
    // A whole group of several members is one item too.
    if (!afterLeft || ItemAt(afterLeft)->Kind() != ItemKind::Group) return false;
    return static_cast<Group*>(ItemAt(afterLeft))->last == right;
}

}  // namespace

void RequestSelectionResetFlag() {
    resetRequested = true;
}
bool TakeSelectionResetRequest() {
    const bool was = resetRequested;
    resetRequested = false;
    return was;
}

int MarkerTop(int stave) {
    return STAVE_SPACING * stave + 35;
}
int MarkerBottom(int stave) {
    return STAVE_SPACING * stave + 172;
}

void DrawSelectionMarkers(DrawingPrimitives* device, int stave, int x1, int x2) {
    if (!device) return;
    const int top = MarkerTop(stave);
    const int bottom = MarkerBottom(stave);
    // Equal ends mark an insertion point. On stave 0 the tips sit at y = 55, pointing down, and y
    // = 149, pointing up. Otherwise brackets are drawn from x1 to x2 at y = 35 and 172, with
    // 4-pixel ends turned inwards.
    if (x1 == x2) {
        const int x = x1;
        InvertPolyline(device, {{x - 4, top + 16}, {x, top + 20}, {x + 4, top + 16}});
        InvertPolyline(device, {{x - 4, bottom - 19}, {x, bottom - 23}, {x + 4, bottom - 19}});
        return;
    }
    InvertPolyline(device, {{x1, top + 4}, {x1, top}, {x2, top}, {x2, top + 4}});
    InvertPolyline(device, {{x1, bottom - 4}, {x1, bottom}, {x2, bottom}, {x2, bottom - 4}});
}

// Uses the stave of the press, not the pointer's height, so a drag that strays over another stave
// stays on the first.
GapHit StaffSelection::GapUnder(Score* score, DrawingPrimitives* device, int x, int firstShownBar,
                                int canvasWidth) const {
    const BarHit bar = BarAt(score, x, stave_, firstShownBar, canvasWidth, device);
    if (bar.bar < 0) return {};
    return PositionAt(score, x, stave_, bar.bar);
}

void StaffSelection::EraseDragMarkers(DrawingPrimitives* device) {
    if (!dragShown_) return;
    DrawSelectionMarkers(device, stave_, dragX1_, dragX2_);
    dragShown_ = false;
}

void StaffSelection::EraseSelectionMarkers(Score* score, DrawingPrimitives* device) {
    if (!selectionShown_) return;
    const Selection& s = score->selection;
    // Reads the coordinates back from the score, so they must still be those the markers were
    // drawn with.
    if (s.valid) DrawSelectionMarkers(device, s.stave, s.markerX, s.markerEndX);
    selectionShown_ = false;
}

void StaffSelection::Begin(Score* score, DrawingPrimitives* device, Window* frame, int x, int y,
                           int firstShownBar, int canvasWidth) {
    // Both erasures come first: they need the old stave_ and a selection that is still valid, and
    // both change below.
    EraseDragMarkers(device);
    EraseSelectionMarkers(score, device);
    score->selection.valid = 0;
    hasStart_ = false;
    const int stave = StaveAt(score, y);
    GapHit gap;
    BarHit bar;
    if (stave >= 0) {
        bar = BarAt(score, x, stave, firstShownBar, canvasWidth, device);
        if (bar.bar >= 0) gap = PositionAt(score, x, stave, bar.bar);
    }
    // A press outside any stave or bar clears the selection and sets the commands at once, since
    // Finish returns early without a start.
    if (!gap.found) {
        MessageBeep(MB_ICONEXCLAMATION);
        score->selection = Selection{};
        Conditions(frame, VIEW_COND_1 | VIEW_COND_64 | VIEW_COND_ONE_ITEM | VIEW_COND_NOT_ONE_ITEM,
                   VIEW_COND_NO_RANGE | VIEW_COND_NO_INSERTION);
        return;
    }
    hasStart_ = true;
    stave_ = stave;
    startBar_ = bar.bar;
    start_ = gap;
}

void StaffSelection::Extend(Score* score, DrawingPrimitives* device, int x, int firstShownBar,
                            int canvasWidth) {
    if (!hasStart_) return;
    // Erased before the gap is looked up, so no drag markers remain while the pointer is outside
    // the bars.
    EraseDragMarkers(device);
    const GapHit gap = GapUnder(score, device, x, firstShownBar, canvasWidth);
    if (!gap.found) return;
    // A drag may go either way: from 120 back to 80, the markers stand at 77 and 117.
    dragX1_ = std::min(start_.x, gap.x) - kMarkerShift;
    dragX2_ = std::max(start_.x, gap.x) - kMarkerShift;
    DrawSelectionMarkers(device, stave_, dragX1_, dragX2_);
    dragShown_ = true;
}

void StaffSelection::Finish(Score* score, DrawingPrimitives* device, Window* frame, int x,
                            int firstShownBar, int canvasWidth) {
    if (!hasStart_) return;
    EraseDragMarkers(device);
    GapHit end = GapUnder(score, device, x, firstShownBar, canvasWidth);
    if (!end.found) end = start_;  // released outside every bar: the press point stands
    // The selection stores the bar of its left end. That is the press bar unless the release lies
    // further left, when the bar under the release replaces it.
    int leftBar = startBar_;
    if (end.found && end.x < start_.x) {
        const BarHit bar = BarAt(score, x, stave_, firstShownBar, canvasWidth, device);
        if (bar.bar >= 0) leftBar = bar.bar;
    }
    // With equal x the press point is left and the release right, and both markers coincide as an
    // insertion point.
    const GapHit& left = end.x < start_.x ? end : start_;
    const GapHit& right = end.x < start_.x ? start_ : end;

    Selection& s = score->selection;
    s.valid = 1;
    s.stave = static_cast<std::int16_t>(stave_);
    s.bar = leftBar;
    s.start = InsertPosition{left.after, static_cast<std::int16_t>(left.x)};
    s.end = InsertPosition{right.after, static_cast<std::int16_t>(right.x)};
    s.markerX = static_cast<std::int16_t>(left.x - kMarkerShift);
    s.markerEndX = static_cast<std::int16_t>(right.x - kMarkerShift);
    s.markerTop = static_cast<std::int16_t>(MarkerTop(stave_));
    s.markerBottom = static_cast<std::int16_t>(MarkerBottom(stave_));
    DrawSelectionMarkers(device, stave_, s.markerX, s.markerEndX);
    selectionShown_ = true;
    // Records where the anchor item lies now, the baseline from which FollowLayout measures later
    // shifts.
    NoteAnchor(score);
    SetSelectionConditions(score, frame);
    hasStart_ = false;
}

void SetSelectionConditions(const Score* score, Window* frame) {
    const Selection& s = score->selection;
    if (!s.valid || s.stave < 0 || s.stave >= score->staveCount) {
        Conditions(frame, VIEW_COND_1 | VIEW_COND_64 | VIEW_COND_ONE_ITEM | VIEW_COND_NOT_ONE_ITEM,
                   VIEW_COND_NO_RANGE | VIEW_COND_NO_INSERTION);
        return;
    }
    // Marker positions decide between point and range, whereas the one-item test below goes by the
    // nodes.
    if (s.markerX == s.markerEndX)
        Conditions(frame, VIEW_COND_1 | VIEW_COND_NO_INSERTION, VIEW_COND_NO_RANGE | VIEW_COND_64);
    else
        Conditions(frame, VIEW_COND_NO_RANGE | VIEW_COND_64, VIEW_COND_1 | VIEW_COND_NO_INSERTION);
    if (OneItemBetween(s.start.after, s.end.after, score->staves[s.stave]))
        Conditions(frame, VIEW_COND_NOT_ONE_ITEM, VIEW_COND_ONE_ITEM);
    else
        Conditions(frame, VIEW_COND_ONE_ITEM, VIEW_COND_NOT_ONE_ITEM);
}

void StaffSelection::AfterPaint(Score* score, DrawingPrimitives* device, Window* frame,
                                int firstShownBar) {
    // The paint has covered whatever was inverted before it.
    dragShown_ = false;
    // Cleared without drawing: inverting markers the paint has already covered would show them
    // again instead of erasing them.
    selectionShown_ = false;
    if (TakeSelectionResetRequest()) {
        score->selection.valid = 0;
        Conditions(frame, VIEW_COND_1 | VIEW_COND_64, VIEW_COND_NO_RANGE | VIEW_COND_NO_INSERTION);
        return;
    }
    Selection& s = score->selection;
    if (!s.valid) return;
    // The selection stays valid while off screen, so its markers return when a later paint draws
    // the anchor again.
    if (!FollowLayout(score, firstShownBar)) return;  // not on this screen
    DrawSelectionMarkers(device, s.stave, s.markerX, s.markerEndX);
    selectionShown_ = true;
}

namespace {

// The item the markers move with: the range's first, or the one before the point (the
// stave's first at its head).
ListNode* SelectionAnchor(const Score* score) {
    const Selection& s = score->selection;
    if (s.stave < 0 || s.stave >= score->staveCount) return nullptr;
    ListNode* head = score->staves[static_cast<std::size_t>(s.stave)];
    // Equal gap nodes mean an insertion point, which follows the item before it; a range follows
    // the first item inside it. At the stave's head both use the first node, which is null on an
    // empty stave.
    if (s.start.after == s.end.after) return s.start.after ? s.start.after : head;
    return s.start.after ? s.start.after->next : head;
}

// Whether the last paint drew `node` of `stave`, starting at bar `firstShownBar`.
bool DrawnOnScreen(Score* score, int stave, const ListNode* node, int firstShownBar) {
    // The first shown bar may be -1, which still starts at bar 0: with three bars drawn, bars 0 to
    // 2 are searched.
    const int first = std::max(firstShownBar, 0);
    for (int index = first; index < first + score->barsDrawn; ++index) {
        Bar* bar = StaveBar(score, stave, index);
        if (!bar || !bar->first) continue;
        for (ListNode* n = bar->first; n; n = n->next) {
            if (n == node) return true;
            // Items of a stave form one list across bars, so the walk must stop at this bar's last
            // node.
            if (n == bar->last) break;
        }
    }
    return false;
}

}  // namespace

void StaffSelection::NoteAnchor(Score* score) {
    anchor_ = SelectionAnchor(score);
    anchorGap_ = score->selection.start.after;
    anchorX_ = anchor_ ? ItemAt(anchor_)->x : 0;
}

bool StaffSelection::FollowLayout(Score* score, int firstShownBar) {
    Selection& s = score->selection;
    ListNode* anchor = SelectionAnchor(score);
    // With nothing to follow, as on an empty stave, the stored positions are used unchanged.
    if (!anchor) return true;
    if (!DrawnOnScreen(score, s.stave, anchor, firstShownBar)) return false;
    // Scrolling and commands that keep the selection move its items: the markers follow.
    if (anchor == anchor_ && s.start.after == anchorGap_) {
        // An anchor noted at 100 and now at 60 gives a shift of -40, so a marker at 97 moves to
        // 57.
        const int shift = ItemAt(anchor)->x - anchorX_;
        s.start.x = static_cast<std::int16_t>(s.start.x + shift);
        s.end.x = static_cast<std::int16_t>(s.end.x + shift);
        s.markerX = static_cast<std::int16_t>(s.markerX + shift);
        s.markerEndX = static_cast<std::int16_t>(s.markerEndX + shift);
    }
    // Needed after every shift; with the old baseline, the next paint would add the same shift
    // again.
    NoteAnchor(score);
    return true;
}

}  // namespace vell::editor
