// The frame's device, patch and preference commands: MIDI Setup, the patch sets, the patch
// map and the initial patches, Set Play Times, the mixer, the preferences and About.
#include "midi/playback.h"
#include "platform/gdi.h"
#include "sequencer/command_ids.h"
#include "sequencer/current_piece.h"
#include "sequencer/patch_dialogs.h"
#include "sequencer/patch_map.h"
#include "sequencer/sequencer_app.h"
#include "sequencer/sequencer_frame.h"
#include "sequencer/setup_dialogs.h"

namespace vell::sequencer {

using namespace vell::winlib;

void SequencerFrame::ShowAbout() {
    AboutDialog dialog(this);
    dialog.Execute();
}

void SequencerFrame::MidiSetup() {
    if (!app) return;
    SequencerSettings& settings = app->settings;
    MidiSetupDialog dialog(this, settings.inputDeviceId, settings.outputDeviceId);
    if (dialog.Execute() != ID_OK) return;
    settings.inputDeviceId = dialog.inputDevice;
    // The device in use stays open as it is.
    if (dialog.outputDevice == settings.outputDeviceId) return;
    settings.outputDeviceId = dialog.outputDevice;
    ReopenOutputDevice(static_cast<UINT>(dialog.outputDevice));
}

void SequencerFrame::EditPatchSets() {
    PatchSetListDialog dialog(this, patchSets, ThePatchMap(), app ? app->settings.seqDir : "");
    dialog.Execute();
}

void SequencerFrame::EditPatchMap() {
    PatchMapDialog dialog(this, patchSets, ThePatchMap());
    dialog.Execute();
}

void SequencerFrame::SetInitialPatches() {
    InitialPatchesDialog dialog(this, ThePatchMap(), initialPatches);
    if (dialog.Execute() == ID_OK)
        for (int channel = 0; channel < MIDI_CHANNELS; ++channel)
            initialPatches[channel] = dialog.patches[static_cast<std::size_t>(channel)];
    // Sent whatever the dialog's end, so a device reset since can be put right.
    SendInitialPatches();
}

void SequencerFrame::AskPlayTimes() {
    PlayTimesDialog dialog(this, playStart, playStop, ThePiece().header.division);
    if (dialog.Execute() == ID_OK) SetPlayTimes(dialog.start, dialog.stop);
}

void SequencerFrame::ShowMixer() {
    // A mixer ended with OK is gone; a new one is made.
    if (mixer && !mixer->handle) {
        delete mixer;
        mixer = nullptr;
    }
    if (!mixer) {
        mixer = new MixerDialog(this);
        mixer->Create();
    }
    if (mixer->handle) ShowWindow(mixer->handle, SW_SHOW);
}

void SequencerFrame::CloseMixer() {
    if (!mixer) return;
    if (mixer->handle) DestroyWindow(mixer->handle);
    delete mixer;
    mixer = nullptr;
}

void SequencerFrame::EditPreferences() {
    if (!app) return;
    LOGFONT trackListLogFont = app->settings.trackListFont.font;
    if (app->settings.trackListFont.isDefault)
        GetObject(GetStockObject(SYSTEM_FONT), sizeof trackListLogFont, &trackListLogFont);
    PreferencesDialog dialog(this, app->settings, trackListLogFont);
    if (dialog.Execute() == ID_OK) {
        SequencerSettings& s = app->settings;
        s.midiDir = dialog.settings.midiDir;
        s.showToolBar = dialog.settings.showToolBar;
        s.saveSettings = dialog.settings.saveSettings;
        s.makeBackups = dialog.settings.makeBackups;
        s.stickyClefs = dialog.settings.stickyClefs;
        s.raiseEvtList = dialog.settings.raiseEvtList;
        s.raisePianoRoll = dialog.settings.raisePianoRoll;
        s.pianoRollStyle = dialog.settings.pianoRollStyle;
    }
    // A font chosen stays chosen, whatever the dialog's end.
    if (dialog.trackListFontChanged) app->settings.trackListFont = dialog.settings.trackListFont;
    if (dialog.eventListFontChanged) app->settings.eventListFont = dialog.settings.eventListFont;
    ApplyPreferences(dialog.trackListFontChanged, dialog.eventListFontChanged);
}

}  // namespace vell::sequencer
