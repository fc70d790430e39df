/*
 * Runs the window of one score: it lays out a canvas, two scroll bars and a navigator strip, and
 * turns commands, scrolling and mouse actions into painting, selecting or inserting. Changing the
 * first shown bar goes through ScrollToBar, which keeps the view, the score and the navigator
 * label in step. Painting and mouse handling first publish the score, view and DC in one shared
 * context, then draw or hit-test in score coordinates. An insertion is recorded as an undo step
 * before the screen is drawn again. The insert mode and the chosen tool belong to the program, not
 * to one view.
 */
#include "editor/staff_view.h"

#include <algorithm>

#include "editor/dialog_goto_bar.h"
#include "editor/edit_commands.h"
#include "editor/edit_session.h"
#include "editor/editor_frame.h"
#include "editor/resources/editor_resources.h"
#include "notation/screen_drawing.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "score_drawing/paint_score.h"

namespace vell::editor {

using namespace vell::notation;
using namespace vell::score_drawing;
using namespace vell::winlib;

namespace {

// Comes to 36, the strip LayOut reserves below the horizontal scroll bar.
constexpr int kNavigatorHeight = 26 + 2 * 4 + 2;
constexpr int kVerticalLineStep = 8;
constexpr int kCaretHeight = 7;
constexpr int kCursorNormal = 5000;
constexpr int kCursorInsert = 5001;

DrawingContext drawingContext;

// Null until a source registers; right clicks and insertions test for that, and an insertion then
// uses default modifiers.
InsertToolSource* toolSource = nullptr;
InsertTool currentTool;
bool insertMode = false;

// Menu check-mark pictures: text commands, then mark commands.
struct MenuBitmap {
    UINT command;
    int bitmap;
};
constexpr MenuBitmap kMenuBitmaps[] = {
    {601, 2049}, {602, 2050}, {603, 2051}, {604, 2052}, {401, 3122}, {402, 3128},
    {403, 3129}, {404, 3123}, {405, 3124}, {406, 3125}, {407, 3126}, {408, 3127},
};

// Loads each picture on first use and keeps the handle for the menus of later views. A failed load
// leaves its slot null, so the next view tries again. The index is the position in kMenuBitmaps,
// not the command number.
HBITMAP MenuBitmapFor(int index) {
    static HBITMAP loaded[std::size(kMenuBitmaps)] = {};
    if (!loaded[index])
        loaded[index] = LoadBitmap(ProgramInstance(), MAKEINTRESOURCE(kMenuBitmaps[index].bitmap));
    return loaded[index];
}

}  // namespace

const DrawingContext& CurrentDrawingContext() {
    return drawingContext;
}
void RequestSelectionReset() {
    RequestSelectionResetFlag();
}

// Falls back to the system arrow when the program's own cursor cannot be loaded.
HCURSOR StaffViewCursor() {
    const HCURSOR cursor =
        LoadCursor(ProgramInstance(), MAKEINTRESOURCE(insertMode ? kCursorInsert : kCursorNormal));
    return cursor ? cursor : LoadCursor(0, IDC_ARROW);
}

// ---- scroll bars ---------------------------------------------------------------

BarScrollBar::BarScrollBar(StaffView* owner) : ScrollBar(owner, TRUE, nullptr), view(owner) {
    id = 1;
}

MessageResult BarScrollBar::HandleMessage(const MessageRecord& msg) {
    if (msg.message != WM_HSCROLL) return ScrollBar::HandleMessage(msg);
    Scroll(LOWORD(msg.wParam), ScrollThumb(msg));
    view->ScrollToBar(position);
    return 0;
}

StaveScrollBar::StaveScrollBar(StaffView* owner) : ScrollBar(owner, FALSE, nullptr), view(owner) {}

// Stave scrolling changes only the canvas offset; the first shown bar and the score are untouched.
MessageResult StaveScrollBar::HandleMessage(const MessageRecord& msg) {
    if (msg.message != WM_VSCROLL) return ScrollBar::HandleMessage(msg);
    Scroll(LOWORD(msg.wParam), ScrollThumb(msg));
    view->canvas->verticalOffset = position;
    view->Redraw();
    return 0;
}

// ---- the view ------------------------------------------------------------------

StaffView::StaffView(MdiFrame* owner, Score* ownedScore, const std::string& text,
                     const std::string& name)
    : Window(owner, text.c_str(), MAKEINTRESOURCE(EDITOR_MENU_SCORE)),
      score(ownedScore),
      canvas(new StaffCanvas(this)),
      barScroll(this),
      staveScroll(this),
      navigator(new BarNavigator(this)),
      frame(nullptr),
      fileName(name),
      titleText(text) {
    width = 600;
    height = 400;
    windowMenuPosition = EDITOR_WINDOW_MENU_POSITION;
    // Matches the view's own starting value of firstShownBar; ScrollToBar keeps the two equal from
    // then on.
    if (score) score->firstShownBar = -1;
}

// The shared context is emptied before the score goes, so CurrentDrawingContext does not hand out
// a destroyed score. A context published by another view is left alone.
StaffView::~StaffView() {
    if (drawingContext.view == this) drawingContext = DrawingContext{};
    if (score) DestroyScore(score, true);
}

// The base class runs first because the menu pictures need menuHandle. The bar range comes before
// LayOut, which labels the navigator from firstShownBar, a value the range may have just clamped.
void StaffView::Create() {
    Window::Create();
    AttachMenuBitmaps();
    SetHorizontalRange();
    LayOut();
    vell::editor::UpdateHistoryConditions(*this);
}

// The same picture is given for the checked and unchecked states, so it shows in both.
void StaffView::AttachMenuBitmaps() {
    if (!menuHandle) return;
    for (std::size_t i = 0; i < std::size(kMenuBitmaps); ++i) {
        const HBITMAP bitmap = MenuBitmapFor(static_cast<int>(i));
        if (bitmap)
            SetMenuItemBitmaps(menuHandle, kMenuBitmaps[i].command, MF_BYCOMMAND, bitmap, bitmap);
    }
}

Window* StaffView::CommandTarget() {
    return dynamic_cast<Window*>(parent);
}

// The window owns title as an array, so the old one is freed and a fresh copy stored. Before the
// window exists only the stored text changes.
void StaffView::SetTitle(const std::string& text) {
    titleText = text;
    delete[] title;
    title = CopyTitle(text.c_str());
    if (handle) SetWindowText(handle, title);
}

void StaffView::StavesChanged() {
    LayOut();
    SetHorizontalRange();
    barScroll.SetPosition(-1);
    ScrollToBar(-1);
}

// The command conditions sit on the frame and are shared by its views, so the view that becomes
// active sets both the history and the selection ones from its own state.
void StaffView::OnActivate() {
    Window::OnActivate();
    vell::editor::UpdateHistoryConditions(*this);
    if (score) SetSelectionConditions(score, dynamic_cast<Window*>(parent));
}

void StaffView::Redraw() {
    if (canvas && canvas->handle) ShowWindow(canvas->handle, SW_SHOWNA);
}

void StaffView::Relayout() {
    LayOut();
    Redraw();
}

// The pieces abut: with height 400 and a scroll bar 17 thick, the canvas is 347 high, the
// horizontal bar runs from 348 to 365 and the navigator starts at 365. Each call also scrolls the
// staves back to the top.
void StaffView::LayOut() {
    const int s = GetSystemMetrics(SM_CYHSCROLL);
    const int w = width;
    const int h = height;
    const int n = kNavigatorHeight;
    barScroll.Move(0, h - s - n + 1, w - s + 2, s);
    staveScroll.Move(w - s + 2, 0, s, h - s - n + 1);
    canvas->Move(0, 0, w - s + 2, h - s - n);
    navigator->Move(0, h - n + 1, w, n);
    // Depends on the canvas height, so the canvas has to be moved first.
    const ScrollRange range = VerticalRange(score, canvas->height);
    staveScroll.SetRange(range.minimum, range.maximum);
    // A range of 0 to 20 moves 8 per line step; one of 0 to 8 moves 1.
    staveScroll.lineStep = range.maximum - range.minimum > 8 ? kVerticalLineStep : 1;
    // Thumb and canvas offset are reset together; resetting one alone would leave the thumb
    // disagreeing with what is drawn.
    staveScroll.SetPosition(0);
    canvas->verticalOffset = 0;
    navigator->SetBarLabel(firstShownBar + 1);
}

// Keeps the first shown bar inside the new range. With a range of -1 to 10, bar 15 becomes 10 and
// the view scrolls there, while bar 4 stays and nothing is redrawn.
void StaffView::SetHorizontalRange() {
    const ScrollRange range = HorizontalRange(score);
    barScroll.SetRange(range.minimum, range.maximum);
    const int kept = std::clamp(static_cast<int>(firstShownBar), range.minimum, range.maximum);
    barScroll.SetPosition(kept);
    if (kept != firstShownBar) ScrollToBar(kept);
}

// Does not move the scroll bar's thumb, so callers set that themselves. The label counts from one:
// bar 4 is shown as 5.
void StaffView::ScrollToBar(int bar) {
    firstShownBar = static_cast<std::int16_t>(bar);
    score->firstShownBar = firstShownBar;
    navigator->SetBarLabel(bar + 1);
    Redraw();
}

// Line and page steps carry no thumb position, hence the 0.
void StaffView::StepBars(int scrollCode) {
    barScroll.Scroll(scrollCode, 0);
    ScrollToBar(barScroll.position);
}

void StaffView::GoToBar() {
    // The upper limit is given as a label, one more than the highest scroll position.
    GoToBarDialog dialog(this, navigator->BarLabel(), barScroll.maximum + 1);
    if (dialog.Execute() != DIALOG_OK) return;
    barScroll.SetPosition(dialog.firstBar);
    ScrollToBar(dialog.firstBar);
}

MessageResult StaffView::HandleMessage(const MessageRecord& msg) {
    switch (msg.message) {
        case WM_SIZE: {
            const MessageResult result = Window::HandleMessage(msg);
            // Minimizing is skipped, since a layout would squeeze the children and lose the
            // vertical scroll position.
            if (msg.wParam != SIZE_MINIMIZED && handle) LayOut();
            return result;
        }
        case WM_COMMAND:
            switch (LOWORD(msg.wParam)) {
                case CMD_PAGE_BACK:
                    StepBars(SB_PAGEUP);
                    return 0;
                case CMD_BAR_BACK:
                    StepBars(SB_LINEUP);
                    return 0;
                case CMD_GOTO_BAR:
                    GoToBar();
                    return 0;
                case CMD_BAR_FORWARD:
                    StepBars(SB_LINEDOWN);
                    return 0;
                case CMD_PAGE_FORWARD:
                    StepBars(SB_PAGEDOWN);
                    return 0;
                default:
                    // The handlers are tried in turn and the first to answer true ends the search;
                    // a command none of them takes goes on to the base class.
                    if (RunViewFileCommand(*this, LOWORD(msg.wParam))) return 0;
                    if (vell::editor::RunEditCommand(*this, LOWORD(msg.wParam))) return 0;
                    if (vell::editor::RunBarGroupCommand(*this, LOWORD(msg.wParam))) return 0;
                    break;
            }
            break;
        case WM_CLOSE:
            // The system menu's close asks about unsaved work, as Close does.
            RunViewFileCommand(*this, CMD_CLOSE);
            // Returning here keeps the base class from closing the window, so it closes only if
            // the command does so.
            return 0;
        case WM_DESTROY:
            // Also done in the destructor, so the context is dropped whether the window or the
            // object ends first. The base class still gets this message afterwards.
            if (drawingContext.view == this) drawingContext = DrawingContext{};
            // The frame counts its open scores as they leave it.
            if (parent) parent->RemoveChild(this);
            break;
        default:
            break;
    }
    return Window::HandleMessage(msg);
}

// ---- drawing ---------------------------------------------------------------------

void StaffView::Publish(HDC dc) {
    drawingContext.score = score;
    drawingContext.view = this;
    drawingContext.dc = dc;
    drawingContext.width = canvas->width;
    drawingContext.height = canvas->height;
    drawingContext.verticalOffset = canvas->verticalOffset;
}

// Paints the whole screen, then lets the selection put its markers back on top. The order matters
// because the markers invert what is already drawn.
void StaffView::DrawScreenInto(HDC dc, GdiDrawing& device) {
    PaintScore(score, dc, firstShownBar, canvas->width, canvas->height, canvas->verticalOffset);
    SetCurrentDrawing(&device);
    // The paint has covered the caret. Left true, the flag would make the next EraseCaret draw a
    // caret instead of removing one.
    caretShown_ = false;
    selection_.AfterPaint(score, &device, CommandTarget(), firstShownBar);
    // A null region removes clipping, so later drawing on this DC is not cut off.
    SelectClipRgn(dc, 0);
}

void StaffView::PaintCanvas(HDC dc) {
    if (!score || !dc) return;
    Publish(dc);
    GdiDrawing device(dc);
    DeviceInstallation installed(&device);
    DrawScreenInto(dc, device);
    // The DC is good only during this paint; the score, view and sizes stay published.
    drawingContext.dc = 0;
}

// Hit-testing reads the positions drawing leaves in the score, so they must reach the last bar on
// screen. With first bar 4 and 3 bars drawn, 7 are needed; a stave formatted to 5 with nodes left
// is stale, while one with no next node is complete whatever its count.
void StaffView::EnsureLaidOut(HDC dc) {
    bool stale = !score->laidOut;
    const int needed = std::max(0, static_cast<int>(firstShownBar)) + score->barsDrawn;
    for (int s = 0; s < score->staveCount && !stale; ++s) {
        const StaveFormatState& state = score->formats[s];
        stale = state.nextNode && state.barsFormatted < needed;
    }
    if (!stale) return;
    // Drawing places every item and bar; off-screen, so the canvas is left as it is.
    const HDC memory = CreateCompatibleDC(dc);
    GdiDrawing device(memory);
    DeviceInstallation installed(&device);
    // The scrolled part is added to the height: a canvas 300 high scrolled by 80 is laid out to
    // 380, which covers the staves now in view.
    DrawScreen(score, &device, firstShownBar, canvas->width,
               canvas->height + canvas->verticalOffset);
    DeleteDC(memory);
}

// ---- mouse -----------------------------------------------------------------------

void StaffView::CanvasMouse(const MessageRecord& msg) {
    if (!score || !canvas->handle) return;
    // The coordinates are signed 16-bit values. Without the cast, a drag to 5 left of the canvas
    // would read as 65531 instead of -5.
    const int x = static_cast<std::int16_t>(LOWORD(msg.lParam));
    // Turns the canvas height into a score height: a click at 40 with the staves scrolled by 80 is
    // at 120.
    const int y = static_cast<std::int16_t>(HIWORD(msg.lParam)) + canvas->verticalOffset;
    const HDC dc = GetDC(canvas->handle);
    if (!dc) return;
    Publish(dc);
    // Has to come before the switch, whose hit tests and markers rely on current positions.
    EnsureLaidOut(dc);
    GdiDrawing device(dc);
    DeviceInstallation installed(&device);
    // The reverse of the shift applied to y, so drawing at score height 120 lands at 40 on the
    // canvas.
    SetViewportOrg(dc, 0, -canvas->verticalOffset);
    switch (msg.message) {
        case WM_LBUTTONDOWN:
            if (insertMode)
                Insert(device, dc, x, y);
            else
                selection_.Begin(score, &device, CommandTarget(), x, y, firstShownBar,
                                 canvas->width);
            // An insertion may have changed the number of bars.
            SetHorizontalRange();
            break;
        case WM_MOUSEMOVE:
            if (insertMode) {
                MoveCaret(device, x, y);
                break;
            }
            // Insert mode may have ended elsewhere (the palette) with the caret still drawn.
            EraseCaret(device);
            if (msg.wParam & MK_LBUTTON)
                selection_.Extend(score, &device, x, firstShownBar, canvas->width);
            break;
        case WM_LBUTTONUP:
            if (!insertMode)
                selection_.Finish(score, &device, CommandTarget(), x, firstShownBar, canvas->width);
            break;
        case WM_RBUTTONDOWN:
            // Erased now, while a DC for this canvas is at hand.
            EraseCaret(device);
            if (toolSource) toolSource->ReleaseTools();
            LeaveInsertMode();
            break;
        default:
            break;
    }
    ReleaseDC(canvas->handle, dc);
    drawingContext.dc = 0;
}

// Two upright strokes around the mouse: at x 100 they stand at 92 and 109. Erasing repeats this
// call, so caretX_ and caretY_ must not change while the caret is shown.
void StaffView::DrawCaret(GdiDrawing& device) {
    device.Line(LINE_INVERT, caretX_ - 8, caretY_, caretX_ - 8, caretY_ + kCaretHeight);
    device.Line(LINE_INVERT, caretX_ + 9, caretY_, caretX_ + 9, caretY_ + kCaretHeight);
}

void StaffView::EraseCaret(GdiDrawing& device) {
    if (!caretShown_) return;
    DrawCaret(device);  // inverting: drawn again, it is gone
    caretShown_ = false;
}

void StaffView::MoveCaret(GdiDrawing& device, int x, int y) {
    // Windows also sends mouse moves when the pointer has not moved; ignoring them avoids flicker.
    if (x == lastMouseX_ && y == lastMouseY_) return;
    lastMouseX_ = x;
    lastMouseY_ = y;
    // Must precede the new position, or the old strokes would stay on the canvas. Off a stave or
    // bar the caret then simply stays hidden.
    EraseCaret(device);
    const int stave = StaveAt(score, y);
    if (stave < 0) return;
    const BarHit bar = BarAt(score, x, stave, firstShownBar, canvas->width, &device);
    if (bar.bar < 0) return;
    const int clef = ClefIndexInBar(score, stave, bar.bar);
    const int step = PitchAt(y, stave, clef) + ClefDisplayOffset(clef);
    // Sideways the caret follows the mouse freely; its height snaps to the pitch step.
    caretX_ = x;
    caretY_ = CaretTop(stave, step);
    DrawCaret(device);
    caretShown_ = true;
}

// Finds stave, bar, pitch and gap in that order, each needing the one before. A click off the
// staves or bars beeps; a missing gap or item ends quietly. The score is not edited before
// RecordedInsert.
void StaffView::Insert(GdiDrawing& device, HDC dc, int x, int y) {
    const int stave = StaveAt(score, y);
    if (stave < 0) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    const BarHit bar = BarAt(score, x, stave, firstShownBar, canvas->width, &device);
    if (bar.bar < 0) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    const int pitch = PitchAt(y, stave, ClefIndexInBar(score, stave, bar.bar));
    const GapHit gap = PositionAt(score, x, stave, bar.bar);
    if (!gap.found) return;
    const InsertModifiers modifiers = toolSource ? toolSource->Modifiers() : InsertModifiers{};
    // Made only after the place is known, so the earlier returns have no item to free.
    Item* item = MakeToolItem(currentTool, modifiers, pitch);
    if (!item) return;
    RecordedInsert(stave, gap, item);
    SetModified();
    DrawScreenInto(dc, device);
    SetViewportOrg(dc, 0, -canvas->verticalOffset);
}

// The recorder must cover the affected nodes before the edit, and the insertion uses the node it
// maps gap.after to. The finished step then goes on the history.
void StaffView::RecordedInsert(int stave, const GapHit& gap, Item* item) {
    vell::editor::StepRecorder recorder(score);
    ListNode* head = score->staves[static_cast<std::size_t>(stave)];
    // No node before the gap means the front of the stave, which is also its end only when the
    // stave is empty.
    const bool atEnd = gap.after ? !gap.after->next : !head;
    ListNode* from = nullptr;
    if (item->Kind() == ItemKind::Chord && atEnd && head) {
        // A chord that ends the stave is beamed with the rest of its bar.
        FormatStave(score, stave, -1);
        // The last match wins, and bars with no item on this stave are passed over: if the third
        // of three bars is empty, the cover starts at the second bar's first item.
        for (ListNode* node = score->bars; node; node = node->next)
            if (Bar* bar = BarData(node)->bars[stave]; bar && bar->first) from = bar->first;
    }
    if (from)
        recorder.CoverFrom(stave, from);
    else
        recorder.CoverGap(stave, gap.after);
    GapHit mapped = gap;
    mapped.after = recorder.Map(gap.after);
    InsertAtGap(score, stave, mapped, item);
    history.Push(recorder.Finish());
    vell::editor::UpdateHistoryConditions(*this);
}

// ---- insert mode, shared by every view --------------------------------------------

void StaffView::SetToolSource(InsertToolSource* source) {
    toolSource = source;
}

// Only stores the choice; EnterInsertMode is what makes clicks insert.
void StaffView::SetInsertTool(int kind, int table, int index) {
    currentTool = InsertTool{kind, table, index};
}

void StaffView::EnterInsertMode() {
    // Set before the cursor is asked for, because StaffViewCursor reads it.
    insertMode = true;
    SetCursor(StaffViewCursor());
}

void StaffView::LeaveInsertMode() {
    // A caret still on a canvas stays until that canvas gets its next mouse move or paint.
    insertMode = false;
    SetCursor(StaffViewCursor());
}

bool StaffView::InInsertMode() {
    return insertMode;
}
InsertTool StaffView::CurrentTool() {
    return currentTool;
}

}  // namespace vell::editor
