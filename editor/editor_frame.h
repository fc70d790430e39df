// The editor's MDI frame: menus and greying, the program-wide commands, the open-score
// count, drag and drop, and the link to the sequencer.
#pragma once

#include <memory>
#include <string>

#include "editor/resources/editor_resources.h"
#include "editor/settings.h"
#include "link/linkwork.h"
#include "notation/score.h"
#include "winlib/clipboard_viewer.h"
#include "winlib/window_object.h"

namespace vell::editor {

class EditorFrame;
class Palette;
class StaffView;

// Commands.
constexpr WORD CMD_NEW = 101;
constexpr WORD CMD_OPEN = 102;
constexpr WORD CMD_CLOSE = 103;
constexpr WORD CMD_SAVE = 105;
constexpr WORD CMD_SAVE_AS = 106;
constexpr WORD CMD_PRINT = 107;
constexpr WORD CMD_EXIT = 108;
constexpr WORD CMD_SEQUENCE = 701;
constexpr WORD CMD_PLAY_MIDI = 702;
constexpr WORD CMD_IMPORT_MIDI = 703;
constexpr WORD CMD_EXPORT_MIDI = 704;
constexpr WORD CMD_PREFERENCES = 705;
constexpr WORD CMD_EXPORT_MUSICXML = 706;
constexpr WORD CMD_ABOUT = 901;
constexpr WORD CMD_CASCADE = 1001;
constexpr WORD CMD_TILE = 1002;
constexpr WORD CMD_ARRANGE_ICONS = 1003;

// Command condition bits of the frame's mask.
constexpr DWORD COND_NO_RANGE = 2;
constexpr DWORD COND_ALWAYS = 8;
constexpr DWORD COND_SCORE_OPEN = 16;
constexpr DWORD COND_NO_SCORE = 32;
constexpr DWORD COND_NO_INSERTION = 128;
constexpr DWORD COND_ONE_ITEM = 512;
constexpr DWORD COND_NOT_ONE_ITEM = 1024;
constexpr DWORD COND_NOTHING_TO_UNDO = 2048;  // in the active view's history
constexpr DWORD COND_NOTHING_TO_REDO = 4096;
// Undo and Redo are greyed with the rest until a view sets the bits of its history.
constexpr DWORD START_CONDITIONS = COND_NO_RANGE + COND_ALWAYS + COND_NO_SCORE + COND_NO_INSERTION;

constexpr int EDITOR_FRAME_WIDTH = 680;
constexpr int EDITOR_FRAME_CLIENT_HEIGHT = 540;
constexpr const char* EDITOR_TITLE = "Vellumtide Editor for Windows 1.0 (alpha)";

// The entries, ended by identifier 0.
constexpr int EDITOR_COMMAND_COUNT = 72;
extern const winlib::CommandEnableEntry EDITOR_COMMAND_TABLE[EDITOR_COMMAND_COUNT + 1];

// "Notate": a MIDI file the sequencer hands over becomes a new score.
class NotateService : public link::QueuedService {
public:
    NotateService(link::DDEServer* server, EditorFrame* frame);
    void ProcessRequest(const char* data, DWORD length) override;
    EditorFrame* frame;
};

class EditorFrame : public winlib::MdiFrame {
public:
    // `settings` outlives the frame; `autoLoadName` empty when the command line names none.
    EditorFrame(EditorSettings* settings, const std::string& autoLoadName);
    ~EditorFrame() override;

    void FillClass(WNDCLASS& cls) override;
    LPCSTR ClassName() const override;
    void Create() override;
    winlib::MessageResult HandleMessage(const winlib::MessageRecord& msg) override;
    void RemoveChild(winlib::WindowObject* child) override;
    void OnDropFiles(HANDLE drop) override;

    // Opens a view on `score` (owned by the view from here) and counts it.
    StaffView* OpenView(notation::Score* score, const std::string& title,
                        const std::string& fileName);
    void NewScore();
    void Open();
    // ".mid"/".MID" from the first dot of the final component imports; all else reads notation.
    void OpenByName(const std::string& name);
    void ImportMidiCommand();
    // Imports `name` into a new view; false (after telling the user) when it fails.
    bool ImportMidi(const std::string& name);
    // Asks about every modified view; false when the user cancelled one.
    bool CloseAllViews();
    void StartDde();
    void StopDde();

    EditorSettings* settings;
    std::string autoLoadName;
    int openScores = 0;
    Palette* palette = nullptr;
    winlib::ClipboardViewer* clipboard = nullptr;
    std::unique_ptr<link::DDEServer> server;
    std::unique_ptr<NotateService> notate;
    std::unique_ptr<link::DDEClient> client;
    UINT autoLoadMessage = 0;
    UINT initDdeMessage = 0;

private:
    void Exit();
};

// The frame of the running editor, or null.
EditorFrame* TheEditorFrame();

}  // namespace vell::editor
