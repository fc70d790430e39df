// Random editing on a small score: commands of every menu with random selections and
// dialog answers, palette insertions, paints, Undo and Redo in between. Undoing all of it
// must give back the score's text exactly, and redoing all of it the text it had at the end.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/dialogs_edit.h"
#include "editor/edit_commands.h"
#include "editor/edit_session.h"
#include "editor/staff_view.h"
#include "notation/file.h"
#include "platform/testing.h"
#include "winlib/winlib.h"

using namespace vell::editor;
using namespace vell::notation;
using namespace vell::winlib;

namespace {

// Bytes of the input, taken one at a time; zeros once used up.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    int Next() { return at_ < size_ ? data_[at_++] : 0; }
    bool Done() const { return at_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The dialog and message box hooks get no input of their own and read through this pointer. It
// points at a local of the current run and is null between runs, when Next answers 0.
Bytes* input = nullptr;
int Next() {
    return input ? input->Next() : 0;
}

// An Items number counts top-level entries, a group as one: the 11 of the first score includes its
// beamed group but not the two quavers in it. The semibreve in 3/4 is longer than its bar, which
// gives formatting a note to split.
constexpr const char* kScores[] = {
    "#!Vellumtide\n#\n#  Musical Notation File\n#\n\nStaves 1\n\nName A\nItems 11\n"
    "Clef\n\tClef Name Treble\nTimeSignature\n\tIndication 4 4\n"
    "Group\n\t2 Beamed\n\t: Quaver 0 1 5 0\n\t: Quaver 0 1 4 1\n: Crotchet 0 2 2 0 4 2\n"
    "Rest\n\tCrotchet rest\nText\n\tString hi\n\tPosition 2\n: Minim 0 1 3 0\n"
    ": Quaver 0 1 1 0\n: Quaver 4 1 2 0\nKey\n\tKey Name G  maj / E  min\n"
    ": Dotted crotchet 0 1 0 0\n\nBar 0 ends with Double\n\nEnd\n",
    "#!Vellumtide\n#\n#  Musical Notation File\n#\n\nStaves 2\n\nName U\nItems 6\n"
    "Clef\n\tClef Name Treble\nTimeSignature\n\tIndication 3 4\nMetronome\n\tCrotchet 90\n"
    ": Minim 0 1 2 0\n: Crotchet 0 1 3 0\n"
    "Group\n\t3 Tupled 16 3\n\t: Quaver 0 1 1 0\n\t: Quaver 0 1 2 0\n\t: Quaver 0 1 3 0\n"
    "\nName L\nItems 4\nClef\n\tClef Name Bass\nTimeSignature\n\tIndication 3 4\n"
    ": Dotted minim 0 1 -3 0\n: Semibreve 0 1 -5 0\n\nEnd\n",
};

// The command byte is taken modulo the size of this table, so adding or moving entries changes
// what an existing input does.
constexpr WORD kCommands[] = {
    CMD_CUT,
    CMD_COPY,
    CMD_PASTE,
    CMD_DELETE,
    CMD_EDIT_CHORD,
    CMD_ADD_STAFF,
    CMD_DELETE_STAFF,
    CMD_EMPTY_STAFF,
    CMD_RENAME_STAFF,
    401,
    404,
    408,
    CMD_UNMARK,
    CMD_TEXT_ABOVE,
    CMD_TEXT_BELOW,
    CMD_CLEAR_GROUP,
    CMD_CLEAR_BAR,
    CMD_CLEAR_STAFF,
    CMD_LABEL,
    CMD_REMOVE_LABEL,
    CMD_BAR_PLAIN,
    CMD_BAR_DOUBLE,
    CMD_REPEAT_START,
    CMD_REPEAT_END,
    CMD_METRONOME,
    CMD_REMOVE_METRONOME,
    CMD_TIME_SIGNATURE,
    CMD_REMOVE_TIME_SIGNATURE,
    CMD_KEY_SIGNATURE,
    CMD_CHORD,
    CMD_UNCHORD,
    CMD_SLUR,
    CMD_CRESCENDO,
    CMD_BEAM,
    CMD_TUPLET,
    CMD_SIMPLE_TUPLET,
    CMD_BREAK_GROUP,
    CMD_AUTO_BEAM,
    CMD_TRANSPOSE,
    CMD_INVERT,
    CMD_RETROGRADE,
    CMD_UNDO,
    CMD_REDO,
};

class FuzzApplication : public Application {
public:
    FuzzApplication() : Application(GetModuleHandle(nullptr), 0, "", SW_SHOW, "Edit Fuzz") {}
    void InitInstance() override {}
};

// A few presses of the dialog's own buttons, then OK or Cancel.
void AnswerDialog(HWND dialog, int id) {
    auto press = [&](int item, int times) {
        for (int i = 0; i < times; ++i) vell::testing::ClickDlgItem(dialog, item);
    };
    // One byte decides the whole answer. Its remainders and bits are used several times over, so
    // the choices within a dialog depend on each other.
    const int choice = Next();
    switch (id) {
        case DIALOG_ADD_STAFF:
            vell::testing::ChooseDlgListItem(dialog, ADD_STAFF_COMBO, choice % 3);
            break;
        case DIALOG_RENAME_STAFF:
        case DIALOG_ENTER_TEXT:
            // Between 0 and 8 letters, so the empty text is tried as well. The edit control's
            // number is the dialog's plus one.
            SetDlgItemText(dialog, id + 1,
                           std::string(static_cast<std::size_t>(choice % 9), 'n').c_str());
            break;
        case DIALOG_TUPLET:
            vell::testing::ChooseDlgListItem(dialog, TUPLET_COMBO, choice % 5);
            SetDlgItemText(dialog, TUPLET_EDIT, std::to_string(choice % 7 + 1).c_str());
            break;
        case DIALOG_METRONOME:
            press(choice & 1 ? METRONOME_LONGER : METRONOME_SHORTER, choice % 5);
            // Between 1 and 256, so zero is never entered here.
            SetDlgItemText(dialog, METRONOME_EDIT, std::to_string(choice + 1).c_str());
            break;
        case DIALOG_TIME_SIGNATURE:
            press(TIME_NUMERATOR_UP, choice % 4);
            press(TIME_DENOMINATOR_DOWN, choice / 64);
            break;
        case DIALOG_EDIT_CHORD:
            press(CHORD_NEXT_HEAD, choice % 3);
            press(choice & 8 ? CHORD_HEAD_UP : CHORD_HEAD_DOWN, choice % 4);
            press(choice & 16 ? CHORD_LONGER : CHORD_SHORTER, choice % 3);
            break;
        case DIALOG_KEY_SIGNATURE:
            press(choice & 1 ? KEY_SHARPER : KEY_FLATTER, choice % 8);
            break;
        case DIALOG_TRANSPOSE:
            press(choice & 1 ? TRANSPOSE_UP : TRANSPOSE_DOWN, choice % 13);
            break;
        default:
            break;
    }
    // Every multiple of 11 picks 10002, which is 24 of the 256 byte values. A used-up input reads
    // as 0 and so lands there too.
    vell::testing::ClickDlgItem(dialog, choice % 11 == 0 ? 10002 : 10001);
}

// The application, frame and view are built on the first call and shared by all runs; a run
// replaces only what the view shows.
StaffView* TheView() {
    static FuzzApplication* app = [] {
        // The last argument 0 keeps a platform already set in the environment. This has to come
        // before the application is made, as Qt reads it then.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new FuzzApplication;
    }();
    static MdiFrame* frame = [] {
        auto* f = new MdiFrame("Frame", 0, 0, 900, 700, nullptr);
        f->Create();
        // Without the hooks a command that opens a dialog or message box would wait for a user. A
        // yes/no question uses up one byte of input, other boxes none.
        vell::testing::SetDialogInitHook(AnswerDialog);
        vell::testing::SetMessageBoxHook(
            [](HWND, const std::string&, const std::string&, UINT flags) {
                if ((flags & 0xF) == MB_YESNO) return Next() & 1 ? IDYES : IDNO;
                return IDOK;
            });
        return f;
    }();
    static StaffView* view = nullptr;
    (void)app;
    if (!view) {
        const char* text = kScores[0];
        view = new StaffView(frame, ReadScoreFromText(text, std::strlen(text)), "Fuzz");
        frame->CreateChild(view);
        vell::testing::RunUntilIdle();
    }
    return view;
}

// A selection on stave s between the gaps after nodes a and b (-1: the head).
void Select(Score* score, int stave, int a, int b) {
    Selection& s = score->selection;
    s = Selection{};
    // The stave is drawn from 0 to 2 but the scores start with one or two, so this often leaves
    // the selection cleared and invalid.
    if (stave >= score->staveCount) return;
    ListNode* head = score->staves[static_cast<std::size_t>(stave)];
    const int n = static_cast<int>(LIST_Length(head));
    auto node = [&](int i) -> ListNode* {
        if (i < 0 || n == 0) return nullptr;
        ListNode* at = head;
        // Positions wrap round the list: on 5 nodes, 9 gives the node at 4.
        for (int k = 0; k < i % n && at; ++k) at = at->next;
        return at;
    };
    ListNode* left = node(a);
    ListNode* right = node(b);
    // The left gap must not lie after the right one.
    int ia = -1, ib = -1, k = 0;
    for (ListNode* m = head; m; m = m->next, ++k) {
        if (m == left) ia = k;
        if (m == right) ib = k;
    }
    // Null gaps keep position -1 and so sort first. With a at 4 and b at 2 the ends change places,
    // and the selection runs from the gap after 2 to the gap after 4.
    if (ia > ib) std::swap(left, right);
    s.valid = 1;
    s.stave = static_cast<std::int16_t>(stave);
    s.start.after = left;
    s.end.after = right;
    s.markerX = 10;
    s.markerEndX = static_cast<std::int16_t>(left == right ? 10 : 30);
    s.bar = Next() % 3;
}

std::string TextOf(Score* score) {
    return NotationFileText(score);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes bytes(data, size);
    input = &bytes;
    StaffView* view = TheView();
    const char* text = kScores[bytes.Next() % std::size(kScores)];
    DestroyScore(view->score, true);
    view->score = ReadScoreFromText(text, std::strlen(text));
    // The history's steps point at neighbours in the score just destroyed, so none may remain to
    // be undone.
    view->history.Clear();
    view->StavesChanged();
    // Nothing cut or copied in an earlier run may reach this one, or an input would not give the
    // same result each time.
    ClearInternalClipboard();
    // Taken from the score as read, not from the constant text, so a difference in how the writer
    // lays out the file does not count as a failure.
    const std::string original = TextOf(view->score);
    view->history.MarkSaved();
    for (int steps = 0; steps < 24 && !bytes.Done(); ++steps) {
        const int what = bytes.Next();
        // The insertions take the byte values 7, 15, 23 and so on. The commands stay reachable, as
        // the table's 43 entries share no factor with 8: 7 itself inserts, but 50 picks entry 7.
        if (what % 8 == 7) {
            // A palette insertion somewhere on the canvas.
            StaffView::SetInsertTool(1 + bytes.Next() % 4, 0, bytes.Next() % 7);
            StaffView::EnterInsertMode();
            const int x = bytes.Next() * 3, y = bytes.Next() * 2;
            SendMessage(view->canvas->handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
            SendMessage(view->canvas->handle, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
            StaffView::LeaveInsertMode();
        } else {
            const int stave = bytes.Next() % 3;
            const int a = bytes.Next() % 20 - 1;
            // Half the time both ends are the same gap, which gives an insertion point and not a
            // range.
            const int b = bytes.Next() & 1 ? a : bytes.Next() % 20 - 1;
            if (bytes.Next() % 5 == 0)
                view->score->selection = Selection{};
            else
                Select(view->score, stave, a, b);
            SendMessage(view->handle, WM_COMMAND, kCommands[what % std::size(kCommands)], 0);
        }
        // Now and then the view paints, which formats and splits the staves again.
        if (bytes.Next() & 1) vell::testing::RunUntilIdle();
        if (bytes.Next() % 4 == 0) TextOf(view->score);  // a save rejoins them
    }
    while (view->history.CanRedo()) SendMessage(view->handle, WM_COMMAND, CMD_REDO, 0);
    // Taken with all steps done, the state the second redo loop has to arrive at again.
    const std::string last = TextOf(view->score);
    int undone = 0;
    while (view->history.CanUndo()) {
        SendMessage(view->handle, WM_COMMAND, CMD_UNDO, 0);
        ++undone;
        // Painting after every third undo lets the swaps meet staves that are formatted and split
        // as well as ones just reset.
        if (undone % 3 == 0) vell::testing::RunUntilIdle();
    }
    if (TextOf(view->score) != original) {
        std::fprintf(stderr, "undoing all did not give back the original:\n%s\n----\n%s\n",
                     original.c_str(), TextOf(view->score).c_str());
        // Aborting is how the fuzzer learns of a failed run and keeps the input.
        std::abort();
    }
    while (view->history.CanRedo()) SendMessage(view->handle, WM_COMMAND, CMD_REDO, 0);
    if (TextOf(view->score) != last) {
        std::fprintf(stderr, "redoing all did not give back the last text:\n%s\n----\n%s\n",
                     last.c_str(), TextOf(view->score).c_str());
        std::abort();
    }
    // Events still pending are handled while `input` points at live bytes; `bytes` is gone once
    // this returns.
    vell::testing::RunUntilIdle();
    input = nullptr;
    return 0;
}
