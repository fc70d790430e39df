// The sequencer's MDI frame: the program-wide commands, the piece's file commands, the
// transport, and the link with the editor.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/linkwork.h"
#include "midi/playback.h"
#include "midi/record.h"
#include "sequencer/controllers.h"
#include "sequencer/current_piece.h"
#include "sequencer/patch_set.h"
#include "sequencer/pattern_library.h"
#include "winlib/window_object.h"

namespace vell::sequencer {

class SequencerApp;
class SequencerFrame;
class SequencerToolbar;
class FragmentClipboard;
class MixerDialog;
class TrackListWindow;

constexpr int FRAME_WIDTH = 800;
constexpr int FRAME_HEIGHT = 600;
constexpr std::uint32_t RECORD_BUFFER_SIZE = 65536;
// The frame's window timer that retries link requests held while a dialog is open.
constexpr UINT REQUEST_RETRY_TIMER = 1;

// "Sequence" and "Play": a request names a temporary MIDI file. The service only queues it
// for the frame and acknowledges at once, so no question is asked inside the link.
class RequestService : public link::DDEService {
public:
    RequestService(link::DDEServer* server, const char* name, SequencerFrame* frame, bool play);
    HDDEDATA HandleRequest(const char* data, DWORD length) override;

    SequencerFrame* frame;
    bool play;
};

class SequencerFrame : public winlib::MdiFrame {
public:
    explicit SequencerFrame(SequencerApp* app);
    ~SequencerFrame() override;

    LPCSTR ClassName() const override;
    void Create() override;
    winlib::MessageResult HandleMessage(const winlib::MessageRecord& msg) override;
    void RemoveChild(winlib::WindowObject* child) override;
    void OnDropFiles(HANDLE drop) override;
    // Called for the link's requests, one at a time, from the message loop.
    virtual void OnSequenceRequest(const std::string& path);
    virtual void OnPlayRequest(const std::string& path);

    // ---- the piece's files ----
    void New();
    void Open();
    // The open step: reads `path` as the piece (nothing may be loaded); false when the file
    // was refused.
    bool OpenFile(const std::string& path);
    // Each answers whether the piece was saved; a failure has been shown.
    bool Save();
    bool SaveAs();
    bool SaveTo(const std::string& path);
    // Stops the transport and asks about unsaved work; false, with everything as it was,
    // when the user cancelled or the save failed.
    bool Close();
    void Exit();
    void GenerateCSound();
    // After the preferences dialog: the toolbar, the views and the fonts follow the settings.
    void ApplyPreferences(bool trackListFontChanged, bool eventListFontChanged);
    // Caption of a named, an unnamed and no piece.
    void ShowPieceCaption();

    // ---- transport ----
    void Play();
    // Stop (1009): playback when playing, else recording when recording.
    void Stop();
    void StopPlaying();
    void Record();
    void StopRecording();
    void Pause();
    void FastForward();
    void Rewind();
    void Loop();
    void SetPlayTimes(std::int32_t start, std::int32_t stop);
    void SetPlayStart(std::int32_t start);
    void SetPlayStop(std::int32_t stop);
    void ClearPlayTimes();
    void SendInitialPatches();
    void SetController(std::uint8_t controller, std::uint8_t channel, std::uint8_t value);
    // Plays one message now on the output device, held clear of a running playback.
    void PlayEvent(std::uint8_t kind, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2);
    // Brackets a change to the piece's tracks that keeps their number while a playback may
    // read them; both do nothing when nothing plays.
    void StartEdit();
    void FinishEdit();
    bool Playing() const { return playHandle != nullptr; }
    bool Recording() const { return recordHandle != nullptr; }
    // Raises Play, Pause, Record and Loop.
    void ReleaseTransportButtons();
    void ReopenOutputDevice(UINT device);

    // ---- the link ----
    void StartDde();
    void StopDde();
    void Notate();
    void StartNotationEditor();
    void QueueRequest(bool play, const std::string& path);

