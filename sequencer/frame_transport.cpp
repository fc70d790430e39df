// The transport: play, stop, pause, wind, loop, record, play extents, and what the
// playback and recording report back.
#include <algorithm>
#include <cstdint>

#include "midi/playback.h"
#include "midi/record.h"
#include "midi/track.h"
#include "platform/user.h"
#include "sequencer/command_ids.h"
#include "sequencer/sequencer_app.h"
#include "sequencer/sequencer_frame.h"
#include "sequencer/sequencer_toolbar.h"
#include "sequencer/track_list.h"
#include "winlib/window_object.h"

namespace vell::sequencer {

using namespace vell::winlib;
using namespace vell::link;
namespace {

// The MIDI controller for channel volume; Play looks up its row for the starting volumes.
constexpr std::uint8_t kVolumeController = 7;

// Does nothing without a toolbar or a button for the command, so callers need no test of their
// own.
void SetButton(SequencerToolbar* toolbar, WORD command, bool pressed) {
    if (!toolbar) return;
    if (BitmapButton* button = toolbar->Button(command)) button->SetPressed(pressed ? TRUE : FALSE);
}

}  // namespace

void SequencerFrame::Play() {
    CurrentPiece& piece = ThePiece();
    // Record makes the same test of both handles, so playing and recording exclude each other.
    if (!piece.Loaded() || playHandle || recordHandle) return;
    // Opening the device again shows why it cannot be had.
    if (!outputHandle && app)
        outputHandle = Midi_SeqOpenOutputDevice(static_cast<UINT>(app->settings.outputDeviceId));
    PlayInfo* info = nullptr;
    if (outputHandle) {
        if (trackList) trackList->NotifyPlayStart(playStart);
        // Static storage keeps the pointer given to Midi_SeqPlayFile valid after Play returns.
        // Without a volume row, each channel starts at 127, the highest MIDI data value.
        static std::uint8_t volumes[16];
        const ControllerRow* volume = FindController(controllers, kVolumeController);
        for (int channel = 0; channel < 16; ++channel)
            volumes[channel] = volume ? volume->values[static_cast<std::size_t>(channel)] : 127;
        info = Midi_SeqPlayFile(outputHandle, &piece.header, piece.TrackArray(), playStart,
                                playStop, looped, volumes, handle);
        if (!info)
            ShowMessage(this, "Unable to start playback on the MIDI output device", SEQUENCER_TITLE,
                        MB_OK | MB_ICONEXCLAMATION);
    }
    // Reached both without a device and after a failed start. The track list may already have been
    // told of the start, so it is told of the stop as well.
    if (!info) {
        ReleaseTransportButtons();
        if (trackList) trackList->NotifyStopped();
        return;
    }
    playHandle = info;
    // Kept apart from playHandle, so the record can still be found and freed once StopPlaying has
    // cleared that handle.
    liveRecords_.push_back(info);
    paused = 0;
    // The flags name conditions that bar commands: this lifts the bar on those that need a
    // playback, and the next line bars those that must wait for its end.
    EnableCommands(COND_NOT_PLAYING);
    DisableCommands(COND_BUSY);
    SetButton(sequencerToolbar, CMD_PLAY, true);
    SetButton(sequencerToolbar, CMD_PAUSE, false);
}

void SequencerFrame::Stop() {
    if (playHandle)
        StopPlaying();
    else if (recordHandle)
        StopRecording();
}

void SequencerFrame::StopPlaying() {
    if (playHandle) {
        PlayInfo* info = playHandle;
        Midi_SeqStopFile(info);
        playHandle = nullptr;
        paused = 0;
        EnableCommands(COND_BUSY);
        DisableCommands(COND_NOT_PLAYING);
        // A "VELLMIDI Finished" the playback posted before it stopped is queued ahead of
        // this, so the record is freed once, after every message that names it.
        if (!handle || !PostMessage(handle, releasePlayMessage, 0, reinterpret_cast<LPARAM>(info)))
            ReleasePlayInfo(info);
    }
    // Done even when nothing was playing, as when Close calls this, so that the buttons and the
    // track list end in the stopped state.
    ReleaseTransportButtons();
    if (trackList) trackList->NotifyStopped();
}

// The pointer is only compared until it is found in liveRecords_. If a finished message and a
// release message both name one record, the first frees it and the second finds nothing and
// returns.
void SequencerFrame::ReleasePlayInfo(PlayInfo* info) {
    const auto found = std::find(liveRecords_.begin(), liveRecords_.end(), info);
    if (found == liveRecords_.end()) return;
    liveRecords_.erase(found);
    // For a record coming from StopPlaying this is a second stop; for one still in use it is the
    // first, and it must come before the delete.
    Midi_SeqStopFile(info);
    Midi_SeqDeletePlayInfo(info);
}

// Each call erases the entry it is given, so the loop comes to an end.
void SequencerFrame::FreeAllPlayInfos() {
    while (!liveRecords_.empty()) ReleasePlayInfo(liveRecords_.back());
}

void SequencerFrame::OnFinished(PlayInfo* info) {
    // A late message of an earlier playback must leave the current one alone.
    if (info && info == playHandle) {
        playHandle = nullptr;
        paused = 0;
        ReleaseTransportButtons();
        EnableCommands(COND_BUSY);
        if (trackList) trackList->NotifyStopped();
    }
    // Stands outside the test, so the record of an earlier playback is freed too.
    ReleasePlayInfo(info);
}

void SequencerFrame::OnTimeIndication(std::int32_t tick) {
    if (trackList) trackList->NotifyTime(tick);
}

void SequencerFrame::Pause() {
    // Play sets paused back to 0, so a pause pressed while nothing plays does not carry over into
    // the next playback.
    paused = paused ? 0 : 1;
    if (playHandle) Midi_SeqPause(playHandle, paused);
    SetButton(sequencerToolbar, CMD_PAUSE, paused != 0);
}

void SequencerFrame::FastForward() {
    if (playHandle) Midi_SeqFfwd(playHandle);
}

void SequencerFrame::Rewind() {
    if (playHandle) Midi_SeqRewind(playHandle);
}

void SequencerFrame::Loop() {
    // Unlike paused, this outlasts a playback: set while stopped, it is passed along by the next
    // Play. Close clears it.
    looped = looped ? 0 : 1;
    if (playHandle) Midi_SeqSetLooped(playHandle, looped);
    SetButton(sequencerToolbar, CMD_LOOP, looped != 0);
}

// The times are kept for the next Play and also sent to a running playback. SetPlayStart and
// SetPlayStop pass the other end unchanged: with 0 to 960 set, SetPlayStart(480) gives 480 to 960.
void SequencerFrame::SetPlayTimes(std::int32_t start, std::int32_t stop) {
    playStart = start;
    playStop = stop;
    if (trackList) trackList->NotifyExtents();
    if (playHandle) Midi_SeqSetPlayExtents(playHandle, playStart, playStop);
}

void SequencerFrame::SetPlayStart(std::int32_t start) {
    SetPlayTimes(start, playStop);
}

void SequencerFrame::SetPlayStop(std::int32_t stop) {
    SetPlayTimes(playStart, stop);
}

void SequencerFrame::ClearPlayTimes() {
    playStart = playStop = -1;
    if (trackList) trackList->NotifyExtents();
}

// Needs a matching FinishEdit. Both raise trackEdits, playing or not, so one edit takes it from 4
// to 5 while open and to 6 when done.
void SequencerFrame::StartEdit() {
    ++ThePiece().trackEdits;
    if (playHandle) Midi_SeqStartEdit(playHandle);
}

void SequencerFrame::FinishEdit() {
    ++ThePiece().trackEdits;
    // Playback gets the track array afresh, since the edit may have replaced a list head, as
    // PastePattern does.
    if (playHandle) Midi_SeqFinishEdit(playHandle, ThePiece().TrackArray());
}

void SequencerFrame::PlayEvent(std::uint8_t kind, std::uint8_t channel, std::uint8_t data1,
                               std::uint8_t data2) {
    if (!outputHandle) return;
    // The message goes between two of the playback's, which then carry their status again.
    StartEdit();
    Midi_SeqWriteSingleEvent(outputHandle, kind, channel, data1, data2);
    FinishEdit();
}

void SequencerFrame::SendInitialPatches() {
    Midi_SetInitialPatches(initialPatches);
    // A patch of -1 sends nothing for its channel. A program change, 0xC0, has one data byte, so
    // the last argument is 0: patch 5 on channel 2 goes out as 0xC0, 2, 5, 0.
    for (int channel = 0; channel < 16; ++channel)
        if (initialPatches[channel] != -1)
            PlayEvent(0xC0, static_cast<std::uint8_t>(channel),
                      static_cast<std::uint8_t>(initialPatches[channel] & 0x7F), 0);
}

void SequencerFrame::SetController(std::uint8_t controller, std::uint8_t channel,
                                   std::uint8_t value) {
    if (playHandle) Midi_SeqSetController(playHandle, controller, channel, value);
}

void SequencerFrame::Record() {
    if (recordHandle || playHandle) return;
    CurrentPiece& piece = ThePiece();
    // A take into an empty sequencer is timed at 240 ticks a quarter note.
    if (!piece.Loaded()) piece.header.division = START_DIVISION;
    // The header is handed over here, so its division has to be set by now. Without an app, input
    // device 0 is used.
    recordHandle = Midi_StartRec(app ? static_cast<UINT>(app->settings.inputDeviceId) : 0,
                                 &piece.header, RECORD_BUFFER_SIZE, handle);
    if (!recordHandle) {
        ReleaseTransportButtons();
        ShowMessage(this, "Unable to open input device for recording", SEQUENCER_TITLE,
                    MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    EnableCommands(COND_NOT_PLAYING);
    DisableCommands(COND_BUSY);
    SetButton(sequencerToolbar, CMD_RECORD, true);
}

void SequencerFrame::StopRecording() {
    if (!recordHandle) return;
    ListNode* take = Midi_StopRec(recordHandle);
    // Cleared before the take is appended, so code called from there does not find a recording
    // still running.
    recordHandle = nullptr;
    if (take) AppendRecordedTrack(take);
    ReleaseTransportButtons();
    EnableCommands(COND_BUSY);
    DisableCommands(COND_NOT_PLAYING);
}

// Takes over the take: at the track limit it is deleted with a beep, otherwise it goes to the
// track list or straight into the piece.
void SequencerFrame::AppendRecordedTrack(ListNode* take) {
    CurrentPiece& piece = ThePiece();
    if (piece.tracks.size() >= MAX_TRACKS) {
        Midi_TrackDelete(take);
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    // Noted before the piece is changed below, because the caption step still needs to know how
    // things stood.
    const bool wasEmpty = !piece.Loaded();
    if (wasEmpty) piece.header.format = 1;
    if (!trackList) {
        CreateTrackList();
        EnableCommands(COND_NO_PIECE);
        piece.untitled = true;
        if (wasEmpty) ShowPieceCaption();
    }
    if (trackList)
        trackList->AppendTrack(take);
    else {
        piece.tracks.push_back(take);
        piece.CountTracks();
        // Marks the piece as changed, so Close asks before the take is lost.
        piece.modified = true;
    }
}

void SequencerFrame::OnRecordBufferFull() {
    if (!recordHandle) return;
    // Recording ends before the box opens, so the take is already dealt with while the user reads.
    StopRecording();
    ShowMessage(this, "Recording buffer full; recording stopped.", SEQUENCER_TITLE,
                MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace vell::sequencer
