// The link with the editor: the "Sequence" and "Play" requests that arrive from it,
// Notate! that sends the piece to it, and starting it.
#include <cstdio>
#include <cstring>
#include <string>

#include "link/request_file.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "sequencer/command_ids.h"
#include "sequencer/sequencer_app.h"
#include "sequencer/sequencer_frame.h"
#include "winlib/window_object.h"

#ifndef VELL_NOTATION_EDITOR_PATH
#define VELL_NOTATION_EDITOR_PATH "C:\\VELLEDIT\\VELLEDIT.EXE"
#endif

namespace vell::sequencer {

using namespace vell::winlib;
using namespace vell::link;
namespace {

constexpr const char* kRequestCaption = "Incoming Sequence Request";
// A request that came while a dialog or box was open is tried again this often.
constexpr UINT kRequestRetryMs = 250;

std::string SharedDirectory(const SequencerApp* app) {
    return app && app->settings.seqDirShared ? app->settings.seqDir : std::string();
}

}  // namespace

RequestService::RequestService(DDEServer* server, const char* name, SequencerFrame* owner,
                               bool isPlay)
    : DDEService(server, name), frame(owner), play(isPlay) {}

HDDEDATA RequestService::HandleRequest(const char* data, DWORD length) {
    if (!frame || !data || length == 0) return 0;
    const std::string path(data, strnlen(data, length));
    if (path.empty()) return 0;
    frame->QueueRequest(play, path);
    return DDE_FACK;
}

void SequencerFrame::StartDde() {
    if (ddeServer || !app) return;
    ddeClient = std::make_unique<DDEClient>(ProgramInstance(), this, "Vellumtide Sequencer Client",
                                            "Vellumtide Editor", app->settings.editorExe.c_str());
    ddeServer = std::make_unique<DDEServer>(ProgramInstance(), this, "Vellumtide Sequencer");
    sequenceItem = std::make_unique<RequestService>(ddeServer.get(), "Sequence", this, false);
    playItem = std::make_unique<RequestService>(ddeServer.get(), "Play", this, true);
}

void SequencerFrame::StopDde() {
    playItem.reset();
    sequenceItem.reset();
    ddeServer.reset();
    ddeClient.reset();
}

void SequencerFrame::QueueRequest(bool play, const std::string& path) {
    requests_.push_back(Request{play, path});
    if (handle) PostMessage(handle, requestMessage, 0, 0);
}

void SequencerFrame::RunQueuedRequests() {
    // A question inside one request lets the loop run the next posting here; it waits.
    if (handlingRequests_) return;
    // A dialog or box is open (it greys the frame): the piece and the view it works on stay
    // until it is answered.
    if (handle && !IsWindowEnabled(handle)) {
        if (!requests_.empty()) SetTimer(handle, REQUEST_RETRY_TIMER, kRequestRetryMs, nullptr);
        return;
    }
    if (handle) KillTimer(handle, REQUEST_RETRY_TIMER);
    handlingRequests_ = true;
    while (!requests_.empty()) {
        const Request request = requests_.front();
        requests_.pop_front();
        if (request.play)
            OnPlayRequest(request.path);
        else
            OnSequenceRequest(request.path);
    }
    handlingRequests_ = false;
}

void SequencerFrame::OnSequenceRequest(const std::string& path) {
    HandleRequest(Request{false, path});
}

void SequencerFrame::OnPlayRequest(const std::string& path) {
    HandleRequest(Request{true, path});
}

bool SequencerFrame::ConfirmDiscardForRequest(bool play) {
    const CurrentPiece& piece = ThePiece();
    if (!piece.modified && !piece.untitled && piece.fileName.empty()) return true;
    const std::string text =
        std::string(play ? "A play request" : "A sequencing request") +
        " has been received from the\nVellumtide Editor, but there is already work in\nthe "
        "sequencer. Should I discard it?";
    return ShowMessage(this, text.c_str(), kRequestCaption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void SequencerFrame::DeleteRequestFile(const std::string& path) {
    link::DeleteRequestFile(path, SharedDirectory(app));
}

void SequencerFrame::HandleRequest(const Request& request) {
    // Refused, or the save question of the Close cancelled: the piece stays as it is.
    if (!ConfirmDiscardForRequest(request.play) || !Close()) {
        DeleteRequestFile(request.path);
        return;
    }
    const bool opened = OpenFile(request.path);
    DeleteRequestFile(request.path);
    if (!opened) return;
    CurrentPiece& piece = ThePiece();
    piece.fileName.clear();
    piece.untitled = true;
    piece.modified = false;
    ShowPieceCaption();
    // Restoring a window also activated it on the old desktop.
    Show(SW_RESTORE);
    SetActiveWindow(handle);
    if (request.play) Play();
}

void SequencerFrame::Notate() {
    CurrentPiece& piece = ThePiece();
    if (!piece.Loaded() || !app) return;
    const std::string path = CreateRequestFile(app->settings.seqDir);
    bool written = !path.empty();
    if (written) {
        SetCursor(LoadCursor(0, IDC_WAIT));
        written = WritePieceFile(path, piece.header, piece.tracks, false);
        SetCursor(LoadCursor(0, IDC_ARROW));
    }
    if (!written) {
        if (!path.empty()) std::remove(path.c_str());
        ShowMessage(this, "Unable to open temporary file", "Data Transfer Error",
                    MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!ddeClient) {
        std::remove(path.c_str());
        return;
    }
    ddeClient->Request("Notate", path.c_str(), static_cast<DWORD>(path.size() + 1));
}

void SequencerFrame::StartNotationEditor() {
    const HINSTANCE started =
        ShellExecute(handle, "open", VELL_NOTATION_EDITOR_PATH, "", ".", SW_SHOWNORMAL);
    if (started < 32)
        ShowMessage(this, "No can do for some reason...", "Error starting Editor",
                    MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace vell::sequencer