    // The MIDI fragment clipboard: a copy of the list from `first` on (false when nothing
    // was put there), and a new list from the clipboard's fragment (null when none).
    bool CopyFragment(ListNode* first);
    ListNode* PasteFragment();

    // ---- the pattern library ----
    // Load Patterns: `path`, or the file the dialog asks for when "". Emptying a changed
    // library is first offered for saving.
    void LoadPatterns(const std::string& path);
    // Each answers whether the library was written; a failure has been shown.
    bool SavePatterns();
    bool SavePatternsAs();
    void DeletePattern();
    // Store Pattern of a piano roll's selection: `events` (taken; times relative to the
    // selection's start) and the selection's length in ticks.
    void StorePattern(ListNode* events, std::int32_t length);
    // Insert Pattern and Paste Pattern into track `track` at `time`: the chosen pattern
    // changes the track (its views refreshed, the old track kept as the undo record);
    // false when nothing was chosen.
    bool InsertPattern(int track, std::int32_t time);
    bool PastePattern(int track, std::int32_t time);
    // Asks "Save patterns?" when the library changed since it was saved; false when the
    // user cancelled or the save failed.
    bool OfferToSavePatterns();

    // ---- devices, patch sets, preferences ----
    void ShowAbout();
    void MidiSetup();
    void EditPatchSets();
    void EditPatchMap();
    // The dialog, then the patches sent whatever its end.
    void SetInitialPatches();
    void AskPlayTimes();
    // The modeless mixer, made on first use and again after OK ended it.
    void ShowMixer();
    void CloseMixer();
    void EditPreferences();

    // A view's or the frame's own table becomes the one that greys the commands.
    void UseCommandTable(winlib::CommandEnableTable table);
    void CreateTrackList();

    SequencerApp* app;
    SequencerToolbar* sequencerToolbar = nullptr;
    TrackListWindow* trackList = nullptr;
    std::vector<ControllerRow> controllers;
    FragmentClipboard* clipboard = nullptr;
    MixerDialog* mixer = nullptr;
    PatternLibrary patterns;
    PatchSetList patchSets;
    PlayInfo* playHandle = nullptr;
    RecordInfo* recordHandle = nullptr;
    std::int16_t initialPatches[16];
    std::int16_t paused = 0;
    std::int16_t looped = 0;
    std::int32_t playStart = -1;
    std::int32_t playStop = -1;
    HMIDIOUT outputHandle = 0;
    std::unique_ptr<link::DDEServer> ddeServer;
    std::unique_ptr<link::DDEClient> ddeClient;
    std::unique_ptr<RequestService> sequenceItem;
    std::unique_ptr<RequestService> playItem;

    UINT autoLoadMessage = 0;
    UINT serverInitMessage = 0;
    UINT finishedMessage = 0;
    UINT timeIndicationMessage = 0;
    UINT bufferFullMessage = 0;
    UINT requestMessage = 0;
    UINT releasePlayMessage = 0;

private:
    struct Request {
        bool play;
        std::string path;
    };
    winlib::MessageResult OnCommand(WORD command, const winlib::MessageRecord& msg);
    void OnTimeIndication(std::int32_t tick);
    void OnFinished(PlayInfo* info);
    void OnRecordBufferFull();
    void ReleasePlayInfo(PlayInfo* info);
    void FreeAllPlayInfos();
    void RunQueuedRequests();
    void HandleRequest(const Request& request);
    void DeleteRequestFile(const std::string& path);
    bool ConfirmDiscardForRequest(bool play);
    void AppendRecordedTrack(ListNode* take);
    void OfferPatternLibrary(const std::string& path);
    bool SavePatternsTo(const std::string& path);

    // Every play record not yet freed: the current one, and stopped ones whose release is
    // still on its way through the queue.
    std::vector<PlayInfo*> liveRecords_;
    std::deque<Request> requests_;
    bool handlingRequests_ = false;
    bool exiting_ = false;
};

// The frame of the running sequencer, or null.
SequencerFrame* TheSequencerFrame();

}  // namespace vell::sequencer
