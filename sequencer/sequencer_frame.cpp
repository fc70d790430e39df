/*
 * Receives the messages and commands of the main window and passes them to the methods that play,
 * record, edit and handle files. Registered messages bring news from playback and recording, start
 * the auto-load and the link, and trigger queued requests; HandleMessage tests for them before the
 * ordinary window messages. Menu commands go on to OnCommand, which sends those it does not know
 * to the active child window. The frame holds the output device, the current play and record
 * handles and the undo record's callback, and its destructor releases them in an order that keeps
 * the device open until playback has stopped.
 */
#include "sequencer/sequencer_frame.h"

#include <algorithm>
#include <cstdio>

#include "midi/playback.h"
#include "midi/record.h"
#include "midi/track.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "sequencer/command_ids.h"
#include "sequencer/command_tables.h"
#include "sequencer/fragment_clipboard.h"
#include "sequencer/patch_map.h"
#include "sequencer/sequencer_app.h"
#include "sequencer/sequencer_toolbar.h"
#include "sequencer/setup_dialogs.h"
#include "sequencer/track_list.h"
#include "sequencer/undo_record.h"

namespace vell::sequencer {

using namespace vell::winlib;
using namespace vell::link;
namespace {

SequencerFrame* theFrame = nullptr;

}  // namespace

SequencerFrame* TheSequencerFrame() {
    return theFrame;
}

SequencerFrame::SequencerFrame(SequencerApp* program)
    : MdiFrame(SEQUENCER_TITLE, 0, 0, FRAME_WIDTH, FRAME_HEIGHT, MAKEINTRESOURCE(MENU_FRAME)),
      app(program),
      controllers(DefaultControllers()) {
    theFrame = this;
    std::fill(std::begin(initialPatches), std::end(initialPatches), -1);
    accelerators = LoadAccelerators(ProgramInstance(), "ACCELERATORS");
    // Registering a name twice gives the same number, so these match the ids the application
    // object registered under the same names.
    autoLoadMessage = RegisterWindowMessage("Vellumtide Auto Load File");
    serverInitMessage = RegisterWindowMessage("Vellumtide DDE Server Init");
    finishedMessage = RegisterWindowMessage(PLAY_FINISHED_MESSAGE);
    timeIndicationMessage = RegisterWindowMessage(PLAY_TIME_INDICATION_MESSAGE);
    bufferFullMessage = RegisterWindowMessage(REC_BUFFER_FULL_MESSAGE);
    requestMessage = RegisterWindowMessage("Vellumtide Sequencer Queued Request");
    releasePlayMessage = RegisterWindowMessage("Vellumtide Sequencer Release Playback");
    sequencerToolbar = new SequencerToolbar(this);
    clipboard = new FragmentClipboard(this);
    // Without an application there are no patch sets to load, the toolbar starts hidden and output
    // device 0 is opened.
    if (app) {
        patchSets.Load({app->settings.seqDir, ShippedPatchSetFolder()});
        // The map is resolved against the loaded sets, so Load has to come first.
        ThePatchMap().Apply(app->settings.patchMap, patchSets);
    }
    toolbarVisible = app && app->settings.showToolBar ? 1 : 0;
    // Keeps the undo command greyed while there is nothing to undo. The record can change while
    // the frame has no window, hence the test of the handle. The lambda holds this frame's
    // pointer, so the destructor must remove it.
    TheUndoRecord().onChange = [this](bool empty) {
        if (!handle) return;
        if (empty)
            DisableCommands(COND_NOTHING_TO_UNDO);
        else
            EnableCommands(COND_NOTHING_TO_UNDO);
    };
    outputHandle =
        Midi_SeqOpenOutputDevice(app ? static_cast<UINT>(app->settings.outputDeviceId) : 0);
}

SequencerFrame::~SequencerFrame() {
    if (playHandle) Midi_SeqStopFile(playHandle);
    playHandle = nullptr;
    FreeAllPlayInfos();
    if (recordHandle) {
        // Stopping hands over the recorded take, which nobody will add to the piece any more, so
        // it is deleted here.
        ListNode* take = Midi_StopRec(recordHandle);
        recordHandle = nullptr;
        if (take) Midi_TrackDelete(take);
    }
    StopDde();
    CloseMixer();
    // The track list may outlive the frame, so its pointer back is cleared.
    if (trackList) trackList->frame = nullptr;
    trackList = nullptr;
    if (outputHandle) Midi_SeqCloseOutputDevice(outputHandle);
    outputHandle = 0;
    if (accelerators) DestroyAcceleratorTable(accelerators);
    // The map names sets that go with the frame.
    if (app) app->settings.patchMap = ThePatchMap().SettingNames();
    // Comes after the names have been copied to the settings; cleared earlier, the map would have
    // no names to save.
    ThePatchMap().Clear();
    TheUndoRecord().onChange = nullptr;
    if (app && app->frame == this) app->frame = nullptr;
    if (theFrame == this) theFrame = nullptr;
}

LPCSTR SequencerFrame::ClassName() const {
    return "SeqMDIFrame";
}

void SequencerFrame::Create() {
    MdiFrame::Create();
    if (!handle) return;
    ShowToolbar(toolbarVisible);
    // Posted, not opened here, so that the file is read from the message loop once start-up is
    // over. It is queued ahead of the link's start message and so is taken first.
    if (app && !app->autoLoadFile.empty()) PostMessage(handle, autoLoadMessage, 0, 0);
    DragAcceptFiles(handle, TRUE);
    PostMessage(handle, serverInitMessage, 0, 0);
}

void SequencerFrame::UseCommandTable(CommandEnableTable table) {
    enableTable = table;
    UpdateCommands();
}

void SequencerFrame::RemoveChild(WindowObject* child) {
    MdiFrame::RemoveChild(child);
    // Forgets a track list that is going away; otherwise the destructor would write through a
    // dangling pointer.
    if (child == trackList) trackList = nullptr;
}

void SequencerFrame::ReleaseTransportButtons() {
    // Does nothing unless the sequencer's toolbar is the one the frame currently uses.
    if (sequencerToolbar && toolbar == sequencerToolbar) sequencerToolbar->Release();
}

MessageResult SequencerFrame::HandleMessage(const MessageRecord& msg) {
    const UINT m = msg.message;
    // Registered ids are known only at run time and cannot be case labels, hence the chain of
    // tests. A failed registration leaves an id of 0, which would match WM_NULL, so each test also
    // asks for a nonzero message.
    if (m == timeIndicationMessage && m) {
        OnTimeIndication(static_cast<std::int32_t>(msg.lParam));
        return 0;
    }
    if (m == finishedMessage && m) {
        OnFinished(reinterpret_cast<PlayInfo*>(msg.lParam));
        return 0;
    }
    // A stopped play record is freed through the queue, behind notifications posted earlier that
    // may still carry its pointer.
    if (m == releasePlayMessage && m) {
        ReleasePlayInfo(reinterpret_cast<PlayInfo*>(msg.lParam));
        return 0;
    }
    if (m == bufferFullMessage && m) {
        OnRecordBufferFull();
        return 0;
    }
    // A new request and the retry timer lead to the same place. The timer's id is checked so that
    // other timers reach the base class.
    if ((m == requestMessage && m) || (m == WM_TIMER && msg.wParam == REQUEST_RETRY_TIMER)) {
        RunQueuedRequests();
        return 0;
    }
    if (m == autoLoadMessage && m) {
        if (app) OpenFile(app->autoLoadFile);
        return 0;
    }
    if (m == serverInitMessage && m) {
        StartDde();
        return 0;
    }
    switch (m) {
        // Returns without the default handling, which would destroy the window even when the user
        // cancels the exit.
        case WM_CLOSE:
            Exit();
            return 0;
        // Breaks rather than returns, so the base class still sees the message after the transport
        // and the link have stopped.
        case WM_DESTROY:
            // Nothing may play or record into what goes with the windows.
            StopPlaying();
            if (recordHandle) StopRecording();
            StopDde();
            break;
        case WM_COMMAND: {
            const WORD command = LOWORD(msg.wParam);
            // Ids from MDI_FIRST_CHILD_ID up belong to the menu's list of open windows; the base
            // class must get them to activate the chosen child.
            if (command < MDI_FIRST_CHILD_ID) return OnCommand(command, msg);
            break;
        }
        default:
            break;
    }
    return MdiFrame::HandleMessage(msg);
}

MessageResult SequencerFrame::OnCommand(WORD command, const MessageRecord& msg) {
    switch (command) {
        case CMD_RECORD:
            Record();
            return 0;
        case CMD_OPEN:
            Open();
            return 0;
        case CMD_CLOSE:
            Close();
            return 0;
        case CMD_SAVE:
            Save();
            return 0;
        case CMD_SAVE_AS:
            SaveAs();
            return 0;
        case CMD_EXIT:
            Exit();
            return 0;
        case CMD_PLAY:
            Play();
            return 0;
        case CMD_STOP:
            Stop();
            return 0;
        case CMD_NEW:
            New();
            return 0;
        case CMD_ABOUT:
            ShowAbout();
            return 0;
        case CMD_MIDI_SETUP:
            MidiSetup();
            return 0;
        case CMD_INITIAL_PATCHES:
            SetInitialPatches();
            return 0;
        case CMD_EDIT_PATCH_SETS:
            EditPatchSets();
            return 0;
        case CMD_EDIT_PATCH_MAP:
            EditPatchMap();
            return 0;
        case CMD_SET_PLAY_TIMES:
            AskPlayTimes();
            return 0;
        case CMD_CLEAR_PLAY_TIMES:
            ClearPlayTimes();
            return 0;
        case CMD_MIXER:
            ShowMixer();
            return 0;
        case CMD_PREFERENCES:
            EditPreferences();
            return 0;
        case CMD_LOAD_PATTERNS:
            LoadPatterns(std::string());
            return 0;
        case CMD_SAVE_PATTERNS:
            SavePatterns();
            return 0;
        case CMD_SAVE_PATTERNS_AS:
            SavePatternsAs();
            return 0;
        case CMD_DELETE_PATTERN:
            DeletePattern();
            return 0;
        case CMD_NOTATE:
            Notate();
            return 0;
        case CMD_GENERATE_CSOUND:
            GenerateCSound();
            return 0;
        case CMD_NOTATION_EDITOR:
            StartNotationEditor();
            return 0;
        case CMD_TILE:
            // The MDI client is the parent of the child windows, so arranging them is its work and
            // the request is sent there.
            SendMessage(mdiClient, WM_MDITILE, 3, 0);
            return 0;
        case CMD_CASCADE:
            SendMessage(mdiClient, WM_MDICASCADE, 2, 0);
            return 0;
        case CMD_ARRANGE_ICONS:
            SendMessage(mdiClient, WM_MDIICONARRANGE, 0, 0);
            return 0;
        case CMD_PAUSE:
            Pause();
            return 0;
        case CMD_FAST_FORWARD:
            FastForward();
            return 0;
        case CMD_REWIND:
            Rewind();
            return 0;
        case CMD_LOOP:
            Loop();
            return 0;
        default:
            break;
    }
    // Commands that belong to a view end up here, and the child's answer becomes the frame's.
    return static_cast<MessageResult>(SendToActiveChild(msg));
}

void SequencerFrame::ReopenOutputDevice(UINT device) {
    // Playback uses the old handle, so it stops before the device is closed. Closing before
    // opening also lets the same device be chosen again without two handles on it at once.
    StopPlaying();
    if (outputHandle) Midi_SeqCloseOutputDevice(outputHandle);
    outputHandle = Midi_SeqOpenOutputDevice(device);
}

}  // namespace vell::sequencer
