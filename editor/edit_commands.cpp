/*
 * Carries out the commands that change a score: clipboard, chord, staff, text and mark edits, plus
 * undo and redo. RunEditCommand builds an EditSession from the view and hands it to one function
 * per command. An item edit checks the selection, tells the recorder which nodes it will touch,
 * makes the change, resets the stave's formatting and commits. Covering comes before changing, and
 * node pointers taken before it are read again from the session or passed through the recorder's
 * Map. Copied items live in a list shared by Copy, Paste and the clipboard accessors; undo and
 * redo work on the view's history without a session.
 */
#include "editor/edit_commands.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "editor/dialogs_edit.h"
#include "editor/edit_session.h"
#include "editor/editor_frame.h"
#include "editor/staff_view.h"
#include "editor/stave_walk.h"
#include "notation/file.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "score_drawing/gdi_drawing.h"

namespace vell::editor {

using namespace vell::notation;
using namespace vell::winlib;
using namespace vell::score_drawing;

namespace {

// Null until something is copied. Otherwise the head node holds a Bar and the copied items follow
// it through next; the Bar's first and last point at those same nodes, so items and picture share
// one set of copies.
ListNode* clipboardList = nullptr;

constexpr int kPictureHeight = 197;
// Indexed by the text kind in InsertText to caption the dialog, so the order must follow the
// values of the TEXT_ constants.
constexpr const char* kTextKindNames[] = {"Text Above", "Text Above, Large", "Bar Label",
                                          "Text Below", "Text Below, Italic"};

// The text kind of commands 601-604.
int TextKindOf(WORD command) {
    // The default covers the one remaining text command, below in italic; the caller passes only
    // the four insert commands.
    switch (command) {
        case CMD_TEXT_ABOVE:
            return TEXT_ABOVE;
        case CMD_TEXT_ABOVE_LARGE:
            return TEXT_ABOVE_LARGE;
        case CMD_TEXT_BELOW:
            return TEXT_BELOW;
        default:
            return TEXT_BELOW_ITALIC;
    }
}

// Calls `visit` on every item of first..last, group members included.
template <class F>
void ForEachItem(ListNode* first, ListNode* last, F visit) {
    // Both ends are included, a null first visits nothing, and a null last runs to the end of the
    // list. The next pointer is read after the visit, so visit must not remove the node it is
    // given.
    for (ListNode* n = first; n; n = n->next) {
        visit(n);
        if (n == last) break;
    }
}

// ---- Edit ----------------------------------------------------------------------------

void PutCopyPicture(StaffView& view, Bar* bar) {
    // Without a frame or an open clipboard the picture is skipped silently; the internal copy has
    // been made by then and Paste does not need the picture.
    EditorFrame* frame = view.frame;
    if (!frame || !frame->clipboard || !frame->clipboard->handle) return;
    const HDC memory = CreateCompatibleDC(0);
    GdiDrawing device(memory);
    DrawingPrimitives* previous = CurrentDrawing();
    // The current drawing is global state, so it is replaced only while the bar is drawn and put
    // back before the function returns.
    SetCurrentDrawing(&device);
    const int width = static_cast<int>(bar->Width());
    const HBITMAP bitmap = CreateCompatibleBitmap(memory, width, kPictureHeight);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    device.FillWhite(0, 0, width, kPictureHeight);
    bar->Draw(&device, 5, 80, 0, width, nullptr);
    // Draws the five staff lines at 80, 89, 98, 107 and 116, starting from the same top as the
    // bar; the upright line at the left joins the first to the last.
    for (int y = 80; y <= 116; y += 9) device.Line(LINE_PLAIN, 4, y, width + 4, y);
    device.Line(LINE_PLAIN, 4, 80, 4, 116);
    // The bitmap must be out of the device context before the context is deleted, because it lives
    // on as the clipboard's picture.
    SelectObject(memory, old);
    DeleteDC(memory);
    SetCurrentDrawing(previous);
    // The handle travels as a plain pointer value that Render turns back into a handle. If Put
    // refuses it, the bitmap still belongs to this function and is deleted here.
    if (!frame->clipboard->Put(reinterpret_cast<void*>(static_cast<std::uintptr_t>(bitmap)),
                               {{CF_BITMAP, TRUE}, {0, FALSE}}))
        DeleteObject(bitmap);
}

// Replaces the internal clipboard with clones of the selected items and answers whether it did,
// which Cut relies on before deleting. The stave's items stay as they are, so neither the recorder
// nor Commit is called.
bool Copy(EditSession& e) {
    if (!e.HasRange()) {
        e.Beep();
        return false;
    }
    ClearInternalClipboard();
    ListNode* copies = nullptr;
    ListNode* lastCopy = nullptr;
    ForEachItem(e.RangeFirst(), e.b, [&](ListNode* n) {
        // Group nodes are left out while their members are still visited, so grouped items arrive
        // in the clipboard as plain items.
        if (IsGroupNode(n)) return;
        ListNode* node = NewItemNode(ItemAt(n)->Clone());
        if (lastCopy)
            InsertNodeAfter(node, lastCopy);
        else
            copies = node;
        lastCopy = node;
    });
    // The Bar exists to draw the copies as a picture. If the range held nothing but group nodes,
    // its first and last stay null, and Paste later reports an empty clipboard.
    Bar* bar = new Bar(0, BAR_PLAIN, BAR_PLAIN);
    bar->first = copies;
    bar->last = lastCopy;
    clipboardList = NewItemNode(bar);
    clipboardList->next = copies;
    if (copies) copies->prev = clipboardList;
    ResetStaveFormatting(e.score, e.stave);
    e.score->laidOut = 0;
    e.view.Redraw();
    PutCopyPicture(e.view, bar);
    return true;
}

bool Delete(EditSession& e) {
    if (!e.HasRange()) {
        e.Beep();
        return false;
    }
    // e.a is the node before the range, null at the start of the stave. With nothing after e.b
    // either, the range is the whole stave, which may not be emptied this way.
    if (!e.a && !e.b->next) {
        e.Error("You can't remove all the items from a staff.");
        return false;
    }
    Bar* firstBar = StaveBar(e.score, e.stave, 0);
    // The clef is cloned while the stave is still whole, to serve as the only item if the removal
    // leaves the list empty. Otherwise the clone is destroyed below, so it has exactly one owner
    // either way.
    Item* clef = firstBar && firstBar->clefInForce ? firstBar->clefInForce->Clone() : new Clef(0);
    e.recorder.CoverRange(e.stave, e.RangeFirst(), e.b);
    e.Refresh();
    BreakGroupsInRange(e.score, e.stave, e.a, e.b);
    // The range start is asked for only now, after covering, refreshing and breaking up groups, so
    // that the loop starts from the present list and not from an earlier node.
    ListNode* first = e.RangeFirst();
    for (ListNode* n = first; n;) {
        // Both the next node and the end test are taken before n is removed, since n must not be
        // used afterwards.
        ListNode* next = n->next;
        const bool atEnd = n == e.b;
        RemoveItemNode(e.score, e.stave, n);
        if (atEnd) break;
        n = next;
    }
    ListNode*& head = e.score->staves[static_cast<std::size_t>(e.stave)];
    if (!head)
        head = NewItemNode(clef);
    else
        clef->Destroy();
    e.Commit();
    return true;
}

void Paste(EditSession& e) {
    if (!e.HasPoint()) return e.Beep();
    if (!clipboardList || !clipboardList->next) return e.Error("The clipboard is empty.");
    e.recorder.CoverGap(e.stave, e.a);
    e.Refresh();
    // The items only: the Bar over them stays in the clipboard for the picture.
    ListNode* chain = nullptr;
    ListNode* last = nullptr;
    // Pastes clones, so the clipboard keeps its own items and can be pasted again. The chain
    // cannot end up null because the check above requires at least one item after the Bar.
    for (ListNode* n = clipboardList->next; n; n = n->next) {
        ListNode* node = NewItemNode(ItemAt(n)->Clone());
        if (last)
            InsertNodeAfter(node, last);
        else
            chain = node;
        last = node;
    }
    InsertChainAt(e.score, e.stave, e.a, chain);
    // The enclosing group can be found only once the chain is linked into the stave; its layout is
    // marked stale because it has gained members.
    if (ListNode* g = EnclosingGroupNode(chain)) static_cast<Group*>(ItemAt(g))->layoutValid = 0;
    ResetStaveFormatting(e.score, e.stave);
    e.Commit();
}

// Edits the single chord at e.b through a dialog that works on a clone, so leaving it without OK
// changes nothing in the score and records nothing.
void EditChord(EditSession& e) {
    if (!e.valid || !e.b || ItemAt(e.b)->Kind() != ItemKind::Chord) return e.Beep();
    Clef* clef = nullptr;
    // Walks back to the nearest clef before the chord, so the dialog can show the notes under the
    // clef that applies there. If there is none, clef stays null, which the dialog accepts.
    for (ListNode* n = e.a; n; n = n->prev)
        if (IsItemOfKind(n, ItemKind::Clef)) {
            clef = static_cast<Clef*>(ItemAt(n)->Clone());
            break;
        }
    auto* chord = static_cast<Chord*>(ItemAt(e.b));
    EditChordDialog dialog(&e.view, static_cast<Chord*>(chord->Clone()), clef);
    if (dialog.Execute() != DIALOG_OK) return;
    e.recorder.CoverRange(e.stave, e.b, e.b);
    e.Refresh();
    // The pointer taken before the dialog is replaced, as covering the range may have changed
    // which item the stave holds.
    chord = static_cast<Chord*>(ItemAt(e.b));
    Chord* working = dialog.working;
    // The working chord keeps its own voices: the rebuilt chord gets a copy.
    RebuildChord(chord, CopyVoices(working->voices, working->voiceCount), working->voiceCount,
                 working->marks, working->Type(), working->Dotted());
    ResetStaveFormatting(e.score, e.stave);
    e.Commit();
}

// ---- Stave --------------------------------------------------------------------------

std::vector<ListNode*> StaveLists(Score* score) {
    return std::vector<ListNode*>(score->staves.begin(), score->staves.end());
}

// Starting map from new stave positions to old ones. With three staves, an insertion at 1 turns 0,
// 1, 2 into 0, -1, 1, 2, where -1 marks a stave with no predecessor; deleting stave 1 gives 0, 2.
std::vector<int> Identity(int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    return v;
}

void AddStaff(EditSession& e) {
    AddStaffDialog dialog(&e.view, e.valid);
    if (dialog.Execute() != DIALOG_OK) return;
    // The new stave takes over the first time signature found in the top stave, or 4/4 if that has
    // none, and starts with a default clef.
    TimeSignature* ts = nullptr;
    for (ListNode* n = e.score->staves[0]; n && !ts; n = n->next)
        if (IsItemOfKind(n, ItemKind::TimeSignature)) ts = static_cast<TimeSignature*>(ItemAt(n));
    ListNode* list = NewItemNode(new Clef(0));
    InsertNodeAfter(NewItemNode(ts ? new TimeSignature(ts->numerator, ts->denominator)
                                   : new TimeSignature(4, 4)),
                    list);
    const int count = e.score->staveCount;
    // Choice 0 puts the stave at the top and 2 below the selected one; the rest, including 2
    // without a valid selection, puts it at the end.
    int at = count;
    if (dialog.choice == 0) at = 0;
    if (dialog.choice == 2 && e.valid) at = e.stave + 1;
    std::vector<ListNode*> lists = StaveLists(e.score);
    std::vector<std::string> names = e.score->staveNames;
    std::vector<int> old = Identity(count);
    lists.insert(lists.begin() + at, list);
    names.insert(names.begin() + at, "unnamed");
    old.insert(old.begin() + at, -1);
    RebuildScoreStaves(e.score, lists, names, old);
    e.recorder.StaveAdded(at);
    Selection& s = e.score->selection;
    // Keeps the selection on the same music: with stave 2 selected and an insertion at 1, the
    // selection moves to 3.
    if (s.valid && s.stave >= at) ++s.stave;
    e.Commit();
    e.view.StavesChanged();
}

void DeleteStaff(EditSession& e) {
    if (!e.valid) return e.Beep();
    if (e.score->staveCount <= 1) return e.Error("You can't delete the only remaining staff.");
    if (e.Ask("Are you sure you want to delete this staff?", "Confirm") != IDYES) return;
    const int at = e.stave;
    std::vector<ListNode*> lists = StaveLists(e.score);
    std::vector<std::string> names = e.score->staveNames;
    std::vector<int> old = Identity(e.score->staveCount);
    // The recorder receives the stave's list and name before they are erased from the vectors,
    // since the rebuilt score no longer refers to them.
    e.recorder.StaveRemoved(at, lists[static_cast<std::size_t>(at)],
                            names[static_cast<std::size_t>(at)]);
    lists.erase(lists.begin() + at);
    names.erase(names.begin() + at);
    old.erase(old.begin() + at);
    RebuildScoreStaves(e.score, lists, names, old);
    // The selection pointed into the deleted stave, so it is dropped before the view is updated.
    ClearViewSelection(e.view);
    e.Commit();
    e.view.StavesChanged();
}

void EmptyStaff(EditSession& e) {
    if (!e.valid) return e.Beep();
    ListNode* head = e.Head();
    if (!head) return e.Error("The stave is already empty.");
    if (!head->next) return e.Error("You can't remove the only item in a staff.");
    if (e.Ask("Are you sure you want to empty this whole staff?", "Confirm") == IDYES) {
        e.recorder.CoverStave(e.stave);
        e.Refresh();
        ListNode* keep = nullptr;
        // The first clef in the list survives; later clefs are destroyed with the other items. The
        // search runs after covering, on the refreshed list.
        for (ListNode* n = e.Head(); n && !keep; n = n->next)
            if (IsItemOfKind(n, ItemKind::Clef)) keep = n;
        for (ListNode* n = e.Head(); n;) {
            ListNode* next = n->next;
            if (n != keep) {
                ItemAt(n)->Destroy();
                LIST_Remove(n);
            }
            n = next;
        }
        // The kept node becomes the new head, or a default clef does if the stave had none. Its
        // links are then cleared so that it stands alone in the list.
        e.score->staves[static_cast<std::size_t>(e.stave)] = keep ? keep : NewItemNode(new Clef(0));
        keep = e.Head();
        keep->prev = keep->next = nullptr;
        ResetStaveFormatting(e.score, e.stave);
        e.Commit();
    } else {
        e.TouchOnly();
    }
    e.view.ScrollToBar(-1);
}

void RenameStaff(EditSession& e) {
    if (!e.HasPoint()) return e.Beep();
    TextEntryDialog dialog(&e.view, DIALOG_RENAME_STAFF, std::string());
    if (dialog.Execute() != DIALOG_OK) return;
    // The name is covered before it is set, so that the recorder still sees the old one.
    e.recorder.CoverName(e.stave);
    SetStaveName(e.score, e.stave, CutToLine(dialog.text).c_str());
    e.Commit();
}

// ---- Text ---------------------------------------------------------------------------

void InsertText(EditSession& e, int kind, ListNode* after) {
    TextEntryDialog dialog(&e.view, DIALOG_ENTER_TEXT, kTextKindNames[kind]);
    if (dialog.Execute() != DIALOG_OK) return;
    e.recorder.CoverGap(e.stave, after);
    // `after` need not be one of the session's own nodes, as Label passes the node before a bar,
    // so it is translated with Map instead of relying on Refresh.
    ListNode* at = e.recorder.Map(after);
    const std::string text = CutToLine(dialog.text);
    InsertChainAt(e.score, e.stave, at, NewItemNode(new Text(text.c_str(), kind)));
    ResetStaveFormatting(e.score, e.stave);
    e.Commit();
}

void Label(EditSession& e) {
    if (!e.HasPoint()) return e.Beep();
    Bar* bar = FormattedBar(e.score, e.stave, e.score->selection.bar);
    if (!bar || !bar->first) return e.Beep();
    // A label goes directly in front of the bar's first item; for a bar that opens the stave, prev
    // is null and the text becomes the first item.
    InsertText(e, TEXT_BAR_LABEL, bar->first->prev);
}

// Removes the texts among first..last that `wanted` accepts; answers how many.
template <class F>
int RemoveTexts(EditSession& e, ListNode* first, ListNode* last, F wanted) {
    // Matches are collected first and removed afterwards, because ForEachItem still needs each
    // visited node to find the next one.
    std::vector<ListNode*> texts;
    ForEachItem(first, last, [&](ListNode* n) {
        if (IsItemOfKind(n, ItemKind::Text) && wanted(static_cast<Text*>(ItemAt(n))))
            texts.push_back(n);
    });
    for (ListNode* n : texts) RemoveItemNode(e.score, e.stave, n);
    return static_cast<int>(texts.size());
}

// Asked before anything is covered, so a command with no text to remove reports an error and
// leaves the history alone.
bool AnyText(ListNode* first, ListNode* last, bool labelsOnly) {
    bool found = false;
    ForEachItem(first, last, [&](ListNode* n) {
        if (IsItemOfKind(n, ItemKind::Text) &&
            (!labelsOnly || static_cast<Text*>(ItemAt(n))->position == TEXT_BAR_LABEL))
            found = true;
    });
    return found;
}

void ClearGroup(EditSession& e) {
    if (!e.HasRange()) return e.Beep();
    if (!AnyText(e.RangeFirst(), e.b, false)) return e.Error("There is no text within that group.");
    e.recorder.CoverRange(e.stave, e.RangeFirst(), e.b);
    e.Refresh();
    RemoveTexts(e, e.RangeFirst(), e.b, [](Text*) { return true; });
    ResetStaveFormatting(e.score, e.stave);
    e.Commit();
}

// Serves both Clear Bar and Remove Label; labelsOnly narrows the check, the message and the
// removal in the same way.
void ClearBarTexts(EditSession& e, bool labelsOnly) {
    if (!e.HasPoint()) return e.Beep();
    const int index = e.score->selection.bar;
    Bar* bar = FormattedBar(e.score, e.stave, index);
    if (!bar || !bar->first) return e.Beep();
    if (!AnyText(bar->first, bar->last, labelsOnly))
        return e.Error(labelsOnly ? "That bar isn't labelled." : "There is no text in that bar.");
    e.recorder.CoverRange(e.stave, bar->first, bar->last);
    // The bar's end nodes come from the formatted bar and not from the session, so Map has to
    // translate them after covering.
    ListNode* first = e.recorder.Map(bar->first);
    ListNode* last = e.recorder.Map(bar->last);
    e.Refresh();
    RemoveTexts(e, first, last,
                [&](Text* t) { return !labelsOnly || t->position == TEXT_BAR_LABEL; });
    ResetStaveFormatting(e.score, e.stave);
    e.Commit();
}

void ClearStaff(EditSession& e) {
    if (!e.HasPoint()) return e.Beep();
    if (e.Ask("Are you sure you want to clear all the text in this staff?", "Confirm") != IDYES)
        return;
    ListNode* head = e.Head();
    if (!head || !AnyText(head, LIST_Last(head), false))
        return e.Error("There is no text on that staff.");
    e.recorder.CoverStave(e.stave);
    e.Refresh();
    RemoveTexts(e, e.Head(), LIST_Last(e.Head()), [](Text*) { return true; });
    ResetStaveFormatting(e.score, e.stave);
    e.Commit();
}

// ---- Mark ---------------------------------------------------------------------------

constexpr const char* kMarkCommandNames[] = {"Accent",      "Staccato", "Legato", "Sforzando",
                                             "Rinforzando", "Trill",    "Turn",   "Pause"};

bool AnyChord(ListNode* first, ListNode* last) {
    bool found = false;
    ForEachItem(first, last, [&](ListNode* n) {
        if (IsItemOfKind(n, ItemKind::Chord)) found = true;
    });
    return found;
}

void Mark(EditSession& e, WORD command) {
    if (!e.HasRange()) return e.Beep();
    // The command's offset from CMD_MARK_FIRST picks the name, so the names must stay in command
    // order: offset 0 is Accent, 7 is Pause. RunEditCommand checks the range beforehand.
    const char* name = kMarkCommandNames[command - CMD_MARK_FIRST];
    const MarkInfo* mark = nullptr;
    // Only the length of the command's name is compared, so a table entry may carry more text
    // after it; the first match wins.
    for (int i = 0; i < MARK_RECORDS && !mark; ++i)
        if (std::strncmp(MarkTable()[i].name, name, std::strlen(name)) == 0) mark = &MarkTable()[i];
    if (!mark) return e.Error("Internal problem -- no such modifier. Sorry...");
    if (!AnyChord(e.RangeFirst(), e.b)) return e.Error("You can only add marks to chords.");
    e.recorder.CoverRange(e.stave, e.RangeFirst(), e.b);
    e.Refresh();
    ForEachItem(e.RangeFirst(), e.b, [&](ListNode* n) {
        // Adding the bit keeps a chord's other marks, and marking twice changes nothing. Other
        // items in the range are passed over.
        if (IsItemOfKind(n, ItemKind::Chord)) static_cast<Chord*>(ItemAt(n))->marks |= mark->bit;
    });
    ResetStaveFormatting(e.score, e.stave);
    e.Commit();
}

// Clears all marks of the chords in the range at once, unlike Mark, which sets a single one.
void Unmark(EditSession& e) {
    if (!e.HasRange()) return e.Beep();
    if (!AnyChord(e.RangeFirst(), e.b)) return e.Error("You can only remove marks from chords.");
    e.recorder.CoverRange(e.stave, e.RangeFirst(), e.b);
    e.Refresh();
    ForEachItem(e.RangeFirst(), e.b, [&](ListNode* n) {
        if (IsItemOfKind(n, ItemKind::Chord)) static_cast<Chord*>(ItemAt(n))->marks = 0;
    });
    ResetStaveFormatting(e.score, e.stave);
    e.Commit();
}

// ---- Undo ---------------------------------------------------------------------------

void StepHistory(StaffView& view, bool undo) {
    UndoHistory& history = view.history;
    if (undo ? !history.CanUndo() : !history.CanRedo()) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    // Noted before the step because undoing or redoing may add or remove a stave, and then the
    // view needs StavesChanged instead of a plain redraw.
    const int staves = view.score->staveCount;
    if (undo)
        history.Undo(view.score);
    else
        history.Redo(view.score);
    // The selection may refer to nodes that the step has replaced, so it is dropped before the
    // view is drawn again.
    ClearViewSelection(view);
    // Stepping back to the point of the last save makes the score count as unmodified again; a
    // step away from it counts as a change, even when it is an undo.
    view.modified = !history.AtSavedState();
    UpdateHistoryConditions(view);
    if (view.score->staveCount != staves)
        view.StavesChanged();
    else
        view.Redraw();
}

}  // namespace

ListNode* InternalClipboard() {
    return clipboardList;
}

void ClearInternalClipboard() {
    // Frees the Bar node and the items behind it. Pointers obtained from InternalClipboard are
    // invalid from here on, and Copy calls this before each new copy.
    DestroyChain(clipboardList);
    clipboardList = nullptr;
}

HANDLE EditorClipboardViewer::Render(UINT format, void* data) {
    // CF_BITMAP is the only format offered. data is the bitmap handle that PutCopyPicture packed
    // into a pointer, so the cast merely unpacks it.
    if (format != CF_BITMAP) return 0;
    return static_cast<HANDLE>(reinterpret_cast<std::uintptr_t>(data));
}

RememberedDialogValues& Remembered() {
    // Created on the first call and kept until the program ends, so callers share one set of
    // values and changes through the reference last.
    static RememberedDialogValues values;
    return values;
}

// Answers true when the command belongs here, even if it was refused with a beep or cancelled, and
// false for an unknown command or a view without a score.
bool RunEditCommand(StaffView& view, WORD command) {
    if (!view.score) return false;
    // Handled before the session is built, since these steps replace score contents and need no
    // selection.
    if (command == CMD_UNDO || command == CMD_REDO) {
        StepHistory(view, command == CMD_UNDO);
        return true;
    }
    EditSession e(view);
    switch (command) {
        case CMD_CUT: {
            if (!e.HasRange()) {
                e.Beep();
                return true;
            }
            // If Delete then refuses, as it does for a whole stave, the clipboard already holds
            // the new copy.
            if (Copy(e)) Delete(e);
            return true;
        }
        case CMD_COPY:
            Copy(e);
            return true;
        case CMD_PASTE:
            Paste(e);
            return true;
        case CMD_DELETE:
            Delete(e);
            return true;
        case CMD_EDIT_CHORD:
            EditChord(e);
            return true;
        case CMD_ADD_STAFF:
            AddStaff(e);
            return true;
        case CMD_DELETE_STAFF:
            DeleteStaff(e);
            return true;
        case CMD_EMPTY_STAFF:
            EmptyStaff(e);
            return true;
        case CMD_RENAME_STAFF:
            RenameStaff(e);
            return true;
        case CMD_UNMARK:
            Unmark(e);
            return true;
        case CMD_TEXT_ABOVE:
        case CMD_TEXT_ABOVE_LARGE:
        case CMD_TEXT_BELOW:
        case CMD_TEXT_BELOW_ITALIC:
            if (!e.HasPoint())
                e.Beep();
            else
                InsertText(e, TextKindOf(command), e.a);
            return true;
        case CMD_CLEAR_GROUP:
            ClearGroup(e);
            return true;
        case CMD_CLEAR_BAR:
            ClearBarTexts(e, false);
            return true;
        case CMD_CLEAR_STAFF:
            ClearStaff(e);
            return true;
        case CMD_LABEL:
            Label(e);
            return true;
        case CMD_REMOVE_LABEL:
            ClearBarTexts(e, true);
            return true;
        default:
            // These bounds keep the index into the mark names valid.
            if (command >= CMD_MARK_FIRST && command <= CMD_MARK_LAST) {
                Mark(e, command);
                return true;
            }
            return false;
    }
}

}  // namespace vell::editor
