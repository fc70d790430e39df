// The commands of menu 100 that change a score through the active staff view: Edit
// (with Undo and Redo), Stave, Text and Mark here; Bar and Group in group_commands.cpp.
#pragma once

#include "notation/score.h"
#include "platform/kernel.h"
#include "winlib/clipboard_viewer.h"

namespace vell::editor {

class StaffView;

// Each answers false for a command it does not handle.
bool RunEditCommand(StaffView& view, WORD command);
bool RunBarGroupCommand(StaffView& view, WORD command);

// The internal clipboard, shared by every view: a node with a `notation::Bar` over the copies,
// then the copies; null when empty.
ListNode* InternalClipboard();
void ClearInternalClipboard();

// The editor's clipboard viewer: it renders bitmaps only.
class EditorClipboardViewer : public winlib::ClipboardViewer {
public:
    using winlib::ClipboardViewer::ClipboardViewer;
    HANDLE Render(UINT format, void* data) override;
};

// The remembered values of the bar dialogs, kept for the run.
struct RememberedDialogValues {
    int beatType = 4;
    bool beatDotted = false;
    int beatsPerMinute = 95;
    int numerator = 4;
    int denominator = 4;
};
RememberedDialogValues& Remembered();

}  // namespace vell::editor
