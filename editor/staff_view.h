// The MDI child that shows one score: its staves, a run of bars from the first shown
// bar, the selection and the insertion caret. The view owns the score.
#pragma once

#include <memory>
#include <string>
#include <type_traits>

#include "editor/bar_navigator.h"
#include "editor/staff_canvas.h"
#include "editor/staff_insert.h"
#include "editor/staff_selection.h"
#include "editor/undo_history.h"
#include "notation/score.h"
#include "score_drawing/gdi_drawing.h"
#include "winlib/controls.h"
#include "winlib/window_object.h"

namespace vell::editor {

class EditorFrame;
class StaffView;

// Navigator and bar commands.
constexpr WORD CMD_PAGE_BACK = 1101;
constexpr WORD CMD_BAR_BACK = 1102;
constexpr WORD CMD_GOTO_BAR = 1103;
constexpr WORD CMD_BAR_FORWARD = 1104;
constexpr WORD CMD_PAGE_FORWARD = 1105;

// Insert tool kinds the palette chooses.
constexpr int TOOL_CHORD = 1;
constexpr int TOOL_REST = 2;
constexpr int TOOL_KEY = 3;
constexpr int TOOL_CLEF = 4;

// What the views need from the palette: its modifiers at insertion time, and releasing
// its tool buttons on a right click. The palette registers itself.
class InsertToolSource {
public:
    virtual InsertModifiers Modifiers() = 0;
    virtual void ReleaseTools() = 0;

protected:
    ~InsertToolSource() = default;
};

class BarScrollBar : public winlib::ScrollBar {
public:
    explicit BarScrollBar(StaffView* view);
    winlib::MessageResult HandleMessage(const winlib::MessageRecord& msg) override;
    StaffView* view;
};

class StaveScrollBar : public winlib::ScrollBar {
public:
    explicit StaveScrollBar(StaffView* view);
    winlib::MessageResult HandleMessage(const winlib::MessageRecord& msg) override;
    StaffView* view;
};

class StaffView : public winlib::Window {
public:
    // In any MDI frame; `frame` stays null. Takes ownership of `score`; `fileName` is
    // empty for a score never saved.
    StaffView(winlib::MdiFrame* parent, notation::Score* score, const std::string& title,
              const std::string& fileName = std::string());
    // In the editor's frame, which the view then knows as `frame`. A template only so
    // that this header need not include the frame's.
    template <class Frame>
    requires std::is_same_v<Frame, EditorFrame> StaffView(
        Frame* editorFrame, notation::Score* score, const std::string& title,
        const std::string& fileName = std::string())
        : StaffView(static_cast<winlib::MdiFrame*>(editorFrame), score, title, fileName) {
        frame = editorFrame;
    }
    ~StaffView() override;

    void Create() override;
    winlib::MessageResult HandleMessage(const winlib::MessageRecord& msg) override;

    void Redraw();
    void Relayout();
    void ScrollToBar(int bar);
    void SetModified() { modified = true; }
    // After the stave list changed: the vertical range, and the view back at the start.
    void StavesChanged();
    void OnActivate() override;
    // Sets the title and the window text.
    void SetTitle(const std::string& text);
    bool HasFileName() const { return !fileName.empty(); }

    // Shared by all views; the palette calls these. Null unregisters the source.
    static void SetToolSource(InsertToolSource* source);
    static void SetInsertTool(int kind, int table, int index);
    static void EnterInsertMode();  // cursor 5001 on every canvas
    static void LeaveInsertMode();  // cursor 5000
    static bool InInsertMode();
    static InsertTool CurrentTool();

    // Canvas events.
    void PaintCanvas(HDC dc);
    void CanvasMouse(const winlib::MessageRecord& msg);

    notation::Score* score;
    StaffCanvas* canvas;
    BarScrollBar barScroll;  // system controls: members, not self-deleting
    StaveScrollBar staveScroll;
    BarNavigator* navigator;
    std::int16_t firstShownBar = -1;
    EditorFrame* frame;
    std::string fileName;
    std::string titleText;
    bool modified = false;
    vell::editor::UndoHistory history;

private:
    void LayOut();
    void SetHorizontalRange();
    void StepBars(int scrollCode);
    void GoToBar();
    void AttachMenuBitmaps();
    void Publish(HDC dc);
    // Lays the screen out again off-screen when an edit has left it stale.
    void EnsureLaidOut(HDC dc);
    void DrawScreenInto(HDC dc, score_drawing::GdiDrawing& device);
    void Insert(score_drawing::GdiDrawing& device, HDC dc, int x, int y);
    void MoveCaret(score_drawing::GdiDrawing& device, int x, int y);
    void DrawCaret(score_drawing::GdiDrawing& device);
    void EraseCaret(score_drawing::GdiDrawing& device);
    // Inserts a palette tool's item as one undo step.
    void RecordedInsert(int stave, const GapHit& gap, notation::Item* item);
    // The frame whose command conditions the selection sets.
    winlib::Window* CommandTarget();

    StaffSelection selection_;
    bool caretShown_ = false;
    int caretX_ = 0, caretY_ = 0;
    int lastMouseX_ = -1, lastMouseY_ = -1;
};

// What the view publishes before each paint and mouse action for the drawing,
// hit-testing and editing code. Cleared when the publishing view ends.
struct DrawingContext {
    notation::Score* score = nullptr;
    StaffView* view = nullptr;
    HDC dc = 0;
    int width = 0;
    int height = 0;
    int verticalOffset = 0;
};
const DrawingContext& CurrentDrawingContext();

// The palette asks the next paint to forget the selection when a tool is chosen.
void RequestSelectionReset();

// The frame's commands on one view (103 Close, 105 Save, 106 Save as, 107 Print,
// 701 Sequence!, 702 Play MIDI, 704 Export MIDI); defined with the frame's file
// commands. Answers false for a command it does not handle.
bool RunViewFileCommand(StaffView& view, WORD command);

}  // namespace vell::editor
