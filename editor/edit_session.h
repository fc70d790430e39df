// What every editing command of a staff view shares: the selection's gaps, the beep and
// the error box, the step it records, and what follows a change (formatting reset,
// modified, the selection checked, a redraw).
#pragma once

#include <string>

#include "editor/editor_frame.h"
#include "editor/undo_history.h"
#include "notation/score.h"
#include "platform/kernel.h"

namespace vell::editor {

class StaffView;

// Commands of menu 100 handled by the view, besides the file commands.
constexpr WORD CMD_UNDO = 207;
constexpr WORD CMD_REDO = 208;
constexpr WORD CMD_CUT = 202;
constexpr WORD CMD_COPY = 203;
constexpr WORD CMD_PASTE = 204;
constexpr WORD CMD_DELETE = 205;
constexpr WORD CMD_EDIT_CHORD = 206;
constexpr WORD CMD_ADD_STAFF = 301;
constexpr WORD CMD_DELETE_STAFF = 302;
constexpr WORD CMD_EMPTY_STAFF = 303;
constexpr WORD CMD_RENAME_STAFF = 304;
constexpr WORD CMD_MARK_FIRST = 401;  // 401-408: Accent ... Pause
constexpr WORD CMD_MARK_LAST = 408;
constexpr WORD CMD_UNMARK = 409;
constexpr WORD CMD_TEXT_ABOVE = 601;
constexpr WORD CMD_TEXT_ABOVE_LARGE = 602;
constexpr WORD CMD_TEXT_BELOW = 603;
constexpr WORD CMD_TEXT_BELOW_ITALIC = 604;
constexpr WORD CMD_CLEAR_GROUP = 605;
constexpr WORD CMD_CLEAR_BAR = 606;
constexpr WORD CMD_CLEAR_STAFF = 607;
constexpr WORD CMD_LABEL = 805;
constexpr WORD CMD_REMOVE_LABEL = 806;
constexpr WORD CMD_BAR_PLAIN = 801;
constexpr WORD CMD_BAR_DOUBLE = 802;
constexpr WORD CMD_REPEAT_START = 803;
constexpr WORD CMD_REPEAT_END = 804;
constexpr WORD CMD_METRONOME = 807;
constexpr WORD CMD_REMOVE_METRONOME = 808;
constexpr WORD CMD_TIME_SIGNATURE = 809;
constexpr WORD CMD_REMOVE_TIME_SIGNATURE = 810;
constexpr WORD CMD_KEY_SIGNATURE = 813;
constexpr WORD CMD_CHORD = 501;
constexpr WORD CMD_UNCHORD = 502;
constexpr WORD CMD_SLUR = 503;
constexpr WORD CMD_CRESCENDO = 504;
constexpr WORD CMD_DECRESCENDO = 505;
constexpr WORD CMD_BEAM = 507;
constexpr WORD CMD_TUPLET = 508;
constexpr WORD CMD_SIMPLE_TUPLET = 509;
constexpr WORD CMD_BREAK_GROUP = 510;
constexpr WORD CMD_AUTO_BEAM = 511;
constexpr WORD CMD_TRANSPOSE = 512;
constexpr WORD CMD_RETROGRADE = 513;
constexpr WORD CMD_INVERT = 514;

class EditSession {
public:
    explicit EditSession(StaffView& view);

    // The gaps as the selection holds them now (after a cover, the copies).
    void Refresh();
    bool HasRange() const;  // valid, B at a node, A and B different
    bool HasPoint() const;  // valid, both gaps the same
    ListNode* Head() const;
    ListNode* RangeFirst() const;  // the node after A, or the stave's first

    void Beep() const;
    void Error(const char* text) const;                    // caption "Error", exclamation, OK
    int Ask(const char* text, const char* caption) const;  // question, Yes and No

    // A successful change: pushes the step, marks the score modified, checks the
    // selection (cleared when its stave or a gap node has gone) and redraws.
    void Commit();
    // Marks modified and redraws with no step (a refusal the old editor still counted).
    void TouchOnly();

    StaffView& view;
    notation::Score* score;
    StepRecorder recorder;
    int stave = 0;
    ListNode* a = nullptr;
    ListNode* b = nullptr;
    bool valid = false;
};

// Clears a view's selection as a failed selection start does.
void ClearViewSelection(StaffView& view);
// Greys Undo and Redo for the view's history.
void UpdateHistoryConditions(StaffView& view);

// The bar `index` of a stave, formatted up to there; null when the stave has none there.
notation::Bar* FormattedBar(notation::Score* score, int stave, int index);

// Breaks groups over the range after `a` up to `b` (Delete and the group commands):
// group nodes are removed, never items. `a` moves to its predecessor when its own
// group node goes.
void BreakGroupsInRange(notation::Score* score, int stave, ListNode*& a, ListNode* b);
// Removes a text node, keeping the bounds of a group it belongs to.
void RemoveItemNode(notation::Score* score, int stave, ListNode* node);
// Links a chain after `a` (at the head when null).
void InsertChainAt(notation::Score* score, int stave, ListNode* a, ListNode* chain);
// Sets a chord's voices (owned array), marks and duration in place.
void RebuildChord(notation::Chord* chord, notation::Voice* voices, int count, std::uint32_t marks,
                  int type, bool dotted);
notation::Voice* CopyVoices(const notation::Voice* voices, int count);
// Names and texts entered in dialogs fit one line of the notation file.
std::string CutToLine(const std::string& text);

}  // namespace vell::editor
