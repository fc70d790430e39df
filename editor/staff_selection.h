// The selection a user drags on the canvas, its markers, and the command conditions it
// sets on the frame.
#pragma once

#include "editor/staff_geometry.h"
#include "notation/drawing.h"
#include "notation/score.h"

namespace vell::winlib {
class Window;
}  // namespace vell::winlib

namespace vell::editor {

// Condition bits the selection sets and clears on the frame.
constexpr unsigned VIEW_COND_1 = 1;  // 1 and 64 are kept here; no command reads them
constexpr unsigned VIEW_COND_NO_RANGE = 2;
constexpr unsigned VIEW_COND_64 = 64;
constexpr unsigned VIEW_COND_NO_INSERTION = 128;
constexpr unsigned VIEW_COND_ONE_ITEM = 512;
constexpr unsigned VIEW_COND_NOT_ONE_ITEM = 1024;

// Marker band of a stave: the markers lie between these heights.
int MarkerTop(int stave);
int MarkerBottom(int stave);
// Inverting: drawing the same markers twice leaves the canvas as it was.
void DrawSelectionMarkers(notation::DrawingPrimitives* device, int stave, int x1, int x2);

class StaffSelection {
public:
    // Button down at canvas point; `firstShownBar` and `canvasWidth` place the bars.
    void Begin(notation::Score* score, notation::DrawingPrimitives* device, winlib::Window* frame,
               int x, int y, int firstShownBar, int canvasWidth);
    void Extend(notation::Score* score, notation::DrawingPrimitives* device, int x,
                int firstShownBar, int canvasWidth);
    void Finish(notation::Score* score, notation::DrawingPrimitives* device, winlib::Window* frame,
                int x, int firstShownBar, int canvasWidth);
    // End of a paint: the last selection's markers again, or, when a tool was chosen
    // since, the selection forgotten.
    // The markers follow the selection's items when the paint moved them, and are left
    // off when those items are not on the screen.
    void AfterPaint(notation::Score* score, notation::DrawingPrimitives* device,
                    winlib::Window* frame, int firstShownBar);

    bool Dragging() const { return hasStart_; }

private:
    GapHit GapUnder(notation::Score* score, notation::DrawingPrimitives* device, int x,
                    int firstShownBar, int canvasWidth) const;
    void EraseDragMarkers(notation::DrawingPrimitives* device);
    void EraseSelectionMarkers(notation::Score* score, notation::DrawingPrimitives* device);
    void NoteAnchor(notation::Score* score);
    bool FollowLayout(notation::Score* score, int firstShownBar);

    bool hasStart_ = false;
    int stave_ = 0;
    int startBar_ = 0;
    GapHit start_;
    // What is on the canvas now, so it can be inverted away.
    bool dragShown_ = false;
    int dragX1_ = 0, dragX2_ = 0;
    bool selectionShown_ = false;
    // Where the item the markers go with stood when they were placed.
    const ListNode* anchor_ = nullptr;
    const ListNode* anchorGap_ = nullptr;
    int anchorX_ = 0;
};

// Sets the frame's selection conditions from `score`'s selection: none, an insertion
// point or a range, of one item or not. The mask is the program's, so the view that
// becomes active sets it from its own selection.
void SetSelectionConditions(const notation::Score* score, winlib::Window* frame);

void RequestSelectionResetFlag();
bool TakeSelectionResetRequest();

}  // namespace vell::editor
