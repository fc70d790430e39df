/*
 * Runs the editor's main window: it takes menu and toolbar commands, dropped files, a start-up
 * file and MIDI files handed over by DDE, and turns each new or loaded score into a StaffView. The
 * loading paths meet in OpenView, which raises openScores; RemoveChild lowers it, and the two
 * switch the condition bits that go with having a score open. The constructor registers two
 * private messages, Create posts them, and HandleMessage does that start-up work from the message
 * loop. Leaving goes through Exit, which asks about unsaved views before it ends the loop.
 */
#include "editor/editor_frame.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/dialogs_file.h"
#include "editor/edit_commands.h"
#include "editor/editor_toolbar.h"
#include "editor/file_commands.h"
#include "editor/palette.h"
#include "editor/sequencer_link.h"
#include "editor/staff_view.h"
#include "link/request_file.h"
#include "notation/file.h"
#include "notation/midi_import.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "winlib/window_object.h"

namespace vell::editor {

using namespace vell::link;
using namespace vell::notation;
using namespace vell::winlib;

namespace {

EditorFrame* theFrame = nullptr;

// Clef index of stave `i` of `n` for a new score: bass, treble or alto.
int NewStaveClef(int i, int n) {
    constexpr int kTreble = 0, kAlto = 2, kBass = 3;
    // With n = 4 the value n - i runs 4, 3, 2, 1 against n / 3 = 1 and 2 * n / 3 = 2, giving
    // treble, treble, alto, bass. The last-stave test matters for n = 2, where n / 3 is 0 and the
    // lower stave would otherwise come out alto. A single stave skips that test and gets treble.
    if (n / 3 >= n - i || (n > 1 && i == n - 1)) return kBass;
    if (2 * n / 3 < n - i) return kTreble;
    return kAlto;
}

}  // namespace

// clang-format off
const CommandEnableEntry EDITOR_COMMAND_TABLE[EDITOR_COMMAND_COUNT + 1] = {
    {101, 0}, {102, 0}, {103, 32}, {104, 32}, {105, 288}, {106, 32}, {107, 32}, {108, 0},
    {207, 2080}, {208, 4128},
    {201, 48}, {205, 34}, {202, 34}, {203, 34}, {204, 160}, {206, 1058},
    {301, 32}, {302, 160}, {303, 160}, {304, 160}, {305, 160}, {306, 160}, {307, 160}, {308, 160},
    {401, 34}, {402, 34}, {403, 34}, {404, 34}, {405, 34}, {406, 34}, {407, 34}, {408, 34}, {409, 34},
    {501, 34}, {502, 34}, {503, 546}, {504, 546}, {505, 546},
    {506, 34}, {507, 34}, {508, 34}, {509, 34}, {510, 34},
    {511, 32}, {512, 32}, {513, 32}, {514, 32},
    {601, 160}, {602, 160}, {603, 160}, {604, 160}, {605, 34}, {606, 160}, {607, 160},
    {701, 36}, {702, 36}, {703, 0}, {704, 32}, {705, 0}, {706, 32},
    {801, 160}, {802, 160}, {803, 160}, {804, 160}, {805, 160}, {806, 160},
    {807, 160}, {808, 160}, {809, 160}, {810, 160}, {811, 160}, {812, 160},
    {0, 0},
};
// clang-format on

EditorFrame* TheEditorFrame() {
    return theFrame;
}

NotateService::NotateService(DDEServer* owner, EditorFrame* editor)
    : QueuedService(owner, "Notate"), frame(editor) {}

void NotateService::ProcessRequest(const char* data, DWORD length) {
    // The data need not end in a null within `length`, so the scan is bounded by it; a null found
    // earlier ends the path.
    const std::string path(data, strnlen(data, length));
    if (path.empty()) return;
    // The import has to read the file before the request is deleted. Its result is not used: the
    // deletion and the restored window follow a failed or cancelled import too.
    frame->ImportMidi(path);
    // The request names the file to delete; a peer must not make us delete anything else.
    vell::link::DeleteRequestFile(path, frame->settings && frame->settings->seqDirShared
                                            ? frame->settings->seqDir
                                            : std::string());
    frame->Show(SW_RESTORE);
}

EditorFrame::EditorFrame(EditorSettings* frameSettings, const std::string& autoLoad)
    : MdiFrame(EDITOR_TITLE, 0, 0, EDITOR_FRAME_WIDTH,
               GetSystemMetrics(SM_CYCAPTION) + EDITOR_FRAME_CLIENT_HEIGHT,
               MAKEINTRESOURCE(EDITOR_MENU_EMPTY)),
      settings(frameSettings),
      autoLoadName(autoLoad) {
    windowMenuPosition = EDITOR_WINDOW_MENU_POSITION;
    accelerators = LoadAccelerators(ProgramInstance(), "ACCELERATORS");
    SetIcon(MAKEINTRESOURCE(EDITOR_ICON));
    // Registered identifiers are known only at run time, and 0 means that registration failed.
    autoLoadMessage = RegisterWindowMessage("Vellumtide Auto Load File");
    initDdeMessage = RegisterWindowMessage("Vellumtide Init DDE");
    // The toolbar shows whatever ShowToolBar says; the key only stays in the file.
    new EditorToolbar(this);
    toolbarVisible = 1;
    palette = new Palette(this);
    clipboard = new vell::editor::EditorClipboardViewer(this);
    theFrame = this;
}

EditorFrame::~EditorFrame() {
    // The server, service and client were given pointers to this frame, so they go first, while
    // the frame is still whole.
    StopDde();
    if (accelerators) DestroyAcceleratorTable(accelerators);
    // The internal clipboard lives for the run, which ends with the frame.
    ClearInternalClipboard();
    if (theFrame == this) theFrame = nullptr;
}

void EditorFrame::FillClass(WNDCLASS& cls) {
    MdiFrame::FillClass(cls);
    cls.hIcon = LoadIcon(ProgramInstance(), MAKEINTRESOURCE(EDITOR_ICON));
}

LPCSTR EditorFrame::ClassName() const {
    return "EditMDIFrame";
}

void EditorFrame::Create() {
    MdiFrame::Create();
    if (!handle) return;
    // Posted rather than called, so the work starts once messages are being dispatched and the
    // window is complete. The file is queued ahead of the DDE start.
    if (!autoLoadName.empty()) PostMessage(handle, autoLoadMessage, 0, 0);
    DragAcceptFiles(handle, TRUE);
    PostMessage(handle, initDdeMessage, 0, 0);
    // The table has to be in place before the first change of conditions. START_CONDITIONS is 2 +
    // 8 + 32 + 128 = 170: Close (103, mask 32) shares a bit with it, while New (101, mask 0)
    // shares none.
    enableTable = EDITOR_COMMAND_TABLE;
    DisableCommands(START_CONDITIONS);
}

void EditorFrame::StartDde() {
    // A repeated start does nothing while a server exists. The server is made first because the
    // service takes its pointer.
    if (server) return;
    server = std::make_unique<DDEServer>(ProgramInstance(), this, "Vellumtide Editor");
    notate = std::make_unique<NotateService>(server.get(), this);
    client = std::make_unique<DDEClient>(ProgramInstance(), this, "Vellumtide Editor Client",
                                         "Vellumtide Sequencer", settings->sequencerExe.c_str());
}

void EditorFrame::StopDde() {
    // Reverse order of StartDde: the service was built on the server and must not outlive it. With
    // the server pointer null again, StartDde can build a new set.
    client.reset();
    notate.reset();
    server.reset();
}

MessageResult EditorFrame::HandleMessage(const MessageRecord& msg) {
    // A registered identifier is no constant, so it cannot be a case label below. The second test
    // keeps message 0 from matching when registration failed.
    if (msg.message == autoLoadMessage && autoLoadMessage) {
        OpenByName(autoLoadName);
        return 0;
    }
    if (msg.message == initDdeMessage && initDdeMessage) {
        StartDde();
        return 0;
    }
    switch (msg.message) {
        case WM_CLOSE:
            // Answered here without the base class, so a Cancel in the save question leaves the
            // window open.
            Exit();
            return 0;
        case WM_COMMAND: {
            const WORD command = LOWORD(msg.wParam);
            switch (command) {
                case CMD_NEW:
                    NewScore();
                    return 0;
                case CMD_OPEN:
                    Open();
                    return 0;
                case CMD_EXIT:
                    Exit();
                    return 0;
                case CMD_IMPORT_MIDI:
                    ImportMidiCommand();
                    return 0;
                case CMD_PREFERENCES:
                    return 0;
                case CMD_ABOUT: {
                    AboutDialog about(this);
                    about.Execute();
                    return 0;
                }
                case CMD_CASCADE:
                    SendMessage(mdiClient, WM_MDICASCADE, 2, 0);
                    return 0;
                case CMD_TILE:
                    SendMessage(mdiClient, WM_MDITILE, 3, 0);
                    return 0;
                case CMD_ARRANGE_ICONS:
                    SendMessage(mdiClient, WM_MDIICONARRANGE, 0, 0);
                    return 0;
                default:
                    break;
            }
            // Commands not handled above belong to the active score. Identifiers from
            // MDI_FIRST_CHILD_ID up pick a child window and go on to the base class.
            if (command < MDI_FIRST_CHILD_ID)
                return static_cast<MessageResult>(SendToActiveChild(msg));
            break;
        }
        default:
            break;
    }
    return MdiFrame::HandleMessage(msg);
}

void EditorFrame::RemoveChild(WindowObject* child) {
    MdiFrame::RemoveChild(child);
    // Only score views are counted, and the cast recognises one only while the object is still a
    // StaffView. The count never drops below zero.
    if (!dynamic_cast<StaffView*>(child) || openScores <= 0) return;
    // The old value is compared: going from 1 to 0 brings back the empty state, while going from 2
    // to 1 changes nothing but the count. The two condition calls undo those in OpenView.
    if (openScores-- == 1) {
        SetMenu(MAKEINTRESOURCE(EDITOR_MENU_EMPTY));
        windowSubmenu = 0;
        EnableCommands(COND_SCORE_OPEN);
        DisableCommands(COND_NO_SCORE);
    }
}

void EditorFrame::OnDropFiles(HANDLE drop) {
    const UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    std::vector<std::string> names;
    // The names are copied out before DragFinish frees the drop handle; opening, which may show
    // dialogs, waits until after that.
    for (UINT i = 0; i < count; ++i) names.push_back(DragQueryFilePath(drop, i));
    DragFinish(drop);
    for (const std::string& name : names)
        if (!name.empty()) OpenByName(name);
}

StaffView* EditorFrame::OpenView(Score* score, const std::string& title,
                                 const std::string& fileName) {
    auto* view = new StaffView(this, score, title, fileName);
    CreateChild(view);
    // A view without a window is dropped before it is counted, and callers must cope with null.
    if (!view->handle) {
        view->Destroy();
        return nullptr;
    }
    ++openScores;
    EnableCommands(COND_NO_SCORE);
    DisableCommands(COND_SCORE_OPEN);
    return view;
}

void EditorFrame::NewScore() {
    NewFileDialog dialog(this);
    if (dialog.Execute() != DIALOG_OK || dialog.staves < 1 || dialog.staves > MAX_STAVES) return;
    const int n = dialog.staves;
    std::vector<ListNode*> lists(static_cast<std::size_t>(n), nullptr);
    for (int i = 0; i < n; ++i) {
        // Each stave's list starts with its clef, followed by a 4/4 time signature.
        lists[static_cast<std::size_t>(i)] = LIST_Nconc(NewItemNode(new Clef(NewStaveClef(i, n))),
                                                        NewItemNode(new TimeSignature(4, 4)));
    }
    Score* score = CreateScore(n, lists.data());
    if (!score) return;
    for (int i = 0; i < n; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Staff %d", i + 1);
        SetStaveName(score, i, name);
    }
    OpenView(score, "Composition", std::string());
}

void EditorFrame::Open() {
    const std::string name = AskFileName(this, false, NOTATION_FILTER, "*.vlm");
    if (!name.empty()) OpenByName(name);
}

void EditorFrame::OpenByName(const std::string& name) {
    if (name.empty()) return;
    if (IsMidiFileName(name)) {
        ImportMidi(name);
        return;
    }
    // A file that cannot be opened and one that cannot be read end in the same message.
    std::FILE* file = OpenRegularFile(name.c_str());
    Score* score = file ? ReadScore(file) : nullptr;
    if (!score) {
        ShowLoadFailure(this);
        return;
    }
    StaffView* view = OpenView(score, name, name);
    // The cast gives both branches a common pointer type, since StaffView and EditorFrame do not
    // convert to each other. If no view could be made, the frame owns the warning.
    ShowNotationWarning(view ? static_cast<const WindowObject*>(view) : this, ReadWarningSummary());
}

void EditorFrame::ImportMidiCommand() {
    const std::string name = AskFileName(this, false, MIDI_FILTER, "*.mid");
    if (!name.empty()) ImportMidi(name);
}

bool EditorFrame::ImportMidi(const std::string& name) {
    // Called back by the import to ask for the quantizing; the shifts are written only after OK,
    // and false reports a cancel.
    const auto choose = [this](const std::string& caption, QuantizeShifts* shifts) {
        QuantizeDialog dialog(this, caption);
        if (dialog.Execute() != DIALOG_OK) return false;
        shifts->position = dialog.positionShift;
        shifts->duration = dialog.durationShift;
        return true;
    };
    std::string title;
    Score* score = ImportMidiFile(name.c_str(), true, &title, choose);
    if (!score) {
        // A cancelled quantize question is no failure.
        if (!ImportMidiFailureMessage().empty()) ShowLoadFailure(this);
        return false;
    }
    // The file name stays empty, so the MIDI file's path is not taken as the name to save the
    // notation under.
    StaffView* view = OpenView(score, title, std::string());
    if (!view) return false;
    ShowNotationWarning(view, ImportMidiWarning());
    return true;
}

bool EditorFrame::CloseAllViews() {
    // The views are gathered before the first question, so the child list is not being walked
    // while message boxes and save dialogs run.
    std::vector<StaffView*> views;
    ChildList::Cursor cursor(children);
    while (WindowObject* child = cursor.Next())
        if (auto* view = dynamic_cast<StaffView*>(child)) views.push_back(view);
    // Only asks; the views stay until the frame goes, so a later Cancel loses nothing.
    for (StaffView* view : views)
        if (!ConfirmDiscard(*view)) return false;
    return true;
}

void EditorFrame::Exit() {
    // Reached from both WM_CLOSE and the Exit command. Quitting only ends the message loop; no
    // window is destroyed here.
    if (CloseAllViews()) PostQuitMessage(0);
}

}  // namespace vell::editor
