// The sequencer program started as its entry point starts it, in a directory of the test's
// own (settings, service sockets, files, the capture device), with the user's answers
// scripted.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "midi/event.h"
#include "midi/file.h"
#include "midi/list.h"
#include "midi/track.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "sequencer/command_ids.h"
#include "sequencer/current_piece.h"
#include "sequencer/sequencer_app.h"
#include "sequencer/sequencer_frame.h"
#include "sequencer/track_list.h"
#include "sequencer/undo_record.h"

namespace seq_test {

using namespace vell::sequencer;
using namespace vell::winlib;
using namespace vell::link;

// Standard MIDI File bytes, written by hand so the reader is tested against the format
// rather than against our own writer.
inline std::string Be16(unsigned v) {
    return {static_cast<char>(v >> 8), static_cast<char>(v)};
}
inline std::string Be32(unsigned v) {
    return Be16(v >> 16) + Be16(v & 0xFFFF);
}
inline std::string Header(unsigned format, unsigned tracks, unsigned division) {
    return "MThd" + Be32(6) + Be16(format) + Be16(tracks) + Be16(division);
}
// A chunk of raw event bytes, with an end of track added.
inline std::string Chunk(const std::string& events) {
    const std::string body = events + std::string("\x00\xFF\x2F\x00", 4);
    return "MTrk" + Be32(static_cast<unsigned>(body.size())) + body;
}
inline std::string NameEvent(const std::string& text, char type = 0x03) {
    return std::string("\x00\xFF", 2) + type + static_cast<char>(text.size()) + text;
}
// A note of `pitch` at delta `delta`, lasting `length` ticks, on channel 0.
inline std::string NoteBytes(int delta, int pitch, int length) {
    return std::string{static_cast<char>(delta),  '\x90', static_cast<char>(pitch), '\x40',
                       static_cast<char>(length), '\x80', static_cast<char>(pitch), '\x40'};
}

// A track of the events, in the order given (the list takes them).
inline ListNode* TrackOf(std::initializer_list<MidiEvent*> events) {
    ListNode* head = nullptr;
    ListNode* tail = nullptr;
    for (MidiEvent* e : events) {
        ListNode* node = Midi_EventCreateList(e, 0);
        tail = tail ? LIST_Nconc(tail, node) : node;
        if (!head) head = node;
    }
    return head;
}

// The events of a track as text, one per event: "time status data1 data2 duration" or
// "time meta type text".
inline std::vector<std::string> Events(ListNode* track) {
    std::vector<std::string> out;
    for (ListNode* node = LIST_First(track); node; node = node->next) {
        const auto* e = static_cast<const MidiEvent*>(LIST_Data(node));
        std::ostringstream s;
        s << e->time << " ";
        if (e->status == MIDI_META)
            s << "meta " << int(e->metaType) << " "
              << std::string(reinterpret_cast<const char*>(e->data), e->length & 0xFFFF);
        else
            s << std::hex << int(e->status) << std::dec << " " << int(e->data1) << " "
              << int(e->data2)
              << ((e->status & 0xF0) == 0x90 ? " " + std::to_string(e->duration) : "");
        out.push_back(s.str());
    }
    return out;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}
inline bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}
inline std::string WindowText(HWND window) {
    std::string text(static_cast<std::size_t>(GetWindowTextLength(window)) + 1, '\0');
    text.resize(static_cast<std::size_t>(
        GetWindowText(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The lines of a dialog's list box, or of its combo box's list.
inline std::vector<std::string> ItemTexts(HWND dialog, int id, bool combo = false) {
    std::vector<std::string> lines;
    const int n =
        static_cast<int>(SendDlgItemMessage(dialog, id, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        const LRESULT length =
            SendDlgItemMessage(dialog, id, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, i, 0);
        std::string text(static_cast<std::size_t>(length < 0 ? 0 : length), '\0');
        SendDlgItemMessage(dialog, id, combo ? CB_GETLBTEXT : LB_GETTEXT, i,
                           reinterpret_cast<LPARAM>(text.data()));
        lines.push_back(text);
    }
    return lines;
}

class SequencerTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/seqframe-test-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root = name;
        std::filesystem::create_directories(root + "/home");
        std::filesystem::create_directories(root + "/run");
        std::filesystem::permissions(root + "/run", std::filesystem::perms::owner_all);
        setenv("VELLUMTIDE_HOME", (root + "/home").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        setenv("VELLUMTIDE_MIDI_CAPTURE", (root + "/capture.txt").c_str(), 1);
        setenv("VELLUMTIDE_MIDI_API", "none", 1);
        previousDir = std::filesystem::current_path();
        std::filesystem::current_path(root);
        vell::testing::ScriptMessageBoxes({});
        // What an earlier test copied would enable Paste at start.
        if (OpenClipboard(0)) {
            EmptyClipboard();
            CloseClipboard();
        }
        vell::testing::SetFileDialogHook([this](const vell::testing::FileDialogCall& call) {
            fileDialogs.push_back(call);
            std::optional<std::string> answer;
            if (!fileAnswers.empty()) {
                answer = fileAnswers.front();
                fileAnswers.pop_front();
            }
            return answer;
        });
        vell::testing::SetDialogInitHook([this](HWND dialog, int templateId) {
            dialogsShown.push_back(templateId);
            const auto found = onDialog.find(templateId);
            if (found != onDialog.end())
                found->second(dialog);
            else
                vell::testing::ClickDlgItem(dialog, ID_CANCEL);
        });
    }

    void TearDown() override {
        if (app) {
            app->ShutDown();
            vell::testing::RunUntilIdle();
            app.reset();
        }
        SetTrackViewMaker(TrackViewKind::EventList, nullptr);
        SetTrackViewMaker(TrackViewKind::PianoRoll, nullptr);
        vell::testing::SetDialogInitHook(nullptr);
        vell::testing::SetFileDialogHook(nullptr);
        vell::testing::ResetMessageBoxes();
        vell::testing::TakeBeeps();
        unsetenv("VELLUMTIDE_MIDI_CAPTURE");
        unsetenv("VELLUMTIDE_MIDI_SCRIPT");
        unsetenv("VELLUMTIDE_MIDI_API");
        std::filesystem::current_path(previousDir);
        std::error_code ec;
        std::filesystem::permissions(root, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(root, ec);
    }

    // Start-up as main() does it, up to the message loop.
    void Start(const std::string& commandLine = "") {
        app = std::make_unique<SequencerApp>(GetModuleHandle(nullptr), 0, commandLine.c_str(),
                                             SW_SHOW);
        app->InitInstance();
        app->InitMainWindow();
        frame = app->frame;
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(frame->handle, 0u);
        vell::testing::RunUntilIdle();
    }

    // What the program's loop does until nothing is left: system keys, the accelerators,
    // then dispatch.
    void RunLoopUntilIdle() {
        MSG msg{};
        for (int i = 0; i < 10000 && PeekMessage(&msg, 0, 0, 0, PM_REMOVE); ++i) {
            if (frame->TranslateSysAccel(&msg)) continue;
            if (TranslateAccelerator(frame->handle, frame->accelerators, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        vell::testing::RunUntilIdle();
    }
    void PressKey(UINT key, bool ctrl = false, const char* text = nullptr) {
        vell::testing::InjectKey(frame->handle, key, ctrl, false, false, text);
        RunLoopUntilIdle();
    }

    void Command(WORD id) {
        SendMessage(frame->handle, WM_COMMAND, id, 0);
        Settle();
    }
    // What follows a command, a selection or an opened piece before the test looks.
    virtual void Settle() { vell::testing::RunUntilIdle(); }

    // The menu item's state in the frame's current menu.
    bool Greyed(UINT command) {
        const UINT state = GetMenuState(GetMenu(frame->handle), command, MF_BYCOMMAND);
        return state != 0xFFFFFFFF && (state & MF_GRAYED) != 0;
    }
    bool Disabled(DWORD condition) const { return (frame->disabledConditions & condition) != 0; }

    // The track list's lines as the user reads them.
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        if (!frame->trackList) return lines;
        const HWND box = frame->trackList->listBox.handle;
        const int count = static_cast<int>(SendMessage(box, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            std::string text(static_cast<std::size_t>(SendMessage(box, LB_GETTEXTLEN, i, 0)), '\0');
            SendMessage(box, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
            lines.push_back(text);
        }
        return lines;
    }

    // Selects a line as a click does (which activates the list), and opens what a double
    // click opens.
    void Select(int line) {
        SendMessage(frame->mdiClient, WM_MDIACTIVATE, frame->trackList->handle, 0);
        const HWND box = frame->trackList->listBox.handle;
        SendMessage(box, LB_SETCURSEL, line, 0);
        SendMessage(frame->trackList->handle, WM_COMMAND, TRACK_LIST_BOX_ID,
                    MAKELPARAM(static_cast<WORD>(box), LBN_SELCHANGE));
        Settle();
    }
    void DoubleClick(int line) {
        Select(line);
        const HWND box = frame->trackList->listBox.handle;
        SendMessage(frame->trackList->handle, WM_COMMAND, TRACK_LIST_BOX_ID,
                    MAKELPARAM(static_cast<WORD>(box), LBN_DBLCLK));
        vell::testing::RunUntilIdle();
    }

    // The piece's file opened as by the command line.
    void OpenPiece(const std::string& path) {
        ASSERT_TRUE(frame->OpenFile(path)) << path;
        Settle();
    }

    // Reads a MIDI file as the sequencer holds one: absolute, one-point tracks.
    static std::vector<std::vector<std::string>> ReadBack(const std::string& path) {
        CurrentPiece piece;
        std::vector<std::vector<std::string>> tracks;
        if (!ReadPieceFile(path, piece)) return tracks;
        for (ListNode* t : piece.tracks) tracks.push_back(Events(t));
        piece.DeleteTracks();
        return tracks;
    }

    static const std::vector<vell::testing::MessageBoxCall>& Boxes() {
        return vell::testing::MessageBoxCalls();
    }
    static bool BoxShown(const std::string& text) {
        for (const auto& box : Boxes())
            if (box.text == text) return true;
        return false;
    }
    static void Answers(std::vector<int> answers) {
        vell::testing::ScriptMessageBoxes(std::move(answers));
    }

    std::string root;
    std::filesystem::path previousDir;
    std::unique_ptr<SequencerApp> app;
    SequencerFrame* frame = nullptr;
    std::deque<std::optional<std::string>> fileAnswers;
    std::vector<vell::testing::FileDialogCall> fileDialogs;
    std::vector<int> dialogsShown;
    // What the user does in a dialog, by template; any other dialog is cancelled.
    std::map<int, std::function<void(HWND)>> onDialog;
};

// Keeps writes of this process below `bytes` while it lives, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }

private:
    rlimit old_{};
};

}  // namespace seq_test
