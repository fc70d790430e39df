/*
 * Brings the sequencer up, holds the settings, fonts and cursors its windows share, and takes
 * everything down in a fixed order. The constructor reads the settings and makes the fonts from
 * them; InitInstance then settles the file to load and InitMainWindow creates the frame. Run wraps
 * the base class's message loop and ends in ShutDown, which the destructor calls as well, so a
 * flag makes it take effect once. Fonts are deleted in the destructor or when one is remade.
 */
#include "sequencer/sequencer_app.h"

#include <cstring>

#include "midi/error.h"
#include "midi/playback.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "sequencer/command_tables.h"
#include "sequencer/current_piece.h"
#include "sequencer/event_list.h"
#include "sequencer/fragment_clipboard.h"
#include "sequencer/piano_roll.h"
#include "sequencer/resources/sequencer_resources.h"
#include "sequencer/sequencer_frame.h"
#include "sequencer/undo_record.h"

namespace vell::sequencer {

using namespace vell::winlib;
namespace {

SequencerApp* theApp = nullptr;

HFONT MakeFont(const FontSetting& setting, HFONT fallback) {
    // A default setting hands back the fallback itself, so the result can be a stock font the
    // program does not own. With a fallback of 0 a new font is made even for a default setting.
    if (setting.isDefault && fallback) return fallback;
    return CreateFontIndirect(&setting.font);
}

// The one the settings name, made absolute from where the program started, since the
// program then changes to its MIDI directory.
std::string FromStartDirectory(const std::string& path, const std::string& start) {
    // Started in /music, "a.mid" becomes "/music/a.mid"; "/tmp/a.mid" stays as it is, and so does
    // the empty name that means no file.
    if (path.empty() || path[0] == '/') return path;
    return start + "/" + path;
}

}  // namespace

SequencerApp* TheSequencerApp() {
    return theApp;
}

SequencerApp::SequencerApp(HINSTANCE inst, HINSTANCE previous, LPCSTR line, int show)
    : Application(inst, previous, line, show, SEQUENCER_APP_NAME) {
    theApp = this;
    RegisterSequencerResources();
    RegisterEventListView();
    RegisterPianoRoll();
    autoLoadMessage = RegisterWindowMessage("Vellumtide Auto Load File");
    serverInitMessage = RegisterWindowMessage("Vellumtide DDE Server Init");
    settings.eventListFont.font = DefaultEventListFont();
    LOGFONT small{};
    small.lfHeight = -9;
    small.lfWeight = 400;
    small.lfOutPrecision = 1;
    small.lfClipPrecision = 2;
    small.lfQuality = 1;
    small.lfPitchAndFamily = 34;
    std::strcpy(small.lfFaceName, "Small Fonts");
    smallFont = CreateFontIndirect(&small);
    finishedMessage = RegisterWindowMessage(PLAY_FINISHED_MESSAGE);
    timeIndicationMessage = RegisterWindowMessage(PLAY_TIME_INDICATION_MESSAGE);
    ThePiece().Reset();
    TheUndoRecord().Discard();
    // Taken before the directory changes below, because InitInstance later resolves a relative
    // file name against it.
    startDirectory = GetCurrentDirectoryPath();
    settings = ReadSequencerSettings(startDirectory);
    trackListFont =
        MakeFont(settings.trackListFont, static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    eventListFont = MakeFont(settings.eventListFont, 0);
    // Patch sets are read from SeqDir; the file dialogs start in MidiDir.
    SetCurrentDirectory(settings.seqDir.c_str());
    SetCurrentDirectory(settings.midiDir.c_str());
    colourRamp = BuildColourRamp();
}

SequencerApp::~SequencerApp() {
    // Windows go first, so that none is left drawing with a font that FreeFonts deletes.
    ShutDown();
    FreeFonts();
    if (theApp == this) theApp = nullptr;
}

void SequencerApp::InitInstance() {
    // The entry point hands over the first argument whole, so a name with spaces survives.
    autoLoadFile = FromStartDirectory(commandLine ? commandLine : "", startDirectory);
}

void SequencerApp::InitMainWindow() {
    frame = new SequencerFrame(this);
    mainWindow = frame;
    if (iconResource) frame->SetIcon(iconResource);
    waitCursor = LoadCursor(0, IDC_WAIT);
    arrowCursor = LoadCursor(0, IDC_ARROW);
    // Create posts the auto-load and link-start messages rather than acting on them, so they wait
    // for the message loop and find the command states below already set.
    frame->Create();
    frame->enableTable = FRAME_COMMAND_TABLE;
    frame->DisableCommands(START_CONDITIONS);
    // A fragment already on the clipboard, from another sequencer, can be pasted at once.
    if (frame->clipboard) frame->clipboard->OnClipboardChanged();
    ErrorHandlerSetWindow(frame->handle);
}

int SequencerApp::Run() {
    const int code = Application::Run();
    ShutDown();
    return code;
}

void SequencerApp::ShutDown() {
    if (shutDown_) return;
    // Set before the window is destroyed, so a second call made during that returns at once.
    shutDown_ = true;
    // The frame stops playback and recording and ends the link as it goes.
    if (mainWindow && mainWindow->handle && IsWindow(mainWindow->handle))
        DestroyWindow(mainWindow->handle);
    frame = nullptr;
    ErrorHandlerSetWindow(0);
    // Written only after the frame has gone, since its destructor puts the current patch map names
    // into the settings.
    if (settings.saveSettings) WriteSequencerSettings(settings);
    ThePiece().Reset();
    // The callback captures the frame, so it is dropped before Discard can call it.
    TheUndoRecord().onChange = nullptr;
    TheUndoRecord().Discard();
}

void SequencerApp::FreeFonts() {
    const HFONT stock = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    if (trackListFont && trackListFont != stock) DeleteObject(trackListFont);
    if (eventListFont) DeleteObject(eventListFont);
    if (smallFont) DeleteObject(smallFont);
    trackListFont = eventListFont = smallFont = 0;
}

void SequencerApp::RemakeTrackListFont() {
    const HFONT stock = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    if (trackListFont && trackListFont != stock) DeleteObject(trackListFont);
    trackListFont = MakeFont(settings.trackListFont, stock);
}

void SequencerApp::RemakeEventListFont() {
    if (eventListFont) DeleteObject(eventListFont);
    eventListFont = MakeFont(settings.eventListFont, 0);
}

}  // namespace vell::sequencer
